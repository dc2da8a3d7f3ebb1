// Opening documents and style sheets: the section dispatch, the header
// settings and the change of style sheet.
#include <cstring>
#include <ctime>
#include <string>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/links.h"
#include "engine/ddelinks.h"
#include "docfile/pictures.h"
#include "docfile/sidefiles.h"
#include "engine/codes.h"
#include "engine/errors.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "services/swapstore.h"
#include "platform/memory.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "services/streams.h"

// Reads documents and style sheets, both made of tagged sections, through one loop.
// LoadDocumentFile sets defaults, checks the version, loads the style sheet the document names and
// then runs ReadSections on the document itself. LoadStyleSheet finds a sheet and runs the same
// loop with a sheet path, which limits the sections accepted. Section readers share a pending
// flag: when set, the shared field line buffer already holds the next tag, and the loop takes it
// from there. Results land in the globals Document, Loader and Pagination. SwitchStyleSheet drops
// the old sheet's records, merges the new sheet and repairs the references to freed layouts.
DocumentFileState DocumentFile{};

void ResetDocumentFile() { DocumentFile = DocumentFileState{}; }

namespace {

bool IsTag(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void Message(WORD id, WORD help) { ShowResMessage(App.FrameWindow, id, kMbIconInformation, help); }

// Three fields are required and the fourth is optional. If the line read for the fourth turns out
// to be a tag, the number taken from it is discarded and the line goes back to the loop through
// pending.
bool ReadFootnoteOptions(Stream* stream, bool* pending) {
  BYTE options;
  if (ReadFieldByte(stream, &options) <= 0 || ReadFieldWord(stream, &Document.FootnoteStartNumber) <= 0 ||
      ReadFieldWord(stream, &Document.FootnoteSeparatorLength) <= 0)
    return false;
  Document.FootnoteOptions = options;
  Document.FootnoteSeparatorIndent = 0;
  if (ReadFieldWord(stream, &Document.FootnoteSeparatorIndent) <= 0) return true;
  if (FieldLineIsTag()) {
    Document.FootnoteSeparatorIndent = 0;
    *pending = true;
  }
  return true;
}

// Accepts a long form, with a description file, two bytes and the value words, and a short form
// with the data file alone. The second line decides which it is.
bool ReadMergeSection(Stream* stream, bool* pending) {
  MergeSettings m{};
  if (ReadFieldInto(stream, m.dataFile, true) <= 0) return false;
  int described = ReadFieldInto(stream, m.descriptionFile, true);
  if (described <= 0 || FieldLineIsTag()) {
    // The data file alone: the line read is the next section's tag.
    MergeSettings alone{1, 1, {3, 12, 1440, 1440}, {}, {}};
    std::memcpy(alone.dataFile, m.dataFile, sizeof alone.dataFile);
    m = alone;
    *pending = described > 0;
  } else {
    bool ok = ReadFieldByte(stream, &m.mode) > 0 && ReadFieldByte(stream, &m.unit) > 0;
    // Once ok is false the short circuit stops further reads, so a failed section consumes no more
    // lines.
    for (WORD& v : m.values) ok = ok && ReadFieldWord(stream, &v) > 0;
    if (!ok) return false;
  }
  // The new record is allocated before the old one is freed, so running out of memory leaves the
  // document's previous settings in place.
  HLOCAL h = NearAlloc(sizeof(MergeSettings));
  if (!h) {
    ReportOutOfMemory(sizeof(MergeSettings));
    return false;
  }
  *Rec<MergeSettings>(h) = m;
  if (Document.DocumentMergeSettings) LocalFree(Document.DocumentMergeSettings);
  Document.DocumentMergeSettings = h;
  return true;
}

// Fills the one description block, creating it on first use; if that fails nothing is stored. The
// block has fixed slots: the text at offset 0 and summary i at kDescriptionTextBytes + i *
// kSummaryBytes. Each string is cut to fit its slot, terminator included.
void SetDescription(const char* text, const char summaries[4][kSummaryBytes]) {
  if (Document.DescriptionHandle == kNoRecord) Document.DescriptionHandle = NewDescriptionBlock();
  if (Document.DescriptionHandle == kNoRecord) return;
  ParagraphRecord* p = LockParagraph(Document.DescriptionHandle);
  if (BYTE* t = LockTextBlock(p)) {
    lstrcpyn(reinterpret_cast<char*>(t), text, kDescriptionTextBytes);
    for (int i = 0; i < 4; ++i)
      lstrcpyn(reinterpret_cast<char*>(t) + kDescriptionTextBytes + i * kSummaryBytes, summaries[i],
               kSummaryBytes);
    UnlockTextBlock(p);
    p->state |= kParaModified;
  }
  UnlockParagraph(Document.DescriptionHandle, true);
}

// Reads both forms of the section. They differ only after the fourth string, so nothing is stored
// until the attempt to read a third number shows which form this is.
bool ReadDescriptionSection(Stream* stream, bool* pending) {
  char text[kDescriptionTextBytes];
  char summaries[4][kSummaryBytes] = {};
  if (ReadFieldInto(stream, text) <= 0) return false;
  for (int i = 0; i < 3; ++i)
    if (ReadFieldInto(stream, summaries[i]) <= 0) return false;
  // Takes a full field line, because the string may be a summary or a number; it is cut to summary
  // size only once it is known to be a summary.
  char fourth[kFieldLineMax + 1];
  if (ReadFieldString(stream, fourth, sizeof fourth) <= 0) return false;
  DWORD a, b;
  if (ReadFieldLong(stream, &a) <= 0 || ReadFieldLong(stream, &b) <= 0) return false;
  DWORD c = 0;
  if (ReadFieldLong(stream, &c) <= 0 || FieldLineIsTag()) {
    // The older form: three summaries, creation time as the fourth string.
    *pending = FieldLineIsTag();
    Document.CreationTime = ParseFieldNumber(fourth);
    Document.LastSaveTime = a;
    Document.RevisionCount = WORD(b);
  } else {
    lstrcpyn(summaries[3], fourth, kSummaryBytes);
    Document.LastSaveTime = a;
    // The newer form counts one up on loading: a stored 4 becomes 5. The older form takes the
    // stored count unchanged.
    Document.RevisionCount = WORD(b + 1);
    Document.CreationTime = c;
  }
  SetDescription(text, summaries);
  return true;
}

// One "[pg]" entry line: values by blanks, tabs between the groups.
bool ParsePageEntry(const std::string& line, PageRecord& e) {
  std::vector<std::string> groups;
  std::size_t i = 0;
  std::string s = line;
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  while (i < s.size() && s[i] == '\t') ++i;
  // The bound includes s.size() so that an empty group after a final tab still counts: "a", tab,
  // "b", tab gives three groups, the last one empty.
  while (i <= s.size()) {
    std::size_t j = s.find('\t', i);
    if (j == std::string::npos) j = s.size();
    groups.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  if (groups.size() != 3) return false;
  // Collects exactly count unsigned numbers. Each must begin with a digit, so a sign or a missing
  // value fails the group; whatever follows the last number is ignored.
  auto numbers = [](const std::string& g, std::vector<DWORD>& out, std::size_t count) {
    std::size_t k = 0;
    while (out.size() < count) {
      while (k < g.size() && g[k] == ' ') ++k;
      if (k >= g.size() || g[k] < '0' || g[k] > '9') return false;
      out.push_back(ParseFieldNumber(g.c_str() + k));
      while (k < g.size() && g[k] != ' ') ++k;
    }
    return true;
  };
  std::vector<DWORD> a, b, c;
  if (!numbers(groups[0], a, 9)) return false;
  // The layout name follows the ninth value and may hold blanks.
  std::size_t k = 0;
  // Steps over the nine values again to find where the name starts. Only one separating blank is
  // then removed, so "... 7 Two Columns" yields "Two Columns", and a line with no name yields an
  // empty one.
  for (int n = 0; n < 9; ++n) {
    while (k < groups[0].size() && groups[0][k] == ' ') ++k;
    while (k < groups[0].size() && groups[0][k] != ' ') ++k;
  }
  if (k < groups[0].size()) ++k;
  std::string layout = groups[0].substr(k);
  if (!numbers(groups[1], b, 3) || !numbers(groups[2], c, 14)) return false;
  // Zero in the file stands for no record. Other numbers are stored in the handle fields as they
  // are, and ReadPageTable marks such entries with kPageUnresolved or kPageRulerOrdinals.
  auto place = [](DWORD v) { return v == 0 ? kNoRecord : RecordHandle(v); };
  // A run state is stored as its first word, seventh and eighth bytes,
  // second and third words.
  auto run = [](const std::vector<DWORD>& v, std::size_t at) {
    RunState r{};
    r.attributes = WORD(v[at]);
    r.tabKind = BYTE(v[at + 1]);
    r.overstrike = BYTE(v[at + 2]);
    // Narrowing to WORD and then to short brings back negative values: 65535 in the file becomes
    // -1.
    r.lineSpacing = short(WORD(v[at + 3]));
    r.font = short(WORD(v[at + 4]));
    return r;
  };
  e = PageRecord{};
  e.mainParagraph = place(a[0]);
  e.mainOffset = WORD(a[1]);
  e.mainLength = WORD(a[2]);
  // One number carries both flag bytes, the low one first: 513 is 0x0201, giving flags 1 and
  // flags2 2.
  e.flags = BYTE(a[3]);
  e.flags2 = BYTE(WORD(a[3]) >> 8);
  e.mainRun = run(a, 4);
  e.layout = FindLayout(layout.c_str());
  e.mainRuler = place(b[0]);
  e.mainFootnoteRefs = WORD(b[1]);
  e.mainFirstFootnote = WORD(b[2]);
  e.footnoteParagraph = place(c[0]);
  e.footnoteOffset = WORD(c[1]);
  e.footnoteLength = WORD(c[2]);
  e.footnoteRun = run(c, 3);
  e.footnotesReferenced = WORD(c[8]);
  e.footnotesLaidOut = WORD(c[9]);
  e.footnoteRuler = place(c[10]);
  WORD r = c[11] ? 0xFFFF : 0;
  e.reserved[0] = e.reserved[1] = e.reserved[2] = e.reserved[3] = r;
  e.reserved[4] = WORD(c[12]);
  e.reserved[5] = WORD(c[13]);
  return true;
}

// Returns nothing because a bad page table is no reason to refuse the document. PageTableValid is
// cleared at the start and set only after every gathered entry has been copied in.
void ReadPageTable(Stream* stream, bool* pending) {
  TruncatePageTable(0);
  Pagination.PageTableValid = false;
  WORD count;
  if (ReadFieldWord(stream, &count) <= 0) return;
  // The entries are gathered first: a damaged line drops them all.
  std::vector<PageRecord> entries;
  bool places = false, rulerPlaces = false;
  for (WORD n = 0; n < count; ++n) {
    char line[kFieldLineMax + 1];
    if (ReadRawLine(stream, line, sizeof line) == 0) break;
    // The raw line is copied to the shared buffer so that FieldLineIsTag can test it and, if it is
    // a tag, ReadSections can take it from there.
    std::memcpy(FieldIo.FieldLineBuffer, line, sizeof line);
    PageRecord e;
    bool ok = !FieldLineIsTag() && ParsePageEntry(line, e);
    // The test of ok comes first, so e.flags is looked at only after a successful parse. Both
    // masks are reduced to bool because the two flags need not be the same bit.
    if (!ok || bool(e.flags & kPageForScreen) != bool(Shown.DisplayOptions & kDisplayForScreen)) {
      // The table was made for another device, or is damaged: it is
      // recomposed after reading.
      *pending = FieldLineIsTag();
      if (!*pending) SkipSection(stream, pending);
      return;
    }
    // Both markers stay set once raised: from the first entry with a paragraph, or with a ruler,
    // that entry and the later ones all carry the flag.
    if (e.mainParagraph != kNoRecord) places = true;
    if (e.mainRuler != kNoRecord) rulerPlaces = true;
    if (places) e.flags |= kPageUnresolved;
    if (rulerPlaces) e.flags |= kPageRulerOrdinals;
    entries.push_back(e);
  }
  if (entries.empty() || entries.size() > kMaxPageRecords || !SetPageTableCount(WORD(entries.size()))) return;
  for (WORD i = 0; i < entries.size(); ++i) *PageEntry(i) = entries[i];
  Pagination.PageTableValid = true;
}

}  // namespace

// Works in place, keeping what follows the last backslash, slash or colon: "C:\docs\a.sty" becomes
// "a.sty". A path ending in a separator, "." and ".." all become empty, which callers treat as no
// name.
void ReduceToFileName(char* name) {
  const char* s = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') s = p + 1;
  // The ranges overlap, hence memmove; the extra byte moves the terminator too.
  std::memmove(name, s, std::strlen(s) + 1);
  if (std::strcmp(name, "..") == 0 || std::strcmp(name, ".") == 0) name[0] = 0;
}

// Turns a frame of any kind into an empty text frame, freeing what it owned. The handles are
// cleared as well, so a second call does not free the same blocks again.
void ResetFrameContents(HLOCAL frame) {
  FrameRecord& f = *Rec<FrameRecord>(frame);
  if (f.flags & kFramePicture) {
    char name[kFrameStringBytes];
    // The temporary file's name must be fetched here, before the strings record that holds the
    // frame's strings is freed further down.
    GetFrameString(f, kTempDataFile, name, sizeof name);
    // Only temporary files this instance made are deleted.
    if (name[0]) DeleteOwnTemporaryFile(name);
    if (f.pictureData) GlobalFree(f.pictureData);
    f.pictureData = 0;
    if (f.text != kNoRecord) FreeParagraphChain(f.text);
  } else if (f.text != kNoRecord) {
    FreeParagraphChain(f.text);
  }
  if (f.textAreas) LocalFree(f.textAreas);
  f.textAreas = 0;
  if (f.strings != kNoRecord) FreeParagraph(f.strings);
  f.strings = kNoRecord;
  if ((f.flags >> 16) & 0x0020) RemoveFrameLink(frame);
  // Clears bit 0x04 and the top four bits of the flags; the other bits keep their values.
  f.flags &= ~(DWORD(0x04) | (DWORD(0xF000) << 16));
  f.flags |= kFrameText;
  f.text = kNoRecord;
}

// A null sheetPath means the stream is a document. With merge set, only styles and layouts are
// taken and other sections are skipped. Returns 0 with the stream still open for the caller, or -1
// with the stream already closed.
int ReadSections(Stream* stream, const char* sheetPath, bool readFrames, bool merge) {
  char tag[32];
  if (ReadFieldLine(stream, tag, sizeof tag) < 0) {
    Message(kMsgReadError, 1039);
    CloseStream(stream);
    return -1;
  }
  bool document = sheetPath == nullptr;
  bool failed = false;
  while (!failed) {
    if (IsTag(tag, "[edoc]")) break;
    bool pending = false;
    if (IsTag(tag, "[tag]")) {
      HLOCAL s = ReadStyleSection(stream, sheetPath, &pending);
      if (!s) {
        failed = true;
        break;
      }
      // A sheet's style whose name the document has is dropped: the
      // document keeps its own version.
      if (document)
        AddStyle(s);
      else
        AddTemplateStyle(s);
    } else if (IsTag(tag, "[lay]")) {
      HLOCAL l = ReadLayoutSection(stream, sheetPath, &pending);
      if (!l) {
        failed = true;
        break;
      }
      // A document's own layouts are added with true, a sheet's with false. In a merge, a sheet
      // layout is freed instead if it has the same name as the layout now at the head of the list.
      if (document)
        AddLayout(l, true);
      else if (merge && Document.LayoutList && std::strcmp(Rec<PageLayout>(l)->name, Rec<PageLayout>(Document.LayoutList)->name) == 0)
        FreePageLayout(l);
      else
        AddLayout(l, false);
    } else if (IsTag(tag, "[frm]") && readFrames && !merge) {
      HLOCAL f = ReadFrameSection(stream, sheetPath, &pending);
      if (!f) {
        failed = true;
        break;
      }
      // Frames with this bit are both linked like the others and remembered in the loader's table,
      // which is emptied at the start of a load and after a failed one.
      if ((Rec<FrameRecord>(f)->flags >> 16) & 0x0008) Loader.AnchoredFrameTable.push_back(f);
      LinkFrame(f);
    } else if (!merge && IsTag(tag, "[prn]")) {
      failed = ReadFieldInto(stream, Document.PrinterName) <= 0;
    } else if (!merge && IsTag(tag, "[stpg]")) {
      failed = ReadFieldWord(stream, &Document.StartingPageNumber) <= 0;
    } else if (!merge && IsTag(tag, "[lang]")) {
      failed = ReadFieldWord(stream, &Document.DocumentLanguage) <= 0;
    } else if (!merge && IsTag(tag, "[fopts]")) {
      failed = !ReadFootnoteOptions(stream, &pending);
    } else if (!merge && IsTag(tag, "[lnopts]")) {
      // Starts at zero because the value is stored below even when the read fails.
      BYTE options = 0;
      failed = ReadFieldByte(stream, &options) <= 0 || ReadFieldInto(stream, Document.LineOptionsStyle) <= 0;
      Document.LineOptions = options;
    } else if (!merge && IsTag(tag, "[docopts]")) {
      BYTE zone = 0, options = 0;
      failed = ReadFieldByte(stream, &zone) <= 0 || ReadFieldByte(stream, &options) <= 0;
      Document.HyphenationZone = zone;
      Document.DocumentOptions = options;
    } else if (document && IsTag(tag, "[recfile]")) {
      failed = !ReadMergeSection(stream, &pending);
    } else if (document && IsTag(tag, "[desc]")) {
      failed = !ReadDescriptionSection(stream, &pending);
    } else if (document && IsTag(tag, "[pg]")) {
      ReadPageTable(stream, &pending);
    } else if (document && IsTag(tag, "[l1]")) {
      char name[16];
      // An unreadable name or "0" is not an error: it leaves no starting layout, and
      // LoadDocumentFile then begins with the first layout in the list.
      if (ReadFieldInto(stream, name) <= 0 || std::strcmp(name, "0") == 0)
        Document.StartingLayout = 0;
      else
        Document.StartingLayout = FindLayout(name);
    } else {
      // Unknown tags, and known ones not wanted in this mode, end up here. A successful skip that
      // leaves no pending tag means the input is used up, so a file without "[edoc]" still loads.
      failed = !SkipSection(stream, &pending);
      if (!failed && !pending) break;  // the end of the input
    }
    if (failed) break;
    // A pending tag must be taken from the buffer; reading another line would lose that section's
    // start and treat its first field as a tag.
    if (pending) {
      FirstFieldOfLine(tag, sizeof tag);
    } else if (ReadFieldLine(stream, tag, sizeof tag) < 0) {
      break;
    }
  }
  if (!failed) return 0;
  Message(kMsgCannotOpenFile, 1014);
  // A style sheet being merged fails alone: the document keeps its records.
  if (!merge) {
    FreeDocumentRecords();
    FreeDdeLinkTable();
    Loader.AnchoredFrameTable.clear();
    TruncatePageTable(0);
  }
  CloseStream(stream);
  return -1;
}

namespace {

// Opens name and checks "[ver]" and the version; null after a message.
Stream* OpenVersioned(const char* name, WORD* version) {
  Stream* s = OpenStreamAnsi(name, "rb");
  if (!s) return nullptr;
  char field[16];
  if (ReadFieldLine(s, field, sizeof field) < 0 || !IsTag(field, "[ver]")) {
    Message(kMsgNotADocument, 1116);
    CloseStream(s);
    // The value -1 means the file was opened but refused, with the message shown and the stream
    // closed. Null means it could not be opened, and callers report that themselves. Test for both
    // before using the result.
    return reinterpret_cast<Stream*>(-1);
  }
  if (ReadFieldWord(s, version) <= 0 || (*version != 3 && *version != 4)) {
    Message(kMsgDifferentVersion, 1050);
    CloseStream(s);
    return reinterpret_cast<Stream*>(-1);
  }
  return s;
}

// Keeps the separator, so "C:a.doc" gives "C:" and Joined can append a name directly; a bare name
// gives an empty string.
std::string DirectoryOf(const char* path) {
  std::string p(path);
  std::size_t sep = p.find_last_of("\\/:");
  return sep == std::string::npos ? std::string() : p.substr(0, sep + 1);
}

// An empty directory leaves the name as it is, without a leading backslash.
std::string Joined(std::string dir, const char* name) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
  return dir + name;
}

}  // namespace

// Looks beside the document first, then in the "stypath" directory, then there under the alternate
// name. Returns 0 or -1; on success the stream goes to the caller through out, still open, or is
// closed if out is null.
int LoadStyleSheet(const char* name, const char* documentPath, bool merge, Stream** out, bool readFrames) {
  char sheet[80];
  lstrcpyn(sheet, name, sizeof sheet);
  ReduceToFileName(sheet);
  // No name is no style sheet (an untitled document made without one):
  // the caller's defaults, with nothing to tell.
  if (!sheet[0]) return -1;
  char sheetDir[80];
  GetProfileString(kProgramSection, "stypath", "", sheetDir, sizeof sheetDir);
  std::string candidates[3];
  int count = 0;
  if (documentPath && documentPath[0]) candidates[count++] = Joined(DirectoryOf(documentPath), sheet);
  candidates[count++] = Joined(sheetDir, sheet);
  // The alternate name adds or removes a leading tilde: "a.sty" is also tried as "~a.sty", and
  // "~a.sty" as "a.sty".
  candidates[count++] = Joined(sheetDir, sheet[0] == '~' ? sheet + 1 : ("~" + std::string(sheet)).c_str());
  WORD version = 0;
  Stream* s = nullptr;
  std::string found;
  // The search ends at the first result that is not null. That includes -1, so a file that opens
  // but is refused stops it without trying the remaining places.
  for (int i = 0; i < count && !s; ++i) {
    s = OpenVersioned(candidates[i].c_str(), &version);
    found = candidates[i];
  }
  if (s == reinterpret_cast<Stream*>(-1)) return -1;
  if (!s) {
    char text[kMessageBufferBytes];
    FormatResString(kMsgCannotOpenSheet, text, sheet);
    AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbIconInformation, 1038);
    return -1;
  }
  if (!merge) lstrcpyn(Document.StyleSheetName, sheet, sizeof Document.StyleSheetName);
  // The sheet may have another version than the document being loaded, for example a version 4
  // sheet under a version 3 document, so the loader's version is swapped only while the sheet is
  // read.
  WORD saved = Loader.FileVersion;
  Loader.FileVersion = version;
  int r = ReadSections(s, found.c_str(), readFrames, merge);
  Loader.FileVersion = saved;
  if (r < 0) return -1;
  if (out)
    *out = s;
  else
    CloseStream(s);
  return 0;
}

namespace {

// The default printer: the device of WIN.INI's windows section.
void DefaultPrinterName() {
  char device[80];
  GetProfileString("windows", "device", "", device, sizeof device);
  // The entry has the form name,driver,port; cutting at the first comma leaves the printer's name.
  if (char* comma = std::strchr(device, ',')) *comma = 0;
  lstrcpyn(Document.PrinterName, device, sizeof Document.PrinterName);
}

}  // namespace

// Loads the named document, or starts an untitled one from the current style sheet if name is
// empty. With out given, the stream is passed on open; on success of an untitled document it may
// be null.
BOOL LoadDocumentFile(const char* name, Stream** out) {
  WORD language = Document.DocumentLanguage;
  DefaultPrinterName();
  Document.StartingPageNumber = 1;
  // 0x20 marks options that no section has set. The checks after reading look for this value and
  // put the real defaults in.
  Document.LineOptions = Document.DocumentOptions = Document.FootnoteOptions = 0x20;
  Document.DescriptionHandle = kNoRecord;
  TruncatePageTable(0);
  Pagination.PageTableValid = false;
  Loader.AnchoredFrameTable.clear();
  ResetParagraphReader();
  FreeSideFileNumbers();
  Loader.LoadFailed = false;
  if (!name || !name[0]) {
    Stream* sheet = nullptr;
    // The sheet's frames are read only when the caller wants the stream.
    if (LoadStyleSheet(Document.StyleSheetName, nullptr, false, out ? &sheet : nullptr, out != nullptr) < 0) {
      CreateDefaultRecords(true);
      sheet = nullptr;
    }
    if (out) *out = sheet;
    // A sheet's printer does not survive into a new document.
    DefaultPrinterName();
  } else {
    // The profile's language applies unless a "[lang]" section replaces it. The failure exits of
    // this branch put the earlier language back.
    Document.DocumentLanguage = WORD(GetProfileInt(kProgramSection, "dictlang", 1));
    WORD version = 0;
    Stream* s = OpenVersioned(name, &version);
    if (!s) {
      ShowResMessage(App.FrameWindow, kMsgCannotReopen, kMbIconExclamation, 1037);
      Document.DocumentLanguage = language;
      return FALSE;
    }
    if (s == reinterpret_cast<Stream*>(-1)) {
      Document.DocumentLanguage = language;
      return FALSE;
    }
    Loader.FileVersion = version;
    char tag[16], sheet[80];
    ReadFieldLine(s, tag, sizeof tag);
    ReadFieldInto(s, sheet, version == 3);
    // Only a file name: a document cannot point the reader elsewhere.
    ReduceToFileName(sheet);
    // Without a sheet name no default records are made, so the document must bring its own layouts
    // or the LayoutList check below refuses it.
    if (!sheet[0]) {
      Document.StyleSheetName[0] = 0;
    } else if (LoadStyleSheet(sheet, name, false, nullptr, false) < 0) {
      CreateDefaultRecords(true);
    }
    // Stored even if the sheet could not be loaded, so the document keeps the name it was saved
    // with.
    lstrcpyn(Document.StyleSheetName, sheet, sizeof Document.StyleSheetName);
    Loader.FileVersion = version;
    lstrcpyn(DocumentFile.DocumentName, name, sizeof DocumentFile.DocumentName);
    if (ReadSections(s, nullptr, true, false) < 0) {
      Loader.FileVersion = 0;
      Document.DocumentLanguage = language;
      DocumentFile.DocumentName[0] = 0;
      return FALSE;
    }
    if (out)
      *out = s;
    else
      CloseStream(s);
  }
  // Everything after this point relies on at least one layout. The stream is closed here and *out
  // cleared, so the caller has nothing to close after FALSE.
  if (!Document.LayoutList) {
    if (out && *out) CloseStream(*out);
    if (out) *out = nullptr;
    Loader.FileVersion = 0;
    return FALSE;
  }
  if (Document.LineOptions == 0x20) {
    Document.LineOptions = 2;
    HLOCAL def = DefaultStyle();
    lstrcpyn(Document.LineOptionsStyle, def ? Rec<StyleRecord>(def)->name : "", sizeof Document.LineOptionsStyle);
  }
  if (Document.DocumentOptions == 0x20) {
    Document.DocumentOptions = 2;
    Document.HyphenationZone = 5;
  }
  if (Document.FootnoteOptions == 0x20) {
    Document.FootnoteOptions = 0;
    Document.FootnoteStartNumber = 1;
    Document.FootnoteSeparatorLength = Document.FootnoteSeparatorIndent = 0;
  }
  // No description section was read, so there are no stored times: the document counts as created
  // now, at revision 1.
  if (Document.DescriptionHandle == kNoRecord) {
    Document.CreationTime = Document.LastSaveTime = DWORD(std::time(nullptr));
    Document.RevisionCount = 1;
  }
  Loader.CurrentLayout = Document.StartingLayout ? Document.StartingLayout : Document.LayoutList;
  Loader.CurrentSideDescription = Rec<PageLayout>(Loader.CurrentLayout)->rightDescription;
  Loader.FileVersion = 0;
  return TRUE;
}

// Removes what came from the style sheet but spares the user's content: a sheet layout goes only
// if all its frames are text frames with empty text. One with content stays and becomes the
// document's own.
void DropStyleSheetRecords() {
  // link points at the pointer that leads to the current layout, so the head and later layouts are
  // unlinked the same way. After a removal it stays put, since it already leads to the next one.
  HLOCAL* link = &Document.LayoutList;
  while (*link) {
    PageLayout& l = *Rec<PageLayout>(*link);
    if (l.pageSize & kLayoutFromSheet) {
      bool allEmpty = true;
      for (HLOCAL f = l.frames; f; f = Rec<FrameRecord>(f)->next)
        if (!(Rec<FrameRecord>(f)->flags & kFrameText) || !IsTextEmpty(Rec<FrameRecord>(f)->text)) allEmpty = false;
      if (allEmpty) {
        HLOCAL gone = *link;
        *link = l.next;
        // Must be cleared before the layout is freed, or the document would keep a handle to a
        // freed record.
        if (Document.StartingLayout == gone) Document.StartingLayout = 0;
        FreePageLayout(gone);
        continue;
      }
      // Keeping only the size bits removes kLayoutFromSheet, so the next change of sheet leaves
      // this layout alone.
      l.pageSize &= kLayoutSizeMask;
    }
    link = &Rec<PageLayout>(*link)->next;
  }
  for (HLOCAL s = Document.StyleList; s;) {
    // The next handle is fetched first because RemoveStyle may take the record it is stored in.
    HLOCAL next = Rec<StyleRecord>(s)->next;
    if (Rec<StyleRecord>(s)->flags & kStyleFromSheet) RemoveStyle(s);
    s = next;
  }
}

// Old sheet records go first, then the new sheet is merged in, or default records are made if it
// cannot be loaded. Only then are page breaks mended, since they need the new first layout. The
// document counts as modified in either case.
BOOL SwitchStyleSheet(const char* name) {
  // Layouts alive before the change, to find the page breaks whose layout goes.
  std::vector<HLOCAL> before;
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next) before.push_back(l);
  DropStyleSheetRecords();
  if (LoadStyleSheet(name, DocumentFile.DocumentName, true, nullptr, false) < 0) CreateDefaultRecords(false);
  // Compares handle values along the current list and never opens the record asked about, so it
  // can be given the handle of a freed layout.
  auto alive = [](HLOCAL layout) {
    for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
      if (l == layout) return true;
    return false;
  };
  // Every page break whose layout was freed takes the new first layout.
  for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h)) {
    ParagraphRecord* p = LockParagraph(h);
    if (!p) break;
    bool changed = false;
    if (p->flags & kParaSpecialCodes) {
      if (BYTE* t = LockTextBlock(p)) {
        // The bound keeps t[i + 4], the last byte examined, inside the paragraph: a code at offset
        // 0 needs a length of at least 5. StepOverCode moves by whole codes, so bytes inside one
        // are not mistaken for the start of another.
        for (WORD i = 0; i + 4 < p->length; i = StepOverCode(t, i, p->length)) {
          if (t[i] == 0) break;
          if (t[i] != 3 || t[i + 1] != 'p') continue;
          // The layout handle sits in bytes 3 and 4 of the code, low byte first: 0x34 0x12 is
          // 0x1234. Zero names no layout and is left alone.
          HLOCAL ref = HLOCAL(t[i + 3] | (t[i + 4] << 8));
          if (ref && !alive(ref)) {
            t[i + 3] = BYTE(WORD(Document.LayoutList) & 0xFF);
            t[i + 4] = BYTE(WORD(Document.LayoutList) >> 8);
            changed = true;
          }
        }
        UnlockTextBlock(p);
      }
    }
    if (changed) p->state |= kParaModified;
    // Passing changed tells the unlock whether this paragraph was altered, matching the
    // kParaModified mark above.
    UnlockParagraph(h, changed);
  }
  if (!alive(Document.StartingLayout)) Document.StartingLayout = 0;
  Loader.CurrentLayout = Document.StartingLayout ? Document.StartingLayout : Document.LayoutList;
  Loader.CurrentSideDescription = Loader.CurrentLayout ? Rec<PageLayout>(Loader.CurrentLayout)->rightDescription : 0;
  // The page table is a cache of the old layouts: dropped in every view.
  TruncatePageTable(0);
  Pagination.PageTableValid = false;
  DocumentText.DocumentModified = 1;
  (void)before;
  return TRUE;
}
