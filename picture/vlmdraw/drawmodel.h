// The drawing library's object model: object lists and records kept in a
// private store (a segment with a local heap of its own), their readers
// for the binary and the token text format, and the object block.
#pragma once

#include <cstdint>
#include <type_traits>

#include "picture/piclib.h"
#include "platform/gdi.h"
#include "platform/memory.h"

struct DrawListHeader {
  char magic[2];  // "HV"
  WORD version;   // 257 current, 256 or less older
  WORD last;
  WORD first;
  WORD count;
  WORD reserved;
  std::int16_t left, top, right, bottom;
  WORD totalSize;
} __attribute__((packed));
static_assert(sizeof(DrawListHeader) == 22);

struct DrawObjectHead {
  BYTE kind;
  BYTE flags;
  WORD size;  // head included
  std::int16_t left, top, right, bottom;
  WORD next;
  WORD prev;
} __attribute__((packed));
static_assert(sizeof(DrawObjectHead) == 16);

enum DrawKind : BYTE {
  kKindUnknown = 0,
  kKindLine = 2,
  kKindPerpLine = 3,
  kKindPolyline = 4,
  kKindPolygon = 5,
  kKindRect = 6,
  kKindSquare = 7,
  kKindRndRect = 8,
  kKindRndSquare = 9,
  kKindOval = 10,
  kKindCircle = 11,
  kKindArc = 12,
  kKindText = 13,
  kKindGroup = 14,
  kKindChart = 15,
  kKindMetafile = 16,
  kKindMetafileImage = 17,
};
constexpr BYTE kFlagLinked = 0x40;
constexpr WORD kDrawVersion = 0x0101;
constexpr int kMaxGroupDepth = 32;

// The smallest record of a kind (its fixed part).
WORD MinimumRecordSize(BYTE kind);
// The pen width byte of a kind that has one, 0 for the others.
BYTE PenWidthOf(const BYTE* record);
// True when the counts inside a record fit its size.
bool CountsFit(const BYTE* record);

// Fields of the kinds, offsets from the start of the record.
namespace field {
constexpr int kLineX1 = 16, kLinePenWidth = 24, kLinePenStyle = 26, kLinePenColour = 27;
constexpr int kPolyPenWidth = 16, kPolyPenStyle = 18, kPolyPenColour = 19, kPolyCount = 23, kPolyPoints = 25;
constexpr int kGonWidth = 16, kGonOutline = 18, kGonFore = 22, kGonBack = 26, kGonFill = 30, kGonCount = 40,
              kGonPoints = 42;
constexpr int kBoxLeft = 16, kBoxWidth = 24, kBoxOutline = 26, kBoxFore = 30, kBoxBack = 34, kBoxFill = 38,
              kBoxCornerW = 48, kBoxCornerH = 50;
constexpr int kArcBox = 16, kArcStart = 24, kArcEnd = 28, kArcPenWidth = 32, kArcPenStyle = 33, kArcPenColour = 34;
constexpr int kTextBoxWidth = 20, kTextBoxHeight = 22, kTextFormat = 24, kTextAttributes = 56, kTextSize = 57,
              kTextEscapement = 67, kText = 71;
constexpr int kGroupList = 16;
constexpr int kChartFirst = 16, kChartSecond = 18, kChartTitles = 24, kChartData = 42;
}  // namespace field

template <class T>
T Get(const BYTE* record, int offset) {
  T v;
  __builtin_memcpy(&v, record + offset, sizeof v);
  return v;
}
template <class T>
void Put(BYTE* record, int offset, T v) {
  __builtin_memcpy(record + offset, &v, sizeof v);
}

// ---- Private store ---------------------------------------------------------
// A moveable segment whose local heap holds one drawing; freeing it frees
// the drawing.
HGLOBAL StoreCreate();
void StoreFree(HGLOBAL store);
// A zero-filled record in the store, 0 when it is full.
HLOCAL StoreAlloc(HGLOBAL store, WORD bytes);
void StoreRelease(HGLOBAL store, HLOCAL h);
inline BYTE* RecordOf(HLOCAL h) { return static_cast<BYTE*>(NearPtr(h)); }

// A new empty list (header reset: version 257, total size 22).
HLOCAL ListCreate(HGLOBAL store);
// Links an object at the end of a list, counting and bounding it.
void ListAppend(HLOCAL list, HLOCAL object);
// Frees a list and its objects, nested lists first.
void ListFree(HGLOBAL store, HLOCAL list, int depth = 0);

// Reads a drawing from the current stream into a new top list; a result
// code (the partly read drawing is freed).
WORD ReadDrawing(const RazFileProcs& procs, HGLOBAL store, HLOCAL* top);

struct DrawBlock {
  WORD version;
  WORD active;
  WORD unused;
  WORD newDrawing;
  RazIoProcTable procs;
  HLOCAL topList;
  HGLOBAL store;
  std::int16_t frameLeft, frameTopDown, frameRight, frameBottomDown;
  std::int16_t originX, originYDown;
  WORD cleared;
  DWORD colour;
  BYTE setting;
  BYTE pattern[16];  // fill kind 12: 8 rows of 16 bits
};
static_assert(std::is_trivially_copyable_v<DrawBlock>);

// Paints the top list into the target; the frame and origin come from the
// block.
void PaintDrawing(DrawBlock& b, HDC dcRef, HDC dcTarget, const FrameInfo& info);

WORD DrawInit(WORD hostVersion);
WORD DrawActivate(HGLOBAL data, WORD source, const RazIoProcTable* procs);
WORD DrawSize(HGLOBAL data, HDC dc, RECT* extent, DWORD* origin);
WORD DrawPaint(HGLOBAL data, HDC dcRef, HDC dcTarget, FrameInfo info);
WORD DrawDuplicate(HGLOBAL data, WORD mode);
WORD DrawTerminate(HGLOBAL data);
WORD DrawExit();
