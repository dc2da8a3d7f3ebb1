// The version-3 form of the header: fewer sections, strings without
// escapes, no pictures, floating frames, links or page table, and only
// the standard layout.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/pictures.h"
#include "engine/codes.h"
#include "engine/pageframes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/tfp.h"

namespace {

// The style attributes version 3 keeps: double underline, initial caps,
// bold first line and the bits 0x0020, 0x0080 and 0x0400 go.
constexpr WORD kVersion3StyleAttributes = 0xE31F;

// The start number of the first page-number field of a chain of
// paragraphs that sets one; 0 when none does.
WORD FieldStartNumber(RecordHandle head) {
  for (RecordHandle h = head; h != kNoRecord; h = NextParagraph(h)) {
    ParagraphRecord* p = LockParagraph(h);
    if (!p) break;
    WORD start = 0;
    if (const BYTE* t = LockTextBlock(p)) {
      for (WORD a = 0; a + 1 < p->length && !start;) {
        if (t[a] == kBracketOpen && t[a + 1] == 'P') {
          BYTE style = 0;
          WORD first = 0;
          char prefix[kCodeTextBytes];
          ParsePageNumberField(t, a, p->length, &style, &first, &start, prefix, sizeof prefix);
        }
        WORD next = StepOverCode(t, a, p->length);
        if (next <= a) break;
        a = next;
      }
      UnlockTextBlock(p);
    }
    UnlockParagraph(h, false);
    if (start) return start;
  }
  return 0;
}

// The starting page of the page-number fields in this version: their own
// numbers are not written, and "[stpg]" gives them theirs on reading. A
// document read from version 4 keeps its start in its fields (headers and
// footers first, where page numbers stand), not in StartingPageNumber.
WORD StartingPageOfFields() {
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    for (HLOCAL f = Rec<PageLayout>(l)->frames; f; f = Rec<FrameRecord>(f)->next)
      if (Rec<FrameRecord>(f)->flags & kFrameText)
        if (WORD start = FieldStartNumber(Rec<FrameRecord>(f)->text)) return start;
  for (HLOCAL f = Document.PageFrames; f; f = Rec<FrameRecord>(f)->next)
    if (Rec<FrameRecord>(f)->flags & kFrameText)
      if (WORD start = FieldStartNumber(Rec<FrameRecord>(f)->text)) return start;
  if (WORD start = FieldStartNumber(DocumentText.MainTextHead)) return start;
  return Document.StartingPageNumber;
}

struct Out {
  Stream* s;
  bool ok = true;
  void Tag(int indent, const char* t) { ok = ok && WriteFieldTag(s, indent, t) > 0; }
  // Every string goes out plain.
  void Str(int indent, std::string_view v) { ok = ok && WriteFieldLine(s, indent, v) > 0; }
  void Num(int indent, WORD v) { ok = ok && WriteFieldWord(s, indent, v) > 0; }
  void Long(int indent, DWORD v) { ok = ok && WriteFieldLong(s, indent, v) > 0; }
};

void WriteDescription3(Out& o, int in, HLOCAL description) {
  o.ok = o.ok && WriteDescriptionFields(o.s, in, description, 3) > 0;
}

void WriteStyle3(Out& o, const StyleRecord& s) {
  o.Tag(0, "[tag]");
  o.Str(1, s.name);
  o.Num(1, s.functionKey);
  o.Tag(1, "[fnt]");
  o.Str(2, s.face);
  o.Num(2, s.size);
  o.Long(2, s.color);
  o.Num(2, WORD(s.attributes & kVersion3StyleAttributes));
  o.ok = o.ok && WriteStyleLayoutRuns(o.s, s, 3) > 0;
  // The notation as the older bullet kinds.
  BYTE first = BYTE(s.notationText[0]);
  WORD kind = 0;
  std::string text;
  if (first == 0) {
    kind = 0;
  } else if (first >= 16 && first <= 25) {
    kind = WORD(first - 15);
  } else if (first >= 26 && first <= 30) {
    kind = 11;
  } else {
    kind = 15;
    for (const char* c = s.notationText; *c; ++c)
      if (BYTE(*c) >= 32) text += *c;
  }
  o.Tag(1, "[spec]");
  o.Num(2, kind);
  o.Num(2, 0);
  o.Str(2, text);
  const WORD notation[] = {WORD(s.indentFirst), s.spaceUnit, s.notationSpacing, 0, 0, 0, 0};
  for (WORD v : notation) o.Num(2, v);
}

void WriteFrame3(Out& o, HLOCAL frame, bool topLevel, bool takeOver) {
  FrameRecord& f = *Rec<FrameRecord>(frame);
  int in = topLevel ? 1 : 2;
  // Version 3 has no groups; the top bit goes too.
  constexpr DWORD kVersion3HighFlags =
      0xFFFF & ~((kFrameGroupMember | kFrameGroupFirst | kFrameGroupLast | 0x80000000) >> 16);
  DWORD high = (f.flags >> 16) & kVersion3HighFlags;
  DWORD low = f.flags & 0xFFFF & ~kFrameTransient;
  high &= ~((kFrameFloating | kFrameDdeLink) >> 16);
  // Pictures, linked ones too, become text frames without text.
  // With them goes the frame code's bit 0x04000000.
  constexpr DWORD kPictureKinds = (kFramePicture | kFrameEps | 0x04000000) >> 16;
  bool converted = high & kPictureKinds;
  if (converted) {
    high &= ~kPictureKinds;
    low |= kFrameText;
  }
  // A floating frame becomes a page frame on the page where it stands.
  if (f.flags & kFrameFloating) f.page = GetFloatingFramePage(frame);
  if (topLevel) o.Tag(0, "[frm]");
  o.Num(in, f.page);
  o.Long(in, (high << 16) | low);
  o.Num(in, WORD(f.left));
  o.Num(in, WORD(f.top));
  o.Num(in, WORD(f.right));
  o.Num(in, WORD(f.bottom));
  o.Num(in, 0);
  o.Num(in, 0);
  o.Num(in, f.borderPosition);
  o.Num(in, f.borderStyle);
  o.Long(in, f.lineColor);
  o.Long(in, f.backgroundColor);
  o.Str(in, "");
  o.Tag(in, "[frmlay]");
  if (f.description) WriteDescription3(o, in + 1, f.description);
  if (o.ok && (low & kFrameText)) {
    o.Tag(in, "[txt]");
    bool empty = converted || ((f.flags & kFrameFromStyleSheet) && !takeOver);
    o.ok = o.ok && WriteTextChain(empty ? kNoRecord : f.text, o.s, true);
  }
}

void WriteLayout3(Out& o, HLOCAL layout, bool takeOver) {
  PageLayout& l = *Rec<PageLayout>(layout);
  o.Tag(0, "[lay]");
  o.Str(1, l.name);
  BYTE options = BYTE((l.options & ~kLayoutDialogWorking) | kLayoutOneDescription);
  o.Num(1, WORD((l.pageSize & kLayoutSizeMask) | (options << 8)));
  o.Tag(1, "[rght]");
  WriteDescription3(o, 2, l.rightDescription);
  for (HLOCAL f = l.frames; f && o.ok; f = Rec<FrameRecord>(f)->next) {
    FrameRecord& fr = *Rec<FrameRecord>(f);
    bool headerOrFooter = fr.flags & (kFrameHeader | kFrameFooter);
    if (headerOrFooter) {
      if (!(fr.flags & kFrameRightOnly)) continue;  // left pages' ones are left out
      o.Tag(1, fr.flags & kFrameHeader ? "[hrght]" : "[frght]");
    } else {
      fr.flags &= ~(kFrameRightOnly | kFrameLeftOnly);
      o.Tag(1, "[repfrm]");
    }
    o.Tag(1, "[lyfrm]");
    WriteFrame3(o, f, false, takeOver);
  }
  o.Tag(0, "[elay]");
}

}  // namespace

int WriteVersion3Style(Stream* stream, HLOCAL style) {
  Out o{stream};
  WriteStyle3(o, *Rec<StyleRecord>(style));
  return o.ok ? 1 : 0;
}

int WriteVersion3Header(Stream* stream, bool takeOver) {
  if (!DefaultNames.DefaultLayoutName[0]) LoadDefaultNames();
  Out o{stream};
  FieldIo.LastFileError = 0;
  Document.LastSaveTime = DWORD(std::time(nullptr));
  o.Tag(0, "[ver]");
  o.Num(1, 3);
  o.Tag(0, "[sty]");
  o.Str(1, Document.StyleSheetName);
  o.Tag(0, "[prn]");
  o.Str(1, Document.PrinterName);
  o.Tag(0, "[stpg]");
  o.Num(1, StartingPageOfFields());
  o.Tag(0, "[lang]");
  o.Num(1, Document.DocumentLanguage);
  o.Tag(0, "[desc]");
  char text[kDescriptionTextBytes] = {};
  if (Document.DescriptionHandle != kNoRecord) {
    ParagraphRecord* p = LockParagraph(Document.DescriptionHandle);
    if (BYTE* t = LockTextBlock(p)) {
      std::memcpy(text, t, std::min<int>(p->length, kDescriptionTextBytes - 1));
      UnlockTextBlock(p);
    }
    UnlockParagraph(Document.DescriptionHandle, false);
  }
  o.Str(1, text);
  for (int i = 0; i < 3; ++i) o.Str(1, "");
  o.Long(1, Document.CreationTime);
  o.Long(1, Document.LastSaveTime);
  o.Long(1, 0);
  for (HLOCAL s = Document.StyleList; s && o.ok; s = Rec<StyleRecord>(s)->next) {
    if (takeOver) Rec<StyleRecord>(s)->flags &= BYTE(~kStyleFromSheet);
    if (Rec<StyleRecord>(s)->flags & kStyleFromSheet) continue;
    WriteStyle3(o, *Rec<StyleRecord>(s));
  }
  for (HLOCAL f : FramesInWritingOrder()) {
    if (!o.ok) break;
    if (takeOver) Rec<FrameRecord>(f)->flags &= ~kFrameFromStyleSheet;
    WriteFrame3(o, f, true, takeOver);
  }
  for (HLOCAL l = Document.LayoutList; l && o.ok; l = Rec<PageLayout>(l)->next) {
    PageLayout& layout = *Rec<PageLayout>(l);
    if (takeOver) layout.pageSize &= kLayoutSizeMask;
    for (HLOCAL f = layout.frames; f; f = Rec<FrameRecord>(f)->next) {
      FrameRecord& fr = *Rec<FrameRecord>(f);
      if (takeOver || !(fr.flags & kFrameText) || !IsTextEmpty(fr.text)) {
        layout.pageSize &= kLayoutSizeMask;
        fr.flags &= ~kFrameFromStyleSheet;
      }
    }
    if ((layout.pageSize & kLayoutFromSheet) || std::strcmp(layout.name, DefaultNames.DefaultLayoutName) != 0) continue;
    WriteLayout3(o, l, takeOver);
  }
  o.Tag(0, "[edoc]");
  return o.ok ? 1 : 0;
}
