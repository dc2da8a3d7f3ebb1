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

struct TabStop {
  WORD type;
  WORD position;
  WORD rulerState;
};
static_assert(sizeof(TabStop) == 6);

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

// One footnote of Document.FootnoteList: its text head doubles as a stream head.
struct FootnoteEntry {
  RecordHandle text;
  HLOCAL next;
};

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

// Default names, loaded from the string table at start-up.
struct DefaultNameState {
  char DefaultStyleName[14] = "";
  char DefaultLayoutName[13] = "";
};
extern DefaultNameState DefaultNames;
void LoadDefaultNames();

// Styles.
HLOCAL FindStyle(const char* name);
HLOCAL DefaultStyle();
HLOCAL NewDefaultStyle();
HLOCAL AddStyle(HLOCAL style);
// Takes the style out of the list (its paragraphs hold its name as an atom
// first) and frees it.
void RemoveStyle(HLOCAL style);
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
// Frame lists: a floating frame goes to the head of Document.AnchoredFrames, any
// other into Document.PageFrames at its page, after the frames of that page (mode
// 1, in front of them) or before them (mode 2, behind them).
void LinkFrame(HLOCAL frame, int mode);
BOOL UnlinkPageFrame(HLOCAL frame);
BOOL UnlinkFloatingFrame(HLOCAL frame);
void FreePageLayout(HLOCAL layout);
void FreeDocumentRecords();
BOOL CreateDefaultRecords(bool force);

// Footnotes and notes.
WORD AppendFootnote(RecordHandle textHead);
WORD GetFootnoteNumber(HLOCAL footnote);
void RemoveFootnote(HLOCAL footnote);
HLOCAL AppendNote(RecordHandle textHead, DWORD date);
void RemoveNote(HLOCAL note);

// Field texts.
WORD FormatCurrentDate(BYTE style, char* out, int size);
WORD FormatSavedDate(BYTE style, char* out, int size);
WORD FormatPageNumber(BYTE style, const char* prefix, char* out, int size, WORD first,
                      WORD second, WORD page);
