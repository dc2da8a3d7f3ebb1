// The device-context wrappers that keep the print job's DC and the
// formatting device in step.
#include "engine/dcwrap.h"

#include <array>
#include <cstring>
#include <vector>

#include "engine/formatdev.h"

// Repeats state changes made on the printer DC on the formatting device, and answers queries about
// the printer DC from the formatting device. The shared state is the pair of handles PrintingDC
// and FormatDevice.device: BeginPrintingOn makes them equal, and mirroring takes effect once the
// formatting device holds another nonzero handle. Setters then go through Synced, queries and
// creators through Redirected, while saves and restores keep a list of level pairs. For any other
// DC those functions make the plain GDI call.
DeviceContextState DeviceContexts{};

void ResetDeviceContexts() { DeviceContexts = DeviceContextState{}; }

void SetLayoutViewDC(HDC hdc) { DeviceContexts.LayoutViewDC = hdc; }

// Both handles start out equal, so IsSyncedPrinter is false and a call on hdc runs once, not twice
// on the same DC.
void BeginPrintingOn(HDC hdc) {
  FormatDevice.device = hdc;
  FormatDevice.isInformationContext = 1;
  DeviceContexts.PrintingDC = hdc;
}

// With both handles at 0 nothing is mirrored or redirected. The DC itself is not deleted here.
void EndPrinting() {
  DeviceContexts.PrintingDC = 0;
  FormatDevice.device = 0;
}

namespace {

// The save levels of the printer DC beside those of the formatting
// device, pair by pair, for the restores of a print job.
struct SavedPair {
  // The level handed back to callers, and so the key by which a restore finds the printer's level.
  int format;
  int printer;
};
struct PrintSaveState {
  std::vector<SavedPair> SavedPairs;
};
PrintSaveState PrintSaves{};

// The printer DC while it differs from the formatting device: the calls
// made on it are repeated there.
bool IsSyncedPrinter(HDC hdc) { return hdc != 0 && hdc == DeviceContexts.PrintingDC && FormatDevice.device != hdc; }

// A null formatting device leaves hdc as it is, so a query on the printer DC still reaches a real
// DC.
HDC Redirected(HDC hdc) {
  return (hdc != 0 && hdc == DeviceContexts.PrintingDC && FormatDevice.device != 0) ? FormatDevice.device : hdc;
}

// The printer is called first and its result dropped; the caller gets the formatting device's
// result. Values such as the previous object or colour therefore agree with what the Redirected
// queries report.
template <class Call>
auto Synced(HDC hdc, Call call) {
  if (IsSyncedPrinter(hdc) && FormatDevice.device != 0) {
    call(hdc);
    return call(FormatDevice.device);
  }
  return call(hdc);
}

}  // namespace

int ExcludeClipRectSynced(HDC hdc, int l, int t, int r, int b) {
  return Synced(hdc, [&](HDC dc) { return ExcludeClipRect(dc, l, t, r, b); });
}
int IntersectClipRectSynced(HDC hdc, int l, int t, int r, int b) {
  return Synced(hdc, [&](HDC dc) { return IntersectClipRect(dc, l, t, r, b); });
}
// savedState is a level of the formatting device, as SaveDCSynced returned it.
BOOL RestoreDCSynced(HDC hdc, int savedState) {
  if (IsSyncedPrinter(hdc) && FormatDevice.device != 0) {
    // The printer goes back to the level it had when the formatting
    // device's state was saved, so that a restore past several saves
    // leaves both at matching levels; the last save when none is known.
    int printerState = -1;
    // Pairs at or above the restored level are dropped, because that restore discards those saves.
    // With pairs (1,3), (2,4), (3,5) and savedState 2, the last two are popped, the printer goes
    // back to 4, and (1,3) stays for a later restore.
    while (!PrintSaves.SavedPairs.empty() && PrintSaves.SavedPairs.back().format >= savedState) {
      if (PrintSaves.SavedPairs.back().format == savedState) printerState = PrintSaves.SavedPairs.back().printer;
      PrintSaves.SavedPairs.pop_back();
    }
    RestoreDC(hdc, printerState);
    return RestoreDC(FormatDevice.device, savedState);
  }
  return RestoreDC(hdc, savedState);
}
int SaveDCSynced(HDC hdc) {
  if (IsSyncedPrinter(hdc) && FormatDevice.device != 0) {
    int printer = SaveDC(hdc);
    int format = SaveDC(FormatDevice.device);
    // SaveDC returns 0 on failure, so a pair is kept only when both saves succeeded. The two
    // levels can differ if one DC had saves of its own before.
    if (printer > 0 && format > 0) PrintSaves.SavedPairs.push_back({format, printer});
    return format;
  }
  return SaveDC(hdc);
}
HGDIOBJ SelectObjectSynced(HDC hdc, HGDIOBJ object) {
  return Synced(hdc, [&](HDC dc) { return SelectObject(dc, object); });
}
COLORREF SetBkColorSynced(HDC hdc, COLORREF c) {
  return Synced(hdc, [&](HDC dc) { return SetBkColor(dc, c); });
}
int SetBkModeSynced(HDC hdc, int mode) {
  return Synced(hdc, [&](HDC dc) { return SetBkMode(dc, mode); });
}
int SetMapModeSynced(HDC hdc, int mode) {
  return Synced(hdc, [&](HDC dc) { return SetMapMode(dc, mode); });
}
int SetTextCharacterExtraSynced(HDC hdc, int extra) {
  return Synced(hdc, [&](HDC dc) { return SetTextCharacterExtra(dc, extra); });
}
COLORREF SetTextColorSynced(HDC hdc, COLORREF c) {
  return Synced(hdc, [&](HDC dc) { return SetTextColor(dc, c); });
}
int SetTextJustificationSynced(HDC hdc, int extra, int breakCount) {
  return Synced(hdc, [&](HDC dc) { return SetTextJustification(dc, extra, breakCount); });
}
DWORD SetViewportExtSynced(HDC hdc, int x, int y) {
  return Synced(hdc, [&](HDC dc) { return SetViewportExt(dc, x, y); });
}
DWORD SetViewportOrgSynced(HDC hdc, int x, int y) {
  return Synced(hdc, [&](HDC dc) { return SetViewportOrg(dc, x, y); });
}
DWORD SetWindowExtSynced(HDC hdc, int x, int y) {
  return Synced(hdc, [&](HDC dc) { return SetWindowExt(dc, x, y); });
}

// From here to LPtoDPSynced the call is made once, on the formatting device while it stands in for
// the printer, so metrics, mapping and compatible objects match the device that layout is computed
// on.
HBITMAP CreateCompatibleBitmapSynced(HDC hdc, int w, int h) { return CreateCompatibleBitmap(Redirected(hdc), w, h); }
HDC CreateCompatibleDCSynced(HDC hdc) { return CreateCompatibleDC(Redirected(hdc)); }
HBITMAP CreateDiscardableBitmapSynced(HDC hdc, int w, int h) { return CreateDiscardableBitmap(Redirected(hdc), w, h); }
COLORREF GetBkColorSynced(HDC hdc) { return GetBkColor(Redirected(hdc)); }
int GetBkModeSynced(HDC hdc) { return GetBkMode(Redirected(hdc)); }
int GetDeviceCapsSynced(HDC hdc, int index) { return GetDeviceCaps(Redirected(hdc), index); }
int GetMapModeSynced(HDC hdc) { return GetMapMode(Redirected(hdc)); }
COLORREF GetTextColorSynced(HDC hdc) { return GetTextColor(Redirected(hdc)); }
int GetTextFaceSynced(HDC hdc, int size, LPSTR face) { return GetTextFace(Redirected(hdc), size, face); }
BOOL GetTextMetricsSynced(HDC hdc, TEXTMETRIC* tm) { return GetTextMetrics(Redirected(hdc), tm); }
DWORD GetViewportExtSynced(HDC hdc) { return GetViewportExt(Redirected(hdc)); }
DWORD GetWindowExtSynced(HDC hdc) { return GetWindowExt(Redirected(hdc)); }
BOOL DPtoLPSynced(HDC hdc, POINT* p, int n) { return DPtoLP(Redirected(hdc), p, n); }
BOOL LPtoDPSynced(HDC hdc, POINT* p, int n) { return LPtoDP(Redirected(hdc), p, n); }

// Not redirected: the rectangle is tested against the clipping region of the very DC passed in.
BOOL IsRectVisible(HDC hdc, const RECT* rect) { return RectVisible(hdc, rect); }

// On a DC other than the formatting device, text ending in a blank is measured with its last
// nonblank moved to the end. "ab" plus two blanks is measured as "a", two blanks, "b": the same
// characters, but no trailing blanks.
DWORD GetTextWidth(HDC hdc, LPCSTR text, int length) {
  if (hdc == FormatDevice.device || length < 2 || text[length - 1] != ' ') return GetTextExtent(hdc, text, length);
  // The search starts before the final blank and stops at index 0, so text made up of blanks alone
  // just swaps two blanks.
  int last = length - 2;
  while (last > 0 && text[last] == ' ') --last;
  // The exchange is made on a copy: the caller's text may be read-only.
  std::array<char, 256> small;
  // Used only for text over 256 characters; shorter runs avoid a heap allocation.
  std::vector<char> large;
  char* copy = small.data();
  if (length > int(small.size())) {
    large.resize(std::size_t(length));
    copy = large.data();
  }
  std::memcpy(copy, text, std::size_t(length));
  std::swap(copy[last], copy[length - 1]);
  return GetTextExtent(hdc, copy, length);
}
