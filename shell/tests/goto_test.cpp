// Go To and Previous Place in the real program on the headless screen: page
// jumps by Ctrl+H and through the dialog remember the place left, Go To
// page 0 returns there, the next item is found after the caret, and a
// remembered place survives edits that moved or shortened its text.
#include <gtest/gtest.h>

#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/footarea.h"
#include "engine/framelists.h"
#include "engine/framerecords.h"
#include "engine/pagebreak.h"
#include "engine/pageframes.h"
#include "engine/selection.h"
#include "engine/tfp.h"
#include "engine/codes.h"
#include "record_states.h"
#include "view/lookups.h"
#include "view/viewcmds.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "program_fixture.h"
#include "shell/document.h"
#include "shell/gotocmd.h"
#include "shell/panecmds.h"
#include "shell/place.h"
#include "shell/statusline.h"
#include "typed_document.h"
#include "view/pichost.h"
#include "view/tabruler.h"

namespace {


class GoTo : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    ResetDocumentLife();
    ASSERT_TRUE(Start(""));
    Pump();
    // Three pages: two hard page breaks in one paragraph, and a second
    // paragraph on the last page.
    TypeAtStart("Page one text Page two text Page three text");
    RecordHandle head = DocumentText.MainTextHead;
    SplitParagraph(head, 43, false, false);
    InsertText(NextParagraph(head), 0, reinterpret_cast<const BYTE*>("Last words"), 10, 0, false, false, false);
    for (WORD at : {WORD(28), WORD(14)}) {
      SetCaret(head, at);
      ASSERT_EQ(InsertPageBreakCode(0, 0), 1);
    }
    std::filesystem::create_directories(dir / "root" / "DOCS");
    ASSERT_EQ(SaveUnder("C:\\DOCS\\PAGES.VLM"), 1);
    Reopen();
  }
  void TearDown() override {
    MarkDocumentSaved();
    Program::TearDown();
  }
  void Reopen(const char* name = "C:\\DOCS\\PAGES.VLM") {
    PushArgString(name);
    PushArgInt(1);
    PushArgInt(0);
    ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdOpen, 0, 1), 1);
    Pump();
    LoadWholeBody();
    // The first page as the view shows it.
    if (::Shown.ShownPage != 1) FormatToPage(1, true, true);
    ASSERT_EQ(::Shown.ShownPage, 1);
  }
  // What the dialog hands on at OK: mode, page, kind + 1.
  LONG AfterDialog(WORD mode, WORD page, BYTE kind) {
    PushArgInt(std::int16_t(mode));
    PushArgInt(std::int16_t(page));
    PushArgInt(std::int16_t(kind + 1));
    LONG r = RunCommandHandler(Startup.Instance, Frame.Window, kCmdGoTo, 0, 1);
    Pump();
    return r;
  }
  RecordHandle Head() { return DocumentText.MainTextHead; }
};

TEST_F(GoTo, CtrlHGoesToPageTwoAndPageZeroComesBack) {
  SetCaret(Head(), 5);
  SetFocus(Frame.Window);
  CtrlKey('H');
  EXPECT_FALSE(Pump());
  EXPECT_EQ(::Shown.ShownPage, 2);
  EXPECT_EQ(RememberedPlace.Paragraph, Head());
  EXPECT_EQ(RememberedPlace.Offset, 5);
  // The dialog: Last Page.
  dialogSteps.push_back([](HWND d) {
    CheckRadioButton(d, 25450, 25453, 25452);
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  EXPECT_NE(Command(kCmdGoTo), 0);
  EXPECT_EQ(::Shown.ShownPage, 3);
  // Page 0 is the previous place: back on page 2's caret.
  RecordHandle caretBefore = Selection.CaretParagraph;
  EXPECT_EQ(AfterDialog(kGoToPageNumber, 0, 0), 1);
  EXPECT_EQ(Selection.CaretParagraph, caretBefore);
  EXPECT_EQ(::Shown.ShownPage, 2);
  // Typed in the dialog: page 1.
  dialogSteps.push_back([](HWND d) {
    SetDlgItemText(d, kIdGoToPageField, "1");
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  EXPECT_NE(Command(kCmdGoTo), 0);
  EXPECT_EQ(::Shown.ShownPage, 1);
  // An empty page field is refused at OK, not taken for page 0.
  dialogSteps.push_back([](HWND d) {
    SetDlgItemText(d, kIdGoToPageField, "");
    SendMessage(d, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindow(d));
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(Command(kCmdGoTo), 0);
  EXPECT_EQ(::Shown.ShownPage, 1);
}

TEST_F(GoTo, TheNextHardPageBreakAfterTheCaretThenNoMore) {
  SetCaret(Head(), 0);
  EXPECT_EQ(AfterDialog(kGoToNextItem, 2, kGoToPageBreak), 1);
  EXPECT_EQ(Selection.CaretParagraph, Head());
  WORD first = Selection.CaretOffset;
  EXPECT_EQ(first, 14 + kPageBreakCodeBytes) << "after the code";
  EXPECT_EQ(Command(kCmdGoToNext), 1);
  EXPECT_EQ(Selection.CaretOffset, 28 + 2 * kPageBreakCodeBytes);
  // No third: the message, and nothing moves.
  RecordHandle p = Selection.CaretParagraph;
  WORD at = Selection.CaretOffset;
  EXPECT_EQ(Command(kCmdGoToNext), 0);
  EXPECT_TRUE(Shown("Go To could not find a match for that item."));
  EXPECT_EQ(Selection.CaretParagraph, p);
  EXPECT_EQ(Selection.CaretOffset, at);
}

// The shown page layout's header or footer frame.
FrameRecord* BandFrame(DWORD flag) {
  const PageLayout* layout = Rec<PageLayout>(FlowRects.CurrentPageLayout);
  for (HLOCAL h = layout ? layout->frames : 0; h; h = Rec<FrameRecord>(h)->next)
    if (Rec<FrameRecord>(h)->flags & flag) return Rec<FrameRecord>(h);
  return nullptr;
}

TEST_F(GoTo, HeaderAndFooterTextAreEnteredAndTypingGoesThere) {
  // Without text a band has nothing to go to.
  ASSERT_NE(BandFrame(kFrameHeader), nullptr);
  ASSERT_EQ(BandFrame(kFrameHeader)->text, kNoRecord);
  EXPECT_EQ(AfterDialog(kGoToNextItem, 2, kGoToHeader), 0);
  EXPECT_EQ(DocumentText.CurrentStream, MainTextStreamAddress());
  // A document with a header and a footer, saved and opened again.
  for (DWORD band : {kFrameHeader, kFrameFooter}) {
    RecordHandle h = MakeParagraph(band == kFrameHeader ? "Running head" : "Running foot");
    ParagraphRecord* p = LockParagraph(h);
    p->style = DefaultStyle();
    p->next = kNoRecord;
    UnlockParagraph(h, true);
    BandFrame(band)->text = h;
  }
  ASSERT_EQ(SaveUnder("C:\\DOCS\\BANDS.VLM"), 1);
  Reopen("C:\\DOCS\\BANDS.VLM");
  FrameRecord* header = BandFrame(kFrameHeader);
  FrameRecord* footer = BandFrame(kFrameFooter);
  ASSERT_NE(header, nullptr);
  ASSERT_NE(footer, nullptr);
  ASSERT_NE(header->text, kNoRecord);
  GoToSettings.ItemKind = kGoToHeader;
  ASSERT_TRUE(GoToKindReachable(kGoToHeader));
  EXPECT_EQ(AfterDialog(kGoToNextItem, 2, kGoToHeader), 1);
  EXPECT_EQ(DocumentText.CurrentStream, &header->text);
  EXPECT_EQ(FlowRects.CurrentTfpList, &header->textAreas);
  EXPECT_TRUE(header->flags & kFrameSelected);
  EXPECT_TRUE(header->flags & kFrameTextEdited);
  EXPECT_EQ(Selection.CaretParagraph, header->text);
  // Typed text lands in the header, not in the main text.
  std::string mainBefore = TextOf(Head());
  SetFocus(Frame.Window);
  SendMessage(Frame.Window, WM_CHAR, 'Q', 0);
  Pump();
  EXPECT_NE(TextOf(header->text).find('Q'), std::string::npos);
  EXPECT_EQ(TextOf(Head()), mainBefore);
  // The header edited now: only the footer can be gone to.
  EXPECT_EQ(Command(kCmdGoToNext), -3);
  EXPECT_TRUE(Shown("Cannot go to that type of item right now."));
  EXPECT_EQ(AfterDialog(kGoToNextItem, 2, kGoToFooter), 1);
  EXPECT_EQ(DocumentText.CurrentStream, &footer->text);
  EXPECT_FALSE(header->flags & kFrameSelected) << "the header is let go";
  EXPECT_TRUE(footer->flags & kFrameTextEdited);
}

TEST_F(GoTo, FramesOfThePageAreSelectedInTurnUntilTheyAreOneGroup) {
  EXPECT_EQ(AfterDialog(kGoToNextItem, 2, kGoToFrame), -3) << "no frame on the page";
  // Two frames drawn on page 1 (left, top, right, bottom, y up).
  for (short left : {short(1800), short(5000)}) {
    for (short v : {left, short(-3000), short(left + 2000), short(-5000)}) PushArgInt(v);
    ASSERT_EQ(Command(kCmdCreateFrame), 1);
  }
  ASSERT_NE(Document.PageFrames, 0);
  HLOCAL a = Document.PageFrames, b = Rec<FrameRecord>(a)->next;
  ASSERT_NE(b, 0);
  DeselectAllFrames();
  auto selected = [](HLOCAL h) { return (Rec<FrameRecord>(h)->flags & kFrameSelected) != 0; };
  // One at a time, in turn, and round again.
  EXPECT_EQ(AfterDialog(kGoToNextItem, 2, kGoToFrame), 1);
  ASSERT_NE(selected(a), selected(b));
  HLOCAL first = selected(a) ? a : b, second = first == a ? b : a;
  EXPECT_EQ(Command(kCmdGoToNext), 1);
  EXPECT_TRUE(selected(second));
  EXPECT_FALSE(selected(first));
  EXPECT_EQ(Command(kCmdGoToNext), 1);
  EXPECT_TRUE(selected(first));
  EXPECT_FALSE(selected(second));
  // Both selected and made one group: the page has no other frame.
  SelectFrame(second);
  ASSERT_EQ(Command(kCmdGroupFrames), 1);
  EXPECT_FALSE(GoToKindReachable(kGoToFrame));
  EXPECT_EQ(Command(kCmdGoToNext), -3);
  EXPECT_TRUE(selected(first) && selected(second)) << "nothing moves";
}

// A frame drawn on page 1 whose text holds a merge variable at offset 6.
HLOCAL FrameWithMergeVariable(LONG (*command)(WORD)) {
  for (short v : {short(1800), short(-3000), short(5000), short(-5000)}) PushArgInt(v);
  if (command(kCmdCreateFrame) != 1) return 0;
  HLOCAL frame = Document.PageFrames;
  const std::string text = std::string("City: ") + char(kBracketOpen) + "MCity" + char(kBracketClose);
  RecordHandle h = MakeParagraph(text);
  ParagraphRecord* p = LockParagraph(h);
  p->style = DefaultStyle();
  p->next = kNoRecord;
  UnlockParagraph(h, true);
  Rec<FrameRecord>(frame)->text = h;
  DeselectAllFrames();
  ReformatAndRepaint();
  return frame;
}

LONG SendCommand(WORD id) {
  LONG r = LONG(SendMessage(Frame.Window, WM_COMMAND, id, 0));
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  return r;
}

TEST_F(GoTo, TheSearchGoesOnIntoTheTextOfFramesAndEndsThere) {
  HLOCAL frame = FrameWithMergeVariable(&SendCommand);
  ASSERT_NE(frame, 0);
  RecordHandle h = Rec<FrameRecord>(frame)->text;
  Pump();
  // The main text holds no merge variable: the walk goes on to the frame.
  SetCaret(Head(), 0);
  EXPECT_EQ(AfterDialog(kGoToNextItem, 2, kGoToMergeVariable), 1);
  EXPECT_EQ(DocumentText.CurrentStream, &Rec<FrameRecord>(frame)->text);
  EXPECT_EQ(FlowRects.CurrentTfpList, &Rec<FrameRecord>(frame)->textAreas);
  EXPECT_EQ(Selection.CaretParagraph, h);
  EXPECT_EQ(Selection.CaretOffset, 6) << "at the code";
  EXPECT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameSelected);
  EXPECT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameTextEdited);
  EXPECT_EQ(FindWindow("VlmFindA", nullptr), HWND(0)) << "the popup is gone";
  // Nothing after it in any stream: the message, and nothing moves.
  EXPECT_EQ(Command(kCmdGoToNext), 0);
  EXPECT_TRUE(Shown("Go To could not find a match for that item."));
  EXPECT_EQ(DocumentText.CurrentStream, &Rec<FrameRecord>(frame)->text);
  EXPECT_EQ(Selection.CaretOffset, 6);
  // Page breaks are looked for only from the main text.
  GoToSettings.ItemKind = kGoToPageBreak;
  EXPECT_EQ(Command(kCmdGoToNext), -3);
}

// A picture or EPS frame keeps the text flag while its text head holds the
// picture's description: the search never reads it.
TEST_F(GoTo, APictureOrEpsFramesTextIsNeverSearched) {
  HLOCAL frame = FrameWithMergeVariable(&SendCommand);
  ASSERT_NE(frame, 0);
  Pump();
  for (DWORD flag : {kFramePictureObject, kFrameEpsPicture}) {
    Rec<FrameRecord>(frame)->flags |= flag;
    SetCaret(Head(), 0);
    EXPECT_EQ(AfterDialog(kGoToNextItem, 2, kGoToMergeVariable), 0) << flag;
    EXPECT_EQ(DocumentText.CurrentStream, MainTextStreamAddress()) << flag;
    EXPECT_TRUE(Shown("Go To could not find a match for that item.")) << flag;
    Rec<FrameRecord>(frame)->flags &= ~flag;
  }
}

TEST_F(GoTo, APlaceInAFramesTextIsComeBackToAndRefusedOnceTheFrameIsGone) {
  HLOCAL frame = FrameWithMergeVariable(&SendCommand);
  ASSERT_NE(frame, 0);
  Pump();
  SetCaret(Head(), 0);
  ASSERT_EQ(AfterDialog(kGoToNextItem, 2, kGoToMergeVariable), 1);
  ASSERT_EQ(DocumentText.CurrentStream, &Rec<FrameRecord>(frame)->text);
  // A page jump leaves the frame's text and remembers the place in it.
  EXPECT_NE(AfterDialog(kGoToPageNumber, 2, kGoToMergeVariable), 0);
  EXPECT_EQ(::Shown.ShownPage, 2);
  EXPECT_EQ(DocumentText.CurrentStream, MainTextStreamAddress());
  EXPECT_FALSE(Rec<FrameRecord>(frame)->flags & kFrameSelected);
  EXPECT_EQ(RememberedPlace.Kind, kPlaceFrameText);
  // Page 0: back in the frame's text, on its page.
  EXPECT_EQ(AfterDialog(kGoToPageNumber, 0, kGoToMergeVariable), 1);
  EXPECT_EQ(::Shown.ShownPage, 1);
  EXPECT_EQ(DocumentText.CurrentStream, &Rec<FrameRecord>(frame)->text);
  EXPECT_EQ(Selection.CaretParagraph, Rec<FrameRecord>(frame)->text);
  EXPECT_EQ(Selection.CaretOffset, 6);
  EXPECT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameTextEdited);
  // The frame deleted: the place is refused and nothing moves.
  EXPECT_NE(AfterDialog(kGoToPageNumber, 2, kGoToMergeVariable), 0);
  ASSERT_EQ(RememberedPlace.Kind, kPlaceFrameText);
  ASSERT_EQ(::Shown.ShownPage, 2);
  FormatToPage(1, true, true);
  DeselectAllFrames();
  SelectFrame(frame);
  ASSERT_EQ(DeleteSelectedFrames(), 1);
  Pump();
  RecordHandle caret = Selection.CaretParagraph;
  WORD at = Selection.CaretOffset;
  EXPECT_EQ(ReturnToPreviousPlace(), 0);
  EXPECT_EQ(Selection.CaretParagraph, caret);
  EXPECT_EQ(Selection.CaretOffset, at);
  EXPECT_EQ(DocumentText.CurrentStream, MainTextStreamAddress());
}

TEST_F(GoTo, InTheDraftViewOnlyTheNextItemIsGoneTo) {
  ASSERT_EQ(Command(kCmdDraftMode), 1);
  ASSERT_TRUE(DraftViewShown());
  SetCaret(Head(), 0);
  GoToSettings.Mode = kGoToPageNumber;
  GoToSettings.ItemKind = kGoToPageBreak;
  dialogSteps.push_back([](HWND d) {
    for (int id : {25450, 25451, 25452, kIdGoToPageField}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id))) << id;
    EXPECT_TRUE(IsDlgButtonChecked(d, 25453));
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(Command(kCmdGoTo), 0);
  // A stored page mode acts as Next Item: the first page break.
  EXPECT_EQ(Command(kCmdGoToNext), 1);
  EXPECT_EQ(GoToSettings.Mode, kGoToNextItem);
  EXPECT_EQ(Selection.CaretParagraph, Head());
  EXPECT_EQ(Selection.CaretOffset, 14 + kPageBreakCodeBytes);
  ASSERT_EQ(Command(kCmdLayoutMode), 1);
}

TEST_F(GoTo, TheListsIndexIsMappedToItsKindAndAnUnreachableKindIsRefused) {
  struct Case {
    int index;
    BYTE kind;
  };
  for (Case c : {Case{3, 4}, Case{4, 5}, Case{7, 8}, Case{9, 13}}) {
    SCOPED_TRACE(c.index);
    dialogSteps.push_back([c](HWND d) {
      SendDlgItemMessage(d, kIdGoToList, LB_SETCURSEL, WPARAM(c.index), 0);
      SendMessage(d, WM_COMMAND, kIdGoToList, MAKELPARAM(WORD(0), LBN_SELCHANGE));
      EXPECT_TRUE(IsDlgButtonChecked(d, 25453));
      bool reachable = GoToKindReachable(c.kind);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, IDOK)) != 0, reachable);
      if (!reachable) {
        SendMessage(d, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      SendMessage(d, WM_COMMAND, IDOK, 0);
    });
    Command(kCmdGoTo);
    EXPECT_TRUE(dialogSteps.empty());
    if (GoToKindReachable(c.kind)) {
      EXPECT_EQ(GoToSettings.ItemKind, c.kind);
    }
  }
  // A kind that cannot be reached now: message 329 and -3.
  GoToSettings.Mode = kGoToNextItem;
  GoToSettings.ItemKind = kGoToFootnoteText;
  EXPECT_EQ(Command(kCmdGoToNext), -3);
  EXPECT_TRUE(Shown("Cannot go to that type of item right now."));
  // The tab ruler: only while it is shown and no edit of it is open.
  GoToSettings.ItemKind = kGoToTabRuler;
  if (StatusPanes.TabRulerShown) SendMessage(Frame.Window, WM_COMMAND, kCmdShowTabRuler, 0);
  ASSERT_FALSE(StatusPanes.TabRulerShown);
  EXPECT_EQ(Command(kCmdGoToNext), -3);
  SendMessage(Frame.Window, WM_COMMAND, kCmdShowTabRuler, 0);
  ASSERT_TRUE(StatusPanes.TabRulerShown);
  EXPECT_EQ(Command(kCmdGoToNext), 1);
  EXPECT_TRUE(RulerState.EditActive) << "the ruler is entered from the keyboard";
  EXPECT_FALSE(GoToKindReachable(kGoToTabRuler)) << "not while its edit is open";
}

TEST_F(GoTo, APlaceSurvivesEditsThatMovedItAndIsRefusedOnceItsParagraphIsGone) {
  RecordHandle second = NextParagraph(Head());
  ASSERT_NE(second, kNoRecord);
  ASSERT_EQ(PlaceCaretInStream(second, 8, false, kPlaceMainText), 1);
  RememberCaretPlace();
  // Text put before it moves it down; the place is the paragraph's own.
  InsertText(Head(), 0, reinterpret_cast<const BYTE*>("Moved "), 6, 0, false, false, false);
  ASSERT_EQ(PlaceCaretInStream(Head(), 0, false, kPlaceMainText), 1);
  EXPECT_EQ(ReturnToPreviousPlace(), 1);
  EXPECT_EQ(Selection.CaretParagraph, second);
  EXPECT_EQ(Selection.CaretOffset, 8);
  // The paragraph shortened below the offset: its last caret stop.
  ParagraphRecord* p = LockParagraph(second);
  WORD length = p->length;
  UnlockParagraph(second, false);
  DeleteText(second, 2, WORD(length - 1), 0, false, false, false);
  ASSERT_EQ(PlaceCaretInStream(Head(), 0, false, kPlaceMainText), 1);
  EXPECT_EQ(ReturnToPreviousPlace(), 1);
  EXPECT_EQ(Selection.CaretParagraph, second);
  EXPECT_EQ(Selection.CaretOffset, 2);
  // Remembered in a paragraph that was then joined away: refused.
  RememberCaretPlace();
  ASSERT_EQ(PlaceCaretInStream(Head(), 3, false, kPlaceMainText), 1);
  JoinParagraphs(Head(), second, false, false);
  ASSERT_FALSE(IsLiveParagraph(second));
  EXPECT_EQ(ReturnToPreviousPlace(), 0);
  EXPECT_EQ(Selection.CaretParagraph, Head());
  EXPECT_EQ(Selection.CaretOffset, 3);
}

}  // namespace

namespace {

class GoToSample : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    ResetDocumentLife();
    ASSERT_TRUE(Start(Sample("full.vlm")));
    Pump();
    LoadWholeBody();
  }
  void TearDown() override {
    Program::TearDown();
    // The sample's picture makes the picture types' cache beside the
    // program, where the installation disks are made from.
    std::filesystem::remove(std::filesystem::path(VLM_PROGRAM_DIR) / kRegistryCacheName);
  }
};

TEST_F(GoToSample, EachCodeKindOfTheSampleIsReachedFromTheStart) {
  struct Case {
    BYTE kind;
    std::string code;  // the code's first bytes
    bool after;        // the caret goes after the code, else at it
  };
  const Case cases[] = {{kGoToRulerMark, "\x04R", true},
                        {kGoToFootnoteMark, std::string("\x03") + "F", false},
                        {kGoToPageBreak, std::string("\x03p\0\0\0", 5), true},
                        {kGoToNote, "\x03N", false},
                        {kGoToMergeVariable, "\x1bM", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    SetCaret(DocumentText.MainTextHead, 0);
    GoToSettings.Mode = kGoToNextItem;
    GoToSettings.ItemKind = c.kind;
    EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdGoToNext, 0), 1);
    Pump();
    std::string text = TextOf(Selection.CaretParagraph);
    WORD at = Selection.CaretOffset;
    if (c.after) {
      ASSERT_GE(at, c.code.size());
      EXPECT_NE(text.rfind(c.code, at), std::string::npos);
    } else {
      EXPECT_EQ(text.compare(at, c.code.size(), c.code), 0) << at << " " << testing::PrintToString(text);
    }
  }
}

TEST_F(GoToSample, AfterTheMainTextTheSearchGoesThroughTheFootnotes) {
  RecordHandle* footnote = FootnoteStream(1);
  ASSERT_TRUE(footnote && *footnote != kNoRecord);
  const BYTE merge[] = {kBracketOpen, 'M', 'X', kBracketClose};
  ASSERT_TRUE(InsertText(*footnote, 0, merge, 4, 0, false, false, false));
  // The caret at the main text's end: nothing after it there.
  RecordHandle last = DocumentText.MainTextHead;
  while (NextParagraph(last) != kNoRecord) last = NextParagraph(last);
  SetCaret(last, WORD(TextOf(last).size()));
  GoToSettings.Mode = kGoToNextItem;
  GoToSettings.ItemKind = kGoToMergeVariable;
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdGoToNext, 0), 1);
  Pump();
  EXPECT_EQ(DocumentText.CurrentStream, footnote);
  EXPECT_EQ(FlowRects.CurrentTfpList, FootnoteRectsAddress());
  EXPECT_EQ(Selection.CaretParagraph, *footnote);
  EXPECT_EQ(Selection.CaretOffset, 0);
  MarkDocumentSaved();
}

TEST_F(GoToSample, FootnoteTextIsEnteredFromItsMarkOnly) {
  ASSERT_TRUE(DocumentHasFootnotes());
  SetCaret(DocumentText.MainTextHead, 0);
  GoToSettings.Mode = kGoToNextItem;
  GoToSettings.ItemKind = kGoToFootnoteText;
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdGoToNext, 0), -3) << "no footnote code at the caret";
  GoToSettings.ItemKind = kGoToFootnoteMark;
  ASSERT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdGoToNext, 0), 1);
  Pump();
  RecordHandle mark = Selection.CaretParagraph;
  WORD at = Selection.CaretOffset;
  GoToSettings.ItemKind = kGoToFootnoteText;
  ASSERT_TRUE(GoToKindReachable(kGoToFootnoteText));
  EXPECT_EQ(SendMessage(Frame.Window, WM_COMMAND, kCmdGoToNext, 0), 1);
  Pump();
  RecordHandle* first = FootnoteStream(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(DocumentText.CurrentStream, first);
  EXPECT_EQ(FlowRects.CurrentTfpList, FootnoteRectsAddress());
  EXPECT_EQ(Selection.CaretParagraph, *first);
  EXPECT_FALSE(GoToKindReachable(kGoToFootnoteText)) << "not from inside the footnote";
  EXPECT_EQ(View.SavedMainCaret.paragraph, mark);
  EXPECT_EQ(View.SavedMainCaret.offset, at);
  // A page jump from the footnote's text, and page 0 back into it.
  RecordHandle inFootnote = Selection.CaretParagraph;
  GoToSettings.Mode = kGoToLastPage;
  ASSERT_NE(SendMessage(Frame.Window, WM_COMMAND, kCmdGoToNext, 0), 0);
  Pump();
  EXPECT_EQ(DocumentText.CurrentStream, MainTextStreamAddress());
  EXPECT_EQ(RememberedPlace.Kind, kPlaceFootnote);
  EXPECT_EQ(ReturnToPreviousPlace(), 1);
  EXPECT_EQ(DocumentText.CurrentStream, first);
  EXPECT_EQ(FlowRects.CurrentTfpList, FootnoteRectsAddress());
  EXPECT_EQ(Selection.CaretParagraph, inFootnote);
  // The footnote gone from the document: the place is refused.
  PlaceCaretInStream(DocumentText.MainTextHead, 0, false, kPlaceMainText);
  HLOCAL entry = Document.FootnoteList;
  ForceFootnoteList(Rec<FootnoteEntry>(entry)->next);
  EXPECT_EQ(ReturnToPreviousPlace(), 0);
  EXPECT_EQ(DocumentText.CurrentStream, MainTextStreamAddress());
  ForceFootnoteList(entry);
}

}  // namespace
