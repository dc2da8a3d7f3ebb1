// Writing the header sections of a document.
#include <algorithm>
#include <cstring>
#include <vector>
#include <ctime>
#include <string>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/links.h"
#include "docfile/pictures.h"
#include "engine/ddelinks.h"
#include "engine/pageframes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/memory.h"

namespace {

// A plain value that would read as a tag line is not written; such a name
// is no DOS file name anyway.
std::string_view NoTag(std::string_view v) { return !v.empty() && v[0] == '[' ? std::string_view() : v; }

// A plain value kept to one line as it is read back: a line break or other
// control byte (a DDE name may hold one) becomes a blank, and the value is
// cut to the 255 bytes of a line, so that no part of it starts a line and
// reads as a tag.
std::string OneLine(std::string v, int indent) {
  // The cast to BYTE matters: where char is signed, an accented letter above 0x7F would compare as
  // negative and be blanked too.
  for (char& c : v)
    if (BYTE(c) < 0x20 && c != '\t') c = ' ';
  const std::size_t room = std::size_t(kFieldLineMax - indent - 2);
  if (v.size() > room) v.resize(room);
  return std::string(NoTag(v));
}

// Carries one success state through a run of writes. After the first failure ok stays false and
// the && skips each later write, so a caller can list its fields and test ok once at the end.
struct Out {
  Stream* s;
  bool ok = true;
  void Tag(int indent, const char* t) { ok = ok && WriteFieldTag(s, indent, t) > 0; }
  void Str(int indent, std::string_view v) { ok = ok && WriteFieldString(s, indent, v) > 0; }
  void Plain(int indent, std::string_view v) { ok = ok && WriteFieldLine(s, indent, v) > 0; }
  void Num(int indent, WORD v) { ok = ok && WriteFieldWord(s, indent, v) > 0; }
  void Long(int indent, DWORD v) { ok = ok && WriteFieldLong(s, indent, v) > 0; }
};

void WriteDescription(Out& o, int indent, HLOCAL description) {
  o.ok = o.ok && WriteDescriptionFields(o.s, indent, description, 4) > 0;
}

// One line per picture's data file (a side file by its extension alone),
// and one for a snapshot kept in a side file.
void WriteFrameFiles(Out& o, HLOCAL list, const char* target, std::vector<WORD>* held,
                     bool sheetFramesOnly = false) {
  for (HLOCAL f = list; f; f = Rec<FrameRecord>(f)->next) {
    const FrameRecord& fr = *Rec<FrameRecord>(f);
    if (sheetFramesOnly && !(fr.flags & kFrameFromStyleSheet)) continue;
    held->push_back(WORD(f));
    if (!(fr.flags & kFramePicture)) continue;
    char data[80], snapshot[80];
    GetFrameString(fr, kSourceFile, data, sizeof data);
    GetFrameString(fr, kSnapshotFile, snapshot, sizeof snapshot);
    // PrepareSideFiles can rename a frame's data to a copy named after the target, while another
    // frame still has the open document's name, so both names are tried.
    bool side = IsSideFileOf(data, target) || IsSideFileOf(data, DocumentFile.DocumentName);
    // A side file is cut to its last four characters: a name ending in ".G00" is written as ".G00"
    // alone, without the document's name. Other files keep their full name, or go out empty if it
    // starts with '['.
    o.Plain(1, NoTag(side ? data + std::strlen(data) - 4 : data));
    if (IsSideFileOf(snapshot, target) || IsSideFileOf(snapshot, DocumentFile.DocumentName))
      o.Plain(1, snapshot + std::strlen(snapshot) - 4);
  }
}

void WriteFileLines(Out& o, const char* target, bool sheetWithoutContents) {
  // A sheet without its contents holds no page or anchored frames, and of
  // the layouts' frames only the sheet's own: those marked as the sheet's
  // and those of the standard layout, which the sheet writer marks so.
  struct Links {
    // The callback given to ForEachDdeLink captures nothing, so all it needs travels through this
    // struct in the LPARAM. The list of held frames must be filled before the links are walked.
    Out* o;
    bool sheetWithoutContents;
    std::vector<WORD> held;
  } links{&o, sheetWithoutContents, {}};
  if (!sheetWithoutContents) {
    WriteFrameFiles(o, Document.PageFrames, target, &links.held);
    WriteFrameFiles(o, Document.AnchoredFrames, target, &links.held);
  }
  if (!DefaultNames.DefaultLayoutName[0]) LoadDefaultNames();
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next) {
    bool standard = std::strcmp(Rec<PageLayout>(l)->name, DefaultNames.DefaultLayoutName) == 0;
    WriteFrameFiles(o, Rec<PageLayout>(l)->frames, target, &links.held, sheetWithoutContents && !standard);
  }
  // Each link's source: application and topic; a sheet without its
  // contents has only the links of the frames it holds.
  ForEachDdeLink(
      [](WORD id, LPARAM arg) -> BOOL {
        Links& l = *reinterpret_cast<Links*>(arg);
        if (l.sheetWithoutContents) {
          DdeLink* e = LockDdeLink(id);
          if (!e) return TRUE;
          // The answer is copied out while the entry is locked, since e may not be used after the
          // unlock; the unlock comes before either way out.
          bool held = e->kind == kDdePictureLink &&
                      std::find(l.held.begin(), l.held.end(), e->owner) != l.held.end();
          UnlockDdeLinkTable();
          if (!held) return TRUE;
        }
        DdeLinkNames names;
        // Application "APP" and topic "DATA" give the line "APP!DATA". The two are joined first,
        // so the cut and the tag test apply to the whole; two links to one source give two lines.
        if (GetLinkNames(id, &names)) l.o->Plain(1, OneLine(names.application + "!" + names.topic, 1));
        return l.o->ok;
      },
      reinterpret_cast<LPARAM>(&links));
}

// Gives a frame its index in Loader.AnchoredFrameTable and adds it on first sight, so the order of
// the first calls decides the numbers. With A and B in the table, B gives 1, and a new C is added
// as 2. The table has to be empty when a save begins for the numbers to start at 0.
WORD AnchorNumber(HLOCAL frame) {
  for (std::size_t i = 0; i < Loader.AnchoredFrameTable.size(); ++i)
    if (Loader.AnchoredFrameTable[i] == frame) return WORD(i);
  Loader.AnchoredFrameTable.push_back(frame);
  return WORD(Loader.AnchoredFrameTable.size() - 1);
}

}  // namespace

std::vector<HLOCAL> FramesInWritingOrder() {
  std::vector<HLOCAL> frames;
  for (HLOCAL f = Document.PageFrames; f; f = Rec<FrameRecord>(f)->next) frames.push_back(f);
  // Only the part from pageCount on is reversed: page frames P1, P2 and anchored frames A1, A2, A3
  // come out as P1, P2, A3, A2, A1.
  std::size_t pageCount = frames.size();
  for (HLOCAL f = Document.AnchoredFrames; f; f = Rec<FrameRecord>(f)->next) frames.push_back(f);
  // Anchored frames go out in the reverse of their list, which reading
  // reverses again: their numbers stay the same from one save to the next.
  std::reverse(frames.begin() + std::ptrdiff_t(pageCount), frames.end());
  return frames;
}

int WriteFilesSection(Stream* stream, const char* target, bool sheetWithoutContents) {
  Out o{stream};
  // "[files]" names the links of the whole text: the rest of the body is
  // read first, as writing the body would read it anyway.
  if (Residency.BodyLoading && !sheetWithoutContents) LoadWholeBody();
  o.Tag(0, "[files]");
  WriteFileLines(o, target, sheetWithoutContents);
  return o.ok ? 1 : 0;
}

int WriteFrameSection(Stream* stream, HLOCAL frame, bool topLevel, const char* target, bool withContents) {
  Out o{stream};
  int in = topLevel ? 1 : 2;
  FrameRecord& f = *Rec<FrameRecord>(frame);
  // A frame whose link is gone loses its link bit, here and in the file.
  DdeLinkNames link;
  // This must come before the flags are written, so that the stored bit agrees with the three link
  // names further down. The same call fills link, which is used below only if the bit survived.
  if ((f.flags & kFrameDdeLink) && !GetLinkNames(FindDdeLink(kDdePictureLink, WORD(frame)), &link))
    f.flags &= ~kFrameDdeLink;
  if (topLevel) o.Tag(0, "[frm]");
  o.Num(in, f.page);
  // Transient states are not stored.
  o.Long(in, f.flags & ~kFrameTransient);
  o.Num(in, WORD(f.left));
  o.Num(in, WORD(f.top));
  o.Num(in, WORD(f.right));
  o.Num(in, WORD(f.bottom));
  o.Num(in, f.borderSides);
  o.Num(in, f.unit);
  o.Num(in, f.borderPosition);
  o.Num(in, f.borderStyle);
  o.Long(in, f.lineColor);
  o.Long(in, f.backgroundColor);
  o.Plain(in, std::to_string(f.number));
  if (f.flags & kFrameFloating) {
    o.Num(in, AnchorNumber(frame));
    o.Num(in, WORD(f.floatingOffset));
    o.Num(in, WORD(f.floatingWidth));
  }
  if (f.flags & kFrameDdeLink) {
    o.Plain(in, NoTag(link.application));
    o.Plain(in, NoTag(link.topic));
    o.Plain(in, NoTag(link.item));
  }
  o.Tag(in, "[frmlay]");
  if (f.description) WriteDescription(o, in + 1, f.description);
  // The text and picture writers below use the stream directly and know nothing of o.ok, so an
  // earlier failure has to end the method here.
  if (!o.ok) return 0;
  if (f.flags & kFrameText) {
    o.Tag(in, "[txt]");
    if (!o.ok) return 0;
    // A sheet's own frame written without contents still gets its "[txt]" tag, but with kNoRecord
    // in place of its text chain. WriteHeaderSections uses this too, for marked frames of a layout
    // the document saves itself.
    bool sheetFrame = (f.flags & kFrameFromStyleSheet) && !withContents;
    return WriteTextChain(sheetFrame ? kNoRecord : f.text, stream, false) ? 1 : 0;
  }
  if (f.flags & kFramePicture) return WritePictureBlock(stream, f, target);
  return 1;
}

int WriteDescriptionFields(Stream* stream, int indent, HLOCAL description, WORD version) {
  Out o{stream};
  const PageDescription& d = *Rec<PageDescription>(description);
  const WORD first[] = {d.height, d.width, d.sizeUnit, d.leftMargin, d.bottomMargin, d.marginUnit,
                        d.topMargin, d.rightMargin, d.columnFlags, d.columnRuleStyle};
  for (WORD v : first) o.Num(indent, v);
  o.Long(indent, d.lineColor);
  o.Num(indent, d.borderStyle);
  // Version 3 has one border kind: all sides, at the margins.
  o.Num(indent, version >= 4 ? d.borderSides : WORD(1));
  o.Num(indent, version >= 4 ? d.borderPosition : WORD(0));
  o.Num(indent, d.columnCount);
  const ColumnEntry* c = d.columns ? Rec<ColumnEntry>(d.columns) : nullptr;
  for (WORD i = 0; c && i < d.columnCount; ++i) {
    o.Num(indent, c[i].left);
    o.Num(indent, c[i].right);
    o.Num(indent, c[i].tabCount);
  }
  // The tab stops follow in a second pass, after all column edges and tab counts. Two columns with
  // 1 and 2 tabs give left, right, 1, left, right, 2 and then three pairs of type and position.
  for (WORD i = 0; c && i < d.columnCount; ++i)
    for (WORD t = 0; t < c[i].tabCount; ++t) {
      const TabStop& s = Rec<TabStop>(c[i].tabs)[t];
      o.Num(indent, version >= 4 ? s.type : WORD(s.type & ~kTabLeaderMask));
      o.Num(indent, s.position);
    }
  return o.ok ? 1 : 0;
}

// Fields are told apart only by their place under a tag, so order and count must stay as they are
// for each version: 4 has the tightness at the end of "[spc]", 3 goes without it.
int WriteStyleLayoutRuns(Stream* stream, const StyleRecord& s, WORD version) {
  Out o{stream};
  // Version 3 knows neither the hanging indent nor the tightness.
  BYTE paragraphFlags = version >= 4 ? s.paragraphFlags : BYTE(s.paragraphFlags & ~kStyleHangingIndent);
  o.Tag(1, "[algn]");
  // One word holds two bytes: the alignment without its kStyleNoIndents bit below, the paragraph
  // flags above. An alignment left as 2 with flags of 1 gives 2 + 256 = 258.
  o.Num(2, WORD((s.alignment & ~kStyleNoIndents) | (paragraphFlags << 8)));
  o.Num(2, s.indentUnit);
  o.Num(2, WORD(s.indentAll));
  o.Num(2, WORD(s.indentFirst));
  o.Num(2, WORD(s.indentRest));
  o.Tag(1, "[spc]");
  o.Num(2, s.spacingFlags);
  o.Num(2, WORD(s.customLineSpacing));
  o.Num(2, s.customSpacingUnit);
  o.Num(2, WORD(s.spaceAbove));
  o.Num(2, WORD(s.spaceBelow));
  o.Num(2, s.paragraphSpacingUnit);
  if (version >= 4) o.Num(2, s.tightness);
  o.Tag(1, "[brk]");
  o.Num(2, s.breaks);
  o.Tag(1, "[line]");
  o.Num(2, s.ruleFlags);
  o.Num(2, WORD(s.ruleLength));
  o.Num(2, s.ruleLengthUnit);
  o.Long(2, s.ruleColor);
  const WORD rules[] = {s.ruleByteA, s.ruleStyleAbove, s.ruleStyleBelow, WORD(s.ruleSpacingAbove),
                        WORD(s.ruleSpacingBelow), s.ruleByteB};
  for (WORD v : rules) o.Num(2, v);
  return o.ok ? 1 : 0;
}

int WriteStyleSection(Stream* stream, HLOCAL style) {
  const StyleRecord& s = *Rec<StyleRecord>(style);
  Out o{stream};
  o.Tag(0, "[tag]");
  o.Str(1, s.name);
  o.Num(1, s.functionKey);
  o.Tag(1, "[fnt]");
  o.Str(2, s.face);
  o.Num(2, s.size);
  o.Long(2, s.color);
  o.Num(2, s.attributes);
  o.ok = o.ok && WriteStyleLayoutRuns(stream, s, 4) > 0;
  o.Tag(1, "[spec]");
  o.Num(2, 0);
  o.Num(2, s.numberingLevel);
  o.Str(2, s.notationText);
  const WORD notation[] = {0, s.spaceUnit, s.notationSpacing, s.notationOptions, s.numberingReset, 0, 0};
  for (WORD v : notation) o.Num(2, v);
  o.Tag(1, "[nfmt]");
  o.Num(2, s.numberFormatFlags);
  o.Num(2, s.numberFormatByte1);
  o.Num(2, s.numberFormatByte2);
  o.Str(2, s.decimalSeparator);
  o.Str(2, s.thousandsSeparator);
  o.Str(2, s.currencySymbol);
  return o.ok ? 1 : 0;
}

int WriteLayoutSection(Stream* stream, HLOCAL layout, const char* target, bool withContents) {
  Out o{stream};
  const PageLayout& l = *Rec<PageLayout>(layout);
  o.Tag(0, "[lay]");
  o.Str(1, l.name);
  // The mask keeps the kLayoutFromSheet mark, which shares this byte, out of the file. The options
  // go into the high byte: size 1 with options 2 gives 1 + 512 = 513.
  o.Num(1, WORD((l.pageSize & kLayoutSizeMask) | (l.options << 8)));
  o.Tag(1, "[rght]");
  WriteDescription(o, 2, l.rightDescription);
  if (!(l.options & kLayoutOneDescription) && l.leftDescription) {
    o.Tag(1, "[lft]");
    WriteDescription(o, 2, l.leftDescription);
  }
  for (HLOCAL f = l.frames; f && o.ok; f = Rec<FrameRecord>(f)->next) {
    DWORD flags = Rec<FrameRecord>(f)->flags;
    bool right = flags & kFrameRightOnly;
    // The header bit is tested first, so it wins over the footer bit. A footer without
    // kFrameRightOnly becomes "[flft]"; a frame with neither bit becomes "[repfrm]", whichever
    // side it is for.
    o.Tag(1, flags & kFrameHeader ? (right ? "[hrght]" : "[hlft]")
             : flags & kFrameFooter ? (right ? "[frght]" : "[flft]")
                              : "[repfrm]");
    o.Tag(1, "[lyfrm]");
    o.ok = o.ok && WriteFrameSection(stream, f, false, target, withContents);
  }
  o.Tag(0, "[elay]");
  return o.ok ? 1 : 0;
}

// Counts from 1 along the chain, so 0 is free to mean no paragraph, or one that is not in the
// chain. In a chain 5, 9, 7 the handle 9 gives 2.
WORD ParagraphOrdinal(RecordHandle paragraph, RecordHandle head) {
  if (paragraph == kNoRecord) return 0;
  WORD n = 1;
  for (RecordHandle h = head; h != kNoRecord; h = NextParagraph(h), ++n)
    if (h == paragraph) return n;
  return 0;
}

namespace {

void WritePageTable(Out& o) {
  o.Tag(0, "[pg]");
  o.Num(1, Pagination.PageTableCount);
  for (WORD i = 0; i < Pagination.PageTableCount; ++i) {
    const PageRecord& e = *PageEntry(i);
    // Places still read from the file are written as they are.
    bool places = e.flags & kPageUnresolved;
    // A main text handle becomes its ordinal in the chain; with isPlace set, h already holds such
    // a number from the file and must not be looked up as a handle.
    auto place = [&](RecordHandle h, bool isPlace) -> unsigned {
      if (h == kNoRecord) return 0;
      return isPlace ? h : ParagraphOrdinal(h, DocumentText.MainTextHead);
    };
    auto run = [](const RunState& r) {
      return " " + std::to_string(r.attributes) + " " + std::to_string(r.tabKind) + " " +
             std::to_string(r.overstrike) + " " + std::to_string(WORD(r.lineSpacing)) + " " +
             std::to_string(WORD(r.font));
    };
    // Both cleared bits describe how the entry is held in memory, and the line has plain numbers
    // in either case, so they are not stored. flags2 goes into the high byte: 4 and 1 give 4 + 256
    // = 260.
    WORD flags = WORD((e.flags & ~(kPageUnresolved | kPageRulerOrdinals)) | (e.flags2 << 8));
    std::string line = "\t";
    line += std::to_string(place(e.mainParagraph, places)) + " " + std::to_string(e.mainOffset) + " " +
            std::to_string(e.mainLength) + " " + std::to_string(flags);
    line += run(e.mainRun);
    line += " ";
    line += e.layout ? Rec<PageLayout>(e.layout)->name : "";
    line += "\t" + std::to_string(place(e.mainRuler, e.flags & kPageRulerOrdinals)) + " " +
            std::to_string(e.mainFootnoteRefs) + " " + std::to_string(e.mainFirstFootnote);
    line += "\t" + std::to_string(e.footnoteParagraph == kNoRecord ? 0u : unsigned(e.footnoteParagraph)) + " " +
            std::to_string(e.footnoteOffset) + " " + std::to_string(e.footnoteLength);
    line += run(e.footnoteRun);
    line += " " + std::to_string(e.footnotesReferenced) + " " + std::to_string(e.footnotesLaidOut) + " " +
            std::to_string(e.footnoteRuler == kNoRecord ? 0u : unsigned(e.footnoteRuler));
    // The first four reserved values are folded into a single 0 or 1: 0, 0, 3, 0 is written as 1.
    // The last two keep their values.
    bool reserved = e.reserved[0] || e.reserved[1] || e.reserved[2] || e.reserved[3];
    line += " " + std::to_string(reserved ? 1 : 0) + " " + std::to_string(e.reserved[4]) + " " +
            std::to_string(e.reserved[5]);
    o.Plain(0, line);
  }
}

}  // namespace

// Writes everything that stands before the body text, from "[ver]" to "[edoc]". With takeOver set,
// the sheet marks are removed from styles, frames and layouts, so that what came from the sheet is
// written into the document itself. These changes are made in the live records, and nothing here
// puts them back.
int WriteHeaderSections(Stream* stream, const char* target, bool takeOver) {
  Out o{stream};
  FieldIo.LastFileError = 0;
  Document.LastSaveTime = DWORD(std::time(nullptr));
  Loader.AnchoredFrameTable.clear();
  o.Tag(0, "[ver]");
  o.Num(1, 4);
  o.Tag(0, "[sty]");
  o.Str(1, Document.StyleSheetName);
  o.ok = o.ok && WriteFilesSection(stream, target, false) > 0;
  if (Document.DocumentMergeSettings) {
    const MergeSettings& m = *Rec<MergeSettings>(Document.DocumentMergeSettings);
    o.Tag(0, "[recfile]");
    o.Plain(1, NoTag(m.dataFile));
    o.Plain(1, NoTag(m.descriptionFile));
    o.Num(1, m.mode);
    o.Num(1, m.unit);
    for (WORD v : m.values) o.Num(1, v);
  }
  o.Tag(0, "[prn]");
  o.Str(1, Document.PrinterName);
  o.Tag(0, "[lang]");
  o.Num(1, Document.DocumentLanguage);
  o.Tag(0, "[desc]");
  // Zero filled, so that a missing or short text block gives empty strings and not stray bytes.
  char text[kDescriptionBytes] = {};
  if (Document.DescriptionHandle != kNoRecord) {
    ParagraphRecord* p = LockParagraph(Document.DescriptionHandle);
    if (BYTE* t = LockTextBlock(p)) {
      // The length is capped at the buffer. The terminators are forced afterwards, since a full
      // block need not hold any at those places.
      std::memcpy(text, t, p->length < kDescriptionBytes ? p->length : kDescriptionBytes);
      UnlockTextBlock(p);
    }
    UnlockParagraph(Document.DescriptionHandle, false);
  }
  text[kDescriptionTextBytes - 1] = 0;
  o.Str(1, text);
  for (int i = 0; i < 4; ++i) {
    char* s = text + kDescriptionTextBytes + i * kSummaryBytes;
    s[kSummaryBytes - 1] = 0;
    o.Str(1, s);
  }
  o.Long(1, Document.LastSaveTime);
  o.Long(1, Document.RevisionCount);
  o.Long(1, Document.CreationTime);
  o.Tag(0, "[fopts]");
  o.Num(1, Document.FootnoteOptions);
  o.Num(1, Document.FootnoteStartNumber);
  o.Num(1, Document.FootnoteSeparatorLength);
  o.Num(1, Document.FootnoteSeparatorIndent);
  o.Tag(0, "[lnopts]");
  o.Num(1, Document.LineOptions);
  o.Str(1, Document.LineOptionsStyle);
  o.Tag(0, "[docopts]");
  o.Num(1, Document.HyphenationZone);
  o.Num(1, Document.DocumentOptions);
  for (HLOCAL s = Document.StyleList; s && o.ok; s = Rec<StyleRecord>(s)->next) {
    if (takeOver) Rec<StyleRecord>(s)->flags &= BYTE(~kStyleFromSheet);
    if (Rec<StyleRecord>(s)->flags & kStyleFromSheet) continue;
    o.ok = WriteStyleSection(stream, s) > 0;
  }
  for (HLOCAL f : FramesInWritingOrder()) {
    if (!o.ok) break;
    if (takeOver) Rec<FrameRecord>(f)->flags &= ~kFrameFromStyleSheet;
    o.ok = WriteFrameSection(stream, f, true, target, true) > 0;
  }
  for (HLOCAL l = Document.LayoutList; l && o.ok; l = Rec<PageLayout>(l)->next) {
    PageLayout& layout = *Rec<PageLayout>(l);
    if (takeOver) layout.pageSize &= kLayoutSizeMask;
    for (HLOCAL f = layout.frames; f; f = Rec<FrameRecord>(f)->next) {
      FrameRecord& fr = *Rec<FrameRecord>(f);
      // One picture or one filled text frame makes the whole layout the document's own, so it is
      // not skipped below. Only the frames with contents lose their mark here; an empty text frame
      // keeps it and, as withContents is passed takeOver, is written without a text chain.
      if (takeOver || !(fr.flags & kFrameText) || !IsTextEmpty(fr.text)) {
        layout.pageSize &= kLayoutSizeMask;
        fr.flags &= ~kFrameFromStyleSheet;
      }
    }
    if (layout.pageSize & kLayoutFromSheet) continue;
    o.ok = WriteLayoutSection(stream, l, target, takeOver) > 0;
  }
  o.Tag(0, "[l1]");
  // "0" stands in the name's place when there is no starting layout.
  o.Str(1, Document.StartingLayout ? Rec<PageLayout>(Document.StartingLayout)->name : "0");
  if (Pagination.PageTableValid && Pagination.PageTableCount) WritePageTable(o);
  o.Tag(0, "[edoc]");
  return o.ok ? 1 : 0;
}
