// The start-up logo: the program's letters and swoosh in its own face and
// four notice lines, drawn straight into the frame window's client area
// before the child windows cover it.
#pragma once

#include "platform/types.h"

constexpr WORD kStrLogoFace = 781;
constexpr WORD kStrLogoNotice = 7811;  // the first of four lines
constexpr const char* kLogoFaceFile = "VLMLOGO.BDF";

// Draws the logo in the middle of the window's client area; the grey is
// darker on the smallest screens (size class below 23).
void DrawStartupLogo(HWND frame, int screenFontSizeClass);
