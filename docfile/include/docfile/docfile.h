// Native document files: the header sections, the reader with background
// loading of the body, and the writer with its safe save.
#pragma once

#include <vector>

#include "engine/document.h"
#include "engine/paginate.h"
#include "engine/records.h"
#include "platform/types.h"

struct Stream;

// Messages of the document files.
constexpr WORD kMsgDifferentVersion = 66;
constexpr WORD kMsgAlreadyExists = 84;
constexpr WORD kMsgNotADirectory = 104;
constexpr WORD kMsgProtected = 591;
constexpr WORD kMsgWriteError = 106;
constexpr WORD kMsgCannotOpenFile = 107;
constexpr WORD kMsgCannotReopen = 130;
constexpr WORD kMsgCannotOpenSheet = 131;
constexpr WORD kMsgReadError = 132;
constexpr WORD kMsgUnableToCreate = 134;
constexpr WORD kMsgCannotOverwrite = 179;
constexpr WORD kMsgDiskFull = 229;
constexpr WORD kMsgNotADocument = 410;

// The frame window's private message that loads the next paragraph.
constexpr UINT AM_LOAD_NEXT = 1124;

constexpr BYTE kReaderClean = 0x01;
constexpr BYTE kReaderStop = 0x02;

// Reading a document: the sections read so far, the body's stream and the
// background load's place in it.
struct LoaderState {
  WORD FileVersion = 0;
  HLOCAL CurrentLayout = 0;
  HLOCAL CurrentSideDescription = 0;
  Stream* BodyStream = nullptr;
  // 0x01 the paragraph just read holds attribute codes to clean; 0x02 stop
  // loading (the program is ending).
  BYTE ReaderFlags = 0;
  // 0x01 an AM_LOAD_NEXT is posted; 0x02 the loader dispatches messages.
  BYTE LoadFlags = 0;
  RecordHandle LastLoadedParagraph = kNoRecord;
  WORD LoadOrdinal = 1;
  WORD PageEntryCursor = 0;
  // Floating frames in file order, numbered by their place.
  std::vector<HLOCAL> AnchoredFrameTable;
  // A load or import ended on a failure: the document becomes untitled, so
  // that Save cannot replace the full file with what was read.
  bool LoadFailed = false;
};
extern LoaderState Loader;
void ResetLoader();

// The open document as a file: its name, how it was opened and where it
// is saved to.
struct DocumentFileState {
  char DocumentName[80] = "";
  bool TemplateContents = false;
  // 0x10 the document was opened protected; 0x20 the network lock is on.
  BYTE DocumentFlags = 0;
  char SaveTargetName[80] = "";
};
extern DocumentFileState DocumentFile;
void ResetDocumentFile();

// The attached merge data file.
struct MergeSettings {
  BYTE mode;
  BYTE unit;
  WORD values[4];
  char dataFile[80];
  char descriptionFile[80];
};
static_assert(sizeof(MergeSettings) == 170);

// The description block: a paragraph outside any stream.
constexpr int kDescriptionTextBytes = 120;
constexpr int kSummaryBytes = 32;
constexpr int kDescriptionBytes = kDescriptionTextBytes + 4 * kSummaryBytes + 1;

// "[pg]" is read into and written from composition's page table
// (Pagination.PageTableBlock): while the body is still being read an entry holds
// paragraph places, marked kPageUnresolved and kPageRulerOrdinals.

// Layouts.
// The layout of that exact name; the first layout when there is none.
HLOCAL FindLayout(const char* name);
void AddLayout(HLOCAL layout, bool replace);
// Frames: a floating frame to the head of Document.AnchoredFrames, any other into
// Document.PageFrames after the frames of its page.
void LinkFrame(HLOCAL frame);
void ResetFrameContents(HLOCAL frame);

// Header sections.
int SkipSection(Stream* stream, bool* pending);
HLOCAL ReadStyleSection(Stream* stream, const char* sheetPath, bool* pending);
HLOCAL ReadLayoutSection(Stream* stream, const char* sheetPath, bool* pending);
HLOCAL ReadFrameSection(Stream* stream, const char* sheetPath, bool* pending, int indent = 1);
int ReadPageDescription(Stream* stream, HLOCAL description);
int ReadSections(Stream* stream, const char* sheetPath, bool readFrames, bool merge);
RecordHandle NewDescriptionBlock();

// Opening.
BOOL LoadDocumentFile(const char* name, Stream** out);
int LoadStyleSheet(const char* name, const char* documentPath, bool merge, Stream** out,
                   bool readFrames);
// Change of style sheet: drops the sheet's records and merges the new one.
BOOL SwitchStyleSheet(const char* name);
void DropStyleSheetRecords();
// Keeps only the file-name part of a name taken from a document.
void ReduceToFileName(char* name);

// Background loading of the body.
BOOL StartBackgroundLoad();
BOOL LoadNextBodyParagraph();
void ContinueBackgroundLoad();
void FinishBackgroundLoad();
// Told when the body has been read to its end (not while the document
// closes), so that the views show the whole length; bound by the program.
extern void (*BodyLoadEnded)();
WORD ResolvePageEntries(WORD ordinal, RecordHandle paragraph, WORD start);
// The footnote places of the entries that lay out footnote number.
void ResolveFootnotePageEntries(WORD number, RecordHandle head, WORD start);
// Reads the rest of the body at once.
BOOL LoadWholeBody();

// Writing.
int WriteFrameSection(Stream* stream, HLOCAL frame, bool topLevel, const char* target,
                      bool withContents);
// Page frames, then anchored frames in the order reading gives them.
std::vector<HLOCAL> FramesInWritingOrder();
// The picture files of the document, for the mail code; a style sheet
// written without its contents lists only the frames it holds.
int WriteFilesSection(Stream* stream, const char* target, bool sheetWithoutContents);
int WriteHeaderSections(Stream* stream, const char* target, bool takeOver);
int WriteStyleSection(Stream* stream, HLOCAL style);
// The "[algn]", "[spc]", "[brk]" and "[line]" runs of a style as the given
// format version writes them.
int WriteStyleLayoutRuns(Stream* stream, const StyleRecord& style, WORD version);
// A page description's fields as version 3 or 4 writes them.
int WriteDescriptionFields(Stream* stream, int indent, HLOCAL description, WORD version);
int WriteLayoutSection(Stream* stream, HLOCAL layout, const char* target, bool withContents);
// The header in the version-3 form.
int WriteVersion3Header(Stream* stream, bool takeOver);
int WriteVersion3Style(Stream* stream, HLOCAL style);
// Style sheets: written from the open document, or rewritten with new
// styles in place of their own. 1, or 0 (the open document unchanged).
BOOL WriteStyleSheet(const char* target, bool withContents);
BOOL UpdateStyleSheetFile(HLOCAL firstStyle, const char* path);
WORD ParagraphOrdinal(RecordHandle paragraph, RecordHandle head);
