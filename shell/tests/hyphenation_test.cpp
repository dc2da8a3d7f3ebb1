// Hyphenation through the real hyphenation program over a pattern file of
// the test's own: lines composed in a narrow column break where libhyphen,
// asked directly, allows, at the rightmost break that fits, without a
// change to the text; a style that does not hyphenate gets none. Then the
// overflow hook itself against a program of scripted answers.
#include <gtest/gtest.h>

#include <hyphen.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "charfont_fixture.h"
#include "record_states.h"
#include "scripted_helper.h"
#include "engine/fontcache.h"
#include "engine/linefmt.h"
#include "engine/paragraphs.h"
#include "engine/linerec.h"
#include "helpermsg/protocol.h"
#include "platform/profile.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "services/swapstore.h"
#include "shell/helperlink.h"
#include "shell/hyphenate.h"
#include "vlmhyph/hyphenator.h"

namespace {

// In libhyphen's format an odd digit allows a break where it stands, so 1ta, 1ma and 1pa allow one
// before each of those syllables. The two minimums keep two characters on either side: tamapa may
// break after 2 or 4.
constexpr const char* kPatterns = "UTF-8\nLEFTHYPHENMIN 2\nRIGHTHYPHENMIN 2\n1ta\n1ma\n1pa\n";
const std::string kText =
    "tamapatamapatamapa tamapatama tapatamapatamapata matapamatapa tamapatamapatamapa tamapatama";

// The fixture makes its own head handle the document's current stream, so a paragraph stored there
// is what the formatter and the tests both see.
class Hyphenation : public FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    std::filesystem::create_directories(dir / "root" / "HYPH");
    patterns = (dir / "root" / "HYPH" / "hyph_en_US.dic").string();
    std::ofstream(patterns) << kPatterns;
    WriteProfileString(kProgramSection, "dictionary", "C:\\HYPH");
    SetDocumentLanguage(1);
    ResetHelperLink();
    RegisterHelperPrograms();
    // The stream pointer is saved before it is pointed at a member of this object; TearDown puts
    // it back, or it would dangle once the fixture is gone.
    savedStream = DocumentText.CurrentStream;
    ForceCurrentStream(&head);
    ForceFormatColumn(FormatColumn{});
  }
  void TearDown() override {
    // Line records are freed here too, so a test that stops at a failed ASSERT does not leave them
    // behind.
    for (RecordHandle h : lines) FreeLine(h);
    lines.clear();
    DisconnectHyphenator();
    CloseHyphenator();
    ResetHelperLink();
    ForceCurrentStream(savedStream);
    FontTest::TearDown();
  }
  // Makes a paragraph in the fixture's style and, by setting head, the first of the current
  // stream. An earlier paragraph is not freed here.
  RecordHandle Paragraph(const std::string& text) {
    RecordHandle h = MakeParagraph(text);
    ParagraphRecord* p = LockParagraph(h);
    p->style = style;
    UnlockParagraph(h, true);
    head = h;
    return h;
  }
  int TextWidth(const std::string& s) {
    RunState r = Run(0);
    SelectFormatFont(&r, kNoRecord, nullptr, style);
    EnsureFormatFontSelected();
    // The low word of the extent is the width, the high word the height.
    return LOWORD(GetTextExtent(FormatDevice.device, s.c_str(), int(s.size())));
  }
  // The characters before each break libhyphen allows in the word.
  std::set<int> Model(const std::string& word) {
    HyphenDict* dict = hnj_hyphen_load(patterns.c_str());
    std::set<int> breaks;
    if (!dict) return breaks;
    // libhyphen asks for a buffer five bytes longer than the word.
    std::vector<char> hyphens(word.size() + 5, 0);
    // These lists serve breaks that change the spelling; the test's patterns define none.
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    hnj_hyphen_hyphenate2(dict, word.c_str(), int(word.size()), hyphens.data(), nullptr, &rep, &pos, &cut);
    // An odd value at i allows a break after character i, hence the count i + 1: tamapa has odd
    // values at 1 and 3, giving 2 and 4. The end of the word is left out, as it is no break.
    for (std::size_t i = 0; i + 1 < word.size(); ++i)
      if (hyphens[i] & 1) breaks.insert(int(i + 1));
    hnj_hyphen_free(dict);
    return breaks;
  }
  std::string patterns;
  RecordHandle head = kNoRecord;
  RecordHandle* savedStream = nullptr;
  std::vector<RecordHandle> lines;
};

TEST_F(Hyphenation, ColumnsBreakWhereLibhyphenAllowsAndTheTextStaysAsItWas) {
  Paragraph(kText);
  // The document's style hyphenates: connecting puts the hook in place.
  Style().paragraphFlags |= kStyleHyphenate;
  ConnectHyphenatorForDocument();
  ASSERT_TRUE(HyphenatorConnected());
  ASSERT_NE(HyphenateOverflowWord, nullptr);
  // The width of the first eleven characters of an eighteen-letter word, so that word cannot stand
  // whole on a line.
  int width = TextWidth("tamapatamap");
  std::vector<LineRecord> ls = FormatEveryLine(WORD(width), lines);
  int hyphenated = 0;
  for (const LineRecord& line : ls) {
    if (!(line.flagsA & kLineHyphen)) continue;
    ++hyphenated;
    WORD end = LineEndOffset(&line);
    // The search starts at the last character of the line, to find the space before the broken
    // word.
    std::size_t wordStart = kText.rfind(' ', end - 1u);
    // With no space, or one before this line, the word began on an earlier line; its remainder
    // from the line's start is then judged as a word of its own.
    wordStart = wordStart == std::string::npos || wordStart < line.start ? line.start : wordStart + 1;
    std::size_t wordEnd = kText.find(' ', end);
    std::string word = kText.substr(wordStart, (wordEnd == std::string::npos ? kText.size() : wordEnd) - wordStart);
    std::set<int> allowed = Model(word);
    int before = int(end - wordStart);
    EXPECT_TRUE(allowed.count(before)) << word << " broken after " << before;
    // No later break of the word would have fitted with its hyphen.
    for (int later : allowed)
      if (later > before && std::size_t(later) < word.size()) {
        // The hyphen takes room as well, so a later break counts as fitting only with the hyphen's
        // width added.
        EXPECT_GT(TextWidth(kText.substr(line.start, wordStart + later - line.start) + "-"), width)
            << word << " could break after " << later;
      }
  }
  // Without this the checks in the loop could pass by never running.
  EXPECT_GT(hyphenated, 1);
  EXPECT_EQ(TextOf(head), kText);

  // The paragraph's style turned off: no hyphen.
  for (RecordHandle h : lines) FreeLine(h);
  // Emptied so that TearDown does not free the same handles again.
  lines.clear();
  // The hook is still connected at this point, so it is the style's flag alone that must stop the
  // hyphens.
  Style().paragraphFlags &= BYTE(~kStyleHyphenate);
  for (const LineRecord& line : FormatEveryLine(WORD(width), lines)) EXPECT_FALSE(line.flagsA & kLineHyphen);

  // Let go, the formatter no longer asks.
  DisconnectHyphenator();
  EXPECT_EQ(HyphenateOverflowWord, nullptr);
}

// The program keeps each word's breaks for the patterns loaded: other
// patterns (another language's path) answer by their own breaks, and a
// word asked again with less room gets the earlier break.
TEST_F(Hyphenation, AWordAskedAgainIsAnsweredByThePatternsLoadedNow) {
  ASSERT_EQ(ConnectHyphenator(), 1);
  EXPECT_EQ(RequestHyphenation("tamapa", 6, 5), 4) << "ta-ma-pa, the rightmost";
  EXPECT_EQ(RequestHyphenation("tamapa", 6, 3), 2);
  std::filesystem::create_directories(dir / "root" / "HYPH2");
  std::ofstream((dir / "root" / "HYPH2" / "hyph_en_US.dic").string()) << "UTF-8\nLEFTHYPHENMIN 2\nRIGHTHYPHENMIN 2\n1pa\n";
  WriteProfileString(kProgramSection, "dictionary", "C:\\HYPH2");
  // The profile must name the new directory before the reload, which is to pick up the patterns
  // there.
  ReloadHyphenatorDictionary();
  ASSERT_TRUE(HyphenatorConnected());
  EXPECT_EQ(RequestHyphenation("tamapa", 6, 5), 4);
  // This request tells the pattern sets apart: both allow 4, but a remembered break from the first
  // set would answer 2 here.
  EXPECT_EQ(RequestHyphenation("tamapa", 6, 3), 0) << "no ta-mapa in these patterns";
}

TEST_F(Hyphenation, NoDictionaryIsToldOnceAndHyphenationStaysOffForTheSession) {
  std::filesystem::remove(patterns);
  std::ofstream((dir / "root" / "HYPH" / "VEAMAA51.LEX").string()) << "xx_XX\n";
  Style().paragraphFlags |= kStyleHyphenate;
  DefaultBox.MessageCount = 0;
  ConnectHyphenatorForDocument();
  EXPECT_FALSE(HyphenatorConnected());
  EXPECT_EQ(HyphenateOverflowWord, nullptr);
  EXPECT_EQ(DefaultBox.MessageCount, 1);
  EXPECT_STREQ(DefaultBox.LastMessage.text,
               "Cannot find the hyphenation dictionary.  Check the Language Path under Spell/Spelling/Language "
               "Options.");
  ConnectHyphenatorForDocument();
  EXPECT_EQ(DefaultBox.MessageCount, 1) << "given up for the session";
}

// A hyphenation program of scripted answers, one a request.
struct ScriptState {
  // Taken from the front; the last one stays and answers every further request.
  std::vector<WORD> answers;
  // One entry for each request, so its size is the number of times the hook asked.
  std::vector<int> rooms;
  HINSTANCE task = 0;
};
ScriptState Script;

LRESULT ScriptProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Both are answered with 1 so that connecting succeeds without any pattern file.
    case HM_REGISTER:
    case HM_OPEN_DICTIONARY: return 1;
    case HM_HYPHENATE: {
      Script.rooms.push_back(int(LPARAM_LONG(lParam)));
      if (Script.answers.empty()) return 0;
      WORD a = Script.answers.front();
      if (Script.answers.size() > 1) Script.answers.erase(Script.answers.begin());
      return a;
    }
    case HM_DISCONNECT: DestroyWindow(hwnd); return 0;
    case WM_DESTROY: StandInExit(Script.task, 0); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

BOOL ScriptEntry(HINSTANCE task, LPCSTR, int) {
  return StartScriptedHelper(task, kHyphenatorClass, ScriptProc, &Script.task);
}

TEST_F(Hyphenation, TheHookAsksOnlyForWordsItMayBreakAndEndsOnAnyAnswer) {
  // Registered before connecting, since connecting starts whichever program holds this name.
  RegisterStandInProgram(kHyphenatorProgram, &ScriptEntry);
  ASSERT_EQ(ConnectHyphenator(), 1);
  struct Case {
    const char* name;
    std::string text;
    std::vector<WORD> answers;
    int roomChars;   // the room, in widths of the text's "m"
    WORD result;
    WORD breakAt;
    std::size_t asked;
  };
  // With room for five, a break after 6 is too wide and the second answer, 3, is taken. A lone 6
  // with room for four comes back twice and ends the asking. The literal before cupful is split
  // because its c would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"a manual mark breaks after it, unasked", "over\x17whelming", {6}, 4, 1, 5, 0},
      {"a word with digits is never sent", "1990swords", {6}, 4, 0, 0, 0},
      {"a fraction is never sent", "\xBD" "cupful", {3}, 4, 0, 0, 0},
      {"a four-letter word is moved whole", "four", {2}, 2, 0, 0, 0},
      {"a break that does not fit is asked again shorter", "mmmmmmmmmm", {6, 3}, 5, 1, 3, 2},
      {"the same break again ends the asking", "mmmmmmmmmm", {6}, 4, 0, 0, 2},
      {"a doubled letter before no character is none", "mmmmmmmmmm", {0x4000}, 9, 0, 0, 1},
      {"a break past the word asks for less", "mmmmmmmmmm", {12, 4}, 9, 1, 4, 2},
  };
  int m = MeasureCharWidth('m');
  for (const Case& c : cases) {
    Script.answers = c.answers;
    Script.rooms.clear();
    RecordHandle h = Paragraph(c.text);
    WORD breakAt = 0;
    // The hyphen's width is added so that a break after exactly roomChars letters m still fits.
    int room = m * c.roomChars + MeasureCharWidth('-');
    WORD r = HyphenateOverflow(h, 0, WORD(c.text.size()), room, &breakAt);
    EXPECT_EQ(r, c.result) << c.name;
    if (c.result) {
      EXPECT_EQ(breakAt, c.breakAt) << c.name;
    }
    EXPECT_EQ(Script.rooms.size(), c.asked) << c.name;
    FreeParagraphChain(h);
    // The paragraph is freed, so the stream must no longer lead to it.
    head = kNoRecord;
  }
  DisconnectHyphenator();
  // Waiting messages are dispatched before the class is unregistered, which fails while a window
  // of that class exists.
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  UnregisterClass(kHyphenatorClass, Script.task);
  RegisterHyphenator();
}

}  // namespace
