// The sentence driver and its mechanical checks: one sentence after
// another through the rule dictionary, the built-in checks and the kind
// table; brackets and quotation marks balanced across sentences; the
// paragraph ends; the document totals; report_problem, which marks the
// document or leaves the engine with the problem for the user.
//
// A report that waits for the user returns kSuspended and every caller
// returns at once. The resume checks the sentence again from its start,
// from the records as they were then, and every report already made in it
// gives back what it gave the first time without acting again: the
// checks go on exactly behind the problem.
#include "driver.h"

#include <algorithm>
#include <cstdlib>

#include "grules.h"
#include "platform/strings.h"
#include "ruledict.h"
#include "stats.h"

// The one record the whole check works on. It lives across calls of run_check, so a check that
// stopped for the user finds its counts, its quotation state and its waiting problem here when it
// goes on.
DriverState Driver;
void reset_driver() { Driver = DriverState{}; }

namespace {

// What the check of one sentence may change, copied before the check starts. A resume puts it back
// and runs the sentence again, so nothing is counted twice. State that the checks come to change
// while running belongs here as well.
struct SnapshotState {
  SentenceArray sentence;
  DriverState driver;
  DocumentTotalsState totals;
  CheckState checks;
  std::array<long, 10> categories{};
  ParseState parse;
};
SnapshotState Snapshot;

bool Stop(int r) { return r == kSuspended; }
int Count() { return Sentence.count; }
const Token& Tok(int i) { return Sentence.tokens[std::size_t(i)]; }
// The index Count() is let through and reads the slot behind the last token; further out gives
// kEndOfTokens. So callers may ask for i - 1 or i + 1 without testing the range first.
int Ty(int i) { return i >= 0 && i <= Count() ? int(Tok(i).type) : int(kEndOfTokens); }
// Stricter than Ty: the slot at Count() already gives an empty view, as does a negative index.
std::string_view Text(int i) { return i >= 0 && i < Count() ? std::string_view(Sentence.text_of(i)) : std::string_view(); }
bool Option(int k) { return Preferences.prefs.options[k] != 0; }
// The character is masked before the lookup, so a code above 255 still lands inside the class
// table.
int ClassOf(int c) { return Preferences.prefs.classes[std::size_t(c & Preferences.prefs.wp.charMask & 0xFF)]; }
bool EditionA() { return RuleDictionary.edition == 'A'; }
bool IsQuoteChar(char c) { return ClassOf(static_cast<unsigned char>(c)) == 48; }
bool IsBlankClass(int cls) { return cls == 1 || cls == 5 || cls == 9 || cls == 64; }
// Clamped to 1..99, so an option of 0 does not make each sentence a long one: it counts as 1, and
// a stored 200 as 99.
int LongLength() { return std::clamp<int>(Preferences.prefs.options[kOptLongSentence], 1, 99); }
int ShortLength() { return std::clamp<int>(Preferences.prefs.options[kOptShortSentence], 1, 99); }

// A message of the driver with "@" filled.
int Report(int id, int first, int count, int cls, std::string_view replacement = {}, std::string_view word = {}) {
  return report_problem(fill_template(load_message(id), word), first, count, cls, replacement);
}

// The two modal codes are compared whole; the other kinds are bits. The test t > 0 comes first
// because a negative code has high bits set and would match the mask by accident.
bool VerbBits(int i) {
  int t = Ty(i);
  if (t == kModal || t == kModal2) return true;
  return t > 0 && (t & (kVerb | kPast | kPastParticiple | kPresentParticiple | kToBe));
}
bool Unmarked(int i) { return Tok(i).mark < '0'; }

// Checks.passives is cleared with the driver's own counters because check_mechanics reads it as
// the count of this sentence alone.
void ClearSentenceCounters() {
  DriverState& d = Driver;
  d.words = d.letters = d.syllables = d.complexWords = d.verbs = 0;
  Checks.passives = 0;
}

void ResetBalance() {
  DriverState& d = Driver;
  d.parens = d.braces = d.brackets = 0;
  d.inQuote = false;
  d.sinceBalance = 0;
}

// Where each token stands in the text read so far, and what stands right
// before it, taken before any mark goes into the sentence.
void LocateTokens() {
  // The loop also fills the slot behind the last token, where that slot exists, so that nothing of
  // a longer sentence before stays in it.
  const int n = Count();
  for (int i = 0; i <= n && i <= kMaxTokens; ++i) {
    // The defaults, -1 and false, stand wherever the loop leaves a token early. space_follows
    // takes a follow of -1 as a space, so an unknown neighbour brings no spacing report.
    std::size_t u = std::size_t(i);
    Driver.at[u] = -1;
    Driver.spaceBefore[u] = Driver.alnumBefore[u] = false;
    Driver.follow[u] = -1;
    if (i == n) continue;
    // A token written out already has no place to mark.
    std::int64_t place = Tok(i).cell - Ring.flushedCells;
    if (place < 0 || place >= Ring.count) continue;
    int k = int(place);
    // The place is kept as a count from the start of the text, not as a ring index: writing cells
    // out shifts the index but not this number.
    Driver.at[u] = Tok(i).cell;
    // A mark's character after it is read from the ring; a word's the
    // tokeniser gave.
    Driver.follow[u] = Tok(i).follow;
    if (Tok(i).type < -99) {
      // End punctuation takes the whole run of its marks.
      int t = Tok(i).type;
      bool run = t == kEndRun || t == kTwoPeriods || t == kEndPunct || t == kEndTwoBlanks || t == kEndBeforeQuote;
      // At least one cell is stepped over, so a token with an empty text does not find itself as
      // the character behind it. For "." before a blank, skip goes from 1 to 0 at the period and
      // the blank becomes f.
      std::size_t skip = std::max<std::size_t>(1, Text(i).size());
      int f = -1;
      for (int j = k; j < Ring.count; ++j) {
        const RingCell& c = Ring.cells[std::size_t(ring_index(j))];
        if (c.flags & kHidden) continue;
        int cls = ClassOf(c.ch);
        // Once the token's own cells are passed, a run also steps over further cells of classes
        // 46, 47 and 19. If the ring ends first, f stays -1.
        if (skip == 0 && !(run && (cls == 46 || cls == 47 || cls == 19))) {
          f = c.ch;
          break;
        }
        if (skip > 0) --skip;
      }
      Driver.follow[u] = f;
    }
    int back = k - 1;
    while (back >= 0 && (Ring.cells[std::size_t(ring_index(back))].flags & kHidden)) --back;
    // At the front of the ring there is nothing to look at, and both flags stay false.
    if (back < 0) continue;
    int cls = ClassOf(Ring.cells[std::size_t(ring_index(back))].ch);
    Driver.spaceBefore[u] = IsBlankClass(cls);
    Driver.alnumBefore[u] = cls == 57 || cls == 67 || cls == 69 || cls == 89 || cls == 99 || cls == 101 || cls == 121;
  }
}

// The mark before a token; the tokens behind it move on by what went in.
}  // namespace

// Puts the advice into the text and then corrects the places in Driver.at. The growth is measured
// on flushedCells + count, a sum that cells moving from the ring to the written text do not
// change. With a negative first the advice has no token to stand at and goes in at the reading
// position.
void mark_driver_problem(int first, std::string_view advice) {
  std::int64_t before = Ring.flushedCells + Ring.count;
  if (first < 0) {
    // The last cell read and not pushed back. With 100 cells written out, 50 in the ring and 3
    // pushed back, this is 146; if the advice adds 20 cells, tokens at 146 or later move by 20.
    std::int64_t here = Ring.flushedCells + Ring.count - 1 - Ring.pushedCount;
    mark_problem(-1, advice);
    std::int64_t delta = Ring.flushedCells + Ring.count - before;
    for (int i = 0; i < Count(); ++i)
      if (Driver.at[std::size_t(i)] >= here) Driver.at[std::size_t(i)] += delta;
    return;
  }
  std::int64_t at = Driver.at[std::size_t(first)];
  std::int64_t k = at - Ring.flushedCells;
  if (at < 0 || k < 0 || k >= Ring.count) return;  // already written out
  mark_problem(int(k), advice);
  std::int64_t delta = Ring.flushedCells + Ring.count - before;
  if (delta == 0) return;
  // Whether the token itself moved shows in the cell now at its old place: an inserted cell there
  // means the advice went in before it. With the token at 120 and 15 cells added, it then stands
  // at 135. Otherwise only tokens behind 120 move.
  std::int64_t nowK = at - Ring.flushedCells;
  bool self = nowK >= 0 && nowK < Ring.count && (Ring.cells[std::size_t(ring_index(int(nowK)))].flags & kInserted);
  for (int i = 0; i < Count(); ++i) {
    std::int64_t& a = Driver.at[std::size_t(i)];
    if (a > at || (self && a == at)) a += delta;
  }
}

namespace {

// The callback runs only when the percentage differs from the last one shown, so calling this
// after each problem and each sentence costs little.
void ShowProgress() {
  if (!Driver.progress) return;
  int p = percent_read();
  if (p == Driver.lastPercent) return;
  Driver.lastPercent = p;
  Driver.progress(p);
}

// The hook's result cannot carry a stop, since false already means that the token is taken.
// CheckToken therefore looks at Driver.pending right after the rules.
bool RuleReport(int first, int count, int cls, std::string_view advice, std::string_view replacements) {
  report_problem(advice, first, count, cls, replacements);
  return false;  // a token takes one rule's advice
}
// Turns the outcome into the checks' own convention, true to go on. The sign of the class carries
// noPhraseTest to report_problem, where a negative class skips the test for ignored phrases.
bool CheckReport(int first, int count, int cls, std::string_view advice, std::string_view replacement,
                 bool noPhraseTest) {
  return !Stop(report_problem(advice, first, count, noPhraseTest ? -cls : cls, replacement));
}

// The checks the end punctuation kinds share.
int EndChecks(int i) {
  // Only a stop ends the series. A report whose class is off counts as done, and the next check
  // follows.
  if (Driver.spaceBefore[std::size_t(i)] && Stop(Report(5913, i, 1, -21))) return kSuspended;
  std::string_view prev = Text(i - 1);
  bool afterQuote = i > 0 && (Ty(i - 1) == kQuote || (!prev.empty() && IsQuoteChar(prev.back())));
  if (afterQuote && !Text(i).empty() && Stop(Report(5914, i, 1, -33))) return kSuspended;
  if (!space_follows(i) && Stop(Report(5915, i, 1, -21))) return kSuspended;
  return kReported;
}

int PunctuationChecks(int i) {
  const DriverState& d = Driver;
  std::string_view text = Text(i);
  char c = text.empty() ? 0 : text[0];
  if (d.spaceBefore[std::size_t(i)] && Stop(Report(5919, i, 1, -22))) return kSuspended;
  // CheckToken has already toggled inQuote at the quotation mark, so a mark just before with
  // inQuote false was a closing one.
  bool afterClosing = i > 0 && Ty(i - 1) == kQuote && !d.inQuote;
  if ((c == ',' || c == '.') && afterClosing) {
    if (Stop(Report(5920, i, 1, -33))) return kSuspended;
  } else if (c == ':' || c == ';') {
    // With this option a colon or semicolon counts as one more sentence in the totals. The total
    // is part of the snapshot, so a resume does not add it twice.
    if (Option(kOptSemicolonBreak)) ++DocumentTotals.sentences;
    int f = d.follow[std::size_t(i)];
    if (f >= 0 && ClassOf(f) == 48 && Stop(Report(5921, i, 1, -33))) return kSuspended;
  } else if (afterClosing) {
    if (Stop(Report(5922, i, 1, -33))) return kSuspended;
  }
  // A mark followed by itself, as in ",,", gets no report about the missing space; the pair is
  // left to check_doubled at the second one.
  if (d.follow[std::size_t(i)] != static_cast<unsigned char>(c) && !space_follows(i) && Stop(Report(5923, i, 1, -22)))
    return kSuspended;
  return kReported;
}

// What a token counts for when a rule of the dictionary took it.
int CountOnly(int i) {
  // The rule has spoken for this token, so the checks by kind are passed over, but the verb, word,
  // preposition and passive counts must still be kept or the sentence's totals would fall short.
  int t = Ty(i);
  if (VerbBits(i) && Unmarked(i)) ++Driver.verbs;
  if (t >= -99) count_word(i);
  if (t > 0 && (t & kPreposition)) ++Checks.prepositions;
  if (t > 0 && (t & kToBe) && !check_passive(i) && Driver.pending) return kSuspended;
  return kReported;
}

// A built-in check's outcome: false with the problem waiting is a stop.
int Built(bool goOn) { return !goOn && Driver.pending ? kSuspended : kReported; }

// Picks the check by the token's kind. The special codes come first, then the mixed pronoun forms
// by exact value, then single bits. The order matters: a word that may be several things goes to
// the first branch that fits and to no later one.
int WordChecks(int i, int t) {
  const int left = Count() - i;
  switch (t) {
    case kSAdverb:
      count_word(i);
      return Report(5908, i, 1, 39, {}, Text(i));
    case kCommaAbbreviation:
      count_word(i);
      return check_comma_abbreviation(i);
    case kArticle:
      count_word(i);
      if (Stop(check_word_case(i))) return kSuspended;
      return Built(check_article(i, left));
    case kInfinitiveTo:
      count_word(i);
      if (Stop(check_word_case(i))) return kSuspended;
      return Built(check_infinitive(i, left));
    case kPossessiveS:
    case kPossessivePlural:
      count_word(i);
      if (Stop(check_word_case(i))) return kSuspended;
      return Built(check_possessive(i));
    case kIndefinitePossessive:
    case kPossessivePronoun:
    case kReflexive:
      count_word(i);
      return check_word_case(i);
    default: break;
  }
  bool endsInL = !Text(i).empty() && Text(i).back() == 'l';
  if (t == kModal || t == kModal2 || t == (kPronoun | kPast | kPastParticiple) || (t == (kPronoun | kVerb) && endsInL)) {
    if (Unmarked(i)) ++Driver.verbs;
    count_word(i);
    if (Stop(check_word_case(i))) return kSuspended;
    return Built(check_modal_use(i));
  }
  if (t == (kPronoun | kVerb)) {
    if (Stop(check_word_case(i))) return kSuspended;
    return Built(check_verb(i));
  }
  count_word(i);
  if (t == kPlural && Stop(Built(check_plural_noun(i)))) return kSuspended;
  if (Stop(check_word_case(i))) return kSuspended;
  // True when a bit above the lowest three is set in the low byte. These words go to check_verb,
  // even if they could also be a preposition or pronoun.
  if ((t & 0xFF) > 7) {
    // A verb right behind the infinitive's "to" does not count, so a sentence with nothing but an
    // infinitive can still be reported as having no verb.
    if ((i == 0 || Ty(i - 1) != kInfinitiveTo) && Unmarked(i)) ++Driver.verbs;
    return Built(check_verb(i));
  }
  if (t & kPreposition) return Built(check_preposition(i));
  if (t & kPronoun) return Built(check_pronoun(i));
  // Adjective and adverb are compared whole, unlike the bit tests above: a word with a second
  // possible kind is not sent to these checks.
  if (t == kAdjective) return Built(check_adjective(i));
  if (t == kAdverb) return Built(check_adverb(i));
  return kReported;
}

// The rules, then the kind table, then the doubled test, for one token.
int CheckToken(int i) {
  // match_rules_at answers false when a rule took the token, and then the kind table and the
  // doubled test are both left out. Each report that stops ends the token at once; the resume
  // comes back here through the whole sentence.
  DriverState& d = Driver;
  const int n = Count();
  bool matched = !match_rules_at(i, n - i);
  if (d.pending) return kSuspended;
  if (matched) return CountOnly(i);
  int t = Ty(i);
  // kFound is taken off so that the comparisons with whole kinds below still hold. Negative codes
  // are left alone, since clearing a bit would turn them into another code.
  if (t > 0) t &= ~kFound;
  bool doubled = true;
  int r = kReported;
  switch (t) {
    case kColonInQuote: r = Report(5924, i, 1, -33); break;
    case kCodeDelimiter:
      r = Report(5925, i, 1, -37);
      doubled = false;
      break;
    case kEndRun:
      doubled = false;
      if (Stop(Report(5909, i, 1, -21))) return kSuspended;
      r = EndChecks(i);
      break;
    case kTwoPeriods:
      doubled = false;
      if (Stop(Report(5910, i, 1, -21, "."))) return kSuspended;
      r = EndChecks(i);
      break;
    case kEndTwoBlanks:
    case kEndBeforeQuote:
    case kEndPunct:
      doubled = false;
      r = EndChecks(i);
      break;
    case kDots:
      doubled = false;
      r = Report(5918, i, 1, -23, " . . .");
      break;
    case kEllipsis3:
      doubled = false;
      if (d.alnumBefore[std::size_t(i)]) r = Report(5917, i, 1, -23, " . . .");
      break;
    case kEllipsis4:
      doubled = false;
      if (i <= d.firstWord && Stop(Report(5911, i, 1, -23))) return kSuspended;
      if (d.spaceBefore[std::size_t(i)]) r = Report(5912, i, 1, -23, ". . . .");
      break;
    case kQuoteAfterEnd:
      doubled = false;
      // A quotation mark here can only close. With no quotation open it is reported, and in both
      // cases the state afterwards is closed.
      if (!d.inQuote && Stop(Report(5916, i, 1, -18))) return kSuspended;
      d.inQuote = false;
      break;
    case kParagraphEnd: doubled = false; break;
    case kIgnored:
    case kNumber:
    case kMark:
    case kDash: break;
    case kComma: r = PunctuationChecks(i); break;
    // Opening and closing marks are not told apart by their form; each one flips the state.
    case kQuote: d.inQuote = !d.inQuote; break;
    case kCloseBracket: r = count_bracket(i, -1); break;
    case kOpenBracket: r = count_bracket(i, +1); break;
    default:
      // Word kinds are zero and above or one of the named codes; another code has no check of its
      // own and is reported as it stands.
      if (t >= 0 || t == kSAdverb || t == kCommaAbbreviation || t == kArticle || t == kInfinitiveTo ||
          t == kPossessiveS || t == kPossessivePlural || t == kModal || t == kModal2 || t == kIndefinitePossessive ||
          t == kPossessivePronoun || t == kReflexive) {
        r = WordChecks(i, t);
      } else {
        r = Report(5927, i, 1, -37);
        doubled = false;
      }
      break;
  }
  if (Stop(r)) return kSuspended;
  return doubled ? check_doubled(i) : kReported;
}

bool IsListNumber(int i, bool firstOfParagraph) {
  std::string_view text = Text(i);
  // "3." is accepted in a later sentence of a paragraph too; the forms "3)" and "3 -" number an
  // item only in the first.
  if (!text.empty() && text.back() == '.') return true;
  if (!firstOfParagraph || i + 1 >= Count()) return false;
  return Text(i + 1).starts_with('-') || Ty(i + 1) == kCloseBracket;
}

// A letter that numbers a paragraph's item as a number would: "b)", "(b)".
bool IsListLetter(int i, bool firstOfParagraph) {
  // One lower-case letter with a closing bracket behind it, either as the first token or as the
  // second after an opening bracket. Without that place test, a letter in brackets further on
  // would pass for an item.
  std::string_view text = Text(i);
  bool single = text.size() == 1 && text[0] >= 'a' && text[0] <= 'z';
  return firstOfParagraph && single && Ty(i + 1) == kCloseBracket && (i == 0 || (i == 1 && Ty(0) == kOpenBracket));
}

void TakeSnapshot() {
  Snapshot.sentence = Sentence;
  Snapshot.driver = Driver;
  // The copy needs no outcomes: RestoreSnapshot takes the live list, which holds the answers to be
  // replayed.
  Snapshot.driver.outcomes.clear();
  Snapshot.totals = DocumentTotals;
  Snapshot.checks = Checks;
  Snapshot.categories = RuleDictionary.categories;
  Snapshot.parse = Parse;
}

// The records as the sentence began, the run's own state kept.
void RestoreSnapshot() {
  // Saved before the snapshot overwrites Driver. What is carried over is what the user or the
  // reports changed while the problem waited: classes ignored since, the list of outcomes, the
  // shifted token places.
  DriverState keep = Driver;
  std::uint32_t detected = DocumentTotals.problemsDetected, marked = DocumentTotals.problemsMarked;
  Sentence = Snapshot.sentence;
  Driver = Snapshot.driver;
  Driver.mode = keep.mode;
  Driver.showProblems = keep.showProblems;
  Driver.ignoredClasses = keep.ignoredClasses;
  Driver.outcomes = std::move(keep.outcomes);
  Driver.lastPercent = keep.lastPercent;
  Driver.progress = keep.progress;
  Driver.reported = keep.reported;
  Driver.problem = keep.problem;
  Driver.at = keep.at;  // moved by what changed the text since
  DocumentTotals = Snapshot.totals;
  // The problem counts are not wound back, because a replayed report returns before it would count
  // itself again.
  DocumentTotals.problemsDetected = detected;
  DocumentTotals.problemsMarked = marked;
  Checks = Snapshot.checks;
  RuleDictionary.categories = Snapshot.categories;
  Parse = Snapshot.parse;
}

}  // namespace

// The single way for each report to reach the document or the user. It first replays, then filters
// by class, ignored phrase and token flags, then counts, and last writes, marks or waits. The
// answer is kSuspended only in an interactive check that shows problems.
int report_problem(std::string_view text, int first, int count, int cls, std::string_view replacement) {
  DriverState& d = Driver;
  bool interactive = d.mode == kCheckInteractive;
  // A report the sentence made before its resume gives what it gave then.
  if (d.replayed < int(d.outcomes.size())) {
    int was = d.outcomes[std::size_t(d.replayed++)];
    return was == kSuspended ? kReported : was;
  }
  // Each new outcome is also counted as replayed, which keeps the index level with the list;
  // otherwise the next report would read back the one just added.
  auto done = [&](int r) {
    if (interactive) {
      d.outcomes.push_back(r);
      ++d.replayed;
    }
    return r;
  };
  // The sign of the class is only a switch for the phrase test; the class itself is the absolute
  // value.
  bool phraseTest = cls >= 0;
  int c = std::abs(cls);
  if (c > 60) return done(kReported);
  if (!Preferences.prefs.ruleClasses[c] || d.ignoredClasses[std::size_t(c)]) return done(kClassOff);
  // A negative count reaches back from first. First 4 with count -3 becomes tokens 2 to 4. First 1
  // with count -3 would begin at -1, so it is cut to tokens 0 and 1.
  if (count < 0 && first >= 0) {
    first = first + count + 1;
    count = -count;
    if (first < 0) {  // held at the sentence's first token
      count += first;
      first = 0;
    }
  }
  if (phraseTest && phrase_ignored(first, count)) return done(kReported);
  // A negative first belongs to no token and skips this test. Otherwise the whole range must lie
  // in the sentence, and one token with a flag set is enough to drop the report.
  if (first >= 0) {
    if (count < 1 || first + count > Count()) return done(kReported);
    for (int i = first; i < first + count; ++i)
      if (Tok(i).flags) return done(kReported);
  }
  // Counted only after the filters, but before it is known whether the problem will be shown, so a
  // check with showProblems off still gets its total.
  ++DocumentTotals.problemsDetected;
  ProblemRecord p;
  p.ruleClass = c;
  p.first = first;
  p.count = count;
  p.advice = std::string(text.substr(0, 253));
  p.replacements = std::string(replacement);
  p.phraseTest = phraseTest;
  p.spelling = c == 59 && count == 1;
  if (!interactive) {
    std::vector<std::string> tokens;
    // A report without a token place leaves the list of tokens empty.
    for (int i = std::max(first, 0); first >= 0 && i < first + count; ++i) tokens.emplace_back(Text(i));
    write_error_report(tokens, RuleDictionary.classes[std::size_t(c)].name, p.advice);
    if (d.mode == kCheckMarking) {
      ++DocumentTotals.problemsMarked;
      mark_driver_problem(first, p.advice);
    }
    if (d.reported) d.reported(p);
    ShowProgress();
    return done(kReported);
  }
  if (!d.showProblems) return done(kReported);
  // The problem is stored before pending is raised and the callback runs, so the callback gets the
  // record that will wait in Driver.
  d.problem = std::move(p);
  d.pending = true;
  if (d.reported) d.reported(d.problem);
  return done(kSuspended);
}

// Reports each kind left open once, however many are open, and then starts the balance anew. The
// counters are cleared only after the last report: a stop in between leaves them to the resume,
// which builds them again from the snapshot.
int check_balance() {
  DriverState& d = Driver;
  d.balanceRunning = true;
  if (d.parens && Stop(Report(5901, -2, 1, -18))) return kSuspended;
  if (d.braces && Stop(Report(5902, -2, 1, -18))) return kSuspended;
  if (d.brackets && Stop(Report(5903, -2, 1, -18))) return kSuspended;
  if (d.inQuote && Stop(Report(5904, -2, 1, -18))) return kSuspended;
  ResetBalance();
  d.balanceRunning = false;
  return kReported;
}

// Raises or lowers the counter for the bracket's shape. A closing bracket with none open would
// make it -1; it is put back to 0 and reported, so that the stray bracket does not cancel an
// opening one that follows later.
int count_bracket(int token, int delta) {
  DriverState& d = Driver;
  std::string_view text = Text(token);
  int* counter = nullptr;
  int message = 0;
  switch (text.empty() ? 0 : text[0]) {
    case '(':
    case ')': counter = &d.parens, message = 5944; break;
    case '[':
    case ']': counter = &d.brackets, message = 5943; break;
    case '{':
    case '}': counter = &d.braces, message = 5942; break;
    default: return kReported;
  }
  *counter += delta;
  if (*counter >= 0) return kReported;
  *counter = 0;
  return Report(message, token, 1, -18);
}

// Adds one token to the sentence's counters; a word of three or more syllables is complex.
// close_sentence carries the sums into the document.
void count_word(int token) {
  DriverState& d = Driver;
  const Token& t = Tok(token);
  ++d.words;
  d.letters += t.length;
  d.syllables += t.syllables;
  if (t.syllables > 2) ++d.complexWords;
}

// Judges the character that LocateTokens found behind the token by its class, and answers true
// when there is none, as at the end of what has been read.
bool space_follows(int token) {
  int f = Driver.follow[std::size_t(token)];
  if (f < 0) return true;
  int cls = ClassOf(f);
  return cls <= 18 || (cls >= 20 && cls <= 39) || cls == 41 || cls == 48;
}

// Mode -1 gives capitals throughout, 1 a capital first letter, and other values lower case:
// "hELLO" in mode 1 becomes "Hello". A word above 19 characters gives an empty string, so its
// report carries no replacement.
std::string case_copy(std::string_view word, int mode) {
  if (word.size() > 19) return {};
  std::string out(word);
  for (std::size_t k = 0; k < out.size(); ++k) {
    bool upper = mode == -1 || (mode == 1 && k == 0);
    out[k] = upper ? AnsiUpperChar(out[k]) : AnsiLowerChar(out[k]);
  }
  return out;
}

int check_word_case(int token) {
  // check_mechanics sets this for lettered items and for sentences whose first word has no
  // capital; the rest of that sentence then gets no case reports.
  if (Driver.firstHandled) return kReported;
  std::string_view w = Text(token);
  int cf = Tok(token).caseForm;
  if (cf == kMixed && Stop(Report(5929, token, 1, 19, case_copy(w, 0)))) return kSuspended;
  if (w == "i" && cf == kLower && Stop(Report(5930, token, 1, 19, "I"))) return kSuspended;
  int t = Ty(token);
  if (t >= 0 && (t & kAbbreviation) && !w.empty()) {
    if (w.back() != '.' && !EditionA() && Stop(Report(5931, token, 1, 22, {}, w))) return kSuspended;
    // A single letter with its period, as "j.", is offered in capitals as "J.".
    if (w.size() == 2 && w[1] == '.' && cf != kAllCaps && cf != kCapitalised &&
        Stop(Report(5932, token, 1, 19, case_copy(w, -1))))
      return kSuspended;
  }
  return kReported;
}

// Looks back from the second token of a pair. Two tokens with entries are compared by entry and
// not by spelling; if just one has an entry they count as different. Only two without entries are
// compared by text.
int check_doubled(int token) {
  if (token < 1) return kReported;
  const Token& a = Tok(token - 1);
  const Token& b = Tok(token);
  if (a.entry && b.entry) {
    if (a.entry == b.entry) return Report(5933, token - 1, 2, 20, Text(token - 1));
    return kReported;
  }
  if (a.entry || b.entry || Text(token - 1) != Text(token) || Text(token).empty()) return kReported;
  int t = Ty(token);
  if (t >= -99) return Report(5934, token - 1, 2, 20, Text(token - 1));
  bool punctuation = (t >= kEndTwoBlanks && t <= kEndPunct) || t == kComma || t == kNumber || t == kQuote || t == kMark;
  return punctuation ? Report(5935, token - 1, 2, -20) : kReported;
}

int check_comma_abbreviation(int token) {
  std::string_view prev = Text(token - 1);
  int pt = Ty(token - 1);
  // Token 0 has nothing before it and counts as not opened. At most one report is made: the comma
  // behind is looked at only when the start is in order.
  bool opened = token > 0 && (pt == kOpenBracket || prev == ";" || prev == "," || prev == "-" ||
                              (pt == kQuote && !prev.empty() && prev.back() == ','));
  if (!opened) return Report(5936, token, 1, -22, {}, Text(token));
  if (Text(token + 1) != ",") return Report(5937, token, 1, -22, {}, Text(token));
  return kReported;
}

int close_sentence(bool reportLong) {
  DriverState& d = Driver;
  // Guards against a second closing of the same sentence. check_sentence clears it at each start,
  // resumes included, because the restored totals no longer hold the sentence.
  if (d.totalsTaken) return kReported;
  d.totalsTaken = true;
  DocumentTotals.words += std::uint32_t(d.words);
  DocumentTotals.syllables += std::uint32_t(d.syllables);
  DocumentTotals.complexWords += std::uint32_t(d.complexWords);
  DocumentTotals.letters += std::uint32_t(d.letters);
  if (d.words < 1) return kReported;
  const int n = Count();
  if (d.words <= ShortLength()) ++DocumentTotals.shortSentences;
  // The token before the last is looked at too, for an end mark with one more token behind it,
  // such as a closing quotation mark.
  auto endsWith = [&](char c) { return Text(n - 1).starts_with(c) || Text(n - 2).starts_with(c); };
  if (endsWith('!')) ++DocumentTotals.exclamations;
  if (endsWith('?')) ++DocumentTotals.questions;
  if (d.words >= LongLength()) {
    ++DocumentTotals.longSentences;
    if (reportLong) return Report(5945, 0, n, -54);
  }
  return kReported;
}

// Checks one sentence in four steps: find the first real word, balance what stands before it,
// judge that word's capital, then take the tokens in turn. The sentence-wide verdicts on passives
// and a missing verb come last, because they need the counts from the tokens.
int check_mechanics(bool atParagraphEnd, bool firstOfParagraph) {
  DriverState& d = Driver;
  const int n = Count();
  for (int i = 0; i < n; ++i)
    if (Sentence.tokens[std::size_t(i)].type > 0) Sentence.tokens[std::size_t(i)].type &= std::int16_t(~kFound);
  d.parserMayHaveVerb = parse_sentence() == 0;
  d.firstHandled = false;
  d.firstWord = -1;
  int listParen = -1;  // a ")" closing a list number
  bool lettered = false;
  // Marks and list numbers are passed over until a word is met. In "(1) The", token 1 is the
  // number, token 2 becomes listParen and firstWord is 3. A number that is no list number is
  // itself the first word.
  for (int i = 0; i < n; ++i) {
    int t = Ty(i);
    bool letter = IsListLetter(i, firstOfParagraph);
    if (t == kNumber || letter) {
      if (letter || IsListNumber(i, firstOfParagraph)) {
        if (firstOfParagraph) d.listItem = true;
        lettered = lettered || letter;
        if (Ty(i + 1) == kCloseBracket) listParen = i + 1;
        continue;
      }
      d.firstWord = i;
      break;
    }
    if (t >= -99) {
      d.firstWord = i;
      break;
    }
  }
  bool leading = Option(kOptLeadingPunctuation);
  // CheckToken will not see the tokens before the first word when the option is off, so their
  // brackets and quotation marks are counted here. With the option on, the token loop starts at 0
  // and counts them, and doing both would count them twice.
  if (!leading && d.firstWord != 0) {
    int end = d.firstWord < 0 ? n : d.firstWord;
    for (int i = 0; i < end; ++i) {
      int t = Ty(i);
      if (t == kQuote) d.inQuote = !d.inQuote;
      if ((t == kOpenBracket || t == kCloseBracket) && i != listParen &&
          Stop(count_bracket(i, t == kOpenBracket ? +1 : -1)))
        return kSuspended;
    }
    // A list number's ")" resets the balance its "(" opened: "(1)".
    if (listParen >= 0) d.parens = 0;
  }
  if (d.firstWord < 0) return kReported;
  // A lettered item's case is its own ("(i)", "d."): as after a lower-case
  // first word, the words' case is not checked.
  if (lettered) d.firstHandled = true;
  if (!d.listItem) {
    int w = d.firstWord;
    int cf = Tok(w).caseForm;
    // The flag is set before the report, so the words behind are spared whether or not the class
    // of this report is on. A number cannot take a capital and is reported only when a lower-case
    // word follows it.
    if (cf != kCapitalised && cf != kAllCaps) {
      d.firstHandled = true;
      if (Ty(w) == kNumber) {
        if (!atParagraphEnd && w + 1 < n && Tok(w + 1).caseForm == kLower && Stop(Report(5905, w, 1, -56)))
          return kSuspended;
      } else if (Stop(Report(cf == kMixed ? 5906 : 5907, w, 1, 19, case_copy(Text(w), 1)))) {
        return kSuspended;
      }
    }
  }
  ClearSentenceCounters();
  for (int i = leading ? 0 : d.firstWord; i < n; ++i)
    if (Stop(CheckToken(i))) return kSuspended;
  // One sentence adds one, however many passives it has; headings and other paragraph ends add
  // only when the option counts them.
  if (Checks.passives > 0 && (!atParagraphEnd || Option(kOptCountHeadings))) ++DocumentTotals.passive;
  // The missing verb is reported only if neither the token counts nor the parser allows for one,
  // and not for list items or paragraph ends, where fragments are usual.
  if (atParagraphEnd || d.listItem || n < 2 || d.verbs > 0 || d.parserMayHaveVerb) return kReported;
  bool exclaims = Text(n - 1).starts_with('!') || Text(n - 1).starts_with('?') || Text(n - 2).starts_with('!') ||
                  Text(n - 2).starts_with('?');
  if (exclaims && Option(kOptNotIncomplete)) return kReported;
  return Report(5928, 0, n, -44);
}

// With sentenceMode the tokens are a text that ran into the paragraph end without end punctuation;
// without it, the paragraph end stands alone. Text with no sentence before it in the paragraph may
// be a heading; text behind other sentences is one that was not finished.
int check_paragraph_end(bool sentenceMode) {
  DriverState& d = Driver;
  ClearSentenceCounters();
  const int n = Count();
  auto finish = [&](int r) {
    if (r != kSuspended) {
      d.paragraphSentences = 0;
      d.listItem = false;
    }
    return r;
  };
  // The last word: the last token that is a word.
  int last = -1;
  for (int i = n - 1; i >= 0; --i)
    if (Ty(i) >= -99) {
      last = i;
      break;
    }
  bool lastAbbreviation = last >= 0 && Ty(last) >= 0 && (Ty(last) & kAbbreviation);
  if (!sentenceMode) {
    // An empty paragraph, such as a blank line, is neither counted nor checked.
    if (d.paragraphSentences == 0) return finish(kReported);
    ++DocumentTotals.paragraphs;
    if (Stop(check_mechanics(true, false))) return kSuspended;
    if (d.paragraphSentences == 1 && !d.listItem && !EditionA()) return finish(Report(5941, -1, 1, -43));
    return finish(kReported);
  }
  if (d.paragraphSentences == 0) {
    if (Stop(check_mechanics(true, true))) return kSuspended;
    if (n > 5 && lastAbbreviation && !EditionA()) {
      ++DocumentTotals.paragraphs;
      ++DocumentTotals.sentences;
      close_sentence(false);
      return finish(Report(5939, 0, n, -43));
    }
    // Length decides between a heading and a sentence without its end mark. With a limit of 10,
    // ten words are a heading and eleven are reported and counted as a paragraph.
    if (d.words > ShortLength()) {
      ++DocumentTotals.paragraphs;
      ++DocumentTotals.sentences;
      close_sentence(false);
      return finish(Report(5940, 0, n, -43));
    }
    // A heading.
    if (Option(kOptCountHeadings)) {
      ++DocumentTotals.sentences;
      close_sentence(false);
    }
    return finish(kReported);
  }
  ++DocumentTotals.paragraphs;
  if (Stop(check_mechanics(true, false))) return kSuspended;
  // The unterminated last sentence of a paragraph counts in the totals.
  ++DocumentTotals.sentences;
  // Must follow check_mechanics, which fills the counters added here.
  close_sentence(false);
  std::string_view lastText = Text(last);
  bool exempt = lastText.starts_with(':') || (last >= 0 && Ty(last) == kCloseBracket) || n <= 1 || lastAbbreviation;
  // The token before the paragraph end may be the bracket.
  if (n >= 2 && (Ty(n - 2) == kCloseBracket || Text(n - 2).starts_with(':'))) exempt = true;
  if (exempt) return finish(kReported);
  return finish(Report(5938, 0, n, -43));
}

// Sends the sentence to the checks that suit its shape. A resume winds the records back first and
// then takes the same path, with replayed at 0, so the earlier reports are answered from the list.
int check_sentence(bool resume) {
  DriverState& d = Driver;
  if (resume) RestoreSnapshot();
  d.replayed = 0;
  d.totalsTaken = false;
  d.balanceRunning = false;
  if (d.atTextEnd) return check_balance();
  const int n = Count();
  if (n < 1) return kReported;
  if (n == 1) {
    if (Ty(0) != kParagraphEnd) {
      // A lone mark of these is taken as a bullet. listItem then holds until the paragraph ends
      // and spares its sentences the capital and verb reports.
      if (!Text(0).empty() && std::string_view("-*+>=~").find(Text(0)[0]) != std::string_view::npos) d.listItem = true;
      return kReported;
    }
    if (Stop(check_paragraph_end(false))) return kSuspended;
    return check_balance();
  }
  if (Ty(n - 1) != kParagraphEnd) {
    ++DocumentTotals.sentences;
    ++d.paragraphSentences;
    if (Stop(check_mechanics(false, d.paragraphSentences == 1))) return kSuspended;
    // In a long paragraph the balance is also checked at the 17th sentence since the last time, so
    // an open bracket is not carried along without limit.
    if (++d.sinceBalance > 16 && Stop(check_balance())) return kSuspended;
    return close_sentence(true);
  }
  if (Stop(check_paragraph_end(true))) return kSuspended;
  return check_balance();
}

void end_of_text_totals() {
  // Cleared first, so that closing below adds no words: each sentence has already put its own into
  // the totals. What remains to be counted is a last paragraph with no paragraph end behind it.
  ClearSentenceCounters();
  if (Driver.paragraphSentences > 0) {
    ++DocumentTotals.paragraphs;
    Driver.totalsTaken = false;
    close_sentence(true);
    Driver.paragraphSentences = 0;
  }
  DocumentTotals.prepositions = std::uint32_t(Checks.prepositions);
  // Category 0 is left out of the document's totals.
  for (std::size_t k = 1; k < 10; ++k) DocumentTotals.categories[k] = std::uint32_t(RuleDictionary.categories[k]);
}

void begin_document_check(int mode) {
  DriverState& d = Driver;
  // The callbacks belong to the caller and not to the document, so they are carried over the
  // reset.
  auto progress = d.progress;
  auto reported = d.reported;
  reset_driver();
  d.progress = progress;
  d.reported = reported;
  d.mode = mode;
  ResetBalance();
  // The tokeniser starts at the document's start: nothing of an earlier one.
  reset_scan_state();
  reset_sentence();
  reset_checks();
  // The built-in checks and the rule dictionary report through these functions, so both end in
  // report_problem and share its filters and replay.
  Checks.report = CheckReport;
  RuleDictionary.categories = {};
  RuleDictionary.hooks.report = RuleReport;
  RuleDictionary.hooks.classTest = class_test;
  RuleDictionary.hooks.reparse = [] { parse_sentence(); };
  RuleDictionary.showAdvice = mode != kCheckStatistics;
}

// Returns 0 when a problem waits for the user and 1 when the text is done. Called again with a
// problem pending, it finishes that sentence first. Otherwise a checkState other than 0 starts a
// new document, and 0 goes on with the current one.
int run_check(int mode) {
  DriverState& d = Driver;
  if (d.pending) {
    d.pending = false;
    if (Stop(check_sentence(true))) return 0;
  } else if (Shell.checkState != 0) {
    begin_document_check(mode);
  }
  d.mode = mode;
  Shell.checkState = 0;
  while (CheckFiles.open) {
    int n = tokenize_sentence();
    if (n == 0) {
      // Brackets and quotation marks the last paragraph left open are
      // found at the end of the text, however the file ends (a paragraph
      // end after it checks them already).
      bool open = d.parens || d.braces || d.brackets || d.inQuote;
      // The added paragraph end is given once only. On the next round no tokens come and atTextEnd
      // is set, so the loop ends even if something is still open.
      if (d.atTextEnd || !open) break;
      d.atTextEnd = true;
      n = paragraph_end_sentence();
    }
    // Must come before the check, since marks put into the text would become the neighbours of the
    // tokens, and before the snapshot, which keeps what is found here.
    LocateTokens();
    if (d.mode == kCheckInteractive) {
      d.outcomes.clear();
      // Only an interactive check can stop inside a sentence, so only it needs the copy.
      TakeSnapshot();
    }
    if (Stop(check_sentence(false))) return 0;
    ShowProgress();
  }
  end_of_text_totals();
  // Classes the user chose to ignore hold for one document. checkState 1 makes the next call begin
  // afresh.
  d.ignoredClasses = {};
  Shell.checkState = 1;
  return 1;
}
