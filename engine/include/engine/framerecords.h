// Frame records beyond allocation and freeing: deep copies of frames and
// page descriptions, a frame emptied into an empty text frame, frames
// brought back onto a smaller page, and the geometry of a frame moved or
// resized by its outline (columns, picture rectangle).
#pragma once

#include "engine/document.h"
#include "platform/memory.h"
#include "platform/types.h"

// FrameRecord flags: the frame is too narrow for its columns' margins and
// gaps, which stand collapsed on its left edge.
constexpr DWORD kFrameTooNarrow = 0x00004000;
constexpr DWORD kFramePictureObject = 0x20000000;
constexpr DWORD kFrameEpsPicture = 0x40000000;
constexpr DWORD kFrameReserved28 = 0x10000000;

// A header or footer frame as a new document's default layout has it: its
// description spans the page (12240 wide) from top down to the frame's
// bottom. 0 when memory ran out.
HLOCAL NewLayoutFrame(DWORD flags, short top, short bottom);
// The description with its columns and their tabs; 0 when memory ran out
// (nothing of the copy is left).
HLOCAL CopyPageDescription(HLOCAL source);
// A new frame like source: not linked, no rectangles, no file number; a
// picture's copy has no data, snapshot or temporary files and rebuilds
// from its source file; the text is not copied (the copy has none).
// withGeometry: its own copy of the description. 0 when memory ran out.
HLOCAL CopyFrame(HLOCAL source, bool withGeometry);
// Every frame of the layout's chain freed; the chain empty.
void FreeLayoutFrames(HLOCAL layout);
// The header and footer frames of a chain copied, in order, with their
// text and descriptions, to the end of the chain at *targetHead. 0 when
// memory ran out (the copies made stay on the target's chain).
int CopyHeaderFooterFrames(HLOCAL* targetHead, HLOCAL sourceHead);
// Target becomes a copy of source (its own next link kept): its own
// copies of source's descriptions and, withFrames, of source's header and
// footer frames. Target never shares a record with source: 0 when memory
// ran out, target then an empty layout of source's settings (it may still
// stand in the layout list), source untouched.
int CopyPageLayout(HLOCAL target, HLOCAL source, bool withFrames);
// The frame becomes an empty text frame: picture released (through the
// host's hook), data and string block freed, this instance's temporary
// files deleted, text and rectangles freed, a picture link dropped.
void ReleaseFrameContents(HLOCAL frame);
// The frame moved back onto a page of that size: a left edge beyond the
// page's width comes to 720 twips before its right edge (half the width
// on a page of at most 720), a top beyond its height likewise; columns,
// top margin and bottom (the description's height) move with it.
void FitFrameToPage(WORD pageWidth, WORD pageHeight, HLOCAL frame);
// The page frames on pages firstPage..lastPage (none when lastPage is
// before firstPage), and the layout's frames that are not headers or
// footers: a page size changed for some pages leaves the frames of the
// others where they stand.
void FitFramesToPage(WORD pageWidth, WORD pageHeight, HLOCAL layout, WORD firstPage = 1, WORD lastPage = 0xFFFF);

// The frame's rectangle becomes the outline (left, top, right, bottom in
// page twips, y down) for a drag with that hit code (9 a move, 1..8 the
// handles), its columns following; the old rectangle goes into the
// outline fields. Without undo.
void ApplyDragRect(HLOCAL frame, int hitCode, short left, short top, short right, short bottom);
// The columns grown (or shrunk, change < 0) evenly by change twips in all.
void ResizeColumns(HLOCAL frame, int change);
// The columns laid out anew across the frame: margins, 240-twip gaps.
void LayoutFrameColumns(HLOCAL frame);
// After a resize: the picture rectangle scaled by the width's or the
// height's change, whichever is nearer 100 %; a side of no size gives no
// factor. Custom scaling afterwards.
void RescalePictureToFrame(HLOCAL frame, const RECT& oldRect, const RECT& newRect);
