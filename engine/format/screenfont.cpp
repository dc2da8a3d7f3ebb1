// Choosing the screen font for a font laid out on the formatting device.
#include "engine/screenfont.h"

#include <cstdlib>
#include <cstring>

#include "engine/charfont.h"
#include "services/swapstore.h"
#include <string>

#include "platform/dosfile.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/timever.h"
#include "services/launcher.h"
#include "services/messages.h"

namespace {

// Kept between calls. List is a moveable global block holding a WORD count followed directly by
// that many ScreenFontEntry records. A ViewFontScale of -1 means the profile has not been read
// yet.
struct ScreenFontListState {
  HGLOBAL List = 0;
  int ViewFontScale = -1;
};
ScreenFontListState ScreenFontList{};
constexpr int kGreekHeight = 6;

struct ListBuild {
  HDC ic;
  FONTENUMPROC allFonts;
  WORD count;
  bool stopped;
  bool faceDone;  // a face of character set 38 that is not the greeking face
};

// Stops after LF_FACESIZE bytes, so a name filling the whole field needs no terminator. Case
// counts.
bool SameFace(const char* a, const char* b) { return std::strncmp(a, b, LF_FACESIZE) == 0; }

void MakeGreekRequest(LOGFONT& l) {
  lstrcpyn(l.lfFaceName, kGreekFace, LF_FACESIZE);
  l.lfCharSet = kGreekCharSet;
  l.lfPitchAndFamily = kGreekPitchAndFamily;
}

struct Best {
  const ScreenFontEntry* entry = nullptr;
  DWORD score = 0xFFFFFFFF;
  int heightFactor = 1, widthFactor = 1, scaledEm = 0;
  WORD flags = 0;
};

// A negative lfHeight asks for the em height, a positive one for the cell height, so the candidate
// is measured in the same terms.
int CandidateHeight(const LOGFONT& l, const ScreenFontEntry& e) {
  return l.lfHeight < 0 ? e.emHeight : e.font.lfHeight;
}

// The size tests of a raster candidate, with its factors; the weight
// allowance widens the candidate by one pixel when it is lighter.
bool PassesSizeTests(const LOGFONT& l, const ScreenFontEntry& e, int hf, int wf, bool weightAllowance) {
  if (SizeTooLarge(std::abs(l.lfHeight), CandidateHeight(l, e) * hf)) return false;
  // Width 10 wanted from a lighter face 10 wide is tested as 11 and fails, since 10/1 is below 14.
  int width = e.font.lfWidth * wf + (weightAllowance && e.font.lfWeight < l.lfWeight ? 1 : 0);
  return !SizeTooLarge(l.lfWidth, width);
}

// Lowers best in place, so the score passed in is a ceiling to beat. Pass 0 takes entries of the
// requested face and pass 1 raster entries of other faces; greekOnly goes by character set alone
// and ignores pass.
void ScoreEntries(const LOGFONT& l, const ScreenFontEntry* entries, WORD count, Best& best, int pass,
                  bool greekOnly) {
  for (WORD i = 0; i < count; ++i) {
    const ScreenFontEntry& e = entries[i];
    bool sameFace = SameFace(e.font.lfFaceName, l.lfFaceName);
    bool raster = e.fontType & RASTER_FONTTYPE;
    if (greekOnly) {
      if (e.font.lfCharSet != kGreekCharSet) continue;
    } else if (pass == 0 ? !sameFace : (sameFace || !raster)) {
      continue;
    }
    int hf = 1, wf = 1, em = 0;
    WORD flags = 0;
    DWORD score = FontMatchPenalty(l, e.font, e.emHeight, e.fontType, &hf, &wf, &em, &flags);
    // On equal scores the earlier entry stays.
    if (score >= best.score) continue;
    if (raster && !PassesSizeTests(l, e, hf, wf, true)) continue;
    best = Best{&e, score, hf, wf, em, flags};
  }
}

// Stricter than the test in ScoreEntries, as the extra pixel for a lighter face is not counted
// here. A scalable font passes at any size.
bool Acceptable(const LOGFONT& l, const Best& b) {
  if (!b.entry) return false;
  if (!(b.entry->fontType & RASTER_FONTTYPE)) return true;
  return PassesSizeTests(l, *b.entry, b.heightFactor, b.widthFactor, false);
}

}  // namespace

// Rounds halves away from zero, so 5/2 gives 3 and -5/2 gives -3. The product is 64 bits wide so
// that it cannot overflow, and a zero divisor gives 0.
int MulDivRound(int a, int b, int c) {
  if (c == 0) return 0;
  long long p = (long long)a * b;
  long long half = std::llabs(c) / 2;
  bool negative = (p < 0) != (c < 0);
  return int((p + (negative ? -half : half) * (c < 0 ? -1 : 1)) / c);
}

// Allows an excess of up to about a fourteenth of the wanted size. For 28 wanted, 30 passes (28/2
// = 14) and 31 does not (28/3 = 9). Below 14 not even one unit of excess passes.
bool SizeTooLarge(int wanted, int candidate) {
  if (wanted >= candidate) return false;
  return unsigned(wanted) / unsigned(candidate - wanted) < 14;
}

// Picks the whole multiple of have nearest to want, capped at maxFactor, then steps down while the
// result is too large. The weights are those FontMatchPenalty charges for being over or under
// size.
int RasterScaleFactor(int have, int want, int maxFactor, int overshootWeight, int overshootBias,
                      int shortfallWeight) {
  if (have <= 0 || want <= have) return 1;
  int n = int((unsigned(want) + unsigned(have) / 2) / unsigned(have));
  if (n > maxFactor) n = maxFactor;
  if (n > 1 && SizeTooLarge(want, have * n)) {
    while (n > 1 && SizeTooLarge(want, have * n)) --n;
    return n;
  }
  // With the height weights, a 4 pixel font wanted at 8 stays at factor 1 (600 >= 4 * 150), while
  // a 5 pixel font wanted at 10 is doubled (600 < 5 * 150).
  if (n > 1 && (have * n - want) * overshootWeight + overshootBias >= (want - have * (n - 1)) * shortfallWeight)
    return n - 1;
  return n;
}

// Lower is better. Mismatches of character set, pitch, family and face cost thousands and normally
// outweigh size and style. Each one also sets a flag, which lets MatchScreenFont take that cost
// off again.
DWORD FontMatchPenalty(const LOGFONT& r, const LOGFONT& c, int candidateEm, WORD fontType, int* heightFactor,
                       int* widthFactor, int* scaledEm, WORD* flags) {
  DWORD score = 0;
  WORD f = 0;
  if (r.lfCharSet != c.lfCharSet) score += 65000, f |= kPenaltyCharSet;
  int rPitch = r.lfPitchAndFamily & 3, cPitch = c.lfPitchAndFamily & 3;
  if (rPitch && rPitch != cPitch) {
    if (rPitch == VARIABLE_PITCH)
      score += 350, f |= kPenaltyVariablePitch;
    else
      score += 15000, f |= kPenaltyFixedPitch;
  }
  if (!SameFace(r.lfFaceName, c.lfFaceName)) score += 10000, f |= kPenaltyFace;
  int rFamily = r.lfPitchAndFamily & 0xF0, cFamily = c.lfPitchAndFamily & 0xF0;
  if (rFamily && rFamily != cFamily) {
    if (cFamily)
      score += 9000, f |= kPenaltyFamily;
    else
      score += 8000, f |= kPenaltyFamilyUnknown;
  }
  int want, have;
  if (r.lfHeight > 0) {
    want = r.lfHeight;
    have = c.lfHeight;
  } else {
    // A height of 0 is scored as if 240 had been asked for.
    want = r.lfHeight == 0 ? 240 : -r.lfHeight;
    have = candidateEm;
  }
  *scaledEm = candidateEm;
  *heightFactor = *widthFactor = 1;
  if (fontType & RASTER_FONTTYPE) {
    // Proof quality rules out stretching a raster font, so both factors stay 1.
    bool proof = r.lfQuality == PROOF_QUALITY;
    int hf = proof ? 1 : RasterScaleFactor(have, want, 8, 150, 600, 150);
    int wantWidth = r.lfWidth;
    // Leaves one pixel for the widening of a lighter face that has to be emboldened.
    if (c.lfWeight < r.lfWeight && r.lfWidth > 1) --wantWidth;
    int wf = proof ? 1 : RasterScaleFactor(c.lfWidth, wantWidth, 5, 50, 200, 50);
    // The low byte of GetVersion is the major Windows version; under version 2 both directions get
    // the smaller factor.
    if ((GetVersion() & 0xFF) == 2) hf = wf = std::min(hf, wf);
    int scaled = have * hf;
    // Too large costs four units more than too small by the same amount: 2 over is 900, 2 under is
    // 300.
    score += scaled > want ? DWORD(150 * (scaled - want + 4)) : DWORD(150 * (want - scaled));
    *scaledEm = candidateEm * hf;
    int scaledWidth = c.lfWidth * wf;
    score += scaledWidth > wantWidth ? DWORD(50 * (scaledWidth - wantWidth + 4)) : DWORD(50 * (wantWidth - scaledWidth));
    if (hf != 1 || wf != 1) {
      // Stretching has its own price, higher when uneven: factors 3 and 2 add 50 + 600 + 500 =
      // 1150.
      score += 50;
      if (hf != wf) score += DWORD(4 * (100 * std::max(hf, wf) / std::min(hf, wf)));
      score += DWORD(100 * (hf + wf));
    }
    *heightFactor = hf;
    *widthFactor = wf;
  } else {
    score += want > have ? DWORD(2 * (want - have)) : DWORD(have - want);
  }
  int rWeight = r.lfWeight ? r.lfWeight : FW_NORMAL;
  // Regular (400) against bold (700) costs 90.
  score += DWORD(3 * std::abs(rWeight - c.lfWeight) / 10);
  if (bool(r.lfItalic) != bool(c.lfItalic)) score += 4;
  if (bool(r.lfUnderline) != bool(c.lfUnderline)) score += 3;
  if (bool(r.lfStrikeOut) != bool(c.lfStrikeOut)) score += 3;
  *flags = f;
  return score;
}

// Read from the profile once, held to 25..100 and kept until ForgetViewFontScale.
int GetViewFontScale() {
  if (ScreenFontList.ViewFontScale < 0) {
    int v = GetProfileInt(kProgramSection, "viewfontscale", 100);
    ScreenFontList.ViewFontScale = v > 100 ? 100 : v < 25 ? 25 : v;
  }
  return ScreenFontList.ViewFontScale;
}

void ForgetViewFontScale() { ScreenFontList.ViewFontScale = -1; }

// Appends one entry to the list for each font reported. Returning 0 ends only the current face;
// stopped makes ENUMALLFACES end the outer enumeration too.
int ENUMALLFONTS(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType, LPARAM data) {
  auto* build = reinterpret_cast<ListBuild*>(data);
  if (font->lfCharSet == kGreekCharSet && !SameFace(font->lfFaceName, kGreekFace)) {
    build->faceDone = true;
    return 0;
  }
  // The block grows by one entry per call, so it must be unlocked between calls and its address
  // fetched anew each time.
  DWORD bytes = sizeof(WORD) + DWORD(build->count + 1) * sizeof(ScreenFontEntry);
  if (!GlobalReAlloc(ScreenFontList.List, bytes, GMEM_MOVEABLE)) {
    build->stopped = true;
    return 0;
  }
  auto* base = static_cast<BYTE*>(GlobalLock(ScreenFontList.List));
  if (!base) {
    build->stopped = true;
    return 0;
  }
  auto* entries = reinterpret_cast<ScreenFontEntry*>(base + sizeof(WORD));
  ScreenFontEntry e{WORD(fontType), *font, WORD(metrics->tmHeight - metrics->tmInternalLeading)};
  std::memcpy(&entries[build->count], &e, sizeof e);
  GlobalUnlock(ScreenFontList.List);
  ++build->count;
  return 1;
}

int ENUMALLFACES(const LOGFONT* font, const TEXTMETRIC*, int, LPARAM data) {
  auto* build = reinterpret_cast<ListBuild*>(data);
  char face[LF_FACESIZE + 1] = {};
  // The extra zeroed byte terminates a name that fills all LF_FACESIZE bytes.
  std::memcpy(face, font->lfFaceName, LF_FACESIZE);
  build->faceDone = false;
  EnumFonts(build->ic, face, build->allFonts, data);
  return build->stopped ? 0 : 1;
}

// Must run before the enumeration, or the greeking face would be missing from the list.
void AddGreekingFace() {
  char dir[kDosPathMax + 1];
  GetProgramDirectory(dir);
  if (!dir[0]) return;
  for (const char* name : kGreekFaceFiles) {
    std::string file = std::string(dir) + name;
    if (file.size() <= std::size_t(kDosPathMax) && DosIsFile(file)) AddFontResource(file.c_str());
  }
}

void BuildScreenFontList() {
  AddGreekingFace();
  if (!ScreenFontList.List) ScreenFontList.List = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(WORD));
  else GlobalReAlloc(ScreenFontList.List, sizeof(WORD), GMEM_MOVEABLE);
  if (!ScreenFontList.List) return;
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  if (!ic) return;
  // In MM_TEXT the enumerated sizes are pixels, the unit MatchScreenFont compares in.
  SetMapMode(ic, MM_TEXT);
  FONTENUMPROC faces = MakeProcInstance(&ENUMALLFACES, App.AppInstance);
  FONTENUMPROC fonts = MakeProcInstance(&ENUMALLFONTS, App.AppInstance);
  ListBuild build{ic, fonts, 0, false, false};
  EnumFonts(ic, nullptr, faces, reinterpret_cast<LPARAM>(&build));
  FreeProcInstance(faces);
  FreeProcInstance(fonts);
  // The count goes in last, once the enumeration has stopped moving the block.
  if (auto* count = static_cast<WORD*>(GlobalLock(ScreenFontList.List))) {
    *count = build.count;
    GlobalUnlock(ScreenFontList.List);
  }
  DeleteDC(ic);
}

// Lets Windows drop the list when memory is short; MatchScreenFont then builds it again.
void MakeFontListDiscardable() {
  if (!ScreenFontList.List) return;
  WORD flags = GlobalFlags(ScreenFontList.List);
  if (flags & (GMEM_DISCARDED | GMEM_DISCARDABLE)) return;
  GlobalReAlloc(ScreenFontList.List, 0, GMEM_MODIFY | GMEM_DISCARDABLE);
}

void FreeScreenFontList() {
  if (ScreenFontList.List) GlobalFree(ScreenFontList.List);
  ScreenFontList.List = 0;
}

// Converts the request to pixels, tries the requested face, then other raster faces, then the
// greeking face, and converts the winner back to logical units. The caller owns the returned font.
HFONT MatchScreenFont(HDC hdc, LOGFONT* request) {
  LOGFONT l = *request;
  int scale = GetViewFontScale();
  if (scale != 100) {
    l.lfWidth = std::int16_t(MulDivRound(l.lfWidth, scale, 100));
    l.lfHeight = std::int16_t(MulDivRound(l.lfHeight, scale, 100));
  }
  DWORD vp = GetViewportExt(hdc), win = GetWindowExt(hdc);
  int vpx = std::int16_t(LOWORD(vp)), vpy = std::int16_t(HIWORD(vp));
  int wx = std::int16_t(LOWORD(win)), wy = std::int16_t(HIWORD(win));
  int w = std::abs(MulDivRound(l.lfWidth, vpx, wx));
  int h = std::abs(MulDivRound(l.lfHeight, vpy, wy));
  // A device size that converts back past the logical request is one
  // pixel too large.
  if (w > 0 && std::abs(MulDivRound(w, wx, vpx)) > std::abs(int(l.lfWidth))) --w;
  if (h > 0 && std::abs(MulDivRound(h, wy, vpy)) > std::abs(int(l.lfHeight))) --h;
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  // Kept because w and h lose their signs; it decides between em and cell height.
  bool negative = l.lfHeight < 0;
  // Text under 6 pixels high is matched against the greeking face from the start.
  if (h < kGreekHeight) {
    if ((l.lfPitchAndFamily & 3) == VARIABLE_PITCH && w > 1) --w;
    MakeGreekRequest(l);
    if (w == 1 && l.lfWeight > FW_NORMAL) l.lfWeight = FW_NORMAL;
  }
  l.lfWidth = std::int16_t(w);
  l.lfHeight = std::int16_t(negative ? -h : h);

  WORD flags = ScreenFontList.List ? GlobalFlags(ScreenFontList.List) : GMEM_DISCARDED;
  // A discardable list is made fixed in memory terms before the lock, so that it cannot vanish
  // while entries point into it.
  if (!ScreenFontList.List || (flags & GMEM_DISCARDED)) BuildScreenFontList();
  else if (flags & GMEM_DISCARDABLE) GlobalReAlloc(ScreenFontList.List, 0, GMEM_MODIFY);
  auto* base = ScreenFontList.List ? static_cast<BYTE*>(GlobalLock(ScreenFontList.List)) : nullptr;
  WORD count = 0;
  const ScreenFontEntry* entries = nullptr;
  if (base) {
    std::memcpy(&count, base, sizeof count);
    entries = reinterpret_cast<const ScreenFontEntry*>(base + sizeof(WORD));
  }

  Best best;
  ScoreEntries(l, entries, count, best, 0, false);
  bool done = best.entry && ((!(best.entry->fontType & RASTER_FONTTYPE)) ||
                             (best.score <= 10000 && Acceptable(l, best)));
  if (!done) {
    // Entries of other faces carry the 10000 face penalty, so the rejected same-face entry gets
    // the same handicap before they compete.
    if (best.entry) best.score += 10000;
    ScoreEntries(l, entries, count, best, 1, false);
    done = Acceptable(l, best);
  }
  if (!done) {
    MakeGreekRequest(l);
    // The greeking request no longer differs in set, face, pitch or family, so those costs come
    // off the score it has to beat. With no entry so far the limit stays at its maximum.
    DWORD lowered = best.score;
    if (best.entry) {
      if (best.flags & kPenaltyCharSet) lowered -= 65000;
      if (best.flags & kPenaltyFace) lowered -= 10000;
      if (best.flags & kPenaltyFixedPitch) lowered -= 15000;
      else if (best.flags & kPenaltyVariablePitch) lowered -= 350;
      if (best.flags & kPenaltyFamily) lowered -= 9000;
      else if (best.flags & kPenaltyFamilyUnknown) lowered -= 8000;
    }
    l.lfQuality = PROOF_QUALITY;
    Best greek;
    greek.score = lowered;
    ScoreEntries(l, entries, count, greek, 0, true);
    // If no greeking entry wins, an earlier entry is still used even though it failed the size
    // tests.
    if (greek.entry) best = greek;
  }

  LOGFONT result;
  if (best.entry) {
    std::memcpy(&result, &best.entry->font, sizeof result);
    if (best.entry->fontType & RASTER_FONTTYPE) {
      result.lfWidth = std::int16_t(std::abs(MulDivRound(best.widthFactor * best.entry->font.lfWidth, wx, vpx)));
      result.lfHeight = std::int16_t(-std::abs(MulDivRound(best.scaledEm, wy, vpy)));
      // Draft quality lets GDI stretch a raster font; proof quality keeps it at its real size.
      result.lfQuality = (best.heightFactor != 1 || best.widthFactor != 1) ? DRAFT_QUALITY : PROOF_QUALITY;
    } else {
      result.lfHeight = request->lfHeight;
      result.lfWidth = request->lfWidth;
    }
  } else {
    result = *request;
    // The zero height tells the caller that nothing matched. The copy has to be made first, since
    // the font is still created from the original size.
    request->lfHeight = 0;
  }
  result.lfWeight = request->lfWeight;
  result.lfItalic = request->lfItalic;
  result.lfUnderline = request->lfUnderline;
  result.lfStrikeOut = request->lfStrikeOut;
  result.lfEscapement = request->lfEscapement;
  result.lfOrientation = request->lfOrientation;
  // Only now, as best.entry points into the locked block.
  if (base) GlobalUnlock(ScreenFontList.List);
  return CreateFontIndirect(&result);
}
