// Format > Page Layout: dialog 1034 on working copies of the layout in
// force at the shown page (Margins & Columns, also for the header's and
// the footer's geometry; Page; Lines), and the command that installs them
// and composes again from the first page the change affects.
#pragma once

#include "engine/layoutedit.h"
#include "platform/types.h"
#include "platform/window.h"

// The Modify buttons.
constexpr WORD kModifyMargins = 25400;
constexpr WORD kModifyPage = 25401;
constexpr WORD kModifyLines = 25402;
constexpr WORD kModifyHeader = 25403;
constexpr WORD kModifyFooter = 25404;
// Margins & Columns.
constexpr WORD kTopMarginField = 25302;
constexpr WORD kBottomMarginField = 25303;
constexpr WORD kGutterLabel = 25001;
constexpr WORD kMarginSpinDown = 25100;  // ..25104: left, right, top, bottom, gutter
constexpr WORD kMarginSpinUp = 25200;
constexpr WORD kColumnCountButton = 25462;  // ..25469: one to eight
constexpr WORD kColumnBalanceCheck = 25552;
constexpr WORD kSecondPageCheck = 25559;
constexpr WORD kTabTypePicture = 25601;  // ..25604
// Page.
constexpr WORD kPaperSizeButton = 25470;  // ..25476: Letter, Legal, A4, A3, A5, B5, Custom
constexpr WORD kCustomSizeButton = 25476;
constexpr WORD kPageWidthField = 25306;
constexpr WORD kPageHeightField = 25307;
constexpr WORD kPageWidthDown = 25105, kPageWidthUp = 25205;
constexpr WORD kPageHeightDown = 25106, kPageHeightUp = 25206;
constexpr WORD kSizeUnitButton = 25592;
constexpr WORD kPortraitButton = 25455;
constexpr WORD kLandscapeButton = 25456;
constexpr WORD kPortraitPicture = 25605;
constexpr WORD kLandscapePicture = 25606;
// Lines.
constexpr WORD kBorderPositionButton = 25450;  // ..25454: Inside, Close to Inside, Middle, Close to Outside, Outside
constexpr WORD kBorderAllCheck = 25553;        // ..25557: All, Left, Right, Top, Bottom
constexpr WORD kLineBetweenCheck = 25558;
constexpr WORD kBorderStyleList = 25775;
constexpr WORD kColumnRuleStyleList = 25776;
constexpr WORD kLayoutColourBar = 25591;
// The example page and the divider left of the pages.
constexpr WORD kPageLayoutExample = 7145;
constexpr WORD kPageLayoutDivider = 7144;
// Markers before each page's controls.
constexpr WORD kMarginsGroup = 25990;
constexpr WORD kPageGroup = 25991;
constexpr WORD kLinesGroup = 25992;

// Layout option: landscape.
constexpr BYTE kLayoutLandscape = 0x01;

// What the dialog holds while it is open (one at a time).
struct PageLayoutDialogState {
  LayoutCopies Copies;
  // The description the shown page edits.
  HLOCAL EditedDescription = 0;
  // 1 Margins & Columns (also Header and Footer), 2 Page, 3 Lines.
  int Page = 1;
  int ColourIndex = 0;
  // The gutter's value when its field got the focus.
  WORD GutterOnFocus = 0;
};
extern PageLayoutDialogState PageLayoutDialog;
void ResetPageLayoutDialog();

// Paper sizes by code (1..6), portrait; 0 for a code that is none.
struct PaperSize {
  WORD width, height;
};
PaperSize StandardPaperSize(BYTE code);

BOOL MODLAYOUTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// 352: installs the copies when the dialog ended with OK and something
// changed; 1 when the layout was installed.
LONG CmdPageLayout(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);

// The page's routines, by the dialog's controls.
void PropagatePageSize(HWND dialog);
void ApplyMarginFields(HWND dialog);
void ChooseStandardSize(HWND dialog, BYTE code);
void ChangeOrientation(HWND dialog, bool landscape);
