// Text export through a filter library: the option block, the main text
// in chunks of the export sequence, and the order that cannot lose a
// file: a temporary file written and checked, then renamed over the target.
#include "docfile/textexport.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "docfile/attributeword.h"
#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/filterprocess.h"
#include "docfile/save.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/fieldtext.h"
#include "engine/pagebreak.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/dosfile.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "services/streams.h"

namespace {

constexpr WORD kMbSecondDefault = 0x0100;
constexpr BYTE kAsciiOptionTag = '@';
// The caller writes without the filter's own questions.
constexpr WORD kAsciiQuiet = 0x40;

void ShowNamed(WORD id, const char* name, WORD style, WORD help) {
  char text[kMessageBufferBytes];
  FormatResString(id, text, name);
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), style, help);
}

// The filter, its buffer and the chunk being gathered.
struct ExportRun {
  FilterModule filter;
  HGLOBAL buffer = 0;
  BYTE* chunk = nullptr;
  WORD count = 0;
  WORD wants = 0;
  // The token kind of the pass, that a full chunk is put with.
  WORD kind = kExportMainText;
  // The attribute word of the paragraph being written.
  WORD attributes = 0;
  bool failed = false;
  const char* target = nullptr;
};

// Puts the gathered bytes; false after the message when the filter failed.
bool FlushChunk(ExportRun& run, WORD kind) {
  if (run.count == 0) return true;
  GlobalUnlock(run.buffer);
  WORD status = ExportPutHook(run.filter, kind, run.count);
  run.chunk = status == 0 ? static_cast<BYTE*>(GlobalLock(run.buffer)) : nullptr;
  run.count = 0;
  if (status == 0 && run.chunk) return true;
  run.failed = true;
  // A filter that crashed is told of once, at the end.
  if (run.filter.crashed) return false;
  WORD id = status == 2 ? kMsgExportNoMemory : status == 3 ? kMsgExportNoTemp : kMsgExportUnable;
  ShowNamed(id, run.target, kMbIconExclamation, WORD(1151 + (id - kMsgExportUnable)));
  return false;
}

bool PutByte(ExportRun& run, BYTE b) {
  run.chunk[run.count++] = b;
  return run.count < kExportChunkFull || FlushChunk(run, run.kind);
}

// A code of bytes, whole in one chunk: the chunk is put first unless it
// holds fewer than limit bytes.
bool PutCodeBelow(ExportRun& run, int limit, const BYTE* bytes, std::size_t n) {
  if (run.count >= limit && !FlushChunk(run, run.kind)) return false;
  for (std::size_t i = 0; i < n; ++i) run.chunk[run.count++] = bytes[i];
  return run.count < kExportChunkFull || FlushChunk(run, run.kind);
}

bool PutCode(ExportRun& run, std::initializer_list<BYTE> bytes) {
  return PutCodeBelow(run, kExportChunkFull, bytes.begin(), bytes.size());
}

bool PutAttributes(ExportRun& run) {
  return PutCode(run, {kExportAttributes, BYTE(run.attributes & 0xFF), BYTE(run.attributes >> 8)});
}

bool PutWord(ExportRun& run, BYTE code, WORD w) { return PutCode(run, {code, BYTE(w & 0xFF), BYTE(w >> 8)}); }

// The style name and the mode a paragraph's text starts with.
bool PutParagraphStart(ExportRun& run, ParagraphRecord* p) {
  if (run.wants & kExportWantsStyleNames) {
    char name[32];
    GetParagraphStyleName(p, name, sizeof name);
    std::size_t n = std::strlen(name);
    if (run.count + n + 2 >= kExportChunkFull && !FlushChunk(run, run.kind)) return false;
    run.chunk[run.count++] = kExportStyleName;
    for (std::size_t i = 0; i < n; ++i) run.chunk[run.count++] = BYTE(name[i]);
    run.chunk[run.count++] = kExportStyleName;
  }
  if (run.wants & kExportWantsModes) {
    static constexpr BYTE kModeValues[] = {0, 2, 3, 1, 4};
    BYTE mode = BYTE((p->state & kParaAlignMask) >> kParaAlignShift);
    if (mode >= 1 && mode <= 4) return PutCode(run, {kExportMode, kModeValues[mode]});
  }
  return true;
}

// Text the filter takes as characters: a date or a page number written out.
bool PutFieldText(ExportRun& run, const char* text) {
  std::vector<BYTE> bytes;
  for (const char* c = text; *c; ++c)
    if (BYTE(*c) >= 32) bytes.push_back(BYTE(*c));
  return PutCodeBelow(run, kExportFieldRoom, bytes.data(), bytes.size());
}

// The page-number bracket's style and leading text (ESC 'P' style, start
// page ',' start number ',' leading FS); a damaged document's longer
// leading text is cut where a field's ends.
void ReadPageNumberField(const BYTE* text, WORD at, WORD end, BYTE* style, std::string* leading) {
  *style = at + 2 < end && text[at + 2] >= 32 ? text[at + 2] : '1';
  int commas = 0;
  for (WORD i = WORD(at + 3); i < end && text[i] != kBracketClose; ++i) {
    if (commas < 2) {
      commas += text[i] == ',';
      continue;
    }
    if (text[i] >= 32 && leading->size() < std::size_t(kPageFieldLeadingMax)) leading->push_back(char(text[i]));
  }
}

bool ExportChain(ExportRun& run, RecordHandle head, bool embedded);

// The text frame an anchor names, 0 for another kind of frame.
HLOCAL AnchoredTextFrame(HLOCAL frame) {
  for (HLOCAL h = Document.AnchoredFrames; h; h = Rec<FrameRecord>(h)->next)
    if (h == frame) return (Rec<FrameRecord>(h)->flags & kFrameText) ? h : 0;
  return 0;
}

bool PutFrameHeader(ExportRun& run, BYTE type, HLOCAL frame) {
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  WORD w = WORD(f.right - f.left), h = WORD(f.bottom - f.top);
  BYTE bytes[] = {13, type, BYTE(w & 0xFF), BYTE(w >> 8), BYTE(h & 0xFF), BYTE(h >> 8)};
  return PutCodeBelow(run, kExportChunkFull, bytes, sizeof bytes);
}

// One paragraph as the export sequence: characters, tabs, line breaks,
// hard spaces, page breaks and its end, and the codes the filter asked
// for; other codes are left out. In embedded text (a frame's or a
// footnote's written in line) anchors and footnote marks give nothing: one
// descent at a time.
bool ExportParagraph(ExportRun& run, RecordHandle h, RecordHandle* next, bool embedded) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return false;
  BYTE* text = LockTextBlock(p);
  if (!text) {
    UnlockParagraph(h, false);
    return false;
  }
  WORD length = p->length;
  run.attributes = 0;
  bool ok = PutParagraphStart(run, p);
  const bool attributes = run.wants & kExportWantsAttributes;
  const bool footnotes = run.wants & kExportWantsFootnotes;
  bool pageBreakEnds = false;
  for (WORD at = 0; ok && at + 1 < length;) {
    BYTE b = text[at];
    if (b == kFieldCode && at + 1 < length && text[at + 1] == kPageBreakLetter) {
      ok = PutCodeBelow(run, kExportPageBreakRoom + 1, &kExportPageBreak, 1);
      at = WORD(at + kPageBreakCodeBytes);
      pageBreakEnds = at + 1 >= length;
      // The attributes end with the paragraph the break ends.
      if (ok && pageBreakEnds && run.attributes && attributes) {
        run.attributes = 0;
        ok = PutAttributes(run);
      }
      continue;
    }
    if (b == kToggleCode && attributes) {
      // A run of toggles gives one attribute word after it.
      WORD before = run.attributes;
      while (at + 1 < length && text[at] == kToggleCode) {
        WORD bit = AttributeBitOf(text[at + 1]);
        run.attributes = (text[at + 1] & 0x80) ? WORD(run.attributes & ~bit) : WORD(run.attributes | bit);
        at = WORD(at + 2);
      }
      if (run.attributes != before) ok = PutAttributes(run);
      continue;
    }
    if (b == kToggleCode || b == kFieldCode || b == kDataCode || b == kBracketOpen || b == kBracketClose) {
      WORD step = CodeLength(text, at, length);
      WORD end = WORD(at + (step ? step : 1));
      if (end > length) end = length;
      BYTE letter = at + 1 < length ? text[at + 1] : 0;
      WORD ref = at + 4 < length ? WORD(text[at + 3] | text[at + 4] << 8) : 0;
      if (b == kFieldCode && step >= 5 && letter == 'O' && attributes) {
        ok = PutCode(run, {kExportOverstrike, BYTE(text[at + 2] == '+' ? text[at + 3] : 0)});
      } else if (b == kFieldCode && step >= 5 && letter == 'S' && text[at + 2] == '+' &&
                 (run.wants & kExportWantsSpacing)) {
        ok = PutWord(run, kExportSpacing, ref);
      } else if (b == kFieldCode && step >= 5 && letter == 'D') {
        if (run.wants & kExportWantsDateText) {
          char date[64] = "";
          FormatCurrentDate(text[at + 2], date, sizeof date);
          ok = PutFieldText(run, date);
        } else {
          ok = PutCode(run, {kExportDate, text[at + 2]});
        }
      } else if (b == kBracketOpen && letter == 'P') {
        BYTE style = '1';
        std::string leading;
        ReadPageNumberField(text, at, end, &style, &leading);
        if (run.wants & kExportWantsPageNumberText) {
          char number[96] = "";
          FormatPageNumber(style, leading.c_str(), number, sizeof number, 0, 0, 1);
          ok = PutFieldText(run, number);
        } else {
          std::vector<BYTE> code{kExportPageNumber, style};
          code.insert(code.end(), leading.begin(), leading.end());
          code.push_back(0);
          ok = PutCodeBelow(run, kExportFieldRoom, code.data(), code.size());
        }
      } else if (b == kDataCode && letter == 'R' && (run.wants & kExportWantsRulers) && at + 4 <= end) {
        WORD n = WORD(std::min<int>(text[at + 2] | text[at + 3] << 8, end - at - 4) & ~1);
        // A ruler that no chunk can hold is left out.
        if (n + 3 < kFilterBufferBytes - 1) {
          if (run.count + n + 3 >= kFilterBufferBytes - 1) ok = FlushChunk(run, run.kind);
          if (ok) {
            std::vector<BYTE> code{kExportRuler, BYTE(n & 0xFF), BYTE(n >> 8)};
            code.insert(code.end(), text + at + 4, text + at + 4 + n);
            for (BYTE c : code) run.chunk[run.count++] = c;
            if (run.count >= kExportChunkFull) ok = FlushChunk(run, run.kind);
          }
        }
      } else if (b == kFieldCode && step >= 5 && letter == 'F' && footnotes && !embedded) {
        ok = PutCode(run, {kExportFootnoteMark});
        if (ok && (run.wants & kExportWantsFootnotesInLine)) {
          WORD n = GetFootnoteNumber(ref);
          RecordHandle* stream = n ? FootnoteStream(n) : nullptr;
          // The footnote's paragraphs in the same chunks, then the mark
          // again; the paragraph goes on after it.
          WORD saved = run.attributes;
          UnlockTextBlock(p);
          UnlockParagraph(h, false);
          ok = (!stream || ExportChain(run, *stream, true)) && PutCode(run, {kExportFootnoteMark});
          p = LockParagraph(h);
          text = p ? LockTextBlock(p) : nullptr;
          if (!text) {
            if (p) UnlockParagraph(h, false);
            return false;
          }
          run.attributes = saved;
        }
      } else if (b == kFieldCode && step >= 5 && letter == 'A' && (run.wants & kExportWantsFrames) && !embedded) {
        if (HLOCAL frame = AnchoredTextFrame(ref)) {
          // The anchor ends the chunk of the main text, the frame's text
          // goes as frame chunks, and the paragraph resumes in a new
          // chunk with its style name and mode.
          WORD kind = run.kind;
          const FrameRecord& f = *Rec<FrameRecord>(frame);
          WORD w = WORD(f.right - f.left), hgt = WORD(f.bottom - f.top);
          BYTE anchor[] = {kExportParagraphEnd, 13, 3, BYTE(w & 0xFF), BYTE(w >> 8), BYTE(hgt & 0xFF), BYTE(hgt >> 8)};
          ok = PutCodeBelow(run, kExportAnchorRoom, anchor, sizeof anchor) && FlushChunk(run, kind);
          WORD saved = run.attributes;
          RecordHandle frameText = f.text;
          UnlockTextBlock(p);
          UnlockParagraph(h, false);
          run.kind = kExportFrameText;
          ok = ok && ExportChain(run, frameText, true) && FlushChunk(run, kExportFrameText);
          run.kind = kind;
          p = LockParagraph(h);
          text = p ? LockTextBlock(p) : nullptr;
          if (!text) {
            if (p) UnlockParagraph(h, false);
            return false;
          }
          ok = ok && PutParagraphStart(run, p);
          run.attributes = saved;
        }
      }
      at = end;
      continue;
    }
    ++at;
    if (b == kLineBreak)
      ok = PutByte(run, kExportLineBreak);
    else if (b >= 32 || b == kTab)
      ok = PutByte(run, b);
  }
  // A page break that ends the paragraph stands for its end. Attributes
  // still on end before it: the importer keeps its word from one
  // paragraph to the next, the exporter starts each at 0.
  if (ok && !pageBreakEnds && run.attributes && attributes) {
    run.attributes = 0;
    ok = PutAttributes(run);
  }
  if (ok && !pageBreakEnds) ok = PutByte(run, kExportParagraphEnd);
  UnlockTextBlock(p);
  // Only the main text may still be loading.
  *next = embedded ? p->next : NextParagraphOf(p);
  UnlockParagraph(h, false);
  return ok;
}

bool ExportChain(ExportRun& run, RecordHandle head, bool embedded) {
  bool ok = true;
  for (RecordHandle h = head; ok && h != kNoRecord;) {
    RecordHandle next = kNoRecord;
    ok = ExportParagraph(run, h, &next, embedded);
    h = next;
  }
  return ok;
}

// A style as the filter takes it: the stored style record's bytes from
// the size to the currency symbol, two zero bytes, the name. Built field
// by field, so that nothing of the record in memory goes out.
void BuildStyleRecord(const StyleRecord& s, BYTE (&out)[kExportStyleRecordBytes]) {
  std::memset(out, 0, sizeof out);
  std::size_t at = 0;
  auto byte = [&](BYTE b) { out[at++] = b; };
  auto word = [&](WORD w) {
    byte(BYTE(w & 0xFF));
    byte(BYTE(w >> 8));
  };
  auto dword = [&](DWORD d) {
    word(WORD(d & 0xFFFF));
    word(WORD(d >> 16));
  };
  auto chars = [&](const char* c, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) byte(BYTE(c[i]));
  };
  word(s.size);
  dword(s.color);
  word(s.attributes);
  chars(s.face, sizeof s.face);
  byte(s.alignment);
  byte(s.paragraphFlags);
  word(WORD(s.indentAll));
  word(WORD(s.indentFirst));
  word(WORD(s.indentRest));
  byte(s.indentUnit);
  word(WORD(s.customLineSpacing));
  byte(s.spacingFlags);
  byte(s.customSpacingUnit);
  word(WORD(s.spaceAbove));
  word(WORD(s.spaceBelow));
  word(s.tightness);
  byte(s.paragraphSpacingUnit);
  word(s.breaks);
  word(s.ruleFlags);
  word(WORD(s.ruleLength));
  dword(s.ruleColor);
  byte(s.ruleByteA);
  byte(s.ruleStyleAbove);
  byte(s.ruleStyleBelow);
  byte(s.ruleLengthUnit);
  word(WORD(s.ruleSpacingAbove));
  word(WORD(s.ruleSpacingBelow));
  byte(s.ruleByteB);
  byte(s.legacyBulletKind);
  byte(s.numberingLevel);
  word(WORD(s.legacyBulletIndent));
  byte(s.spaceUnit);
  byte(s.notationSpacing);
  word(s.notationOptions);
  byte(s.numberingReset);
  // The numbering's working state is no part of the style.
  byte(0);
  word(0);
  chars(s.notationText, sizeof s.notationText);
  word(s.numberFormatFlags);
  byte(s.numberFormatByte1);
  byte(s.numberFormatByte2);
  chars(s.decimalSeparator, sizeof s.decimalSeparator);
  chars(s.thousandsSeparator, sizeof s.thousandsSeparator);
  chars(s.currencySymbol, sizeof s.currencySymbol);
  // at is 134: bytes 134 and 135 stay 0.
  lstrcpyn(reinterpret_cast<char*>(out + kExportStyleNameAt), s.name, kExportStyleRecordBytes - kExportStyleNameAt);
}

bool ExportStyles(ExportRun& run) {
  for (HLOCAL h = Document.StyleList; h; h = Rec<StyleRecord>(h)->next) {
    BYTE record[kExportStyleRecordBytes];
    BuildStyleRecord(*Rec<StyleRecord>(h), record);
    std::memcpy(run.chunk, record, sizeof record);
    run.count = kExportStyleRecordBytes;
    if (!FlushChunk(run, kExportStyle)) return false;
  }
  return true;
}

// Each footnote in list order: the byte 17, its paragraphs, one chunk
// sequence each.
bool ExportFootnotes(ExportRun& run) {
  run.kind = kExportFootnoteText;
  for (WORD n = 1; RecordHandle* stream = FootnoteStream(n); ++n)
    if (!PutCode(run, {kExportFootnoteMark}) || !ExportChain(run, *stream, true) ||
        !FlushChunk(run, kExportFootnoteText))
      return false;
  return true;
}

bool ExportHeaderOrFooter(ExportRun& run, DWORD flag, WORD kind) {
  HLOCAL frame = FirstLayoutFrame(flag);
  if (!frame) return true;
  run.kind = kind;
  return ExportChain(run, Rec<FrameRecord>(frame)->text, true) && FlushChunk(run, kind);
}

// The text frames of a list other than headers and footers, each with its
// frame header.
bool ExportFrames(ExportRun& run, HLOCAL list, BYTE type) {
  run.kind = kExportFrameText;
  for (HLOCAL h = list; h; h = Rec<FrameRecord>(h)->next) {
    const FrameRecord& f = *Rec<FrameRecord>(h);
    if (!(f.flags & kFrameText) || (f.flags & (kFrameHeader | kFrameFooter))) continue;
    RecordHandle text = f.text;
    if (!PutFrameHeader(run, type, h) || !ExportChain(run, text, true) || !FlushChunk(run, kExportFrameText))
      return false;
  }
  return true;
}

// The passes in their order, each skipped unless the filter asked for it.
bool ExportPasses(ExportRun& run) {
  if ((run.wants & kExportWantsStyles) && !ExportStyles(run)) return false;
  if ((run.wants & kExportWantsFootnotesFirst) && !ExportFootnotes(run)) return false;
  if ((run.wants & kExportWantsHeader) && !ExportHeaderOrFooter(run, kFrameHeader, kExportHeaderText)) return false;
  if ((run.wants & kExportWantsFooter) && !ExportHeaderOrFooter(run, kFrameFooter, kExportFooterText)) return false;
  run.kind = kExportMainText;
  if (!ExportChain(run, DocumentText.MainTextHead, false) || !FlushChunk(run, kExportMainText)) return false;
  if (run.wants & kExportWantsFrames) {
    HLOCAL layout = LayoutInForce();
    if (layout && !ExportFrames(run, Rec<PageLayout>(layout)->frames, 1)) return false;
    if (!ExportFrames(run, Document.PageFrames, 2)) return false;
  }
  if ((run.wants & kExportWantsFootnotesAtEnd) && !ExportFootnotes(run)) return false;
  return true;
}

// Makes sure the bytes the filter wrote are on the disk before the old
// file goes.
bool TemporaryFileComplete(const std::string& temp) {
  HFILE f = DosOpen(temp, OF_READWRITE | DOS_OPEN_REGULAR | DOS_OPEN_NOFOLLOW);
  if (f == HFILE_ERROR) return false;
  bool ok = fsync(DosHostDescriptor(f)) == 0;
  return _lclose(f) == 0 && ok;
}

}  // namespace

HLOCAL LayoutInForce() { return FlowRects.CurrentPageLayout ? FlowRects.CurrentPageLayout : Document.LayoutList; }

HLOCAL FirstLayoutFrame(DWORD flag) {
  HLOCAL layout = LayoutInForce();
  for (HLOCAL h = layout ? Rec<PageLayout>(layout)->frames : 0; h; h = Rec<FrameRecord>(h)->next)
    if (Rec<FrameRecord>(h)->flags & flag) return h;
  return 0;
}

ExportPutCall ExportPutHook = &FilterWriterPut;

int ExportDocument(int mode, const char* target, const char* library, WORD textOptions) {
  ExportRun run;
  run.target = target;
  WORD attributes = 0;
  bool exists = DosGetFileAttributes(target, &attributes) == 0;
  bool same = lstrcmpi(target, DocumentFile.DocumentName) == 0;
  if (exists && (attributes & DOS_ATTR_READONLY)) {
    ShowNamed(kMsgCannotOverwrite, target, kMbIconInformation, 1058);
    return 0;
  }
  if (exists && !(same && (textOptions & kTextOptionsSave))) {
    char name[80];
    lstrcpyn(name, target, sizeof name);
    ReduceToFileName(name);
    char text[kMessageBufferBytes];
    FormatResString(kMsgAlreadyExists, text, name);
    if (AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbYesNo | kMbIconQuestion | kMbSecondDefault, 1042) !=
        kIdYes)
      return 0;
  }
  run.buffer = GlobalAlloc(GMEM_MOVEABLE, kFilterBufferBytes);
  if (!run.buffer) {
    ShowResMessage(App.FrameWindow, kMsgOutOfSystemMemory, kMbIconExclamation, 1005);
    return -6;
  }
  constexpr FilterEntry kEntries[3] = {{kFilterExportOpen, nullptr}, {kFilterExportPut, nullptr},
                                       {kFilterExportClose, nullptr}};
  if (!LoadFilterModule(run.filter, library, kEntries, run.buffer)) {
    GlobalFree(run.buffer);
    ShowNamed(kMsgCannotLoadLibrary, library, kMbIconExclamation, 1105);
    return -8;
  }
  run.chunk = static_cast<BYTE*>(GlobalLock(run.buffer));
  if (!run.chunk) {
    GlobalFree(run.buffer);
    FreeFilterModule(run.filter);
    ShowResMessage(App.FrameWindow, kMsgOutOfSystemMemory, kMbIconExclamation, 1005);
    return -6;
  }
  std::string temp;
  Stream* made = CreateSaveTempFile(target, &temp);
  if (!made) {
    GlobalUnlock(run.buffer);
    FreeFilterModule(run.filter);
    GlobalFree(run.buffer);
    return -2;
  }
  CloseStream(made);
  WORD options = WORD((textOptions & kTextOptionsMask) | (mode == 0 ? kAsciiQuiet : 0));
  BYTE block[] = {kAsciiOptionTag, 3, BYTE(options & 0xFF), BYTE(options >> 8), 0};
  std::memcpy(run.chunk, block, sizeof block);
  GlobalUnlock(run.buffer);
  // The temporary file is ours, made just now: the filter may write it.
  WORD word = kExportOverwrite;
  WORD window = WORD(App.FrameWindow);
  WORD status = FilterWriterOpen(run.filter, &word, temp.c_str(), &window);
  int result = 1;
  if (run.filter.crashed) {
    result = -2;
  } else if (status != 0) {
    ShowNamed(status == 3 ? 108 : kMsgExportUnable, target, kMbIconInformation, status == 3 ? 1015 : 1151);
    result = -2;
  } else {
    run.wants = word;
    run.chunk = static_cast<BYTE*>(GlobalLock(run.buffer));
    bool ok = run.chunk != nullptr && ExportPasses(run);
    if (run.chunk) GlobalUnlock(run.buffer);
    if (!ok) {
      if (!run.failed) ShowNamed(kMsgExportUnable, target, kMbIconExclamation, 1151);
      result = -2;
    }
  }
  // Close writes the file's end: a crash there loses the file too.
  FreeFilterModule(run.filter);
  GlobalFree(run.buffer);
  if (run.filter.crashed) {
    ShowNamed(kMsgExportFilterCrashed, library, kMbIconExclamation, 1151);
    result = -2;
  }
  if (result == 1 && !TemporaryFileComplete(temp)) {
    FieldIo.LastFileError = 5;
    ReportWriteError(target);
    result = -2;
  }
  if (result != 1) {
    DosDelete(temp);
    return result;
  }
  return ReplaceWithTempFile(target, temp.c_str()) ? 1 : 0;
}
