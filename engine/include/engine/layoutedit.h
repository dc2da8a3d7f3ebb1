// A page layout under edit: working copies of the layout and of its header
// and footer geometry, what the edit changed, from which page the document
// must be composed again, and the copies installed into the layout.
#pragma once

#include "engine/document.h"
#include "engine/pageframes.h"  // LayoutRunStart

// PageDescription columnFlags.
constexpr BYTE kColumnBalance = 0x01;
constexpr BYTE kColumnLineBetween = 0x02;
constexpr BYTE kPageBorder = 0x04;

// The working copies (engine records the dialog edits, the layout's own
// untouched until they are installed).
struct LayoutCopies {
  // The layout edited, in the document's list.
  HLOCAL layout = 0;
  // A copy of it: both descriptions, no frames, in no list.
  HLOCAL edited = 0;
  // The header's and the footer's descriptions for right (or all) pages and
  // for left pages (separate sides only). The footer copies' vertical
  // geometry is measured from the page's bottom margin: top less (page
  // height - bottom margin), height the bottom margin.
  HLOCAL headerRight = 0, headerLeft = 0, footerRight = 0, footerLeft = 0;
  // A side without its header or footer frame gets one when the edit is
  // installed (its copy made from a new document's geometry).
  bool madeHeaderRight = false, madeHeaderLeft = false, madeFooterRight = false, madeFooterLeft = false;
};

enum class LayoutEditStatus {
  Ready,
  NoMemory,
  // The layout has no right-page description, or separate sides without a
  // left one: nothing to edit.
  NoDescription,
};

bool HasSeparateSides(const PageLayout* layout);

// The copies of layout; on failure nothing is kept (copies empty).
LayoutEditStatus BeginLayoutEdit(HLOCAL layout, LayoutCopies* copies);
void FreeLayoutCopies(LayoutCopies* copies);

// Margins, column count, options, and each column's bounds and stops.
bool DescriptionDiffers(const PageDescription* edited, const PageDescription* existing);
bool BorderDiffers(const PageDescription* edited, const PageDescription* existing);
bool ColumnRulesDiffer(const PageDescription* edited, const PageDescription* existing);
// Anything of the copies differs from the layout.
bool LayoutEditChanged(const LayoutCopies& copies);

// The layout named like the standard one (run start 1).
bool IsStandardLayout(HLOCAL layout);

// The page composer's state bits the column-balance decision reads: pages
// were composed with the balance setting in force (0x0001), a column
// break stands in the text (0x0200).
constexpr WORD kPaginationComposed = 0x0001;
constexpr WORD kPaginationColumnBreaks = 0x0200;
WORD PaginationFlags();
// The page of the first main-text paragraph that holds a tab character;
// 0 when none does.
WORD FindFirstTabbedPage();

// What applying the copies takes.
struct LayoutApplyPlan {
  // Compose again from this page (0: no page needs composing).
  WORD restartPage = 0;
  // A smaller page: frames are moved back onto it first.
  bool fitFrames = false;
  // Only the shown page is repaired (layout view, nothing recomposed).
  bool repairShown = false;
  bool borderChanged = false;
  bool rulesChanged = false;
  bool refreshRulers = false;
  // Header and footer frames of the shown page's side to lay out again.
  HLOCAL relayHeader = 0, relayFooter = 0;
};
struct LayoutApplyContext {
  // The first page of the layout's run, the page shown, the view.
  WORD runStart = 1;
  WORD shownPage = 1;
  bool draft = false;
  WORD paginationFlags = 0;
  // Asked only when a tab stop changed.
  WORD (*firstTabbedPage)() = &FindFirstTabbedPage;
};
LayoutApplyPlan PlanLayoutApply(const LayoutCopies& copies, const LayoutApplyContext& context);

// The page frames on the layout's pages moved back onto a page of its
// (edited) size, with the layout's own frames; frames on pages of other
// layouts stay.
void FitLayoutPagesFrames(const LayoutCopies& copies);
// The layout and description in force become those of page (after an
// install, for the page shown).
void UseLayoutOfPage(WORD page);
// Undo of the install to come (a level of its own): the layout's state
// and its frames' positions. Call before the frames are fitted.
void RecordLayoutBeforeInstall(const LayoutCopies& copies);
// The copies become the layout's descriptions and its header and footer
// geometry (a missing header or footer frame made); the copies are freed.
// FALSE when memory ran out making a missing frame (the rest installed).
BOOL InstallEditedLayout(LayoutCopies* copies);
