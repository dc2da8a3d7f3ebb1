// In-place crop editing of a metafile picture.
#pragma once

#include "picture/piclib.h"

void WmfCropSetInstance(HINSTANCE instance);
WORD WmfOpen(HGLOBAL data, HWND mainWindow, HWND viewWindow, FrameInfo info);
DWORD WmfMessage(HGLOBAL data, PictureMessageBlock message, FrameInfo info);
WORD WmfClose(HGLOBAL data, HWND mainWindow, HWND viewWindow, FrameInfo info);
