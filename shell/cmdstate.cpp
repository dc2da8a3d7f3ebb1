// The rules of command enabling, one function per popup: what the view
// mode, the selection, the edited story, the dialogs that are up, the
// undo levels, the clipboard and the document's file let run. No note
// window or mail module exists in this program, so the rules that grey a
// command for them never do.
#include "shell/cmdstate.h"
#include "shell/mail.h"

#include "docfile/docfile.h"
#include "docfile/pictures.h"
#include "docfile/save.h"
#include "engine/codes.h"
#include "engine/ddelinks.h"
#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/notes.h"
#include "engine/pagebreak.h"
#include "engine/pools.h"
#include "engine/pageframes.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"
#include "platform/clipboard.h"
#include "platform/memory.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/frame.h"
#include "shell/grammarcmd.h"
#include "shell/pagebreakcmd.h"
#include "shell/startup.h"
#include "view/lookups.h"
#include "view/pichost.h"
#include "view/tabruler.h"

namespace {

// The state the rules read, taken once a query.
struct Facts {
  bool layout, draft;      // L, D
  bool selection;          // S
  bool dialog;             // K: a dialog of the command table is up
  bool modeless;           // Q
  bool rulerEdit;          // R
  int frames;              // n, the selected frames
  bool frameSelected;      // F
  HLOCAL frame;            // the first selected frame
  DWORD frameFlags;
  bool mainText, footnotes;
};

// The view flags, selection, dialogs and frames are read into one snapshot, so the rules applied
// to one query agree with each other. No lock is held when it returns: the first frame's flags are
// copied out and the handle is unlocked.
Facts Gather() {
  Facts f{};
  f.layout = Shown.ViewMode & kViewModeLayout;
  f.draft = Shown.ViewMode & kViewModeDraft;
  const TextPosition& a = Selection.SelectionStart;
  const TextPosition& b = Selection.SelectionEnd;
  // A caret without a selection has both ends in the same paragraph at the same offset, so a
  // difference in either one counts as a selection.
  f.selection = a.paragraph != b.paragraph || a.offset != b.offset;
  f.dialog = DialogContext != nullptr;
  f.modeless = Dialogs.ModelessDialog != 0;
  f.rulerEdit = RulerState.EditActive;
  // The count shares its word with the header and footer bit, which HeaderOrFooterSelected tests.
  // Without the mask that bit would be read as a very large number of frames.
  f.frames = PageFrame.SelectedFrameCount & kSelectedCountMask;
  f.frameSelected = f.frames > 0;
  f.frame = f.frames ? FirstSelectedFrame() : 0;
  // With no frame, or a lock that fails, frameFlags stays 0 and HoldsPicture answers false.
  if (f.frame)
    if (auto* r = static_cast<FrameRecord*>(LocalLock(f.frame))) {
      f.frameFlags = r->flags;
      LocalUnlock(f.frame);
    }
  f.mainText = DocumentText.CurrentStream == &DocumentText.MainTextHead;
  f.footnotes = FlowRects.CurrentTfpList == &FlowRects.FootnoteTfpList;
  return f;
}

bool HoldsPicture(const Facts& f) { return f.frame && (f.frameFlags & kFramePicture); }

}  // namespace

// True for a text frame that is no header or footer frame and has either no text record or a
// single paragraph of length 1 or less. A null handle or a failed lock gives false, so the
// commands that fill an empty frame stay grey.
bool IsEmptyTextFrame(HLOCAL frame) {
  auto* r = frame ? static_cast<FrameRecord*>(LocalLock(frame)) : nullptr;
  if (!r) return false;
  bool text = (r->flags & kFrameText) && !(r->flags & kFrameHeader);
  // The text handle is copied while the record is locked, because r must not be used after the
  // unlock below.
  RecordHandle head = r->text;
  LocalUnlock(frame);
  if (!text) return false;
  if (head == kNoRecord) return true;
  // A second paragraph makes the frame non-empty even if both paragraphs hold nothing, so the
  // length test below needs to look at the first one alone.
  if (NextParagraph(head) != kNoRecord) return false;
  ParagraphRecord* p = LockParagraph(head);
  bool empty = p && p->length <= 1;
  if (p) UnlockParagraph(head, false);
  return empty;
}

namespace {

// The callback captures nothing, so the address of the flag travels in the LPARAM. One call is
// enough to settle the answer.
bool HasDdeLink() {
  bool any = false;
  ForEachDdeLink([](WORD, LPARAM arg) -> BOOL {
    *reinterpret_cast<bool*>(arg) = true;
    return FALSE;
  }, reinterpret_cast<LPARAM>(&any));
  return any;
}

// A level can have a handle and still hold no records. Such a level gives Undo nothing to work on
// and is passed over.
bool UndoHoldsRecord() {
  for (RecordHandle level : Undo.UndoLevels)
    if (level != kNoRecord && UndoRecordCount(level) > 0) return true;
  return false;
}

// Format 0 stands for no format, and the test answers false for it without asking the system.
bool Clipboard(UINT format) { return format && IsClipboardFormatAvailable(format); }

// Runs one popup's rule over a query that ends at id 0. It can clear an item's enabled flag but
// does not set it, so a caller must start the items at 1, as FillCommandState does, and several
// popups can be run over one query with a single refusal being enough.
template <class Rule>
void Apply(CommandState* query, Rule usable) {
  const Facts f = Gather();
  for (CommandState* q = query; q && q->id; ++q) {
    int verdict = usable(q->id, f);  // 1 usable, 0 not, -1 not this popup's
    if (verdict == 0) q->enabled = 0;
  }
}

// The ranges rely on the numeric order of the command ids. A new id placed between two of these
// bounds becomes a text item and is greyed while a frame is selected.
bool IsTextItem(WORD id) {
  return id == kCmdFont || (id >= kCmdNormalText && id <= kCmdWordUnderline) ||
         (id >= kCmdAlignLeft && id <= kCmdJustify) || (id >= kCmdDoubleUnderline && id <= kCmdOverstrike);
}

}  // namespace

// The array needs room for one entry more than there are ids, since a zero entry is written after
// the last. Two ids therefore take three entries.
void FillCommandState(CommandState* query, std::initializer_list<WORD> ids) {
  for (WORD id : ids) *query++ = {id, 1};
  *query = {0, 0};
}

void FileCommandState(CommandState* query) {
  Apply(query, [](WORD id, const Facts& f) -> int {
    switch (id) {
      // While a merge shows values its fields would be saved without
      // their names.
      case kCmdSave: return !(DocumentFile.DocumentFlags & kDocumentProtected) && !Shown.MergeActive;
      case kCmdSaveAs: return !Shown.MergeActive;
      case kCmdRevert: return DocumentText.DocumentModified != 0;
      // A selected frame of whatever kind greys Import, so it runs with the caret in text and no
      // frame selected.
      case kCmdImport: return !f.frameSelected && !(f.frames > 1) && !(f.frames == 1 && HoldsPicture(f));
      case kCmdMerge: return !f.dialog && !f.modeless && f.layout;
      case kCmdLinks: return HasDdeLink();
      // The picture needs one definite place to go: with no frame, with two frames, or with a
      // frame that already has text, the item is grey.
      case kCmdImportGraphics: return f.frames == 1 && IsEmptyTextFrame(f.frame);
      // Unlike Import, Export accepts one selected frame as long as it holds no picture. Two or
      // more frames grey it.
      case kCmdExport: return !(f.frames > 1) && !(f.frames == 1 && HoldsPicture(f));
      default: return -1;
    }
  });
}

void EditCommandState(CommandState* query) {
  Apply(query, [](WORD id, const Facts& f) -> int {
    switch (id) {
      case kCmdUndo:
        // Undo needs a depth above 0 and something to take back, which is either a recorded change
        // or the frame placement in progress.
        return EditSettings.UndoDepth > 0 && (UndoHoldsRecord() || (Shown.ViewMode & kViewModeFramePlacement));
      case kCmdCut:
      case kCmdCopy:
        // The note window's edit control takes them.
        if (Frame.NoteWindow) return 1;
        // Selected text, an open ruler edit or picture editing is enough in either view. What
        // follows is about whole frames and so needs the layout view.
        if (f.selection || f.rulerEdit || (Shown.ViewMode & kViewModePictureEdit)) return 1;
        if (!f.layout || f.frames == 0) return 0;
        // Two or more frames can be taken as they are. A single frame whose text is being edited
        // is refused, because the caret is in its text and the test above found nothing selected
        // there.
        return f.frames > 1 || !(f.frameFlags & kFrameTextEdited);
      case kCmdPasteLink: return !f.frameSelected && Clipboard(Startup.LinkFormat);
      case kCmdPaste:
        if (Frame.NoteWindow) return Clipboard(CF_TEXT);
        // Text and tab rulers go to the caret, so they count only while no frame is selected. With
        // a frame selected the query falls through to the frame and picture formats below.
        if (!f.frameSelected && (Clipboard(Startup.TextFormat) || Clipboard(CF_TEXT) || Clipboard(Startup.TabRulerFormat)))
          return 1;
        if (!f.layout) return 0;
        if (Clipboard(Startup.FrameFormat)) return 1;
        // A picture on the clipboard needs one empty text frame to receive it. With a bitmap and
        // one such frame Paste is usable; with two selected frames it is grey.
        if (Clipboard(CF_METAFILEPICT) || Clipboard(CF_BITMAP)) return f.frames == 1 && IsEmptyTextFrame(f.frame);
        return 0;
      case kCmdInsertVariable: return !f.frameSelected && !f.dialog;
      case kCmdFootnoteOptions: return !f.frameSelected && (f.mainText || f.footnotes);
      // Inside the footnotes the command is usable whatever the frame selection. In the main text
      // a selected frame greys it.
      case kCmdInsertFootnote: return f.footnotes || (!f.frameSelected && f.mainText);
      case kCmdInsertNote: return !f.frameSelected && f.layout && !f.modeless;
      case kCmdRemoveNote:
        // An open note window is enough. Otherwise a note must lie at the caret, and the caret
        // paragraph is checked first so that the lookup is not given kNoRecord.
        return Frame.NoteWindow || (Selection.CaretParagraph != kNoRecord &&
                                    FindNoteAtCaret(Selection.CaretParagraph, Selection.CaretOffset) != kNoOffset);
      case kCmdInsertPageBreak:
      case kCmdRemovePageBreak:
        if (f.frameSelected || !f.mainText || Selection.CaretParagraph == kNoRecord) return 0;
        // Inserting needs nothing more than a caret in the main text. Removing also needs a break
        // that PageBreakToRemove finds.
        return id == kCmdInsertPageBreak || PageBreakToRemove();
      case kCmdPageNumbering: return !f.frameSelected;
      case kCmdFindReplace: return !f.dialog && !f.frameSelected && !f.rulerEdit;
      default: return -1;
    }
  });
}

void ViewCommandState(CommandState* query) {
  Apply(query, [](WORD id, const Facts& f) -> int {
    if (id >= kCmdFullPage && id <= kCmdEnlargedView) return !f.draft;
    if (id == kCmdFacingPages) return !f.draft && !f.modeless;
    if (id == kCmdDraftMode) return !f.frameSelected;
    return -1;
  });
}

void TextCommandState(CommandState* query) {
  Apply(query, [](WORD id, const Facts& f) -> int { return IsTextItem(id) ? !f.frameSelected : -1; });
}

void FormatCommandState(CommandState* query) {
  Apply(query, [](WORD id, const Facts& f) -> int {
    switch (id) {
      case kCmdCreateStyle:
      case kCmdModifyStyles:
      case kCmdSelectStyle: return !f.frameSelected;
      // Grey when draft mode and a story other than the main text come together. Either condition
      // alone leaves the command usable.
      case kCmdSwitchTemplate: return !(f.draft && !f.mainText);
      case kCmdPageLayout: return f.layout;
      case kCmdInsertTabRuler: return f.layout && !f.frameSelected;
      case kCmdRemoveTabRuler:
        // Either the ruler state names a source paragraph or the caret's own paragraph carries a
        // ruler code.
        return f.layout && !f.frameSelected &&
               (RulerState.Source != kNoRecord ||
                (Selection.CaretParagraph != kNoRecord && FindRulerCode(Selection.CaretParagraph) != kNoOffset));
      case kCmdResetTabRuler:
        // Stricter than removing: the source must be the caret's own paragraph. A ruler whose
        // source is another paragraph lets Remove run but not Reset.
        return f.layout && !f.frameSelected && RulerState.Source != kNoRecord &&
               RulerState.Source == Selection.CaretParagraph;
      default: return -1;
    }
  });
}

namespace {

// What the frame commands ask of the selected frames (headers and footers
// apart: the selection count's own bit tells of them).
struct FrameSurvey {
  int count = 0;
  bool elsewhere = false;  // one lies off the shown page or in another layout
  bool anchored = false;   // one is anchored in the text
  bool pageFrames = false, layoutFrames = false;
  BYTE layoutKinds = 0;  // 1 right pages only, 2 left pages only, 4 both
  int members = 0, leaders = 0;
  int framesOnPage = 0;  // every frame the shown page holds
};

// Walks the three places where frames are listed: the document's page frames, the frames anchored
// in text, and the frames of each page layout. The handles are read through Rec, and the survey is
// rebuilt for each question instead of being stored.
FrameSurvey SurveyFrames() {
  FrameSurvey s;
  WORD page = Shown.ShownPage;
  auto note = [&](HLOCAL h, bool shown, bool layout) {
    const FrameRecord& r = *Rec<FrameRecord>(h);
    if (IsHeaderOrFooter(r)) return;
    // Counted before the selection test, because the stacking commands need to know whether
    // unselected frames share the page.
    if (shown) ++s.framesOnPage;
    if (!(r.flags & kFrameSelected)) return;
    ++s.count;
    s.elsewhere = s.elsewhere || !shown;
    (layout ? s.layoutFrames : s.pageFrames) = true;
    // A set of bits, one for each kind met, with the right-only flag tested first. One right-only
    // and one left-only frame give 1 | 2 = 3.
    if (layout) s.layoutKinds |= (r.flags & kFrameRightOnly) ? 1 : (r.flags & kFrameLeftOnly) ? 2 : 4;
    s.members += (r.flags & kFrameGroupMember) != 0;
    s.leaders += (r.flags & kFrameGroupFirst) != 0;
  };
  for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next) note(h, Rec<FrameRecord>(h)->page == page, false);
  for (HLOCAL h = Document.AnchoredFrames; h; h = Rec<FrameRecord>(h)->next) {
    bool selected = Rec<FrameRecord>(h)->flags & kFrameSelected;
    s.anchored = s.anchored || selected;
    // An anchored frame's page comes from GetFloatingFramePage, not from the record's page field
    // that the loop above compares.
    note(h, GetFloatingFramePage(h) == page, false);
  }
  // Frames of a layout other than the one in force count as not shown, so selecting one of them
  // sets elsewhere.
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    for (HLOCAL h = Rec<PageLayout>(l)->frames; h; h = Rec<FrameRecord>(h)->next)
      note(h, l == FlowRects.CurrentPageLayout && FrameShownOnPage(h, page, l), true);
  return s;
}

bool HeaderOrFooterSelected() { return PageFrame.SelectedFrameCount & kHeaderFooterSelected; }

// The selected frame of Frame Layout, Graphics Scaling, Bring to Front and
// Send to Back: 0 frames, or exactly one on the shown page in the layout in
// force.
bool OneFrameOrNoneOnShownPage(const FrameSurvey& s) { return s.count == 0 || (s.count == 1 && !s.elsewhere); }

}  // namespace

GroupFramesState GetGroupFramesState() {
  if (!LayoutViewShown() || HeaderOrFooterSelected()) return {};
  const FrameSurvey s = SurveyFrames();
  if (s.count < 2 || s.elsewhere || s.anchored || (s.pageFrames && s.layoutFrames)) return {};
  // Clearing the lowest bit leaves 0 when at most one kind is present: 2 & 1 is 0 and passes,
  // while 3 & 2 is 2 and is refused.
  if (s.layoutKinds & (s.layoutKinds - 1)) return {};  // right, left and both pages mixed
  // The second value is true when the selected frames are all group members and exactly one
  // carries the first-in-group flag. Three members with one such flag give true; two flags, or one
  // ungrouped frame, give false.
  return {true, s.members == s.count && s.leaders == 1};
}

void FrameCommandState(CommandState* query) {
  Apply(query, [](WORD id, const Facts& f) -> int {
    switch (id) {
      case kCmdAddFrame:
      case kCmdCreateFrame: return f.layout;
      case kCmdGroupFrames: return !f.rulerEdit && GetGroupFramesState().enabled;
      case kCmdFrameLayout:
      case kCmdGraphicsScaling:
      case kCmdBringToFront:
      case kCmdSendToBack: {
        if (!f.layout || HeaderOrFooterSelected()) return 0;
        const FrameSurvey s = SurveyFrames();
        if (!OneFrameOrNoneOnShownPage(s)) return 0;
        // Frame Layout also runs with no frame selected. The commands below act on a frame and so
        // need one.
        if (id == kCmdFrameLayout) return 1;
        if (!f.frame) return 0;
        if (id == kCmdGraphicsScaling) return HoldsPicture(f) && HasPictureCapability(f.frame, 0);
        if ((f.frameFlags & (kFrameRepeating | kFrameTextEdited))) return 0;
        // Changing the order needs a second frame on the shown page, selected or not. A lone frame
        // gives 1 > 1 and the item is grey.
        return s.framesOnPage > 1;
      }
      default: return -1;
    }
  });
}

void SpellCommandState(CommandState* query) {
  Apply(query, [](WORD id, const Facts& f) -> int {
    // Tested ahead of the shared rule, so a missing grammar checker greys Grammar but leaves
    // Spelling and Thesaurus alone.
    if (id == kCmdGrammar && !GrammarChecker.Available) return 0;
    if (id == kCmdSpelling || id == kCmdThesaurus || id == kCmdGrammar)
      return !f.dialog && !f.frameSelected && !f.rulerEdit;
    return -1;
  });
}

void OptionsCommandState(CommandState* query) {
  Apply(query, [](WORD id, const Facts& f) -> int {
    if (id == kCmdShowTabRuler) return f.layout;
    if (id == kCmdMailOptions) return Startup.PrevInstance == 0;
    return -1;
  });
}

void MailCommandState(CommandState* query) {
  Apply(query, [](WORD id, const Facts&) -> int {
    if (id >= kCmdReadMail && id <= kCmdAddressBook) return (Mail.Flags & kMailMenuOn) != 0;
    return -1;
  });
}

// Puts one id through the popup functions in turn and stops at the first refusal. An id that no
// popup has a rule for comes back allowed, so CommandEnabled must check separately that the
// command exists.
bool CommandStateAllows(WORD id) {
  static constexpr CommandStateFunction kPopups[] = {FileCommandState,   EditCommandState,  ViewCommandState,
                                                     TextCommandState,   FormatCommandState, FrameCommandState,
                                                     SpellCommandState, OptionsCommandState, MailCommandState};
  for (CommandStateFunction popup : kPopups) {
    // One entry for the id and one for the terminator that FillCommandState writes.
    CommandState query[2];
    FillCommandState(query, {id});
    popup(query);
    if (!query[0].enabled) return false;
  }
  return true;
}
