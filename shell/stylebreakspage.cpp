// The style dialog's Breaks page: page breaks before and after the
// paragraph, a break allowed within it and the two keep-with rules, with
// an example page of bars showing where the paragraph stands.
#include <algorithm>

#include "engine/document.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "shell/styledlg.h"

namespace {

constexpr int kLetterWidth = 12240;
constexpr int kLetterHeight = 15840;
// One inch in twips, used for all four sides of the page.
constexpr int kMargin = 1440;

struct BreakBox {
  int id;
  WORD bit;
};
constexpr BreakBox kBoxes[] = {
    {kIdBreakBefore, kBreakBefore},           {kIdBreakAfter, kBreakAfter},
    {kIdBreakWithin, kBreakWithin},           {kIdKeepWithPrevious, kKeepWithPrevious},
    {kIdKeepWithNext, kKeepWithNext},
};
// SaveBreaksPage clears these bits before setting them from the boxes, so the mask must match the
// table above.
constexpr WORD kBoxBits = kBreakBefore | kBreakAfter | kBreakWithin | kKeepWithPrevious | kKeepWithNext;

StyleRecord& Working() { return StyleDialog.Working.style; }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }
void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

void FillRectColour(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The page scaled to the pane, in whole pixels.
struct PageScale {
  // A client rectangle starts at 0,0, so right and bottom serve as the pane's width and height.
  RECT box;
  int X(long twips) const { return int(twips * box.right / kLetterWidth); }
  int Y(long twips) const { return int(twips * box.bottom / kLetterHeight); }
};

constexpr int kLinePitch = 480;
constexpr int kBarHeight = 200;
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kBlue = RGB(0, 0, 255);

void Bar(HDC dc, const PageScale& s, int left, int right, int y, COLORREF c) {
  // At least one pixel is drawn each way, as 200 twips scale to 0 in a pane under 80 pixels high.
  FillRectColour(dc, RECT{s.X(left), s.Y(y), std::max(s.X(right), s.X(left) + 1), s.Y(y) + std::max(1, s.Y(kBarHeight))},
                 c);
}

}  // namespace

void FillBreaksPage(HWND dialog) {
  const WORD breaks = Working().breaks;
  for (const BreakBox& b : kBoxes) CheckDlgButton(dialog, b.id, (breaks & b.bit) ? 1 : 0);
  const bool within = breaks & kBreakWithin;
  // A keep rule is open only while neither the break on its side nor a break within is set.
  // BreaksPageClick keeps the same rule as boxes change.
  Enable(dialog, kIdKeepWithPrevious, !(breaks & kBreakBefore) && !within);
  Enable(dialog, kIdKeepWithNext, !(breaks & kBreakAfter) && !within);
  RefreshExamplePane(GetDlgItem(dialog, kIdBreaksExamplePane), kPageBreaks);
}

void SaveBreaksPage(HWND dialog) {
  StyleRecord& w = Working();
  // Bits the page has no box for stay as the style has them.
  WORD breaks = WORD(w.breaks & ~kBoxBits);
  for (const BreakBox& b : kBoxes)
    if (Checked(dialog, b.id)) breaks |= b.bit;
  w.breaks = breaks;
}

// Returns false only for a control that is not in kBoxes; other notifications from its own boxes
// are taken without action.
bool BreaksPageClick(HWND dialog, WORD control, WORD notification) {
  const BreakBox* box = nullptr;
  for (const BreakBox& b : kBoxes)
    if (b.id == control) box = &b;
  if (!box) return false;
  if (notification != BN_CLICKED) return true;
  // Plain check boxes: the page toggles them.
  const bool on = !Checked(dialog, control);
  CheckDlgButton(dialog, control, on ? 1 : 0);
  // Read after the toggle above, so a click on the within box already counts here.
  const bool within = Checked(dialog, kIdBreakWithin);
  auto keep = [&](int keepId, bool blocked) {
    // A blocked rule loses its tick as well as being disabled, so the save below drops its bit.
    // Unblocking only enables the box and does not bring the tick back.
    if (blocked) CheckDlgButton(dialog, keepId, 0);
    Enable(dialog, keepId, !blocked);
  };
  switch (control) {
    case kIdBreakBefore: keep(kIdKeepWithPrevious, on || within); break;
    case kIdBreakAfter: keep(kIdKeepWithNext, on || within); break;
    case kIdBreakWithin:
      // Clearing the within box does not free a keep rule whose own page break is still ticked.
      keep(kIdKeepWithPrevious, on || Checked(dialog, kIdBreakBefore));
      keep(kIdKeepWithNext, on || Checked(dialog, kIdBreakAfter));
      break;
    default: break;
  }
  // The save comes before the refresh because PaintBreaksExample reads the working style, not the
  // boxes.
  SaveBreaksPage(dialog);
  if (control == kIdBreakBefore || control == kIdBreakAfter || control == kIdBreakWithin)
    RefreshExamplePane(GetDlgItem(dialog, kIdBreaksExamplePane), kPageBreaks);
  return true;
}

// Returns where the next block starts, one blank pitch below the last line: four lines from 1680
// give 1680 + 5 * 480 = 4080. The last line stops at the middle of the page.
int DrawGreyBars(HDC dc, const RECT& pane, int top, int lines) {
  const PageScale s{pane};
  for (int k = 0; k < lines; ++k)
    Bar(dc, s, kMargin, k == lines - 1 ? kLetterWidth / 2 : kLetterWidth - kMargin, top + k * kLinePitch, kGrey);
  return top + (lines + 1) * kLinePitch;
}

int DrawStyledParagraph(HDC dc, const RECT& pane, int top) {
  const PageScale s{pane};
  // Seven lines with ragged ends, the last the shortest.
  constexpr int kRagged[] = {5, 15, 0, 20, 10, 25, 55};
  // The room is 12240 - 2880 = 9360, so a line cut by 15 percent loses 1404 and ends at 9396.
  const int room = kLetterWidth - 2 * kMargin;
  for (int k = 0; k < 7; ++k)
    Bar(dc, s, kMargin, kLetterWidth - kMargin - room * kRagged[k] / 100, top + k * kLinePitch, kBlue);
  return top + 8 * kLinePitch;
}

void PaintBreaksExample(HWND pane) {
  // GetDC does not clear the update region, so it is validated here; otherwise WM_PAINT would be
  // sent again and again.
  ValidateRect(pane, nullptr);
  HDC dc = GetDC(pane);
  if (!dc) return;
  RECT box{};
  GetClientRect(pane, &box);
  FillRectColour(dc, box, GetSysColor(COLOR_WINDOW));
  const PageScale s{box};
  FillRectColour(dc, RECT{s.X(kMargin), 0, s.X(kMargin) + 1, box.bottom}, kGrey);
  FillRectColour(dc, RECT{s.X(kLetterWidth - kMargin), 0, s.X(kLetterWidth - kMargin) + 1, box.bottom}, kGrey);
  FillRectColour(dc, RECT{0, s.Y(kMargin), box.right, s.Y(kMargin) + 1}, kGrey);
  FillRectColour(dc, RECT{0, s.Y(kLetterHeight - kMargin), box.right, s.Y(kLetterHeight - kMargin) + 1}, kGrey);
  const WORD breaks = Working().breaks;
  const bool before = breaks & kBreakBefore, after = breaks & kBreakAfter;
  // Text starts half a pitch under the top guide, at 1440 + 240 = 1680.
  int y = kMargin + kLinePitch / 2;
  // With a break before, the preceding text belongs to another page, so the styled paragraph moves
  // up to the top of this one.
  if (!before) y = DrawGreyBars(dc, box, y, 4);
  y = DrawStyledParagraph(dc, box, y);
  // A break after the styled paragraph leaves the rest of the page empty.
  if (!after) DrawGreyBars(dc, box, y, 4);
  ReleaseDC(pane, dc);
}
