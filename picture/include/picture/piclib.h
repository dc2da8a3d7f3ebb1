// The picture-object interface: what the word processor and its three
// picture libraries (VLMPAINT.DLL, VLMWMF.DLL, VLMDRAW.DLL) agree on. The
// entry points, the stream callbacks the host hands over, the frame and
// message descriptions passed by value, the result codes and capability
// bits, and the messages the libraries send. See docs/pictures.md.
#pragma once

#include <cstdint>

#include "platform/module.h"
#include "platform/types.h"

// ---- Stream callbacks -------------------------------------------------
// The host's current data file, one stream open at a time. Open and create
// give a file handle, -1 on failure; read and write give the bytes moved
// (a short count at the end of the file, or on a full disk); seek gives the
// new position (origin 0 start, 1 current, 2 end); close gives 0, -1 on
// failure. The message callback is sent synchronously to the host's main
// window and gives its answer.
using RazOpenProc = int (*)();
using RazCreateProc = int (*)();
using RazReadProc = WORD (*)(void* buffer, WORD count);
using RazWriteProc = WORD (*)(const void* buffer, WORD count);
using RazSeekProc = LONG (*)(LONG offset, WORD origin);
using RazCloseProc = int (*)();
using RazMessageProc = LONG (*)(WORD message, WORD wParam, LPARAM lParam);

struct RazIoProcTable {
  RazOpenProc open;
  RazCreateProc create;
  RazReadProc read;
  RazWriteProc write;
  RazSeekProc seek;
  RazCloseProc close;
  RazMessageProc message;
};

// The six file callbacks the libraries keep in their object blocks.
struct RazFileProcs {
  RazOpenProc open;
  RazCreateProc create;
  RazReadProc read;
  RazWriteProc write;
  RazSeekProc seek;
  RazCloseProc close;
};

inline RazFileProcs RazFileProcsOf(const RazIoProcTable& t) {
  return {t.open, t.create, t.read, t.write, t.seek, t.close};
}

// ---- Descriptions passed by value ---------------------------------------
// Coordinates are logical units of the reference context, twips with y
// upward (top greater than bottom).
struct FrameInfo {
  std::int16_t interiorLeft;
  std::int16_t interiorTop;
  std::int16_t interiorRight;
  std::int16_t interiorBottom;
  std::int16_t pictureLeft;
  std::int16_t pictureTop;
  std::int16_t pictureRight;
  std::int16_t pictureBottom;
  WORD rotation;  // degrees, reduced modulo 360 by the libraries
  std::int16_t originX;
  std::int16_t originY;
  WORD scaling;        // low byte the sizing mode, and the flags below
  DWORD background;    // frame colour, RGB
} __attribute__((packed));
static_assert(sizeof(FrameInfo) == 28);

constexpr WORD kScaleOriginal = 0x01;
constexpr WORD kScaleFit = 0x02;
constexpr WORD kScalePercent = 0x04;
constexpr WORD kScaleCustom = 0x08;
constexpr WORD kScaleKeepProportions = 0x10;
constexpr WORD kScaleInvert = 0x2000;
constexpr WORD kScaleMerge = 0x4000;

struct PictureMessageBlock {
  WORD mainWindow;
  WORD viewWindow;
  WORD message;
  WORD wParam;
  DWORD lParam;
} __attribute__((packed));
static_assert(sizeof(PictureMessageBlock) == 12);

// The character format sent with AM_SELECT_FONT and stored in drawing text
// records: the word processor's 45-byte format record, byte for byte.
struct PictureCharFormat {
  char face[32];
  BYTE attributes;  // 0x08: measure each character less the overhang
  WORD size;        // twips
  DWORD color;
  WORD flags;
  WORD unused;
  WORD escapement;  // tenths of a degree
} __attribute__((packed));
static_assert(sizeof(PictureCharFormat) == 45);
constexpr BYTE kCharOverhangEach = 0x08;

// ---- Results, sources, modes, capabilities -------------------------------
enum PictureResult : WORD {
  kPicOk = 0,
  kPicWrongState = 1,
  kPicNoStore = 2,
  kPicNoMemory = 3,
  kPicReadError = 4,
  kPicWriteError = 5,
  kPicNoClipboardPicture = 6,
  kPicCannotOpen = 7,
  kPicNoClipboardBits = 8,
  kPicClipboardLocked = 9,
  kPicIncompatible = 10,
  kPicChanged = 11,  // reserved
  kPicCannotRotate = 12,
  kPicNoRotateMemory = 13,
  kPicNoTempSpace = 14,
  kPicNoTempFile = 15,
  kPicBlitFailed = 16,
};

constexpr WORD kSourceStream = 1;
constexpr WORD kSourceClipboard = 2;
constexpr WORD kSourceRecord = 3;

constexpr WORD kDuplicateToStream = 1;
constexpr WORD kDuplicateOwnFile = 2;

constexpr WORD kHostVersion = 256;

constexpr WORD kCapReserved = 0x01;
constexpr WORD kCapScaling = 0x02;
constexpr WORD kCapRotation = 0x04;
constexpr WORD kCapEditing = 0x08;
constexpr WORD kCapMakeEmpty = 0x10;
constexpr WORD kCapDirectPrint = 0x20;

// Messages: posted to the main window to take the picture out of its
// frame; sent through the message callback to select a format's font into
// a context (wParam the context, lParam a PictureCharFormat*; 0 selected).
constexpr WORD AM_REMOVE_PICTURE = 0xFFFE;
constexpr WORD AM_SELECT_FONT = 0x410;

// ---- Entry points --------------------------------------------------------
// Exported under these names (looked up without regard to case) and the
// ordinals beside them.
using LibInitProc = WORD (*)(WORD hostVersion);
using LibActivateProc = WORD (*)(HGLOBAL data, WORD source, const RazIoProcTable* procs);
using LibSizeProc = WORD (*)(HGLOBAL data, HDC dc, RECT* extent, DWORD* origin);
using LibPaintProc = WORD (*)(HGLOBAL data, HDC dcRef, HDC dcTarget, FrameInfo info);
using LibDuplicateProc = WORD (*)(HGLOBAL data, WORD mode);
using LibOpenProc = WORD (*)(HGLOBAL data, HWND mainWindow, HWND viewWindow, FrameInfo info);
using LibMessageProc = DWORD (*)(HGLOBAL data, PictureMessageBlock message, FrameInfo info);
using LibCloseProc = WORD (*)(HGLOBAL data, HWND mainWindow, HWND viewWindow, FrameInfo info);
using LibTerminateProc = WORD (*)(HGLOBAL data);
using LibExitProc = WORD (*)();

constexpr WORD kOrdLibInit = 1;
constexpr WORD kOrdLibActivate = 2;
constexpr WORD kOrdLibSize = 3;
constexpr WORD kOrdLibPaint = 4;
constexpr WORD kOrdLibDuplicate = 5;
constexpr WORD kOrdLibOpen = 6;
constexpr WORD kOrdLibMessage = 7;
constexpr WORD kOrdLibClose = 8;
constexpr WORD kOrdLibTerminate = 9;
constexpr WORD kOrdLibExit = 10;

constexpr const char kLibInitName[] = "LibInit";
constexpr const char kLibActivateName[] = "LibActivate";
constexpr const char kLibSizeName[] = "LibSize";
constexpr const char kLibPaintName[] = "LibPaint";
constexpr const char kLibDuplicateName[] = "LibDuplicate";
constexpr const char kLibOpenName[] = "LibOpen";
constexpr const char kLibMessageName[] = "LibMessage";
constexpr const char kLibCloseName[] = "LibClose";
constexpr const char kLibTerminateName[] = "LibTerminate";
constexpr const char kLibExitName[] = "LibExit";

// A library's ten entry points as a host calls them, fetched by name; an
// entry the library lacks stays null.
struct PictureEntries {
  LibInitProc init = nullptr;
  LibActivateProc activate = nullptr;
  LibSizeProc size = nullptr;
  LibPaintProc paint = nullptr;
  LibDuplicateProc duplicate = nullptr;
  LibOpenProc open = nullptr;
  LibMessageProc message = nullptr;
  LibCloseProc close = nullptr;
  LibTerminateProc terminate = nullptr;
  LibExitProc exit = nullptr;
};

inline PictureEntries BindPictureEntries(HINSTANCE library) {
  PictureEntries e;
  e.init = GetProcAs<LibInitProc>(library, kLibInitName);
  e.activate = GetProcAs<LibActivateProc>(library, kLibActivateName);
  e.size = GetProcAs<LibSizeProc>(library, kLibSizeName);
  e.paint = GetProcAs<LibPaintProc>(library, kLibPaintName);
  e.duplicate = GetProcAs<LibDuplicateProc>(library, kLibDuplicateName);
  e.open = GetProcAs<LibOpenProc>(library, kLibOpenName);
  e.message = GetProcAs<LibMessageProc>(library, kLibMessageName);
  e.close = GetProcAs<LibCloseProc>(library, kLibCloseName);
  e.terminate = GetProcAs<LibTerminateProc>(library, kLibTerminateName);
  e.exit = GetProcAs<LibExitProc>(library, kLibExitName);
  return e;
}
