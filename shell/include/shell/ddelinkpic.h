// Picture links: the metafile or bitmap a server sends, written into a
// data file of this instance and made the picture of the link's frame.
#pragma once

#include <string>

#include "platform/types.h"

// A picture written for a frame: its data file, its picture type (".wmf"
// or ".hvp") and its size in twips.
struct LinkPicture {
  std::string file;
  char type[5] = "";
  long width = 0, height = 0;
};

// Bitmaps above this many bytes of bits are refused (message 90).
constexpr std::uint64_t kLinkBitmapLimit = 64ull << 20;
constexpr WORD kMsgNoMemoryForGraphic = 90;

// The picture size in twips of a metafile picture: hundredths of a
// millimetre for the anisotropic and isotropic modes with positive
// extents; negative extents give the proportions only (the larger side
// 4320); zero extents 4320 square; other modes' extents as they stand.
void LinkMetafileSize(short mapMode, short xExt, short yExt, long* width, long* height);
// A CF_METAFILEPICT value as a placeable metafile in a new "RAZ" file;
// false when it cannot be written (nothing is left behind).
bool WriteLinkMetafile(HGLOBAL metafilePict, LinkPicture* out);
// A CF_BITMAP value as a bitmap data file (the "HV" header and the bits)
// in a new "RAZ" file; false after message 90 when it is too large or
// cannot be written.
bool WriteLinkBitmap(HBITMAP bitmap, LinkPicture* out);
// The written picture made the frame's: an old picture released with its
// snapshot and data file, a text frame made a picture frame of the
// picture's own size. False when no library takes the type (the file is
// then deleted and the frame keeps what it had).
bool PutLinkPicture(HLOCAL frame, const LinkPicture& picture);
// Deletes a written picture that will not be used.
void DropLinkPicture(const LinkPicture& picture);
