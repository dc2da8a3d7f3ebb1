// A DDE text link's text replaced by the server's: over one or several
// paragraphs, line ends splitting it, the end mark of another link never
// taken for its own, a missing end mark put back, server bytes cleaned,
// the link dropped when its start mark is gone, and a link whose marks
// stand in a frame's text put in there.
#include <string>
#include <vector>

#include "engine/ddelinks.h"
#include "engine/linktext.h"
#include "engine/document.h"
#include "engine/streams.h"
#include "engine_fixture.h"
#include "tfp_fixture.h"

using LinkText = EditorTest;

namespace {

WORD NewLink() {
  const char names[] = "Srv\0T\0text";
  return LOWORD(AddDdeLink(DdeLink{0, kDdeTextLink, 0, 0, 0, 0}, names, sizeof names));
}

std::string Start(WORD id) { return std::string("\x03" "e", 2) + '\0' + char(id & 0xFF) + char(id >> 8); }
const std::string kEnd("\x03" "e\0\0\0", 5);

}  // namespace

TEST_F(LinkText, TheServersTextReplacesWhatLiesBetweenTheMarks) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // S: the start mark, E: an end mark
    std::string text;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"one line", {"xSoldEy"}, "new", {"xSnewEy"}},
      {"over paragraphs", {"xSo", "ld", "dEy"}, "new", {"xSnewEy"}},
      {"lines", {"xSEy"}, "a\r\nb\r\n", {"xSa", "bEy"}},
      {"three lines, each line end", {"xSEy"}, "a\nb\n\rc", {"xSa", "b", "cEy"}},
      {"emptied", {"xSoldEy"}, "", {"xSEy"}},
      {"control bytes", {"SE"}, std::string("a\x01" "b\x03" "e\tc", 7), {"Sa b e\tcE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WORD id = NewLink();
    auto mark = [&](std::string s) {
      std::string out;
      for (char ch : s) out += ch == 'S' ? Start(id) : ch == 'E' ? kEnd : std::string(1, ch);
      return out;
    };
    std::vector<std::string> before, after;
    for (const std::string& s : c.before) before.push_back(mark(s));
    for (const std::string& s : c.after) after.push_back(mark(s));
    Build(before);
    std::string clean = CleanLinkText(reinterpret_cast<const BYTE*>(c.text.data()), DWORD(c.text.size()));
    EXPECT_EQ(PutLinkText(id, clean), LinkTextResult::Put);
    EXPECT_EQ(Texts(), after);
    EXPECT_TRUE(DocumentText.DocumentModified);
    RemoveDdeLink(id);
  }
}

TEST_F(LinkText, ALinkWithoutItsEndMarkLeavesTheNextLinkAlone) {
  WORD a = NewLink(), b = NewLink();
  // A's end mark was deleted: the next end mark is B's.
  Build({"x" + Start(a) + "oldA" + "y", "z" + Start(b) + "oldB" + kEnd});
  EXPECT_EQ(PutLinkText(a, "new"), LinkTextResult::Put);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"x" + Start(a) + "new" + kEnd + "oldAy", "z" + Start(b) + "oldB" + kEnd}));
  // The last link without an end mark: nothing to the text's end goes.
  Build({Start(a) + "keep", "keep too"});
  EXPECT_EQ(PutLinkText(a, "n"), LinkTextResult::Put);
  EXPECT_EQ(Texts(), (std::vector<std::string>{Start(a) + "n" + kEnd + "keep", "keep too"}));
}

TEST_F(LinkText, ALinkWhoseStartMarkWentIsDropped) {
  WORD id = NewLink();
  Build({"plain" + kEnd});
  EXPECT_EQ(PutLinkText(id, "new"), LinkTextResult::MarkGone);
  EXPECT_EQ(LockDdeLink(id), nullptr);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"plain" + kEnd}));
}

TEST_F(LinkText, TheCaretStaysWhereItStoodOrComesPastTheLinkedText) {
  WORD id = NewLink();
  Build({"ab" + Start(id) + "old" + kEnd + "cd", "ef"});
  auto chain = Chain();
  // After the link in its paragraph: the same distance from the end mark.
  Selection.CaretParagraph = chain[0];
  Selection.CaretOffset = WORD(2 + 5 + 3 + 5 + 1);
  ASSERT_EQ(PutLinkText(id, "l1\nl2"), LinkTextResult::Put);
  chain = Chain();
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(Selection.CaretParagraph, chain[1]);
  EXPECT_EQ(Selection.CaretOffset, WORD(2 + 5 + 1));
  // Inside the linked text: past the end mark.
  Selection.CaretParagraph = chain[0];
  Selection.CaretOffset = WORD(2 + 5 + 1);
  ASSERT_EQ(PutLinkText(id, "x"), LinkTextResult::Put);
  chain = Chain();
  EXPECT_EQ(Selection.CaretParagraph, chain[0]);
  EXPECT_EQ(Selection.CaretOffset, WORD(2 + 5 + 1 + 5));
  // In a later paragraph: the same paragraph, its offset kept.
  Selection.CaretParagraph = chain[1];
  Selection.CaretOffset = 1;
  ASSERT_EQ(PutLinkText(id, "p\nq\nr"), LinkTextResult::Put);
  chain = Chain();
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_EQ(Selection.CaretParagraph, chain[3]);
  EXPECT_EQ(Selection.CaretOffset, 1);
}

TEST_F(LinkText, AStartMarkOutsideTheMainTextIsFoundInItsTextFrame) {
  WORD id = NewLink();
  Build({"main" + kEnd});
  HLOCAL frame = PlaceFrame(1, 1440, 1440, 4320, 2880, kFrameText);
  RecordHandle text = MakeParagraph("in" + Start(id) + "old" + kEnd);
  ParagraphRecord* p = LockParagraph(text);
  p->style = DefaultStyle();
  UnlockParagraph(text, true);
  UpdateSpecialCodeFlag(text);
  Rec<FrameRecord>(frame)->text = text;
  RecordHandle* before = DocumentText.CurrentStream;
  EXPECT_EQ(PutLinkText(id, "a\r\nb"), LinkTextResult::Put);
  EXPECT_EQ(TextOf(Rec<FrameRecord>(frame)->text), "in" + Start(id) + "a");
  RecordHandle second = NextParagraph(Rec<FrameRecord>(frame)->text);
  ASSERT_NE(second, kNoRecord);
  EXPECT_EQ(TextOf(second), "b" + kEnd);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"main" + kEnd})) << "the main text is left alone";
  EXPECT_EQ(DocumentText.CurrentStream, before) << "the stream being edited is the caller's again";
  DestroyParagraphChain(Rec<FrameRecord>(frame)->text, true);
  Rec<FrameRecord>(frame)->text = kNoRecord;
  FreePlacedFrames();
  RemoveDdeLink(id);
}
