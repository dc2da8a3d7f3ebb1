// Reading the header sections of documents and style sheets.
#include <cstring>
#include <ctime>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/links.h"
#include "engine/ddelinks.h"
#include "docfile/pictures.h"
#include "engine/errors.h"
#include "engine/pageframes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "platform/memory.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "services/messages.h"

namespace {

// The frame flags above the low word, as the high word has them.
constexpr WORD HighFlags(DWORD flags) { return WORD(flags >> 16); }

constexpr int kMaxColumns = 8;
// The counts come from the file, so they are checked against these limits before a block size is
// computed: the product of count and record size is cut to a WORD, and an unchecked count could
// wrap it to a block too small for its entries.
constexpr int kMaxTabs = 255;

bool IsTag(const char* field, const char* tag) { return std::strcmp(field, tag) == 0; }

// Reads a tag line and checks it.
bool ExpectTag(Stream* stream, const char* tag) {
  char field[32];
  // The line is consumed even when it does not match, so a caller cannot try a second tag after a
  // false result; it has to give the section up.
  return ReadFieldLine(stream, field, sizeof field) > 0 && IsTag(field, tag);
}

// Allocates a record from the near heap and sets it to its default values. A failed allocation is
// reported here, so callers just return 0 without a message of their own.
template <class T>
HLOCAL NewZeroed() {
  HLOCAL h = NearAlloc(sizeof(T));
  if (!h) {
    ReportOutOfMemory(WORD(sizeof(T)));
    return 0;
  }
  *Rec<T>(h) = T{};
  return h;
}

// The number format of a style without its own: the intl settings.
void DefaultNumberFormat(StyleRecord& s) {
  s.numberFormatFlags = kNumberFormatDefaultFlags;
  s.numberFormatByte1 = 1;
  s.numberFormatByte2 = 2;
  GetProfileString("intl", "sDecimal", ".", s.decimalSeparator, sizeof s.decimalSeparator);
  GetProfileString("intl", "sThousand", ",", s.thousandsSeparator, sizeof s.thousandsSeparator);
  GetProfileString("intl", "sCurrency", "$", s.currencySymbol, sizeof s.currencySymbol);
  // iCurrency is 0 or 2 when the symbol stands before the amount (without and with a space), 1 or
  // 3 when it stands after it; the space itself is not recorded in the flags here.
  int where = GetProfileInt("intl", "iCurrency", 0);
  if (where == 0 || where == 2) s.numberFormatFlags |= kNumberCurrencyInFront;
}

// Turns the old bullet kind into notation text. Kinds 1 to 10 become the single character kind +
// 15, so kind 3 gives character 18. Kinds 11 to 14 become character 26 followed by a separator, so
// kind 13 gives 26 and " - ". For a higher kind the text stays as it was read. Run it once per
// style: it zeroes the kind at the end, and a second run would take the kind 0 branch and erase
// the text just made.
void ConvertLegacyNotation(StyleRecord& s) {
  s.numberingLevel = 0;
  s.notationOptions = 0;
  s.numberingReset = 0;
  BYTE kind = s.legacyBulletKind;
  static const char* const kSeparators[] = {"", ".", " - ", ":"};
  if (kind == 0) {
    s.notationText[0] = 0;
  } else if (kind <= 10) {
    s.notationText[0] = char(kind + 15);
    s.notationText[1] = 0;
  } else if (kind <= 14) {
    s.notationText[0] = 26;
    lstrcpyn(s.notationText + 1, kSeparators[kind - 11], sizeof s.notationText - 1);
  }
  if (kind != 0) s.indentFirst = s.legacyBulletIndent;
  s.legacyBulletKind = 0;
  s.legacyBulletIndent = 0;
}

// Reads the values in the fixed order of the file; the ok chains stop reading at the first
// failure. When it returns true, *pending tells whether the line read last is the tag of the next
// section, which the caller must then use instead of reading on.
bool ReadStyleValues(Stream* stream, StyleRecord& s, bool* pending) {
  char tag[32];
  bool ok = ReadFieldInto(stream, s.name) > 0;
  ok = ok && ReadFieldByte(stream, &s.functionKey) > 0;
  ok = ok && ExpectTag(stream, "[fnt]") && ReadFieldInto(stream, s.face) > 0;
  ok = ok && ReadFieldWord(stream, &s.size) > 0 && ReadFieldLong(stream, &s.color) > 0;
  ok = ok && ReadFieldWord(stream, &s.attributes) > 0;
  WORD alignment = 0;
  ok = ok && ExpectTag(stream, "[algn]") && ReadFieldWord(stream, &alignment) > 0;
  // One word in the file carries two bytes: 0x0102 gives alignment 2 and paragraph flags 1.
  s.alignment = BYTE(alignment);
  s.paragraphFlags = BYTE(alignment >> 8);
  ok = ok && ReadFieldByte(stream, &s.indentUnit) > 0;
  ok = ok && ReadFieldShort(stream, &s.indentAll) > 0 && ReadFieldShort(stream, &s.indentFirst) > 0 &&
       ReadFieldShort(stream, &s.indentRest) > 0;
  if (!ok) return false;
  // The three flags follow from the indents just read and are added to the alignment byte, so this
  // has to come after that byte is set.
  if (s.indentAll == 0) s.alignment |= kStyleNoIndentAll;
  if (s.indentFirst == 0) s.alignment |= kStyleNoIndentFirst;
  if (s.indentRest == 0) s.alignment |= kStyleNoIndentRest;
  ok = ExpectTag(stream, "[spc]") && ReadFieldByte(stream, &s.spacingFlags) > 0;
  ok = ok && ReadFieldShort(stream, &s.customLineSpacing) > 0 &&
       ReadFieldByte(stream, &s.customSpacingUnit) > 0;
  ok = ok && ReadFieldShort(stream, &s.spaceAbove) > 0 && ReadFieldShort(stream, &s.spaceBelow) > 0;
  ok = ok && ReadFieldByte(stream, &s.paragraphSpacingUnit) > 0;
  if (!ok) return false;
  // The tightness is optional: the next line is either its number, accepted from version 4 on and
  // followed by "[brk]", or "[brk]" itself, in which case 100 stays. Any other line fails the
  // style.
  s.tightness = 100;
  if (ReadFieldLine(stream, tag, sizeof tag) < 0) return false;
  if (Loader.FileVersion >= 4 && !FieldLineIsTag()) {
    s.tightness = WORD(ParseFieldNumber(FieldIo.FieldLineBuffer));
    if (!ExpectTag(stream, "[brk]")) return false;
  } else if (!IsTag(tag, "[brk]")) {
    return false;
  }
  ok = ReadFieldWord(stream, &s.breaks) > 0;
  ok = ok && ExpectTag(stream, "[line]") && ReadFieldWord(stream, &s.ruleFlags) > 0;
  ok = ok && ReadFieldShort(stream, &s.ruleLength) > 0 && ReadFieldByte(stream, &s.ruleLengthUnit) > 0;
  ok = ok && ReadFieldLong(stream, &s.ruleColor) > 0;
  ok = ok && ReadFieldByte(stream, &s.ruleByteA) > 0 && ReadFieldByte(stream, &s.ruleStyleAbove) > 0 &&
       ReadFieldByte(stream, &s.ruleStyleBelow) > 0 && ReadFieldShort(stream, &s.ruleSpacingAbove) > 0 &&
       ReadFieldShort(stream, &s.ruleSpacingBelow) > 0 && ReadFieldByte(stream, &s.ruleByteB) > 0;
  ok = ok && ExpectTag(stream, "[spec]") && ReadFieldByte(stream, &s.legacyBulletKind) > 0 &&
       ReadFieldByte(stream, &s.numberingLevel) > 0 && ReadFieldInto(stream, s.notationText) > 0;
  // The two words that close the section are read to get past them, and their values are dropped.
  WORD unused;
  ok = ok && ReadFieldShort(stream, &s.legacyBulletIndent) > 0 && ReadFieldByte(stream, &s.spaceUnit) > 0 &&
       ReadFieldByte(stream, &s.notationSpacing) > 0 && ReadFieldWord(stream, &s.notationOptions) > 0 &&
       ReadFieldByte(stream, &s.numberingReset) > 0 && ReadFieldWord(stream, &unused) > 0 &&
       ReadFieldWord(stream, &unused) > 0;
  if (!ok) return false;
  // Numbering state does not come from the file; it starts from zero with each style read.
  s.restartPending = 0;
  s.counter = 0;
  // Files before version 4 are converted whatever the kind, which also clears their notation text
  // when the kind is 0. In newer files kind 0 means that the notation fields just read are kept.
  if (Loader.FileVersion < 4 || s.legacyBulletKind != 0) ConvertLegacyNotation(s);
  // The next line: the number format, or already the next tag.
  if (ReadFieldLine(stream, tag, sizeof tag) < 0) {
    // No further line is not an error here, because the number format is the last and optional
    // part of a style.
    DefaultNumberFormat(s);
    *pending = false;
    return true;
  }
  if (Loader.FileVersion >= 4 && IsTag(tag, "[nfmt]")) {
    ok = ReadFieldWord(stream, &s.numberFormatFlags) > 0 && ReadFieldByte(stream, &s.numberFormatByte1) > 0 &&
         ReadFieldByte(stream, &s.numberFormatByte2) > 0 && ReadFieldInto(stream, s.decimalSeparator) > 0 &&
         ReadFieldInto(stream, s.thousandsSeparator) > 0 && ReadFieldInto(stream, s.currencySymbol) > 0;
    s.numberFormatFlags &= WORD(~kNumberFormatClearedBits);
    *pending = false;
    return ok;
  }
  // The line read belongs to the next section, so it is handed on through *pending and the style
  // gets the default format.
  DefaultNumberFormat(s);
  *pending = true;
  return true;
}

// Frame strings of a picture: the four kinds at their places.
bool ReadFrameValues(Stream* stream, FrameRecord& f, const char* sheetPath, bool* pending, DdeLinkNames* link) {
  bool ok = ReadFieldWord(stream, &f.page) > 0 && ReadFieldLong(stream, &f.flags) > 0;
  ok = ok && ReadFieldShort(stream, &f.left) > 0 && ReadFieldShort(stream, &f.top) > 0 &&
       ReadFieldShort(stream, &f.right) > 0 && ReadFieldShort(stream, &f.bottom) > 0;
  ok = ok && ReadFieldWord(stream, &f.borderSides) > 0 && ReadFieldByte(stream, &f.unit) > 0 &&
       ReadFieldWord(stream, &f.borderPosition) > 0 && ReadFieldByte(stream, &f.borderStyle) > 0 &&
       ReadFieldLong(stream, &f.lineColor) > 0 && ReadFieldLong(stream, &f.backgroundColor) > 0;
  char number[16];
  ok = ok && ReadFieldString(stream, number, sizeof number, true) > 0;
  if (!ok) return false;
  f.number = WORD(ParseFieldNumber(number));
  // Whether the frame belongs to a style sheet depends on where it is being read from now, not on
  // the bit stored in the file.
  f.flags &= ~kFrameFromStyleSheet;
  if (sheetPath) f.flags |= kFrameFromStyleSheet;
  // A background other than white makes the frame opaque. White does not clear the flag, so a
  // white frame keeps what the file says.
  if (f.backgroundColor != 0x00FFFFFF) f.flags |= kFrameOpaque;
  // Values outside 1 to 30 fall back to 1, and so does any value in a file before version 4.
  if (f.borderSides < 1 || f.borderSides > 30 || Loader.FileVersion < 4) f.borderSides = 1;
  // Set before the kind of contents is known, so a frame that fails further down carries no stale
  // record handles when it is freed.
  f.text = kNoRecord;
  f.strings = kNoRecord;
  WORD high = WORD(f.flags >> 16);
  WORD anchor = 0;
  // These three fields are present in the file for floating frames only; reading them for another
  // frame would shift everything after them.
  if (high & HighFlags(kFrameFloating)) {
    ok = ReadFieldWord(stream, &anchor) > 0 && ReadFieldShort(stream, &f.floatingOffset) > 0 &&
         ReadFieldShort(stream, &f.floatingWidth) > 0;
    if (!ok) return false;
  }
  if (high & HighFlags(kFrameDdeLink)) {
    // The link's names: the frame's link is entered once the frame stands.
    char name[80];
    std::string* parts[] = {&link->application, &link->topic, &link->item};
    for (std::string* part : parts) {
      if (ReadFieldString(stream, name, sizeof name, true) <= 0) return false;
      *part = name;
    }
  }
  // Lines up to "[frmlay]"; the end of the header first is a damaged file.
  char field[32];
  // Lines in between that are not known here are skipped.
  while (true) {
    if (ReadFieldLine(stream, field, sizeof field) < 0) return false;
    if (IsTag(field, "[frmlay]")) break;
    if (IsTag(field, "[edoc]")) return false;
  }
  // The handle goes into f before the description is filled, so the caller can free it with the
  // frame when reading breaks off halfway.
  f.description = NewZeroed<PageDescription>();
  if (!f.description || !ReadPageDescription(stream, f.description)) return false;
  // Contents, by kind.
  if (f.flags & kFrameText) {
    // The kinds are tested in this order and the first match decides, so a frame with the text
    // flag is read as text even if a picture bit is set too.
    if (!ExpectTag(stream, "[txt]")) return false;
    return ReadFrameText(stream, &f.text) != 0;
  }
  if (f.flags & kFrameOldBitmap) return ConvertOldBitmapFrame(stream, f, sheetPath, pending) != 0;
  if (high & HighFlags(kFrameOldMetafile)) return ConvertOldMetafileFrame(stream, f, sheetPath, pending) != 0;
  if (high & HighFlags(kFramePicture)) return ReadPictureBlock(stream, f, sheetPath, pending) != 0;
  // Unknown kinds keep no contents: a text frame, no picture kind left
  // (with them go the top bit and the frame code's 0x10000000).
  f.flags = (f.flags & ~kFrameOldBitmap & ~(kFramePicture | kFrameEps | kFrameOldMetafile | 0x90000000)) |
            kFrameText;
  f.text = kNoRecord;
  return SkipSection(stream, pending) != 0;
}

}  // namespace

// Skips the rest of a section up to the next tag or the last line, and returns 1 in both cases;
// *pending tells them apart. Eight bytes are enough because just the first character is tested.
// The tag has then been consumed, and ReadLayoutSection gets it back with FirstFieldOfLine.
int SkipSection(Stream* stream, bool* pending) {
  char field[8];
  while (true) {
    if (ReadFieldLine(stream, field, sizeof field) < 0) {
      *pending = false;
      return 1;
    }
    if (field[0] == '[') {
      *pending = true;
      return 1;
    }
  }
}

// Falls back to the first layout when the name is not found, so the result is 0 only for an empty
// list. A caller that needs an exact match must compare the name itself.
HLOCAL FindLayout(const char* name) {
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    if (std::strcmp(Rec<PageLayout>(l)->name, name) == 0) return l;
  return Document.LayoutList;
}

// Appends the layout, or with replace puts it at the place of the first layout of the same name.
// Without replace a second layout of that name may enter the list, and FindLayout will keep
// finding the earlier one. On replacement the old layout is freed here, so its handle must not be
// used afterwards.
void AddLayout(HLOCAL layout, bool replace) {
  PageLayout& n = *Rec<PageLayout>(layout);
  HLOCAL* link = &Document.LayoutList;
  while (*link) {
    PageLayout& l = *Rec<PageLayout>(*link);
    if (replace && std::strcmp(l.name, n.name) == 0) {
      HLOCAL old = *link;
      n.next = l.next;
      *link = layout;
      // Whatever named the old layout names the new one.
      if (Document.StartingLayout == old) Document.StartingLayout = layout;
      if (Loader.CurrentLayout == old) Loader.CurrentLayout = layout;
      for (WORD i = 0; i < Pagination.PageTableCount; ++i)
        if (PageEntry(i)->layout == old) PageEntry(i)->layout = layout;
      // Freed last, once the list, the starting and current layouts and the page table have
      // stopped naming it.
      FreePageLayout(old);
      return;
    }
    link = &l.next;
  }
  n.next = 0;
  *link = layout;
}

// Frames with this bit go to the front of the anchored list. The others are kept in page order,
// after those already on the same page: with pages 1, 2, 2, 5 in the list, a new frame for page 2
// becomes the fourth.
void LinkFrame(HLOCAL frame) {
  FrameRecord& f = *Rec<FrameRecord>(frame);
  if ((f.flags >> 16) & 0x0008) {
    f.next = Document.AnchoredFrames;
    Document.AnchoredFrames = frame;
    return;
  }
  HLOCAL* link = &Document.PageFrames;
  while (*link && Rec<FrameRecord>(*link)->page <= f.page) link = &Rec<FrameRecord>(*link)->next;
  f.next = *link;
  *link = frame;
}

// Fills a description that the caller has already allocated. On 0 it may be partly filled and hold
// column and tab blocks; it stays the caller's, to be freed with its frame or layout.
int ReadPageDescription(Stream* stream, HLOCAL description) {
  PageDescription& d = *Rec<PageDescription>(description);
  bool ok = ReadFieldWord(stream, &d.height) > 0 && ReadFieldWord(stream, &d.width) > 0 &&
            ReadFieldByte(stream, &d.sizeUnit) > 0 && ReadFieldWord(stream, &d.leftMargin) > 0 &&
            ReadFieldWord(stream, &d.bottomMargin) > 0 && ReadFieldByte(stream, &d.marginUnit) > 0 &&
            ReadFieldWord(stream, &d.topMargin) > 0 && ReadFieldWord(stream, &d.rightMargin) > 0 &&
            ReadFieldByte(stream, &d.columnFlags) > 0 && ReadFieldByte(stream, &d.columnRuleStyle) > 0 &&
            ReadFieldLong(stream, &d.lineColor) > 0 && ReadFieldByte(stream, &d.borderStyle) > 0 &&
            ReadFieldByte(stream, &d.borderSides) > 0 && ReadFieldWord(stream, &d.borderPosition) > 0;
  WORD count = 0;
  // Cleared before the count is read, so a failure up to the column allocation leaves a
  // description without columns.
  d.columns = 0;
  d.columnCount = 0;
  if (!ok || ReadFieldWord(stream, &count) <= 0) return 0;
  // A description has 1..8 columns.
  if (count < 1 || count > kMaxColumns) return 0;
  HLOCAL columns = NearAlloc(WORD(count * sizeof(ColumnEntry)));
  if (!columns) {
    ReportOutOfMemory(WORD(count * sizeof(ColumnEntry)));
    return 0;
  }
  auto* c = Rec<ColumnEntry>(columns);
  // Every entry is cleared before the block is attached, so columns that reading does not reach
  // have no tab block and a tab count of 0.
  for (WORD i = 0; i < count; ++i) c[i] = ColumnEntry{};
  Rec<PageDescription>(description)->columns = columns;
  Rec<PageDescription>(description)->columnCount = count;
  // The file holds the edges and tab counts of all columns first and the tab stops after them,
  // hence two passes.
  for (WORD i = 0; i < count; ++i) {
    c = Rec<ColumnEntry>(columns);
    if (ReadFieldWord(stream, &c[i].left) <= 0 || ReadFieldWord(stream, &c[i].right) <= 0 ||
        ReadFieldWord(stream, &c[i].tabCount) <= 0)
      return 0;
    if (c[i].tabCount > kMaxTabs) {
      c[i].tabCount = 0;
      return 0;
    }
  }
  for (WORD i = 0; i < count; ++i) {
    WORD tabs = Rec<ColumnEntry>(columns)[i].tabCount;
    if (tabs == 0) continue;
    HLOCAL block = NearAlloc(WORD(tabs * sizeof(TabStop)));
    if (!block) {
      ReportOutOfMemory(WORD(tabs * sizeof(TabStop)));
      // This column and the later ones have no tab block, so their counts must not promise any.
      for (WORD j = i; j < count; ++j) Rec<ColumnEntry>(columns)[j].tabCount = 0;
      return 0;
    }
    Rec<ColumnEntry>(columns)[i].tabs = block;
    for (WORD t = 0; t < tabs; ++t) {
      TabStop& s = Rec<TabStop>(block)[t];
      s = TabStop{};
      if (ReadFieldWord(stream, &s.type) <= 0 || ReadFieldWord(stream, &s.position) <= 0) {
        // Starts at i + 1 because column i already owns its block. With three columns and a
        // failure in the tabs of column 1, only the count of column 2 is set to 0.
        for (WORD j = i + 1; j < count; ++j) Rec<ColumnEntry>(columns)[j].tabCount = 0;
        return 0;
      }
    }
  }
  return 1;
}

// Returns a style that is in no list yet, for the caller to link, or 0. The values are gathered in
// a local record and copied on success; until then h owns nothing else, so LocalFree is enough on
// failure.
HLOCAL ReadStyleSection(Stream* stream, const char* sheetPath, bool* pending) {
  HLOCAL h = NewZeroed<StyleRecord>();
  if (!h) return 0;
  StyleRecord s{};
  if (!ReadStyleValues(stream, s, pending)) {
    LocalFree(h);
    return 0;
  }
  s.flags = sheetPath ? kStyleFromSheet : 0;
  s.next = 0;
  *Rec<StyleRecord>(h) = s;
  return h;
}

// Returns an unlinked frame or 0. Unlike in ReadStyleSection, the record is copied into h even
// after a failure: it may already hold a description or contents, and FreeFrame can release them
// only if h names them.
HLOCAL ReadFrameSection(Stream* stream, const char* sheetPath, bool* pending, int) {
  HLOCAL h = NewZeroed<FrameRecord>();
  if (!h) return 0;
  FrameRecord f{};
  f.text = kNoRecord;
  f.strings = kNoRecord;
  *pending = false;
  DdeLinkNames link;
  bool ok = ReadFrameValues(stream, f, sheetPath, pending, &link);
  *Rec<FrameRecord>(h) = f;
  if (!ok) {
    FreeFrame(h);
    return 0;
  }
  // The link is entered under the handle of the frame, so this waits until h holds the finished
  // record. If it cannot be entered, the whole frame is given up.
  if (((f.flags >> 16) & 0x0020) && !AddLinkWithNames(kDdePictureLink, WORD(h), link)) {
    FreeFrame(h);
    return 0;
  }
  return h;
}

// Reads the name, the page descriptions and then frames until another tag comes. "[elay]" is
// consumed as the end of the layout; a different tag ends it too, but is left to the caller
// through *pending. Running out of lines also ends it without failing.
HLOCAL ReadLayoutSection(Stream* stream, const char* sheetPath, bool* pending) {
  HLOCAL h = NewZeroed<PageLayout>();
  if (!h) return 0;
  PageLayout& l = *Rec<PageLayout>(h);
  WORD sizeAndOptions = 0;
  *pending = false;
  // Frees the layout with whatever is attached to it, which is why descriptions and frames are
  // hooked into h as soon as they exist.
  auto fail = [&]() -> HLOCAL {
    FreePageLayout(h);
    return 0;
  };
  if (ReadFieldInto(stream, l.name) <= 0 || ReadFieldWord(stream, &sizeAndOptions) <= 0) return fail();
  // Low byte page size, high byte options: 0x0203 gives size 3 and options 2.
  Rec<PageLayout>(h)->pageSize = BYTE(sizeAndOptions);
  Rec<PageLayout>(h)->options = BYTE(sizeAndOptions >> 8);
  if (sheetPath)
    Rec<PageLayout>(h)->pageSize |= kLayoutFromSheet;
  else
    Rec<PageLayout>(h)->pageSize &= kLayoutSizeMask;
  if (!ExpectTag(stream, "[rght]")) return fail();
  HLOCAL right = NewZeroed<PageDescription>();
  if (!right) return fail();
  Rec<PageLayout>(h)->rightDescription = right;
  if (!ReadPageDescription(stream, right)) return fail();
  // Older files get border sides 1, and their position is mapped: 0 becomes 2, anything else 1.
  if (Loader.FileVersion < 4) {
    PageDescription& d = *Rec<PageDescription>(right);
    d.borderSides = 1;
    d.borderPosition = d.borderPosition == 0 ? 2 : 1;
  }
  // With this option set, the file has no "[lft]" part and the left description stays 0.
  if (!(Rec<PageLayout>(h)->options & kLayoutOneDescription)) {
    if (!ExpectTag(stream, "[lft]")) return fail();
    HLOCAL left = NewZeroed<PageDescription>();
    if (!left) return fail();
    Rec<PageLayout>(h)->leftDescription = left;
    if (!ReadPageDescription(stream, left)) return fail();
  }
  // Points at the link to fill next, so frames are appended in file order.
  HLOCAL* tail = &Rec<PageLayout>(h)->frames;
  char field[32];
  bool have = false;  // field already holds the next line
  while (true) {
    if (!have && ReadFieldLine(stream, field, sizeof field) < 0) break;
    have = false;
    bool frameTag = IsTag(field, "[hlft]") || IsTag(field, "[hrght]") || IsTag(field, "[flft]") ||
                    IsTag(field, "[frght]") || IsTag(field, "[repfrm]");
    if (!frameTag) {
      if (!IsTag(field, "[elay]")) *pending = true;
      break;
    }
    if (!ExpectTag(stream, "[lyfrm]")) return fail();
    bool framePending = false;
    HLOCAL frame = ReadFrameSection(stream, sheetPath, &framePending, 2);
    if (!frame) return fail();
    *tail = frame;
    tail = &Rec<FrameRecord>(frame)->next;
    // The frame reader stopped at a tag it had already consumed. It is fetched again and marked as
    // read; otherwise the loop would go on to the following line and lose a frame or the end of
    // the layout.
    if (framePending) {
      FirstFieldOfLine(field, sizeof field);
      have = true;
    }
  }
  // A layout from a style sheet keeps its sheet mark only while all its frames are empty text
  // frames. One frame with text, or one that is not a text frame, loses its own mark and takes
  // that of the layout with it. The reset comes first because the test looks at what is left after
  // it.
  if (sheetPath) {
    for (HLOCAL f = Rec<PageLayout>(h)->frames; f; f = Rec<FrameRecord>(f)->next) {
      if (!DocumentFile.TemplateContents) ResetFrameContents(f);
      FrameRecord& fr = *Rec<FrameRecord>(f);
      bool emptyText = (fr.flags & kFrameText) && IsTextEmpty(fr.text);
      if (!emptyText) {
        fr.flags &= ~kFrameFromStyleSheet;
        Rec<PageLayout>(h)->pageSize &= kLayoutSizeMask;
      }
    }
  }
  return h;
}

// Makes a paragraph record of fixed length to hold description bytes, zeroed and linked to
// nothing. Returns kNoRecord when the paragraph cannot be made, so callers must test for that.
RecordHandle NewDescriptionBlock() {
  RecordHandle h = NewParagraph(kDescriptionBytes);
  if (h == kNoRecord) return h;
  ParagraphRecord* p = LockParagraph(h);
  SetParagraphLength(p, kDescriptionBytes);
  if (BYTE* t = LockTextBlock(p)) {
    std::memset(t, 0, kDescriptionBytes);
    UnlockTextBlock(p);
  }
  p->next = kNoRecord;
  UnlockParagraph(h, true);
  return h;
}
