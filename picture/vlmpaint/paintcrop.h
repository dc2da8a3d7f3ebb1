// In-place crop editing of a bitmap picture.
#pragma once

#include "picture/piclib.h"

WORD PaintOpen(HGLOBAL data, HWND mainWindow, HWND viewWindow, FrameInfo info);
DWORD PaintMessage(HGLOBAL data, PictureMessageBlock message, FrameInfo info);
WORD PaintClose(HGLOBAL data, HWND mainWindow, HWND viewWindow, FrameInfo info);
