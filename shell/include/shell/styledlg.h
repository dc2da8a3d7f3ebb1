// Format > Modify & Create Styles (302, dialog 1028): working copies of
// the current style's blocks edited page by page, handed to the style
// commands (311 to 318) on OK, on a style switch the user agrees to and
// before Save As; the example the pages share; the Font, Alignment,
// Breaks, Spacing, Notations and Lines pages.
#pragma once

#include <span>

#include "engine/document.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/window.h"

struct DeviceFontEntry;

// ---- The shell -----------------------------------------------------------

constexpr int kIdStyleDialogList = 25350;
constexpr int kIdStyleHyphenate = 25569;
constexpr int kIdStyleSaveAs = 3;
constexpr int kIdStyleDivider = 6150;
constexpr int kIdPageFontRadio = 25462;
constexpr int kIdPageAlignmentRadio = 25463;
constexpr int kIdPageSpacingRadio = 25464;
constexpr int kIdPageBreaksRadio = 25465;
constexpr int kIdPageNotationsRadio = 25466;
constexpr int kIdPageLinesRadio = 25467;
constexpr int kIdFontPageMarker = 25990;
constexpr int kIdAlignmentPageMarker = 25991;
constexpr int kIdBreaksPageMarker = 25992;
constexpr int kIdSpacingPageMarker = 25993;
constexpr int kIdNotationsPageMarker = 25994;
constexpr int kIdLinesPageMarker = 25995;
constexpr int kIdPagesEndMarker = 25996;

constexpr WORD kMsgStyleHasChanged = 60;
constexpr WORD kHelpStyleHasChanged = 1024;
constexpr WORD kStrExampleText = 64;

// The pages by number.
constexpr int kPageFont = 1;
constexpr int kPageAlignment = 2;
constexpr int kPageBreaks = 3;
constexpr int kPageSpacing = 4;
constexpr int kPageNotations = 5;
constexpr int kPageLines = 6;

// StyleChangeFlags: which blocks differ.
constexpr WORD kChangedBreaks = 0x01;
constexpr WORD kChangedAlignment = 0x02;
constexpr WORD kChangedLines = 0x04;
constexpr WORD kChangedFont = 0x08;
constexpr WORD kChangedSpacing = 0x10;
constexpr WORD kChangedNotations = 0x40;

// The working copies: a copy of the current style's record, of which the
// dialog edits the blocks and compares them with the style.
struct StyleWorkingBlocks {
  StyleRecord style{};
};

// A page of the dialog: its radio button, its controls' marker, and what
// fills it from the working copies, stores it into them and takes its
// controls' notifications (true when taken). A page without its
// functions shows nothing and saves nothing.
struct StylePage {
  int number;
  WORD radio;
  WORD marker;
  void (*fill)(HWND dialog);
  void (*save)(HWND dialog);
  bool (*click)(HWND dialog, WORD control, WORD notification);
};
std::span<const StylePage> StylePages();

struct StyleDialogState {
  StyleWorkingBlocks Working{};
  int ShownPage = kPageFont;
  // The sample string for the time the dialog is up.
  char Sample[256] = "";
  HWND Dialog = 0;
};
extern StyleDialogState StyleDialog;

// The blocks of working that differ from style.
WORD StyleChangeFlags(const StyleRecord& working, const StyleRecord& style);
// The changed blocks pushed and sent to the frame window as 311 and then
// 312 to 318 in order, the units stored into the style first.
void HandOverStyleChanges(HWND dialog, WORD flags);

BOOL MODTAGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The pages' measurement fields: the unit a units button names (one that
// is none as inches), a unit named on its button, an amount shown in a
// unit (clamped to 0..32767), and a field's amount (previous for a text
// that is none; a field still showing previous's text gives previous
// exactly).
BYTE StyleUnitOfButton(HWND dialog, int button);
void ShowStyleUnit(HWND dialog, int button, BYTE unit);
void ShowStyleMeasure(HWND dialog, int field, BYTE unit, int twips);
short ReadStyleMeasure(HWND dialog, int field, BYTE unit, short previous);

// ---- The example ------------------------------------------------------------

// The longest front of text, cut at blanks, that fits width on dc; a text
// with no blank left to cut at is given whole, to be drawn clipped. The
// length.
int FitExampleText(HDC dc, const char* text, int width);
// The working style's sample on pane for a page (1, 4, 5 or 6).
void PaintStyleExample(HWND pane, int page);
// The examples' font of the working style: its size (7/12 of it for a
// superscript notation when asked), weight, italic, underline and face.
LOGFONT StyleLogFont(const StyleRecord& working, bool withNotationAttributes);
// Text at (x, y) with the word and double underlines of attributes.
void DrawExampleText(HDC dc, int x, int y, const char* text, int length, WORD attributes, COLORREF colour);
// The working rules above and below the text from textLeft to textRight,
// top and bottom its cell (y up).
void DrawStyleRules(HDC dc, const StyleRecord& working, int left, int right, int textLeft, int textRight, int top,
                    int bottom, bool tabAfterNotation);
// Repaints an example pane unless a paint of it is already pending.
void RefreshExamplePane(HWND pane, int page);

// ---- The Font page ------------------------------------------------------------

constexpr int kIdStyleFaceList = 25351;
constexpr int kIdStyleSizeList = 25352;
constexpr int kIdStyleSizeField = 25300;
constexpr int kIdStylePointsLabel = 25600;
constexpr int kIdStyleColourBar = 25590;
constexpr int kIdStyleNormal = 25551;
constexpr int kIdStyleBold = 25552;
constexpr int kIdStyleItalic = 25553;
constexpr int kIdStyleUnderline = 25554;
constexpr int kIdStyleWordUnderline = 25555;
constexpr int kIdStyleDoubleUnderline = 25556;
constexpr int kIdStyleUppercase = 25557;
constexpr int kIdStyleInitialCaps = 25558;
constexpr int kIdStyleFirstLineBold = 25559;
constexpr int kIdFontExamplePane = 25609;
constexpr WORD kMsgFaceNotOnPrinter = 175;
constexpr WORD kHelpFaceNotOnPrinter = 1055;
constexpr int kStyleSizeMax = 999;

void FillFontPage(HWND dialog);
void SaveFontPage(HWND dialog);
bool FontPageClick(HWND dialog, WORD control, WORD notification);
// The attribute word of the boxes, with the face's pitch and family bits.
WORD ReadFontAttributes(HWND dialog, const DeviceFontEntry* face);
// Whether a size entry of entryHeight twips gives the wanted points on a
// device of these text capabilities; an entry of no height never does.
bool SizeMatchesEntry(int points, int entryHeight, WORD fontType, WORD textCaps);
// Of two variants (size style bits), the one nearer the wanted one: the
// one with the clicked box's attribute as wanted, else the one whose bits
// that differ from wanted make the smaller number; best wins ties.
WORD CloserVariant(WORD best, WORD candidate, WORD wanted, int clickedControl);
// The boxes the face's entries force or forbid at the chosen size.
void CheckFontAttributes(HWND dialog);
// Moves the boxes to a variant the device has, then Normal checked
// exactly when no attribute box is.
void SetNormalBox(HWND dialog, int clickedControl);
// Left or Right on the focused colour bar: the cell stepped round.
void StepStyleColourBar(HWND dialog, HWND bar, WORD key);

// ---- The Alignment page ---------------------------------------------------------

constexpr int kIdAlignLeft = 25450;
constexpr int kIdAlignCenter = 25451;
constexpr int kIdAlignRight = 25452;
constexpr int kIdAlignJustify = 25453;
constexpr int kIdResetAll = 25454;
constexpr int kIdResetFirst = 25455;
constexpr int kIdResetRest = 25456;
constexpr int kIdBothSides = 25560;
constexpr int kIdHangingIndent = 25570;
constexpr int kIdIndentUnit = 25591;
constexpr int kIdIndentAll = 25301;
constexpr int kIdIndentFirst = 25302;
constexpr int kIdIndentRest = 25303;
constexpr int kIdIndentAllUp = 25100;
constexpr int kIdIndentRestUp = 25102;
constexpr int kIdIndentAllDown = 25200;
constexpr int kIdIndentRestDown = 25202;
constexpr int kIdAlignPictureLeft = 25601;
constexpr int kIdAlignPictureJustify = 25604;
constexpr int kIdKeyAll = 25605;
constexpr int kIdKeyRest = 25607;
constexpr int kIdIndentExamplePane = 25610;

void FillAlignmentPage(HWND dialog);
void SaveAlignmentPage(HWND dialog);
bool AlignmentPageClick(HWND dialog, WORD control, WORD notification);
// A unit byte of a file outside 1..4 is shown as inches.
BYTE ShownIndentUnit(BYTE stored);
// The indent a field gives: its text in the unit, the previous indent for
// a text that is none.
short ReadIndentText(const char* text, BYTE unit, short previous);
// The picture (25601..25604) and key (25605..25607) controls painted.
void PaintAlignmentPicture(HWND control);
void PaintIndentSwatch(HWND control);
void PaintIndentExample(HWND pane);

// ---- The Breaks page ------------------------------------------------------------

constexpr int kIdBreakBefore = 6600;
constexpr int kIdBreakAfter = 6601;
constexpr int kIdBreakWithin = 6602;
constexpr int kIdKeepWithPrevious = 6605;
constexpr int kIdKeepWithNext = 6606;
constexpr int kIdBreaksExamplePane = 25613;

void FillBreaksPage(HWND dialog);
void SaveBreaksPage(HWND dialog);
bool BreaksPageClick(HWND dialog, WORD control, WORD notification);
// The example: a Letter page scaled to the pane with its margins, the
// styled paragraph in blue among grey neighbours where its breaks put it.
void PaintBreaksExample(HWND pane);
// A paragraph of bars from top (twips of the page, y down) on the pane's
// page; the top of the paragraph after it.
int DrawStyledParagraph(HDC dc, const RECT& pane, int top);
int DrawGreyBars(HDC dc, const RECT& pane, int top, int lines);

// ---- The Spacing page -----------------------------------------------------------

constexpr int kIdSpacingSingle = 25474;
constexpr int kIdSpacingOneAndHalf = 25475;
constexpr int kIdSpacingDouble = 25476;
constexpr int kIdSpacingCustom = 25477;
constexpr int kIdSpacingNotAtBreak = 25478;
constexpr int kIdSpacingAlways = 25479;
constexpr int kIdSpacingTight = 25457;
constexpr int kIdSpacingNormal = 25458;
constexpr int kIdSpacingLoose = 25459;
constexpr int kIdStyleSpacingAmount = 25313;
constexpr int kIdSpaceAbove = 25314;
constexpr int kIdSpaceBelow = 25315;
constexpr int kIdStyleSpacingUp = 25107;
constexpr int kIdSpaceAboveUp = 25108;
constexpr int kIdSpaceBelowUp = 25109;
constexpr int kIdStyleSpacingDown = 25207;
constexpr int kIdSpaceAboveDown = 25208;
constexpr int kIdSpaceBelowDown = 25209;
constexpr int kIdStyleSpacingUnit = 25595;
constexpr int kIdParagraphSpacingUnit = 25596;
constexpr int kIdSpacingExamplePane = 25614;
constexpr WORD kStrLineAbove = 67;
constexpr WORD kStrLineBelow = 68;

void FillSpacingPage(HWND dialog);
void SaveSpacingPage(HWND dialog);
bool SpacingPageClick(HWND dialog, WORD control, WORD notification);
// The single line height of the style's font on the formatting device
// (character height and external leading), twips.
int StyleLineHeight();
// Single, 1 1/2 or Double of a single line height.
int PresetLineSpacing(BYTE kind, int height);
// Where the example's lines stand, twips down from the last line of the
// paragraph above: the line pitch, the gap above the text in each line,
// and the tops of the line above, the sample's two lines and the line
// below.
struct SpacingExampleLayout {
  int pitch, gap;
  int above, first, second, below;
};
SpacingExampleLayout LayOutSpacingExample(const StyleRecord& working, int lineHeight);
void PaintSpacingExample(HWND pane);

// ---- The Notations page ---------------------------------------------------------

constexpr int kIdNotationNone = 25480;
constexpr int kIdNotationTextRadio = 25481;
constexpr int kIdNotationBullet = 25482;
constexpr int kIdNotationTextField = 25304;
constexpr int kIdBulletList = 25356;
constexpr int kIdNotationTabAfter = 25460;
constexpr int kIdNotationSpaceFor = 25461;
constexpr int kIdSpaceForField = 25305;
constexpr int kIdSpaceForUp = 25103;
constexpr int kIdSpaceForDown = 25203;
constexpr int kIdNotationUnit = 25592;
constexpr int kIdNotationSuperscript = 25571;
constexpr int kIdLevelNone = 25483;
constexpr int kIdLevelSix = 25489;
constexpr int kIdResetAfterLesser = 25572;
constexpr int kIdResetAfterOther = 25573;
constexpr int kIdNotationExamplePane = 25611;
constexpr int kNotationTextMax = 30;
// The list's entries: ten glyph bullets, then the number alone and with
// ".", " -" and ":" after it.
constexpr int kBulletEntries = 14;
constexpr int kFirstNumberEntry = 11;

void FillNotationsPage(HWND dialog);
void SaveNotationsPage(HWND dialog);
bool NotationsPageClick(HWND dialog, WORD control, WORD notification);
// The list entry (1..14) a record's notation text shows, 0 for none: a
// glyph bullet its entry, the number by its separator.
int BulletListEntry(const char* notation);
// The record's notation text of an entry (1..14; any other as no
// selection: the number with ":"), into out of at least 31 bytes.
void NotationOfEntry(int entry, char* out);

// ---- The Lines page -------------------------------------------------------------

constexpr int kIdLineAbove = 25561;
constexpr int kIdLineBelow = 25562;
constexpr int kIdLineAboveStyles = 25354;
constexpr int kIdLineBelowStyles = 25355;
constexpr int kIdRuleSpacingAbove = 25310;
constexpr int kIdRuleSpacingBelow = 25311;
constexpr int kIdRuleOtherLength = 25312;
constexpr int kIdRuleSpacingAboveUp = 25104;
constexpr int kIdRuleSpacingBelowUp = 25105;
constexpr int kIdRuleOtherLengthUp = 25106;
constexpr int kIdRuleSpacingAboveDown = 25204;
constexpr int kIdRuleSpacingBelowDown = 25205;
constexpr int kIdRuleOtherLengthDown = 25206;
constexpr int kIdRuleLengthText = 25469;
constexpr int kIdRuleLengthMargins = 25470;
constexpr int kIdRuleLengthOther = 25471;
constexpr int kIdRuleUnit = 25593;
constexpr int kIdRuleColourBar = 25594;
constexpr int kIdLinesExamplePane = 25612;

void FillLinesPage(HWND dialog);
void SaveLinesPage(HWND dialog);
bool LinesPageClick(HWND dialog, WORD control, WORD notification);
// A line style as the page shows it: one outside 1..12 as style 1.
BYTE ShownLineStyle(BYTE stored);
// Left or Right on the focused 12-cell bar: the cell stepped round.
void StepStyleLineColor(HWND dialog, HWND bar, WORD key);
