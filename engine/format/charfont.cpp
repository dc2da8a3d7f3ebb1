// Character fonts: realisation on the formatting device and the screen.
#include "engine/charfont.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/fontcache.h"
#include "engine/linefmt.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/screenfont.h"
#include "platform/strings.h"
#include "engine/reports.h"
#include "engine/dcwrap.h"
#include "engine/formatdev.h"

// Turns a run's state or a character format into a font request, realises it on the printing or
// formatting device, and finds a screen font that resembles what the device made of it. A request
// is built first, then realised by SelectFormatFont, whose metrics and face feed the screen
// request in SelectScreenFont when the cache cannot answer. Results are published in Fonts, while
// the handles, their ownership and the last realisations stay in FontSelection. After a cache hit
// the device font is selected late, so measuring goes through TextRunWidth, which first makes the
// pending font the selected one. Font state pushes and pops, and preview starts and ends, must
// nest.
FontState Fonts{};

namespace {

// Bounds both the pushed fonts and the nested previews. The replaced mask has one bit for each
// level in a WORD, so more than 16 levels would not fit.
constexpr int kFontStackDepth = 8;
// Requests that come out lower than this on the device are realised in the greek face when
// formatting for the screen.
constexpr int kGreekPixels = 6;
constexpr COLORREF kDefaultTextColor = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The inputs of the last selection, kept so that SameRun can skip an identical one. It is valid
// only after a selection made from a run; a character format leaves it invalid, so the next
// selection is realised afresh.
struct Realisation {
  bool valid = false;
  RunState run{};
  HLOCAL style = 0;
  RecordHandle paragraph = kNoRecord;
  WORD rotation = 0;
  COLORREF color = 0;
};

// Widths of pieces measured with pair kerning, remembered for each font
// realised on the printer's information context: the same word after the
// same character is measured once instead of with two width calls each
// time it is met. Nothing draws on the context, so no justification or
// other state can make a measurement differ from the one remembered.
struct KernedWidths {
  std::string font;  // the realised request, width percentage and extra
  // The key is the preceding character followed by the piece itself, as the kerning before the
  // first letter belongs to the width.
  std::unordered_map<std::string, int> widths;
};
constexpr std::size_t kKernedFonts = 8;
// When one font has this many pieces its whole map is emptied, which bounds memory without
// tracking the age of single pieces.
constexpr std::size_t kKernedPiecesPerFont = 32768;

struct FontSelectionState {
  HFONT pending = 0;   // what the format device should have selected
  HFONT selected = 0;  // what it has selected
  HFONT cacheHit = 0;  // made for the last cache hit, owned until the next lookup
  Realisation format;
  Realisation screen;
  COLORREF realising = 0;
  HFONT screenFont = 0;
  // Minus one until a device has been asked; then 1 when it reports fewer than three colours, else
  // 0. The first answer is kept for later devices too.
  int monochrome = -1;
  // Raised by a failed selection and lowered again by ReportFontError in the outermost call that
  // saw it rise.
  bool errorShown = false;
  // While this is above zero the format device holds a preview's font, so late selection and
  // remembered widths are suspended.
  int previewNesting = 0;
  HFONT stack[kFontStackDepth] = {};
  // Most recently realised first; the front one is the format font's
  // while kernedCurrent is set.
  std::vector<KernedWidths> kerned;
  bool kernedCurrent = false;
  // Dialog previews: the fonts realised on the format device for them.
  HFONT previewFonts[kFontStackDepth] = {};
  // Whether SaveDC succeeded at that level, so that EndPreviewFont restores only a state that was
  // really saved.
  bool previewSaved[kFontStackDepth] = {};
  int depth = 0;
  // Bit n is set when the font held by stack level n was displaced and its deletion was left to
  // PopFontState.
  WORD replaced = 0;
} FontSelection;

const StyleRecord* StyleOf(HLOCAL style) { return style ? Rec<StyleRecord>(style) : nullptr; }

// A missing style or a tightness of zero counts as the normal width, 100.
WORD WidthPercent(HLOCAL style) {
  const StyleRecord* s = StyleOf(style);
  return (s && s->tightness) ? s->tightness : 100;
}

// While printing, the printing DC takes the place of the format device, so realisation and
// measurement both follow it.
HDC FormatTarget() { return DeviceContexts.PrintingDC ? DeviceContexts.PrintingDC : FormatDevice.device; }

bool OnFontStack(HFONT f) {
  for (int i = 0; i < FontSelection.depth; ++i)
    if (FontSelection.stack[i] == f) return true;
  return false;
}

// A realisation replaces a font a stack level still holds: the level
// keeps it, marked, instead of its being deleted.
void MarkReplaced(HFONT f) {
  for (int i = 0; i < FontSelection.depth; ++i)
    if (FontSelection.stack[i] == f) FontSelection.replaced |= WORD(1u << i);
}

// Only the attribute bits that affect the font are compared. The paragraph matters only when the
// run has a font code, because run.font is then an offset into that paragraph's text and the same
// offset elsewhere can name another font.
bool SameRun(const Realisation& r, const RunState& run, HLOCAL style, RecordHandle paragraph, WORD rotation) {
  return r.valid && (r.run.attributes & kRunFontBits) == (run.attributes & kRunFontBits) &&
         r.run.font == run.font && r.style == style && r.rotation == rotation &&
         (run.font == -1 || r.paragraph == paragraph);
}

void SendKerning(HDC hdc) {
  short state = (Fonts.FontFlags & kFontKernOn) ? 1 : 0;
  Escape(hdc, ENABLEPAIRKERNING, sizeof state, &state, nullptr);
}

// Reports a failure once. A nested call that starts with the flag already up sees shownBefore as
// true and stays silent, leaving the message to the outer call.
void ReportFontError(bool shownBefore) {
  if (FontSelection.errorShown && !shownBefore) {
    EngineReports.tell(EngineReport::kFontOutOfMemory, {});
    FontSelection.errorShown = shownBefore;
  }
}

// A font selected into hdc, or the stock device font and the font once
// more; false when even that fails.
bool SelectWithFallback(HDC hdc, HFONT font, HFONT* displaced) {
  HGDIOBJ old = SelectObjectSynced(hdc, font);
  if (!old) {
    // A font cannot be deleted while it is selected. The stock font takes its place so that the
    // displaced one can be freed, giving the second attempt more room.
    SelectObjectSynced(hdc, GetStockObject(DEVICE_DEFAULT_FONT));
    // The caller's handle is zeroed so that it does not delete the same font again.
    if (displaced && *displaced) {
      ReleaseFont(*displaced);
      *displaced = 0;
    }
    old = SelectObjectSynced(hdc, font);
    if (!old) {
      FontSelection.errorShown = true;
      return false;
    }
  }
  return true;
}

// Brings Fonts.FormatMetrics back in line with the last realisation, from the cache when it is in
// use and no preview is open, otherwise from the device.
void RefreshFormatMetrics() {
  if ((Fonts.FontFlags & kFontCacheInUse) && FontCacheAllocated() && FontSelection.previewNesting == 0) {
    CachedFormatMetrics();
  } else if (HDC target = FormatTarget()) {
    GetTextMetricsSynced(target, &Fonts.FormatMetrics);
    RepairTextMetrics(&Fonts.FormatMetrics);
    // The extra is added as SelectFormatFont does it, so the widths mean the same after a refresh
    // as after a realisation.
    Fonts.FormatMetrics.tmAveCharWidth = std::int16_t(Fonts.FormatMetrics.tmAveCharWidth + Fonts.FormatCharExtra);
    Fonts.FormatMetrics.tmMaxCharWidth = std::int16_t(Fonts.FormatMetrics.tmMaxCharWidth + Fonts.FormatCharExtra);
  }
  Fonts.FontFlags &= BYTE(~kFontRefreshMetrics);
}

// The device pixels of a logical height on the formatting device.
int DevicePixels(HDC hdc, int height) {
  // Mapping two points and taking the difference cancels the viewport and window origins. The
  // absolute value covers axes that run upwards.
  POINT p[2] = {{0, 0}, {0, height}};
  LPtoDP(hdc, p, 2);
  return std::abs(p[1].y - p[0].y);
}

// A screen request from the format metrics: the realised size, weight
// and face, the width scaled back from the style's width percentage.
LOGFONT ScreenRequestFromMetrics(const TEXTMETRIC& tm, const char* face, const LOGFONT& request, WORD percent,
                                 HDC hdc) {
  LOGFONT l{};
  // A negative height asks for the character height without internal leading: a height of 240 with
  // 40 of leading gives -200.
  l.lfHeight = std::int16_t(tm.tmInternalLeading - tm.tmHeight);
  l.lfWidth = tm.tmAveCharWidth;
  l.lfWeight = tm.tmWeight;
  l.lfItalic = tm.tmItalic;
  l.lfUnderline = tm.tmUnderlined;
  l.lfStrikeOut = tm.tmStruckOut;
  l.lfCharSet = tm.tmCharSet;
  // The low pitch bit in TEXTMETRIC is set for variable pitch, despite the name the Windows
  // headers give it, and the upper four bits carry the family.
  l.lfPitchAndFamily = BYTE((tm.tmPitchAndFamily & 0xF0) | ((tm.tmPitchAndFamily & 1) ? VARIABLE_PITCH : FIXED_PITCH));
  if (tm.tmOverhang && tm.tmWeight > FW_NORMAL) {
    // A synthesised bold is a pixel wider than its face.
    DWORD win = GetWindowExt(hdc), vp = GetViewportExt(hdc);
    // The logical width of one device pixel: a window extent of 1440 over a viewport extent of 96
    // gives 15. At least 1 is taken off below.
    int px = std::abs(MulDivRound(1, std::int16_t(LOWORD(win)), std::int16_t(LOWORD(vp))));
    l.lfWidth = std::int16_t(l.lfWidth - (px ? px : 1));
  }
  l.lfEscapement = request.lfEscapement;
  l.lfOrientation = request.lfOrientation;
  lstrcpyn(l.lfFaceName, face, LF_FACESIZE);
  // The average width already includes the style's percentage, which the screen gets as character
  // extra instead. At 80 percent a width of 100 was reduced to 80, and 80 * 100 / 80 restores 100.
  if (percent != 100 && percent) l.lfWidth = std::int16_t(l.lfWidth * 100 / percent);
  return l;
}

// On a device with fewer than three colours everything except white is shown black, so coloured
// text stays visible.
void SetScreenTextColor(HDC hdc, COLORREF color) {
  if (FontSelection.monochrome < 0) FontSelection.monochrome = GetDeviceCaps(hdc, NUMCOLORS) < 3 ? 1 : 0;
  COLORREF shown;
  if (FontSelection.monochrome)
    shown = color == kWhite ? kWhite : kDefaultTextColor;
  else
    shown = color ? color : kDefaultTextColor;
  SetTextColorSynced(hdc, shown);
}

// Takes over the font as the current screen font. The new font must already be selected, since the
// old one may be deleted here. A font held by the stack is marked for PopFontState instead, and
// ReleaseFont leaves fonts held by the cache alone.
void ReplaceScreenFont(HFONT font) {
  if (FontSelection.screenFont && FontSelection.screenFont != font) {
    if (OnFontStack(FontSelection.screenFont))
      MarkReplaced(FontSelection.screenFont);
    else
      ReleaseFont(FontSelection.screenFont);
  }
  FontSelection.screenFont = font;
}

// The font a run or a character format asks for, and its colour; false
// when neither is given.
bool FontRequest(const RunState* run, const CharFormat* format, RecordHandle paragraph, HLOCAL style,
                 LOGFONT* request, COLORREF* color) {
  // A run takes precedence over a character format when both are given; paragraph and style are
  // used only for a run.
  if (run) {
    LogFontFromRunState(request, *run, paragraph, style, color);
  } else if (format) {
    LogFontFromCharFormat(request, *format);
    *color = format->color;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// May be ahead of what the device really has selected, until EnsureFormatFontSelected runs.
HFONT PendingFormatFont() { return FontSelection.pending; }
HFONT CurrentScreenFont() { return FontSelection.screenFont; }

bool FormattingForScreen() { return FormatHost.formatForScreen && FormatHost.formatForScreen(); }

// Some devices report the whole height as descent. It is split two to one, so a descent of 12
// becomes ascent 8 and descent 4; metrics with a non-zero ascent are left alone.
void RepairTextMetrics(TEXTMETRIC* tm) {
  if (tm->tmAscent == 0 && tm->tmDescent != 0) {
    int d = tm->tmDescent;
    tm->tmAscent = std::int16_t(d * 2 / 3);
    tm->tmDescent = std::int16_t(d / 3);
  }
}

DeviceFontEntry* FindDeviceFace(const char* face) { return FindDeviceFontEntry(face); }

BOOL IsSentenceEnd(BYTE c) { return c == '!' || c == '.' || c == ':' || c == '?'; }
BOOL IsSentenceEndOrCloser(BYTE c) {
  return IsSentenceEnd(c) || c == '"' || c == '\'' || c == ')' || c == 146 || c == 148;
}

// Reads size, family and face, and colour, separated by commas, up to a zero or the closing
// bracket. In "240,BHelv,255,0,0" the height becomes -240, B is 66 and gives the family byte 34,
// the face is Helv and the colour red. A field left out keeps what the caller put into font and
// color, so both must be filled in beforehand.
void ParseFontCode(LOGFONT* font, const char* code, COLORREF* color) {
  auto end = [](char c) { return c == 0 || c == char(kBracketClose); };
  const char* p = code;
  // Size.
  int size = 0;
  bool haveSize = false;
  while (*p >= '0' && *p <= '9') size = size * 10 + (*p++ - '0'), haveSize = true;
  // A size of zero counts as no size. The height is negative because the code gives a character
  // height, not a cell height.
  if (haveSize && size > 0) font->lfHeight = std::int16_t(-size);
  if (*p != ',') return;
  ++p;
  // Family byte + 32, directly followed by the face.
  if (!end(*p) && *p != ',') {
    font->lfPitchAndFamily = BYTE(BYTE(*p) - 32);
    ++p;
    char face[LF_FACESIZE] = {};
    int n = 0;
    // A name too long for LOGFONT is cut, but its remaining characters are still consumed so that
    // the colour after it is found.
    while (!end(*p) && *p != ',') {
      if (n < LF_FACESIZE - 1) face[n++] = *p;
      ++p;
    }
    // A family byte without a name keeps the former face. The whole zero-filled buffer is copied,
    // so nothing of a longer former name remains behind the new one.
    if (n) std::memcpy(font->lfFaceName, face, LF_FACESIZE);
  }
  if (*p != ',') return;
  ++p;
  int rgb[3];
  // The colour counts only when all three parts are present; an incomplete one returns early with
  // the caller's colour unchanged.
  for (int i = 0; i < 3; ++i) {
    if (end(*p) || !(*p >= '0' && *p <= '9')) return;
    rgb[i] = 0;
    while (*p >= '0' && *p <= '9') rgb[i] = rgb[i] * 10 + (*p++ - '0');
    if (i < 2) {
      if (*p != ',') return;
      ++p;
    }
  }
  if (color) *color = RGB(BYTE(rgb[0]), BYTE(rgb[1]), BYTE(rgb[2]));
}

namespace {

// A face the device knows brings its own character set and family. For others the character set is
// 0 and the family follows two bits of the style's attributes, or the last fallback value when
// there is no style.
void CharSetAndFamily(LOGFONT* font, const StyleRecord* s) {
  DeviceFontEntry* e = FindDeviceFace(font->lfFaceName);
  font->lfCharSet = e ? e->charSet : 0;
  if (e) {
    font->lfPitchAndFamily = e->pitchAndFamily;
    return;
  }
  BYTE high = s ? BYTE(s->attributes >> 8) : 0;
  bool roman = high & 0x80, swiss = high & 0x40;
  font->lfPitchAndFamily = roman && swiss ? 18 : roman ? 49 : swiss ? 34 : 1;
}

void ApplyAttributes(LOGFONT* font, WORD bits) {
  font->lfWeight = (bits & kRunBold) ? FW_BOLD : FW_NORMAL;
  font->lfItalic = (bits & kRunItalic) ? 1 : 0;
  font->lfUnderline = (bits & (kRunUnderline | kRunWordUnderline)) ? 1 : 0;
  font->lfStrikeOut = (bits & kRunStrikeOut) ? 1 : 0;
}

}  // namespace

// Builds the request in layers: the style's face, size and colour, then the run's font code over
// them, then the attributes. The reductions come last so that they apply to a size given by the
// code too. Superscript text of 240 becomes 140, and 98 when it is also in small caps.
void LogFontFromRunState(LOGFONT* font, const RunState& run, RecordHandle paragraph, HLOCAL style,
                         COLORREF* color) {
  const StyleRecord* s = StyleOf(style);
  std::memset(font, 0, sizeof *font);
  if (s) std::memcpy(font->lfFaceName, s->face, LF_FACESIZE);
  font->lfFaceName[LF_FACESIZE - 1] = 0;
  // Without a style the size is 240.
  font->lfHeight = std::int16_t(-(s ? int(s->size) : 240));
  CharSetAndFamily(font, s);
  COLORREF c = s ? s->color : 0;
  // A value of -1 means that the run has no font code. Otherwise it is an offset, into the scratch
  // text when there is no paragraph and into the paragraph's text when there is one.
  if (run.font != -1) {
    char code[kCodeTextBytes] = "";
    if (paragraph == kNoRecord) {
      if (Fonts.FontScratchText) lstrcpyn(code, Fonts.FontScratchText + run.font, sizeof code);
    } else if (ParagraphRecord* para = LockParagraph(paragraph)) {
      if (BYTE* text = LockTextBlock(para)) {
        WORD at = WORD(run.font);
        int n = 0;
        // Stops at the paragraph's end, a zero, the closing bracket or a full buffer. Copying lets
        // the text and the paragraph be unlocked before the code is parsed.
        while (at < para->length && text[at] != 0 && text[at] != kBracketClose && n < int(sizeof code) - 1)
          code[n++] = char(text[at++]);
        code[n] = 0;
        UnlockTextBlock(para);
      }
      UnlockParagraph(paragraph, false);
    }
    char before[LF_FACESIZE];
    std::memcpy(before, font->lfFaceName, LF_FACESIZE);
    BYTE pitch = font->lfPitchAndFamily;
    ParseFontCode(font, code, &c);
    // The character set belonged to the style's face, so it is looked up again only when the code
    // named another. The family is left as the code gave it.
    if (std::memcmp(before, font->lfFaceName, LF_FACESIZE) != 0) {
      DeviceFontEntry* e = FindDeviceFace(font->lfFaceName);
      font->lfCharSet = e ? e->charSet : 0;
    }
    (void)pitch;
  }
  ApplyAttributes(font, run.attributes);
  if (run.attributes & (kRunSuperscript | kRunSubscript)) font->lfHeight = std::int16_t(font->lfHeight * 7 / 12);
  if (run.attributes & kRunSmallCaps) font->lfHeight = std::int16_t(font->lfHeight * 7 / 10);
  if (color) *color = c;
}

void LogFontFromCharFormat(LOGFONT* font, const CharFormat& format) {
  std::memset(font, 0, sizeof *font);
  std::memcpy(font->lfFaceName, format.face, LF_FACESIZE);
  font->lfFaceName[LF_FACESIZE - 1] = 0;
  DeviceFontEntry* e = FindDeviceFace(font->lfFaceName);
  font->lfCharSet = e ? e->charSet : 0;
  font->lfPitchAndFamily = format.pitchAndFamily;
  int size = format.size;
  // Only one reduction applies here, small caps first: 240 becomes 168, even when superscript is
  // also set. LogFontFromRunState applies both.
  if (format.attributes & kRunSmallCaps)
    size = size * 7 / 10;
  else if (format.attributes & (kRunSuperscript | kRunSubscript))
    size = size * 7 / 12;
  font->lfHeight = std::int16_t(-size);
  ApplyAttributes(font, format.attributes);
  // Windows counts escapement counterclockwise in tenths of a degree, so the format's rotation is
  // clockwise: 900 becomes 2700. Zero stays zero rather than becoming 3600.
  if (format.rotation) font->lfEscapement = font->lfOrientation = std::int16_t(3600 - format.rotation);
}

// Deletes a font unless a stack level or the cache still holds it, in which case, as for a null
// handle, it returns 0 and changes nothing.
BOOL ReleaseFont(HFONT font) {
  if (!font || OnFontStack(font) || FontCacheHoldsScreenFont(font)) return 0;
  // A pending font that was never selected is about to vanish, so it is forgotten; otherwise
  // EnsureFormatFontSelected would select a deleted handle.
  if (font == FontSelection.pending && font != FontSelection.selected) FontSelection.pending = 0;
  return DeleteObject(font);
}

// Carries out the selection that a cache hit put off. It does nothing without a device, during a
// preview, or when the pending font is already selected.
void EnsureFormatFontSelected() {
  HDC target = FormatTarget();
  if (!target || FontSelection.previewNesting || !FontSelection.pending || FontSelection.pending == FontSelection.selected) return;
  bool shownBefore = FontSelection.errorShown;
  HFONT formerly = FontSelection.selected;
  if (!SelectWithFallback(target, FontSelection.pending, &formerly)) {
    ReportFontError(shownBefore);
    return;
  }
  // The former font has left the device by now and can be deleted, unless a stack level holds it
  // and takes over the deletion.
  if (formerly && formerly != FontSelection.pending) {
    if (OnFontStack(formerly))
      MarkReplaced(formerly);
    else
      DeleteObject(formerly);
  }
  FontSelection.selected = FontSelection.pending;
  // The font now belongs to the selected slot, so it must leave the one whose font the next lookup
  // discards.
  if (FontSelection.cacheHit == FontSelection.pending) FontSelection.cacheHit = 0;
  SetTextCharacterExtraSynced(target, Fonts.FormatCharExtra);
  SendKerning(target);
}

// On the format or printing device the pending font must be selected before measuring, or the
// width would be that of an earlier font. Other devices are measured as they are.
int TextRunWidth(HDC hdc, const char* text, int length) {
  if (hdc == FormatDevice.device || (hdc && hdc == DeviceContexts.PrintingDC)) EnsureFormatFontSelected();
  return LOWORD(GetTextWidth(hdc, text, length));
}

namespace {

// The remembered widths of the font just realised on the format device
// become the front ones.
void NoteKernedFont(const LOGFONT& created, WORD percent, bool failed) {
  // Lowered first, so that every early return makes KernedRunWidth measure directly instead of
  // using another font's widths.
  FontSelection.kernedCurrent = false;
  if (failed || !(Fonts.FontFlags & kFontKernOn) || !FormatDevice.device || !FormatDevice.isInformationContext || DeviceContexts.PrintingDC)
    return;
  LOGFONT key = created;
  std::size_t n = strnlen(key.lfFaceName, LF_FACESIZE);
  // Bytes behind the name's terminator may differ between equal requests. They are cleared because
  // the key compares the raw structure.
  std::memset(key.lfFaceName + n, 0, LF_FACESIZE - n);
  std::string id(reinterpret_cast<const char*>(&key), sizeof key);
  id.append(reinterpret_cast<const char*>(&percent), sizeof percent);
  id.append(reinterpret_cast<const char*>(&Fonts.FormatCharExtra), sizeof Fonts.FormatCharExtra);
  auto it = FontSelection.kerned.begin();
  while (it != FontSelection.kerned.end() && it->font != id) ++it;
  if (it == FontSelection.kerned.end()) {
    // The list is ordered by use, so the last entry is the font realised longest ago.
    if (FontSelection.kerned.size() >= kKernedFonts) FontSelection.kerned.pop_back();
    FontSelection.kerned.insert(FontSelection.kerned.begin(), KernedWidths{std::move(id), {}});
  } else if (it != FontSelection.kerned.begin()) {
    KernedWidths moved = std::move(*it);
    FontSelection.kerned.erase(it);
    FontSelection.kerned.insert(FontSelection.kerned.begin(), std::move(moved));
  }
  FontSelection.kernedCurrent = true;
}

// Measures the piece together with the character before it and subtracts that character alone, so
// the kerning between them counts towards the piece. If "AV" is 110 wide and "A" is 60, the V adds
// 50.
int MeasureAfter(BYTE previous, const char* text, int length) {
  std::string pair(1, char(previous));
  pair.append(text, std::size_t(length));
  HDC dc = FormatDevice.device;
  return TextRunWidth(dc, pair.data(), length + 1) - TextRunWidth(dc, pair.data(), 1);
}

}  // namespace

int KernedRunWidth(BYTE previous, const char* text, int length) {
  if (length <= 0) return 0;
  // Remembered widths hold only for the front font on the information context with kerning on.
  // During previews or printing another font or device answers, so the piece is measured directly.
  bool remembered = FontSelection.kernedCurrent && !FontSelection.kerned.empty() && FontSelection.previewNesting == 0 && !DeviceContexts.PrintingDC &&
                    (Fonts.FontFlags & kFontKernOn);
  if (!remembered) return MeasureAfter(previous, text, length);
  std::string key(1, char(previous));
  key.append(text, std::size_t(length));
  auto& widths = FontSelection.kerned.front().widths;
  if (auto it = widths.find(key); it != widths.end()) return it->second;
  int w = MeasureAfter(previous, text, length);
  if (widths.size() >= kKernedPiecesPerFont) widths.clear();
  widths.emplace(std::move(key), w);
  return w;
}

// Realises a request on the printing or format device and publishes its metrics, face and
// character extra in Fonts. An unchanged run returns early; a cache hit supplies the metrics and
// leaves the new font pending; otherwise the font is selected and its metrics are read from the
// device. Requests from a character format bypass the cache.
void SelectFormatFont(const RunState* run, RecordHandle paragraph, const CharFormat* format, HLOCAL style) {
  HDC target = FormatTarget();
  if (!target) return;
  WORD rotation = format ? format->rotation : 0;
  if (run && !(Fonts.FontFlags & kFontForget) && SameRun(FontSelection.format, *run, style, paragraph, rotation)) {
    // The run is the same but the device needs its settings again, so font, extra, kerning and
    // colour are all set anew without creating a font.
    if (Fonts.FontFlags & kFontReselect) {
      HFONT formerly = FontSelection.selected;
      if (FontSelection.pending && SelectObjectSynced(target, FontSelection.pending)) {
        if (formerly && formerly != FontSelection.pending) ReleaseFont(formerly);
        FontSelection.selected = FontSelection.pending;
      }
      SetTextCharacterExtraSynced(target, Fonts.FormatCharExtra);
      SendKerning(target);
      SetTextColorSynced(target, FontSelection.format.color);
      Fonts.FontFlags &= BYTE(~kFontReselect);
    }
    if (Fonts.FontFlags & kFontRefreshMetrics) RefreshFormatMetrics();
    return;
  }
  bool shownBefore = FontSelection.errorShown;
  LOGFONT request;
  COLORREF color = 0;
  if (!FontRequest(run, format, paragraph, style, &request, &color)) return;
  FontSelection.realising = color;
  // The greek replacement goes into a copy. The cache is searched and filled with the unchanged
  // request, so the same run finds its entry again.
  LOGFONT created = request;
  if (FormattingForScreen() && !DeviceContexts.PrintingDC && DevicePixels(target, request.lfHeight) < kGreekPixels) {
    lstrcpyn(created.lfFaceName, kGreekFace, LF_FACESIZE);
    created.lfCharSet = kGreekCharSet;
    created.lfPitchAndFamily = kGreekPitchAndFamily;
    created.lfWidth = std::int16_t(std::abs(request.lfHeight) / 2);
  }
  HFONT font = CreateFontIndirect(&created);
  WORD percent = WidthPercent(style);
  bool useCache = run && (Fonts.FontFlags & kFontCacheInUse);
  bool hit = false;
  // The last hit's font goes with the next lookup, or with this request.
  if (FontSelection.cacheHit && FontSelection.cacheHit != FontSelection.selected) DeleteObject(FontSelection.cacheHit);
  // The handle just discarded may still be pending. Falling back to the selected font keeps a
  // deleted handle from being selected later.
  if (FontSelection.pending == FontSelection.cacheHit) FontSelection.pending = FontSelection.selected;
  FontSelection.cacheHit = 0;
  if (useCache) {
    hit = LookUpFormatFont(request, percent);
    if (hit) {
      // Selected only when a width must be measured.
      FontSelection.cacheHit = font;
    }
  }
  if (!hit) {
    HFONT formerly = FontSelection.selected;
    if (SelectWithFallback(target, font, &formerly)) {
      if (formerly && formerly != font) {
        if (OnFontStack(formerly))
          MarkReplaced(formerly);
        else
          DeleteObject(formerly);
      }
      FontSelection.selected = font;
    }
    GetTextMetricsSynced(target, &Fonts.FormatMetrics);
    GetTextFaceSynced(target, sizeof Fonts.FormatFace, Fonts.FormatFace);
    // The type is that of the face the device really chose, which may differ from the one
    // requested; an unknown face gives 0.
    DeviceFontEntry* e = FindDeviceFace(Fonts.FormatFace);
    Fonts.FormatFontType = e ? BYTE(e->fontType) : 0;
  }
  Fonts.FormatCharExtra = 0;
  if (percent != 100) {
    // The width percentage is realised as extra space per character: at 80 percent an average
    // width of 100 gives -20, and freshly read metrics are then lowered to 80.
    Fonts.FormatCharExtra = short((int(percent) - 100) * Fonts.FormatMetrics.tmAveCharWidth / 100);
    if (!hit) {
      Fonts.FormatMetrics.tmAveCharWidth = std::int16_t(Fonts.FormatMetrics.tmAveCharWidth + Fonts.FormatCharExtra);
      Fonts.FormatMetrics.tmMaxCharWidth = std::int16_t(Fonts.FormatMetrics.tmMaxCharWidth + Fonts.FormatCharExtra);
    }
  }
  if (!hit) {
    RepairTextMetrics(&Fonts.FormatMetrics);
    // Stored only after the width adjustment and the repair, so the entry holds finished metrics.
    if (useCache) AddFormatFontToCache(request, percent, FontSelection.screenFont);
  }
  Fonts.FontFlags &= BYTE(~kFontRefreshMetrics);
  SetTextCharacterExtraSynced(target, Fonts.FormatCharExtra);
  // Justification left over from a drawn line would otherwise stretch the spaces in the next
  // measurement.
  SetTextJustificationSynced(target, 0, 0);
  FontSelection.pending = font;
  if (run) FontSelection.format.run = *run;
  FontSelection.format.valid = run != nullptr;
  FontSelection.format.style = style;
  FontSelection.format.paragraph = paragraph;
  FontSelection.format.rotation = rotation;
  FontSelection.format.color = color;
  if (DeviceContexts.PrintingDC) SetTextColorSynced(target, color);
  SendKerning(target);
  if (FormatDevice.device && FormatDevice.device != target) SendKerning(FormatDevice.device);
  Fonts.FontFlags &= BYTE(~(kFontReselect | kFontForget));
  // Read before ReportFontError lowers the flag, because widths must not be remembered under a
  // font that could not be selected.
  bool failed = FontSelection.errorShown;
  ReportFontError(shownBefore);
  NoteKernedFont(created, percent, failed);
}

void SelectPrintFont(const RunState* run, RecordHandle paragraph, const CharFormat* format, HLOCAL style) {
  SelectFormatFont(run, paragraph, format, style);
  // What is realised for the printing DC is drawn next: a cache hit's
  // font, otherwise selected only when a width is measured, is selected
  // now, or the text would print in the font of the run before.
  EnsureFormatFontSelected();
  // Printed text is drawn with the very font it is measured in, so both sets of metrics are the
  // same.
  Fonts.ScreenMetrics = Fonts.FormatMetrics;
  Fonts.ScreenUsesFormatMetrics = false;
}

// Chooses the font for a screen DC and sets its metrics, extra, colour and kerning. A complete
// cache entry answers without touching the format device. An entry lacking a screen font gets one
// derived from its metrics when formatting for the screen. Otherwise the format font is realised
// first, and the screen font is matched to the result.
void SelectScreenFont(const RunState* run, RecordHandle paragraph, HDC hdc, HLOCAL style, const CharFormat* format) {
  if (FontSelection.monochrome < 0) FontSelection.monochrome = GetDeviceCaps(hdc, NUMCOLORS) < 3 ? 1 : 0;
  WORD rotation = format ? format->rotation : 0;
  if (run && FontSelection.screen.valid && SameRun(FontSelection.screen, *run, style, paragraph, rotation)) {
    if (Fonts.ScreenUsesFormatMetrics) SelectFormatFont(run, paragraph, nullptr, style);
    // SameRun ignores attributes that do not affect the font, so the run is stored again to keep
    // the others current.
    FontSelection.screen.run = *run;
    return;
  }
  bool shownBefore = FontSelection.errorShown;
  LOGFONT request;
  COLORREF color = 0;
  if (!FontRequest(run, format, paragraph, style, &request, &color)) return;
  WORD percent = WidthPercent(style);
  bool useCache = run && (Fonts.FontFlags & kFontCacheInUse);
  HFONT chosen = 0;
  LockFontCache();
  if (useCache) {
    FontCacheEntry* e = LookUpScreenFont(request, percent);
    if (!e && FormattingForScreen()) {
      // Realising the format font adds the missing entry to the cache, so the second lookup can
      // find it.
      SelectFormatFont(run, paragraph, nullptr, style);
      e = LookUpScreenFont(request, percent);
    }
    if (e && e->screenHandle) {
      Fonts.ScreenMetrics = e->screenMetrics;
      Fonts.FormatMetrics = e->formatMetrics;
      chosen = e->screenHandle;
      // A stored height of zero records that no usable screen size was found and that the format
      // metrics serve instead.
      Fonts.ScreenUsesFormatMetrics = e->screenFont.lfHeight == 0;
    } else if (e && FormattingForScreen()) {
      LOGFONT derived = ScreenRequestFromMetrics(e->formatMetrics, e->face, request, percent, hdc);
      chosen = CreateFontIndirect(&derived);
      e->screenFont = derived;
      // The entry holds this handle from now on, and ReleaseFont will refuse to delete it while it
      // does.
      e->screenHandle = chosen;
      Fonts.FormatMetrics = e->formatMetrics;
      Fonts.ScreenUsesFormatMetrics = false;
      if (chosen && SelectObjectSynced(hdc, chosen)) {
        GetTextMetricsSynced(hdc, &e->screenMetrics);
        RepairTextMetrics(&e->screenMetrics);
      }
      Fonts.ScreenMetrics = e->screenMetrics;
    }
  }
  if (chosen) {
    if (!SelectObjectSynced(hdc, chosen)) {
      SelectObjectSynced(hdc, GetStockObject(DEVICE_DEFAULT_FONT));
      FontSelection.errorShown = true;
      Fonts.ScreenUsesFormatMetrics = true;
    }
    // The format metrics came from the entry without a realisation, so the next SelectFormatFont
    // that finds its run unchanged must refresh them.
    Fonts.FontFlags |= kFontRefreshMetrics;
    if (Fonts.ScreenUsesFormatMetrics) SelectFormatFont(run, paragraph, format, style);
  } else {
    // This has to come first: the screen request below is built from the metrics and face it
    // leaves in Fonts.
    SelectFormatFont(run, paragraph, format, style);
    LOGFONT wanted = ScreenRequestFromMetrics(Fonts.FormatMetrics, Fonts.FormatFace, request, percent, hdc);
    int viewScale = FormatHost.viewScale ? FormatHost.viewScale() : 1440;
    // With a view scale of 1440 this gives 1440 * 31 / 72 = 620, the same as the fixed value used
    // when the layout view is the format device. Smaller device fonts ask for proof quality, the
    // rest for draft.
    int threshold = DeviceContexts.LayoutViewDC == FormatDevice.device ? 620 : int(WORD(viewScale * 31 / 72));
    bool deviceFont = Fonts.FormatFontType & DEVICE_FONTTYPE;
    wanted.lfQuality = (std::abs(request.lfHeight) < threshold && deviceFont) ? PROOF_QUALITY : DRAFT_QUALITY;
    chosen = MatchScreenFont(hdc, &wanted);
    if (!chosen || !SelectObjectSynced(hdc, chosen)) {
      SelectObjectSynced(hdc, GetStockObject(DEVICE_DEFAULT_FONT));
      FontSelection.errorShown = true;
      Fonts.ScreenUsesFormatMetrics = true;
    }
    GetTextMetricsSynced(hdc, &Fonts.ScreenMetrics);
    RepairTextMetrics(&Fonts.ScreenMetrics);
    // MatchScreenFont receives the request by address, and a height of zero afterwards means that
    // the format metrics are to be used for the screen.
    if (wanted.lfHeight == 0) {
      Fonts.ScreenUsesFormatMetrics = true;
    } else if (!FontSelection.errorShown || shownBefore) {
      Fonts.ScreenUsesFormatMetrics = false;
      BalanceScreenMetrics(&Fonts.ScreenMetrics, Fonts.FormatMetrics);
      // The entry was made by SelectFormatFont above and is completed here, only when no new error
      // occurred, so later requests can skip the matching.
      if (useCache) {
        FontCacheEntry* e = LookUpScreenFont(request, percent);
        if (e) {
          // An older handle in the entry is replaced. The current screen font is spared here,
          // because ReplaceScreenFont below decides what becomes of it.
          if (e->screenHandle && e->screenHandle != chosen && e->screenHandle != FontSelection.screenFont) DeleteObject(e->screenHandle);
          e->screenFont = wanted;
          e->screenMetrics = Fonts.ScreenMetrics;
          e->formatMetrics = Fonts.FormatMetrics;
          e->percent = percent;
          e->screenHandle = chosen;
        }
      }
    }
  }
  UnlockFontCache();
  ReplaceScreenFont(chosen);
  Fonts.ScreenCharExtra = 0;
  if (Fonts.ScreenUsesFormatMetrics) {
    Fonts.ScreenMetrics = Fonts.FormatMetrics;
  } else {
    bool bothFixed = !(Fonts.ScreenMetrics.tmPitchAndFamily & 1) && !(Fonts.FormatMetrics.tmPitchAndFamily & 1);
    DWORD win = GetWindowExt(hdc), vp = GetViewportExt(hdc);
    int px = std::abs(MulDivRound(1, std::int16_t(LOWORD(win)), std::int16_t(LOWORD(vp))));
    // Between two fixed-pitch fonts a difference of more than one pixel is made up by extra space.
    // With a pixel of 15, widths of 120 and 100 give an extra of 20, while 110 and 100 give none.
    if (run && bothFixed && Fonts.FormatMetrics.tmAveCharWidth - Fonts.ScreenMetrics.tmAveCharWidth > px)
      Fonts.ScreenCharExtra = short(Fonts.FormatMetrics.tmAveCharWidth - Fonts.ScreenMetrics.tmAveCharWidth);
    if (percent != 100) Fonts.ScreenCharExtra = short(Fonts.ScreenCharExtra + (int(percent) - 100) * Fonts.ScreenMetrics.tmAveCharWidth / 100);
    Fonts.ScreenMetrics.tmAveCharWidth = std::int16_t(Fonts.ScreenMetrics.tmAveCharWidth - Fonts.ScreenCharExtra);
    Fonts.ScreenMetrics.tmMaxCharWidth = std::int16_t(Fonts.ScreenMetrics.tmMaxCharWidth - Fonts.ScreenCharExtra);
    // Taking off the extra can bring a width to zero or below, so both are held at 1 or more.
    if (Fonts.ScreenMetrics.tmAveCharWidth < 1) Fonts.ScreenMetrics.tmAveCharWidth = 1;
    if (Fonts.ScreenMetrics.tmMaxCharWidth < 1) Fonts.ScreenMetrics.tmMaxCharWidth = 1;
  }
  SetTextCharacterExtraSynced(hdc, Fonts.ScreenCharExtra);
  FontSelection.screen.valid = run != nullptr;
  if (run) FontSelection.screen.run = *run;
  FontSelection.screen.style = style;
  FontSelection.screen.paragraph = paragraph;
  FontSelection.screen.color = color;
  FontSelection.screen.rotation = rotation;
  GetTextFaceSynced(hdc, sizeof Fonts.ScreenFace, Fonts.ScreenFace);
  SetScreenTextColor(hdc, color);
  SendKerning(hdc);
  ReportFontError(shownBefore);
}

// The printing DC is tested first, so while printing it gets SelectPrintFont and with it the
// immediate selection that drawing needs.
void SelectRunFont(const RunState& run, RecordHandle paragraph, HDC hdc, HLOCAL style) {
  if (hdc && hdc == DeviceContexts.PrintingDC)
    SelectPrintFont(&run, paragraph, nullptr, style);
  else if (hdc == FormatDevice.device)
    SelectFormatFont(&run, paragraph, nullptr, style);
  else
    SelectScreenFont(&run, paragraph, hdc, style, nullptr);
}

// Nothing is remembered for a format, so each call realises it anew. Returns 1 when the screen had
// to fall back on the format metrics.
int SelectCharFormatFont(const CharFormat* format, HDC hdc) {
  SelectScreenFont(nullptr, kNoRecord, hdc, 0, format);
  return Fonts.ScreenUsesFormatMetrics ? 1 : 0;
}

// Shifts height between ascent and descent towards the format font's baseline without changing
// their sum. With screen ascent 200, leading 20 and descent 30 against a format height of 200 and
// descent 50, room is 30 and shift is -20, so 20 moves and the result is 180 and 50. When both
// differences point the same way nothing moves.
void BalanceScreenMetrics(TEXTMETRIC* s, const TEXTMETRIC& f) {
  int room = s->tmAscent - s->tmInternalLeading - (f.tmHeight - f.tmDescent) - f.tmExternalLeading;
  int shift = s->tmDescent - f.tmDescent;
  if (room > 0 && shift < 0) {
    int m = std::min(room, -shift);
    s->tmAscent = std::int16_t(s->tmAscent - m);
    s->tmDescent = std::int16_t(s->tmDescent + m);
  } else if (room < 0 && shift > 0) {
    int m = std::min(-room, shift);
    s->tmDescent = std::int16_t(s->tmDescent - m);
    s->tmAscent = std::int16_t(s->tmAscent + m);
  }
}

void ResetFontState() {
  FontSelection.format.valid = false;
  FontSelection.screen.valid = false;
  // A new device or kerning decision: no remembered width holds.
  FontSelection.kerned.clear();
  FontSelection.kernedCurrent = false;
  // Stays set until SelectFormatFont has realised a font, and keeps it from taking the early
  // return.
  Fonts.FontFlags |= kFontForget;
  ReleaseCachedScreenFonts();
}

// The current screen font is excepted, because it may still be selected into a DC.
void ReleaseCachedScreenFonts() { ReleaseCachedScreenFontsExcept(FontSelection.screenFont); }

void FreeFontCache() {
  FreeFontCacheBlock(FontSelection.screenFont);
  // A pending font becomes the selected one before the cache-hit slot is cleared, so its handle
  // still has an owner.
  EnsureFormatFontSelected();
  FontSelection.cacheHit = 0;
  ResetFontState();
  Fonts.FontFlags |= kFontCacheFailed;
}

void ProbePairKerning(HDC hdc) {
  Fonts.FontFlags &= BYTE(~(kFontKernSupported | kFontKernSwitchable));
  WORD escape = ENABLEPAIRKERNING;
  if (Escape(hdc, QUERYESCSUPPORT, sizeof escape, &escape, nullptr) > 0) {
    // The escape takes the new state and returns the one before.
    short on = 1, off = 0;
    // Switches kerning on, then off, then back to the former state, and judges by the states
    // returned. If switching off reports 1, kerning did come on and is supported. If the last call
    // reports 0, it also went off and is switchable. A driver that kerns all the time reports 1
    // both times and counts as supported only.
    short previous = short(Escape(hdc, ENABLEPAIRKERNING, sizeof on, &on, nullptr));
    if (Escape(hdc, ENABLEPAIRKERNING, sizeof off, &off, nullptr) == 1) Fonts.FontFlags |= kFontKernSupported;
    if (Escape(hdc, ENABLEPAIRKERNING, sizeof previous, &previous, nullptr) == 0) Fonts.FontFlags |= kFontKernSwitchable;
  }
  ApplyPairKerning();
}

void ApplyPairKerning() {
  // The document's option counts only when the driver can switch kerning. A driver that always
  // kerns is treated as on, so measurement matches its output.
  bool on = (Fonts.FontFlags & kFontKernSupported) &&
            !((Fonts.FontFlags & kFontKernSwitchable) && !(Document.DocumentOptions & kDocKerning));
  bool was = Fonts.FontFlags & kFontKernOn;
  // Kerning and the font cache exclude each other: exactly one of the two flags is set below. With
  // kerning on, KernedRunWidth's remembered widths do the saving instead.
  Fonts.FontFlags &= BYTE(~(kFontKernOn | kFontCacheInUse));
  Fonts.FontFlags |= on ? kFontKernOn : kFontCacheInUse;
  // Widths measured under the other setting no longer hold.
  if (was != on) ResetFontState();
  if (FormatDevice.device) SendKerning(FormatDevice.device);
}

// Changes the text in place. Capitals and small caps win over lower case, which wins over initial
// capitals; small caps are simply capitals here, as the smaller size comes from the font request.
void ConvertCaseForDisplay(char* text, int length, WORD bits, bool atWordStart) {
  if (bits & (kRunUppercase | kRunSmallCaps)) {
    AnsiUpperBuff(text, UINT(length));
  } else if (bits & kRunLowercase) {
    AnsiLowerBuff(text, UINT(length));
  } else if (bits & kRunInitialCaps) {
    // The caller says whether the piece begins a word, since a word may be split between pieces.
    // Any character that is not a letter starts a new one, so "o'neil" becomes "O'Neil".
    bool start = atWordStart;
    for (int i = 0; i < length; ++i) {
      if (IsCharAlpha(text[i])) {
        text[i] = start ? AnsiUpperChar(text[i]) : AnsiLowerChar(text[i]);
        start = false;
      } else {
        start = true;
      }
    }
  }
}

// Keeps the current font from being deleted until the matching PopFontState. At the depth limit
// nothing is stored.
void PushFontState() {
  if (FontSelection.depth >= kFontStackDepth) return;
  FontSelection.stack[FontSelection.depth] = DeviceContexts.PrintingDC ? FontSelection.pending : FontSelection.screenFont;
  FontSelection.replaced &= WORD(~(1u << FontSelection.depth));
  ++FontSelection.depth;
}

void PopFontState(HDC hdc) {
  if (FontSelection.depth == 0) return;
  // Lowered before anything else, so that OnFontStack no longer counts this level when the held
  // font's fate is decided.
  --FontSelection.depth;
  WORD bit = WORD(1u << FontSelection.depth);
  HFONT held = FontSelection.stack[FontSelection.depth];
  FontSelection.stack[FontSelection.depth] = 0;
  if (FontSelection.replaced & bit) {
    // The stock font displaces whatever hdc has selected, as a font still selected there could not
    // be deleted.
    SelectObject(hdc, GetStockObject(DEVICE_DEFAULT_FONT));
    if (DeviceContexts.LayoutViewDC && FontSelection.screenFont) {
      HGDIOBJ displaced = SelectObject(DeviceContexts.LayoutViewDC, FontSelection.screenFont);
      if (displaced && displaced != FontSelection.screenFont && displaced != held && !OnFontStack(displaced)) ReleaseFont(displaced);
    }
    // Deleted only when neither the screen, the format device nor a lower level still uses it.
    if (held && held != FontSelection.screenFont && held != FontSelection.pending && !OnFontStack(held)) DeleteObject(held);
    // The mark passes down, so the next pop also sets up the layout view again.
    if (FontSelection.depth > 0) FontSelection.replaced |= WORD(1u << (FontSelection.depth - 1));
    if (DeviceContexts.LayoutViewDC) {
      SetScreenTextColor(DeviceContexts.LayoutViewDC, FontSelection.screen.color);
      SetTextCharacterExtra(DeviceContexts.LayoutViewDC, Fonts.ScreenCharExtra);
    }
  }
  FontSelection.replaced &= WORD(~bit);
}

// Shows in previewDC what the format device makes of a request, and writes the resulting screen
// request back into font. On success it returns the font displaced from previewDC, leaving the new
// one selected there; 0 means that nothing was selected into it.
HFONT SelectPreviewFont(LOGFONT* font, HDC previewDC, HLOCAL style) {
  HDC device = FormatDevice.device;
  if (FontSelection.previewNesting >= kFontStackDepth) return 0;
  // The caller's EndPreviewFont gives the device back as it was.
  int level = FontSelection.previewNesting++;
  // The level is taken before the checks below, so EndPreviewFont also balances a preview that
  // fails at one of them.
  FontSelection.previewFonts[level] = 0;
  FontSelection.previewSaved[level] = device && SaveDC(device) != 0;
  if (!font || !previewDC || !FontSelection.previewSaved[level]) return 0;
  if (FormattingForScreen()) SetMapMode(device, MM_TWIPS);
  // Kept because font is overwritten with the device's answer, while the quality choice and the
  // failure path need the original height.
  const LOGFONT asked = *font;
  CharSetAndFamily(font, StyleOf(style));
  HFONT made = CreateFontIndirect(font);
  if (!made || !SelectObject(device, made)) {
    if (made) DeleteObject(made);
    EngineReports.tell(EngineReport::kFontOutOfMemory, {});
    return 0;
  }
  FontSelection.previewFonts[level] = made;
  TEXTMETRIC tm;
  GetTextMetrics(device, &tm);
  RepairTextMetrics(&tm);
  char face[LF_FACESIZE + 1] = {};
  GetTextFace(device, sizeof face, face);
  // What the device made of the request is what the preview shows.
  *font = ScreenRequestFromMetrics(tm, face, asked, 100, device);
  DeviceFontEntry* e = FindDeviceFace(face);
  int viewScale = FormatHost.viewScale ? FormatHost.viewScale() : 1440;
  int threshold = DeviceContexts.LayoutViewDC == device ? 620 : int(WORD(viewScale * 31 / 72));
  bool deviceFont = e && (e->fontType & DEVICE_FONTTYPE);
  font->lfQuality = (std::abs(asked.lfHeight) < threshold && deviceFont) ? PROOF_QUALITY : DRAFT_QUALITY;
  if (FormattingForScreen()) lstrcpyn(font->lfFaceName, asked.lfFaceName, LF_FACESIZE);
  HFONT shown = MatchScreenFont(previewDC, font);
  if (!shown || font->lfHeight == 0) {
    if (shown) DeleteObject(shown);
    font->lfHeight = asked.lfHeight;
    return 0;
  }
  return HFONT(SelectObject(previewDC, shown));
}

void EndPreviewFont() {
  if (FontSelection.previewNesting == 0) return;
  HDC device = FormatDevice.device;
  int level = --FontSelection.previewNesting;
  // Restoring takes the preview font out of the device, so it can then be deleted. The -1 refers
  // to the latest saved state, so nested previews must end in reverse order.
  if (device && FontSelection.previewSaved[level]) RestoreDC(device, -1);
  if (FontSelection.previewFonts[level]) DeleteObject(FontSelection.previewFonts[level]);
  FontSelection.previewFonts[level] = 0;
  FontSelection.previewSaved[level] = false;
}

// Reports what the device makes of a style's font without disturbing the current selection. Both
// results are cleared first and stay empty on failure; face needs room for LF_FACESIZE characters.
void GetStyleFontMetrics(HLOCAL style, char* face, TEXTMETRIC* metrics) {
  HDC device = FormatDevice.device;
  if (face) face[0] = 0;
  if (metrics) *metrics = TEXTMETRIC{};
  if (!device) return;
  RunState run;
  RunStateFromStyle(style, &run);
  // Superscript, subscript and small caps are dropped, so the metrics describe the style's full
  // size.
  run.attributes &= kRunBold | kRunItalic | kRunUnderline;
  LOGFONT request;
  COLORREF color = 0;
  LogFontFromRunState(&request, run, kNoRecord, style, &color);
  request.lfStrikeOut = 0;
  HFONT made = CreateFontIndirect(&request);
  if (!made) return;
  int saved = SaveDC(device);
  if (SelectObject(device, made)) {
    if (face) GetTextFace(device, LF_FACESIZE, face);
    if (metrics) {
      GetTextMetrics(device, metrics);
      RepairTextMetrics(metrics);
    }
  }
  // The former font must be back in the device before the temporary one is deleted.
  RestoreDC(device, saved);
  DeleteObject(made);
}

// Works out the height and offset of the caret from the default style. As a side effect the
// style's font becomes the current screen font of hdc.
void DefaultStyleCaretMetrics(HDC hdc) {
  HLOCAL style = DefaultStyle();
  const StyleRecord* s = StyleOf(style);
  if (!hdc || !s) return;
  RunState run;
  RunStateFromStyle(style, &run);
  SelectScreenFont(&run, kNoRecord, hdc, style, nullptr);
  int height = Fonts.ScreenMetrics.tmHeight;
  int drop = 0;
  if (run.attributes & kRunSubscript) drop = Fonts.ScreenMetrics.tmAscent / 2;
  if (s->ruleFlags & kRuleAbove) drop += s->ruleSpacingAbove;
  // Extra line spacing pushes the caret down. For a height of 240, one and a half adds 60 and
  // double adds 120. An explicit spacing of 360 adds half the difference, 60, and one below the
  // height moves the caret up.
  switch (run.lineSpacing) {
    case kLineSpacingSingle: break;
    case kLineSpacingOneAndHalf: drop += height / 4; break;
    case kLineSpacingDouble: drop += height / 2; break;
    default:
      if (run.lineSpacing > 0) drop += (run.lineSpacing - height) / 2;
      break;
  }
  if (s->spacingFlags & kSpacingAlways) drop += s->spaceAbove;
  LineFormat.LineCaretHeight = height;
  LineFormat.LineCaretDrop = drop;
}

void SetCaretFromDefaultStyle() { DefaultStyleCaretMetrics(DeviceContexts.LayoutViewDC); }
