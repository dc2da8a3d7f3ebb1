// The find pattern: display and pattern forms, the compiled cells, and the
// matcher that walks a stream's paragraphs over their text and codes. Code
// stepping goes through the engine's bounded scanners, so a damaged code
// never carries the cursor past the paragraph.
#include "engine/findpattern.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/codes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "platform/dialog.h"
#include "platform/queue.h"
#include "platform/strings.h"

FindReplaceSettings FindReplace;
SearchState Search;

void ResetSearch() { Search = SearchState{}; }

namespace {

constexpr int kPollParagraphs = 20;
// What StepOverCodes crossed: a toggle that matters, or a code that
// always matters (field, data, bracket).
constexpr int kCrossedToggle = 1;
constexpr int kCrossedCode = 2;

bool IsDisplaySpecial(BYTE c) { return c == '*' || c == '?' || c == kDisplayMark || c == kDisplayTab; }

BYTE PatternByteOf(BYTE c) {
  switch (c) {
    case '*': return kPatternRun;
    case '?': return kPatternOneChar;
    case kDisplayMark: return kPatternMark;
    case kDisplayTab: return kPatternTab;
    default: return c;
  }
}

bool IsWildOrMark(BYTE b) { return b == kPatternRun || b == kPatternOneChar || b == kPatternMark; }

bool ToggleMatters(BYTE letter) {
  if (FindReplace.FindAttributeSet != 0) return true;
  BYTE l = BYTE(letter & 0x7F);
  return (FindReplace.Options & kFindExactAttributes) && l >= '!' && l <= '-';
}

// The next compared byte from *cursor; see StepOverCodes.
BYTE NextCompared(const BYTE* t, WORD length, WORD* cursor, int* crossed, bool advance, WORD* state) {
  WORD end = length ? WORD(length - 1) : 0;
  WORD at = *cursor;
  if (advance && at < end && t[at] != 0) at = std::max<WORD>(WORD(at + 1), StepOverCode(t, at, length));
  for (;;) {
    if (at >= end) {
      *cursor = end;
      return 0;
    }
    BYTE b = t[at];
    switch (b) {
      case 0: *cursor = at; return 0;
      case kToggleCode: {
        BYTE letter = at + 1 < length ? t[at + 1] : 0;
        ApplyAttributeToggle(letter, state);
        if (ToggleMatters(letter)) *crossed |= kCrossedToggle;
        break;
      }
      case kFieldCode:
        *crossed |= kCrossedCode;
        if (at + 2 < length && t[at + 1] == 'O') {
          if (t[at + 2] == '+')
            *state |= kMaskOverstrike;
          else
            *state &= WORD(~kMaskOverstrike);
        }
        break;
      case kDataCode:
      case kBracketOpen: *crossed |= kCrossedCode; break;
      case kBracketClose:
      case kOptionalHyphen: break;
      default: *cursor = at; return b;
    }
    at = std::max<WORD>(WORD(at + 1), StepOverCode(t, at, length));
  }
}

bool JumpsOnBlank(const std::vector<PatternCell>& cells) {
  int runs = 0;
  bool blankBefore = false;
  for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
    BYTE b = cells[i].byte;
    if (b == kPatternRun) {
      ++runs;
    } else if (runs == 0 && (b == ' ' || b == kPatternTab || b == kPatternOneChar)) {
      blankBefore = true;
    }
  }
  return runs == 1 && !blankBefore;
}

bool CellMatches(BYTE cell, BYTE c) {
  switch (cell) {
    case kPatternMark: return c == 0;
    case kPatternOneChar: return c != 0;
    case kPatternRun: return c != 0 && c != ' ' && c != kTab;
    default: return c != 0 && c == cell;
  }
}

// The bytes that fold to a pattern byte: at most a few.
struct FoldedForms {
  BYTE byte[8];
  int count = 0;
};

FoldedForms FormsOf(BYTE a, const BYTE* fold) {
  FoldedForms f;
  for (int x = 0; x < 256 && f.count < 8; ++x)
    if (fold[x] == a) f.byte[f.count++] = BYTE(x);
  return f;
}

// How often a byte stands in running text, roughly: the pre-scan looks
// for the pattern's rarest byte, so that most paragraphs are passed by
// one memchr over their bytes.
int Commonness(BYTE c) {
  static constexpr char kByFrequency[] = "etaoinshrdlcumwfgypbvkjxqz";
  if (c == ' ') return 60;
  if (c >= 'a' && c <= 'z') return 40 - int(std::strchr(kByFrequency, c) - kByFrequency);
  if (c >= 'A' && c <= 'Z') return 6;
  if (c == '.' || c == ',') return 8;
  if (c >= '0' && c <= '9') return 4;
  if (c == kTab) return 3;
  return c >= 128 ? 1 : 2;
}

// The cell whose byte, in all the forms that fold to it, is rarest; -1
// when every cell is a wildcard or a mark.
int RarestLiteralCell(const std::vector<PatternCell>& cells, int n, const BYTE* fold) {
  int best = -1, bestScore = 0;
  for (int i = 0; i < n; ++i) {
    BYTE b = cells[std::size_t(i)].byte;
    if (IsWildOrMark(b)) continue;
    int score = 0, forms = 0;
    for (int x = 0; x < 256; ++x)
      if (fold[x] == b) {
        score += Commonness(BYTE(x));
        ++forms;
      }
    // More forms than FoldedForms holds would be looked for in part.
    if (forms > int(sizeof(FoldedForms::byte))) continue;
    if (best < 0 || score < bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return best;
}

// Whether the paragraph's raw bytes hold one of the forms. Every match
// holds each literal byte of the pattern itself, codes or not, so a
// paragraph passed here never holds a match.
bool HoldsAnyOf(const BYTE* t, WORD length, const FoldedForms& forms) {
  if (length < 2) return false;
  for (int k = 0; k < forms.count; ++k)
    if (std::memchr(t, forms.byte[k], std::size_t(length - 1))) return true;
  return false;
}

// One paragraph's scan, the state the Part's matcher keeps.
struct ParagraphScan {
  const BYTE* t;
  WORD length;
  WORD limit;
  const BYTE* fold;
  // Bytes at which the passing of plain characters stops: codes and
  // controls, and the forms of the first pattern byte.
  const bool* stop;
  bool back, whole, exactAttr, lastIsRun, wordFirst;
  // A given-up attempt may go on from the blank that stopped its run:
  // with one run and no cell before it that takes a blank, no start
  // before the blank can match.
  bool jumpOnBlank;
  std::vector<PatternCell>& cells;
  int n;  // the end cell's index

  // Backwards: the last complete match so far.
  bool saved = false;
  WORD savedState = 0, savedStart = 0, savedEnd = 0;

  bool Complete(BYTE c, WORD at, WORD state) const {
    WORD mask = exactAttr ? state : WORD(state & FindReplace.FindAttributeSet);
    if (mask != FindReplace.FindAttributeSet) return false;
    if ((whole || lastIsRun) && IsFindWordChar(c)) return false;
    if (back && at >= Search.BackLimit) return false;
    return true;
  }

  // Records the candidate ending at lastAt; true when the scan ends here.
  bool Take(WORD lastAt, WORD state, WORD* outState) {
    cells[std::size_t(n)].offset = lastAt;
    Search.MatchStart = cells[0].offset;
    Search.MatchEnd = WORD(lastAt + 1);
    Search.SearchOffset = Search.MatchEnd;
    if (!back) {
      *outState = state;
      return true;
    }
    saved = true;
    Search.SavedCells = cells;
    savedState = state;
    savedStart = Search.MatchStart;
    savedEnd = Search.MatchEnd;
    return false;
  }

  // True when a match was found (forwards: the first; backwards: the
  // last before BackLimit).
  bool Run(WORD from, WORD* state) {
    if (from >= limit) return false;
    WORD at = from, st = *state;
    int crossed = 0;
    BYTE c = fold[NextCompared(t, length, &at, &crossed, false, &st)];
    if (back && at >= limit) return false;
    int cell = 0, run = -1;
    BYTE prev = ' ';
    WORD prevAt = at;
    // Where the attempt began, and the restart point: the attempt's start
    // or the active run's last character.
    struct Point {
      WORD at, state, prevAt;
      BYTE prev, c;
    };
    Point start{at, st, prevAt, prev, c}, restart = start;
    bool endTested = false;
    auto here = [&] { return Point{at, st, prevAt, prev, c}; };
    auto backTo = [&](const Point& p) {
      at = p.at;
      st = p.state;
      prevAt = p.prevAt;
      prev = p.prev;
      c = p.c;
    };
    const BYTE first = cells[0].byte;
    const bool literalFirst = !IsWildOrMark(first);
    const WORD end = length ? WORD(length - 1) : 0;
    // A guard far above any paragraph's steps: a scan can never loop.
    for (std::uint64_t guard = std::uint64_t(length + 2) * (length + 2) * std::uint64_t(n + 2); guard; --guard) {
      if (cell == 0 && run < 0 && literalFirst && c != first && c != 0) {
        // Plain characters that cannot begin a match are passed at once.
        WORD i = at;
        while (++i < end && !stop[t[i]] && !(back && i >= limit)) {
        }
        if (back && i >= limit) break;
        prev = fold[t[i - 1]];
        prevAt = WORD(i - 1);
        at = i;
        crossed = 0;
        c = fold[NextCompared(t, length, &at, &crossed, false, &st)];
        if (back && at >= limit) break;
      }
      if (cell == 0 && run < 0) start = restart = here();
      bool matched = false;
      if (cell == n) {
        if (Complete(c, at, st)) {
          if (Take(prevAt, st, state)) return true;
          cell = 0;
          run = -1;
          goto advance;
        }
      } else if (cell == 0 && whole && wordFirst && IsFindWordChar(c) && IsFindWordChar(prev)) {
        matched = false;
      } else {
        matched = CellMatches(cells[std::size_t(cell)].byte, c);
      }
      if (matched) {
        if (cells[std::size_t(cell)].byte == kPatternRun) {
          if (run != cell) cells[std::size_t(cell)].offset = at;
          run = cell;
          restart = here();
        } else {
          cells[std::size_t(cell)].offset = at;
        }
        ++cell;
      } else if (run >= 0 && cell != run) {
        // The run tries to take one more character: back to its last one,
        // then on, the run's cell comparing the next.
        cell = run;
        backTo(restart);
      } else if (run >= 0 && jumpOnBlank) {
        // The run cannot take a blank or the end: the attempt is given up
        // and this character starts afresh.
        cell = 0;
        run = -1;
        continue;
      } else {
        // Given up; the next attempt begins at the character after the
        // start (one whose wildcards take the blank may match).
        cell = 0;
        run = -1;
        backTo(start);
      }
    advance:
      prev = c;
      prevAt = at;
      if (c == 0) {
        if (cell == n && !endTested) {
          endTested = true;
          continue;
        }
        break;
      }
      {
        WORD before = st;
        crossed = 0;
        c = fold[NextCompared(t, length, &at, &crossed, true, &st)];
        if (crossed) {
          // A candidate complete before a field, data or bracket code is
          // taken with the code as its end (the state before it, the
          // character after it for the word test); attribute toggles keep
          // the attempt's rule.
          if (cell == n && !(crossed & kCrossedToggle) && Complete(c, WORD(prevAt + 1), before)) {
            if (Take(prevAt, before, state)) return true;
          }
          cell = 0;
          run = -1;
        }
        if (back && at >= limit) break;
      }
    }
    if (saved) {
      cells = Search.SavedCells;
      Search.MatchStart = savedStart;
      Search.MatchEnd = savedEnd;
      Search.SearchOffset = savedEnd;
      *state = savedState;
      return true;
    }
    return false;
  }
};

}  // namespace

bool IsFindWordChar(BYTE c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 192;
}

char* DisplayToPattern(const char* text) {
  char* out = CodeScan.CodeTextBuffer;
  const BYTE* s = reinterpret_cast<const BYTE*>(text);
  int n = 0;
  for (std::size_t i = 0; s[i] && n < kCodeTextBytes - 1;) {
    if (s[i] == '<' && IsDisplaySpecial(s[i + 1]) && s[i + 2] == '>') {
      out[n++] = char(s[i + 1]);
      i += 3;
      continue;
    }
    out[n++] = char(PatternByteOf(s[i++]));
  }
  out[n] = 0;
  return out;
}

void PatternToDisplay(char* text, int size) {
  if (size <= 0) return;
  std::string pattern(text);
  int n = 0;
  for (char ch : pattern) {
    BYTE b = BYTE(ch);
    char piece[3];
    int k = 0;
    switch (b) {
      case kPatternRun: piece[k++] = '*'; break;
      case kPatternOneChar: piece[k++] = '?'; break;
      case kPatternMark: piece[k++] = char(kDisplayMark); break;
      case kPatternTab: piece[k++] = char(kDisplayTab); break;
      default:
        if (IsDisplaySpecial(b)) {
          piece[k++] = '<';
          piece[k++] = char(b);
          piece[k++] = '>';
        } else {
          piece[k++] = char(b);
        }
    }
    // An escape is written whole or not at all.
    if (n + k > size - 1) break;
    std::memcpy(text + n, piece, std::size_t(k));
    n += k;
  }
  text[n] = 0;
}

int CompilePattern() {
  FreePattern();
  char replace[kFindTextBytes];
  lstrcpyn(replace, DisplayToPattern(FindReplace.ReplaceText), sizeof replace);
  std::memcpy(FindReplace.ReplaceText, replace, sizeof replace);
  std::string find(DisplayToPattern(FindReplace.FindText));
  if (!(FindReplace.Options & kFindExactCase))
    for (char& ch : find) ch = AnsiLowerChar(ch);
  Search.Cells.assign(find.size() + 1, PatternCell{});
  for (std::size_t i = 0; i < find.size(); ++i) Search.Cells[i].byte = BYTE(find[i]);
  if (FindReplace.Options & kFindBackwards) Search.SavedCells.assign(find.size() + 1, PatternCell{});
  bool pair = find.size() >= 2 && !IsWildOrMark(BYTE(find[0])) && !IsWildOrMark(BYTE(find[1]));
  if (pair)
    FindReplace.Options |= kFindPairPrescan;
  else
    FindReplace.Options &= WORD(~kFindPairPrescan);
  return 1;
}

void FreePattern() {
  Search.Cells = {};
  Search.SavedCells = {};
}

BYTE StepOverCodes(const BYTE* text, WORD length, WORD* cursor, bool* crossed, bool advance, WORD* state) {
  int flags = 0;
  BYTE b = NextCompared(text, length, cursor, &flags, advance, state);
  *crossed = flags != 0;
  Search.SearchOffset = *cursor;
  return b;
}

void ReleaseMatchParagraph(ParagraphRecord* paragraph) {
  if (!paragraph) return;
  UnlockTextBlock(paragraph);
  UnlockParagraph(Search.SearchParagraph, false);
}

int MatchInStream(HWND dialog, WORD* state, BYTE** text, ParagraphRecord** paragraph) {
  *text = nullptr;
  *paragraph = nullptr;
  FindReplace.Options |= kFindRunning;
  Search.MatchStart = Search.MatchEnd = 0;
  if (Search.Cells.size() < 2) return kMatchStreamEnd;
  const WORD options = FindReplace.Options;
  const bool back = options & kFindBackwards;
  const int n = int(Search.Cells.size()) - 1;
  const BYTE first = Search.Cells[0].byte;
  const bool endsWithMark = Search.Cells[std::size_t(n - 1)].byte == kPatternMark;
  if (back && Search.SavedCells.size() != Search.Cells.size()) Search.SavedCells = Search.Cells;
  BYTE fold[256];
  for (int i = 0; i < 256; ++i)
    fold[i] = (options & kFindExactCase) ? BYTE(i) : BYTE(AnsiLowerChar(char(i)));
  bool stop[256];
  for (int i = 0; i < 256; ++i) stop[i] = i < 32 || fold[i] == first;
  const int rare = RarestLiteralCell(Search.Cells, n, fold);
  const FoldedForms rareForms = rare >= 0 ? FormsOf(Search.Cells[std::size_t(rare)].byte, fold) : FoldedForms{};
  WORD st = *state;
  for (;;) {
    RecordHandle h = Search.SearchParagraph;
    if (h == kNoRecord) return kMatchStreamEnd;
    ParagraphRecord* p = LockParagraph(h);
    if (!p) return kMatchStreamEnd;
    RecordHandle next = NextParagraphOf(p);
    // A paragraph mark is never matched at the stream's last end.
    bool lastOfStream = next == kNoRecord;
    if (!back && endsWithMark && lastOfStream) {
      UnlockParagraph(h, false);
      return kMatchStreamEnd;
    }
    bool look = !(back && endsWithMark && lastOfStream) && (p->length > 1 || endsWithMark);
    if (BYTE* t = look ? LockTextBlock(p) : nullptr) {
      WORD length = p->length;
      if (rare < 0 || HoldsAnyOf(t, length, rareForms)) {
        ParagraphScan scan{t,
                           length,
                           back ? std::min(Search.BackLimit, length) : length,
                           fold,
                           stop,
                           back,
                           bool(options & kFindWholeWord),
                           bool(options & kFindExactAttributes),
                           Search.Cells[std::size_t(n - 1)].byte == kPatternRun,
                           first == kPatternOneChar || IsFindWordChar(first),
                           JumpsOnBlank(Search.Cells),
                           Search.Cells,
                           n};
        if (scan.Run(Search.SearchOffset, &st)) {
          *state = st;
          Search.SearchAttributeState = st;
          *text = t;
          *paragraph = p;
          return kMatchFound;
        }
      }
      UnlockTextBlock(p);
    }
    UnlockParagraph(h, false);
    Search.MatchStart = Search.MatchEnd = 0;
    st = 0;
    Search.SearchOffset = 0;
    RecordHandle to = back ? PrevParagraph(h) : next;
    if (to == kNoRecord) return kMatchStreamEnd;
    Search.SearchParagraph = to;
    if (back) Search.BackLimit = ParagraphLength(to);
    if (dialog && ++Search.PollCount > kPollParagraphs) {
      MSG m;
      bool waiting = false;
      while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        waiting = true;
        if (m.message == WM_QUIT) {
          PostQuitMessage(int(m.wParam));
          FindReplace.Options &= WORD(~kFindRunning);
          break;
        }
        if (!IsDialogMessage(dialog, &m)) {
          TranslateMessage(&m);
          DispatchMessage(&m);
        }
      }
      if (!(FindReplace.Options & kFindRunning)) return kMatchCancelled;
      if (!waiting) Search.PollCount = 0;
    }
  }
}
