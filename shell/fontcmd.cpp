// Text > Font: the Font dialog, whose typeface list is the formatting
// device's faces and whose size list follows the face's kind, and the
// command that puts the choice on the selection as font-change codes.
#include "shell/fontcmd.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

#include "engine/charfont.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/fontcodes.h"
#include "engine/formatdev.h"
#include "engine/streams.h"
#include "platform/atoms.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "shell/argqueue.h"
#include "shell/colourbar.h"
#include "shell/dialogs.h"
#include "shell/effectcmds.h"
#include "shell/selformat.h"
#include "view/commandids.h"
#include "view/draft.h"
#include "view/mapping.h"

namespace {

// Offered in ascending order for faces that scale freely; the size field then takes other sizes
// too.
constexpr int kStandardSizes[] = {6, 8, 10, 12, 14, 18, 24, 36, 48};
// InitFontDialog leaves faces of this character set out of the typeface list.
constexpr BYTE kSymbolCharSet = 38;
// This bit and the next are tested in an entry's fontType, the third in the device's textCaps;
// FaceSizes combines the three to choose the kind of size list.
constexpr WORD kRasterFont = 0x0001;
constexpr WORD kDeviceFont = 0x0002;
constexpr WORD kContinuousScaling = 0x0100;
constexpr int kDefaultPoints = 10;
// The selection's attributes the example shows (AttributeMask bits).
constexpr WORD kExampleBold = 0x0004, kExampleItalic = 0x0008, kExampleUnderline = 0x0010,
               kExampleWordUnderline = 0x0020;

// TextColorCell indexes the draft palette. SelectedDeviceFace borrows a node of
// FormatDevice.fonts, so it is reset when the dialog closes rather than kept across a change of
// that list.
struct FontDialogState {
  int TextColorCell = 0;
  DeviceFontEntry* SelectedDeviceFace = nullptr;
};
FontDialogState FontDialog;

// A linear, case-sensitive search that returns the first entry of that name, or null when no entry
// has it. The result belongs to the device's list and must not be freed.
DeviceFontEntry* EntryOfFace(const char* face) {
  for (DeviceFontEntry* e = FormatDevice.fonts; e; e = e->next) {
    char name[LF_FACESIZE + 1] = "";
    GetAtomName(e->faceAtom, name, sizeof name);
    if (std::strcmp(name, face) == 0) return e;
  }
  return nullptr;
}

// The typeface list's selection; "" for none.
void SelectedFace(HWND dialog, char* face, int room) {
  face[0] = 0;
  LRESULT i = SendDlgItemMessage(dialog, kIdFontFaceList, LB_GETCURSEL, 0, 0);
  if (i == LB_ERR) return;
  // LB_GETTEXT takes no buffer size, so the text lands in a roomy buffer first and lstrcpyn then
  // cuts it to what the caller has.
  char text[256] = "";
  SendDlgItemMessage(dialog, kIdFontFaceList, LB_GETTEXT, WPARAM(i), LPARAM(text));
  lstrcpyn(face, text, room);
}

// The size field: empty, or a whole number of points 1 to 999.
int ValidateSizeField(FieldValidator* record, WORD) {
  char text[16] = "";
  GetWindowText(record->field, text, sizeof text);
  // Empty is accepted because it stands for no size chosen: GetChosenSize turns it into -1 and the
  // command then leaves the size out.
  if (!text[0]) return kFieldValid;
  BOOL translated = FALSE;
  UINT value = GetDlgItemInt(GetParent(record->field), GetDlgCtrlID(record->field), &translated, FALSE);
  return translated && value >= 1 && value <= UINT(kFontPointsMax) ? kFieldValid : kFieldInvalid;
}

// False means no record could be had, and WM_INITDIALOG then closes the dialog. On success the
// record stays registered until FreeFieldValidators in EndFontDialog.
bool NewSizeValidator(HWND dialog) {
  FieldValidator* record = NewFieldValidator();
  if (!record) return false;
  record->field = GetDlgItem(dialog, kIdFontSizeField);
  record->validator = ValidateSizeField;
  AddFieldValidator(record);
  return true;
}

void EnableSizeField(HWND dialog, bool enable) {
  EnableWindow(GetDlgItem(dialog, kIdFontSizeField), enable);
  EnableWindow(GetDlgItem(dialog, kIdFontPointsLabel), enable);
}

// The size list for the selected face, the wanted size (twips) selected.
void FillSizeList(HWND dialog, int wantedTwips) {
  char face[LF_FACESIZE] = "";
  SelectedFace(dialog, face, sizeof face);
  // Looked up again on each fill, so the cached entry follows the list's selection; with no face
  // selected it is null and type stays 0, which gives the standard sizes.
  FontDialog.SelectedDeviceFace = face[0] ? EntryOfFace(face) : nullptr;
  HWND list = GetDlgItem(dialog, kIdFontSizeList);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  std::vector<int> sizes;
  bool fixed = true;
  // Without device fonts there is one size, 12, and fixed stays true, so the size field is
  // disabled below.
  if (!FormatDevice.fonts) {
    sizes = {12};
  } else {
    std::vector<WORD> heights;
    WORD type = 0;
    if (DeviceFontEntry* e = FontDialog.SelectedDeviceFace) {
      type = e->fontType;
      for (WORD i = 0; i < e->sizeCount; ++i) heights.push_back(FontEntrySizes(e)[i].height);
    }
    sizes = FaceSizes(type, heights, FormatDevice.textCaps, &fixed);
  }
  int wanted = FormatDevice.fonts ? RoundToPoints(wantedTwips) : 12;
  // Only a fixed list forces the wanted size onto one of its entries. With free sizes 11 points
  // stays 11: no list row is selected, but the size field shows it.
  if (fixed) wanted = CloserSize(sizes, wanted);
  for (int points : sizes) {
    char text[8];
    // Padding to three places makes text order agree with number order, so row numbers match
    // positions in sizes even in a list box that sorts: "  8" comes before " 10".
    std::snprintf(text, sizeof text, "%3d", points);
    SendMessage(list, LB_ADDSTRING, 0, LPARAM(text));
  }
  auto at = std::find(sizes.begin(), sizes.end(), wanted);
  // An index of -1 clears the selection, which happens when the wanted size is not among the rows.
  SendMessage(list, LB_SETCURSEL, at == sizes.end() ? WPARAM(-1) : WPARAM(at - sizes.begin()), 0);
  EnableSizeField(dialog, !fixed);
  if (!fixed) SetDlgItemInt(dialog, kIdFontSizeField, UINT(wanted), FALSE);
}

// The face, size and colour of the text the dialog opens on: the font
// codes in force there, the shown style's font for what they leave out.
FontValues FontOfSelection() {
  // Run first, since the selection state read below and the attributes PaintFontExample uses
  // afterwards should be current.
  GetSelectionFormat();
  RecordHandle p = Selection.CaretParagraph;
  WORD at = Selection.CaretOffset;
  TextPosition a = Selection.SelectionStart, b = Selection.SelectionEnd;
  if (a.paragraph != b.paragraph || a.offset != b.offset) {
    // The selection's ends may be stored in either order. They are swapped if needed so that a is
    // the earlier one: by offset within one paragraph, by paragraph order otherwise.
    if (a.paragraph == b.paragraph ? a.offset > b.offset : !ParagraphPrecedes(a.paragraph, b.paragraph)) std::swap(a, b);
    p = a.paragraph;
    at = CaretStopAtOrAfter(a.paragraph, a.offset);
  }
  FontValues f;
  // A failed lookup may have filled f partly, so it is reset and the style supplies the values.
  if (p == kNoRecord || !FontInForceAt(p, at, &f)) f = FontValues{};
  HLOCAL style = Selection.ShownStyle ? Selection.ShownStyle : DefaultStyle();
  bool listed = false;
  // The shown style is used only if its handle is still in the document's list; otherwise Rec
  // would read a record that is not one of the document's styles.
  for (HLOCAL h = Document.StyleList; h && !listed; h = Rec<StyleRecord>(h)->next) listed = h == style;
  if (!listed) style = DefaultStyle();
  if (const StyleRecord* s = style ? Rec<StyleRecord>(style) : nullptr) {
    if (f.size < 0) f.size = short(s->size);
    // A face that is empty or starts with byte 255 counts as not given, like a negative size or
    // colour.
    if (!f.face[0] || BYTE(f.face[0]) == 255) lstrcpyn(f.face, s->face, sizeof f.face);
    if (f.color < 0) f.color = LONG(s->color);
  }
  // Negative colours must go before the mask: -1 masked to 24 bits would become 0x00FFFFFF, which
  // is white, instead of black.
  if (f.color < 0) f.color = 0;
  f.color &= 0x00FFFFFF;
  return f;
}

// A face the device does not have: the one it uses in its place.
void DeviceFaceFor(const char* face, short size, char* out) {
  // The requested name is the answer on the early exits, so out is filled even with no device or
  // no font.
  lstrcpyn(out, face, LF_FACESIZE);
  if (!FormatDevice.device) return;
  LOGFONT request{};
  // Heights are in twips, 200 being 10 points. The negative sign asks GDI for character height
  // without internal leading rather than cell height.
  request.lfHeight = std::int16_t(-(size > 0 ? size : 200));
  lstrcpyn(request.lfFaceName, face, LF_FACESIZE);
  HFONT made = CreateFontIndirect(&request);
  if (!made) return;
  int saved = SaveDC(FormatDevice.device);
  // Selecting the font makes the device's mapper pick a real face, and GetTextFace reports that
  // one instead of the name asked for.
  if (SelectObject(FormatDevice.device, made)) GetTextFace(FormatDevice.device, LF_FACESIZE, out);
  // Restoring the device context deselects the font, which has to happen before DeleteObject.
  RestoreDC(FormatDevice.device, saved);
  DeleteObject(made);
}

void InitFontDialog(HWND dialog) {
  ShowControlGroup(dialog, kIdFontRotate, kGroupSingle);
  HWND faces = GetDlgItem(dialog, kIdFontFaceList);
  for (DeviceFontEntry* e = FormatDevice.fonts; e; e = e->next) {
    char name[256] = "";
    GetAtomName(e->faceAtom, name, sizeof name);
    // A face that a font-change code cannot hold is not offered.
    if (e->charSet == kSymbolCharSet || std::strlen(name) >= LF_FACESIZE || !IsFontCodeFace(name)) continue;
    // Several device entries can carry the same name; the search keeps each name to one row.
    if (SendMessage(faces, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name)) == LB_ERR)
      SendMessage(faces, LB_ADDSTRING, 0, LPARAM(name));
  }
  FontValues f = FontOfSelection();
  LRESULT i = SendMessage(faces, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(f.face));
  // The text's face may be missing from the list. The device's substitute is then tried, and if
  // that is missing too no row is selected.
  if (i == LB_ERR) {
    char used[LF_FACESIZE] = "";
    DeviceFaceFor(f.face, f.size, used);
    i = SendMessage(faces, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(used));
  }
  SendMessage(faces, LB_SETCURSEL, i == LB_ERR ? WPARAM(-1) : WPARAM(i), 0);
  // Must follow the face selection, because FillSizeList reads the face back from the list. An
  // unknown size opens at 10 points, 200 twips.
  FillSizeList(dialog, f.size > 0 ? f.size : kDefaultPoints * 20);
  // Cell 0 stays when no palette cell has the text's colour; if several have it, the last one
  // wins.
  FontDialog.TextColorCell = 0;
  for (int cell = 0; cell < kTextColourCount; ++cell)
    if (DraftPaletteColour(cell) == COLORREF(f.color)) FontDialog.TextColorCell = cell;
}

// The example: the face's name in the chosen face and size, bold, italic
// and underlined as the selection is, in the chosen colour, spaced out to
// the width the device gives it, in the middle of the pane.
void PaintFontExample(HWND dialog) {
  HWND pane = GetDlgItem(dialog, kIdFontExample);
  if (!pane) return;
  // Painted now: the static's own paint after this finds nothing to do.
  ValidateRect(pane, nullptr);
  HDC dc = GetDC(pane);
  if (!dc) return;
  RECT box;
  GetClientRect(pane, &box);
  HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &box, background);
  DeleteObject(background);
  char face[LF_FACESIZE] = "";
  SelectedFace(dialog, face, sizeof face);
  FontValues shown = FontOfSelection();
  // With no row selected the example falls back to the face of the selected text.
  if (!face[0]) lstrcpyn(face, shown.face, sizeof face);
  int points = GetChosenSize(dialog);
  const WORD effects = SelectionFormat.CommonAttributes;
  // Cell 0 is drawn in the system's window text colour rather than in its palette colour.
  COLORREF colour = FontDialog.TextColorCell ? DraftPaletteColour(FontDialog.TextColorCell) : GetSysColor(COLOR_WINDOWTEXT);
  // The sizes are twips: the pane is mapped as the page is at 100 %.
  SetScreenMapping(dc);
  RECT area = box;
  // The rectangle is taken from box in pixels and converted after the mapping is set; FillRect
  // above needed the pixel values.
  DPtoLP(dc, reinterpret_cast<POINT*>(&area), 2);
  LOGFONT request{};
  // The chosen size comes first, then the selection's own, then 10 points. 12 points gives 12 * 20
  // = 240, passed as -240.
  request.lfHeight = std::int16_t(-(points > 0 ? points * 20 : shown.size > 0 ? shown.size : kDefaultPoints * 20));
  request.lfWeight = (effects & kExampleBold) ? 700 : 400;
  request.lfItalic = (effects & kExampleItalic) ? 1 : 0;
  // Word underline is shown as a plain underline, since LOGFONT has a single underline flag.
  request.lfUnderline = (effects & (kExampleUnderline | kExampleWordUnderline)) ? 1 : 0;
  lstrcpyn(request.lfFaceName, face, LF_FACESIZE);
  int n = lstrlen(face);
  HFONT old = SelectPreviewFont(&request, dc, DefaultStyle());
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  // Measured before any extra spacing is set, so it is the natural screen width; 0 says that no
  // preview font could be selected.
  int screenWidth = old ? LOWORD(GetTextExtent(dc, face, n)) : 0;
  int deviceWidth = screenWidth;
  // A printer measures in twips, as the pane now does; formatting for the
  // screen, the screen's width is the device's.
  if (FormatDevice.device && FormatDevice.isInformationContext)
    deviceWidth = LOWORD(GetTextExtent(FormatDevice.device, face, n));
  // With neither a screen font nor a device width, the bar drawn below takes half the pane.
  if (!old) deviceWidth = deviceWidth ? deviceWidth : (area.right - area.left) / 2;
  const int middle = (area.top + area.bottom) / 2;
  // For a pane from 0 to 3000 and a width of 1200 the text starts at (3000 - 1200) / 2 = 900.
  const int left = (area.left + area.right - deviceWidth) / 2;
  if (old) {
    // The difference in width is shared among the gaps: five characters, 1300 wide on the device
    // and 1200 on screen, get 100 / 4 = 25 extra each.
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // One character has no gaps to spread the difference over.
    if (n > 1) SetTextCharacterExtra(dc, (deviceWidth - screenWidth) / (n - 1));
    // The page's y runs upward: the line's top stands half its height
    // above the middle.
    TextOut(dc, left, middle + tm.tmHeight / 2, face, n);
    SetTextCharacterExtra(dc, 0);
    // SelectObject puts the old font back and returns the preview font, which is no longer in use
    // and can be deleted.
    DeleteObject(SelectObject(dc, old));
  } else {
    // No screen font matches: a bar of the text colour as wide as the text.
    int half = std::abs(request.lfHeight) / 2;
    // With y upward the top is the larger value: for 12 points half is 120, and the bar runs from
    // middle + 60 down to middle - 60.
    RECT bar{left, middle + half / 2, left + deviceWidth, middle - half / 2};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &bar, brush);
    DeleteObject(brush);
  }
  EndPreviewFont();
  ReleaseDC(pane, dc);
}

LRESULT PaintExampleRoute(HWND dialog, HWND, UINT, WPARAM, LPARAM) {
  PaintFontExample(dialog);
  return 0;
}

// Sends the example pane's paint to PaintExampleRoute. WM_INITDIALOG adds the table and
// EndFontDialog removes it by command id.
constexpr ControlRoute kFontRoutes[] = {
    {kCmdFont, kIdFontExample, kIdFontExample, RouteKind::Paint, PaintExampleRoute},
};

// Each way out of the dialog goes through here, so validators, routes and the borrowed face entry
// are let go before EndDialog.
void EndFontDialog(HWND dialog, int result) {
  FreeFieldValidators();
  RemoveControlRoutes(kCmdFont);
  FontDialog.SelectedDeviceFace = nullptr;
  EndDialog(dialog, result);
}

// Returns 0 for revert with nothing pushed, 1 when the whole choice is queued, and -1 when a push
// failed. CmdFont pops in this same order: face, family, colour, size.
int PushFontChoice(HWND dialog) {
  if (IsDlgButtonChecked(dialog, kIdFontRevert)) return 0;
  char face[LF_FACESIZE] = "";
  SelectedFace(dialog, face, sizeof face);
  DeviceFontEntry* e = face[0] ? EntryOfFace(face) : nullptr;
  int points = GetChosenSize(dialog);
  // No selected face goes as an empty string with family 0, and no size as -1. The largest size,
  // 999 * 20 = 19980 twips, still fits 16 bits.
  bool ok = PushArgString(face) && PushArgInt(std::int16_t(e ? e->pitchAndFamily : 0)) &&
            PushArgLong(std::int32_t(DraftPaletteColour(FontDialog.TextColorCell))) &&
            PushArgInt(std::int16_t(points > 0 ? points * 20 : -1));
  return ok ? 1 : -1;
}

}  // namespace

// The style dialog's Font page has the Font dialog's list and field ids.
void FillFaceSizeList(HWND dialog, int wantedTwips) { FillSizeList(dialog, wantedTwips); }
DeviceFontEntry* SelectedDeviceFace() { return FontDialog.SelectedDeviceFace; }
// For a dialog that fills the size list through FillFaceSizeList but does not close through
// EndFontDialog.
void ForgetSelectedDeviceFace() { FontDialog.SelectedDeviceFace = nullptr; }

// Rounds to the nearest point, halves upward: 189 twips give 9, 190 give 10.
int RoundToPoints(int twips) { return (twips + 10) / 20; }

// Picks the largest size not above wanted, not the nearest: from 8, 10, 12 a wanted 11 gives 10.
// When all are larger the first is returned, so 6 gives 8.
int CloserSize(const std::vector<int>& points, int wanted) {
  if (points.empty()) return wanted;
  int best = points.front();
  bool found = false;
  for (int p : points)
    if (p <= wanted && (!found || p > best)) best = p, found = true;
  return best;
}

// The set sorts the sizes and drops those that round to the same point, so 195 and 200 twips make
// one entry of 10.
std::vector<int> FaceSizes(WORD fontType, const std::vector<WORD>& heights, WORD textCaps, bool* fixed) {
  std::set<int> sizes;
  *fixed = true;
  if ((fontType & kRasterFont) && (fontType & kDeviceFont) && !(textCaps & kContinuousScaling)) {
    // Raster faces of a device without continuous scaling come only in the heights it lists.
    for (WORD h : heights) sizes.insert(RoundToPoints(h));
  } else if ((fontType & kRasterFont) && !(fontType & kDeviceFont)) {
    // Other raster faces are also offered at whole multiples up to eight, below 2000 twips: a
    // height of 300 gives 15, 30, 45, 60, 75 and 90 points, as 7 * 300 = 2100 is too large.
    for (WORD h : heights)
      for (int k = 1; k <= 8; ++k)
        if (int(h) * k < 2000) sizes.insert(RoundToPoints(int(h) * k));
  } else {
    *fixed = false;
    return {std::begin(kStandardSizes), std::end(kStandardSizes)};
  }
  return {sizes.begin(), sizes.end()};
}

// An enabled size field decides alone, even when it is empty; the list is read only when the field
// is disabled. The result is in points, or -1 for no usable size.
int GetChosenSize(HWND dialog) {
  HWND field = GetDlgItem(dialog, kIdFontSizeField);
  if (field && IsWindowEnabled(field)) {
    BOOL translated = FALSE;
    UINT value = GetDlgItemInt(dialog, kIdFontSizeField, &translated, FALSE);
    return translated && value >= 1 && value <= UINT(kFontPointsMax) ? int(value) : -1;
  }
  LRESULT i = SendDlgItemMessage(dialog, kIdFontSizeList, LB_GETCURSEL, 0, 0);
  if (i == LB_ERR) return -1;
  char text[16] = "";
  SendDlgItemMessage(dialog, kIdFontSizeList, LB_GETTEXT, WPARAM(i), LPARAM(text));
  return std::atoi(text) > 0 ? std::atoi(text) : -1;
}

// A dialogResult of 1 means a choice waits in the argument queue, 2 means revert with nothing
// queued, and other values end the command with 0.
LONG CmdFont(HINSTANCE, HWND, WORD, LPARAM, LONG dialogResult) {
  int how = int(dialogResult);
  if (how == 1) {
    char face[kArgStringMax + 1] = "";
    std::int16_t family = 0, size = 0;
    std::int32_t colour = 0;
    bool popped = PopArgString(face, sizeof face) && PopArgInt(&family) && PopArgLong(&colour) && PopArgInt(&size);
    // The queue's values are checked again here: -1 is allowed for size and colour as not given,
    // but a size of 0 is refused.
    if (!popped || size == 0 || size < -1 || size > kFontPointsMax * 20 || colour < -1 || colour > 0x00FFFFFF) {
      // Nothing stale may reach the next command.
      ClearArgQueue();
      return -2;
    }
    FontValues f;
    f.size = size;
    f.family = BYTE(family & 0xFF);
    lstrcpyn(f.face, face, sizeof f.face);
    f.color = colour;
    SetFontChoice(f);
  } else if (how != 2) {
    return 0;
  }
  // The choice is set before the operation runs. The operation gets the address of how, which
  // tells a new choice (1) from a revert (2), and how is also the command's result.
  RunFormattingCommand(&FontChangeOperation, &how);
  return how;
}

BOOL CHARFONTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SubclassDialogControls(dialog);
      // Clears routes a former dialog may have left under this command before the table is added.
      RemoveControlRoutes(kCmdFont);
      if (!NewSizeValidator(dialog) || !AddControlRoutes(kFontRoutes)) {
        EndFontDialog(dialog, 0);
        return TRUE;
      }
      InitFontDialog(dialog);
      return TRUE;
    case WM_COMMAND: {
      WORD notification = CommandNotification(lParam);
      switch (wParam) {
        case kIdFontFaceList:
          if (notification == LBN_SELCHANGE) {
            // The size is read before the refill, which empties the list; the new face then opens
            // at the same size or the closest its list allows from below.
            int points = GetChosenSize(dialog);
            ShowWindow(GetDlgItem(dialog, kIdFontSizeList), SW_HIDE);
            FillSizeList(dialog, (points > 0 ? points : kDefaultPoints) * 20);
            ShowWindow(GetDlgItem(dialog, kIdFontSizeList), SW_SHOW);
            InvalidateRect(GetDlgItem(dialog, kIdFontExample), nullptr, TRUE);
            PaintFontExample(dialog);
          }
          return TRUE;
        case kIdFontSizeList:
          // While the field is enabled GetChosenSize reads only the field, so a click in the list
          // has to be copied there to count.
          if (IsWindowEnabled(GetDlgItem(dialog, kIdFontSizeField))) {
            LRESULT i = SendDlgItemMessage(dialog, kIdFontSizeList, LB_GETCURSEL, 0, 0);
            char text[16] = "";
            if (i != LB_ERR) SendDlgItemMessage(dialog, kIdFontSizeList, LB_GETTEXT, WPARAM(i), LPARAM(text));
            // Skips the padding FillSizeList put before the number.
            const char* digits = text;
            while (*digits == ' ') ++digits;
            if (i != LB_ERR) SetDlgItemText(dialog, kIdFontSizeField, digits);
          }
          PaintFontExample(dialog);
          return TRUE;
        case kIdFontSizeField:
          // A typed size need not match the selected row, so the row is cleared when the field
          // loses focus.
          if (notification == EN_KILLFOCUS) SendDlgItemMessage(dialog, kIdFontSizeList, LB_SETCURSEL, WPARAM(-1), 0);
          if (notification == EN_CHANGE) PaintFontExample(dialog);
          return TRUE;
        case kIdFontColourBar:
          if (HandleTextColorBar(GetDlgItem(dialog, kIdFontColourBar), notification, &FontDialog.TextColorCell) &&
              (notification == 0 || notification == 5))
            PaintFontExample(dialog);
          return TRUE;
        case kIdFontRevert:
          PaintFontExample(dialog);
          return TRUE;
        case IDOK: {
          int pushed = PushFontChoice(dialog);
          // Translates PushFontChoice's result into what CmdFont expects: 0 becomes 2 for revert,
          // 1 stays 1, and a failed push ends like Cancel.
          EndFontDialog(dialog, pushed == 0 ? 2 : pushed > 0 ? 1 : 0);
          return TRUE;
        }
        case IDCANCEL:
          EndFontDialog(dialog, 0);
          return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}
