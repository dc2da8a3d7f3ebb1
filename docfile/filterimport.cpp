// Text import through a filter library: the filter's tokens gathered into
// a chain of paragraphs (codes whole, every count the filter gives bounded
// by the exchange block), then pasted at the caret as one undo step.
#include "docfile/filterimport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "docfile/attributeword.h"
#include "docfile/docfile.h"
#include "docfile/filterprocess.h"
#include "docfile/textexport.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/footnoteinsert.h"
#include "engine/footnotes.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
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
  kKindHeaderLast = 12,
  kKindFooterFirst = 13,
  kKindFooterLast = 16,
  kKindFootnote = 17,
  kKindHeaderRuler = 18,
  kKindFooterRuler = 19,
  kKindFont = 20,
  kKindFootnoteRuler = 21,
  kKindMoreText = 24,
};

void ShowNamed(WORD id, const char* name, WORD style, WORD help) {
  char text[kMessageBufferBytes];
  FormatResString(id, text, name);
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), style, help);
}

// The footnote style's name (the resource the Insert Footnote command
// takes it from).
constexpr WORD kStrFootnoteStyle = 297;
// Tab stops a column holds: a ruler with more would make the document
// unreadable.
constexpr std::size_t kRulerStopsMax = 255;

struct ImportedParagraph {
  std::vector<BYTE> text;  // without the terminator
  HLOCAL style = 0;
  BYTE mode = 0;  // the paragraph-mode field's value, 0 none
  // The footnote codes in text: their offsets and the imported footnote
  // (an index into ImportRun::footnotes) each names.
  std::vector<std::pair<std::size_t, std::size_t>> footnotes;
};

// One target of the tokens: what it has built and the state in force at
// its end.
struct ImportStream {
  std::vector<ImportedParagraph> paragraphs;
  WORD attributes = 0;
  WORD spacing = 0;
  BYTE overstrike = 0;
  HLOCAL style = 0;
  // The bytes the last paragraph began with: the state reopened.
  std::size_t reopened = 0;
};

enum class Target { Main, Header, Footer, Footnote };

struct ImportRun {
  ImportStream main, header, footer;
  // The file's footnotes in the order their marks came: the file's
  // footnote n is footnotes[n - 1], whatever the document holds already.
  std::vector<ImportStream> footnotes;
  std::size_t footnote = 0;  // the one being filled
  Target target = Target::Main;
  // The stream edited is the document's main text: header, footer and
  // footnotes go with it.
  bool mainText = false;
  HLOCAL footnoteStyle = 0;
  HLOCAL headerFrame = 0, footerFrame = 0;
  // The caret paragraph holds text before the caret: a ruler for the
  // first imported paragraph is the user's paragraph's and is ignored.
  bool userFirstParagraph = false;
  bool failed = false;
};

ImportedParagraph& Current(ImportStream& s) { return s.paragraphs.back(); }

void Append(ImportStream& s, std::initializer_list<BYTE> bytes) {
  std::vector<BYTE>& t = Current(s).text;
  t.insert(t.end(), bytes);
}

void Toggle(ImportStream& s, BYTE code, bool on) { Append(s, {kToggleCode, BYTE(on ? code : code | kToggleOff)}); }

void EmitAttributeChanges(ImportStream& s, WORD word) {
  if (word == s.attributes) return;
  for (const AttributeBit& a : kAttributeBits) {
    bool was = s.attributes & a.bit;
    if ((word & a.bit) && !was) word = WORD(word & ~a.clears);
    if (bool(word & a.bit) != was) Toggle(s, a.code, !was);
  }
  s.attributes = word;
}

void AppendSpacing(ImportStream& s, WORD value) {
  if (value)
    Append(s, {kFieldCode, 'S', '+', BYTE(value & 0xFF), BYTE(value >> 8)});
  else
    Append(s, {kFieldCode, 'S', '-', 0, 0});
  s.spacing = value;
}

void AppendOverstrike(ImportStream& s, BYTE c) {
  if (c)
    Append(s, {kFieldCode, 'O', '+', c, 0});
  else
    Append(s, {kFieldCode, 'O', '-', s.overstrike, 0});
  s.overstrike = c;
}

// The bytes that close the state in force.
std::size_t ClosingBytes(const ImportStream& s) {
  std::size_t n = 0;
  for (const AttributeBit& a : kAttributeBits)
    if (s.attributes & a.bit) n += 2;
  return n + (s.spacing ? 5 : 0) + (s.overstrike ? 5 : 0);
}

// The state in force switched off at the paragraph's end and kept for the
// next one: no paragraph leaves an attribute on past its end, so that the
// text after the caret keeps its own when the last one is joined to it.
void CloseState(ImportStream& s) {
  WORD attributes = s.attributes;
  WORD spacing = s.spacing;
  BYTE overstrike = s.overstrike;
  EmitAttributeChanges(s, 0);
  if (spacing) AppendSpacing(s, 0);
  if (overstrike) AppendOverstrike(s, 0);
  s.attributes = attributes;
  s.spacing = spacing;
  s.overstrike = overstrike;
}

// A new paragraph with the state in force reopened at its start.
void StartParagraph(ImportStream& s, BYTE mode) {
  if (!s.paragraphs.empty()) CloseState(s);
  ImportedParagraph p;
  p.style = s.style;
  p.mode = mode;
  s.paragraphs.push_back(std::move(p));
  for (const AttributeBit& a : kAttributeBits)
    if (s.attributes & a.bit) Toggle(s, a.code, true);
  if (s.overstrike) Append(s, {kFieldCode, 'O', '+', s.overstrike, 0});
  if (s.spacing) Append(s, {kFieldCode, 'S', '+', BYTE(s.spacing & 0xFF), BYTE(s.spacing >> 8)});
  s.reopened = Current(s).text.size();
}

// Room for a code of n bytes: a paragraph that would grow past the split
// length goes on in a new one, so that no code is ever cut in two.
void MakeRoom(ImportStream& s, std::size_t n) {
  if (Current(s).text.size() + 1 + n + ClosingBytes(s) > kSplitLength) StartParagraph(s, Current(s).mode);
}

void SetMode(ImportStream& s, BYTE value) {
  static constexpr BYTE kModes[] = {0, 3, 1, 2, 4};
  if (value >= 1 && value <= 4) Current(s).mode = kModes[value];
  if (value == 5) Current(s).mode = 0;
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

// The page description a stream's rulers are measured against.
HLOCAL DescriptionFor(const ImportRun& run, Target t) {
  HLOCAL frame = t == Target::Header ? run.headerFrame : t == Target::Footer ? run.footerFrame : 0;
  if (frame) return Rec<FrameRecord>(frame)->description;
  if (Pagination.PageDescriptionInForce) return Pagination.PageDescriptionInForce;
  HLOCAL layout = LayoutInForce();
  if (!layout) return 0;
  const PageLayout* l = Rec<PageLayout>(layout);
  return l->rightDescription ? l->rightDescription : l->leftDescription;
}

struct RulerStop {
  WORD position, type;
};

// A ruler's stops: its count bounded by the block, the stops taken in
// order while they lie inside the first column and a column holds them.
std::vector<RulerStop> ReadRuler(Block& b, WORD width) {
  WORD n = b.Word();
  std::vector<RulerStop> stops;
  for (WORD i = 0; i < n; ++i) {
    // A count past the block's end takes the rest of the block.
    if (!b.Has(4)) {
      b.at = kBlockEnd;
      break;
    }
    RulerStop stop;
    stop.position = b.Word();
    stop.type = b.Word();
    if (stop.position < width && (stop.type & kTabKindBits) && stops.size() < kRulerStopsMax) stops.push_back(stop);
  }
  return stops;
}

// A ruler for the stream's current paragraph. In the main text a page
// description whose first column has no stops takes them itself; any
// other paragraph gets an inline ruler: the description's columns, the
// first with these stops, the others with none.
void ApplyImportRuler(ImportRun& run, ImportStream& s, Target t, Block& b) {
  HLOCAL d = DescriptionFor(run, t);
  PageDescription* desc = d ? Rec<PageDescription>(d) : nullptr;
  ColumnEntry* columns = desc && desc->columns && desc->columnCount ? NearPtrAs<ColumnEntry>(desc->columns) : nullptr;
  WORD width = columns && columns[0].right > columns[0].left ? WORD(columns[0].right - columns[0].left) : 0xFFFF;
  std::vector<RulerStop> stops = ReadRuler(b, width);
  if (t == Target::Main && run.userFirstParagraph && s.paragraphs.size() == 1) return;
  if (t == Target::Main && columns && columns[0].tabCount == 0 && !stops.empty()) {
    HLOCAL tabs = NearAlloc(WORD(stops.size() * sizeof(TabStop)));
    if (!tabs) {
      run.failed = true;
      return;
    }
    // The description moved when the pool grew.
    desc = Rec<PageDescription>(d);
    columns = NearPtrAs<ColumnEntry>(desc->columns);
    TabStop* out = NearPtrAs<TabStop>(tabs);
    for (std::size_t i = 0; i < stops.size(); ++i) out[i] = {stops[i].type, stops[i].position, 0};
    if (columns[0].tabs) LocalFree(columns[0].tabs);
    columns[0].tabs = tabs;
    columns[0].tabCount = WORD(stops.size());
    MarkDocumentModified();
    return;
  }
  WORD columnCount = columns ? desc->columnCount : 1;
  std::vector<BYTE> code{kDataCode, 'R', 0, 0};
  auto put = [&](WORD w) {
    code.push_back(BYTE(w & 0xFF));
    code.push_back(BYTE(w >> 8));
  };
  put(columnCount);
  put(WORD(stops.size()));
  for (const RulerStop& stop : stops) {
    put(stop.type);
    put(stop.position);
  }
  for (WORD c = 1; c < columnCount; ++c) put(0);
  WORD n = WORD(code.size() - 4);
  code[2] = BYTE(n & 0xFF);
  code[3] = BYTE(n >> 8);
  // The ruler stands at the paragraph's start, in place of one that came
  // for it before.
  ImportedParagraph& p = Current(s);
  std::size_t old = 0;
  if (p.text.size() >= 4 && p.text[0] == kDataCode && p.text[1] == 'R')
    old = std::min<std::size_t>(p.text.size(), 4 + std::size_t(p.text[2] | p.text[3] << 8));
  if (p.text.size() - old + code.size() + 1 + ClosingBytes(s) > kSplitLength) return;
  p.text.erase(p.text.begin(), p.text.begin() + long(old));
  p.text.insert(p.text.begin(), code.begin(), code.end());
  for (auto& mark : p.footnotes) mark.first = mark.first - old + code.size();
  s.reopened = s.reopened - std::min(s.reopened, old) + code.size();
}

void SetStyleByName(ImportStream& s, Block& b) {
  std::string name;
  while (b.at < kBlockEnd && b.bytes[b.at] != 19 && b.bytes[b.at] != 0) name += char(b.bytes[b.at++]);
  if (b.at < kBlockEnd && b.bytes[b.at] == 19) ++b.at;
  if (name.empty() || name.size() > 24) return;
  if (HLOCAL found = FindStyle(name.c_str())) Current(s).style = found;
}

void AppendPageNumberCode(ImportStream& s, Block& b) {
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
  MakeRoom(s, code.size());
  Current(s).text.insert(Current(s).text.end(), code.begin(), code.end());
}

// A new footnote of the file: its mark at the end of the main text's
// current paragraph, its text the footnote stream from now on. False when
// the document holds as many footnotes as it can.
bool StartImportFootnote(ImportRun& run) {
  if (CountFootnotes() + run.footnotes.size() >= kFootnoteLimit) return false;
  // The footnote style is made for the document only when a footnote
  // comes.
  if (!run.footnoteStyle) {
    char name[sizeof(StyleRecord::name)] = "";
    if (LoadResString(kStrFootnoteStyle, name, sizeof name) > 0) run.footnoteStyle = GetFootnoteStyle(name, nullptr);
    if (!run.footnoteStyle) run.footnoteStyle = run.main.style;
  }
  MakeRoom(run.main, 5);
  ImportedParagraph& p = Current(run.main);
  p.footnotes.push_back({p.text.size(), run.footnotes.size()});
  // The entry's handle goes in when the entry is made.
  Append(run.main, {kFieldCode, 'F', 0, 0, 0});
  ImportStream f;
  f.style = run.footnoteStyle;
  StartParagraph(f, 0);
  run.footnotes.push_back(std::move(f));
  run.footnote = run.footnotes.size() - 1;
  return true;
}

// The stream a target's tokens go to; null when they are dropped: header,
// footer and footnotes outside the main text, a header or footer with no
// frame of its own in the layout, a footnote stream with no footnote.
ImportStream* StreamOf(ImportRun& run, Target t) {
  switch (t) {
    case Target::Main: return &run.main;
    case Target::Header:
    case Target::Footer: {
      if (!run.mainText) return nullptr;
      HLOCAL frame = t == Target::Header ? run.headerFrame : run.footerFrame;
      if (!frame) return nullptr;
      ImportStream& s = t == Target::Header ? run.header : run.footer;
      if (s.paragraphs.empty()) StartParagraph(s, 0);
      return &s;
    }
    case Target::Footnote:
      if (!run.mainText || run.footnotes.empty()) return nullptr;
      return &run.footnotes[run.footnote];
  }
  return nullptr;
}

// An import sequence into the target; whether it added anything.
bool AppendSequence(ImportRun& run, Target t, Block& b) {
  ImportStream* s = StreamOf(run, t);
  if (!s) {
    while (b.at < kBlockEnd && b.bytes[b.at] != 0) ++b.at;
    return false;
  }
  bool added = false;
  while (b.at < kBlockEnd) {
    BYTE c = b.Byte();
    if (c == 0) break;
    added = true;
    if (c >= 32) {
      MakeRoom(*s, 1);
      Current(*s).text.push_back(c);
      continue;
    }
    switch (c) {
      case 2:
        // Toggle 42 is closed with the rest of the state.
        StartParagraph(*s, 0);
        break;
      case 3: {
        if (t != Target::Main) break;
        BYTE mode = Current(*s).mode;
        MakeRoom(*s, kPageBreakCodeBytes);
        Append(*s, {kFieldCode, kPageBreakLetter, ' ', 0, 0});
        StartParagraph(*s, mode);
        break;
      }
      case 4:
        MakeRoom(*s, 10);
        AppendSpacing(*s, b.Word());
        break;
      case 5: {
        WORD word = b.Word();
        MakeRoom(*s, 4 * std::size(kAttributeBits));
        EmitAttributeChanges(*s, word);
        break;
      }
      case 6: {
        BYTE style = b.Byte();
        MakeRoom(*s, 5);
        Append(*s, {kFieldCode, 'D', style >= 32 ? style : BYTE('1'), ' ', ' '});
        break;
      }
      case 7:
        MakeRoom(*s, 9);
        Append(*s, {kBracketOpen, 'P', '1', '0', ',', '0', ',', kBracketClose});
        break;
      case 9:
        MakeRoom(*s, 1);
        Current(*s).text.push_back(kTab);
        break;
      case 10: SetMode(*s, b.Byte()); break;
      case 11: ApplyImportRuler(run, *s, t, b); break;
      case 12:
        MakeRoom(*s, 10);
        AppendOverstrike(*s, b.Byte());
        break;
      case 15: b.Byte(); break;
      case 16: AppendPageNumberCode(*s, b); break;
      case 17: {
        WORD n = b.Word();
        if (!run.mainText) break;
        // In the main text a new footnote; in a footnote's text the
        // file's footnote n (or a new one when it has none).
        if (t == Target::Main) {
          StartImportFootnote(run);
        } else if (t == Target::Footnote) {
          if (n >= 1 && n <= run.footnotes.size())
            run.footnote = n - 1;
          else if (!StartImportFootnote(run))
            break;
          s = &run.footnotes[run.footnote];
        }
        break;
      }
      case 18:
        MakeRoom(*s, 1);
        Current(*s).text.push_back(kLineBreak);
        break;
      case 19: SetStyleByName(*s, b); break;
      default: break;
    }
  }
  return added;
}

void AppendFontCode(ImportStream& s, Block& b) {
  std::vector<BYTE> code{kBracketOpen, 'f'};
  while (b.at < kBlockEnd && b.bytes[b.at] != 0) {
    BYTE c = b.bytes[b.at++];
    // Bytes below 32 would break the bracket's nesting.
    if (c >= 32 && code.size() < 2 + 31) code.push_back(c);
  }
  code.push_back(kBracketClose);
  MakeRoom(s, code.size());
  Current(s).text.insert(Current(s).text.end(), code.begin(), code.end());
}

// The target of a text or ruler kind; false for the other kinds.
bool TargetOfKind(WORD kind, Target* t) {
  if (kind == kKindText || kind == kKindMoreText || kind == kKindRuler)
    *t = Target::Main;
  else if (kind >= kKindHeaderFirst && kind <= kKindHeaderLast)
    *t = Target::Header;
  else if (kind >= kKindFooterFirst && kind <= kKindFooterLast)
    *t = Target::Footer;
  else if (kind == kKindHeaderRuler)
    *t = Target::Header;
  else if (kind == kKindFooterRuler)
    *t = Target::Footer;
  else if (kind == kKindFootnote || kind == kKindFootnoteRuler)
    *t = Target::Footnote;
  else
    return false;
  return true;
}

// One token; its kind, kKindEnd or kKindError to stop. *added: whether it
// changed the text.
WORD DispatchImportToken(ImportRun& run, WORD kind, Block& b, bool* added) {
  Target t = run.target;
  if (TargetOfKind(kind, &t)) {
    // Footnote text that does not start with a mark of its own goes on in
    // the footnote being filled, or starts the first.
    if (kind == kKindFootnote && run.mainText && run.footnotes.empty()) {
      if (b.bytes[b.at] == 17) b.at = std::min(b.at + 3, kBlockEnd);
      StartImportFootnote(run);
    }
    ImportStream* s = StreamOf(run, t);
    // Attributes, modes and faces that follow go where this token went,
    // dropped with it when it was.
    run.target = t;
    bool isRuler = kind == kKindRuler || kind == kKindHeaderRuler || kind == kKindFooterRuler ||
                   kind == kKindFootnoteRuler;
    if (!s) {
      if (isRuler)
        ReadRuler(b, 0);
      else
        while (b.at < kBlockEnd && b.bytes[b.at] != 0) ++b.at;
      return kind;
    }
    if (isRuler) {
      ApplyImportRuler(run, *s, t, b);
      *added = true;
    } else {
      *added = AppendSequence(run, t, b) || *added;
    }
    return kind;
  }
  ImportStream* s = StreamOf(run, run.target);
  if (!s) return kind;
  switch (kind) {
    case kKindAttributes: {
      WORD word = b.Word();
      MakeRoom(*s, 4 * std::size(kAttributeBits));
      EmitAttributeChanges(*s, word);
      *added = true;
      break;
    }
    case kKindMode:
      SetMode(*s, BYTE(b.Word() & 0xFF));
      *added = true;
      break;
    case kKindFont:
      AppendFontCode(*s, b);
      *added = true;
      break;
    default: break;
  }
  return kind;
}

WORD DispatchBatch(ImportRun& run, Block& b, bool* added) {
  WORD count = b.Word();
  for (WORD i = 0; i < count && b.Has(2); ++i) {
    WORD kind = b.Word();
    if (kind == kKindEnd || kind == kKindError) return kind;
    if (kind == kKindRuler || kind == kKindHeaderRuler || kind == kKindFooterRuler) {
      DispatchImportToken(run, kind, b, added);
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

bool HoldsCodes(const std::vector<BYTE>& text) {
  for (BYTE c : text)
    if (c == kFieldCode || c == kDataCode) return true;
  return false;
}

// The chain of engine paragraphs a stream built, its last one open-ended
// when the text after the caret is to follow it; the footnote codes take
// their entries' handles.
RecordHandle MakeChain(const ImportStream& s, bool openEnd, const std::vector<HLOCAL>& entries) {
  RecordHandle first = kNoRecord, last = kNoRecord;
  for (std::size_t i = 0; i < s.paragraphs.size(); ++i) {
    const ImportedParagraph& piece = s.paragraphs[i];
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
    for (const auto& [at, index] : piece.footnotes) {
      HLOCAL entry = index < entries.size() ? entries[index] : 0;
      t[at + 3] = BYTE(WORD(entry) & 0xFF);
      t[at + 4] = BYTE(WORD(entry) >> 8);
    }
    UnlockTextBlock(p);
    p->style = WORD(piece.style);
    p->flags = HoldsCodes(piece.text) ? kParaSpecialCodes : 0;
    bool open = openEnd && i + 1 == s.paragraphs.size();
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

// A header, footer or footnote stream's end: a last paragraph the final
// paragraph end opened and nothing filled is dropped, the state closed.
void EndStream(ImportStream& s) {
  if (s.paragraphs.size() > 1 && Current(s).text.size() == s.reopened && Current(s).footnotes.empty()) {
    s.paragraphs.pop_back();
    return;
  }
  CloseState(s);
}

// The stream's paragraphs after the frame's text: the frame laid out
// again. A stream that holds one empty paragraph added nothing.
bool AppendToFrame(HLOCAL frame, const ImportStream& s) {
  if (!frame || s.paragraphs.empty() || (s.paragraphs.size() == 1 && s.paragraphs[0].text.empty())) return true;
  RecordHandle chain = MakeChain(s, false, {});
  if (chain == kNoRecord) return false;
  RecordHandle last = Rec<FrameRecord>(frame)->text;
  for (RecordHandle h = last; h != kNoRecord;) {
    ParagraphRecord* p = LockParagraph(h);
    if (!p) break;
    RecordHandle next = p->next;
    UnlockParagraph(h, false);
    last = h;
    h = next;
  }
  if (last == kNoRecord) {
    Rec<FrameRecord>(frame)->text = chain;
  } else if (ParagraphRecord* p = LockParagraph(last)) {
    p->next = chain;
    UnlockParagraph(last, true);
  }
  RefreshTextFrame(frame);
  return true;
}

// A filter that crashed gives nothing: what it read is dropped, the
// document stays as it was, and the user is told.
int FilterCrashed(FilterModule& filter, HGLOBAL buffer, const char* library) {
  FreeFilterModule(filter);
  if (buffer) GlobalFree(buffer);
  ShowNamed(kMsgImportFilterCrashed, library, kMbIconExclamation, 1105);
  return -2;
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
  HGLOBAL buffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kBlockBytes);
  if (!buffer) {
    ShowResMessage(App.FrameWindow, kMsgOutOfSystemMemory, kMbIconStop, 1005);
    return -6;
  }
  FilterModule filter;
  constexpr FilterEntry kEntries[3] = {{kFilterImportOpen, nullptr}, {kFilterImportNext, nullptr},
                                       {kFilterImportClose, nullptr}};
  if (!LoadFilterModule(filter, ProgramDirectoryLibrary(library).c_str(), kEntries, buffer)) {
    GlobalFree(buffer);
    ShowNamed(368, library, kMbIconExclamation, 1105);
    return -8;
  }
  BYTE* block = static_cast<BYTE*>(GlobalLock(buffer));
  if (!block) {
    FreeFilterModule(filter);
    GlobalFree(buffer);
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
  WORD status = FilterReaderOpen(filter, file, &window);
  if (filter.crashed) return FilterCrashed(filter, buffer, library);
  int result = ReportFilterStatus(status, file);
  if (result == 1 && ascii)
    if (const BYTE* back = static_cast<const BYTE*>(GlobalLock(buffer))) {
      ReadFilterOptions(back, asciiOptions);
      GlobalUnlock(buffer);
    }
  if (result != 1) {
    FreeFilterModule(filter);
    GlobalFree(buffer);
    return result;
  }
  ImportRun run;
  run.main.style = Selection.ShownStyle ? Selection.ShownStyle : DefaultStyle();
  run.header.style = run.footer.style = run.main.style;
  run.mainText = !DocumentText.CurrentStream || DocumentText.CurrentStream == &DocumentText.MainTextHead;
  if (run.mainText) {
    run.headerFrame = FirstLayoutFrame(kFrameHeader);
    run.footerFrame = FirstLayoutFrame(kFrameFooter);
  }
  run.userFirstParagraph = Selection.CaretParagraph != kNoRecord && Selection.CaretOffset > 0 &&
                           Selection.CaretOffset > ParagraphStartOffset(Selection.CaretParagraph);
  StartParagraph(run.main, 0);
  int idle = 0;
  for (;;) {
    WORD kind = FilterReaderNext(filter);
    if (filter.crashed) break;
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
    if (done == kKindError || run.failed) {
      run.failed = true;
      break;
    }
    idle = added ? 0 : idle + 1;
    if (idle >= kIdleTokensMax) {
      run.failed = true;
      break;
    }
  }
  // A crash in the token calls or in close: nothing of the file is taken.
  FreeFilterModule(filter);
  GlobalFree(buffer);
  if (filter.crashed) return FilterCrashed(filter, 0, library);
  ImportStream& main = run.main;
  // A last paragraph end ends at the caret paragraph's own end when
  // nothing follows the caret.
  if (main.paragraphs.size() > 1 && Current(main).text.size() == main.reopened && Current(main).footnotes.empty() &&
      CaretAtParagraphEnd()) {
    main.paragraphs.pop_back();
    // The paragraph before closed the state at its end already.
    main.attributes = 0;
    main.spacing = 0;
    main.overstrike = 0;
  }
  // What was read is closed off: the text after the caret keeps its own
  // attributes.
  EmitAttributeChanges(main, 0);
  if (main.spacing) AppendSpacing(main, 0);
  if (main.overstrike) AppendOverstrike(main, 0);
  for (ImportStream* s : {&run.header, &run.footer})
    if (!s->paragraphs.empty()) EndStream(*s);
  for (ImportStream& f : run.footnotes) EndStream(f);
  result = run.failed ? -2 : 1;
  if (run.failed) ShowNamed(kMsgImportIncomplete, file, kMbIconInformation, 1051);
  // Header and footer text goes after what their frames hold.
  if (!AppendToFrame(run.headerFrame, run.header) || !AppendToFrame(run.footerFrame, run.footer)) {
    ReportFilterStatus(7, file);
    return -2;
  }
  bool nothing = main.paragraphs.size() == 1 && Current(main).text.empty();
  if (nothing) return result;
  // The file's footnotes, each its own entry; the paste enters them into
  // the document's list in text order.
  std::vector<HLOCAL> entries;
  auto dropEntries = [&] {
    for (HLOCAL e : entries) {
      DestroyParagraphChain(Rec<FootnoteEntry>(e)->text, true);
      LocalFree(e);
    }
  };
  for (const ImportStream& f : run.footnotes) {
    RecordHandle text = MakeChain(f, false, {});
    HLOCAL entry = text != kNoRecord ? MakeFootnoteEntry(text, run.footnoteStyle) : 0;
    if (!entry) {
      if (text != kNoRecord) FreeParagraphChain(text);
      dropEntries();
      ReportFilterStatus(7, file);
      return -2;
    }
    entries.push_back(entry);
  }
  RecordHandle chain = MakeChain(main, true, entries);
  if (chain == kNoRecord) {
    dropEntries();
    ReportFilterStatus(7, file);
    return -2;
  }
  bool tailEmpty = CaretAtParagraphEnd() && Selection.SelectionStart.paragraph == Selection.SelectionEnd.paragraph &&
                   Selection.SelectionStart.offset == Selection.SelectionEnd.offset;
  BYTE lastMode = Current(main).mode;
  bool several = main.paragraphs.size() > 1;
  RecordHandle caret = Selection.CaretParagraph;
  StartNewUndoLevel();
  BOOL pasted = PasteParagraphs(chain, true);
  // The last imported paragraph went into the empty rest of the caret's:
  // the paragraph is the imported one and takes its mode, undoably. It
  // stands as many paragraphs after the caret's as were imported.
  if (pasted && tailEmpty && several && caret != kNoRecord) {
    RecordHandle last = caret;
    for (std::size_t i = 1; i < main.paragraphs.size() && last != kNoRecord; ++i) last = NextParagraph(last);
    SetParagraphMode(last, lastMode);
  }
  StartNewUndoLevel();
  if (!pasted) return -2;
  MarkDocumentModified();
  return result;
}
