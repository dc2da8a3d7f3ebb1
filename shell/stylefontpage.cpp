// The style dialog's Font page: typeface, size, text colour and the
// attribute boxes, which follow what the face's variants and the device
// allow; it writes only the working copy.
#include <array>
#include <cstdlib>
#include <cstring>

#include "engine/charfont.h"
#include "engine/document.h"
#include "engine/formatdev.h"
#include "engine/linestyles.h"
#include "engine/stylechanges.h"
#include "platform/atoms.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "platform/message.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "services/messages.h"
#include "shell/colourbar.h"
#include "shell/fontcmd.h"
#include "shell/styledlg.h"
#include "view/draft.h"

namespace {

// Keeps the typeface, size, colour and attribute controls in step with each other and with the
// working style. FillFontPage loads them; after that FontPageClick first settles the boxes,
// through CheckFontAttributes for a new face or size or SetNormalBox for a clicked box, then saves
// and lastly redraws the example, which reads the working copy. Which boxes can be used follows
// from the sizes and style bits of the selected device face together with the device's text
// capabilities. FontPage remembers the colour cell, which no ordinary control holds.
constexpr BYTE kSymbolCharSet = 38;
constexpr WORD kRasterFont = 0x0001;
constexpr WORD kDeviceFont = 0x0002;
constexpr WORD kIntegerScaling = 0x0080;
constexpr WORD kContinuousScaling = 0x0100;
constexpr WORD kVariantBits = kSizeBold | kSizeItalic | kSizeUnderline;
// Used when no size can be read; times 20 it gives 200 twips.
constexpr int kDefaultPoints = 10;
// The program's own faces: never a style's typeface, whatever their set.
constexpr const char* kOwnFaces[] = {"VLMSYM", "VLMSIDE", "VLMLOGO"};

// Ties a check box to its bit in the style's attributes, for loading as well as saving.
struct AttributeBox {
  int id;
  WORD bit;
};
constexpr AttributeBox kBoxes[] = {
    {kIdStyleBold, 0x0001},          {kIdStyleItalic, 0x0002},      {kIdStyleUnderline, 0x0004},
    {kIdStyleWordUnderline, 0x0008}, {kIdStyleUppercase, 0x0010},   {kIdStyleDoubleUnderline, 0x0040},
    {kIdStyleInitialCaps, 0x0800},   {kIdStyleFirstLineBold, 0x1000},
};
// Must stay the union of the bits in kBoxes: ReadFontAttributes clears by this mask and sets from
// the table, so a bit left out here could never be switched off.
constexpr WORD kBoxBits = 0x0001 | 0x0002 | 0x0004 | 0x0008 | 0x0010 | 0x0040 | 0x0800 | 0x1000;
constexpr WORD kFaceBits = kStyleVariablePitch | kStyleRomanOrModern;

// What a box clears when it is checked.
struct Exclusion {
  int box;
  // A 0 marks an unused slot and is skipped.
  std::array<int, 2> clears;
};
// Each exclusion is listed from both sides. Italic clears nothing but needs its row, because
// FontPageClick handles an attribute box only if it is found here.
constexpr Exclusion kExclusions[] = {
    {kIdStyleBold, {kIdStyleFirstLineBold, 0}},
    {kIdStyleFirstLineBold, {kIdStyleBold, 0}},
    {kIdStyleItalic, {0, 0}},
    {kIdStyleUnderline, {kIdStyleWordUnderline, kIdStyleDoubleUnderline}},
    {kIdStyleWordUnderline, {kIdStyleUnderline, kIdStyleDoubleUnderline}},
    {kIdStyleDoubleUnderline, {kIdStyleUnderline, kIdStyleWordUnderline}},
    {kIdStyleUppercase, {kIdStyleInitialCaps, 0}},
    {kIdStyleInitialCaps, {kIdStyleUppercase, 0}},
};

struct FontPageState {
  int Cell = 0;
  bool ColourPicked = false;
};
FontPageState FontPage;

StyleRecord& Working() { return StyleDialog.Working.style; }

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }
void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? 1 : 0); }
void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }

bool IsOwnFace(const char* name) {
  for (const char* own : kOwnFaces)
    if (lstrcmpi(name, own) == 0) return true;
  return false;
}

// Leaves face empty when nothing is selected or the name has no room for its terminator, so
// callers test the first character.
void SelectedFaceName(HWND dialog, char* face, int room) {
  face[0] = 0;
  LRESULT i = SendDlgItemMessage(dialog, kIdStyleFaceList, LB_GETCURSEL, 0, 0);
  if (i == LB_ERR || SendDlgItemMessage(dialog, kIdStyleFaceList, LB_GETTEXTLEN, WPARAM(i), 0) >= LF_FACESIZE) return;
  char text[LF_FACESIZE] = "";
  SendDlgItemMessage(dialog, kIdStyleFaceList, LB_GETTEXT, WPARAM(i), LPARAM(text));
  lstrcpyn(face, text, room);
}

// A colour that is not in the palette gives cell 0, the same as a match there.
int CellOfColour(DWORD colour) {
  for (int cell = 0; cell < kTextColourCount; ++cell)
    if (DraftPaletteColour(cell) == COLORREF(colour & 0x00FFFFFF)) return cell;
  return 0;
}

void FillFaceList(HWND dialog) {
  HWND faces = GetDlgItem(dialog, kIdStyleFaceList);
  SendMessage(faces, WM_SETREDRAW, FALSE, 0);
  SendMessage(faces, LB_RESETCONTENT, 0, 0);
  for (DeviceFontEntry* e = FormatDevice.fonts; e; e = e->next) {
    char name[256] = "";
    GetAtomName(e->faceAtom, name, sizeof name);
    // Symbol sets, names too long for a LOGFONT and the program's own faces are left out.
    if (e->charSet == kSymbolCharSet || std::strlen(name) >= LF_FACESIZE || IsOwnFace(name)) continue;
    // Several device entries can carry the same face name, so it is added only if it is not yet in
    // the list.
    if (SendMessage(faces, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name)) == LB_ERR)
      SendMessage(faces, LB_ADDSTRING, 0, LPARAM(name));
  }
  SendMessage(faces, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(faces, nullptr, TRUE);
}

void RefreshFontExample(HWND dialog) { RefreshExamplePane(GetDlgItem(dialog, kIdFontExamplePane), kPageFont); }

// The sizes of the face's entries that count for the wanted size.
template <typename Visit>
void CountedEntries(const DeviceFontEntry* e, int points, Visit visit) {
  // A face that is not a device font has all its sizes visited; the wanted size matters only for
  // device fonts.
  const bool device = e->fontType & kDeviceFont;
  const bool raster = e->fontType & kRasterFont;
  auto* sizes = FontEntrySizes(const_cast<DeviceFontEntry*>(e));
  for (WORD i = 0; i < e->sizeCount; ++i) {
    const DeviceFontSize& s = sizes[i];
    if (device) {
      if (!SizeMatchesEntry(points, s.height, e->fontType, FormatDevice.textCaps)) continue;
      if (raster) {
        bool multiple = false;
        // A device raster size must be reached by a whole factor even where SizeMatchesEntry lets
        // any size pass: a 12 point entry counts for 24 or 36, not for 18.
        for (int k = 1; k <= 8 && !multiple; ++k) multiple = RoundToPoints(int(s.height) * k) == points;
        if (!multiple) continue;
      }
    }
    visit(s);
  }
}

}  // namespace

// Tells whether an entry can give the wanted point size. Fonts that are not raster, and devices
// that scale continuously, reach any size; otherwise the entry must match exactly or by a whole
// factor.
bool SizeMatchesEntry(int points, int entryHeight, WORD fontType, WORD textCaps) {
  if (!(fontType & kRasterFont) || (textCaps & kContinuousScaling)) return true;
  // An entry of no height reaches no size by any factor.
  if (entryHeight <= 0) return false;
  if (textCaps & kIntegerScaling) {
    // The first factor that reaches the size decides: from 12 points, 24 is met at factor 2, while
    // 30 is passed at factor 3 with 36 and fails. Beyond factor 8 nothing matches.
    for (int k = 1; k <= 8; ++k)
      if (RoundToPoints(entryHeight * k) >= points) return RoundToPoints(entryHeight * k) == points;
    return false;
  }
  return RoundToPoints(entryHeight) == points;
}

// Picks the variant to fall back on. The attribute just clicked decides first, so the user's last
// choice is kept if either variant allows it. wanted may hold only variant bits, because it is not
// masked here.
WORD CloserVariant(WORD best, WORD candidate, WORD wanted, int clickedControl) {
  WORD clicked = 0;
  if (clickedControl == kIdStyleBold || clickedControl == kIdStyleFirstLineBold) clicked = kSizeBold;
  if (clickedControl == kIdStyleItalic) clicked = kSizeItalic;
  if (clickedControl == kIdStyleUnderline || clickedControl == kIdStyleWordUnderline) clicked = kSizeUnderline;
  if (clicked) {
    bool bestHas = (best & clicked) == (wanted & clicked);
    bool candidateHas = (candidate & clicked) == (wanted & clicked);
    if (bestHas != candidateHas) return candidateHas ? candidate : best;
  }
  // The bits that differ, read as a number.
  int bestDistance = int((best & kVariantBits) ^ wanted);
  int candidateDistance = int((candidate & kVariantBits) ^ wanted);
  return candidateDistance < bestDistance ? candidate : best;
}

WORD ReadFontAttributes(HWND dialog, const DeviceFontEntry* face) {
  const StyleRecord& w = Working();
  // Starts from the stored attributes, so bits without a box survive the save.
  WORD attributes = WORD(w.attributes & ~kBoxBits);
  for (const AttributeBox& b : kBoxes)
    if (Checked(dialog, b.id)) attributes |= b.bit;
  char name[LF_FACESIZE] = "";
  SelectedFaceName(dialog, name, sizeof name);
  // The pitch and family of a face chosen here; a face left alone keeps
  // the bits the style was stored with.
  if (face && name[0] && std::strncmp(name, w.face, sizeof w.face) != 0) {
    // Both face bits are cleared first, since the new face may lack what the old one had.
    attributes &= WORD(~kFaceBits);
    if ((face->pitchAndFamily & 0x03) == VARIABLE_PITCH) attributes |= kStyleVariablePitch;
    BYTE family = BYTE(face->pitchAndFamily & 0xF0);
    if (family == FF_ROMAN || family == FF_MODERN) attributes |= kStyleRomanOrModern;
  }
  return attributes;
}

// Moves the boxes to the nearest variant a device face offers, then checks Normal if no box is
// left checked. clickedControl is 0 when no click led here.
void SetNormalBox(HWND dialog, int clickedControl) {
  const DeviceFontEntry* e = SelectedDeviceFace();
  if (e && (e->fontType & kDeviceFont)) {
    bool bold = Checked(dialog, kIdStyleBold) || Checked(dialog, kIdStyleFirstLineBold);
    bool underline = Checked(dialog, kIdStyleUnderline) || Checked(dialog, kIdStyleWordUnderline);
    WORD wanted = WORD((bold ? kSizeBold : 0) | (Checked(dialog, kIdStyleItalic) ? kSizeItalic : 0) |
                       (underline ? kSizeUnderline : 0));
    // What the device can add by itself need not be in the font entry.
    WORD own = WORD(wanted & FormatDevice.textCaps & kVariantBits);
    int points = GetChosenSize(dialog);
    // If the device can add everything wanted, or nothing is wanted, there is no variant to look
    // for.
    if (own != wanted) {
      bool exact = false, any = false;
      WORD best = 0;
      auto* sizes = FontEntrySizes(const_cast<DeviceFontEntry*>(e));
      for (WORD i = 0; i < e->sizeCount && !exact; ++i) {
        if (!SizeMatchesEntry(points, sizes[i].height, e->fontType, FormatDevice.textCaps)) continue;
        WORD variant = WORD(sizes[i].styleBits & kVariantBits);
        // The entry and the device may share the work: an italic entry on a device that adds bold
        // satisfies bold italic.
        exact = WORD(variant | own) == wanted;
        best = any ? CloserVariant(best, variant, wanted, clickedControl) : variant;
        any = true;
      }
      // When no entry matches the size, the boxes stay as the user set them.
      if (any && !exact) {
        best = WORD(best | own);
        bool makeBold = best & kSizeBold;
        // Bold goes to whichever of the two bold boxes is in use, so first-line bold does not turn
        // into bold.
        if (Checked(dialog, kIdStyleFirstLineBold)) Check(dialog, kIdStyleFirstLineBold, makeBold);
        else Check(dialog, kIdStyleBold, makeBold);
        Check(dialog, kIdStyleItalic, best & kSizeItalic);
        // An underline that is kept stays word underline if that is the box checked; with neither
        // checked, plain underline is switched on.
        if (best & kSizeUnderline) {
          if (Checked(dialog, kIdStyleUnderline)) Check(dialog, kIdStyleWordUnderline, false);
          else if (!Checked(dialog, kIdStyleWordUnderline)) Check(dialog, kIdStyleUnderline, true);
          Check(dialog, kIdStyleDoubleUnderline, false);
        } else {
          Check(dialog, kIdStyleUnderline, false);
          Check(dialog, kIdStyleWordUnderline, false);
        }
      }
    }
  }
  bool any = false;
  for (const AttributeBox& b : kBoxes) any = any || Checked(dialog, b.id);
  Check(dialog, kIdStyleNormal, !any);
}

// Sorts the entries that count for the chosen size by variant, then enables a box only where there
// is a choice. An attribute in every such entry is checked and locked; one that cannot be had is
// cleared and locked.
void CheckFontAttributes(HWND dialog) {
  const DeviceFontEntry* e = SelectedDeviceFace();
  if (!e) return;
  const bool device = e->fontType & kDeviceFont;
  const WORD caps = FormatDevice.textCaps;
  bool any = false, bold = false, notBold = false, italic = false, notItalic = false, under = false, notUnder = false;
  CountedEntries(e, GetChosenSize(dialog), [&](const DeviceFontSize& s) {
    any = true;
    (s.styleBits & kSizeBold ? bold : notBold) = true;
    (s.styleBits & kSizeItalic ? italic : notItalic) = true;
    (s.styleBits & kSizeUnderline ? under : notUnder) = true;
  });
  // Bold can come from a bold entry or from a plain one that the device emboldens.
  bool canBold = device ? bold || (notBold && (caps & kSizeBold)) : any;
  bool canItalic = device ? (any && (caps & kSizeItalic)) || italic : any;
  bool canUnder = device ? (any && (caps & kSizeUnderline)) || under : any;
  bool forced = false;
  // Without a plain entry bold cannot be switched off, so the box is not free even though bold is
  // available.
  bool boldFree = canBold && notBold;
  Enable(dialog, kIdStyleBold, boldFree);
  Enable(dialog, kIdStyleFirstLineBold, boldFree);
  if (!boldFree) {
    Check(dialog, kIdStyleBold, canBold);
    Check(dialog, kIdStyleFirstLineBold, false);
    forced = forced || canBold;
  }
  bool italicFree = canItalic && notItalic;
  Enable(dialog, kIdStyleItalic, italicFree);
  if (!italicFree) {
    Check(dialog, kIdStyleItalic, canItalic);
    forced = forced || canItalic;
  }
  Enable(dialog, kIdStyleUnderline, canUnder);
  Enable(dialog, kIdStyleWordUnderline, canUnder);
  // Double underline is blocked only when every counted entry is already underlined.
  Enable(dialog, kIdStyleDoubleUnderline, !canUnder || notUnder);
  if (!canUnder) {
    Check(dialog, kIdStyleUnderline, false);
    Check(dialog, kIdStyleWordUnderline, false);
  } else if (!notUnder) {
    Check(dialog, kIdStyleDoubleUnderline, false);
    forced = true;
  }
  // Normal cannot be chosen while some attribute is forced on.
  Enable(dialog, kIdStyleNormal, !forced);
  // Runs last, because it reads the boxes settled above.
  SetNormalBox(dialog, 0);
}

void FillFontPage(HWND dialog) {
  const StyleRecord& w = Working();
  FontPage.Cell = CellOfColour(w.color);
  // Reset on every fill, so that a pick made for one style does not overwrite the colour of the
  // next.
  FontPage.ColourPicked = false;
  InvalidateRect(GetDlgItem(dialog, kIdStyleColourBar), nullptr, TRUE);
  for (const AttributeBox& b : kBoxes) Check(dialog, b.id, (w.attributes & b.bit) != 0);
  FillFaceList(dialog);
  HWND faces = GetDlgItem(dialog, kIdStyleFaceList);
  int size = w.size;
  LRESULT at = SendMessage(faces, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(w.face));
  if (at == LB_ERR) {
    char text[kMessageBufferBytes];
    char face[LF_FACESIZE] = "";
    lstrcpyn(face, w.face, sizeof face);
    FormatResString(kMsgFaceNotOnPrinter, text, face);
    AppMessageBox(dialog, text, ProgramTitle(), kMbIconInformation | kMbOk, kHelpFaceNotOnPrinter);
    // What the device uses in its place is shown, and stored on hand-over.
    TEXTMETRIC tm{};
    GetStyleFontMetrics(StyleChange.CurrentStyle, face, &tm);
    at = SendMessage(faces, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(face));
    // The size without internal leading is the character height: 240 less 40 gives 200 twips, or
    // 10 points. Metrics that give nothing positive leave the style's size.
    if (tm.tmHeight > tm.tmInternalLeading) size = tm.tmHeight - tm.tmInternalLeading;
  }
  SendMessage(faces, LB_SETCURSEL, at == LB_ERR ? WPARAM(-1) : WPARAM(at), 0);
  HWND sizes = GetDlgItem(dialog, kIdStyleSizeList);
  SendMessage(sizes, WM_SETREDRAW, FALSE, 0);
  FillFaceSizeList(dialog, size > 0 ? size : kDefaultPoints * 20);
  SendMessage(sizes, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(sizes, nullptr, TRUE);
  // Needs the face and size lists filled first, because it goes by the chosen size.
  CheckFontAttributes(dialog);
}

void SaveFontPage(HWND dialog) {
  StyleRecord& w = Working();
  // Must come before the face is stored: ReadFontAttributes compares the list with the old w.face
  // to see whether a new face was chosen.
  w.attributes = ReadFontAttributes(dialog, SelectedDeviceFace());
  // A colour the bar does not hold stays until a cell is picked.
  if (FontPage.ColourPicked) w.color = DraftPaletteColour(FontPage.Cell);
  char face[LF_FACESIZE] = "";
  SelectedFaceName(dialog, face, sizeof face);
  if (face[0]) lstrcpyn(w.face, face, sizeof w.face);
  // An unreadable size keeps the one before.
  int points = GetChosenSize(dialog);
  // Points become twips: 12 is stored as 240.
  if (points > 0) w.size = WORD(points * 20);
}

// True means that the control belongs to this page, even when the notification itself needs no
// action.
bool FontPageClick(HWND dialog, WORD control, WORD notification) {
  switch (control) {
    case kIdStyleSizeField:
      // A typed size is taken when the field loses the focus, not at each keystroke. The list's
      // selection is dropped, as it may no longer agree with the field.
      if (notification == EN_KILLFOCUS) {
        SendDlgItemMessage(dialog, kIdStyleSizeList, LB_SETCURSEL, WPARAM(-1), 0);
        CheckFontAttributes(dialog);
        SaveFontPage(dialog);
        RefreshFontExample(dialog);
      }
      return true;
    case kIdStyleFaceList:
      if (notification == LBN_SELCHANGE) {
        // Read before the size list is refilled, so the size carries over to the new face.
        int points = GetChosenSize(dialog);
        HWND sizes = GetDlgItem(dialog, kIdStyleSizeList);
        ShowWindow(sizes, SW_HIDE);
        FillFaceSizeList(dialog, (points > 0 ? points : kDefaultPoints) * 20);
        CheckFontAttributes(dialog);
        ShowWindow(sizes, SW_SHOW);
        SaveFontPage(dialog);
        RefreshFontExample(dialog);
      }
      return true;
    case kIdStyleSizeList:
      if (notification == LBN_SELCHANGE) {
        if (IsWindowEnabled(GetDlgItem(dialog, kIdStyleSizeField))) {
          LRESULT i = SendDlgItemMessage(dialog, kIdStyleSizeList, LB_GETCURSEL, 0, 0);
          char text[16] = "";
          if (i != LB_ERR) SendDlgItemMessage(dialog, kIdStyleSizeList, LB_GETTEXT, WPARAM(i), LPARAM(text));
          // Leading blanks of the list entry are not copied into the field.
          const char* digits = text;
          while (*digits == ' ') ++digits;
          if (i != LB_ERR) SetDlgItemText(dialog, kIdStyleSizeField, digits);
        }
        CheckFontAttributes(dialog);
        SaveFontPage(dialog);
        RefreshFontExample(dialog);
      }
      return true;
    case kIdStyleColourBar:
      if (HandleTextColorBar(GetDlgItem(dialog, kIdStyleColourBar), notification, &FontPage.Cell) &&
          (notification == BN_CLICKED || notification == BN_DOUBLECLICKED)) {
        FontPage.ColourPicked = true;
        SaveFontPage(dialog);
        RefreshFontExample(dialog);
      }
      return true;
    case kIdStyleNormal:
      if (Checked(dialog, kIdStyleNormal))
        for (const AttributeBox& b : kBoxes) Check(dialog, b.id, false);
      // Also checks Normal again when the user unchecks it while no attribute is set.
      SetNormalBox(dialog, control);
      SaveFontPage(dialog);
      RefreshFontExample(dialog);
      return true;
    default:
      break;
  }
  for (const Exclusion& x : kExclusions) {
    if (x.box != control) continue;
    // Only checking a box clears its rivals; unchecking one leaves them as they are.
    if (Checked(dialog, control))
      for (int id : x.clears)
        if (id) Check(dialog, id, false);
    // The clicked box is passed on so that the fallback variant keeps it where possible.
    SetNormalBox(dialog, control);
    SaveFontPage(dialog);
    RefreshFontExample(dialog);
    return true;
  }
  return false;
}

void StepStyleColourBar(HWND dialog, HWND bar, WORD key) {
  // The step updates Cell, which SaveFontPage then turns into the style's colour; moving by key
  // counts as a pick just as a click does.
  StepTextColorBar(bar, key, &FontPage.Cell);
  FontPage.ColourPicked = true;
  SaveFontPage(dialog);
  RefreshFontExample(dialog);
}
