// The picture host: the picture-type registry, the table of loaded picture
// libraries and one driver a library entry point, the stream callbacks the
// libraries read and write their data through, and the snapshot bitmaps
// and files through which pictures are repainted. See docs/view.md.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "picture/piclib.h"
#include "platform/dospath.h"
#include "platform/dosfile.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/types.h"

// ---- Picture-type registry ------------------------------------------------
// One record a picture library type ('I') or graphics import filter ('F');
// the cache file holds a 2-byte count and these records byte for byte.
struct ObjectRegistryRecord {
  char kind;
  WORD commandId;
  char menuText[40];
  char library[13];
  char type[5];
  WORD formats[4];
  WORD capabilities;
} __attribute__((packed));
static_assert(sizeof(ObjectRegistryRecord) == 71);

constexpr char kRegistryCacheName[] = "VLMVISD.ini";
constexpr char kRegistrySection[] = "VLMVISD";
// More records than any WIN.INI of ours lists: a larger cache is damaged.
constexpr int kRegistryMaxRecords = 1024;

struct PictureRegistryState {
  std::vector<ObjectRegistryRecord> records;
  bool built = false;
};
extern PictureRegistryState PictureRegistry;

// Reads the cache beside the program, or builds the registry from WIN.INI
// and writes the cache. 1, or 0 when it could not be built.
int BuildObjectRegistry();
int ReadRegistryCache();
int WriteRegistryCache();
// formats null: none. 0 when the record does not fit (library name above
// 12 characters, type above 4) or memory ran out.
int AddRegistryRecord(char kind, const char* library, const char* type, const WORD* formats);
// The first 'I' record of the library takes the menu entry: 1 when one did.
int SetRegistryMenuEntry(const char* library, const char* menuText, WORD commandId);
void QueryRegistryCapabilities(ObjectRegistryRecord& record);
// A clipboard format name as its id (the five standard names by number,
// any other registered for this session).
WORD ClipboardFormatOfName(const char* name);
void FreeObjectRegistry();
// The first 'I' record of a type (an extension with its dot), or of a
// library; null when none.
const ObjectRegistryRecord* FindRegistryType(const char* type);
const ObjectRegistryRecord* FindRegistryLibrary(const char* library);
// The first 'F' record of a type, null when none.
const ObjectRegistryRecord* FindRegistryFilter(const char* type);

// ---- Library table and protocol -----------------------------------------
struct PictureLibrarySlot {
  HINSTANCE module = 0;
  char name[13] = "";
  WORD capabilities = 0;
  WORD inUse = 0;
  PictureEntries entries;
};
constexpr int kPictureLibrarySlots = 4;

// FrameRecord.pictureState bits.
constexpr WORD kPictureActive = 0x01;
constexpr WORD kPictureOpen = 0x02;
constexpr WORD kPicturePrinterSnapshot = 0x04;
// kPictureOriginFromLibrary (0x08) is the engine's.

// Snapshot modes ("VISDSnapshotSave"): no files, temporary files, files
// kept as side files of the document.
constexpr WORD kSnapshotNoFiles = 0;
constexpr WORD kSnapshotTemporary = 1;
constexpr WORD kSnapshotSideFiles = 2;

struct PictureHostState {
  std::array<PictureLibrarySlot, kPictureLibrarySlots> libraries{};
  // The one file every library's stream callbacks work on.
  char CurrentStreamName[kDosPathMax + 1] = "";
  HFILE CurrentStreamHandle = HFILE_ERROR;
  WORD SnapshotMode = kSnapshotTemporary;
  // A library reported a change (result 11) since the flag was cleared.
  bool PictureChanged = false;
  // Frames whose picture could not be shown, each told once: painted as
  // empty frames until their picture changes.
  std::vector<HLOCAL> FailedFrames;
  // Frames whose picture a library called incompatible (10), taken out
  // after the paint or save that met it.
  std::vector<HLOCAL> PicturesToRemove;
  // While a print job paints (snapshots are per kind of device).
  bool Printing = false;
};
extern PictureHostState PictureHost;

// The frame window's hourglass around a picture's insertion and its
// painting on the screen (the shell fills it).
struct PictureWaitHooks {
  void (*beginWait)() = nullptr;
  void (*endWait)() = nullptr;
};
extern PictureWaitHooks PictureWait;
// Start-up: the registry, the snapshot mode, the table cleared.
void InitPictureObjects();
// Shut-down: every library freed without LibExit, the registry freed.
void ExitPictureObjects();
// For tests: everything forgotten, the libraries freed.
void ResetPictureHost();

// The callbacks handed to every LibActivate.
extern const RazIoProcTable PictureStreamProcs;
// Names the current stream file (closing a file left open).
void SetCurrentStream(const char* name);

int BindPictureLibrary(HLOCAL frame);
PictureLibrarySlot* FindLibrarySlot(const char* name);
int FreePictureLibrary(HLOCAL frame);

WORD CallLibInit(HLOCAL frame);
int CallLibActivate(HLOCAL frame, WORD mode);
int CallLibSize(HLOCAL frame, HDC hdc, RECT* extent, DWORD* origin);
int PaintPicture(HLOCAL frame, HDC hdcRef, HDC hdcTarget, bool report);
int CallLibDuplicate(HLOCAL frame, WORD mode);
int CallLibTerminate(HLOCAL frame);
int CallLibOpen(HLOCAL frame, HWND mainWindow, HWND viewWindow, HDC hdc);
LONG CallLibMessage(HLOCAL frame, HWND mainWindow, HWND viewWindow, HDC hdc, WORD message, WORD wParam,
                    LPARAM lParam);
int CallLibClose(HLOCAL frame, HWND mainWindow, HWND viewWindow, HDC hdc);

// In-place editing. Begin: 1 when the picture is open (0: the view stays
// in layout mode). Pass: a message of the frame or layout window for the
// selected frame's open picture. End: the picture closed, its changes
// kept as the user says ("Save changes to %s?" for its own type, copied
// through a file beside the source and renamed over it), 1 when closed
// cleanly; the library's slot is no longer in use whatever the result.
int BeginPictureEdit(HLOCAL frame, HWND mainWindow, HWND viewWindow, HDC hdc);
LONG PassPictureMessage(HWND mainWindow, HWND viewWindow, WORD message, WORD wParam, LPARAM lParam);
int EndPictureEdit(HLOCAL frame, HWND mainWindow, HWND viewWindow, HDC hdc);
// A library asked for its picture to go (Delete or Cut while editing):
// only the selected frame's picture that is open goes; 1 when it went.
int RemoveSelectedPicture();

// A library's result as the user sees it: 1 for 0 and 11, else its
// message and 0.
int PictureResult(WORD code);
// The message id and help context of a failing code (0 for none).
struct PictureMessage {
  WORD id, help;
};
PictureMessage PictureResultMessage(WORD code);

// The frame's library from its source type, when it names none yet: the
// first 'I' record of that type, else the source converted through the
// first 'F' record's filter into a new data file (the old one replaced
// only once the new one stands) and the library of the type written. 0
// after the message (681 when nothing takes the type), the frame as it was.
int ResolvePictureLibrary(HLOCAL frame);
// The type of the first 'I' record of the frame's library, null for none.
const char* LibraryTypeOfFrame(HLOCAL frame);
// 1 when the source type is that type: the source can take edited data.
int IsNativePictureFile(HLOCAL frame);
// Picture state and both types cleared, the string block, data and
// snapshot gone (a temporary data file of this instance deleted),
// original size in the frame defaults' unit, 100 %, no rotation, origin 0.
void ResetPictureFields(HLOCAL frame);
// A picture's failure to be told: true the first time for the frame,
// which from then on shows empty until its picture changes.
bool NotePictureFailure(HLOCAL frame);
int EnsurePictureData(HLOCAL frame);
int ActivatePicture(HLOCAL frame, WORD mode);
int ReleasePicture(HLOCAL frame);
int SizePicture(HLOCAL frame, HDC hdc, RECT* extent);
void ScalePicture(HLOCAL frame, HDC hdc);
// The width and height of a library's extent whichever way its y runs:
// 32-bit differences, at least 1 each.
void PictureExtentSize(const RECT& extent, long* width, long* height);
// Queries 0..4: scaling, rotation, editing, making empty pictures, direct
// printing; 0 for any other or when the library does not bind.
int HasPictureCapability(HLOCAL frame, int query);
// A picture file put into the frame (Import Graphics): its data made
// from the source, the frame a picture fitted with its proportions. embed:
// the frame keeps no link to the source. 1, or -2 after a failure: a text
// frame is an empty text frame again, a picture frame keeps its picture
// (data file, handle and fields) as it was. A text frame made a picture
// records undo that gives it back.
int InsertPictureFile(HLOCAL frame, const char* source, const char* type, bool embed);
// Whether the frame's picture failed and is shown empty.
bool PictureFailed(HLOCAL frame);
// The picture changed (new data): painting may try it again.
void ForgetPictureFailure(HLOCAL frame);
// Takes out the pictures libraries called incompatible (posted work).
void RemoveFailedPictures();

// ---- Snapshots ------------------------------------------------------------
struct SnapshotHeader {
  WORD magic;
  WORD width;
  WORD height;
  WORD bytesPerLine;
  BYTE bitsPerPixel;
  BYTE planes;
  WORD pixelsPerInchX;
  WORD pixelsPerInchY;
  short windowExtentX;
  short windowExtentY;
} __attribute__((packed));
static_assert(sizeof(SnapshotHeader) == 18);
constexpr WORD kSnapshotMagic = 0x5353;
// A snapshot file larger than this is refused.
constexpr std::uint64_t kSnapshotMaxBits = 256ull << 20;

// A header that the DC can take: the magic, its inch and extent, a size
// within the device, a known pixel form, and rows as long as the width
// needs. fileLength: the whole file's (header included).
bool SnapshotHeaderFits(const SnapshotHeader& header, HDC hdc, std::uint64_t fileLength);

int PaintPictureSnapshot(HLOCAL frame, HDC hdc, bool blit);
void DropPictureSnapshot(HLOCAL frame);
void DropAllSnapshots();
// The snapshot bitmap again from its file; 1 when rebuilt.
int LoadSnapshotFile(HLOCAL frame, HDC hdc);
// A memory DC compatible with hdc with its mapping, extents, background
// colour and mode; 0 on failure.
HDC CreateMatchingDC(HDC hdc);
