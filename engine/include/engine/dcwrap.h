// Every GDI state call, query and conversion of the views, the line
// formatter and printing goes through these wrappers. During a print job
// pages are drawn on the printer DC while fonts, metrics and coordinate
// conversions stay those of the formatting device: a state change made on
// the printer DC is repeated on the formatting device, a query made on it
// is answered by the formatting device. Other DCs pass straight through.
#pragma once

#include "platform/font.h"
#include "platform/gdi.h"

// The DCs the views and printing draw on, set by them.
struct DeviceContextState {
  // The layout view's DC.
  HDC LayoutViewDC = 0;
  // The DC of the running print job; 0 when no job runs.
  HDC PrintingDC = 0;
};
extern DeviceContextState DeviceContexts;
void ResetDeviceContexts();
// The layout view's DC (0: none).
void SetLayoutViewDC(HDC hdc);
// A print job on hdc: the printing DC and the formatting device (as an
// information context of the printer) until it ends; then neither, and
// the formatting device is opened again when next wanted.
void BeginPrintingOn(HDC hdc);
void EndPrinting();

// State-changing wrappers: the formatting device's result is returned
// when the call was made on both.
int ExcludeClipRectSynced(HDC hdc, int left, int top, int right, int bottom);
int IntersectClipRectSynced(HDC hdc, int left, int top, int right, int bottom);
// The printer DC is restored to its last saved state, the formatting
// device to savedState.
BOOL RestoreDCSynced(HDC hdc, int savedState);
int SaveDCSynced(HDC hdc);
HGDIOBJ SelectObjectSynced(HDC hdc, HGDIOBJ object);
COLORREF SetBkColorSynced(HDC hdc, COLORREF color);
int SetBkModeSynced(HDC hdc, int mode);
int SetMapModeSynced(HDC hdc, int mode);
int SetTextCharacterExtraSynced(HDC hdc, int extra);
COLORREF SetTextColorSynced(HDC hdc, COLORREF color);
int SetTextJustificationSynced(HDC hdc, int extra, int breakCount);
DWORD SetViewportExtSynced(HDC hdc, int x, int y);
DWORD SetViewportOrgSynced(HDC hdc, int x, int y);
DWORD SetWindowExtSynced(HDC hdc, int x, int y);

// Redirecting wrappers: made on the formatting device when hdc is the
// printer DC.
HBITMAP CreateCompatibleBitmapSynced(HDC hdc, int width, int height);
HDC CreateCompatibleDCSynced(HDC hdc);
HBITMAP CreateDiscardableBitmapSynced(HDC hdc, int width, int height);
COLORREF GetBkColorSynced(HDC hdc);
int GetBkModeSynced(HDC hdc);
int GetDeviceCapsSynced(HDC hdc, int index);
int GetMapModeSynced(HDC hdc);
COLORREF GetTextColorSynced(HDC hdc);
int GetTextFaceSynced(HDC hdc, int size, LPSTR face);
BOOL GetTextMetricsSynced(HDC hdc, TEXTMETRIC* metrics);
DWORD GetViewportExtSynced(HDC hdc);
DWORD GetWindowExtSynced(HDC hdc);
BOOL DPtoLPSynced(HDC hdc, POINT* points, int count);
BOOL LPtoDPSynced(HDC hdc, POINT* points, int count);

BOOL IsRectVisible(HDC hdc, const RECT* rect);
// GetTextExtent (width low, height high). On every DC but the formatting
// device, trailing blanks are measured as if they stood inside the text
// (the last non-blank byte is exchanged with the final blank for the
// measurement), whatever a screen font does with blanks at a string's end.
DWORD GetTextWidth(HDC hdc, LPCSTR text, int length);
