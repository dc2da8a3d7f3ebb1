// Record function numbers of the Windows metafile format, and what the
// recorder offers the drawing calls.
#pragma once

#include <initializer_list>
#include <vector>

#include "gdi/gdi_internal.h"

namespace gdi {

enum : WORD {
  META_SETBKCOLOR = 0x0201,
  META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103,
  META_SETROP2 = 0x0104,
  META_SETRELABS = 0x0105,
  META_SETPOLYFILLMODE = 0x0106,
  META_SETSTRETCHBLTMODE = 0x0107,
  META_SETTEXTCHAREXTRA = 0x0108,
  META_SETTEXTCOLOR = 0x0209,
  META_SETTEXTJUSTIFICATION = 0x020A,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E,
  META_OFFSETWINDOWORG = 0x020F,
  META_SCALEWINDOWEXT = 0x0410,
  META_OFFSETVIEWPORTORG = 0x0211,
  META_SCALEVIEWPORTEXT = 0x0412,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_EXCLUDECLIPRECT = 0x0415,
  META_INTERSECTCLIPRECT = 0x0416,
  META_ARC = 0x0817,
  META_ELLIPSE = 0x0418,
  META_PIE = 0x081A,
  META_RECTANGLE = 0x041B,
  META_ROUNDRECT = 0x061C,
  META_PATBLT = 0x061D,
  META_SAVEDC = 0x001E,
  META_SETPIXEL = 0x041F,
  META_OFFSETCLIPRGN = 0x0220,
  META_TEXTOUT = 0x0521,
  META_BITBLT = 0x0922,
  META_STRETCHBLT = 0x0B23,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_ESCAPE = 0x0626,
  META_RESTOREDC = 0x0127,
  META_SELECTCLIPREGION = 0x012C,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_CHORD = 0x0830,
  META_EXTTEXTOUT = 0x0A32,
  META_SETDIBTODEV = 0x0D33,
  META_SELECTPALETTE = 0x0234,
  META_REALIZEPALETTE = 0x0035,
  META_ANIMATEPALETTE = 0x0436,
  META_SETPALENTRIES = 0x0037,
  META_RESIZEPALETTE = 0x0139,
  META_POLYPOLYGON = 0x0538,
  META_DIBBITBLT = 0x0940,
  META_DIBSTRETCHBLT = 0x0B41,
  META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_STRETCHDIB = 0x0F43,
  META_DELETEOBJECT = 0x01F0,
  META_CREATEPALETTE = 0x00F7,
  META_CREATEPATTERNBRUSH = 0x01F9,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_CREATEREGION = 0x06FF,
};

bool IsMeta(const Dc* dc);
// Parameters in record order (Win16 put them last argument first).
void MetaRecord(Dc* dc, WORD function, std::initializer_list<int> params);
void MetaRecordWords(Dc* dc, WORD function, const std::vector<WORD>& params);
void MetaRecordText(Dc* dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                    const int* dx);
// SelectPalette on a metafile DC: the palette's creation the first time,
// then its selection. Returns the palette selected before.
HPALETTE MetaSelectPalette(Dc* dc, HPALETTE palette);
// A change to a palette, recorded in every metafile DC it is selected in.
void MetaPaletteChanged(HPALETTE palette, WORD function, const std::vector<WORD>& params);
// A blit on a metafile DC: a pattern blit, or the source's pixels as a DIB.
bool MetaBlit(Dc* dc, int x, int y, int w, int h, Dc* src, int xs, int ys, int ws, int hs, DWORD rop);
HGDIOBJ MetaSelectObject(Dc* dc, HGDIOBJ object);
// SelectClipRgn on a metafile DC: the region (NULL: no clip) is created,
// selected and deleted again in the metafile.
void MetaRecordClipRegion(Dc* dc, const Rects* rects);
// The escapes a metafile keeps (PASSTHROUGH, SETLINECAP, MFCOMMENT).
bool MetaEscapeRecorded(int escape);
// Deleting an object records its deletion in the metafiles that hold it.
void MetaForgetObject(HGDIOBJ object);

}  // namespace gdi
