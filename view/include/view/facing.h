// The facing-pages view: a second layout window beside the main one for
// the time of its dialog, the right-hand page of a pair shown in it and
// the page before in the main window, each page fitted whole and centred.
#pragma once

#include "platform/types.h"
#include "platform/window.h"

constexpr WORD kFacingWindowId = 24;
// No page is known to end the text yet.
constexpr WORD kFacingNoLimit = 32767;

struct FacingViewState {
  // The second window; 0 while the view is down.
  HWND Window = 0;
  // Always odd: the right-hand page. The left one is the page before
  // (page 0 before page 1: an empty area).
  WORD PartnerPage = 1;
  // The last page the text reaches, as far as composition found it.
  WORD PageLimit = kFacingNoLimit;
  // A window's paint is running (a message box it shows pumps messages),
  // and the other window asked to be painted meanwhile.
  HWND Painting = 0;
  HWND PaintAfter = 0;
};
extern FacingViewState FacingView;
void ResetFacingView();

// The right-hand page of the pair that holds the page (page 0 counts as 1).
WORD FacingPartnerOf(WORD page);
// The pair after: two pages on, held at the last pair the limit allows
// (the limit when it is odd, else the page after it).
WORD FacingNextPartner(WORD partner, WORD limit);
// The pair before; the first pair stays.
WORD FacingPreviousPartner(WORD partner);

// The second window (class VlmLayoutA, child id 24, visible, clipped by
// its siblings) over the given client rectangle of parent; 0 when it
// could not be made.
HWND CreateFacingWindow(HWND parent, int x, int y, int width, int height);
void DestroyFacingWindow();
// WM_PAINT of either layout window while the facing view is up: its page
// composed when it is not the shown one (the limit lowered when the text
// ends there), fitted, centred, its background and page painted. Always
// validated. A paint asked for while the other window paints (its page
// is the shown one) comes after it.
void PaintFacingWindow(HWND hwnd);
