// Text import through a filter library: the filter's tokens gathered into
// a chain of paragraphs (codes whole, every count the filter gives bounded
// by the exchange block), then pasted at the caret as one undo step.
#include "docfile/filterimport.h"

#include <cstring>
#include <string>
#include <vector>

#include "docfile/docfile.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/pagebreak.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/textdrop.h"
#include "engine/undo.h"
#include "engine/undolevels.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/strings.h"
#include "services/launcher.h"
#include "services/messages.h"

namespace {

constexpr int kBlockBytes = 2049;
constexpr int kBlockEnd = 2048;
constexpr WORD kTextFilter = 352;
constexpr BYTE kOptionTag = '@';
constexpr BYTE kImportTag = 2;
constexpr WORD kOptionMask = 0xC03F;
// A paragraph is closed before its text block would reach 16,384 bytes.
constexpr std::size_t kSplitLength = 16256;
// A filter that goes on handing over tokens that add nothing is taken to
// have failed.
constexpr int kIdleTokensMax = 10000;

// Token kinds.
enum : WORD {
  kKindText = 1,
  kKindRuler = 2,
  kKindEnd = 3,
  kKindError = 4,
  kKindAttributes = 5,
  kKindMode = 7,
  kKindBatch = 8,
  kKindHeaderFirst = 9,
  kKindFooterLast = 16,
  kKindFootnote = 17,
  kKindHeaderRuler = 18,
  kKindFooterRuler = 19,
  kKindFont = 20,
  kKindFootnoteRuler = 21,
  kKindMoreText = 24,
};

// The attribute word's bits in the order their codes are written, with
// their toggle codes, and the bits switching one on clears.
struct AttributeBit {
  WORD bit;
  BYTE code;
  WORD clears;
};
constexpr AttributeBit kAttributeBits[] = {
    {0x0001, 33, 0},      {0x0002, 34, 0},      {0x0004, 35, 0x0108}, {0x0020, 38, 0x0040}, {0x0040, 39, 0},
    {0x0008, 36, 0x0100}, {0x0010, 37, 0},      {0x0080, 40, 0x0E00}, {0x0100, 41, 0},      {0x0200, 43, 0x0C00},
    {0x0400, 44, 0x0800}, {0x0800, 45, 0},      {0x1000, 42, 0},
};

void ShowNamed(WORD id, const char* name, WORD style, WORD help) {
  char text[kMessageBufferBytes];
  FormatResString(id, text, name);
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), style, help);
}

struct ImportedParagraph {
  std::vector<BYTE> text;  // without the terminator
  HLOCAL style = 0;
  BYTE mode = 0;  // the paragraph-mode field's value, 0 none
};

// What the tokens have built so far and the state in force at its end.
struct ImportRun {
  std::vector<ImportedParagraph> paragraphs;
  WORD attributes = 0;
  WORD spacing = 0;
  BYTE overstrike = 0;
  HLOCAL style = 0;
  bool failed = false;
  // The bytes the last paragraph began with: the state reopened.
  std::size_t reopened = 0;
};

ImportedParagraph& Current(ImportRun& run) { return run.paragraphs.back(); }

void Append(ImportRun& run, std::initializer_list<BYTE> bytes) {
  std::vector<BYTE>& t = Current(run).text;
  t.insert(t.end(), bytes);
}

void Toggle(ImportRun& run, BYTE code, bool on) { Append(run, {kToggleCode, BYTE(on ? code : code | kToggleOff)}); }

void EmitAttributeChanges(ImportRun& run, WORD word) {
  if (word == run.attributes) return;
  for (const AttributeBit& a : kAttributeBits) {
    bool was = run.attributes & a.bit;
    if ((word & a.bit) && !was) word = WORD(word & ~a.clears);
    if (bool(word & a.bit) != was) Toggle(run, a.code, !was);
  }
  run.attributes = word;
}

void AppendSpacing(ImportRun& run, WORD value) {
  if (value)
    Append(run, {kFieldCode, 'S', '+', BYTE(value & 0xFF), BYTE(value >> 8)});
  else
    Append(run, {kFieldCode, 'S', '-', 0, 0});
  run.spacing = value;
}

void AppendOverstrike(ImportRun& run, BYTE c) {
  if (c)
    Append(run, {kFieldCode, 'O', '+', c, 0});
  else
    Append(run, {kFieldCode, 'O', '-', run.overstrike, 0});
  run.overstrike = c;
}

// The bytes that close the state in force.
std::size_t ClosingBytes(const ImportRun& run) {
  std::size_t n = 0;
  for (const AttributeBit& a : kAttributeBits)
    if (run.attributes & a.bit) n += 2;
  return n + (run.spacing ? 5 : 0) + (run.overstrike ? 5 : 0);
}

// The state in force switched off at the paragraph's end and kept for the
// next one: no paragraph leaves an attribute on past its end, so that the
// text after the caret keeps its own when the last one is joined to it.
void CloseState(ImportRun& run) {
  WORD attributes = run.attributes;
  WORD spacing = run.spacing;
  BYTE overstrike = run.overstrike;
  EmitAttributeChanges(run, 0);
  if (spacing) AppendSpacing(run, 0);
  if (overstrike) AppendOverstrike(run, 0);
  run.attributes = attributes;
  run.spacing = spacing;
  run.overstrike = overstrike;
}

// A new paragraph with the state in force reopened at its start.
void StartParagraph(ImportRun& run, BYTE mode) {
  if (!run.paragraphs.empty()) CloseState(run);
  ImportedParagraph p;
  p.style = run.style;
  p.mode = mode;
  run.paragraphs.push_back(std::move(p));
  for (const AttributeBit& a : kAttributeBits)
    if (run.attributes & a.bit) Toggle(run, a.code, true);
  if (run.overstrike) Append(run, {kFieldCode, 'O', '+', run.overstrike, 0});
  if (run.spacing) Append(run, {kFieldCode, 'S', '+', BYTE(run.spacing & 0xFF), BYTE(run.spacing >> 8)});
  run.reopened = Current(run).text.size();
}

// Room for a code of n bytes: a paragraph that would grow past the split
// length goes on in a new one, so that no code is ever cut in two.
void MakeRoom(ImportRun& run, std::size_t n) {
  if (Current(run).text.size() + 1 + n + ClosingBytes(run) > kSplitLength) StartParagraph(run, Current(run).mode);
}

void SetMode(ImportRun& run, BYTE value) {
  static constexpr BYTE kModes[] = {0, 3, 1, 2, 4};
  if (value >= 1 && value <= 4) Current(run).mode = kModes[value];
  if (value == 5) Current(run).mode = 0;
}

// Offsets into the block: every read stops at its end.
struct Block {
  const BYTE* bytes;
  int at;
  bool Has(int n) const { return at + n <= kBlockEnd; }
  BYTE Byte() { return at < kBlockEnd ? bytes[at++] : 0; }
  WORD Word() {
    if (!Has(2)) {
      at = kBlockEnd;
      return 0;
    }
    WORD w = WORD(bytes[at] | bytes[at + 1] << 8);
    at += 2;
    return w;
  }
};

// A ruler is taken up to the block's end and otherwise left out: the
// paragraph keeps the tab stops of its page description.
void SkipRuler(Block& b) {
  WORD n = b.Word();
  int bytes = int(n) * 4;
  b.at = b.Has(bytes) ? b.at + bytes : kBlockEnd;
}

void SetStyleByName(ImportRun& run, Block& b) {
  std::string name;
  while (b.at < kBlockEnd && b.bytes[b.at] != 19 && b.bytes[b.at] != 0) name += char(b.bytes[b.at++]);
  if (b.at < kBlockEnd && b.bytes[b.at] == 19) ++b.at;
  if (name.empty() || name.size() > 24) return;
  if (HLOCAL found = FindStyle(name.c_str())) Current(run).style = found;
}

void AppendPageNumberCode(ImportRun& run, Block& b) {
  BYTE flag = b.Byte();
  WORD n = b.Word();
  int end = b.Has(n) ? b.at + n : kBlockEnd;
  if (flag != 1) {
    b.at = end;
    return;
  }
  BYTE style = '1';
  if (n > 0 && b.at < end) {
    BYTE first = b.bytes[b.at++];
    if (std::strchr("1IiAa", first) && first) style = first;
  }
  std::vector<BYTE> code{kBracketOpen, 'P', style};
  for (int i = 0; b.at < end && i < 25; ++i) {
    BYTE c = b.bytes[b.at++];
    if (c >= 32) code.push_back(c);
  }
  b.at = end;
  code.push_back(kBracketClose);
  MakeRoom(run, code.size());
  Current(run).text.insert(Current(run).text.end(), code.begin(), code.end());
}

// An import sequence into the main stream; whether it added anything.
bool AppendSequence(ImportRun& run, Block& b) {
  bool added = false;
  while (b.at < kBlockEnd) {
    BYTE c = b.Byte();
    if (c == 0) break;
    added = true;
    if (c >= 32) {
      MakeRoom(run, 1);
      Current(run).text.push_back(c);
      continue;
    }
    switch (c) {
      case 2:
        // Toggle 42 is closed with the rest of the state.
        StartParagraph(run, 0);
        break;
      case 3: {
        BYTE mode = Current(run).mode;
        MakeRoom(run, kPageBreakCodeBytes);
        Append(run, {kFieldCode, kPageBreakLetter, ' ', 0, 0});
        StartParagraph(run, mode);
        break;
      }
      case 4:
        MakeRoom(run, 10);
        AppendSpacing(run, b.Word());
        break;
      case 5: {
        WORD word = b.Word();
        MakeRoom(run, 4 * std::size(kAttributeBits));
        EmitAttributeChanges(run, word);
        break;
      }
      case 6: {
        BYTE style = b.Byte();
        MakeRoom(run, 5);
        Append(run, {kFieldCode, 'D', style >= 32 ? style : BYTE('1'), ' ', ' '});
        break;
      }
      case 7:
        MakeRoom(run, 9);
        Append(run, {kBracketOpen, 'P', '1', '0', ',', '0', ',', kBracketClose});
        break;
      case 9:
        MakeRoom(run, 1);
        Current(run).text.push_back(kTab);
        break;
      case 10: SetMode(run, b.Byte()); break;
      case 11: SkipRuler(b); break;
      case 12:
        MakeRoom(run, 10);
        AppendOverstrike(run, b.Byte());
        break;
      case 15: b.Byte(); break;
      case 16: AppendPageNumberCode(run, b); break;
      // Footnote marks: the footnote's text goes with its own tokens,
      // which this import leaves out.
      case 17: b.Word(); break;
      case 18:
        MakeRoom(run, 1);
        Current(run).text.push_back(kLineBreak);
        break;
      case 19: SetStyleByName(run, b); break;
      default: break;
    }
  }
  return added;
}

void AppendFontCode(ImportRun& run, Block& b) {
  std::vector<BYTE> code{kBracketOpen, 'f'};
  while (b.at < kBlockEnd && b.bytes[b.at] != 0) {
    BYTE c = b.bytes[b.at++];
    // Bytes below 32 would break the bracket's nesting.
    if (c >= 32 && code.size() < 2 + 31) code.push_back(c);
  }
  code.push_back(kBracketClose);
  MakeRoom(run, code.size());
  Current(run).text.insert(Current(run).text.end(), code.begin(), code.end());
}

// One token; its kind, kKindEnd or kKindError to stop. *added: whether it
// changed the text.
WORD DispatchImportToken(ImportRun& run, WORD kind, Block& b, bool* added) {
  switch (kind) {
    case kKindText:
    case kKindMoreText: *added = AppendSequence(run, b) || *added; break;
    case kKindRuler:
    case kKindHeaderRuler:
    case kKindFooterRuler:
    case kKindFootnoteRuler: SkipRuler(b); break;
    case kKindAttributes: {
      WORD word = b.Word();
      MakeRoom(run, 4 * std::size(kAttributeBits));
      EmitAttributeChanges(run, word);
      *added = true;
      break;
    }
    case kKindMode:
      SetMode(run, BYTE(b.Word() & 0xFF));
      *added = true;
      break;
    case kKindFont:
      AppendFontCode(run, b);
      *added = true;
      break;
    default:
      // Header, footer and footnote text have no stream here: left out.
      break;
  }
  return kind;
}

WORD DispatchBatch(ImportRun& run, Block& b, bool* added) {
  WORD count = b.Word();
  for (WORD i = 0; i < count && b.Has(2); ++i) {
    WORD kind = b.Word();
    if (kind == kKindEnd || kind == kKindError) return kind;
    if (kind == kKindRuler || kind == kKindHeaderRuler || kind == kKindFooterRuler) {
      SkipRuler(b);
      continue;
    }
    if (!b.Has(2)) break;
    // Every other entry holds exactly one word.
    BYTE word[kBlockBytes] = {};
    word[0] = b.bytes[b.at];
    word[1] = b.bytes[b.at + 1];
    b.at += 2;
    Block one{word, 0};
    if (kind == kKindAttributes || kind == kKindMode) DispatchImportToken(run, kind, one, added);
  }
  return kKindBatch;
}

// The options the filter read, back in the text-option word.
void ReadFilterOptions(const BYTE* block, WORD* options) {
  for (int at = 0; at + 1 < kBlockEnd && block[at] != 0;) {
    BYTE length = block[at + 1];
    if (length == 0 || at + length > kBlockEnd) break;
    if (block[at] == kOptionTag && length >= 3) *options = WORD((*options & ~0x3F) | (block[at + 2] & 0x3F));
    at += length;
  }
}

// The chain of engine paragraphs the run built, its last one open-ended
// so that the text after the caret follows it.
RecordHandle MakeChain(const ImportRun& run) {
  RecordHandle first = kNoRecord, last = kNoRecord;
  for (std::size_t i = 0; i < run.paragraphs.size(); ++i) {
    const ImportedParagraph& piece = run.paragraphs[i];
    WORD length = WORD(piece.text.size() + 1);
    RecordHandle h = NewParagraph(TextBlockSize(length));
    ParagraphRecord* p = h != kNoRecord ? LockParagraph(h) : nullptr;
    BYTE* t = p && SetParagraphLength(p, length) ? LockTextBlock(p) : nullptr;
    if (!t) {
      if (p) UnlockParagraph(h, false);
      if (h != kNoRecord) FreeParagraph(h);
      FreeParagraphChain(first);
      return kNoRecord;
    }
    if (!piece.text.empty()) std::memcpy(t, piece.text.data(), piece.text.size());
    t[length - 1] = 0;
    UnlockTextBlock(p);
    p->style = WORD(piece.style);
    p->flags = 0;
    bool open = i + 1 == run.paragraphs.size();
    p->state = BYTE((p->state & ~(kParaAlignMask | kParaOpenEnd)) | ((piece.mode << kParaAlignShift) & kParaAlignMask) |
                    (open ? kParaOpenEnd : 0) | kParaModified);
    p->next = kNoRecord;
    UnlockParagraph(h, true);
    if (last == kNoRecord) {
      first = h;
    } else if (ParagraphRecord* q = LockParagraph(last)) {
      q->next = h;
      UnlockParagraph(last, true);
    }
    last = h;
  }
  return first;
}

void SetParagraphMode(RecordHandle h, BYTE mode) {
  ParagraphRecord* p = h != kNoRecord ? LockParagraph(h) : nullptr;
  if (!p) return;
  RecordUndo(kKindStyle12, h, p->state & kParaAlignMask, h, 0, 0);
  p->state = BYTE((p->state & ~kParaAlignMask) | ((mode << kParaAlignShift) & kParaAlignMask));
  UnlockParagraph(h, true);
}

// Whether nothing but the terminator follows the caret.
bool CaretAtParagraphEnd() {
  RecordHandle h = Selection.CaretParagraph;
  if (h == kNoRecord) return true;
  WORD length = ParagraphLength(h);
  return length == 0 || Selection.CaretOffset + 1 >= length;
}

}  // namespace

int ReportFilterStatus(WORD status, const char* file) {
  switch (status) {
    case 0: return 1;
    case 1: ShowResMessage(App.FrameWindow, kMsgOutOfSystemMemory, kMbIconStop, 1005); return -6;
    case 2: ShowResMessage(App.FrameWindow, 110, kMbIconInformation, 1018); return -2;
    case 3: ShowResMessage(App.FrameWindow, 108, kMbIconInformation, 1015); return -2;
    case 4: ShowResMessage(App.FrameWindow, 109, kMbIconInformation, 1016); return -9;
    case 6: ShowResMessage(App.FrameWindow, 120, kMbIconStop, 1022); return -10;
    case 7: ShowNamed(kMsgCannotImport, file, kMbIconInformation, 1144); return -2;
    case 9: return 0;
    case 10: ShowNamed(609, file, kMbIconInformation, 1151); return -2;
    case 11: ShowNamed(610, file, kMbIconInformation, 1152); return -2;
    case 12: ShowNamed(611, file, kMbIconInformation, 1153); return -6;
    default: return -2;
  }
}

int ImportText(int /*mode*/, const char* file, const char* library, WORD* asciiOptions) {
  HINSTANCE lib = LoadLibraryFromProgramDir(library);
  FilterImportOpenProc open = nullptr;
  FilterImportNextProc next = nullptr;
  FilterImportCloseProc close = nullptr;
  if (!ModuleLoadFailed(lib)) {
    open = ProcAs<FilterImportOpenProc>(GetProcAddress(lib, kFilterImportOpen));
    next = ProcAs<FilterImportNextProc>(GetProcAddress(lib, kFilterImportNext));
    close = ProcAs<FilterImportCloseProc>(GetProcAddress(lib, kFilterImportClose));
  }
  if (ModuleLoadFailed(lib) || !open || !next || !close) {
    if (!ModuleLoadFailed(lib)) FreeLibrary(lib);
    ShowNamed(368, library, kMbIconExclamation, 1105);
    return -8;
  }
  HGLOBAL buffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kBlockBytes);
  BYTE* block = buffer ? static_cast<BYTE*>(GlobalLock(buffer)) : nullptr;
  if (!block) {
    if (buffer) GlobalFree(buffer);
    FreeLibrary(lib);
    ShowResMessage(App.FrameWindow, kMsgOutOfSystemMemory, kMbIconStop, 1005);
    return -6;
  }
  char own[32] = "";
  LoadResString(kTextFilter, own, sizeof own);
  bool ascii = lstrcmpi(library, own) == 0;
  int at = 0;
  if (ascii) {
    WORD options = WORD(*asciiOptions & kOptionMask);
    block[at++] = kOptionTag;
    block[at++] = 3;
    block[at++] = BYTE(options & 0xFF);
    block[at++] = BYTE(options >> 8);
  }
  block[at++] = kImportTag;
  block[at++] = 1;
  block[at] = 0;
  GlobalUnlock(buffer);
  WORD window = WORD(App.FrameWindow);
  WORD status = open(file, &window, buffer);
  int result = ReportFilterStatus(status, file);
  if (result == 1 && ascii)
    if (const BYTE* back = static_cast<const BYTE*>(GlobalLock(buffer))) {
      ReadFilterOptions(back, asciiOptions);
      GlobalUnlock(buffer);
    }
  if (result != 1) {
    close();
    FreeLibrary(lib);
    GlobalFree(buffer);
    return result;
  }
  ImportRun run;
  run.style = Selection.ShownStyle ? Selection.ShownStyle : DefaultStyle();
  StartParagraph(run, 0);
  int idle = 0;
  for (;;) {
    WORD kind = next();
    BYTE* data = static_cast<BYTE*>(GlobalLock(buffer));
    if (!data) {
      run.failed = true;
      break;
    }
    data[kBlockEnd] = 0;
    Block b{data, 0};
    bool added = false;
    WORD done = kind == kKindBatch ? DispatchBatch(run, b, &added) : DispatchImportToken(run, kind, b, &added);
    GlobalUnlock(buffer);
    if (done == kKindEnd) break;
    if (done == kKindError) {
      run.failed = true;
      break;
    }
    idle = added ? 0 : idle + 1;
    if (idle >= kIdleTokensMax) {
      run.failed = true;
      break;
    }
  }
  close();
  FreeLibrary(lib);
  GlobalFree(buffer);
  // A last paragraph end ends at the caret paragraph's own end when
  // nothing follows the caret.
  if (run.paragraphs.size() > 1 && Current(run).text.size() == run.reopened && CaretAtParagraphEnd()) {
    run.paragraphs.pop_back();
    // The paragraph before closed the state at its end already.
    run.attributes = 0;
    run.spacing = 0;
    run.overstrike = 0;
  }
  // What was read is closed off: the text after the caret keeps its own
  // attributes.
  EmitAttributeChanges(run, 0);
  if (run.spacing) AppendSpacing(run, 0);
  if (run.overstrike) AppendOverstrike(run, 0);
  result = run.failed ? -2 : 1;
  if (run.failed) ShowNamed(kMsgImportIncomplete, file, kMbIconInformation, 1051);
  bool nothing = run.paragraphs.size() == 1 && Current(run).text.empty();
  if (nothing) return result;
  RecordHandle chain = MakeChain(run);
  if (chain == kNoRecord) {
    ReportFilterStatus(7, file);
    return -2;
  }
  bool tailEmpty = CaretAtParagraphEnd() && Selection.SelectionStart.paragraph == Selection.SelectionEnd.paragraph &&
                   Selection.SelectionStart.offset == Selection.SelectionEnd.offset;
  BYTE lastMode = Current(run).mode;
  bool several = run.paragraphs.size() > 1;
  RecordHandle caret = Selection.CaretParagraph;
  StartNewUndoLevel();
  BOOL pasted = PasteParagraphs(chain, true);
  // The last imported paragraph went into the empty rest of the caret's:
  // the paragraph is the imported one and takes its mode, undoably. It
  // stands as many paragraphs after the caret's as were imported.
  if (pasted && tailEmpty && several && caret != kNoRecord) {
    RecordHandle last = caret;
    for (std::size_t i = 1; i < run.paragraphs.size() && last != kNoRecord; ++i) last = NextParagraph(last);
    SetParagraphMode(last, lastMode);
  }
  StartNewUndoLevel();
  if (!pasted) return -2;
  MarkDocumentModified();
  return result;
}
