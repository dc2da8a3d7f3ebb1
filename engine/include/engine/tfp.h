// Text-frame rectangles: the chains of rectangles into which formatted
// lines flow, one chain for a page's main text, one for its footnote area
// and one for each text frame. Twips from the page's top-left, y down.
#pragma once

#include "engine/document.h"
#include "engine/records.h"
#include "platform/memory.h"

constexpr WORD kTfpMagic = 0x5446;

// Tfp flags.
constexpr BYTE kTfpFootnoteCut = 0x01;
constexpr BYTE kTfpBalanceLowered = 0x02;
constexpr BYTE kTfpBalanced = 0x04;
constexpr BYTE kTfpWidowMove = 0x08;
constexpr BYTE kTfpOrphanMove = 0x10;
constexpr BYTE kTfpRuleMove = 0x20;
constexpr BYTE kTfpFootnoteFull = 0x40;
constexpr BYTE kTfpFootnoteOnly = 0x80;
// Tfp flags 2.
constexpr BYTE kTfpRefitColumns = 0x01;
// The first line of a notation paragraph goes on after the notation
// without its tab.
constexpr BYTE kTfpNoNotationTab = 0x02;
constexpr BYTE kTfpFloatingPlaced = 0x08;

struct Tfp {
  WORD magic;
  short left, top, right, bottom;
  short initialBottom, initialTop;
  short topAdjust;
  BYTE flags, flags2;
  BYTE column;
  BYTE movedLines;
  HLOCAL previous, next;
  RecordHandle firstLine, lastLine;
};
static_assert(sizeof(Tfp) == 28);

// PageDescription column flags.
constexpr BYTE kColumnsBalanced = 0x01;
constexpr BYTE kColumnRule = 0x02;

// The chains of the page being composed or shown, and the formatting
// context: the chain being formatted and the page description in force.
struct FlowRectState {
  HLOCAL PageTfpList = 0;
  HLOCAL FootnoteTfpList = 0;
  // PageTfpList after a reset.
  HLOCAL* CurrentTfpList = nullptr;
  HLOCAL* CurrentPageDescription = nullptr;
  HLOCAL CurrentPageLayout = 0;
  WORD FootnoteCeiling = 0;
  // The text bottom of the description as the last chain built left it.
  WORD DescriptionTextBottom = 0;
};
extern FlowRectState FlowRects;
void ResetFlowRects();

inline Tfp* TfpOf(HLOCAL h) { return NearPtrAs<Tfp>(h); }
// The fatal magic check made wherever a rectangle is placed into or freed.
Tfp* CheckedTfp(HLOCAL h);

int BuildFlowRects(HLOCAL* list, HLOCAL* footnoteArea, WORD page, HLOCAL description, HLOCAL layingOutFrame,
                   bool skipPageFrames, bool withCarriedFootnotes, WORD* footnoteCeiling);
int BuildColumnRects(HLOCAL* list, HLOCAL description, WORD* footnoteCeiling);
int CutRectsAroundFrames(HLOCAL* list, WORD page, HLOCAL layingOutFrame, bool skipPageFrames, WORD* footnoteCeiling,
                         HLOCAL description);
// The frames that cut the chain of the page (or of the frame being laid
// out), in cutting order; a nonzero answer of cut ends the walk with it.
using CuttingFrameProc = int (*)(HLOCAL frame, void* context);
int WalkCuttingFrames(WORD page, HLOCAL layingOutFrame, bool skipPageFrames, CuttingFrameProc cut, void* context);
int CutRectsAroundFrame(HLOCAL* list, HLOCAL frame, HLOCAL layingOutFrame, WORD* footnoteCeiling, HLOCAL description);
// The overlap code of a rectangle against a frame (room above 1, below 2,
// left 4, right 8), with the no-text-beside rule: -1 when the rectangle
// goes, 0 when the frame leaves it alone.
int FrameOverlapCode(int l, int t, int r, int b, const FrameRecord& f);
// The pieces of one of the fifteen cases, in flow order; the count.
int SplitPieces(int code, int l, int t, int r, int b, const FrameRecord& f, short pieces[4][4]);
int SplitRectAroundFrame(int code, HLOCAL* rect, HLOCAL frame);
HLOCAL InsertFlowRectAfter(HLOCAL rect, short left, short top, short right, short bottom);
HLOCAL RemoveFlowRect(HLOCAL* list, HLOCAL rect);
int BuildFootnoteAreaRect(HLOCAL* area, HLOCAL description, bool withCarriedFootnotes, WORD* footnoteCeiling);
void FreeFlowRects(HLOCAL* list);
// The shown page's chains freed: its rectangles and its footnote area.
void FreePageChains();
HLOCAL FindFlowRectBelow(HLOCAL reference, HLOCAL start);
// Frees the lines placed in a rectangle.
void FreeFrameLines(HLOCAL rect);

// Whether a frame takes part in cutting at all.
bool FrameCutsText(const FrameRecord& f);
bool IsHeaderOrFooter(const FrameRecord& f);
