// Reading an Encapsulated PostScript file: the binary header of the DOS
// form (sections checked against the file's size) or plain PostScript,
// and the bounding box from the section's comments.
#pragma once

#include <cstdint>
#include <string>

// The filter's status codes, as the word processor reads them.
constexpr std::uint16_t kEpsConverted = 0;
constexpr std::uint16_t kEpsNoMemory = 1;
constexpr std::uint16_t kEpsWrongType = 2;
constexpr std::uint16_t kEpsNoFile = 3;
constexpr std::uint16_t kEpsReadError = 4;
constexpr std::uint16_t kEpsWriteError = 6;
constexpr std::uint16_t kEpsCannotImport = 7;
constexpr std::uint16_t kEpsTiffPreview = 16;
constexpr std::uint16_t kEpsMetafilePreview = 17;

// The widest side the word processor takes, in twips.
constexpr long kEpsMaxTwips = 32767;

struct EpsSection {
  std::uint32_t offset = 0, length = 0;
};

struct EpsLayout {
  EpsSection postscript, metafile, tiff;
};

// The sections of a file of fileSize bytes whose first bytes are head
// (up to 30): kEpsConverted, or kEpsWrongType for a file that is neither
// form or whose binary header names a section outside the file.
std::uint16_t ReadEpsLayout(const unsigned char* head, std::size_t headBytes, std::uint64_t fileSize,
                            EpsLayout* layout);

struct EpsBox {
  long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The first %%BoundingBox comment of text that gives four numbers
// ("(atend)" and unreadable ones are passed over); reals are widened to
// whole points. False when there is none.
bool FindBoundingBox(const std::string& text, EpsBox* box);

// A box the word processor can size a picture by: x1 > x0, y1 > y0, every
// value 16 bits, and each side within kEpsMaxTwips when counted in twips.
bool BoxUsable(const EpsBox& box);
