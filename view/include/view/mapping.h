// The view mapping and the zoom: twips on the screen at the view's scale,
// the conversions between page points and window pixels, and the scale of
// each zoom command.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"

struct PageDescription;
// The page description in force on the shown page; null when none.
const PageDescription* ShownPageDescription();

// The kept view DC with its mapping (made on first use on the layout
// window, or the screen while there is none).
HDC GetViewDC();
// MM_ANISOTROPIC at the view's scale with y up; MM_TWIPS on the
// formatting device, which also gets the view's mapping when text is
// formatted for the screen.
void SetViewMapping(HDC hdc);
// 100 % twips with y up, for previews.
void SetScreenMapping(HDC hdc);
// The same as the engine's proof-quality threshold, so both agree.
WORD QualityLimitForScale(WORD scale);

// The scale of a zoom command at the view's state (Full Page from the
// page size and the client size), always 1..65535.
WORD ScaleForZoom(WORD command, int pageWidth, int pageHeight);
// Full Page: the larger of the two fits with a border of 20 pixels; a
// client of 20 pixels or less counts as 1 pixel.
WORD FullPageScale(int pageWidth, int pageHeight, int clientWidth, int clientHeight, int ppiX, int ppiY);
// 144000 / level, the level held within 10..400.
WORD WorkingScale(int level);

// Applies a scale: the caret taken down, the zoom focus (the caret where
// it shows, else the window's centre) taken, the mapping again, the fonts
// forgotten (and the font cache when formatting for the screen), every
// line of the page and its frames measured again when painted, the origin
// reset and centred on the focus (or on the selected frame), the caret
// made again; text formatted for the screen is composed again.
void SetViewScale(WORD scale);
// Stores the command and applies its scale (Full Page fits the shown page).
void SetZoom(WORD command);
// Full Page: the command before it kept, the shown page fitted.
void FitPageView();
// The origin held within its bounds, the horizontal range and origin
// given to the bar again; Full Page fits again.
void ClampScrollOrigin();
// A window of the facing pages: the scale that shows the shown page whole
// in a client of that size (as Full Page), with its quality limit; lines
// measured at another scale are measured again.
void FitPageZoom(int clientWidth, int clientHeight);
// The origin that centres the shown page in a client of that size, set
// on the DC (the painted origin follows).
void CenterPageInWindow(int clientWidth, int clientHeight, HDC hdc);

// The device origin from the wanted origin, and the DC's viewport origin
// set to its negative, so that logical coordinates are page coordinates
// (x, -y): a page point lands on LPtoDP(x, -y) - D at every origin.
void ApplyScrollOrigin(HDC hdc);
// Page twips (y down) and client pixels, through the view mapping.
POINT PageToClient(int x, int y);
POINT ClientToPage(int x, int y);
// Twips of a number of device pixels at the view's scale.
int PixelsToTwipsX(int pixels);
int PixelsToTwipsY(int pixels);
// Twips rounded to whole pixels: to device units and back.
int RoundToPixelsX(int twips);

// Fills the formatting device's hooks (the view's scale, the screen's
// inch, Display As Printed) from the view.
void InstallFormatHost();
