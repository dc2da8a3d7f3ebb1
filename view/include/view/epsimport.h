// Graphics import into the selected empty text frame: EPS files through
// the EPS filter "vl_eps.flt" (its bounding box and PostScript section in
// the frame's description, its preview shown by the bitmap or metafile
// library, a placeholder box when it has none), every other type straight
// to the picture host. See docs/view.md "EPS import".
#pragma once

#include <cstdint>

#include "platform/types.h"

// EPS filter statuses that are not failures.
constexpr WORD kEpsNoPreview = 0;
constexpr WORD kEpsTiffPreview = 16;
constexpr WORD kEpsMetafilePreview = 17;
constexpr WORD kEpsConvertOrdinal = 11;
constexpr WORD kEpsCloseOrdinal = 12;
constexpr WORD kStrEpsFilter = 582;     // "vl_eps.flt"
constexpr WORD kMsgEpsNoPreview = 619;  // shown once an import, never while printing

// The EPS filter's convert: the EPS file, an empty temporary file for the
// preview, the main window, the 16 bytes of box and section it fills.
using EpsConvertProc = WORD (*)(LPCSTR eps, LPCSTR preview, HWND* mainWindow, void* block);
using EpsCloseProc = void (*)();

// Import Graphics' file of the filter type letter into the selected frame;
// 'E' is EPS. The import's result (1 success).
int ImportGraphicsFile(const char* file, const char* extension, char typeLetter, bool store);
// The EPS file into frame: 1 (also when only the preview failed: printing
// still works), -8 the filter is missing, -6 no memory for the
// description, -10 the stored copy failed, else the filter status's
// result. A failure leaves the frame as it was. reimport: the frame is an
// EPS frame that lost its description; no copy is stored and no box shown.
int ImportEpsFile(HLOCAL frame, const char* file, bool store, bool reimport);
// The plain metafile made placeable in place: a box of (left, top, width,
// height) at 1440 units an inch. False leaves the metafile as it was.
bool AddPlaceableHeaderToFile(const char* file, int width, int height, int left, int top);
// An EPS frame without its description (a document read back) has it
// made again from its file, the picture shown kept in its place. 1 done.
// Never re-entered for a frame whose re-import is under way.
int ReimportEpsPicture(HLOCAL frame);
struct EpsPictureRecord;
// Whether the file still holds the PostScript section the description
// names where it says: the binary header's section exactly, or for plain
// PostScript a section from 0 within the file. Printing passes nothing
// else through to the printer.
bool EpsSectionMatchesFile(const char* file, const EpsPictureRecord& eps);
// Releases the EPS filter should it still be loaded.
void UnloadEpsFilter();
