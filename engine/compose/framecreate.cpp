// New frames from the frame defaults: the "FrDefs" text read with every
// value held to its range, and a frame made from a drawn or given
// rectangle.
#include "engine/framecreate.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"

// Keeps one set of defaults for new frames and turns a rectangle into a linked, selected frame.
// ParseFrameDefaults fills the shared FrameDefaults from eleven numbers, and FormatFrameDefaults
// writes an existing frame's values in the same order. InitNewFrame reads FrameDefaults to build a
// frame with its page description but puts it in no list. CreateFrameFromRect calls it, then
// links, records for Undo, selects and lays out again.
FrameDefaultsState FrameDefaults;

void ResetFrameDefaults() { FrameDefaults = FrameDefaultsState{}; }

namespace {

// 22 inches at 1440 twips each; it also fits a short, which the casts in CreateFrameFromRect need
// when no page description is in force.
constexpr long kMostTwips = 31680;

bool InRange(long v, long low, long high) { return v >= low && v <= high; }

}  // namespace

// FrameDefaults is assigned only after all eleven numbers are read, so a false return leaves the
// old defaults whole. Text after the eleventh number is ignored.
bool ParseFrameDefaults(const char* text) {
  long v[11];
  const char* p = text;
  const char* end = text + std::strlen(text);
  for (long& value : v) {
    while (p < end && *p == ' ') ++p;
    // from_chars skips no blanks itself, hence the loop before it; a missing number or one too big
    // for a long ends the parse.
    auto r = std::from_chars(p, end, value);
    if (r.ec != std::errc{}) return false;
    p = r.ptr;
  }
  FrameDefaultsState d;  // the built-in values for what is out of range
  FrameDefaultsState out = d;
  out.borderSides = InRange(v[0], 0, 0x1F) ? WORD(v[0]) : d.borderSides;
  out.borderStyle = InRange(v[1], 1, 12) ? WORD(v[1]) : d.borderStyle;
  out.borderPosition = InRange(v[2], 1, 5) ? WORD(v[2]) : d.borderPosition;
  out.unit = InRange(v[3], 1, 4) ? WORD(v[3]) : d.unit;
  // Colours are cut to their low 24 bits instead of falling back to the built-in value, so -1
  // gives 0xFFFFFF.
  out.lineColor = DWORD(v[4]) & 0xFFFFFF;
  out.backgroundColor = DWORD(v[5]) & 0xFFFFFF;
  // Only the four bits a default may give: a stray picture, anchor,
  // header or selected bit would make a frame nothing else expects.
  out.flags = DWORD(v[6]) & kFrameDefaultFlags;
  // The text gives margins as left, bottom, top, right; both arrays must keep that order to match
  // v[7] to v[10].
  WORD* margins[4] = {&out.leftMargin, &out.bottomMargin, &out.topMargin, &out.rightMargin};
  const WORD builtIn[4] = {d.leftMargin, d.bottomMargin, d.topMargin, d.rightMargin};
  for (int i = 0; i < 4; ++i) *margins[i] = InRange(v[7 + i], 0, kMostTwips) ? WORD(v[7 + i]) : builtIn[i];
  FrameDefaults = out;
  return true;
}

// The buffer must hold kFrameDefaultsTextMax characters. Without a page description the margins
// are written as 0 and the unit comes from the frame.
void FormatFrameDefaults(HLOCAL frame, char* out) {
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  const PageDescription* d = f.description ? Rec<PageDescription>(f.description) : nullptr;
  std::snprintf(out, kFrameDefaultsTextMax, " %u %u %u %u %lu %lu %lu %u %u %u %u", unsigned(f.borderSides),
                unsigned(f.borderStyle), unsigned(f.borderPosition), unsigned(d ? d->marginUnit : f.unit),
                static_cast<unsigned long>(f.lineColor), static_cast<unsigned long>(f.backgroundColor),
                static_cast<unsigned long>(f.flags & kFrameDefaultFlags), unsigned(d ? d->leftMargin : 0),
                unsigned(d ? d->bottomMargin : 0), unsigned(d ? d->topMargin : 0), unsigned(d ? d->rightMargin : 0));
}

HLOCAL InitNewFrame(WORD page, short left, short top, short right, short bottom) {
  const FrameDefaultsState& d = FrameDefaults;
  long width = long(right) - left, height = long(bottom) - top;
  // Margins are kept or dropped in pairs: 100 and 100 in a height of 200 both become 0, while a
  // height of 201 keeps both.
  bool vertical = long(d.topMargin) + d.bottomMargin < height;
  bool horizontal = long(d.leftMargin) + d.rightMargin < width;
  WORD lm = horizontal ? d.leftMargin : 0, rm = horizontal ? d.rightMargin : 0;
  WORD tm = vertical ? d.topMargin : 0, bm = vertical ? d.bottomMargin : 0;
  // Heights here are measured from the page's top, not the frame's: top 1000, bottom 3000 and a
  // top margin of 100 pass 3000 and 1100.
  HLOCAL description =
      NewPageDescription(WORD(std::max<short>(bottom, 0)), WORD(width), lm, rm, WORD(std::max<long>(0, top + tm)), bm);
  if (!description) return 0;
  PageDescription& pd = *Rec<PageDescription>(description);
  pd.sizeUnit = pd.marginUnit = BYTE(d.unit);
  pd.columnFlags = 0;
  // The column's edges are page positions too: a frame from 500 to 2500 with side margins of 100
  // gets 600 and 2400. Negatives are held to 0 because a WORD would wrap.
  ColumnEntry& c = NearPtrAs<ColumnEntry>(pd.columns)[0];
  c.left = WORD(std::max<long>(0, left + lm));
  c.right = WORD(std::max<long>(0, right - rm));
  HLOCAL h = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FrameRecord));
  // No frame holds the description yet, so it must be freed here.
  if (!h) {
    FreePageDescription(description);
    return 0;
  }
  FrameRecord& f = *Rec<FrameRecord>(h);
  f.page = page;
  f.left = left, f.top = top, f.right = right, f.bottom = bottom;
  f.borderSides = d.borderSides;
  f.borderPosition = d.borderPosition;
  f.borderStyle = BYTE(d.borderStyle);
  f.unit = BYTE(d.unit);
  f.scalingUnit = BYTE(d.unit);
  f.lineColor = d.lineColor;
  f.backgroundColor = d.backgroundColor;
  f.flags = (d.flags & kFrameDefaultFlags) | kFrameText;
  f.scaling = 1;
  f.percentage = 100;
  f.text = kNoRecord;
  f.strings = kNoRecord;
  f.description = description;
  return h;
}

// Returns 1, or -2 when no frame could be made, in which case the document is untouched.
int CreateFrameFromRect(int left, int top, int right, int bottom) {
  const PageDescription* page =
      Pagination.PageDescriptionInForce ? Rec<PageDescription>(Pagination.PageDescriptionInForce) : nullptr;
  long width = page ? page->width : kMostTwips, height = page ? page->height : kMostTwips;
  // Y up as given: the frame's rectangle is y down, normalised and held to
  // the page whatever sent the values.
  long l = std::min(left, right), r = std::max(left, right);
  // Negating swaps the roles of larger and smaller: -1000 and -3000, in either order, give top
  // 1000 and bottom 3000.
  long t = -std::max(top, bottom), b = -std::min(top, bottom);
  l = std::clamp<long>(l, 0, width), r = std::clamp<long>(r, 0, width);
  t = std::clamp<long>(t, 0, height), b = std::clamp<long>(b, 0, height);
  HLOCAL frame = InitNewFrame(Shown.ShownPage, short(l), short(t), short(r), short(b));
  if (!frame) return -2;
  DocumentText.DocumentModified = 1;
  Rec<FrameRecord>(frame)->flags &= ~kFrameFromStyleSheet;
  // Mode 1 is the one CmdBringToFront uses.
  LinkFrame(frame, 1);
  // Undone as a step of its own.
  BeginUndoOperation();
  // The BeginUndoOperation after this keeps later changes out of the step.
  RecordFrameAdded(frame, kUndoPageFrames);
  BeginUndoOperation();
  ++PageFrame.FramesOnPageCount;
  // Adds to the selection without clearing it; the first frame selected from the main text also
  // saves the caret for RestoreSavedCaret.
  SelectFrame(frame);
  // The page is marked stale and formatted in full only when reflowing around the frames reports
  // failure.
  if (Shown.ShownPage && !ReflowAroundFrames(false, true)) {
    MarkPageStale(Shown.ShownPage);
    FormatToPage(Shown.ShownPage, false, true);
  }
  if (FrameHost.invalidateFrame) FrameHost.invalidateFrame(frame);
  if (PageView.update) PageView.update();
  return 1;
}
