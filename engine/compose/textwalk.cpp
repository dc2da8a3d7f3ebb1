// The document text walk: the order of the text streams and making one
// the edited stream with its own rectangles and description.
#include "engine/textwalk.h"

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

// Moves the edited stream through the document's texts, one stream per call of NextTextStream, in
// the numeric order of the walk kinds with layout frames last. A start function first sets
// TextWalk.Kind and Item; StartWalkAtCaret finds them from the current stream, StartWalkAtMainText
// begins at the top. A stream is known by the address of the text field that heads it, so finding
// its owner means comparing addresses along the record chains. When the walk ends the last stream
// is still the edited one, and ReturnToSavedStream puts back the stream kept in SavedStream.
TextWalkState TextWalk;

void ResetTextWalk() { TextWalk = TextWalkState{}; }

namespace {

FrameRecord& F(HLOCAL h) { return *Rec<FrameRecord>(h); }

// The first walkable frame of the chain from h on.
HLOCAL WalkableFrom(HLOCAL h) {
  // Tests h itself too, so a caller that wants to move on passes the next frame and not the
  // current one.
  for (; h; h = F(h).next)
    if (IsWalkableFrame(h)) return h;
  return 0;
}

// The first footnote from f on whose text can be read.
HLOCAL FootnoteFrom(HLOCAL f) {
  // A footnote without text is passed over, since NextTextStream takes the stream's first
  // paragraph as the search position.
  for (; f; f = Rec<FootnoteEntry>(f)->next)
    if (Rec<FootnoteEntry>(f)->text != kNoRecord) return f;
  return 0;
}

// The first walkable frame of the layouts from l on; *layout its layout.
HLOCAL LayoutFrameFrom(HLOCAL l, HLOCAL after, HLOCAL* layout) {
  // Only the first layout resumes behind after; clearing it on the step makes later layouts start
  // at their own first frame. Without that the old layout's chain would be read again under the
  // new layout's handle.
  for (; l; l = Rec<PageLayout>(l)->next, after = 0) {
    HLOCAL from = after ? F(after).next : Rec<PageLayout>(l)->frames;
    if (HLOCAL h = WalkableFrom(from)) {
      *layout = l;
      return h;
    }
  }
  return 0;
}

// Leaves Item.layout as it is, so callers set the layout themselves before or after a change of
// kind.
void EnterFrame(HLOCAL frame) {
  TextWalk.Item.frame = frame;
  TextWalk.Item.footnote = 0;
  EditFrameStory(frame);
}

void EnterFootnote(HLOCAL footnote) {
  // A footnote has neither frame nor layout, so handles left from an earlier kind are wiped here.
  TextWalk.Item = WalkItem{0, footnote, 0};
  EditFootnoteStory(&Rec<FootnoteEntry>(footnote)->text);
}

// The first stream of the walk's kind made current; false when the kind
// holds none.
bool EnterKind() {
  switch (TextWalk.Kind) {
    case kWalkPageFrames:
    case kWalkAnchoredFrames: {
      HLOCAL h = WalkableFrom(TextWalk.Kind == kWalkPageFrames ? Document.PageFrames : Document.AnchoredFrames);
      if (!h) return false;
      // Page and anchored frames belong to no layout, and EnterFrame would keep a stale one.
      TextWalk.Item.layout = 0;
      EnterFrame(h);
      return true;
    }
    case kWalkFootnotes: {
      HLOCAL f = FootnoteFrom(Document.FootnoteList);
      if (!f) return false;
      EnterFootnote(f);
      return true;
    }
    case kWalkLayoutFrames: {
      HLOCAL layout = 0;
      HLOCAL h = LayoutFrameFrom(Document.LayoutList, 0, &layout);
      if (!h) return false;
      TextWalk.Item.layout = layout;
      EnterFrame(h);
      return true;
    }
    // The main text also ends here: it is where a walk starts, not something a walk steps into.
    default: return false;
  }
}

// The frame list kind whose chain holds frame; kWalkNone when none.
WORD KindOfFrame(HLOCAL frame, HLOCAL* layout) {
  *layout = 0;
  // Goes by the chain that really holds the frame, not by its flags; *layout is set only for a
  // layout frame.
  for (HLOCAL h = Document.PageFrames; h; h = F(h).next)
    if (h == frame) return kWalkPageFrames;
  for (HLOCAL h = Document.AnchoredFrames; h; h = F(h).next)
    if (h == frame) return kWalkAnchoredFrames;
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    for (HLOCAL h = Rec<PageLayout>(l)->frames; h; h = F(h).next)
      if (h == frame) {
        *layout = l;
        return kWalkLayoutFrames;
      }
  return kWalkNone;
}

bool EditingMainText() {
  // No current stream counts as the main text.
  return !DocumentText.CurrentStream || DocumentText.CurrentStream == &DocumentText.MainTextHead;
}

}  // namespace

bool IsWalkableFrame(HLOCAL frame) {
  const FrameRecord& f = F(frame);
  return (f.flags & kFrameText) && !(f.flags & (kFramePictureObject | kFrameEpsPicture)) && f.text != kNoRecord;
}

// Places the walk on the stream being edited without changing that stream, so the next
// NextTextStream call goes on from there. SavedStream is overwritten even if an earlier one was
// kept.
void StartWalkAtCaret() {
  TextWalk.Item = WalkItem{};
  TextWalk.SavedStream = DocumentText.CurrentStream ? DocumentText.CurrentStream : &DocumentText.MainTextHead;
  if (EditingMainText()) {
    TextWalk.Kind = kWalkMainText;
    return;
  }
  for (HLOCAL f = Document.FootnoteList; f; f = Rec<FootnoteEntry>(f)->next)
    if (&Rec<FootnoteEntry>(f)->text == DocumentText.CurrentStream) {
      TextWalk.Kind = kWalkFootnotes;
      TextWalk.Item.footnote = f;
      return;
    }
  // The frame whose text is edited, else the selected frame.
  HLOCAL frame = 0, layout = 0;
  for (HLOCAL* list : {&Document.PageFrames, &Document.AnchoredFrames})
    for (HLOCAL h = *list; h && !frame; h = F(h).next)
      if (&F(h).text == DocumentText.CurrentStream) frame = h;
  for (HLOCAL l = Document.LayoutList; l && !frame; l = Rec<PageLayout>(l)->next)
    for (HLOCAL h = Rec<PageLayout>(l)->frames; h && !frame; h = F(h).next)
      if (&F(h).text == DocumentText.CurrentStream) frame = h;
  // FindSelectedFrame may fill in layout, but KindOfFrame below sets it afresh from the chains.
  if (!frame) frame = FindSelectedFrame(&layout);
  if (!frame) {
    TextWalk.Kind = kWalkNone;
    return;
  }
  TextWalk.Kind = KindOfFrame(frame, &layout);
  // A frame found on none of the chains gets its kind from its flags. Floating is tested first, so
  // a frame with both flags counts as anchored.
  if (TextWalk.Kind == kWalkNone)
    TextWalk.Kind = (F(frame).flags & kFrameFloating)    ? kWalkAnchoredFrames
                    : (F(frame).flags & kFrameRepeating) ? kWalkLayoutFrames
                                                         : kWalkPageFrames;
  TextWalk.Item.frame = frame;
  TextWalk.Item.layout = layout;
}

// Returns 1 with a new stream current and the search position at its start, or 0 when no stream is
// left. It first looks for a further item of the same kind, then tries the following kinds.
int NextTextStream() {
  if (TextWalk.Kind == kWalkNone || TextWalk.Kind > kWalkLayoutFrames) return 0;
  bool entered = false;
  switch (TextWalk.Kind) {
    case kWalkMainText:
      // The caret is noted only while the main text is really the edited stream, as otherwise it
      // would belong to another text.
      if (EditingMainText()) TextWalk.MainTextCaret = {Selection.CaretParagraph, Selection.CaretOffset};
      break;
    case kWalkPageFrames:
    case kWalkAnchoredFrames:
      if (HLOCAL h = TextWalk.Item.frame ? WalkableFrom(F(TextWalk.Item.frame).next) : 0) {
        EnterFrame(h);
        entered = true;
      }
      break;
    case kWalkFootnotes:
      if (HLOCAL f = TextWalk.Item.footnote ? FootnoteFrom(Rec<FootnoteEntry>(TextWalk.Item.footnote)->next) : 0) {
        EnterFootnote(f);
        entered = true;
      }
      break;
    case kWalkLayoutFrames: {
      HLOCAL layout = 0;
      HLOCAL from = TextWalk.Item.layout ? TextWalk.Item.layout : Document.LayoutList;
      if (HLOCAL h = TextWalk.Item.frame ? LayoutFrameFrom(from, TextWalk.Item.frame, &layout) : 0) {
        TextWalk.Item.layout = layout;
        EnterFrame(h);
        entered = true;
      }
      break;
    }
    default: break;
  }
  // Kinds that hold no stream are skipped: in a document without footnotes EnterKind returns false
  // for them and the loop goes straight on.
  while (!entered) {
    ++TextWalk.Kind;
    if (TextWalk.Kind > kWalkLayoutFrames) {
      TextWalk.Kind = kWalkFinished;
      TextWalk.Item = WalkItem{};
      return 0;
    }
    entered = EnterKind();
  }
  // Must follow the entering above, which makes the new stream current; the streams entered have
  // text, so this is a real paragraph.
  Search.SearchParagraph = *DocumentText.CurrentStream;
  Search.SearchOffset = 0;
  return 1;
}

// Sets the rectangle list and page description that belong to CurrentStream, which must be set
// before the call. Footnotes have their own rectangles but share the page's description. If no
// owner is found, both pointers stay as they were.
void RestoreStreamContext() {
  if (EditingMainText()) {
    FlowRects.CurrentTfpList = &FlowRects.PageTfpList;
    FlowRects.CurrentPageDescription = &Pagination.PageDescriptionInForce;
    return;
  }
  if (FootnoteOfStream(DocumentText.CurrentStream)) {
    FlowRects.CurrentTfpList = &FlowRects.FootnoteTfpList;
    FlowRects.CurrentPageDescription = &Pagination.PageDescriptionInForce;
    return;
  }
  for (HLOCAL* list : {&Document.PageFrames, &Document.AnchoredFrames})
    for (HLOCAL h = *list; h; h = F(h).next)
      if (&F(h).text == DocumentText.CurrentStream) {
        // Both pointers lead into the frame record itself, so they must be set again before use
        // once that frame is freed.
        FlowRects.CurrentTfpList = &F(h).textAreas;
        FlowRects.CurrentPageDescription = &F(h).description;
        return;
      }
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    for (HLOCAL h = Rec<PageLayout>(l)->frames; h; h = F(h).next)
      if (&F(h).text == DocumentText.CurrentStream) {
        FlowRects.CurrentTfpList = &F(h).textAreas;
        FlowRects.CurrentPageDescription = &F(h).description;
        return;
      }
}

void ReturnToSavedStream() {
  // SavedStream is kept, so a second call returns to the same stream.
  DocumentText.CurrentStream = TextWalk.SavedStream ? TextWalk.SavedStream : &DocumentText.MainTextHead;
  RestoreStreamContext();
}

void KeepEditedStreamForReturn() {
  TextWalk.SavedStream = DocumentText.CurrentStream ? DocumentText.CurrentStream : &DocumentText.MainTextHead;
}

void StartWalkAtMainText() {
  TextWalk.Item = WalkItem{};
  // A stream already kept, as by KeepEditedStreamForReturn, is respected. The saving has to come
  // before EditMainTextStream changes the current stream.
  if (!TextWalk.SavedStream)
    TextWalk.SavedStream = DocumentText.CurrentStream ? DocumentText.CurrentStream : &DocumentText.MainTextHead;
  EditMainTextStream();
  TextWalk.Kind = kWalkMainText;
}

// Selects the frame whose text is current and returns it, or 0 for the main text and footnotes.
// *previous receives the frame selected before in either case, so the caller can put the selection
// back; *changed is set only when the layout view's selection moved.
HLOCAL MarkStreamFrameSelected(HLOCAL* previous, bool* changed) {
  *changed = false;
  HLOCAL layout = 0;
  *previous = FindSelectedFrame(&layout);
  if (EditingMainText() || FootnoteOfStream(DocumentText.CurrentStream)) return 0;
  HLOCAL frame = 0;
  for (HLOCAL* list : {&Document.PageFrames, &Document.AnchoredFrames})
    for (HLOCAL h = *list; h && !frame; h = F(h).next)
      if (&F(h).text == DocumentText.CurrentStream) frame = h;
  for (HLOCAL l = Document.LayoutList; l && !frame; l = Rec<PageLayout>(l)->next)
    for (HLOCAL h = Rec<PageLayout>(l)->frames; h && !frame; h = F(h).next)
      if (&F(h).text == DocumentText.CurrentStream) frame = h;
  // With no frame owning the stream, the walk's own item stands in.
  if (!frame) frame = TextWalk.Item.frame;
  if (!frame) return 0;
  if (!LayoutViewShown()) {
    // Draft shows no frame: marked without a repaint.
    ClearFrameSelection();
    F(frame).flags |= kFrameSelected | kFrameTextEdited;
    return frame;
  }
  if (*previous != frame) {
    DeselectAllFrames();
    DeselectHeaderFooterFrame();
    F(frame).flags |= kFrameSelected | kFrameTextEdited;
    *changed = true;
  }
  return frame;
}

void SetSearchPosition(RecordHandle paragraph, WORD offset) {
  Search.SearchParagraph = paragraph;
  Search.SearchOffset = offset;
}
