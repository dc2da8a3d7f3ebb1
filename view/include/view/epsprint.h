// Pictures of Encapsulated PostScript on a PostScript printer: the file's
// own PostScript passed through the driver inside a prologue that maps its
// bounding box onto the frame's picture and clips it to the frame, and an
// epilogue that restores the printer. Elsewhere the preview prints.
#pragma once

#include <cstdint>

#include "engine/document.h"
#include "platform/gdi.h"
#include "platform/memory.h"

#pragma pack(push, 1)
// The picture data of an EPS frame, in the text block of the paragraph
// whose handle is the frame's text.
struct EpsPictureRecord {
  std::int16_t llx, lly, urx, ury;  // the bounding box, points
  std::uint32_t sectionOffset;      // the PostScript section in the file
  std::uint32_t sectionLength;
  char fileName[79];
  std::uint16_t previewKind;        // 1 metafile, 2 TIFF, 4 placeholder
};
#pragma pack(pop)
static_assert(sizeof(EpsPictureRecord) == 97);

constexpr std::uint16_t kEpsPreviewPlaceholder = 0x04;
// The longest PostScript record sent from the file.
constexpr int kEpsChunk = 2047;
constexpr WORD kMsgEpsEmptyBox = 138;

// 1 when the frame's picture was handled here (sent, or nothing is to be
// printed), 0 when the caller prints the preview.
int PrintEpsPicture(HDC hdc, HLOCAL frame);
// The prologue, the file's section and the epilogue for a picture inside
// rect (logical twips of hdc, y up); false when nothing was sent (an empty
// picture or bounding box).
bool SendEpsToPrinter(HDC hdc, const FrameRecord& frame, const EpsPictureRecord& eps, const RECT& rect,
                      bool landscape);
// The file's section in records of at most kEpsChunk bytes.
void PassEpsFile(HDC hdc, const char* fileName, std::uint32_t length, std::uint32_t offset);
// Realises the fonts a %%DocumentFonts line names on hdc.
void LoadEpsFonts(HDC hdc, const char* line);
