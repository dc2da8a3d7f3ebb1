// The document text walk: a document with two page layouts whose headers
// hold text, frames on the page (one empty, a picture and an EPS frame
// among them), three footnotes and a frame anchored in the text, walked
// from several starts; the streams' order and their rectangles checked.
#include "engine/textwalk.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/findpattern.h"
#include "engine/framelists.h"
#include "engine/framerecords.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/story.h"
#include "engine/tfp.h"
#include "engine_fixture.h"

namespace {

// Builds one document with text in each kind of stream the walk knows, then steps through it from
// several starting points and compares what is reached. A test makes a stream current with one of
// the Edit calls and calls StartWalkAtCaret. It then advances with NextTextStream, directly or
// through Walk, which records each stream's kind and text. Position and rectangles live in shared
// globals (TextWalk, Search, DocumentText, FlowRects), so ReturnToSavedStream ends a walk before
// the next one begins.
class TextWalkTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    Build({"main"});
    ResetTextWalk();
    HLOCAL first = Document.LayoutList;
    ASSERT_NE(first, HLOCAL(0));
    header = Rec<PageLayout>(first)->frames;
    ASSERT_NE(header, HLOCAL(0));
    Rec<FrameRecord>(header)->text = Paragraph("h1");
    // The second layout: a header with text, and one without.
    HLOCAL second = NearAlloc(sizeof(PageLayout));
    ASSERT_NE(second, HLOCAL(0));
    *Rec<PageLayout>(second) = *Rec<PageLayout>(first);
    // The record copy above also copied the handles, so the right description gets its own copy
    // and the left one is cleared; otherwise both layouts would name the same descriptions.
    Rec<PageLayout>(second)->rightDescription = CopyPageDescription(Rec<PageLayout>(first)->rightDescription);
    Rec<PageLayout>(second)->leftDescription = 0;
    Rec<PageLayout>(second)->next = 0;
    header2 = CopyFrame(header, true);
    HLOCAL emptyHeader = CopyFrame(header, true);
    // The header without text stands ahead of header2, so the walk has to pass over it to reach
    // "h2".
    Rec<FrameRecord>(emptyHeader)->next = header2;
    Rec<FrameRecord>(header2)->next = 0;
    Rec<FrameRecord>(header2)->text = Paragraph("h2");
    Rec<PageLayout>(second)->frames = emptyHeader;
    Rec<PageLayout>(first)->next = second;
    // Frames on the page, in list order.
    p1 = PageFrame("p1", 0);
    HLOCAL picture = PageFrame("picture", kFramePictureObject);
    HLOCAL empty = PageFrame("", 0);
    // PageFrame always gives a paragraph, even for an empty string; kNoRecord here makes this a
    // frame with no stream at all.
    Rec<FrameRecord>(empty)->text = kNoRecord;
    p2 = PageFrame("p2", 0);
    HLOCAL eps = PageFrame("eps", kFrameEpsPicture);
    // link points at the slot to fill next: first the list head, then the next field of the frame
    // just stored. This also overwrites whatever next a frame got from CopyFrame.
    HLOCAL* link = &Document.PageFrames;
    for (HLOCAL f : {p1, picture, empty, p2, eps}) {
      *link = f;
      link = &Rec<FrameRecord>(f)->next;
    }
    *link = 0;
    anchored = PageFrame("a1", kFrameFloating);
    Rec<FrameRecord>(anchored)->next = 0;
    Document.AnchoredFrames = anchored;
    for (const char* text : {"f1", "f2", "f3"}) AppendFootnote(Paragraph(text));
  }
  void TearDown() override {
    // The walk is ended and its state reset before the base class tears the document down.
    ReturnToSavedStream();
    ResetTextWalk();
    Shown.ViewMode = viewMode;
    EditorTest::TearDown();
  }
  // Read when the fixture is constructed, before SetUp, so TearDown can put back the mode that one
  // of the tests changes.
  WORD viewMode = Shown.ViewMode;
  // Makes a stream of exactly one paragraph: next is kNoRecord, and the style is the document's
  // default.
  RecordHandle Paragraph(const std::string& text) {
    RecordHandle h = MakeParagraph(text);
    ParagraphRecord* p = LockParagraph(h);
    p->style = DefaultStyle();
    p->next = kNoRecord;
    UnlockParagraph(h, true);
    return h;
  }
  // Needs header, so SetUp must have found it first. The flags are replaced, not added to, and
  // picture frames get kFrameText and a paragraph too: what keeps them out of the walk is their
  // picture flag, not a lack of text.
  HLOCAL PageFrame(const std::string& text, DWORD extra) {
    HLOCAL f = CopyFrame(header, true);
    Rec<FrameRecord>(f)->flags = kFrameText | extra;
    Rec<FrameRecord>(f)->text = Paragraph(text);
    return f;
  }
  // Every stream the walk reaches after the start: its kind and text.
  std::vector<std::pair<WORD, std::string>> Walk() {
    std::vector<std::pair<WORD, std::string>> out;
    // The longest walk expected here has 8 streams. The bound of 40 stops one that never ends, and
    // the kWalkFinished check below then reports it.
    for (int guard = 0; guard < 40 && NextTextStream(); ++guard) {
      EXPECT_EQ(Search.SearchParagraph, *DocumentText.CurrentStream);
      EXPECT_EQ(Search.SearchOffset, 0);
      out.push_back({TextWalk.Kind, TextOf(*DocumentText.CurrentStream)});
    }
    EXPECT_EQ(TextWalk.Kind, kWalkFinished);
    return out;
  }

 public:
  // Public because the case lambdas reach these through a TextWalkTest&, which protected access
  // from a test's derived class does not allow.
  HLOCAL header = 0, header2 = 0, p1 = 0, p2 = 0, anchored = 0;
};

using Streams = std::vector<std::pair<WORD, std::string>>;
// What follows footnote 2, shared by the tests; the cases below also pick single entries by index:
// 0 is "f3", 1 "a1", 2 "h1", 3 "h2".
const Streams kAfterFootnotes = {{kWalkFootnotes, "f3"}, {kWalkAnchoredFrames, "a1"},
                                 {kWalkLayoutFrames, "h1"}, {kWalkLayoutFrames, "h2"}};

TEST_F(TextWalkTest, FromTheMainTextEveryStreamHoldingTextInOrder) {
  EditMainTextStream();
  Selection.CaretOffset = 3;
  StartWalkAtCaret();
  EXPECT_EQ(TextWalk.Kind, kWalkMainText);
  Streams expected = {{kWalkPageFrames, "p1"}, {kWalkPageFrames, "p2"}, {kWalkFootnotes, "f1"},
                      {kWalkFootnotes, "f2"}};
  expected.insert(expected.end(), kAfterFootnotes.begin(), kAfterFootnotes.end());
  EXPECT_EQ(Walk(), expected);
  // The starting caret is still held after eight other streams have been current.
  EXPECT_EQ(TextWalk.MainTextCaret.paragraph, DocumentText.MainTextHead);
  EXPECT_EQ(TextWalk.MainTextCaret.offset, 3);
  // Back where the walk began, with the page's rectangles.
  ReturnToSavedStream();
  EXPECT_EQ(DocumentText.CurrentStream, &DocumentText.MainTextHead);
  EXPECT_EQ(FlowRects.CurrentTfpList, &FlowRects.PageTfpList);
}

TEST_F(TextWalkTest, FromAFootnoteOrAFrameTheWalkNeverGoesBack) {
  struct Case {
    const char* why;
    // A plain function pointer, so the lambdas capture nothing and get the fixture as an argument.
    void (*enter)(TextWalkTest&);
    WORD kind;
    Streams after;
  };
  const Case cases[] = {
      {"footnote 2 of 3: no body, no page frames",
       [](TextWalkTest&) { EditFootnoteStory(FootnoteStream(2)); }, kWalkFootnotes, kAfterFootnotes},
      {"the second page frame", [](TextWalkTest& t) { EditFrameStory(t.p2); }, kWalkPageFrames,
       {{kWalkFootnotes, "f1"}, {kWalkFootnotes, "f2"}, kAfterFootnotes[0], kAfterFootnotes[1], kAfterFootnotes[2],
        kAfterFootnotes[3]}},
      {"the anchored frame", [](TextWalkTest& t) { EditFrameStory(t.anchored); }, kWalkAnchoredFrames,
       {kAfterFootnotes[2], kAfterFootnotes[3]}},
      {"the first layout's header: on to the second layout's", [](TextWalkTest& t) { EditFrameStory(t.header); },
       kWalkLayoutFrames, {kAfterFootnotes[3]}},
      {"the last header: the walk is over", [](TextWalkTest& t) { EditFrameStory(t.header2); }, kWalkLayoutFrames, {}},
  };
  for (const Case& c : cases) {
    c.enter(*this);
    StartWalkAtCaret();
    EXPECT_EQ(TextWalk.Kind, c.kind) << c.why;
    EXPECT_EQ(Walk(), c.after) << c.why;
    ReturnToSavedStream();
  }
}

TEST_F(TextWalkTest, AStreamMadeCurrentBringsItsOwnRectangles) {
  EditMainTextStream();
  StartWalkAtCaret();
  struct Step {
    WORD kind;
    HLOCAL* rects;
  };
  // Each page frame has its own rectangle list, while the footnotes share one.
  for (Step s : {Step{kWalkPageFrames, &Rec<FrameRecord>(p1)->textAreas},
                 Step{kWalkPageFrames, &Rec<FrameRecord>(p2)->textAreas},
                 Step{kWalkFootnotes, &FlowRects.FootnoteTfpList}}) {
    ASSERT_EQ(NextTextStream(), 1);
    EXPECT_EQ(TextWalk.Kind, s.kind);
    EXPECT_EQ(FlowRects.CurrentTfpList, s.rects);
    // The context is found again from the stream alone, as a caller does.
    HLOCAL* description = FlowRects.CurrentPageDescription;
    // The page's list is none of the three expected, so a RestoreStreamContext that left it alone
    // would fail the check.
    FlowRects.CurrentTfpList = &FlowRects.PageTfpList;
    FlowRects.CurrentPageDescription = nullptr;
    RestoreStreamContext();
    EXPECT_EQ(FlowRects.CurrentTfpList, s.rects);
    EXPECT_EQ(FlowRects.CurrentPageDescription, description);
  }
  EXPECT_EQ(FlowRects.CurrentPageDescription, &Pagination.PageDescriptionInForce);
}

TEST_F(TextWalkTest, TheStreamsFrameIsSelectedForEditingAndPicturesAreNeverWalked) {
  // Both modes are computed before the loop body first runs, so assigning ViewMode in it does not
  // affect the second.
  for (WORD mode : {WORD(Shown.ViewMode | kViewModeLayout), WORD(Shown.ViewMode & ~kViewModeLayout)}) {
    Shown.ViewMode = mode;
    bool layout = LayoutViewShown();
    EditFrameStory(p1);
    StartWalkAtCaret();
    HLOCAL previous = 0;
    bool changed = false;
    EXPECT_EQ(MarkStreamFrameSelected(&previous, &changed), p1);
    // A change is reported only when the layout view is shown, though the frame's flags are set in
    // both modes.
    EXPECT_EQ(changed, layout);
    EXPECT_TRUE(Rec<FrameRecord>(p1)->flags & kFrameSelected);
    EXPECT_TRUE(Rec<FrameRecord>(p1)->flags & kFrameTextEdited);
    ASSERT_EQ(NextTextStream(), 1);
    EXPECT_EQ(MarkStreamFrameSelected(&previous, &changed), p2);
    EXPECT_EQ(previous, p1);
    EXPECT_FALSE(Rec<FrameRecord>(p1)->flags & kFrameSelected);
    // The main text and footnotes select no frame.
    ReturnToSavedStream();
    EditMainTextStream();
    EXPECT_EQ(MarkStreamFrameSelected(&previous, &changed), HLOCAL(0));
    EditFootnoteStory(FootnoteStream(1));
    EXPECT_EQ(MarkStreamFrameSelected(&previous, &changed), HLOCAL(0));
    EditMainTextStream();
    ClearFrameSelection();
    // Flags left from the first mode would let the second mode's checks pass without anything
    // being set.
    for (HLOCAL f = Document.PageFrames; f; f = Rec<FrameRecord>(f)->next)
      Rec<FrameRecord>(f)->flags &= ~(kFrameSelected | kFrameTextEdited);
  }
  // Of the five page frames only p1 and p2 qualify: picture and eps are ruled out by their kind,
  // empty by having no text.
  for (HLOCAL f = Document.PageFrames; f; f = Rec<FrameRecord>(f)->next)
    EXPECT_EQ(IsWalkableFrame(f), f == p1 || f == p2);
}

}  // namespace
