// Graphics import filters as the picture host uses them: a frame's source
// of a type no picture library takes converted into a placeable metafile
// (or whatever file the filter writes), and the placeable-metafile writer
// that conversions, graphics import and links share. See docs/view.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dosfile.h"
#include "platform/gdi.h"
#include "platform/types.h"

struct ObjectRegistryRecord;

// The exchange with a filter that has "GetFilterInfo": the file to read
// (a word, the type without its dot at 2, the DOS path at 8) and the
// picture it returns.
struct GraphicsFileDescription {
  WORD flags;
  char type[6];
  char path[80];
} __attribute__((packed));
static_assert(offsetof(GraphicsFileDescription, type) == 2);
static_assert(offsetof(GraphicsFileDescription, path) == 8);

struct GraphicsPictureDescription {
  HMETAFILE metafile;
  std::int16_t left, top, right, bottom;
  WORD unitsPerInch;
};

using GetFilterInfoProc = WORD (*)(short version, LPCSTR profile, HGLOBAL* preferences, LPCSTR types);
using GetFilterPrefProc = void (*)(HINSTANCE instance, HWND window, HGLOBAL preferences, WORD mode);
using ImportGrProc = WORD (*)(HDC hdc, GraphicsFileDescription* file, GraphicsPictureDescription* picture,
                              HGLOBAL preferences);
// The entry of ordinal 11 of a filter without "GetFilterInfo": source,
// the file to write, the main window's and the view DC's handles, the
// frame's picture area, and 5 bytes for the type of the file written.
using FilterConvertProc = WORD (*)(LPCSTR source, LPCSTR target, HWND* mainWindow, HDC* viewDc, short left,
                                   short top, short right, short bottom, char* type);
constexpr WORD kFilterConvertOrdinal = 11;

// Writes the 22-byte placeable header (mapping modes 1..6 at offset 4
// with 0xFFEEDDCC at 16, others 0 and 0; the XOR checksum) and the
// metafile's bytes. 1, or 0 for a metafile without bytes, 0 units per
// inch or a short write.
int WritePlaceableMetafile(HFILE file, HMETAFILE metafile, short left, short top, short right, short bottom,
                           WORD unitsPerInch, WORD mapMode);

// A type a filter reported: "." and one to three characters (the buffer's
// fifth byte is never read).
bool FilterTypeSound(const char type[5]);

// The frame's source converted through the filter into a new temporary
// file of this instance (created before the filter writes it). 1 with its
// name and type; 0 after the message, with nothing left behind and the
// frame untouched.
int ConvertThroughFilter(HLOCAL frame, const ObjectRegistryRecord& filter, std::string* written, char type[5]);
