// Plain text from the clipboard made paragraphs, and frames from it
// placed on the shown page.
#include "engine/clippaste.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/changes.h"
#include "engine/document.h"
#include "engine/errors.h"
#include "engine/framelists.h"
#include "engine/framerecords.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/reports.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/undo.h"
#include "engine/undolevels.h"

namespace {

// The text must be at most kMaxParagraphLength - 1 characters, which PlainTextParagraphs sees to.
// On failure the new paragraph is freed and kNoRecord returned.
RecordHandle MakeTextParagraph(const std::string& text, bool openEnd) {
  RecordHandle h = NewDefaultParagraph();
  if (h == kNoRecord) return kNoRecord;
  ParagraphRecord* p = LockParagraph(h);
  WORD length = WORD(text.size() + 1);
  BYTE* t = p && SetParagraphLength(p, length) ? LockTextBlock(p) : nullptr;
  if (t) {
    if (!text.empty()) std::memcpy(t, text.data(), text.size());
    t[length - 1] = 0;
    UnlockTextBlock(p);
    if (openEnd) p->state |= kParaOpenEnd;
    p->state |= kParaModified;
  }
  if (p) UnlockParagraph(h, true);
  if (!t) {
    FreeParagraph(h);
    return kNoRecord;
  }
  return h;
}

}  // namespace

// Reads up to the first zero byte or to size. A result of kNoRecord is an error only if *failed is
// set; otherwise there was no text. For "ab", CR LF, "cd" it gives two paragraphs, the second with
// an open end.
RecordHandle PlainTextParagraphs(const BYTE* bytes, std::size_t size, bool* failed) {
  *failed = false;
  RecordHandle head = kNoRecord, tail = kNoRecord;
  std::string text;
  // Makes a paragraph of the gathered text, empty or not, and links it behind the tail.
  auto end = [&](bool openEnd) {
    RecordHandle h = MakeTextParagraph(text, openEnd);
    text.clear();
    if (h == kNoRecord) return false;
    if (tail == kNoRecord) {
      head = h;
    } else if (ParagraphRecord* p = LockParagraph(tail)) {
      p->next = h;
      UnlockParagraph(tail, true);
    }
    tail = h;
    return true;
  };
  // The most characters a paragraph holds, its terminator aside.
  const std::size_t most = kMaxParagraphLength - 1;
  bool ok = true;
  std::size_t i = 0;
  for (; ok && i < size && bytes[i]; ++i) {
    BYTE c = bytes[i];
    if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n') {
      ok = end(false);
      ++i;
    } else if (c == '\r' && i + 2 < size && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') {
      // CR CR LF is skipped without ending the paragraph, so "ab" and "cd" around it become
      // "abcd". The loop's own step passes the third byte.
      i += 2;
    } else if (c == '\t' || c >= 32) {
      // A full paragraph is ended only when another character arrives, so a line of exactly the
      // longest length stays in one piece.
      if (text.size() == most) ok = end(false);
      text += char(c);
    }
  }
  // Text after the last line break gets an open end; text that ends in a break adds no empty
  // paragraph.
  if (ok && !text.empty()) ok = end(true);
  if (!ok) {
    FreeParagraphChain(head);
    *failed = true;
    return kNoRecord;
  }
  return head;
}

// With owned set, the frames pass to this function, which links or frees them all; otherwise
// duplicates are pasted and the caller keeps its chain. Returns FALSE when none was pasted.
BOOL PasteFrames(HLOCAL frames, bool owned) {
  if (!frames) return FALSE;
  std::vector<HLOCAL> list;
  // The handles are collected first, because linking a frame into the document gives it a new
  // follower.
  for (HLOCAL f = frames; f; f = Rec<FrameRecord>(f)->next) list.push_back(f);
  if (owned)
    for (HLOCAL f : list) Rec<FrameRecord>(f)->next = 0;
  if (!DeselectAllFrames()) DeselectHeaderFooterFrame();
  HLOCAL layout = 0, description = 0;
  LayoutOfPage(Shown.ShownPage, &layout, &description, false);
  const PageDescription* page = description ? Rec<PageDescription>(description) : nullptr;
  std::vector<bool> pasted(list.size(), false);
  int count = 0;
  bool failed = false;
  // Repeating frames go into the page's layout, the others onto the page,
  // each group in list order.
  for (int repeating = 1; repeating >= 0 && !failed; --repeating) {
    for (std::size_t i = 0; i < list.size() && !failed; ++i) {
      // A repeating frame counts as an ordinary one if the page has no layout, and loses its
      // repeating flag below.
      bool isRepeating = (Rec<FrameRecord>(list[i])->flags & kFrameRepeating) && layout;
      if (isRepeating != bool(repeating)) continue;
      HLOCAL frame = owned ? list[i] : DuplicateFrame(list[i]);
      if (!frame) {
        // Frames pasted before the failure stay in the document, so the function can still return
        // TRUE.
        EngineReports.tell(EngineReport::kPasteFailed, {});
        failed = true;
        break;
      }
      FrameRecord& c = *Rec<FrameRecord>(frame);
      c.next = 0;
      c.flags &= ~(kFrameFloating | kFrameTransient | kFrameFromStyleSheet);
      if (page) FitFrameToPage(page->width, page->height, frame);
      if (isRepeating) {
        LinkLayoutFrame(frame, 1);
        RecordFrameAdded(frame, WORD(layout));
      } else {
        // The page and flag are set before LinkFrame, because the page frames are kept in page
        // order.
        c.flags &= ~kFrameRepeating;
        c.page = Shown.ShownPage;
        LinkFrame(frame, 1);
        RecordFrameAdded(frame, kUndoPageFrames);
        ++PageFrame.FramesOnPageCount;
      }
      pasted[i] = true;
      ++count;
      if (FrameHost.invalidateFrame) FrameHost.invalidateFrame(frame);
    }
  }
  // What was not pasted goes with the list.
  if (owned)
    for (std::size_t i = 0; i < list.size(); ++i)
      if (!pasted[i]) FreeFrame(list[i]);
  // Leaves before the document is marked as modified.
  if (!count) return FALSE;
  DocumentText.DocumentModified = 1;
  // If the text cannot simply be reflowed around the new frames, the page is marked stale and
  // formatted again.
  if (Shown.ShownPage && !ReflowAroundFrames(false, true)) {
    MarkPageStale(Shown.ShownPage);
    FormatToPage(Shown.ShownPage, false, true);
  }
  if (PageView.update) PageView.update();
  return TRUE;
}
