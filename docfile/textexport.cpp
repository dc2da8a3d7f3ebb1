// Text export through a filter library: the option block, the main text
// in chunks of the export sequence, and the order that cannot lose a
// file: a temporary file written and checked, then renamed over the target.
#include "docfile/textexport.h"

#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/save.h"
#include "engine/codes.h"
#include "engine/pagebreak.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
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
  HINSTANCE library = 0;
  FilterExportOpenProc open = nullptr;
  FilterExportPutProc put = nullptr;
  FilterExportCloseProc close = nullptr;
  HGLOBAL buffer = 0;
  BYTE* chunk = nullptr;
  WORD count = 0;
  WORD wants = 0;
  // The attribute word of the paragraph being written.
  WORD attributes = 0;
  bool failed = false;
  const char* target = nullptr;
};

// Puts the gathered bytes; false after the message when the filter failed.
bool FlushChunk(ExportRun& run, WORD kind) {
  if (run.count == 0) return true;
  GlobalUnlock(run.buffer);
  WORD status = ExportPutHook(run.put, kind, run.count);
  run.chunk = status == 0 ? static_cast<BYTE*>(GlobalLock(run.buffer)) : nullptr;
  run.count = 0;
  if (status == 0 && run.chunk) return true;
  WORD id = status == 2 ? kMsgExportNoMemory : status == 3 ? kMsgExportNoTemp : kMsgExportUnable;
  ShowNamed(id, run.target, kMbIconExclamation, WORD(1151 + (id - kMsgExportUnable)));
  run.failed = true;
  return false;
}

bool PutByte(ExportRun& run, BYTE b) {
  run.chunk[run.count++] = b;
  return run.count < kExportChunkFull || FlushChunk(run, kExportMainText);
}

// A code of a few bytes, whole in one chunk.
bool PutCode(ExportRun& run, std::initializer_list<BYTE> bytes) {
  if (run.count >= kExportChunkFull && !FlushChunk(run, kExportMainText)) return false;
  for (BYTE b : bytes) run.chunk[run.count++] = b;
  return run.count < kExportChunkFull || FlushChunk(run, kExportMainText);
}

// The attribute word's bit for a toggle code (its on form), 0 for none.
WORD AttributeBitOf(BYTE code) {
  static constexpr WORD kBits[] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040,
                                   0x0080, 0x0100, 0x1000, 0x0200, 0x0400, 0x0800};
  BYTE c = BYTE(code & 0x7F);
  return c >= 33 && c <= 45 ? kBits[c - 33] : 0;
}

bool PutAttributes(ExportRun& run) {
  return PutCode(run, {kExportAttributes, BYTE(run.attributes & 0xFF), BYTE(run.attributes >> 8)});
}

// One paragraph as the export sequence: characters, tabs, line breaks,
// hard spaces, page breaks and its end; other codes are left out.
bool ExportParagraph(ExportRun& run, RecordHandle h, RecordHandle* next) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return false;
  BYTE* text = LockTextBlock(p);
  if (!text) {
    UnlockParagraph(h, false);
    return false;
  }
  WORD length = p->length;
  bool ok = true;
  if (run.wants & kExportWantsStyleNames) {
    char name[32];
    GetParagraphStyleName(p, name, sizeof name);
    if (run.count + std::strlen(name) + 2 >= kExportChunkFull) ok = FlushChunk(run, kExportMainText);
    if (ok) {
      run.chunk[run.count++] = kExportStyleName;
      for (const char* c = name; *c; ++c) run.chunk[run.count++] = BYTE(*c);
      run.chunk[run.count++] = kExportStyleName;
    }
  }
  run.attributes = 0;
  if (ok && (run.wants & kExportWantsModes)) {
    static constexpr BYTE kModeValues[] = {0, 2, 3, 1, 4};
    BYTE mode = BYTE((p->state & kParaAlignMask) >> kParaAlignShift);
    if (mode >= 1 && mode <= 4) ok = PutCode(run, {kExportMode, kModeValues[mode]});
  }
  bool pageBreakEnds = false;
  for (WORD at = 0; ok && at + 1 < length;) {
    BYTE b = text[at];
    if (b == kFieldCode && at + 1 < length && text[at + 1] == kPageBreakLetter) {
      ok = PutByte(run, kExportPageBreak);
      at = WORD(at + kPageBreakCodeBytes);
      pageBreakEnds = at + 1 >= length;
      // The attributes end with the paragraph the break ends.
      if (ok && pageBreakEnds && run.attributes && (run.wants & kExportWantsAttributes)) {
        run.attributes = 0;
        ok = PutAttributes(run);
      }
      continue;
    }
    if (b == kToggleCode && (run.wants & kExportWantsAttributes)) {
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
      at = WORD(at + (step ? step : 1));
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
  if (ok && !pageBreakEnds && run.attributes && (run.wants & kExportWantsAttributes)) {
    run.attributes = 0;
    ok = PutAttributes(run);
  }
  if (ok && !pageBreakEnds) ok = PutByte(run, kExportParagraphEnd);
  UnlockTextBlock(p);
  *next = NextParagraphOf(p);
  UnlockParagraph(h, false);
  return ok;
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

ExportPutCall ExportPutHook = [](FilterExportPutProc put, WORD kind, WORD count) { return put(kind, count); };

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
  run.library = LoadLibrary(library);
  if (!ModuleLoadFailed(run.library)) {
    run.open = ProcAs<FilterExportOpenProc>(GetProcAddress(run.library, kFilterExportOpen));
    run.put = ProcAs<FilterExportPutProc>(GetProcAddress(run.library, kFilterExportPut));
    run.close = ProcAs<FilterExportCloseProc>(GetProcAddress(run.library, kFilterExportClose));
  }
  if (ModuleLoadFailed(run.library) || !run.open || !run.put || !run.close) {
    if (!ModuleLoadFailed(run.library)) FreeLibrary(run.library);
    ShowNamed(kMsgCannotLoadLibrary, library, kMbIconExclamation, 1105);
    return -8;
  }
  run.buffer = GlobalAlloc(GMEM_MOVEABLE, kFilterBufferBytes);
  run.chunk = run.buffer ? static_cast<BYTE*>(GlobalLock(run.buffer)) : nullptr;
  if (!run.chunk) {
    if (run.buffer) GlobalFree(run.buffer);
    FreeLibrary(run.library);
    ShowResMessage(App.FrameWindow, kMsgOutOfSystemMemory, kMbIconExclamation, 1005);
    return -6;
  }
  std::string temp;
  Stream* made = CreateSaveTempFile(target, &temp);
  if (!made) {
    GlobalUnlock(run.buffer);
    GlobalFree(run.buffer);
    FreeLibrary(run.library);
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
  WORD status = run.open(&word, temp.c_str(), &window, run.buffer);
  int result = 1;
  if (status != 0) {
    ShowNamed(status == 3 ? 108 : kMsgExportUnable, target, kMbIconInformation, status == 3 ? 1015 : 1151);
    result = -2;
  } else {
    run.wants = word;
    run.chunk = static_cast<BYTE*>(GlobalLock(run.buffer));
    bool ok = run.chunk != nullptr;
    for (RecordHandle h = DocumentText.MainTextHead; ok && h != kNoRecord;) {
      RecordHandle next = kNoRecord;
      ok = ExportParagraph(run, h, &next);
      h = next;
    }
    if (ok) ok = FlushChunk(run, kExportMainText);
    if (run.chunk) GlobalUnlock(run.buffer);
    run.close();
    if (!ok) {
      if (!run.failed) ShowNamed(kMsgExportUnable, target, kMbIconExclamation, 1151);
      result = -2;
    }
  }
  GlobalFree(run.buffer);
  FreeLibrary(run.library);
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
