// The example page of the page and frame layout dialogs: the page outline
// with the header's, the body's and the footer's columns, the lines
// between the columns and the border around the page, the whole page
// scaled into the control.
#pragma once

#include "engine/document.h"
#include "platform/gdi.h"
#include "platform/window.h"

struct ExamplePage {
  // The description whose size, columns, lines and border are shown.
  const PageDescription* page = nullptr;
  // The header's columns (from its top margin down to its height), and the
  // footer's, whose vertical geometry is measured from the page's bottom
  // margin; either may be missing.
  const PageDescription* header = nullptr;
  const PageDescription* footer = nullptr;
  // The control's background; 0 for a brush of the window colour.
  HBRUSH background = 0;
};

// Paints the example into client of hdc (device units): isotropic, y up,
// a page of no width or height taken as a twip so that it maps at all.
void PaintExamplePage(HDC hdc, const RECT& client, const ExamplePage& example);
// Paints the control at once, unless a paint of it is already pending.
void RefreshExamplePage(HWND control, const ExamplePage& example);
