// The open document's records: styles, page layouts with their page
// descriptions, frames, footnotes and notes, and the document settings.
// All are fixed local-heap blocks named by their 16-bit handles.
#pragma once

#include "engine/records.h"
#include "platform/memory.h"

struct StyleRecord {
  BYTE flags;
  BYTE functionKey;
  WORD size;  // 1/20 point
  DWORD color;
  WORD attributes;
  char face[32];
  BYTE alignment;
  BYTE paragraphFlags;
  short indentAll, indentFirst, indentRest;
  BYTE indentUnit;
  short customLineSpacing;
  BYTE spacingFlags;
  BYTE customSpacingUnit;
  short spaceAbove, spaceBelow;
  WORD tightness;
  BYTE paragraphSpacingUnit;
  WORD breaks;
  WORD ruleFlags;
  short ruleLength;
  DWORD ruleColor;
  // ruleByteA and ruleByteB are carried for the file: read, written, 1 in
  // a new style; nothing else uses them.
  BYTE ruleByteA;
  BYTE ruleStyleAbove, ruleStyleBelow;
  BYTE ruleLengthUnit;
  short ruleSpacingAbove, ruleSpacingBelow;
  BYTE ruleByteB;
  BYTE legacyBulletKind;
  BYTE numberingLevel;
  short legacyBulletIndent;
  BYTE spaceUnit;
  BYTE notationSpacing;
  WORD notationOptions;
  BYTE numberingReset;
  BYTE restartPending;
  WORD counter;
  char notationText[31];
  WORD numberFormatFlags;
  // Carried for the file like ruleByteA: 1 and 2 in a new style.
  BYTE numberFormatByte1, numberFormatByte2;
  char decimalSeparator[2];
  char thousandsSeparator[2];
  char currencySymbol[4];
  HLOCAL next;
  char name[14];
};

// StyleRecord flags.
constexpr BYTE kStyleFromSheet = 0x01;
constexpr BYTE kStyleChanged = 0x02;
constexpr BYTE kStyleRemoved = 0x04;
constexpr BYTE kStyleDiffersFromSheet = 0x20;
// StyleRecord attributes: the low bits are the run attributes its text
// starts with; above them the style's own.
constexpr WORD kStyleRunAttributes = 0x0FFF;
constexpr WORD kStyleFirstLineBold = 0x1000;
constexpr WORD kStyleVariablePitch = 0x4000;
constexpr WORD kStyleRomanOrModern = 0x8000;
// StyleRecord alignment: one of left, right, center, justify; indents on
// both sides; an indent that is zero (set on reading, not written).
constexpr BYTE kStyleAlignLeft = 0x01;
constexpr BYTE kStyleAlignRight = 0x02;
constexpr BYTE kStyleAlignCenter = 0x04;
constexpr BYTE kStyleAlignJustify = 0x08;
constexpr BYTE kStyleIndentBothSides = 0x10;
constexpr BYTE kStyleNoIndentAll = 0x20;
constexpr BYTE kStyleNoIndentFirst = 0x40;
constexpr BYTE kStyleNoIndentRest = 0x80;
constexpr BYTE kStyleNoIndents = kStyleNoIndentAll | kStyleNoIndentFirst | kStyleNoIndentRest;
// StyleRecord paragraphFlags.
constexpr BYTE kStyleHyphenate = 0x01;
constexpr BYTE kStyleHangingIndent = 0x02;
// StyleRecord spacingFlags: the line spacing (one of single, one and a
// half, double, custom), and when the space above and below is added:
// always, or only where the paragraph does not meet a break.
constexpr BYTE kSpacingSingle = 0x01;
constexpr BYTE kSpacingOneAndHalf = 0x02;
constexpr BYTE kSpacingDouble = 0x04;
constexpr BYTE kSpacingCustom = 0x08;
constexpr BYTE kSpacingAlways = 0x10;
constexpr BYTE kSpacingNotAtBreak = 0x20;
// StyleRecord breaks.
constexpr WORD kBreakBefore = 0x01;
constexpr WORD kBreakAfter = 0x02;
constexpr WORD kBreakWithin = 0x04;
constexpr WORD kKeepWithPrevious = 0x08;
constexpr WORD kKeepWithNext = 0x10;
// StyleRecord ruleFlags: a rule above, below, and its length: the text's,
// the margins' or ruleLength.
constexpr WORD kRuleAbove = 0x01;
constexpr WORD kRuleBelow = 0x02;
constexpr WORD kRuleTextLength = 0x04;
constexpr WORD kRuleMarginLength = 0x08;
constexpr WORD kRuleOtherLength = 0x10;
// StyleRecord numberFormatFlags: a currency symbol in front; the low bits
// are cleared on reading. The rest of the block is the file's: read,
// defaulted and written as it stands.
constexpr WORD kNumberCurrencyInFront = 0x0100;
constexpr WORD kNumberFormatClearedBits = 0x0007;
constexpr WORD kNumberFormatDefaultFlags = 24;

struct TabStop {
  WORD type;
  WORD position;
  WORD rulerState;
};
static_assert(sizeof(TabStop) == 6);
// TabStop type: the stop's kind in the low bits (0 a deleted stop) and its
// leader in the top two. An inline ruler's stops have the same type word.
constexpr WORD kTabTypeLeft = 1;
constexpr WORD kTabTypeCenter = 2;
constexpr WORD kTabTypeRight = 3;
constexpr WORD kTabTypeDecimal = 4;
// The bits of a type word the formatter reads the kind from.
constexpr WORD kTabKindBits = 0x000F;
constexpr WORD kTabLeaderMask = 0xC000;
constexpr WORD kTabLeaderHyphens = 0x4000;
constexpr WORD kTabLeaderDots = 0x8000;
constexpr WORD kTabLeaderUnderline = 0xC000;

struct ColumnEntry {
  WORD rulerState;
  WORD left, right;
  WORD tabCount;
  HLOCAL tabs;
};
static_assert(sizeof(ColumnEntry) == 10);

struct PageDescription {
  WORD height, width;
  WORD leftMargin, bottomMargin;
  BYTE sizeUnit, marginUnit;
  WORD topMargin, rightMargin;
  BYTE columnFlags;
  BYTE columnRuleStyle;
  DWORD lineColor;
  BYTE borderStyle;
  BYTE borderSides;
  WORD borderPosition;
  WORD columnCount;
  HLOCAL columns;
};

struct FrameRecord {
  WORD page;
  DWORD flags;
  WORD pictureState;
  short left, top, right, bottom;
  WORD borderSides;
  WORD borderPosition;
  BYTE unit;
  BYTE borderStyle;
  DWORD lineColor;
  DWORD backgroundColor;
  short dragLeft, dragTop, dragRight, dragBottom;
  char sourceType[5];
  char libraryType[5];
  HGLOBAL pictureData;
  HANDLE snapshot;
  WORD scaling;
  BYTE scalingUnit;
  short pictureLeft, pictureTop, pictureRight, pictureBottom;
  WORD percentage;
  WORD rotation;
  short originX, originY;
  HLOCAL description;
  short floatingOffset;
  short floatingWidth;
  RecordHandle text;
  HLOCAL textAreas;
  HLOCAL next;
  RecordHandle strings;
  WORD number;
};

// FrameRecord flags, second byte.
constexpr DWORD kFrameRepeating = 0x0100;
constexpr DWORD kFrameText = 0x0200;
constexpr DWORD kFrameFloating = 0x00080000;
// A bitmap or metafile picture in the old form, only while reading.
constexpr DWORD kFrameOldBitmap = 0x00000001;
constexpr DWORD kFrameOldMetafile = 0x00040000;
constexpr DWORD kFrameOpaque = 0x00000040;
constexpr DWORD kFrameDdeLink = 0x00200000;
// A group of frames: its members, the first and the last.
constexpr DWORD kFrameGroupMember = 0x00800000;
constexpr DWORD kFrameGroupFirst = 0x01000000;
constexpr DWORD kFrameGroupLast = 0x02000000;
// FrameRecord flags that decide cutting.
constexpr DWORD kFrameWrapAround = 0x00000080;
constexpr DWORD kFrameHeader = 0x00000800;
constexpr DWORD kFrameFooter = 0x00001000;
constexpr DWORD kFrameRightOnly = 0x00002000;
constexpr DWORD kFrameNoTextBeside = 0x00020000;
constexpr DWORD kFrameLeftOnly = 0x00400000;
// FrameRecord flags of the frame code that frame changes read and set.
constexpr DWORD kFrameFromStyleSheet = 0x00000008;
constexpr DWORD kFrameDragged = 0x00000010;
constexpr DWORD kFrameSelected = 0x00000020;
constexpr DWORD kFrameTextEdited = 0x00000400;
// States a frame is in only while the program runs: never written.
constexpr DWORD kFrameTransient = kFrameDragged | kFrameSelected | kFrameTextEdited;
// FrameRecord pictureState: the picture's origin is to come from the
// library's size report.
constexpr WORD kPictureOriginFromLibrary = 0x08;

struct PageLayout {
  BYTE pageSize;
  BYTE options;
  HLOCAL leftDescription;
  HLOCAL rightDescription;
  HLOCAL frames;
  HLOCAL next;
  char name[13];
};
constexpr BYTE kLayoutOneDescription = 0x02;
// PageLayout options: a working bit of the Page Layout dialog.
constexpr BYTE kLayoutDialogWorking = 0x04;
// PageLayout pageSize: the size code, and a layout that is the style
// sheet's, unchanged.
constexpr BYTE kLayoutSizeMask = 0x7F;
constexpr BYTE kLayoutFromSheet = 0x80;

// One footnote of Document.FootnoteList: its text head doubles as a stream head.
struct FootnoteEntry {
  RecordHandle text;
  HLOCAL next;
};
// Document.FootnoteOptions: footnotes gathered at the end of the document.
constexpr WORD kFootnotesAtEnd = 0x01;
// Document.FootnoteOptions: the numbers start again on each page.
constexpr WORD kFootnotesRestartEachPage = 0x02;

// One note of Document.NoteList.
struct NoteRecord {
  RecordHandle text;
  DWORD date;
  HLOCAL next;
};

template <class T>
T* Rec(HLOCAL h) {
  return NearPtrAs<T>(h);
}

// Takes entry out of the list of records linked through their next
// field; false when it is not there.
template <class T>
bool UnlinkListEntry(HLOCAL* list, HLOCAL entry) {
  for (HLOCAL* link = list; *link; link = &Rec<T>(*link)->next)
    if (*link == entry) {
      *link = Rec<T>(entry)->next;
      Rec<T>(entry)->next = 0;
      return true;
    }
  return false;
}

// The open document's record lists and settings.
struct DocumentState {
  HLOCAL StyleList = 0;
  // The default style as last looked up (DefaultStyle); 0: look it up
  // again. Cleared whenever that style leaves the list.
  HLOCAL CachedDefaultStyle = 0;
  HLOCAL LayoutList = 0;
  HLOCAL PageFrames = 0;
  HLOCAL AnchoredFrames = 0;
  HLOCAL StartingLayout = 0;
  HLOCAL DocumentMergeSettings = 0;
  RecordHandle DescriptionHandle = kNoRecord;
  HLOCAL FootnoteList = 0;
  HLOCAL NoteList = 0;

  WORD DocumentOptions = 0;
  WORD HyphenationZone = 0;
  char StyleSheetName[80] = "";
  WORD StartingPageNumber = 1;
  char PrinterName[80] = "";
  WORD DocumentLanguage = 1;
  WORD LineOptions = 0;
  char LineOptionsStyle[14] = "";
  DWORD CreationTime = 0;
  DWORD LastSaveTime = 0;
  WORD RevisionCount = 0;
  WORD FootnoteOptions = 0;
  WORD FootnoteStartNumber = 1;
  WORD FootnoteSeparatorLength = 0;
  WORD FootnoteSeparatorIndent = 0;
  // Words of the flow options: 0x02 widow and orphan control (paginate.h).
  WORD FlowOptions = 0;
};
extern DocumentState Document;
// The settings as a new document has them; the lists must have been freed
// (FreeDocumentRecords).
void ResetDocument();
// The document's description block (a paragraph record of its own) and
// the language its spelling is checked in, as the dialogs set them.
void SetDocumentDescription(RecordHandle block);
void SetDocumentLanguage(WORD language);

// Default names, loaded from the string table at start-up.
struct DefaultNameState {
  char DefaultStyleName[14] = "";
  char DefaultLayoutName[13] = "";
};
extern DefaultNameState DefaultNames;
void LoadDefaultNames();
// The names unknown again, as a process starts with them; loaded on use.
void ResetDefaultNames();

// Styles. The list holds the styles with a function key first, in key
// order, the keyless ones after them in the order they came; no key is
// held by two styles, and a listed style stays the same record for as
// long as it is listed.
//
// The function keys styles are handed: F2 up to the keyboard's count, F10
// never, none past F16. Start-up sets the count from the keyboard; until
// then it is the platform's own default.
constexpr int kStyleKeyLimit = 16;
struct StyleKeyState {
  int FunctionKeyCount = 12;
};
extern StyleKeyState StyleKeys;
// The keyboard's count of function keys; the styles take at most F16.
void SetFunctionKeyCount(int keys);
// The lowest key from F2 up to the count, F10 passed over, that no listed
// style holds; 0 when every one is taken.
BYTE FirstFreeFunctionKey();
// The listed style of exactly that name (case counts); 0 when none.
HLOCAL FindStyle(const char* name);
HLOCAL DefaultStyle();
HLOCAL NewDefaultStyle();
// A new style of the document (read from it, made, copied). One of a
// name already listed gives that record its settings, key included, and
// is freed: the listed record is returned. A key of 0, 1, 10 or past the
// count becomes the first free one; a style holding the key asked for
// moves to the first free key (or none, at the end). A style already
// listed is left as it is.
HLOCAL AddStyle(HLOCAL style);
// A new style read from the style sheet. When the document has a style
// of that name the new one is freed and the document's is marked as its
// own version of the sheet's (a second style of one name in the sheet
// itself is dropped without the mark); the style kept is returned. Keys
// 1 and 10 are kept as read, 0 or one past the count becomes the first
// free one.
HLOCAL AddTemplateStyle(HLOCAL style);
// Takes the style out of the list, frees it when asked, forgets the
// default style when it was that one, and the fonts realised for it.
void UnlinkStyle(HLOCAL style, bool free);
// Takes the style out of the list (its paragraphs hold its name as an atom
// first, the styles box shows no style when it showed that one) and frees
// it; the style that followed it. Nothing for a style not listed (0).
HLOCAL RemoveStyle(HLOCAL style);
void FreeStyles();

// Layouts and frames.
HLOCAL NewPageDescription(WORD height, WORD width, WORD left, WORD right, WORD top, WORD bottom);
void FreePageDescription(HLOCAL description);
// Frees the frame with what it owns; its next.
HLOCAL FreeFrame(HLOCAL frame);
// Called by FreeFrame while the frame still has its strings: the document
// files delete the temporary files of this instance that it names. Null
// until they bind it.
extern void (*FreeFrameFilesHook)(const FrameRecord& frame);
// The picture host's part of freeing a frame: its picture released, its
// snapshot dropped (null while there is no host).
extern void (*FreeFramePictureHook)(HLOCAL frame);
// What the document's text asks of the units above it, composition and
// the frame selection: filled whole by InstallEngineHooks
// (engine/hooks.h), no slot left empty.
struct TextComposerHooks {
  // Frees a chain of text rectangles with the lines placed in them: a
  // frame's text areas go with the frame.
  void (*freeFlowRects)(HLOCAL* list);
  // The text changed while no view marks pages stale (the draft view):
  // the page table no longer matches it.
  void (*pageTableOutdated)();
  // A frame whose anchor is deleted leaves the frame selection first.
  void (*deselectFrame)(HLOCAL frame);
  // A style record took new settings or left the list: no font realised
  // for it may be used again.
  void (*styleChanged)();
  // The leading pages that carry no page number (the page composer's).
  long (*leadingUnnumberedPages)();
};
extern TextComposerHooks TextComposer;
// Frame lists: a floating frame goes to the head of Document.AnchoredFrames, any
// other into Document.PageFrames at its page, after the frames of that page (mode
// 1, in front of them) or before them (mode 2, behind them).
void LinkFrame(HLOCAL frame, int mode);
BOOL UnlinkPageFrame(HLOCAL frame);
BOOL UnlinkFloatingFrame(HLOCAL frame);
void FreePageLayout(HLOCAL layout);
// A column table with its tab tables.
void FreeColumns(HLOCAL columns, WORD count);
void FreeDocumentRecords();
BOOL CreateDefaultRecords(bool force);

// Footnotes and notes.
WORD AppendFootnote(RecordHandle textHead);
WORD GetFootnoteNumber(HLOCAL footnote);
void RemoveFootnote(HLOCAL footnote);
// The text head of footnote n (1-based), null when there is none.
RecordHandle* FootnoteStream(WORD number);
// The number of the footnote whose text stream this is; 0 for any other.
WORD FootnoteOfStream(const RecordHandle* stream);
bool DocumentHasFootnotes();
// The number of the footnote whose text holds the paragraph, 0 none.
WORD FootnoteOfParagraph(RecordHandle paragraph);
HLOCAL AppendNote(RecordHandle textHead, DWORD date);
void RemoveNote(HLOCAL note);

// Field texts.
WORD FormatCurrentDate(BYTE style, char* out, int size);
WORD FormatSavedDate(BYTE style, char* out, int size);
WORD FormatPageNumber(BYTE style, const char* prefix, char* out, int size, WORD first,
                      WORD second, WORD page);
