// The hook tables of every layer in one list, each slot by its name. A
// table grown by a slot fails to build here until the slot is listed.
#include "shell/hooktables.h"

#include <cstdio>
#include <cstdlib>

#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/loaddispatch.h"
#include "docfile/save.h"
#include "docfile/textexport.h"
#include "engine/changes.h"
#include "engine/clipcopy.h"
#include "engine/ddelinks.h"
#include "engine/document.h"
#include "engine/formatdev.h"
#include "engine/framelists.h"
#include "engine/linefmt.h"
#include "engine/linerec_frames.h"
#include "engine/pageframes.h"
#include "engine/reflow.h"
#include "engine/reports.h"
#include "engine/streams.h"
#include "engine/typing.h"
#include "engine/undo.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "services/messages.h"
#include "shell/dialogs.h"
#include "view/draft.h"
#include "view/input.h"
#include "view/pagepaint.h"
#include "view/pichost.h"
#include "view/printjob.h"
#include "view/tabruler.h"
#include "view/viewstate.h"

namespace {

// Lists the program's hook pointers by name and stops a debug build in which a required one is
// still null. HookSlots reads the live tables afresh at each call and makes a record for each
// listed slot, EmptyHookSlots keeps the names of the empty ones that have no excuse, and
// CheckHookTables prints those names and aborts. Nothing is stored between calls, so the answer
// holds only for the moment of asking, and the check belongs after InstallProgramHooks has run.
// The size assertions tie the list to the table types at build time.
struct HookSlot {
  const char* name;
  bool filled;
  // Why the slot may stay empty; null when the program must fill it.
  const char* emptyBecause;
};

// The presence of a text is what excuses the slot: EmptyHookSlots tests the pointer for null and
// does not look at the wording.
constexpr const char* kNoHyphenator = "set only while the hyphenation program is connected";

// Measures a table in function pointers: where a pointer takes 8 bytes, a table of four slots must
// be exactly 32 bytes long. A slot of a larger type, such as std::function, would break the sum,
// so the slots stay plain function pointers and a lambda stored in one cannot capture anything.
template <typename Table>
constexpr bool SlotsAre(int count) {
  return sizeof(Table) == std::size_t(count) * sizeof(void (*)());
}
// The number is how many lines the table has in HookSlots. When an assertion fails because a slot
// was added, add the VLM_SLOT line first and raise the number afterwards: raising the number alone
// builds, and the new slot then goes unchecked.
static_assert(SlotsAre<TypingViewHooks>(4));
static_assert(SlotsAre<ReflowViewHooks>(6));
static_assert(SlotsAre<PageViewHooks>(12));
static_assert(SlotsAre<ViewChangeHooks>(4));
static_assert(SlotsAre<UndoViewHooks>(1));
static_assert(SlotsAre<FrameHostHooks>(2));
static_assert(SlotsAre<PictureCopyHooks>(2));
static_assert(SlotsAre<FormatDeviceHost>(7));
static_assert(SlotsAre<TextComposerHooks>(5));
static_assert(SlotsAre<FormatComposerHooks>(2));
static_assert(SlotsAre<EngineReportHooks>(2));
// Only the size is compared. If one slot is replaced by another the count still agrees, but the
// old name no longer compiles in HookSlots, which is the cue to list the new one.
static_assert(SlotsAre<LayoutInputHooks>(27));
static_assert(SlotsAre<DraftLifeHooks>(5));
static_assert(SlotsAre<PictureWaitHooks>(2));
static_assert(SlotsAre<PrintJobHostRecord>(6));
static_assert(SlotsAre<ViewIconHookRecord>(1));
static_assert(SlotsAre<PagePaintHookState>(1));
// View.CaretPanesHook and the hooks that stand alone have no count to guard them, so a new one of
// that kind has to be put in the list by hand.
static_assert(SlotsAre<ReflowTimerHooks>(3));

// The arguments are turned into text as written, so the pair (Dialogs.ReflowTimer, stop) is named
// "Dialogs.ReflowTimer.stop". The name is a literal and outlives the list, while the comparison
// with null is made each time HookSlots runs.
#define VLM_SLOT(table, slot) HookSlot{#table "." #slot, table.slot != nullptr, nullptr}
// For a hook that is a variable of its own and not a field of a table; the null reason makes it
// required.
#define VLM_HOOK(hook) HookSlot{#hook, hook != nullptr, nullptr}
// The reason must not be null, or the slot counts as required again.
#define VLM_MAY_BE_EMPTY(hook, why) HookSlot{#hook, hook != nullptr, why}

// Returns a snapshot: a hook set or cleared afterwards does not change records already made. The
// order here matters only as the order in which empty slots are reported.
std::vector<HookSlot> HookSlots() {
  return {
      // The engine's, filled by the shell, the view and the engine itself.
      VLM_SLOT(TypingHooks, postTypingFlush),
      VLM_SLOT(TypingHooks, removeTypingFlush),
      VLM_SLOT(TypingHooks, showCaret),
      VLM_SLOT(TypingHooks, applyDraftTyping),
      VLM_SLOT(ReflowHooks, postReflowStep),
      VLM_SLOT(ReflowHooks, cancelReflowStep),
      VLM_SLOT(ReflowHooks, pageRecomposed),
      VLM_SLOT(ReflowHooks, linesReplaced),
      VLM_SLOT(ReflowHooks, fastEcho),
      VLM_SLOT(ReflowHooks, frameSelected),
      VLM_SLOT(PageView, update),
      VLM_SLOT(PageView, windowSize),
      VLM_SLOT(PageView, origin),
      VLM_SLOT(PageView, setOrigin),
      VLM_SLOT(PageView, recomputeCaret),
      VLM_SLOT(PageView, hideCaret),
      VLM_SLOT(PageView, rememberMainCaret),
      VLM_SLOT(PageView, framesSelected),
      VLM_SLOT(PageView, setReformat),
      VLM_SLOT(PageView, placeCaret),
      VLM_SLOT(PageView, scrollCaretIntoView),
      VLM_SLOT(PageView, caretAfterFormat),
      VLM_SLOT(ViewHooks, recordLayoutChange),
      VLM_SLOT(ViewHooks, noteDraftTextChange),
      VLM_SLOT(ViewHooks, applyLayoutChange),
      VLM_SLOT(ViewHooks, refreshDraftView),
      VLM_SLOT(UndoView, enterStory),
      VLM_SLOT(FrameHost, releasePicture),
      VLM_SLOT(FrameHost, invalidateFrame),
      VLM_SLOT(PictureCopy, prepare),
      VLM_SLOT(PictureCopy, copyData),
      VLM_SLOT(FormatHost, documentPrinterName),
      VLM_SLOT(FormatHost, getScreenDC),
      VLM_SLOT(FormatHost, releaseScreenDC),
      VLM_SLOT(FormatHost, formatForScreen),
      VLM_SLOT(FormatHost, viewScale),
      VLM_SLOT(FormatHost, screenLogPixelsX),
      VLM_SLOT(FormatHost, screenLogPixelsY),
      VLM_SLOT(TextComposer, freeFlowRects),
      VLM_SLOT(TextComposer, pageTableOutdated),
      VLM_SLOT(TextComposer, deselectFrame),
      VLM_SLOT(TextComposer, styleChanged),
      VLM_SLOT(TextComposer, leadingUnnumberedPages),
      VLM_SLOT(FormatComposer, notationTabApplies),
      VLM_SLOT(FormatComposer, footnotesOnEarlierPages),
      VLM_SLOT(EngineReports, tell),
      VLM_SLOT(EngineReports, ask),
      VLM_MAY_BE_EMPTY(LoadNextParagraph, "set only while a document's body is still loading"),
      VLM_MAY_BE_EMPTY(HyphenateOverflowWord, kNoHyphenator),
      VLM_HOOK(ParagraphNumberOf),
      VLM_HOOK(InvalidatePageArea),
      VLM_HOOK(UndoRecorder),
      VLM_HOOK(WalkUndoParagraphs),
      VLM_HOOK(FreeFrameFilesHook),
      VLM_HOOK(FreeFramePictureHook),
      VLM_HOOK(EndDdeConversation),
      VLM_HOOK(RenderHoldBeforeClose),
      // The document files'.
      VLM_HOOK(ExportPutHook),
      VLM_HOOK(LoaderDispatch),
      VLM_HOOK(BodyLoadEnded),
      VLM_HOOK(BackupBeforeSave),
      VLM_HOOK(PictureEditPauseHook),
      VLM_HOOK(RenameHook),
      VLM_HOOK(WriteRawHook),
      // The services'.
      VLM_HOOK(ShowMessageBox),
      // The view's, filled by the shell and the view itself.
      VLM_HOOK(DialogRulerProc),
      VLM_HOOK(RulerHelpRequest),
      VLM_SLOT(PagePaintHooks, invertSelectedLine),
      VLM_SLOT(PictureWait, beginWait),
      VLM_SLOT(PictureWait, endWait),
      VLM_SLOT(LayoutInput, flushReflow),
      VLM_SLOT(LayoutInput, extendSelectionTo),
      VLM_SLOT(LayoutInput, dragSelectTo),
      VLM_SLOT(LayoutInput, clearHighlight),
      VLM_SLOT(LayoutInput, selectSentence),
      VLM_SLOT(LayoutInput, textDoubleClick),
      VLM_SLOT(LayoutInput, moveSelectionTo),
      VLM_SLOT(LayoutInput, navigateKey),
      VLM_SLOT(LayoutInput, applyStyleKey),
      VLM_SLOT(LayoutInput, reflowTypedLine),
      VLM_SLOT(LayoutInput, pickFrame),
      VLM_SLOT(LayoutInput, deselectFrames),
      VLM_SLOT(LayoutInput, beginRubberBand),
      VLM_SLOT(LayoutInput, trackRubberBand),
      VLM_SLOT(LayoutInput, endRubberBand),
      VLM_SLOT(LayoutInput, beginFrameDrag),
      VLM_SLOT(LayoutInput, frameDragInProgress),
      VLM_SLOT(LayoutInput, trackFrameDrag),
      VLM_SLOT(LayoutInput, endFrameDrag),
      VLM_SLOT(LayoutInput, editPickedFrame),
      VLM_SLOT(LayoutInput, showKeyboardFramePointer),
      VLM_SLOT(LayoutInput, passPictureMessage),
      VLM_SLOT(LayoutInput, requestHelp),
      VLM_SLOT(LayoutInput, pushArgument),
      VLM_SLOT(LayoutInput, busy),
      VLM_SLOT(LayoutInput, hideMouseWhileTyping),
      VLM_SLOT(LayoutInput, openNoteAtCaret),
      VLM_SLOT(DraftLife, stopReflowTimer),
      VLM_SLOT(DraftLife, startReflowTimer),
      VLM_SLOT(DraftLife, disconnectHyphenator),
      VLM_SLOT(DraftLife, hyphenatorConnected),
      VLM_SLOT(DraftLife, reloadHyphenatorDictionary),
      VLM_SLOT(View, CaretPanesHook),
      VLM_SLOT(ViewIconHook, refreshIcon),
      VLM_SLOT(PrintJobHost, frameWindow),
      VLM_SLOT(PrintJobHost, printAndClose),
      VLM_SLOT(PrintJobHost, openCancelDialog),
      VLM_SLOT(PrintJobHost, closeCancelDialog),
      VLM_SLOT(PrintJobHost, wrongPaper),
      VLM_SLOT(PrintJobHost, runDriverSetup),
      // The shell's own: the dialogs stop the frame's reflow timer.
      VLM_SLOT(Dialogs.ReflowTimer, running),
      VLM_SLOT(Dialogs.ReflowTimer, stop),
      VLM_SLOT(Dialogs.ReflowTimer, start),
  };
}

#undef VLM_SLOT
#undef VLM_HOOK
#undef VLM_MAY_BE_EMPTY

}  // namespace

// Returns the names in list order; an empty result means that every required slot listed is
// filled.
std::vector<std::string> EmptyHookSlots() {
  std::vector<std::string> empty;
  // Both tests are needed: a null HyphenateOverflowWord is passed over because it carries a
  // reason, while a null ParagraphNumberOf is reported.
  for (const HookSlot& slot : HookSlots())
    if (!slot.filled && !slot.emptyBecause) empty.emplace_back(slot.name);
  return empty;
}

// With NDEBUG defined the whole body drops out, so the call does nothing and start-up goes on even
// with a slot empty.
void CheckHookTables() {
#ifndef NDEBUG
  std::vector<std::string> empty = EmptyHookSlots();
  if (empty.empty()) return;
  // Every name is written before the abort, so one run shows all the slots to fill and not just
  // the first.
  for (const std::string& name : empty) std::fprintf(stderr, "velmora: hook left empty at start-up: %s\n", name.c_str());
  std::abort();
#endif
}
