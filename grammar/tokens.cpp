// The tokeniser: characters of the text ring to the tokens of one
// sentence, each word typed by the word list or by its prefix and ending.
// Characters take their roles from the word processor's class table.
#include "tokens.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/strings.h"
#include "ruledict.h"

// Sentence holds the finished tokens and their text, Scan the raw token in progress, and the
// functions below pass results through these two globals. tokenize_sentence calls scan_raw_token,
// which fills Scan and appends the text to Sentence.text; type_word or scan_punctuation then
// derives a type and may read further characters; add_token copies Scan into the next slot. The
// order matters because the next scan overwrites Scan. Tokens keep offsets into Sentence.text, so
// they hold good until the next sentence starts that buffer again from zero.
SentenceArray Sentence;
void reset_sentence() { Sentence = SentenceArray{}; }
ScanState Scan;

namespace {

constexpr int kEof = -1;

int Masked(int c) { return c & Preferences.prefs.wp.charMask; }
// Callers test for the end of the text first: -1 masked would give a valid-looking index and a
// wrong class.
int ClassOf(int c) { return Preferences.prefs.classes[std::size_t(Masked(c))]; }
bool Option(int k) { return Preferences.prefs.options[k] != 0; }

bool IsBlank(int cls) { return cls == 1 || cls == 5 || cls == 9 || cls == 64; }
// The capital classes 67, 69 and 89 are letters too. Classes 89 and 121 are letters that IsVowel
// leaves out, so they add no syllable while a word is scanned.
bool IsLetter(int cls) { return cls == 67 || cls == 69 || cls == 89 || cls == 99 || cls == 101 || cls == 121; }
bool IsCapital(int cls) { return cls == 67 || cls == 69 || cls == 89; }
bool IsVowel(int cls) { return cls == 69 || cls == 101; }
bool IsDigit(int cls) { return cls == 57; }
bool IsHyphen(int cls) { return cls == 45 || cls == 14; }
bool IsPeriod(int cls) { return cls == 46; }

// Reads a character; -1 at the end of the text.
int Next() {
  int c = next_checked_char();
  return c < 0 ? kEof : Masked(c);
}
// The end of the text is not pushed back, so callers may hand over whatever Next returned. Several
// characters go back last one first, as the next read takes the one pushed most recently.
void Back(int c) {
  if (c >= 0) push_back_char(c);
}
int Peek() {
  int c = Next();
  Back(c);
  return c;
}

// The cell of the character just read, back over the characters pushed
// back since and over layout cells; counted from the document's start, so
// that a token whose cells have left the ring (behind a long word) is
// never taken for the cells that came after them.
std::int64_t CellPosition() {
  // Walks from the newest cell to the oldest and passes over one visible cell for each pushed-back
  // character. With one character pushed back the newest visible cell is skipped and the one
  // before it is the answer.
  int skip = Ring.pushedCount;
  for (int k = Ring.count - 1; k >= 0; --k) {
    if (Ring.cells[std::size_t(ring_index(k))].flags & kHidden) continue;
    if (skip-- == 0) return Ring.flushedCells + k;
  }
  return Ring.flushedCells;
}

// The sentence buffer. A token that reaches its end is still read to its
// end and handed on, its text cut there; the sentence then ends.
bool Store(int c) {
  // Characters past the limit are dropped and only marked in Scan.full; scan_raw_token turns that
  // mark into -1 once the whole token has been read.
  if (Sentence.used >= kSentenceText) {
    Scan.full = true;
    return true;
  }
  Sentence.text[std::size_t(Sentence.used++)] = char(c);
  return true;
}
bool Terminate() {
  // The terminator may stand at index kSentenceText itself, so the buffer needs one place more
  // than that and used can end one above the limit. Setting it back here lets a second call on a
  // full buffer write to the same place again.
  if (Sentence.used > kSentenceText) Sentence.used = kSentenceText;
  Sentence.text[std::size_t(Sentence.used++)] = '\0';
  return true;
}
char Lower(int c) { return AnsiLowerChar(char(c)); }
bool Capital(char c) { return c >= 'A' && c <= 'Z'; }

// The abbreviations of two letters with periods.
bool AbbreviationPair(char a, char b) {
  static constexpr std::string_view kPairs[] = {"am", "ad", "bc", "eg", "ie", "ma", "ms", "na", "nb", "ps", "pm", "us", "uk"};
  // The comparison is exact, so both letters must come in lower case.
  for (std::string_view p : kPairs)
    if (p[0] == a && p[1] == b) return true;
  return false;
}

// A number from its first character.
int ScanNumber(int c) {
  // A number that opens the sentence keeps a separator even with no digit behind it: "1. " becomes
  // the single token "1." of length 2, and its period does not end the sentence.
  bool first = Sentence.count == 0;
  if (!Store(c)) return -1;
  Scan.length = 1;
  for (;;) {
    int n = Next();
    int cls = n < 0 ? 0 : ClassOf(n);
    if (n >= 0 && IsDigit(cls)) {
      if (!Store(n)) return -1;
      ++Scan.length;
      continue;
    }
    // Inside a number a separator belongs to it when a digit follows, so "3.14" is one token. In
    // "3.14." later in a sentence the last period goes back and is scanned as a mark of its own.
    if (n >= 0 && (cls == 19 || cls == 44 || cls == 46 || cls == 58)) {
      int after = Peek();
      if ((after >= 0 && IsDigit(ClassOf(after))) || first) {
        if (!Store(n)) return -1;
        ++Scan.length;
        if (after < 0 || !IsDigit(ClassOf(after))) {
          Scan.follow = after;
          break;
        }
        continue;
      }
    }
    Back(n);
    Scan.follow = n;
    break;
  }
  Scan.rawType = kRawNumber;
  Scan.syllables = 1;
  return Terminate();
}

// A quoted literal; false when a blank or a layout character cancels it
// (everything read is pushed back).
bool ScanLiteral() {
  int read[20];
  int n = 0;
  bool editionA = Preferences.edition == 'A';
  for (; n < 20; ++n) {
    int c = Next();
    if (c < 0) break;
    read[n] = c;
    int cls = ClassOf(c);
    // In edition A a class 49 character also closes the literal, but not before a letter, since
    // ScanWord keeps that same class as a part of words.
    bool closes = cls == 48 || (editionA && cls == 49 && !IsLetter(Peek() < 0 ? 0 : ClassOf(Peek())));
    // The closing character is consumed but not stored. A closing character straight after the
    // opening one does not count as the end, so a literal holds from 1 to 19 characters.
    if (closes && n > 0) {
      int saved = Sentence.used;
      bool ok = true;
      for (int k = 0; k < n && ok; ++k) ok = Store(Lower(read[k]));
      if (!ok) {
        Sentence.used = saved;
        break;
      }
      Terminate();
      Scan.rawType = kRawLiteral;
      Scan.caseForm = kCapitalised;
      Scan.length = n;
      Scan.syllables = 1;
      Scan.lastInside = read[n - 1];
      Scan.follow = Peek();
      return true;
    }
    // The cancelling character is already in read, so n must count it; otherwise the loop below
    // would not put it back and it would be lost from the text.
    if (cls < 40) {
      ++n;
      break;
    }
  }
  for (int k = n - 1; k >= 0; --k) Back(read[k]);
  return false;
}

// Settles the syllable count and case form of a scanned word and returns the character that ended
// it. It must run before Terminate, because it takes the last stored character as the word's last
// letter.
void FinishWord(int ending) {
  ScanState& s = Scan;
  char last = Sentence.text[std::size_t(Sentence.used - 1)];
  // The scan counted runs of vowels. A final e is taken off, a final y adds one in words longer
  // than three, and the floor of one keeps "the" at one syllable.
  if (last == 'e') --s.syllables;
  if (last == 'y' && s.length > 3) ++s.syllables;
  if (s.syllables < 1) s.syllables = 1;
  bool firstCapital = Capital(s.original[0]) || (static_cast<unsigned char>(s.original[0]) >= 0xC0 &&
                                                 static_cast<unsigned char>(s.original[0]) <= 0xDE);
  bool everyHyphenCapital = s.hyphens > 0 && s.capsAfterHyphen == s.hyphens;
  if (s.capitals == 0) {
    s.caseForm = kLower;
  } else if (s.capitals + s.digits >= s.length) {
    s.caseForm = kAllCaps;
  } else if (firstCapital) {
    // Several capitals still count as plain capitalisation in these shapes: "TVs" has 2 capitals
    // for length 3 and ends in s; "McDonald", "MacArthur" and "O'Neill" are known by their first
    // letters. That is why the first four characters are kept unlowered in original.
    bool allButS = s.capitals + s.digits == s.length - 1 && last == 's';
    bool mc = s.original[1] == 'c' && Capital(s.original[2]) && s.original[0] == 'M';
    bool mac = s.original[1] == 'a' && s.original[2] == 'c' && Capital(s.original[3]) && s.original[0] == 'M';
    bool o = s.original[0] == 'O' && s.original[1] == '\'' && Capital(s.original[2]);
    s.caseForm = s.capitals == 1 || allButS || everyHyphenCapital || mc || mac || o ? kCapitalised : kMixed;
  } else {
    // The first letter is small here: "pre-Roman" has one hyphen and one capital after it and
    // gives kHyphenCaps, while a capital elsewhere gives kMixed.
    s.caseForm = everyHyphenCapital ? kHyphenCaps : kMixed;
  }
  Back(ending);
  s.follow = ending;
}

// A word from its first letter.
int ScanWord(int c) {
  ScanState& s = Scan;
  bool previousVowel = false;
  auto letter = [&](int ch) {
    int cls = ClassOf(ch);
    if (s.length < 4) s.original[s.length] = char(ch);
    if (IsCapital(cls)) ++s.capitals;
    // Only the first vowel of a run counts, so neighbouring vowels make one syllable.
    if (IsVowel(cls) && !previousVowel) ++s.syllables;
    previousVowel = IsVowel(cls);
    ++s.length;
    return Store(Lower(ch));
  };
  if (!letter(c)) return -1;
  s.rawType = kRawWord;
  for (;;) {
    int n = Next();
    if (n < 0) {
      FinishWord(n);
      return Terminate();
    }
    int cls = ClassOf(n);
    if (IsLetter(cls)) {
      if (!letter(n)) return -1;
      continue;
    }
    // These characters stay in the word but break a run of vowels, so vowels on both sides of one
    // count as separate syllables.
    if (IsDigit(cls) || cls == 49) {
      if (s.length < 4) s.original[s.length] = char(n);
      ++s.digits;
      ++s.length;
      previousVowel = false;
      if (!Store(Lower(n))) return -1;
      continue;
    }
    if (IsHyphen(cls)) {
      int after = Peek();
      int afterClass = after < 0 ? 0 : ClassOf(after);
      // Two hyphens in a row end the word. The second is already back through Peek and FinishWord
      // pushes the first on top of it, so both are read again in their order.
      if (IsHyphen(afterClass)) {
        FinishWord(n);
        return Terminate();
      }
      if (s.length < 4) s.original[s.length] = '-';
      ++s.hyphens;
      ++s.digits;
      ++s.length;
      previousVowel = false;
      if (IsCapital(afterClass)) ++s.capsAfterHyphen;
      // Both hyphen classes are stored as '-', which is the character tokenize_sentence looks for
      // to recognise a compound.
      if (!Store('-')) return -1;
      continue;
    }
    // What a period means depends on what follows, so up to four letters or digits are read ahead.
    // Four are enough to tell an ending of one to three characters from a longer word; extra is
    // the character that stopped the reading.
    if (IsPeriod(cls)) {
      int ahead[4];
      int count = 0, extra = kEof;
      while (count < 4) {
        int a = Next();
        if (a >= 0 && (IsLetter(ClassOf(a)) || IsDigit(ClassOf(a)))) {
          ahead[count++] = a;
          continue;
        }
        extra = a;
        break;
      }
      const char* word = Sentence.text.data() + s.start;
      bool extraPeriod = extra >= 0 && IsPeriod(ClassOf(extra));
      bool pair = count == 1 && extraPeriod && s.length == 1 && AbbreviationPair(word[0], Lower(ahead[0]));
      bool phd = count == 1 && extraPeriod && s.length == 2 && word[0] == 'p' && word[1] == 'h' && Lower(ahead[0]) == 'd';
      // In "e.g." the word is "e", ahead holds "g" and extra is the second period. All of it is
      // consumed and stored, giving length 4, so neither period can end the sentence.
      if (pair || phd) {
        bool ok = Store('.') && Store(Lower(ahead[0])) && Store('.');
        s.length += 3;
        // A further letter and period (u.s.a.).
        int l = Next();
        if (l >= 0 && IsLetter(ClassOf(l))) {
          int p = Next();
          if (p >= 0 && IsPeriod(ClassOf(p))) {
            ok = ok && Store(Lower(l)) && Store('.');
            s.length += 2;
            pair = false;  // u.s.a. is no e.g.
          } else {
            Back(p);
            Back(l);
          }
        } else {
          Back(l);
        }
        if (!ok) return -1;
        // The text is stored with its periods by now, so index 2 is the second letter.
        bool egie = pair && ((word[0] == 'e' && word[2] == 'g') || (word[0] == 'i' && word[2] == 'e')) && s.length == 4;
        s.rawType = egie ? kRawEgIe : kRawAbbreviation;
        s.syllables = std::max(1, s.syllables);
        // FinishWord is not called on this path, so the case form is set here. Only letters before
        // the first period were counted as capitals: "Ph.D." has one and becomes kAllCaps.
        s.caseForm = s.capitals ? kAllCaps : kLower;
        s.follow = Peek();
        return Terminate();
      }
      // Put back in reverse, so that the text behind the period reads as before; the period itself
      // is stored below or goes back through FinishWord.
      Back(extra);
      for (int k = count - 1; k >= 0; --k) Back(ahead[k]);
      bool fileName = Option(kOptDosNames) && count >= 1 && count <= 3;
      if (fileName) {
        if (!Store('.')) return -1;
        ++s.length;
        s.rawType = kRawFileName;
        // The loop goes on and reads the ending as more letters of the same word; FinishWord
        // leaves rawType alone, so the token stays a file name.
        continue;
      }
      FinishWord(n);
      return Terminate();
    }
    FinishWord(n);
    return Terminate();
  }
}

}  // namespace

static int ScanRawToken();

void reset_scan_state() { Scan = ScanState{}; }

// Returns 1 for a token, 0 at the end of the text and -1 when the token filled the buffer. In the
// last case the cut token is still in Scan and can be added.
int scan_raw_token() {
  int r = ScanRawToken();
  return r > 0 && Scan.full ? -1 : r;
}

static int ScanRawToken() {
  ScanState& s = Scan;
  // These two fields describe the text between tokens and must outlive the reset. A run of line
  // ends comes in over several calls, and scan_punctuation needs its length to find a paragraph's
  // end.
  int keepClass = s.lastClass, keepLines = s.lineEnds;
  reset_scan_state();
  s.lastClass = keepClass;
  s.lineEnds = keepLines;
  s.start = Sentence.used;
  int c, cls;
  for (;;) {
    c = Next();
    if (c < 0) return 0;
    cls = ClassOf(c);
    int previous = s.lastClass;
    s.lastClass = cls;
    // Blanks leave lineEnds as it is, so a line holding nothing but blanks still counts as empty.
    if (IsBlank(cls)) continue;
    if (cls == 2) {
      if (previous != 1) continue;
      s.lineEnds = 0;
      break;
    }
    if (cls == 3) {
      // After a carriage return in the ring it counts as a blank.
      if (Ring.count >= 2 && Ring.cells[std::size_t(ring_index(Ring.count - 2))].ch == '\r') s.lastClass = 5;
      continue;
    }
    if (cls == 4) {
      if (previous != 1) continue;
      ++s.lineEnds;
      break;
    }
    // Class 6 counts only straight after class 5, which is also what the class 3 case above
    // records after a carriage return.
    if (cls == 6 && previous != 5) continue;
    if (cls == 8) ++s.lineEnds;
    if (cls == 19 && (previous == 2 || previous == 4 || previous == 6 || previous == 7 || previous == 8) &&
        (Preferences.prefs.wp.format() != 33 || Peek() == '.')) {
      // A line-start code: up to the next layout character.
      for (int n; (n = Next()) >= 0;) {
        int k = ClassOf(n);
        if (k >= 1 && k <= 8) {
          // The layout character goes back because it may itself end a line or a paragraph.
          Back(n);
          break;
        }
      }
      continue;
    }
    if (cls == 21) {
      // The following raw token is read and ignored.
      int at = Sentence.used;
      int r = ScanRawToken();
      Sentence.used = at;
      if (r <= 0) return r;
      s.start = Sentence.used;
      continue;
    }
    break;
  }
  if (cls != 4 && cls != 8) s.lineEnds = 0;
  // Taken before anything more is read, while the token's first character is still the last one
  // read.
  s.cell = CellPosition();
  // A period directly before a digit starts a number, as in ".5".
  if (IsDigit(cls) || (IsPeriod(cls) && Peek() >= 0 && IsDigit(ClassOf(Peek())))) return ScanNumber(c);
  // A failed literal has pushed its characters back, so the quote falls through and becomes an
  // ordinary mark.
  if ((cls == 48 || cls == 49) && Option(kOptQuotedLiteral) && ScanLiteral()) return 1;
  if (IsLetter(cls)) return ScanWord(c);
  s.rawType = kRawMark;
  s.markClass = cls;
  s.markChar = c;
  s.length = 1;
  if (!Store(c)) return -1;
  Terminate();
  s.follow = Peek();
  return 1;
}

// Gives the kind of the mark that scan_raw_token has just left in Scan. It reads on and consumes
// what belongs to the same mark, so it must run once for each mark and before the next scan.
int scan_punctuation() {
  const ScanState& s = Scan;
  int cls = s.markClass;
  bool noParagraphs = Option(kOptNoParagraphs);
  auto classOf = [](int c) { return c < 0 ? 0 : ClassOf(c); };
  switch (cls) {
    case 4:
    // Only the second line end of a run makes a paragraph end. The first has lineEnds 1 and is
    // ignored, and a third or later one no longer equals 2, so several empty lines give one
    // paragraph end.
    case 8: return !noParagraphs && s.lineEnds == 2 ? kParagraphEnd : kIgnored;
    case 6:
    case 7: return noParagraphs ? kIgnored : kParagraphEnd;
    case 2: return kIgnored;
    case 11: return kMark;
    case 40: return kOpenBracket;
    case 41: return kCloseBracket;
    case 48: return kQuote;
    case 43:
    case 45:
    case 49: return kDash;
    case 44:
    case 58:
    case 59: return kComma;
    case 17: {
      // A doubled class 17 character is consumed as a pair; a single one puts the next character
      // back. tokenize_sentence drops both kinds without adding a token.
      int n = Next();
      if (n >= 0 && classOf(n) == 17) return kIgnored;
      Back(n);
      return kCodeDelimiter;
    }
    case 28: {
      if (Preferences.prefs.wp.format() != 38) return kIgnored;
      if ((s.lastClass == 1 || s.lastClass == 4) && Peek() == '.') {
        for (int n; (n = Next()) >= 0;) {
          int k = classOf(n);
          if (k >= 1 && k <= 8) {
            Back(n);
            break;
          }
        }
        return kIgnored;
      }
      return kComma;
    }
    case 19:
    case 46:
    case 47: break;
    default: return kIgnored;
  }
  int n = Next();
  int nc = classOf(n);
  if (cls != 47 && IsBlank(nc)) {
    int p = Next();
    if (p >= 0 && IsPeriod(classOf(p))) {
      // Spaced dots: blank and period pairs while they alternate.
      int dots = 2, groups = 1;
      for (; groups < 8; ++groups) {
        int b = Next();
        if (b < 0 || !IsBlank(classOf(b))) {
          Back(b);
          break;
        }
        int q = Next();
        if (q < 0 || !IsPeriod(classOf(q))) {
          Back(q);
          Back(b);
          break;
        }
        ++dots;
      }
      int after = Peek();
      if (after >= 0 && classOf(after) >= 40) return kDots;
      return dots == 3 ? kEllipsis3 : dots == 4 ? kEllipsis4 : kDots;
    }
    // The blanks are looked at and put back; two of them tell kEndTwoBlanks from kEndPunct.
    bool two = p >= 0 && IsBlank(classOf(p));
    Back(p);
    Back(n);
    return two ? kEndTwoBlanks : kEndPunct;
  }
  if (cls != 47 && IsPeriod(nc)) {
    // The mark and the period after it are already 2. Two periods end the sentence in
    // tokenize_sentence, while three or more give kDots and let it go on. At most five are taken
    // at once.
    int periods = 2;
    for (int q; periods < 5 && (q = Next()) >= 0;) {
      if (!IsPeriod(classOf(q))) {
        Back(q);
        break;
      }
      ++periods;
    }
    return periods == 2 ? kTwoPeriods : kDots;
  }
  if (nc == 48) {
    // The quote stays in the text, since tokenize_sentence reads it as the next raw token and adds
    // it behind the end mark.
    Back(n);
    return kEndBeforeQuote;
  }
  if (nc == 47) {
    // Swallows the rest of the run, so that a row of end marks ends one sentence and not several.
    for (int q; (q = Next()) >= 0;) {
      int k = classOf(q);
      if (k != 47 && k != 46 && k != 19) {
        Back(q);
        break;
      }
    }
    return kEndRun;
  }
  Back(n);
  return kEndPunct;
}

int s_form_type(int stemType) {
  // An unknown stem, or one with a negative type, could be either, so both readings are kept.
  if (stemType <= 0) return kPlural | kVerb;
  int found = stemType & kFound;
  int t = stemType & (kNoun | kPlural | kAbbreviation | kVerb | kPresentParticiple | kToBe);
  // A noun stem and a participle used as a noun both become plurals, as in "paintings"; a verb
  // stays a verb, so a stem that is noun and verb gives plural and verb. An adjective reading is
  // dropped.
  if (t & kPresentParticiple) t = (t & ~kPresentParticiple) | kPlural;
  if (t & kNoun) t = (t & ~kNoun) | kPlural;
  return t | found;
}

namespace {

bool EndsWith(std::string_view w, std::string_view e) { return w.size() >= e.size() && w.ends_with(e); }

// The type of a stem from the word list (with the found bit), or 0.
int StemType(std::string_view stem) {
  const std::uint8_t* e = find_word(stem);
  if (!e) return 0;
  int t = entry_type(e);
  // Negative types are passed on without the found bit, so callers can test for them by sign.
  return t >= 0 ? t | kFound : t;
}

// The word less `cut` letters with `add` after them, looked up without
// allocating; 0 when it is no candidate or not in the list.
int StemType(std::string_view w, std::size_t cut, std::string_view add = {}) {
  if (cut >= w.size()) return 0;
  char buffer[dic::kMaxWordLength + 4];
  std::size_t n = w.size() - cut;
  // Keeps the stem within the buffer; anything this long is treated as not in the list.
  if (n + add.size() >= std::size_t(dic::kMaxWordLength)) return 0;
  std::memcpy(buffer, w.data(), n);
  if (!add.empty()) std::memcpy(buffer + n, add.data(), add.size());
  return StemType(std::string_view(buffer, n + add.size()));
}

// The rest of a word after a prefix: the word list, else its ending.
int RestType(std::string_view rest) {
  int t = StemType(rest);
  if (t) return t;
  return guess_from_ending(rest.data(), int(rest.size()));
}

bool IsVowelLetter(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

}  // namespace

int guess_from_prefix(const char* text, int length) {
  if (length < 4) return 0;
  std::string_view w(text, std::size_t(length));
  // Shorter words fall through to the later prefixes: "interact" has 8 letters, fails here and is
  // typed as an adjective by "in".
  for (std::string_view p : {"inter", "super", "under"})
    if (w.starts_with(p) && length > 8) return RestType(w.substr(p.size()));
  if (w.starts_with("over") && length >= 8) return RestType(w.substr(4));
  if (w.starts_with("a")) {
    int t = RestType(w.substr(1));
    // When the low byte of the rest's type is above 7, only the noun, plural, abbreviation and
    // found bits survive and adjective is added.
    if (t > 0 && (t & 0xFF) > 7) t = (t & (kNoun | kPlural | kAbbreviation | kFound)) | kAdjective;
    return t;
  }
  // The first match decides, even when its rest gives 0. "re-" stands before "re" so that the rest
  // does not begin with the hyphen.
  for (std::string_view p : {"re-", "dis", "mal", "mis", "out", "sub", "de", "re", "un"})
    if (w.starts_with(p)) return RestType(w.substr(p.size()));
  if (w.starts_with("in")) return kAdjective;
  return 0;
}

// The first ending that matches wins, so special endings must stay ahead of general ones: "fic"
// before "ic", "ment" before "ent", "'s" and "ics" before "s". kFound is set only where a stem
// stood in the word list, and type_word prefers such answers to plain guesses.
int guess_from_ending(const char* text, int length) {
  if (length <= 3) return 0;
  std::string_view w(text, std::size_t(length));
  auto any = [&](std::initializer_list<std::string_view> endings) {
    for (std::string_view e : endings)
      if (EndsWith(w, e)) return true;
    return false;
  };
  std::size_t n = w.size();
  if (EndsWith(w, "a")) return kNoun;
  if (EndsWith(w, "s'")) return kPossessivePlural;
  if (EndsWith(w, "'")) return RestType(w.substr(0, n - 1));
  if (EndsWith(w, "fic")) return kAdjective;
  if (EndsWith(w, "ic")) return kNoun | kAdjective;
  if (EndsWith(w, "ed")) {
    bool doubled = n > 4 && w[n - 3] == w[n - 4];
    // The stems undo the spelling: "baked" to "bake", "walked" to "walk", "stopped" to "stop",
    // "carried" to "carry". Without a verb among them the word is still a past form, but without
    // the found bit.
    int stems[4] = {StemType(w, 1), StemType(w, 2), doubled ? StemType(w, 3) : 0,
                    EndsWith(w, "ied") ? StemType(w, 3, "y") : 0};
    for (int t : stems)
      if (t > 0 && (t & kVerb)) return kPast | kPastParticiple | kFound;
    return kPast | kPastParticiple;
  }
  if (EndsWith(w, "ing")) {
    bool doubled = n > 5 && w[n - 4] == w[n - 5];
    int stems[3] = {StemType(w, 3), doubled ? StemType(w, 4) : 0, StemType(w, 3, "e")};
    // The first stem in the list decides, unlike for "ed": if it is no verb the answer is 0, and
    // type_word turns to the prefix. "running" tries "runn", then "run"; "making" tries "mak",
    // then "make".
    for (int t : stems) {
      if (!t) continue;
      if (t > 0 && (t & kVerb)) return kPresentParticiple | (t & (kNoun | kPlural | kFound));
      return 0;
    }
    return kPresentParticiple;
  }
  if (EndsWith(w, "ly")) {
    // "quickly" gives "quick", "happily" gives "happy" and "possibly" gives "possible". A stem
    // that is neither adjective nor verb leaves the word open as adverb or adjective.
    int stems[3] = {StemType(w, 2), EndsWith(w, "ily") ? StemType(w, 3, "y") : 0,
                    EndsWith(w, "bly") ? StemType(w, 1, "e") : 0};
    for (int t : stems) {
      if (!t) continue;
      if (t > 0 && (t & (kAdjective | kVerb))) return kAdverb | kFound;
      return kAdverb | kAdjective | kFound;
    }
    // No stem is listed, so the part before "ly" is itself guessed by its ending; each such call
    // gets a shorter text, which ends the recursion.
    int guess = guess_from_ending(w.data(), int(n - 2));
    if ((guess > 0 && (guess & (kVerb | kAdjective))) || EndsWith(w, "bly") || (n >= 3 && IsVowelLetter(w[n - 3])))
      return kAdverb;
    return kAdverb | kAdjective;
  }
  if (any({"ity", "ety", "lty", "cy", "dom", "ion", "ship", "ee", "or", "tude", "ment", "ness", "ist", "sm", "et",
           "el", "age", "ure", "ard"}))
    return kNoun;
  if (any({"al", "an", "ar", "ant", "ese", "ile", "ine", "ive", "id"})) return kNoun | kAdjective;
  if (any({"able", "ible", "ful", "ish", "less", "ous", "like", "some", "wise", "ward", "ent", "gid", "pid"}))
    return kAdjective;
  if (EndsWith(w, "ate")) return kAdjective | kVerb;
  if (any({"ize", "yze", "ify", "ibe", "ieve", "ude"})) return kVerb;
  if ((EndsWith(w, "dge") && !EndsWith(w, "idge")) || any({"ck", "alk", "ike"})) return kNoun | kVerb;
  if (Preferences.edition == 'A') {
    if (any({"ise", "yse"})) return kVerb;
    if (EndsWith(w, "our")) return kNoun;
    if (EndsWith(w, "re") && StemType(w, 2)) return kNoun;
  }
  if (EndsWith(w, "'s")) return kPossessiveS;
  if (EndsWith(w, "ics")) return kNoun | kPlural;
  if (EndsWith(w, "s")) {
    // "boxes" tries "boxe", then "box"; "cities" reaches "city" by the third way. The first stem
    // in the list gives the type through s_form_type.
    int stems[3] = {StemType(w, 1), EndsWith(w, "es") ? StemType(w, 2) : 0,
                    EndsWith(w, "ies") ? StemType(w, 3, "y") : 0};
    for (int t : stems)
      if (t) return s_form_type(t);
    return s_form_type(0);
  }
  if (EndsWith(w, "y")) {
    int t = StemType(w, 1);
    if (t > 0 && (t & kNoun)) return kAdjective | kFound;
    return kNoun | kAdjective;
  }
  return 0;
}

int type_word(const char* word, int length, const std::uint8_t*& entry) {
  ScanState& s = Scan;
  entry = nullptr;
  int type = 0;
  bool takePeriod = false;
  // A single letter with a period, such as the initial "J.", is settled before the word list is
  // asked, so entry stays null.
  if (length == 1 && s.follow >= 0 && IsPeriod(ClassOf(s.follow))) {
    type = kNoun | kAbbreviation;
    takePeriod = true;
  } else if ((entry = find_word(word, length)) != nullptr) {
    type = entry_type(entry);
    if (type >= 0 && (type & kAbbreviation)) {
      takePeriod = s.follow >= 0 && IsPeriod(ClassOf(s.follow));
    } else {
      // A listed word in capitals may also be a name, so noun is added. One-letter words are left
      // out because FinishWord calls a lone capital kAllCaps.
      if (s.caseForm == kAllCaps && length > 1 && type >= 0) type |= kNoun;
      return type >= 0 ? type | kFound : type;
    }
  } else {
    bool caps = s.caseForm == kAllCaps;
    int ending = caps ? 0 : guess_from_ending(word, length);
    // The sign is tested too, because a negative number can have the found bit set by its
    // representation alone.
    if (ending & kFound && ending > 0) return ending;
    int prefix = caps ? 0 : guess_from_prefix(word, length);
    if (prefix > 0 && (prefix & kFound)) return prefix;
    // A guess from the ending or prefix alone still says more than none.
    type = ending != 0 ? ending : prefix;
    // The first word of a sentence is left out, since its capital says nothing about a name.
    if (type == 0 && Sentence.count > 0 && Option(kOptCapitalizedProper) &&
        (s.caseForm == kCapitalised || s.caseForm == kAllCaps || s.caseForm == kHyphenCaps))
      type = length > 0 && word[length - 1] == 's' ? kNoun | kPlural : kNoun;
    return type;
  }
  if (takePeriod) {
    // The period belongs to the token.
    int p = Next();
    // The period overwrites the terminator and a new one follows, so "dr" becomes "dr." in place.
    // When the buffer is already full the period is still consumed and counted, but not stored.
    if (Sentence.used > 0 && Sentence.used <= kSentenceText) {
      Sentence.text[std::size_t(Sentence.used - 1)] = char(p);
      Terminate();
    }
    ++s.length;
    s.follow = Peek();
  }
  return type >= 0 ? type | kFound : type;
}

// False also means that this token took the last slot: it is stored, but the sentence must end
// now. Callers therefore must not read false as a lost token.
bool add_token(int kind, const std::uint8_t* entry) {
  if (Sentence.count >= kMaxTokens) return false;
  Token& t = Sentence.tokens[std::size_t(Sentence.count++)];
  t = Token{};
  t.text = std::uint16_t(Scan.start);
  t.entry = entry;
  t.cell = Scan.cell;
  t.type = std::int16_t(kind);
  t.follow = std::int16_t(Scan.follow);
  t.length = std::uint16_t(Scan.length);
  t.syllables = std::uint16_t(Scan.syllables);
  t.caseForm = std::uint8_t(Scan.caseForm);
  return Sentence.count < kMaxTokens;
}

namespace {

// The end marker after the sentence's tokens.
int EndSentence(int result) {
  // The marker stands one past the last token and is not counted, so the array needs a slot beyond
  // kMaxTokens.
  Sentence.tokens[std::size_t(Sentence.count)] = Token{};
  Sentence.tokens[std::size_t(Sentence.count)].type = kEndOfTokens;
  return result;
}

}  // namespace

// Builds a sentence of one paragraph-end token with empty text, without reading any characters.
int paragraph_end_sentence() {
  Sentence.count = 0;
  Sentence.used = 0;
  Scan.start = 0;
  Scan.length = 0;
  Scan.cell = CellPosition();
  Terminate();
  add_token(kParagraphEnd, nullptr);
  return EndSentence(1);
}

// Returns the number of tokens when the sentence ended by itself, that number negated when it was
// cut by a full buffer, full token slots or a sentence-break word, and 0 when the text is at its
// end with nothing collected.
int tokenize_sentence() {
  Sentence.count = 0;
  Sentence.used = 0;
  auto finish = EndSentence;
  for (;;) {
    int r = scan_raw_token();
    if (r == 0) {
      // The text ended inside a sentence: it is handed on, ended as a paragraph.
      if (Sentence.count == 0) return finish(0);
      Scan.start = Sentence.used;
      Scan.length = 0;
      if (Sentence.used < kSentenceText) Terminate();
      add_token(kParagraphEnd, nullptr);
      return finish(Sentence.count);
    }
    bool full = r < 0;  // this token filled the buffer: it ends the sentence
    const char* text = Sentence.text.data() + Scan.start;
    int kind = 0;
    const std::uint8_t* entry = nullptr;
    bool ends = false;
    switch (Scan.rawType) {
      case kRawWord: {
        // A word cut at the buffer's end is typed by the part it holds;
        // its length stays whole for the counts.
        int held = std::clamp(Sentence.used - 1 - Scan.start, 0, Scan.length);
        kind = type_word(text, held, entry);
        if (kind == kSentenceBreak) return finish(-Sentence.count);
        // A compound that is not in the list can stand before a noun or be one: "well-known" gains
        // adjective and noun, while one ending in s gains adjective and plural.
        if (!entry && kind >= 0 && std::strchr(text, '-'))
          kind |= kAdjective | (text[std::strlen(text) - 1] == 's' ? kPlural : kNoun);
        break;
      }
      case kRawNumber: kind = kNumber; break;
      case kRawFileName: kind = kNoun; break;
      case kRawAbbreviation: kind = kNoun | kAbbreviation; break;
      case kRawEgIe: kind = kCommaAbbreviation; break;
      case kRawLiteral: {
        int last = Scan.lastInside;
        if (last == ':' || last == ';') {
          kind = kColonInQuote;
          break;
        }
        kind = last == 's' || last == 'S' ? kPlural : kNoun;
        // The end mark is inside the quotes and was read as part of the literal, so a separate
        // kEndPunct token with empty text is added to end the sentence.
        if (last == '!' || last == '.' || last == '?') {
          if (!add_token(kind, nullptr)) return finish(-Sentence.count);
          Scan.start = Sentence.used;
          Scan.length = 0;
          if (Sentence.used >= kSentenceText) return finish(-Sentence.count);
          Terminate();
          add_token(kEndPunct, nullptr);
          return finish(Sentence.count);
        }
        break;
      }
      default: {
        kind = scan_punctuation();
        if (kind == kIgnored || kind == kCodeDelimiter) {
          // Takes the mark's character out of the buffer again, so ignored marks use up neither
          // text nor a token slot.
          Sentence.used = Scan.start;
          continue;
        }
        // A dash that opens a sentence makes a sentence of its own; later ones are ordinary
        // tokens.
        if (kind == kDash && Sentence.count == 0) ends = true;
        // Kinds missing here, such as kEllipsis3, kDots and kComma, let the sentence go on.
        if (kind == kEndRun || kind == kTwoPeriods || kind == kEllipsis4 || kind == kEndTwoBlanks ||
            kind == kEndPunct || kind == kParagraphEnd)
          ends = true;
        if (kind == kEndBeforeQuote) {
          if (!add_token(kind, nullptr)) return finish(-Sentence.count);
          if (scan_raw_token() > 0) add_token(kQuoteAfterEnd, nullptr);
          return finish(Sentence.count);
        }
        break;
      }
    }
    // add_token comes first in the condition, so a token that filled the buffer is still kept
    // before the sentence is cut.
    if (!add_token(kind, entry) || full) return finish(-Sentence.count);
    if (ends) return finish(Sentence.count);
  }
}
