// The example the style dialog's pages share: the working style's sample
// line in its font, colour and attributes between two margin bars, its
// notation before it and its rules above and below, mapped 1:1 in twips.
#include <algorithm>
#include <cstring>

#include "engine/charfont.h"
#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/linefmt.h"
#include "engine/pageframes.h"
#include "engine/records.h"
#include "engine/stylechanges.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "shell/fontcmd.h"
#include "shell/styledlg.h"
#include "view/mapping.h"
#include "view/paintdecor.h"
#include "view/paintline.h"

namespace {

// Draws the example straight into a pane's device context. PaintStyleExample sets a mapping in
// which y grows upward, builds the font with StyleLogFont, draws the notation, cuts the sample
// with FitExampleText, draws it with DrawExampleText and adds the rules last, once the text's
// extent is known. The helpers measure with the font selected in the context, so they must run
// between SelectPreviewFont and its release. Pages call RefreshExamplePane after they have saved a
// change, since everything here is read from the working copy.
constexpr int kMarginBar = 300;
// The notation's own attributes are run attributes.
constexpr WORD kNotationSuperscript = kRunSuperscript;
// Any of these bits makes the notation and the text after it use two separately made fonts.
constexpr WORD kNotationOwnAttributes = kRunFontBits;

bool Has(WORD attributes, WORD bit) { return (attributes & bit) != 0; }

// The sample's text as the attributes show it.
void CaseText(char* text, WORD attributes) {
  // Upper case wins when both bits are set. Initial capitals also lower the other letters, so
  // "sample TEXT" becomes "Sample Text".
  bool upper = Has(attributes, 0x0010), initials = Has(attributes, 0x0800);
  bool wordStart = true;
  for (char* c = text; *c; ++c) {
    if (upper) *c = AnsiUpperChar(*c);
    else if (initials) *c = wordStart ? AnsiUpperChar(*c) : AnsiLowerChar(*c);
    // Only a blank starts a word: "re-do" becomes "Re-do".
    wordStart = *c == ' ';
  }
}

}  // namespace

// withNotationAttributes affects only the superscript size: the notation is drawn with it, the
// text after a notation with own attributes without it.
LOGFONT StyleLogFont(const StyleRecord& w, bool withNotationAttributes) {
  LOGFONT f{};
  // A style without a size is shown at 200 twips, which is 10 points.
  int size = w.size ? int(w.size) : 200;
  bool superscript = withNotationAttributes && Has(w.notationOptions, kNotationSuperscript);
  // A superscript of 240 twips is drawn at 140.
  if (superscript) size = size * 7 / 12;
  // A negative height asks for the character height instead of the cell height, which would
  // include the internal leading.
  f.lfHeight = short(-size);
  // The sample is a single line, so first-line bold shows as bold throughout, except when the
  // notation has attributes of its own.
  bool firstLineBold = Has(w.attributes, kStyleFirstLineBold) && !(w.notationOptions & kNotationOwnAttributes);
  f.lfWeight = Has(w.attributes, 0x0001) || firstLineBold ? FW_BOLD : FW_NORMAL;
  f.lfItalic = BYTE(Has(w.attributes, 0x0002));
  f.lfUnderline = BYTE(Has(w.attributes, 0x0004));
  lstrcpyn(f.lfFaceName, w.face, LF_FACESIZE);
  return f;
}

namespace {

COLORREF SampleColour(const StyleRecord& w) {
  // The top byte is masked off. A colour of 0 is drawn in the system's window text colour instead
  // of a fixed black.
  return (w.color & 0x00FFFFFF) ? COLORREF(w.color & 0x00FFFFFF) : GetSysColor(COLOR_WINDOWTEXT);
}

// Takes the frame's background only when exactly one frame is selected; otherwise, or if the
// record cannot be locked, the window colour is used. The colour is copied out before the unlock.
COLORREF PaneBackground() {
  if ((PageFrame.SelectedFrameCount & kSelectedCountMask) == 1) {
    HLOCAL layout = 0;
    if (HLOCAL frame = FindSelectedFrame(&layout)) {
      auto* f = static_cast<FrameRecord*>(LocalLock(frame));
      COLORREF c = f ? COLORREF(f->backgroundColor & 0x00FFFFFF) : GetSysColor(COLOR_WINDOW);
      if (f) LocalUnlock(frame);
      return c;
    }
  }
  return GetSysColor(COLOR_WINDOW);
}

void FillLogical(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  RECT r{left, top, right, bottom};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

// Returns how many characters to draw and leaves the text unchanged. With "one two three" the
// length goes from 13 to 7 and, if that is still too wide, to 3; "one" has no blank left and
// stays. Blanks before the cut are dropped too.
int FitExampleText(HDC dc, const char* text, int width) {
  int length = int(std::strlen(text));
  while (length > 0 && int(LOWORD(GetTextExtent(dc, text, length))) > width) {
    // Cut back to the blank before the last word; with none left the
    // word stays whole and is drawn clipped.
    int blank = length - 1;
    while (blank > 0 && text[blank] != ' ') --blank;
    if (blank <= 0) break;
    while (blank > 0 && text[blank - 1] == ' ') --blank;
    if (blank <= 0) break;
    length = blank;
  }
  return length;
}

// y is the top of the text cell. Lines under the text are placed by subtracting, as y grows
// upward.
void DrawExampleText(HDC dc, int x, int y, const char* text, int length, WORD attributes, COLORREF colour) {
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (Has(attributes, 0x0008)) {
    // Word underline: each word underlined, the blanks left out.
    int at = 0;
    while (at < length) {
      int end = at;
      while (end < length && text[end] != ' ') ++end;
      // Each word's place is measured from the start of the text, so the pieces land where one
      // undivided TextOut would put them.
      int from = x + int(LOWORD(GetTextExtent(dc, text, at)));
      TextOut(dc, from, y, text + at, end - at);
      if (end > at) {
        int to = x + int(LOWORD(GetTextExtent(dc, text, end)));
        // With a height of 240 and an ascent of 190, the line runs from 205 to 220 below y.
        int base = y - tm.tmAscent - std::max(1, int(tm.tmHeight) / 16);
        FillLogical(dc, from, base, to, base - std::max(1, int(tm.tmHeight) / 16), colour);
      }
      at = end;
      while (at < length && text[at] == ' ') ++at;
      // The blanks are drawn as a piece of their own, without a line.
      if (at > end) TextOut(dc, x + int(LOWORD(GetTextExtent(dc, text, end))), y, text + end, at - end);
    }
  } else {
    TextOut(dc, x, y, text, length);
  }
  if (Has(attributes, 0x0040)) {
    int width = int(LOWORD(GetTextExtent(dc, text, length)));
    // At a height of 240 each line is 15 thick, or 20 in a bold font. The second starts 30 below
    // the first, which leaves a gap of 15 or 10.
    int pen = std::max(1, int(tm.tmHeight) / (tm.tmWeight > 550 ? 12 : 16));
    int first = y - tm.tmAscent - pen;
    int second = first - std::max(1, int(tm.tmHeight) / 8);
    FillLogical(dc, x, first, x + width, first - pen, colour);
    FillLogical(dc, x, second, x + width, second - pen, colour);
  }
}

void DrawStyleRules(HDC dc, const StyleRecord& w, int left, int right, int textLeft, int textRight, int top,
                    int bottom, bool tabAfterNotation) {
  // With a tab after the notation the rules are aligned left, whatever the style's alignment says.
  int alignment = tabAfterNotation ? 0 : (w.alignment & (kStyleAlignRight | kStyleAlignCenter));
  if (w.ruleFlags & kRuleAbove)
    DrawParagraphRule(dc, true, top + w.ruleSpacingAbove, left, textLeft, textRight, right, &w, alignment);
  if (w.ruleFlags & kRuleBelow)
    DrawParagraphRule(dc, false, bottom - w.ruleSpacingBelow, left, textLeft, textRight, right, &w, alignment);
}

void PaintStyleExample(HWND pane, int page) {
  if (!pane) return;
  // Painted now: the static's own paint after this finds nothing to do.
  ValidateRect(pane, nullptr);
  // Without a selected device face nothing is drawn, and the pane stays validated.
  if (!SelectedDeviceFace()) return;
  if (page == kPageSpacing) {
    PaintSpacingExample(pane);
    return;
  }
  HDC dc = GetDC(pane);
  if (!dc) return;
  RECT box{};
  GetClientRect(pane, &box);
  int saved = SaveDC(dc);
  // Set before the mapping, so these limits are in pixels; the second clip below is in logical
  // units and keeps long text off the right margin.
  IntersectClipRect(dc, 0, 0, box.right, box.bottom);
  SetScreenMapping(dc);
  POINT corner{box.right, box.bottom};
  DPtoLP(dc, &corner, 1);
  const int width = corner.x, bottom = corner.y;  // bottom is below 0: y up
  const StyleRecord& w = StyleDialog.Working.style;
  FillLogical(dc, 0, 0, width, bottom, GetSysColor(COLOR_WINDOW));
  FillLogical(dc, kMarginBar, 0, width - kMarginBar, bottom, PaneBackground());
  // The margin bars, one device pixel wide.
  POINT pixel{1, 1}, origin{0, 0};
  DPtoLP(dc, &pixel, 1);
  DPtoLP(dc, &origin, 1);
  // DPtoLP converts positions, not lengths, so one pixel is the distance between two converted
  // points.
  int onePixel = std::max(1, int(pixel.x - origin.x));
  FillLogical(dc, kMarginBar, 0, kMarginBar + onePixel, bottom, GetSysColor(COLOR_GRAYTEXT));
  FillLogical(dc, width - kMarginBar, 0, width - kMarginBar + onePixel, bottom, GetSysColor(COLOR_GRAYTEXT));
  IntersectClipRect(dc, 0, 0, width - kMarginBar, bottom);

  char text[256] = "";
  // The Font page shows the typeface's own name as its sample.
  lstrcpyn(text, page == kPageFont ? w.face : StyleDialog.Sample, sizeof text);
  CaseText(text, w.attributes);
  COLORREF colour = SampleColour(w);
  LOGFONT request = StyleLogFont(w, true);
  // A null result means that no preview font was selected; the later steps test old before they
  // measure or draw text.
  HFONT old = SelectPreviewFont(&request, dc, StyleChange.CurrentStyle);
  TEXTMETRIC tm{};
  if (old) GetTextMetrics(dc, &tm);
  int textHeight = old ? int(tm.tmHeight) : std::abs(int(request.lfHeight));
  int x = kMarginBar;
  if (w.notationText[0]) {
    if (old) {
      int average = std::max(1, int(tm.tmAveCharWidth));
      // A tightness of 100 is neutral; 90 with an average width of 100 takes 10 units off each
      // character.
      SetTextCharacterExtra(dc, (int(w.tightness) - 100) * average / 100);
      int raise = Has(w.notationOptions, kNotationSuperscript) ? textHeight * 5 / 12 : 0;
      // bottom is negative: -1000 with a height of 240 puts the cell's top at -380, centred on the
      // pane, plus the superscript's raise.
      int y = bottom / 2 + textHeight / 2 + raise;
      SetTextColor(dc, colour);
      int drawn = DrawNotation(dc, x, y, w.notationText, kNoRecord, StyleChange.CurrentStyle, 1);
      // For a Space For width of 360 the text starts at 660, or at the notation's end if that lies
      // further right.
      x += drawn;
      // Space For a width (the first-line indent), else Tab After.
      if (w.notationSpacing) x = std::max(x, kMarginBar + int(w.indentFirst));
      else x += average * 3 / 2;
      if (w.notationOptions & kNotationOwnAttributes) {
        // The text without the notation's own attributes.
        DeleteObject(SelectObject(dc, old));
        EndPreviewFont();
        request = StyleLogFont(w, false);
        old = SelectPreviewFont(&request, dc, StyleChange.CurrentStyle);
        if (old) GetTextMetrics(dc, &tm);
      }
    }
  }
  // This is the distance from x to the right margin bar: a width of 6000 and x at 660 leave 5040.
  int room = width - 2 * kMarginBar - (x - kMarginBar);
  // A typeface name is not cut at a blank but left to the clipping, and without a font there is
  // nothing to measure with.
  int length = page == kPageFont ? int(std::strlen(text)) : (old ? FitExampleText(dc, text, room) : int(std::strlen(text)));
  int top = bottom / 2 + textHeight / 2;  // the text cell's top, y up
  int textRight = x;
  if (old) {
    textRight = x + int(LOWORD(GetTextExtent(dc, text, length)));
    DrawExampleText(dc, x, top, text, length, w.attributes, colour);
    SetTextCharacterExtra(dc, 0);
    DeleteObject(SelectObject(dc, old));
  } else {
    // No screen font to show it: a bar of the text colour stands in.
    textRight = std::min(width - kMarginBar, x + room / 2);
    SetTextColor(dc, colour);
    // The bar covers the middle half of the cell: 60 to 180 below the top for a height of 240. Its
    // right end also serves the rules as the text's end.
    FillTextColorRect(dc, x, top - textHeight / 4, textRight, top - textHeight * 3 / 4);
  }
  EndPreviewFont();
  DrawStyleRules(dc, w, kMarginBar, width - kMarginBar, x, textRight, top, top - textHeight,
                 w.notationText[0] && !w.notationSpacing);
  // Takes back the clipping, mapping and colours in one step before the context is released.
  RestoreDC(dc, saved);
  ReleaseDC(pane, dc);
}

void RefreshExamplePane(HWND pane, int page) {
  if (!pane) return;
  MSG pending;
  // A paint already queued for the pane will show the change.
  if (GetUpdateRect(pane, nullptr, FALSE) && PeekMessage(&pending, pane, WM_PAINT, WM_PAINT, PM_NOREMOVE)) return;
  InvalidateRect(pane, nullptr, FALSE);
  // These two panes have painters of their own, reached through WM_PAINT. The others are painted
  // directly below, where ValidateRect cancels the invalidation just made.
  if (page == kPageAlignment || page == kPageBreaks) {
    UpdateWindow(pane);
    return;
  }
  PaintStyleExample(pane, page);
}
