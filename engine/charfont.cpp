// Character fonts: realisation on the formatting device and the screen.
#include "engine/charfont.h"

#include "engine/document.h"
#include "view/dcwrap.h"
#include "view/formatdev.h"

// Holds the font state of the formatting device and the screen in globals and settles whether pair
// kerning is on. ProbePairKerning tests what a device can do and ends in ApplyPairKerning, which
// weighs that against the document's option and tells the formatting device.
BYTE FontFlags = 0;
TEXTMETRIC FormatMetrics{};
char FormatFace[LF_FACESIZE + 1] = "";
BYTE FormatFontType = 0;
TEXTMETRIC ScreenMetrics{};
char ScreenFace[LF_FACESIZE + 1] = "";
bool ScreenUsesFormatMetrics = false;
short FormatCharExtra = 0;
short ScreenCharExtra = 0;
HDC LayoutViewDC = 0;
const char* FontScratchText = nullptr;

bool FormattingForScreen() { return FormatHost.formatForScreen && FormatHost.formatForScreen(); }

void ResetFontState() { FontFlags |= kFontForget; }

void FreeFontCache() {
  ResetFontState();
  FontFlags |= kFontCacheFailed;
}

void ProbePairKerning(HDC hdc) {
  FontFlags &= BYTE(~(kFontKernSupported | kFontKernSwitchable));
  WORD escape = ENABLEPAIRKERNING;
  if (Escape(hdc, QUERYESCSUPPORT, sizeof escape, &escape, nullptr) > 0) {
    // The escape takes the new state and returns the one before.
    short on = 1, off = 0;
    short previous = short(Escape(hdc, ENABLEPAIRKERNING, sizeof on, &on, nullptr));
    // An answer of 1 to switching off shows that switching on had taken hold. Putting the previous
    // state back then answers 0 only if switching off took hold too.
    if (Escape(hdc, ENABLEPAIRKERNING, sizeof off, &off, nullptr) == 1) FontFlags |= kFontKernSupported;
    if (Escape(hdc, ENABLEPAIRKERNING, sizeof previous, &previous, nullptr) == 0) FontFlags |= kFontKernSwitchable;
  }
  ApplyPairKerning();
}

void ApplyPairKerning() {
  // A device that kerns but cannot be switched counts as on, whatever the document's option says.
  bool on = (FontFlags & kFontKernSupported) &&
            !((FontFlags & kFontKernSwitchable) && !(DocumentOptions & kDocKerning));
  FontFlags &= BYTE(~(kFontKernOn | kFontCacheInUse));
  FontFlags |= on ? kFontKernOn : kFontCacheInUse;
  if (FormatDevice.device) {
    short state = on ? 1 : 0;
    Escape(FormatDevice.device, ENABLEPAIRKERNING, sizeof state, &state, nullptr);
  }
}
