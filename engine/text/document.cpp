// The document's styles, layouts, frames, footnotes and notes, and the
// defaults of a new document.
#include "engine/document.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "engine/ddelinks.h"
#include "engine/errors.h"
#include "engine/fieldtext.h"
#include "engine/framerecords.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "services/swapstore.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "services/messages.h"

DocumentState Document{};
DefaultNameState DefaultNames{};

// Only overwrites the state and frees nothing, so records still on the lists must go through
// FreeDocumentRecords first.
void ResetDocument() { Document = DocumentState{}; }

void SetDocumentDescription(RecordHandle block) { Document.DescriptionHandle = block; }

void SetDocumentLanguage(WORD language) { Document.DocumentLanguage = language; }

namespace {

constexpr WORD kStrDefaultLayout = 737;
constexpr WORD kStrDefaultStyle = 738;

// Allocates a T in the local heap and sets it to its default values. reportBytes is only the
// figure given to the out-of-memory report; the size allocated is always sizeof(T).
template <class T>
HLOCAL NewRecord(WORD reportBytes) {
  HLOCAL h = NearAlloc(sizeof(T));
  if (!h) {
    ReportOutOfMemory(reportBytes);
    return 0;
  }
  *Rec<T>(h) = T{};
  return h;
}

// A key a style of the document may keep: F2 up to the count, F10 never.
bool HandedOutKey(int key) { return key >= 2 && key != 10 && key <= StyleKeys.FunctionKeyCount; }

// Compares handles, not names. The two add functions ask this first, because linking a listed
// record again would tie the list into a loop.
bool Listed(HLOCAL style) {
  for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next)
    if (s == style) return true;
  return false;
}

// Links a style that is not listed in by its key: keyed styles first in
// key order, keyless ones at the end. A style asking for a key another
// holds takes that one's place; the previous holder moves to the first
// free key (none when all are taken) and is placed again.
void InsertStyleByKey(HLOCAL style) {
  BYTE key = Rec<StyleRecord>(style)->functionKey;
  // link points at the slot holding a handle, either the list head or some record's next, so
  // inserting at the front needs no case of its own.
  HLOCAL* link = &Document.StyleList;
  while (*link) {
    BYTE at = Rec<StyleRecord>(*link)->functionKey;
    // A keyless style never stops here and runs to the end. With keys 2, 5 and 0 listed, a style
    // with key 3 stops before 5.
    if (key && (at == 0 || at >= key)) break;
    link = &Rec<StyleRecord>(*link)->next;
  }
  if (key && *link && Rec<StyleRecord>(*link)->functionKey == key) {
    HLOCAL holder = *link;
    Rec<StyleRecord>(style)->next = Rec<StyleRecord>(holder)->next;
    *link = style;
    Rec<StyleRecord>(holder)->next = 0;
    // The new style is already linked and the holder is not, so the search counts the contested
    // key as taken. The key found is unheld or 0, so the recursive call meets no further clash.
    // With F2 and F3 held, a new F2 style sends the old one to F4.
    Rec<StyleRecord>(holder)->functionKey = FirstFreeFunctionKey();
    InsertStyleByKey(holder);
    return;
  }
  Rec<StyleRecord>(style)->next = *link;
  *link = style;
}

bool IsDefaultStyleName(const char* name) {
  // An empty name means the names have not been loaded yet.
  if (!DefaultNames.DefaultStyleName[0]) LoadDefaultNames();
  return std::strncmp(name, DefaultNames.DefaultStyleName, sizeof(StyleRecord::name)) == 0;
}

void FreeFrameList(HLOCAL frame) {
  while (frame) frame = FreeFrame(frame);
}

}  // namespace

// Builds a frame across the full 12240 width with its own page description, whose height is the
// frame's bottom edge and whose top margin is the frame's top edge. The frame is on no list yet;
// the caller links it. Returns 0 with nothing left allocated if either part fails.
HLOCAL NewLayoutFrame(DWORD flags, short top, short bottom) {
  HLOCAL h = NewRecord<FrameRecord>(87);
  if (!h) return 0;
  HLOCAL d = NewPageDescription(WORD(bottom), 12240, 1440, 1440, WORD(top), 0);
  if (!d) {
    LocalFree(h);
    return 0;
  }
  FrameRecord& f = *Rec<FrameRecord>(h);
  f.page = 1;
  f.flags = flags;
  f.left = 0;
  f.top = top;
  f.right = 12240;
  f.bottom = bottom;
  f.borderSides = 1;
  f.unit = 1;
  f.borderPosition = 3;
  f.borderStyle = 1;
  // These must be kNoRecord rather than the default value, because FreeFrame compares against
  // kNoRecord and would otherwise free a paragraph the frame does not own.
  f.text = kNoRecord;
  f.strings = kNoRecord;
  f.description = d;
  return h;
}

// count must match the entries in the block: each entry's tabs are a separate allocation and are
// freed before the array that holds their handles.
void FreeColumns(HLOCAL columns, WORD count) {
  if (!columns) return;
  auto* c = Rec<ColumnEntry>(columns);
  for (WORD i = 0; i < count; ++i)
    if (c[i].tabs) LocalFree(c[i].tabs);
  LocalFree(columns);
}

void ResetDefaultNames() { DefaultNames = DefaultNameState{}; }

void LoadDefaultNames() {
  LoadResString(kStrDefaultStyle, DefaultNames.DefaultStyleName, sizeof DefaultNames.DefaultStyleName);
  LoadResString(kStrDefaultLayout, DefaultNames.DefaultLayoutName, sizeof DefaultNames.DefaultLayoutName);
}

StyleKeyState StyleKeys{};

// Set this before styles are added. With a count of 0 no key is handed out, and AddStyle leaves
// every new style keyless.
void SetFunctionKeyCount(int keys) { StyleKeys.FunctionKeyCount = std::clamp(keys, 0, kStyleKeyLimit); }

// Returns the lowest key from 2 up that no listed style holds, skipping 10. When all are held the
// result is 0, the same value that marks a style as keyless.
BYTE FirstFreeFunctionKey() {
  for (int key = 2; key <= StyleKeys.FunctionKeyCount; ++key) {
    if (key == 10) continue;
    bool held = false;
    for (HLOCAL s = Document.StyleList; s && !held; s = Rec<StyleRecord>(s)->next)
      held = Rec<StyleRecord>(s)->functionKey == key;
    if (!held) return BYTE(key);
  }
  return 0;
}

// The comparison is bounded by the field size, so a name that fills the field without a terminator
// still compares correctly. Case matters, and the first match wins.
HLOCAL FindStyle(const char* name) {
  for (HLOCAL s = Document.StyleList; s; s = Rec<StyleRecord>(s)->next)
    if (std::strncmp(Rec<StyleRecord>(s)->name, name, sizeof(StyleRecord::name)) == 0) return s;
  return 0;
}

HLOCAL DefaultStyle() {
  // The cached record is listed (it is forgotten as it leaves); its name
  // is checked in case it was renamed.
  if (HLOCAL cached = Document.CachedDefaultStyle; cached && IsDefaultStyleName(Rec<StyleRecord>(cached)->name))
    return cached;
  // The name is looked up once it is known: a new default style of the
  // name would take the place of the document's own.
  if (!DefaultNames.DefaultStyleName[0]) LoadDefaultNames();
  HLOCAL s = FindStyle(DefaultNames.DefaultStyleName);
  // Creation can fail, in which case 0 is cached and the next call searches again.
  if (!s) s = NewDefaultStyle();
  Document.CachedDefaultStyle = s;
  return s;
}

// Takes ownership of the record. When a style of that name exists, the record passed in is copied
// and freed, so callers must go on with the returned handle and not their own.
HLOCAL AddStyle(HLOCAL style) {
  if (Listed(style)) return style;
  HLOCAL added = style;
  // A style of the same name stays the same record, so that its paragraphs
  // keep it: it takes the new settings, key included, and is placed anew
  // (the key it held is free).
  if (HLOCAL old = FindStyle(Rec<StyleRecord>(style)->name)) {
    StyleRecord& o = *Rec<StyleRecord>(old);
    // Read now, because the copy below overwrites the old flags.
    bool fromSheet = o.flags & kStyleFromSheet;
    // Unlinked before the copy, which would overwrite the next handle needed to close the list.
    // InsertStyleByKey also expects a record that is not listed.
    UnlinkListEntry<StyleRecord>(&Document.StyleList, old);
    o = *Rec<StyleRecord>(style);
    o.next = 0;
    // A sheet style replaced by settings that did not come from the sheet is marked as differing
    // from it.
    if (fromSheet && !(o.flags & kStyleFromSheet)) o.flags |= kStyleDiffersFromSheet;
    LocalFree(style);
    added = old;
    // Reported only when an existing record changed; a newly added style has not altered the look
    // of one already in use.
    TextComposer.styleChanged();
  }
  StyleRecord& a = *Rec<StyleRecord>(added);
  // A key outside the range, including 0, 1 and 10, is swapped for the first free one, or 0 when
  // there is none.
  if (!HandedOutKey(a.functionKey)) a.functionKey = FirstFreeFunctionKey();
  InsertStyleByKey(added);
  return added;
}

// The reverse of AddStyle: on a name clash the document's own style wins and the template's record
// is freed. The kept style is marked as differing unless it came from a sheet itself. Here too the
// returned handle is the one to use.
HLOCAL AddTemplateStyle(HLOCAL style) {
  if (Listed(style)) return style;
  StyleRecord& s = *Rec<StyleRecord>(style);
  if (HLOCAL kept = FindStyle(s.name)) {
    if (!(Rec<StyleRecord>(kept)->flags & kStyleFromSheet)) Rec<StyleRecord>(kept)->flags |= kStyleDiffersFromSheet;
    LocalFree(style);
    return kept;
  }
  if (s.functionKey == 0 || s.functionKey > StyleKeys.FunctionKeyCount) s.functionKey = FirstFreeFunctionKey();
  InsertStyleByKey(style);
  return style;
}

void UnlinkStyle(HLOCAL style, bool free) {
  // The test reads the style's name, so it has to come before the record is freed. Without it
  // DefaultStyle could return a freed handle.
  if (style == Document.CachedDefaultStyle || IsDefaultStyleName(Rec<StyleRecord>(style)->name))
    Document.CachedDefaultStyle = 0;
  UnlinkListEntry<StyleRecord>(&Document.StyleList, style);
  if (free) LocalFree(style);
  TextComposer.styleChanged();
}

// Fills a style with the built-in settings and the number formats of the user's Windows profile,
// then hands it to AddStyle. If a style of the default name is already listed, that record takes
// these settings and is what comes back.
HLOCAL NewDefaultStyle() {
  HLOCAL h = NearAlloc(sizeof(StyleRecord));
  if (!h) {
    ReportOutOfMemory(152);
    return 0;
  }
  if (!DefaultNames.DefaultStyleName[0]) LoadDefaultNames();
  StyleRecord& s = *Rec<StyleRecord>(h);
  s = StyleRecord{};
  lstrcpyn(s.name, DefaultNames.DefaultStyleName, sizeof s.name);
  lstrcpyn(s.face, "Tms Rmn", sizeof s.face);
  s.size = 240;
  s.attributes = kStyleVariablePitch | kStyleRomanOrModern;
  s.alignment = kStyleAlignLeft;
  s.indentUnit = 1;
  s.spacingFlags = kSpacingSingle | kSpacingAlways;
  s.customSpacingUnit = 1;
  s.paragraphSpacingUnit = 1;
  s.tightness = 100;
  s.breaks = kBreakWithin;
  s.ruleFlags = kRuleMarginLength;
  s.ruleLengthUnit = 1;
  s.ruleByteA = s.ruleStyleAbove = s.ruleStyleBelow = s.ruleByteB = 1;
  s.ruleSpacingAbove = s.ruleSpacingBelow = 10;
  s.spaceUnit = 1;
  s.numberFormatFlags = kNumberFormatDefaultFlags;
  s.numberFormatByte1 = 1;
  s.numberFormatByte2 = 2;
  int currency = GetProfileInt("intl", "iCurrency", 0);
  // In the Windows profile, iCurrency 0 and 2 put the symbol before the amount, 1 and 3 after it.
  if (currency == 0 || currency == 2) s.numberFormatFlags |= kNumberCurrencyInFront;
  char buf[8];
  GetProfileString("intl", "sDecimal", ".", buf, sizeof buf);
  // Only the first character of the profile's separator is kept; the field's other bytes stay
  // zero.
  s.decimalSeparator[0] = buf[0];
  GetProfileString("intl", "sThousand", ",", buf, sizeof buf);
  s.thousandsSeparator[0] = buf[0];
  GetProfileString("intl", "sCurrency", "$", s.currencySymbol, sizeof s.currencySymbol);
  return AddStyle(h);
}

void FreeStyles() {
  // Forgotten first, since the cached handle is one of the records freed below.
  Document.CachedDefaultStyle = 0;
  while (Document.StyleList) {
    HLOCAL next = Rec<StyleRecord>(Document.StyleList)->next;
    LocalFree(Document.StyleList);
    Document.StyleList = next;
  }
}

// Note the order: height comes before width. The description owns its column block, and
// FreePageDescription frees both.
HLOCAL NewPageDescription(WORD height, WORD width, WORD left, WORD right, WORD top, WORD bottom) {
  HLOCAL h = NewRecord<PageDescription>(30);
  if (!h) return 0;
  // The one column entry gets fixed values that fit a width of 12240 with side margins of 1440, as
  // both callers here pass: it starts at 1440 and ends at 12240 - 1440 = 10800. It is not worked
  // out from the arguments, so another width or margin needs its own column values.
  HLOCAL columns = NearAlloc(sizeof(ColumnEntry));
  if (!columns) {
    ReportOutOfMemory(10);
    LocalFree(h);
    return 0;
  }
  *Rec<ColumnEntry>(columns) = ColumnEntry{0, 1440, 10800, 0, 0};
  PageDescription& d = *Rec<PageDescription>(h);
  d.height = height;
  d.width = width;
  d.leftMargin = left;
  d.rightMargin = right;
  d.topMargin = top;
  d.bottomMargin = bottom;
  d.sizeUnit = d.marginUnit = 1;
  d.columnRuleStyle = 1;
  d.borderStyle = 1;
  d.borderSides = 1;
  d.borderPosition = 1;
  d.columnCount = 1;
  d.columns = columns;
  return h;
}

void FreePageDescription(HLOCAL description) {
  if (!description) return;
  PageDescription& d = *Rec<PageDescription>(description);
  // The columns go first because their handle and count are stored in the description.
  FreeColumns(d.columns, d.columnCount);
  LocalFree(description);
}

void (*FreeFrameFilesHook)(const FrameRecord& frame) = nullptr;
void (*FreeFramePictureHook)(HLOCAL frame) = nullptr;
TextComposerHooks TextComposer;

// Frees a frame with all it owns and returns the next handle, so a list can be freed in a loop. It
// does not unlink the frame; the caller must have taken it off its list or be discarding the whole
// list.
HLOCAL FreeFrame(HLOCAL frame) {
  if (!frame) return 0;
  if (FreeFramePictureHook) FreeFramePictureHook(frame);
  FrameRecord& f = *Rec<FrameRecord>(frame);
  HLOCAL next = f.next;
  // The hook gets the frame while its strings still exist; they are freed further down.
  if (FreeFrameFilesHook && f.strings != kNoRecord) FreeFrameFilesHook(f);
  // A picture link goes with its frame: a later frame of the same handle
  // must not find it.
  if ((f.flags >> 16) & 0x0020)
    if (WORD id = FindDdeLink(kDdePictureLink, WORD(frame))) RemoveDdeLink(id);
  FreePageDescription(f.description);
  // A text frame's chain goes with the objects its codes own.
  if (f.text != kNoRecord && (f.flags & kFrameText)) DestroyParagraphChain(f.text, true);
  if (f.strings != kNoRecord) FreeParagraph(f.strings);
  if (f.pictureData) GlobalFree(f.pictureData);
  // The rectangles are a chain and each holds its placed lines.
  if (f.textAreas) TextComposer.freeFlowRects(&f.textAreas);
  LocalFree(frame);
  return next;
}

// Floating frames go to the front of the anchored list, whatever their page. Others are kept in
// page order, and mode decides among frames of the same page: 1 puts the new one after them, other
// values before them. With pages 1, 2, 2, 3 and a new frame on page 2, mode 1 places it before 3,
// mode 0 before the first 2.
void LinkFrame(HLOCAL frame, int mode) {
  FrameRecord& f = *Rec<FrameRecord>(frame);
  if (f.flags & kFrameFloating) {
    f.next = Document.AnchoredFrames;
    Document.AnchoredFrames = frame;
    return;
  }
  HLOCAL* link = &Document.PageFrames;
  while (*link) {
    WORD page = Rec<FrameRecord>(*link)->page;
    if (page > f.page || (mode != 1 && page == f.page)) break;
    link = &Rec<FrameRecord>(*link)->next;
  }
  f.next = *link;
  *link = frame;
}

BOOL UnlinkPageFrame(HLOCAL frame) { return UnlinkListEntry<FrameRecord>(&Document.PageFrames, frame); }
// The result tells whether the frame was on the list; DeleteObjectCode frees a frame only when it
// was.
BOOL UnlinkFloatingFrame(HLOCAL frame) {
  return UnlinkListEntry<FrameRecord>(&Document.AnchoredFrames, frame);
}

// Frees the layout and what it owns but does not unlink it, so the caller must read its next
// handle beforehand.
void FreePageLayout(HLOCAL layout) {
  if (!layout) return;
  PageLayout& l = *Rec<PageLayout>(layout);
  FreePageDescription(l.leftDescription);
  FreePageDescription(l.rightDescription);
  FreeFrameList(l.frames);
  LocalFree(layout);
}

void FreeDocumentRecords() {
  while (Document.LayoutList) {
    HLOCAL next = Rec<PageLayout>(Document.LayoutList)->next;
    FreePageLayout(Document.LayoutList);
    Document.LayoutList = next;
  }
  FreeStyles();
  // Each frame leaves its list before it is freed: a text frame's codes may
  // anchor another frame of the list, which deleting them frees.
  for (HLOCAL* list : {&Document.PageFrames, &Document.AnchoredFrames})
    while (HLOCAL f = *list) {
      *list = Rec<FrameRecord>(f)->next;
      FreeFrame(f);
    }
  while (Document.FootnoteList) RemoveFootnote(Document.FootnoteList);
  while (Document.NoteList) RemoveNote(Document.NoteList);
  // kNoRecord, not 0, means the document has no description.
  if (Document.DescriptionHandle != kNoRecord) FreeParagraph(Document.DescriptionHandle);
  Document.DescriptionHandle = kNoRecord;
  if (Document.DocumentMergeSettings) LocalFree(Document.DocumentMergeSettings);
  Document.DocumentMergeSettings = 0;
  Document.StartingLayout = 0;
}

// Sets the document settings in every case, but creates the default style and layout only where
// the list is empty or force is set. FALSE means the layout could not be built; settings made
// before that point stay.
BOOL CreateDefaultRecords(bool force) {
  Document.DocumentOptions = 2;
  Document.HyphenationZone = 5;
  Document.StyleSheetName[0] = 0;
  Document.StartingPageNumber = 1;
  char device[80];
  GetProfileString("windows", "device", "", device, sizeof device);
  // The Windows device entry reads name,driver,port, so cutting at the first comma leaves the
  // printer name.
  if (char* comma = std::strchr(device, ',')) *comma = 0;
  lstrcpyn(Document.PrinterName, device, sizeof Document.PrinterName);
  Document.DocumentLanguage = WORD(GetProfileInt(kProgramSection, "dictlang", 1));
  Document.LineOptions = 2;
  if (force || !Document.StyleList) NewDefaultStyle();
  // Takes the first listed style, which need not be the default one, or an empty name if no style
  // could be created.
  lstrcpyn(Document.LineOptionsStyle, Document.StyleList ? Rec<StyleRecord>(Document.StyleList)->name : "",
           sizeof Document.LineOptionsStyle);
  Document.DescriptionHandle = kNoRecord;
  if (force || !Document.LayoutList) {
    if (!DefaultNames.DefaultLayoutName[0]) LoadDefaultNames();
    HLOCAL layout = NewRecord<PageLayout>(23);
    if (!layout) return FALSE;
    PageLayout& l = *Rec<PageLayout>(layout);
    lstrcpyn(l.name, DefaultNames.DefaultLayoutName, sizeof l.name);
    l.pageSize = 1;
    l.options = kLayoutOneDescription;
    l.rightDescription = NewPageDescription(15840, 12240, 1440, 1440, 1440, 1440);
    // Each part is built only if the one before succeeded, so the test of footer alone covers all
    // three. The header spans 0 to 1440 and the footer the last 1440 of the page, 14400 to 15840.
    HLOCAL header = l.rightDescription ? NewLayoutFrame(0x2BC0, 0, 1440) : 0;
    HLOCAL footer = header ? NewLayoutFrame(0x33C0, 14400, 15840) : 0;
    if (!footer) {
      // Attaching the header, which may be 0, lets FreePageLayout free it together with the rest.
      Rec<PageLayout>(layout)->frames = header;
      FreePageLayout(layout);
      return FALSE;
    }
    Rec<FrameRecord>(header)->next = footer;
    Rec<PageLayout>(layout)->frames = header;
    Rec<PageLayout>(layout)->next = Document.LayoutList;
    Document.LayoutList = layout;
  }
  Document.CreationTime = Document.LastSaveTime = DWORD(std::time(nullptr));
  Document.RevisionCount = 1;
  Document.FootnoteOptions = 0;
  Document.FootnoteStartNumber = 1;
  Document.FootnoteSeparatorLength = 0;
  Document.FootnoteSeparatorIndent = 0;
  return TRUE;
}

// Adds the footnote at the end and returns its number, counted from 1 during the walk: with three
// listed, the new one is 4. On 0 the text chain still belongs to the caller.
WORD AppendFootnote(RecordHandle textHead) {
  HLOCAL h = NewRecord<FootnoteEntry>(sizeof(FootnoteEntry));
  if (!h) return 0;
  Rec<FootnoteEntry>(h)->text = textHead;
  WORD number = 1;
  HLOCAL* link = &Document.FootnoteList;
  for (; *link; link = &Rec<FootnoteEntry>(*link)->next) ++number;
  *link = h;
  return number;
}

// Numbers are positions in the list and are not stored, so removing a footnote renumbers those
// after it. 0 means the handle is not listed.
WORD GetFootnoteNumber(HLOCAL footnote) {
  WORD number = 1;
  for (HLOCAL f = Document.FootnoteList; f; f = Rec<FootnoteEntry>(f)->next, ++number)
    if (f == footnote) return number;
  return 0;
}

// A handle that is not on the list is ignored, so removing a footnote twice does not free it
// twice.
void RemoveFootnote(HLOCAL footnote) {
  if (!UnlinkListEntry<FootnoteEntry>(&Document.FootnoteList, footnote)) return;
  DestroyParagraphChain(Rec<FootnoteEntry>(footnote)->text, true);
  LocalFree(footnote);
}

bool DocumentHasFootnotes() { return Document.FootnoteList != 0; }

// Returns the address of the head inside the footnote's own record, fit to be passed to
// EditStream. It is valid only as long as that footnote exists.
RecordHandle* FootnoteStream(WORD number) {
  WORD n = 1;
  for (HLOCAL f = Document.FootnoteList; f; f = Rec<FootnoteEntry>(f)->next, ++n)
    if (n == number) return &Rec<FootnoteEntry>(f)->text;
  return nullptr;
}

// The inverse of FootnoteStream. It compares addresses, so a copy of the head handle is not
// recognised.
WORD FootnoteOfStream(const RecordHandle* stream) {
  WORD n = 1;
  for (HLOCAL f = Document.FootnoteList; stream && f; f = Rec<FootnoteEntry>(f)->next, ++n)
    if (stream == &Rec<FootnoteEntry>(f)->text) return n;
  return 0;
}

// Walks the paragraphs of one footnote after another until it meets this one; 0 means it lies in
// none of them.
WORD FootnoteOfParagraph(RecordHandle paragraph) {
  WORD n = 1;
  for (HLOCAL f = Document.FootnoteList; f; f = Rec<FootnoteEntry>(f)->next, ++n)
    for (RecordHandle p = Rec<FootnoteEntry>(f)->text; p != kNoRecord; p = NextParagraph(p))
      if (p == paragraph) return n;
  return 0;
}

// Notes keep the order in which they were added. On 0 the text chain stays with the caller.
HLOCAL AppendNote(RecordHandle textHead, DWORD date) {
  HLOCAL h = NewRecord<NoteRecord>(sizeof(NoteRecord));
  if (!h) return 0;
  *Rec<NoteRecord>(h) = NoteRecord{textHead, date, 0};
  HLOCAL* link = &Document.NoteList;
  while (*link) link = &Rec<NoteRecord>(*link)->next;
  *link = h;
  return h;
}

void RemoveNote(HLOCAL note) {
  if (!UnlinkListEntry<NoteRecord>(&Document.NoteList, note)) return;
  DestroyParagraphChain(Rec<NoteRecord>(note)->text, true);
  LocalFree(note);
}

WORD FormatCurrentDate(BYTE style, char* out, int size) {
  IntlSettings intl{};
  GetIntlSettings(intl);
  return WORD(FormatDateText(style, out, size, nullptr, std::time(nullptr), intl));
}

WORD FormatSavedDate(BYTE style, char* out, int size) {
  IntlSettings intl{};
  GetIntlSettings(intl);
  return WORD(FormatDateText(style, out, size, nullptr, std::time_t(Document.LastSaveTime), intl));
}

WORD FormatPageNumber(BYTE style, const char* prefix, char* out, int size, WORD first, WORD second, WORD page) {
  return WORD(FormatPageNumberText(style, prefix, out, size, first, second, page, TextComposer.leadingUnnumberedPages()));
}
