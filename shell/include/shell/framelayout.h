// Frame > Frame Layout: the dialog that edits a copy of the selected frame
// on its pages (Type, Borders, Lines & Color, Columns & Tabs) with an
// example of the result, Make Default, and the command that installs the
// copy in the frame.
#pragma once

#include "platform/memory.h"
#include "platform/types.h"

// The pages' radio buttons and their markers.
constexpr WORD kIdFrameTypePage = 25400;
constexpr WORD kIdFrameBordersPage = 25401;
constexpr WORD kIdFrameLinesPage = 25402;
constexpr WORD kIdFrameColumnsPage = 25403;
constexpr WORD kIdFrameColumnsLabel = 25000;
constexpr WORD kIdFramePageMarker = 25990;  // ..25994, one after each page
constexpr WORD kIdFrameDivider = 7144;
constexpr WORD kIdFrameExample = 7146;
constexpr WORD kIdFrameMakeDefault = 3;
// Type.
constexpr WORD kIdWrapAround = 25455;
constexpr WORD kIdNoWrapAround = 25456;
constexpr WORD kIdNoWrapBeside = 25457;
constexpr WORD kIdOpaque = 25470;
constexpr WORD kIdTransparent = 25471;
constexpr WORD kIdWherePlaced = 25472;
constexpr WORD kIdWithParaAbove = 25473;
constexpr WORD kIdRepeatAllPages = 25474;
constexpr WORD kIdWrapAroundGlyph = 25600;
constexpr WORD kIdNoWrapAroundGlyph = 25605;
constexpr WORD kIdNoWrapBesideGlyph = 25606;
constexpr WORD kIdOpacityGlyph = 25607;
// Borders: the inner margins left, right, top, bottom and their spins.
constexpr WORD kIdFrameLeftMargin = 25300;
constexpr WORD kIdFrameRightMargin = 25301;
constexpr WORD kIdFrameTopMargin = 25302;
constexpr WORD kIdFrameBottomMargin = 25303;
constexpr WORD kIdFrameSpinDown = 25100;  // ..25104
constexpr WORD kIdFrameSpinUp = 25200;    // ..25204
constexpr WORD kIdFrameMarginUnit = 25590;
// Lines & Color.
constexpr WORD kIdBorderAll = 25553;  // then left, right, top, bottom
constexpr WORD kIdBorderStyleList = 25775;
constexpr WORD kIdBorderInside = 25450;  // then close to inside, middle, close to outside, outside
constexpr WORD kIdLineColourBar = 25593;
constexpr WORD kIdBackgroundBar = 25594;
// Columns & Tabs.
constexpr WORD kIdColumnCount = 25462;  // ..25469: 1..8 columns
constexpr WORD kIdColumnBalance = 25552;
constexpr WORD kIdFrameGutter = 25304;
constexpr WORD kIdFrameGutterUnit = 25591;
constexpr WORD kIdColumnLine = 25558;
constexpr WORD kIdColumnLineStyleList = 25776;
constexpr WORD kIdColumnLineBar = 25592;

// The dialog's state: the edited copy (page-relative columns made
// frame-relative while the dialog is up), the frame it copies, the page
// shown (1..4) and the colour cells of the line, background and column
// line colours.
struct FrameLayoutDialogState {
  HLOCAL Copy = 0;
  HLOCAL Frame = 0;
  BYTE Page = 1;
  int LineCell = 0;
  int BackgroundCell = 0;
  int ColumnLineCell = 0;
};
extern FrameLayoutDialogState FrameLayoutBox;
// The copy freed and the state forgotten.
void ResetFrameLayoutDialog();

BOOL MODFRAMEPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Command 402 after OK: the copy installed; 1, or -2 when the frame's text
// is completely overlapped (message 123).
LONG CmdFrameLayout(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// Make Default: "FrDefs" written from the copy and the frame defaults set
// to it.
void SaveFrameDefaults();
