// The style list: its order and the function keys styles are handed as
// they are added from the document or from its style sheet, a style of a
// listed name taking the settings into the listed record, and a style
// removed leaving nothing that names it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/changes.h"
#include "engine/document.h"
#include "engine/paginate.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "engine/stylechanges.h"
#include "engine_fixture.h"
#include "pageflow_fixture.h"
#include "platform/strings.h"

namespace {

// The keyboard's count for one test, the start-up one back after it.
struct KeyCount {
  explicit KeyCount(int keys) { SetFunctionKeyCount(keys); }
  ~KeyCount() { SetFunctionKeyCount(saved); }
  int saved = StyleKeys.FunctionKeyCount;
};

// A new unlisted style of that name made like the default one.
HLOCAL NewStyle(const std::string& name, int key, BYTE flags = 0) {
  HLOCAL h = NearAlloc(sizeof(StyleRecord));
  *Rec<StyleRecord>(h) = StyleRecord{};
  lstrcpyn(Rec<StyleRecord>(h)->name, name.c_str(), sizeof(StyleRecord::name));
  Rec<StyleRecord>(h)->functionKey = BYTE(key);
  Rec<StyleRecord>(h)->flags = flags;
  Rec<StyleRecord>(h)->size = 240;
  return h;
}

std::string Name(HLOCAL style) {
  return std::string(Rec<StyleRecord>(style)->name, strnlen(Rec<StyleRecord>(style)->name, sizeof(StyleRecord::name)));
}

// The list as "name:key" words in its order.
std::string ListText() {
  std::string out;
  for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next)
    out += (out.empty() ? "" : " ") + Name(s) + ":" + std::to_string(Rec<StyleRecord>(s)->functionKey);
  return out;
}

// What the list must always be: keyed styles first in ascending key
// order, then the keyless ones; no key twice, no name twice.
void ExpectListSound() {
  std::set<int> keys;
  std::set<std::string> names;
  int previous = 0;
  bool keyless = false;
  for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next) {
    int key = Rec<StyleRecord>(s)->functionKey;
    EXPECT_TRUE(names.insert(Name(s)).second) << Name(s) << " twice";
    if (!key) {
      keyless = true;
      continue;
    }
    EXPECT_FALSE(keyless) << Name(s) << " keyed after a keyless style";
    EXPECT_GT(key, previous) << Name(s);
    EXPECT_TRUE(keys.insert(key).second) << "F" << key << " twice";
    EXPECT_LE(key, kStyleKeyLimit);
    previous = key;
  }
}

class StyleList : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    FreeStyles();
  }
};

}  // namespace

// Styles added one after another, from the document (AddStyle) or from
// the sheet (AddTemplateStyle), asking for keys: the list afterwards.
TEST_F(StyleList, KeysAskedGiveTheListInKeyOrderWithNoKeyHeldTwice) {
  struct Add {
    const char* name;
    int key;
    bool sheet;
  };
  struct Case {
    const char* what;
    int keyboard;
    std::vector<Add> adds;
    const char* list;
  } cases[] = {
      {"keyless styles take the first free keys", 12, {{"A", 0, false}, {"B", 0, false}}, "A:2 B:3"},
      {"a key held is taken, its holder moves to the first free one",
       12,
       {{"A", 5, false}, {"B", 5, false}},
       "A:2 B:5"},
      {"the displaced holder finds the next free key",
       12,
       {{"A", 2, false}, {"B", 3, false}, {"C", 2, false}},
       "C:2 B:3 A:4"},
      {"the document's F1, F10 and keys past the count are not kept",
       12,
       {{"A", 1, false}, {"B", 10, false}, {"C", 13, false}},
       "A:2 B:3 C:4"},
      {"F10 is never handed out",
       12,
       {{"A", 9, false}, {"B", 0, false}, {"C", 0, false}, {"D", 0, false}, {"E", 0, false}, {"F", 0, false},
        {"G", 0, false}, {"H", 0, false}, {"I", 0, false}},
       "B:2 C:3 D:4 E:5 F:6 G:7 H:8 A:9 I:11"},
      {"twelve keys: ten styles keyed, the next none and last",
       12,
       {{"A", 0, false}, {"B", 0, false}, {"C", 0, false}, {"D", 0, false}, {"E", 0, false}, {"F", 0, false},
        {"G", 0, false}, {"H", 0, false}, {"I", 0, false}, {"J", 0, false}, {"K", 0, false}},
       "A:2 B:3 C:4 D:5 E:6 F:7 G:8 H:9 I:11 J:12 K:0"},
      {"every key taken: the holder of a key asked for moves to none, at the end",
       12,
       {{"A", 0, false}, {"B", 0, false}, {"C", 0, false}, {"D", 0, false}, {"E", 0, false}, {"F", 0, false},
        {"G", 0, false}, {"H", 0, false}, {"I", 0, false}, {"J", 0, false}, {"K", 0, false}, {"L", 3, false}},
       "A:2 L:3 C:4 D:5 E:6 F:7 G:8 H:9 I:11 J:12 K:0 B:0"},
      {"sixteen keys: fourteen keyed",
       16,
       {{"A", 16, false}, {"B", 15, false}, {"C", 14, false}, {"D", 13, false}, {"E", 12, false}, {"F", 11, false},
        {"G", 0, false}, {"H", 0, false}, {"I", 0, false}, {"J", 0, false}, {"K", 0, false}, {"L", 0, false},
        {"M", 0, false}, {"N", 0, false}, {"O", 0, false}},
       "G:2 H:3 I:4 J:5 K:6 L:7 M:8 N:9 F:11 E:12 D:13 C:14 B:15 A:16 O:0"},
      {"twenty-four keys hand out no more than sixteen",
       24,
       {{"A", 17, false}, {"B", 24, false}, {"C", 16, false}, {"D", 17, true}},
       "A:2 B:3 D:4 C:16"},
      {"ten keys: F2 to F9", 10, {{"A", 9, false}, {"B", 0, false}, {"C", 11, true}}, "B:2 C:3 A:9"},
      {"the sheet's F1 and F10 are kept as read", 12, {{"A", 1, true}, {"B", 10, true}, {"C", 0, true}},
       "A:1 C:2 B:10"},
      {"the sheet's keys past the count are not", 12, {{"A", 14, true}, {"B", 0, true}}, "A:2 B:3"},
      {"a second sheet style asking for F10 takes it",
       12,
       {{"A", 10, true}, {"B", 10, true}},
       "A:2 B:10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeStyles();
    KeyCount keyboard(c.keyboard);
    for (const Add& a : c.adds) {
      HLOCAL s = NewStyle(a.name, a.key, a.sheet ? kStyleFromSheet : 0);
      EXPECT_EQ(a.sheet ? AddTemplateStyle(s) : AddStyle(s), s);
    }
    EXPECT_EQ(ListText(), c.list);
    ExpectListSound();
  }
}

TEST_F(StyleList, TheCountIsTheKeyboardsAtMostSixteen) {
  const struct {
    int keyboard;
    int kept;
  } cases[] = {{12, 12}, {16, 16}, {24, 16}, {1, 1}, {0, 0}};
  for (const auto& c : cases) {
    KeyCount keyboard(c.keyboard);
    EXPECT_EQ(StyleKeys.FunctionKeyCount, c.kept) << c.keyboard;
  }
}

// Names are compared exactly: case counts.
TEST_F(StyleList, NamesAreFoundExactlyAndStylesDifferingInCaseAreTwo) {
  HLOCAL upper = AddStyle(NewStyle("Heading", 0));
  EXPECT_EQ(FindStyle("Heading"), upper);
  EXPECT_EQ(FindStyle("heading"), 0);
  EXPECT_EQ(FindStyle("Heading "), 0);
  EXPECT_EQ(FindStyle("Head"), 0);
  HLOCAL lower = AddStyle(NewStyle("heading", 0));
  EXPECT_NE(lower, upper);
  EXPECT_EQ(FindStyle("heading"), lower);
  EXPECT_EQ(ListText(), "Heading:2 heading:3");
}

// A style of a listed name: the listed record takes its settings, so a
// paragraph using it follows them untouched; a sheet style replaced by a
// document one is marked as the document's version; a listed style added
// again changes nothing.
TEST_F(StyleList, AStyleOfAListedNameGivesTheListedRecordItsSettings) {
  HLOCAL quote = AddTemplateStyle(NewStyle("Quote", 3, kStyleFromSheet));
  Build({"quoted", "plain"});
  RecordHandle p = DocumentText.MainTextHead;
  ParagraphRecord* r = LockParagraph(p);
  r->style = WORD(quote);
  UnlockParagraph(p, true);
  SetShownStyle(quote);
  HLOCAL replacement = NewStyle("Quote", 5);
  Rec<StyleRecord>(replacement)->size = 480;
  EXPECT_EQ(AddStyle(replacement), quote);
  EXPECT_EQ(ParagraphStyle(p), quote);
  EXPECT_EQ(Rec<StyleRecord>(quote)->size, 480);
  EXPECT_EQ(Rec<StyleRecord>(quote)->functionKey, 5);
  EXPECT_EQ(Rec<StyleRecord>(quote)->flags, kStyleDiffersFromSheet);
  EXPECT_EQ(Selection.ShownStyle, quote);
  // The key it held is free: the default style took F2 when Build asked.
  EXPECT_EQ(ListText(), "Body Text:2 Quote:5");
  // Added again: nothing changes, nothing freed.
  EXPECT_EQ(AddStyle(quote), quote);
  EXPECT_EQ(AddTemplateStyle(quote), quote);
  EXPECT_EQ(ListText(), "Body Text:2 Quote:5");
  ExpectListSound();
}

// A sheet style whose name the document has is dropped; the document's
// is marked as its own version, its settings and key kept. The sheet's
// other styles come in unchanged.
TEST_F(StyleList, ASheetStyleOfANameTheDocumentHasIsDroppedAndTheDocumentsMarked) {
  HLOCAL mine = AddStyle(NewStyle("Quote", 4));
  Rec<StyleRecord>(mine)->size = 300;
  HLOCAL sheet = NewStyle("Quote", 2, kStyleFromSheet);
  Rec<StyleRecord>(sheet)->size = 500;
  EXPECT_EQ(AddTemplateStyle(sheet), mine);
  EXPECT_EQ(Rec<StyleRecord>(mine)->flags, kStyleDiffersFromSheet);
  EXPECT_EQ(Rec<StyleRecord>(mine)->size, 300);
  HLOCAL fresh = AddTemplateStyle(NewStyle("Fresh", 0, kStyleFromSheet));
  EXPECT_EQ(Rec<StyleRecord>(fresh)->flags, kStyleFromSheet);
  EXPECT_EQ(ListText(), "Fresh:2 Quote:4");
  // A second style of one name in the sheet itself: the first stays as
  // the sheet's, unmarked.
  HLOCAL again = NewStyle("Fresh", 6, kStyleFromSheet);
  EXPECT_EQ(AddTemplateStyle(again), fresh);
  EXPECT_EQ(Rec<StyleRecord>(fresh)->flags, kStyleFromSheet);
  EXPECT_EQ(ListText(), "Fresh:2 Quote:4");
}

// A removed style: its successor back, its key free, its paragraphs
// holding its name, the styles box showing none, and the default style,
// when it was that one, looked up or made anew.
TEST_F(StyleList, ARemovedStyleLeavesNoHandleBehind) {
  HLOCAL body = DefaultStyle();
  ASSERT_TRUE(body);
  EXPECT_EQ(DefaultStyle(), body);
  HLOCAL quote = AddStyle(NewStyle("Quote", 0));
  HLOCAL note = AddStyle(NewStyle("Note", 0));
  Build({"quoted", "plain"});
  RecordHandle p = DocumentText.MainTextHead;
  ParagraphRecord* r = LockParagraph(p);
  r->style = WORD(quote);
  UnlockParagraph(p, true);
  SetShownStyle(quote);
  SetCurrentStyle(quote);
  EXPECT_EQ(RemoveStyle(quote), note);
  EXPECT_EQ(Selection.ShownStyle, 0);
  EXPECT_EQ(StyleChange.CurrentStyle, 0);
  EXPECT_EQ(FindStyle("Quote"), 0);
  EXPECT_EQ(FirstFreeFunctionKey(), 3);
  ParagraphRecord snapshot = *LockParagraph(p);
  UnlockParagraph(p, false);
  ASSERT_TRUE(snapshot.flags & kParaStyleAtom);
  // Another style shown stays shown.
  SetShownStyle(note);
  EXPECT_EQ(RemoveStyle(body), note);
  EXPECT_EQ(Selection.ShownStyle, note);
  EXPECT_EQ(RemoveStyle(body), 0) << "a style no longer listed";
  // The default asked for again is a listed record of its name.
  HLOCAL made = DefaultStyle();
  ASSERT_TRUE(made);
  EXPECT_EQ(Name(made), "Body Text");
  EXPECT_EQ(FindStyle("Body Text"), made);
  EXPECT_EQ(DefaultStyle(), made);
  EXPECT_EQ(ParagraphStyle(NextParagraph(p)), made);
  ExpectListSound();
}

// The document's own default style is the default one even when nothing
// has asked for the default style's name before (the first document a
// process reads): none is made to take its settings.
TEST_F(StyleList, TheDocumentsBodyTextIsTheDefaultStyleBeforeTheNameWasEverLoaded) {
  HLOCAL h = NewStyle("Body Text", 2);
  StyleRecord& own = *Rec<StyleRecord>(h);
  own.alignment = kStyleAlignRight | kStyleNoIndents;
  own.indentAll = 0;
  lstrcpyn(own.face, "Helv", sizeof own.face);
  HLOCAL body = AddStyle(h);
  const StyleRecord read = *Rec<StyleRecord>(body);
  ResetDefaultNames();
  Document.CachedDefaultStyle = 0;
  EXPECT_EQ(DefaultStyle(), body);
  EXPECT_EQ(std::memcmp(Rec<StyleRecord>(body), &read, sizeof read), 0) << "the document's settings stay";
  EXPECT_EQ(ListText(), "Body Text:2");
}

// A paragraph follows its style's new settings without being touched: the
// page composed after the style was replaced equals the page composed
// afresh with those settings.
using StyleReplaced = ComposeTest;
TEST_F(StyleReplaced, ThePageFollowsTheNewSettingsOfTheSameRecord) {
  Text({"the first paragraph of the page, long enough to wrap onto a second line at this width",
        "and a second one after it"});
  Layout({{1440, 6000}});
  ASSERT_GE(FormatToPage(1, false, true), 0);
  std::vector<Placed> before = PageLines();
  HLOCAL replacement = NearAlloc(sizeof(StyleRecord));
  *Rec<StyleRecord>(replacement) = Style();
  Rec<StyleRecord>(replacement)->size = 480;
  ASSERT_EQ(AddStyle(replacement), style);
  ASSERT_GE(FormatToPage(1, false, true), 0);
  std::vector<Placed> replaced = PageLines();
  EXPECT_NE(replaced, before);
  FreeComposerState();
  ResetFontState();
  ASSERT_GE(FormatToPage(1, false, true), 0);
  EXPECT_EQ(replaced, PageLines());
}
