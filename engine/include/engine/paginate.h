// Pagination and the page table: pages composed one after another from
// the recorded end state of the page before.
#pragma once

#include "engine/records.h"
#include "engine/shown.h"
#include "engine/story.h"
#include "platform/memory.h"

// The end of page k + 1, where page k + 2 starts.
struct PageRecord {
  RecordHandle mainParagraph;
  WORD mainOffset;
  RunState mainRun;
  WORD mainLength;
  RecordHandle mainRuler;
  WORD mainFootnoteRefs;
  WORD mainFirstFootnote;
  RecordHandle footnoteParagraph;
  WORD footnoteOffset;
  RunState footnoteRun;
  WORD footnoteLength;
  RecordHandle footnoteRuler;
  WORD footnotesReferenced;
  WORD footnotesLaidOut;
  BYTE flags;
  BYTE flags2;
  HLOCAL layout;
  // Carried for the file: from a page's start to its end (the last two
  // cleared at every page end) and into the page table; the composer
  // reads none of them.
  WORD reserved[6];
};
static_assert(sizeof(PageRecord) == 56);

// Page flags.
constexpr BYTE kPageLast = 0x01;
constexpr BYTE kPageNoTextArea = 0x02;
constexpr BYTE kPageForScreen = 0x04;
constexpr BYTE kPageRulerOrdinals = 0x08;
constexpr BYTE kPageFlowRuleEnd = 0x20;
constexpr BYTE kPagePrintStale = 0x40;
constexpr BYTE kPageUnresolved = 0x80;
// Page flags 2.
constexpr BYTE kPageStale = 0x01;
constexpr BYTE kPageEndsAtBreak = 0x02;
constexpr BYTE kPageTextEnded = 0x04;
constexpr BYTE kPageKindMask = 0xE0;
constexpr int kPageKindShift = 5;

enum PageKind : BYTE { kPageOrdinary = 0, kPageAfterText = 1, kPageFootnotesOnly = 4 };

constexpr WORD kMaxPageRecords = 1170;
constexpr WORD kComposeToEnd = 9999;

struct PageStartState {
  RecordHandle mainLine;
  RecordHandle footnoteLine;
  WORD footnotesReferenced;
  WORD footnotesLaidOut;
  BYTE flags, flags2;
  HLOCAL layout;
  WORD reserved[6];  // as PageRecord's
};

// Pagination: where the page composed starts and ends, the page table,
// and what composing the pages found.
struct PaginationState {
  PageStartState CurrentPageStart{kNoRecord, kNoRecord, 0, 0, 0, 0, 0, {}};
  PageStartState CurrentPageEnd{kNoRecord, kNoRecord, 0, 0, 0, 0, 0, {}};
  // The page table: a global block of PageTableCount records.
  HGLOBAL PageTableBlock = 0;
  WORD PageTableCount = 0;
  // Whether the table still matches the text and may be written with the
  // document: set when a page is recorded, cleared by a text change of the
  // draft view, which marks no pages stale.
  bool PageTableValid = false;
  // The footnotes referenced on the pages before the one composed (or
  // shown): what numbering restarted on each page takes off.
  WORD FootnotesOnEarlierPages = 0;
  // Set when CheckTextFits found text that fits on no page.
  bool TextWontFit = false;
  // The page description in force for the page being composed.
  HLOCAL PageDescriptionInForce = 0;
};
extern PaginationState Pagination;
void ResetPagination();
constexpr WORD kFlowWidowOrphan = 0x02;

// The entry of page n's end (index n - 1); null beyond the table.
PageRecord* PageEntry(WORD index);

// The main text becomes the story edited and composed: its stream, the
// page's rectangles and the page description in force.
void UseMainTextContext();

// The formatting context made the main text's for a scope, and given back.
struct MainTextContext : StoryScope {
  MainTextContext();
};

int FormatToPage(WORD page, bool placeCaret, bool rebuild);
// Counts every rebuild of the shown page's chain (never reset): work kept
// across messages on the chain's lines knows when they are gone.
DWORD ShownChainGeneration();

// Where the caret stands after composition (the caret's paragraph and
// offset are the text engine's Selection.CaretParagraph and Selection.CaretOffset): its page
// (0 unknown), line and rectangle on the shown page (-1 and 0 when it is
// not there), page twips, and the x that vertical moves keep.
struct CaretPlace {
  WORD page;
  RecordHandle line;
  HLOCAL rect;
  int x, y;
  bool hidden;
  int rememberedX;
};
extern CaretPlace Caret;
void ResetCaret();
// The top of a line's text: below the paragraph's space above when the
// line counted it (where the caret of the line stands).
int LineTextTop(const LineRecord* line);
// The caret at the first caret position of the chain's first line.
void PlaceCaretAtPageStart();
// The caret's line, rectangle and place on the shown page, or its page.
void LocateCaret();
// Page n composed again, then the pages after it up to the caret's.
int ShowCaretPage(WORD page);
int AdvanceToCaretPage(int status, bool* composed);
short ComposePage(WORD page);
short ComposeRects(bool invalidate);
void LoadPageStartState(WORD page, WORD* startPage, PageStartState* state);
void ResetPageStartState(WORD* startPage, PageStartState* state);
void CopyPageState(PageStartState* dst, const PageStartState* src);
void CapturePageEndState();
void SavePageRecord();
// The page of a main-text position: 1 when found with a consistent table;
// 0 otherwise, with page set to the page to compose from.
int PageOfPosition(RecordHandle paragraph, WORD offset, WORD* page);
int LayoutOfPage(WORD page, HLOCAL* layout, HLOCAL* description, bool fromStartState);
bool IsFirstPageOfLayout(WORD page);
bool IsPaginationComplete();
// Frames placed on a page after page; frames placed or anchored on the
// shown page.
bool HasFramesAfterPage(WORD page);
bool HasFramesOnShownPage();
void MarkPageStale(WORD page);
void MarkPreviousPageStale();
int PageEndPosition(WORD index, RecordHandle* paragraph, WORD* offset);
// Cuts the table back to count entries; 0 frees it.
void TruncatePageTable(WORD count);
// Makes the table count entries long, added entries zero; false when
// memory runs out, the table then as it was. The reader of "[pg]" fills it.
bool SetPageTableCount(WORD count);
int CheckTextFits();
int RectsTooNarrow(HLOCAL chain);
int TextWontFitInRects(HLOCAL description, WORD page);
int TextWontFitOnEmptyPage(HLOCAL description, WORD page);
int TextWontFitInHeight(HLOCAL description, WORD page, int height);
// Frees the page's chains, the scratch lines and the table (document close).
void FreeComposerState();

