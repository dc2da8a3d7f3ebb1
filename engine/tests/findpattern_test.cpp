// The find pattern and matcher: the display and pattern forms, a table of
// patterns over small paragraphs with codes, searches backwards, Cancel
// through the dialog's messages, and a comparison with a plain model over
// random paragraphs.
#include "engine/findpattern.h"

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine/streams.h"
#include "engine_fixture.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/strings.h"
#include "platform/window.h"

namespace {

// Runs the find engine over small documents and compares the matches it reports, as paragraph,
// start and end, with hand-written tables and with a second matcher written here as a recursive
// model. The fixture's helpers go in order: a document is built, a pattern compiled into the
// global Search and FindReplace, and then Next is called until it finds nothing. Next leaves its
// place in Search, so All and AllBack set the starting point first and let each search carry on
// from the last. The model works on a list of visible characters taken from the raw bytes, while
// both sides report raw byte offsets, codes included.
const std::string kBoldOn = "\x02!";
// The same letter as in kBoldOn with the high bit set: 0x21 turns bold on, 0xA1 turns it off. The
// model masks with 0x7F to get the letter back.
const std::string kBoldOff = "\x02\xA1";
const std::string kNoteCode = "\x03Nabc";
// The literal is split after \x1b because a hex escape takes every hex digit that follows it, and
// the f, 2 and 4 would become part of it. Other strings here are split for the same reason.
const std::string kFontCode = "\x1b" "f24\x1c";
constexpr WORD kBoldBit = 0x0004;

// Offsets count raw bytes, codes included, and end is one past the last byte matched. The
// paragraph mark takes the offset after the text, so the mark of "one" is 3 to 4.
struct Found {
  int paragraph;
  int start;
  int end;
  bool operator==(const Found&) const = default;
};

// A paragraph's bytes with the codes and high bytes written as \xNN.
std::string Escaped(const std::vector<std::string>& doc) {
  std::string s;
  for (const std::string& t : doc) {
    s += " [";
    for (char ch : t) {
      // Converted before the comparison because char may be signed, and a byte such as 0xE9 would
      // then be negative.
      BYTE b = BYTE(ch);
      if (b >= 32 && b < 127) {
        s += ch;
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
        s += hex;
      }
    }
    s += "]";
  }
  return s;
}

std::string Show(const std::vector<Found>& v) {
  std::string s;
  for (const Found& f : v)
    s += "(" + std::to_string(f.paragraph) + "," + std::to_string(f.start) + "," + std::to_string(f.end) + ")";
  return s.empty() ? "none" : s;
}

class FindPattern : public EditorTest {
 protected:
  // The pattern, the search position and the settings are globals that outlive a test, so they are
  // cleared here before the base fixture closes down; the next test would otherwise start with
  // this one's options.
  void TearDown() override {
    FreePattern();
    ResetSearch();
    FindReplace = FindReplaceSettings{};
    EditorTest::TearDown();
  }
  // A fresh document whose main text is these paragraphs: the one before
  // freed, so that repeated cases leave no text resident.
  void Fresh(const std::vector<std::string>& texts) {
    CloseEngineDocument();
    ASSERT_TRUE(CreateDefaultRecords(true));
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    Build(texts);
  }
  // Replaces the whole settings record, so nothing from an earlier call remains, the bits
  // CompilePattern itself set in Options included. A test that wants both directions has to
  // compile twice.
  void Compile(const std::string& display, WORD options, WORD attributes = 0) {
    FindReplace = FindReplaceSettings{};
    lstrcpyn(FindReplace.FindText, display.c_str(), sizeof FindReplace.FindText);
    FindReplace.Options = options;
    FindReplace.FindAttributeSet = attributes;
    ASSERT_EQ(CompilePattern(), 1);
  }
  int IndexOf(RecordHandle h) {
    std::vector<RecordHandle> chain = Chain();
    for (std::size_t i = 0; i < chain.size(); ++i)
      if (chain[i] == h) return int(i);
    return -1;
  }
  // One search from where Search stands; the match, if any.
  std::optional<Found> Next(HWND dialog = 0, int* result = nullptr) {
    BYTE* text = nullptr;
    ParagraphRecord* p = nullptr;
    // The matcher works on a copy of the attribute state. It is stored back only after a match, so
    // a failed or cancelled search leaves Search with the state it began with.
    WORD state = Search.SearchAttributeState;
    int r = MatchInStream(dialog, &state, &text, &p);
    if (result) *result = r;
    if (r != kMatchFound) return std::nullopt;
    EXPECT_NE(text, nullptr);
    // A match hands the paragraph back still held, and it has to be released once per match. The
    // other results return before this line and have nothing to release.
    ReleaseMatchParagraph(p);
    Search.SearchAttributeState = state;
    return Found{IndexOf(Search.SearchParagraph), Search.MatchStart, Search.MatchEnd};
  }
  // Every match forwards from the start of the text.
  std::vector<Found> All() {
    Search.SearchParagraph = DocumentText.MainTextHead;
    Search.SearchOffset = 0;
    Search.SearchAttributeState = 0;
    std::vector<Found> out;
    // The bound ends the loop if the matcher ever stops advancing; the test then fails on a long
    // list instead of hanging.
    for (int guard = 0; guard < 200; ++guard) {
      std::optional<Found> f = Next();
      if (!f) break;
      out.push_back(*f);
    }
    return out;
  }
  // Backwards from the paragraph's offset limit: each earlier match in
  // turn, the limit at the last one's end (where the caret stands).
  std::vector<Found> AllBack(int paragraph, WORD limit) {
    Search.SearchParagraph = Chain()[std::size_t(paragraph)];
    Search.SearchOffset = 0;
    Search.BackLimit = limit;
    Search.SearchAttributeState = 0;
    std::vector<Found> out;
    for (int guard = 0; guard < 200; ++guard) {
      std::optional<Found> f = Next();
      if (!f) break;
      out.push_back(*f);
      Search.SearchOffset = 0;
      Search.SearchAttributeState = 0;
      Search.BackLimit = Search.MatchEnd;
      // After a paragraph mark the caret stands in the next paragraph:
      // the search goes on before the mark's paragraph.
      if (Search.MatchEnd >= ParagraphLength(Search.SearchParagraph)) {
        // ParagraphLength counts the mark, so this branch is taken only for a match that included
        // it. Such a match ends at the paragraph's full length, and using that as the limit again
        // would find the same match for ever.
        RecordHandle before = PrevParagraph(Search.SearchParagraph);
        if (before == kNoRecord) break;
        Search.SearchParagraph = before;
        Search.BackLimit = ParagraphLength(before);
      }
    }
    return out;
  }
};

TEST_F(FindPattern, DisplayAndPatternFormsConvertBothWays) {
  struct Case {
    std::string display, pattern;
  };
  const Case cases[] = {
      {"a*b?c\xB6\xBB", "a\x12" "b\x11" "c\x10\t"},
      {"<*><?><\xB6><\xBB>", "*?\xB6\xBB"},
      // A '<' that opens no escape is itself; so is a '>' that closes none.
      {"<x>", "<x>"},
      {"<x", "<x"},
      {"a>b", "a>b"},
      {"<*", "<\x12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(DisplayToPattern(c.display.c_str())), c.pattern) << c.display;
    char back[kFindTextBytes];
    lstrcpyn(back, c.pattern.c_str(), sizeof back);
    PatternToDisplay(back, sizeof back);
    // The round trip is judged by the pattern and not by the display text, since a display form
    // may be spelt differently and still mean the same pattern.
    EXPECT_EQ(std::string(DisplayToPattern(back)), c.pattern) << c.display << " back as " << back;
  }
  // A thousand characters are cut to what the buffer holds; an escape
  // that does not fit whole is left out.
  std::string many(1000, '*');
  EXPECT_EQ(std::string(DisplayToPattern(many.c_str())), std::string(255, '\x12'));
  // A literal asterisk needs three bytes in display form. Six bytes hold "ab", one "<*>" and the
  // terminator exactly, so the second asterisk is dropped; the five bytes of tight below have no
  // room for even one.
  char small[6] = "ab**";
  small[2] = '*';
  PatternToDisplay(small, sizeof small);
  EXPECT_STREQ(small, "ab<*>");
  char tight[5] = "ab*";
  PatternToDisplay(tight, sizeof tight);
  EXPECT_STREQ(tight, "ab");
}

TEST_F(FindPattern, PatternsOverParagraphsWithCodes) {
  struct Case {
    const char* why;
    std::string pattern;
    WORD options;
    WORD attributes;
    std::vector<std::string> text;
    std::vector<Found> found;
  };
  const Case cases[] = {
      {"one-character wildcard, case ignored", "colo?r", 0, 0, {"COLOUR and Colour"}, {{0, 0, 6}, {0, 11, 17}}},
      {"whole word", "colo?r", kFindWholeWord, 0, {"discolour colour"}, {{0, 10, 16}}},
      {"a run", "b*d", 0, 0, {"bird"}, {{0, 0, 4}}},
      {"a run stops before the comma", "b*d", 0, 0, {"bad,"}, {{0, 0, 3}}},
      {"a run takes no blank and at least one character", "b*d", 0, 0, {"b d", "bd"}, {}},
      {"a final run ends before a non-word character", "ab*", 0, 0, {"abc,d abcd"}, {{0, 0, 3}, {0, 6, 10}}},
      {"a literal asterisk", "<*>", 0, 0, {"a*b"}, {{0, 1, 2}}},
      {"an open less-than sign", "<x", 0, 0, {"a<x"}, {{0, 1, 3}}},
      {"accented capitals fold through the ANSI rules", "\xE9" "clair", 0, 0, {"\xC9" "CLAIR"}, {{0, 0, 6}}},
      {"exact case", "Ab", kFindExactCase, 0, {"ab Ab"}, {{0, 3, 5}}},
      {"a bold word whose bold goes on", "word", 0, kBoldBit, {"plain word " + kBoldOn + "word more"}, {{0, 13, 17}}},
      {"bold ending right after the word is not seen", "word", 0, kBoldBit, {kBoldOn + "word" + kBoldOff + " x"}, {}},
      {"toggles do not matter without attributes", "word", 0, 0, {kBoldOn + "wo" + kBoldOff + "rd"}, {{0, 2, 8}}},
      {"toggles matter with attributes", "word", 0, kBoldBit, {kBoldOn + "wo" + kBoldOff + "rd"}, {}},
      {"exact attributes: plain text only", "word", kFindExactAttributes, 0,
       {kBoldOn + "word more" + kBoldOff + " word"}, {{0, 14, 18}}},
      {"a word before a note code", "word", 0, 0, {"word" + kNoteCode + "s"}, {{0, 0, 4}}},
      {"a word before a font change that goes on is no whole word", "word", kFindWholeWord, 0,
       {"word" + kFontCode + "s word" + kFontCode + " x"}, {{0, 11, 15}}},
      {"a code inside the candidate restarts it", "word", 0, 0, {"wo" + kNoteCode + "rd"}, {}},
      {"an optional hyphen is stepped over", "word", 0, 0, {"wo\x17rd"}, {{0, 0, 5}}},
      {"a tab in display form", "a\xBB" "b", 0, 0, {"xa\tb"}, {{0, 1, 4}}},
      {"the one-character wildcard never takes the end", "ab?", 0, 0, {"ab"}, {}},
      {"a leading wildcard with whole word", "?ord", kFindWholeWord, 0, {"sword word"}, {{0, 6, 10}}},
      {"one-character wildcards take the blank that stopped a run", "??*\xB6", 0, 0, {"xyab\tc", "z"},
       {{0, 3, 7}}},
      {"a run grows past a character its next cell took", "a*?b", 0, 0, {"axy\tb"}, {{0, 0, 5}}},
      {"a paragraph mark, empty paragraphs too, never the last", "\xB6", 0, 0, {"one", "", "two"},
       {{0, 3, 4}, {1, 0, 1}}},
      {"a text ending in a paragraph mark", "o\xB6", 0, 0, {"two", "too", "go"}, {{0, 2, 4}, {1, 2, 4}}},
      {"empty paragraphs are passed", "x", 0, 0, {"", "", "x"}, {{2, 0, 1}}},
      {"a data code whose length runs past the text", "word", 0, 0, {"\x04R\xFF\xFFword", "word"}, {{1, 0, 4}}},
      {"a bracket code left open runs to the end", "word", 0, 0, {"ab\x1b" "fxx word", "word"}, {{1, 0, 4}}},
  };
  for (const Case& c : cases) {
    Fresh(c.text);
    Compile(c.pattern, c.options, c.attributes);
    EXPECT_EQ(Show(All()), Show(c.found)) << c.why;
  }
}

TEST_F(FindPattern, BackwardsFindsTheLastMatchBeforeTheLimit) {
  // With limit 4 the match at 2 to 4 of "abab" is refused because the character after it stands at
  // 4, not below the limit. With limit 5 the scan matches 0 to 2, reads the a at 2 as the
  // following character and resumes at 3, so both calls give 0 to 2.
  Build({"ab x ab", "abab"});
  Compile("ab", kFindBackwards);
  // The caret at the end of a match: that match is passed over.
  EXPECT_EQ(Show(AllBack(1, 4)), Show({{1, 0, 2}, {0, 5, 7}, {0, 0, 2}}));
  // From the paragraph's end too: after a match the scan goes on past the
  // character that follows it, so one beginning where it ends is not tried.
  EXPECT_EQ(Show(AllBack(1, 5)), Show({{1, 0, 2}, {0, 5, 7}, {0, 0, 2}}));
  Fresh({"go", "so", "no"});
  // The search starts in the last paragraph, "no", whose mark is never matched, so the first
  // answer comes from "so".
  Compile("o\xB6", kFindBackwards);
  EXPECT_EQ(Show(AllBack(2, 3)), Show({{1, 1, 3}, {0, 1, 3}}));
}

TEST_F(FindPattern, ThePairPrescanNeverSkipsAParagraphHoldingThePair) {
  // The accented capital in the text and the small letter in the pattern differ as bytes, so a
  // pre-scan that did not fold case would pass over both paragraphs.
  Build({"none here", "\xC9" "C", "x\xC9" "c"});
  Compile("\xE9" "c", 0);
  EXPECT_TRUE(FindReplace.Options & kFindPairPrescan);
  EXPECT_EQ(Show(All()), Show({{1, 0, 2}, {2, 1, 3}}));
  for (const char* unpaired : {"?c", "*c", "\xB6", "a"}) {
    Compile(unpaired, 0);
    EXPECT_FALSE(FindReplace.Options & kFindPairPrescan) << unpaired;
  }
}

// The pre-scan looks for single bytes: a pair split by a toggle (a bold
// word and the blank after it), or a pattern that begins with a
// wildcard, still reaches the matcher.
TEST_F(FindPattern, ThePrescanNeverSkipsAMatchWhosePairACodeSplits) {
  // The d is at 4, the bold-off toggle at 5 and 6 and the blank at 7, so the first two pattern
  // characters are not neighbours in the bytes. The match runs from 4 to 11 with the toggle inside
  // it.
  Build({"zzz", std::string("re\x02!d\x02\xA1 fox"), "xqq7"});
  Compile("d fox", 0);
  EXPECT_EQ(Show(All()), Show({{1, 4, 11}}));
  Compile("?qq7", 0);
  EXPECT_EQ(Show(All()), Show({{2, 0, 4}}));
}

struct CancelProbe {
  static inline int Seen = 0;
  static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) {
      ++Seen;
      // Stands in for the Cancel button: the message is dispatched while the search is running,
      // and clearing this bit is what the search notices once the dispatch returns.
      FindReplace.Options &= WORD(~kFindRunning);
      return 0;
    }
    return DefWindowProc(h, m, w, l);
  }
};

TEST_F(FindPattern, TheDialogsMessagesAreSeenPastTwentyParagraphsAndCancelStops) {
  Build(std::vector<std::string>(60, "nothing to find"));
  Compile("absent", 0);
  WNDCLASS wc{};
  wc.lpfnWndProc = CancelProbe::Proc;
  wc.lpszClassName = "FindCancelProbe";
  RegisterClass(&wc);
  HWND dialog = CreateWindow("FindCancelProbe", "", WS_OVERLAPPED, 0, 0, 100, 50, 0, 0, 0, nullptr);
  ASSERT_NE(dialog, HWND(0));
  CancelProbe::Seen = 0;
  // Without a message waiting the search runs to the stream's end.
  Search.SearchParagraph = DocumentText.MainTextHead;
  int result = -1;
  EXPECT_FALSE(Next(dialog, &result));
  EXPECT_EQ(result, kMatchStreamEnd);
  // Cancel waiting: seen at the first poll, the paragraph let go.
  Search.SearchParagraph = DocumentText.MainTextHead;
  Search.SearchOffset = 0;
  // The count carries over from one search to the next. Starting it at 0 makes the paragraph of
  // the first poll predictable, which the index 21 checked below depends on.
  Search.PollCount = 0;
  PostMessage(dialog, WM_USER, 0, 0);
  EXPECT_FALSE(Next(dialog, &result));
  EXPECT_EQ(result, kMatchCancelled);
  EXPECT_EQ(CancelProbe::Seen, 1);
  EXPECT_EQ(IndexOf(Search.SearchParagraph), 21);
  // A cancelled search returns no paragraph to release, so a lock it kept would stay for good; the
  // counts show that none did.
  for (RecordHandle h : Chain()) EXPECT_EQ(Snapshot(h).lockCount, 0);
  // Without a dialog nothing is polled.
  Search.SearchParagraph = DocumentText.MainTextHead;
  // The running bit is still clear from the Cancel above, yet the search is expected to reach the
  // end: without a dialog neither the queue nor that bit stops it.
  Search.PollCount = 0;
  PostMessage(dialog, WM_USER, 0, 0);
  EXPECT_FALSE(Next(0, &result));
  EXPECT_EQ(result, kMatchStreamEnd);
  EXPECT_EQ(CancelProbe::Seen, 1);
  DestroyWindow(dialog);
  MSG m;
  // The last message was posted and never fetched by the search. Draining the queue keeps it from
  // reaching a later test.
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
  }
  UnregisterClass("FindCancelProbe", 0);
}

// ---- A plain model of the matcher -----------------------------------------------

// The characters the matcher compares, each with the attribute state in
// force at it and what the codes before it were.
struct Item {
  WORD off;
  BYTE c;
  WORD state;
  // The two bits add up when both kinds of code stand between the previous character and this one,
  // and they are cleared once a character has been passed.
  int barrier;  // 1 a toggle that matters, 2 a field, data or bracket code
};

// Items turns a paragraph into comparable characters, First tries each start, Try matches the
// pattern from there by recursion, and Complete decides whether what follows lets the match stand.
// The fields back and limit are switches that Forwards and LastBefore set before they call the
// rest; limit counts only while back is true.
struct Model {
  std::vector<BYTE> pattern;  // compiled bytes
  WORD options;
  WORD attributes;
  bool back = false;
  WORD limit = 0xFFFF;

  bool Word(BYTE c) const { return IsFindWordChar(c); }
  BYTE Fold(BYTE c) const { return (options & kFindExactCase) ? c : BYTE(AnsiLowerChar(char(c))); }

  // Codes are stepped over by the sizes the tests write them in, so the text must hold whole
  // codes. Bold on, "wo", bold off, "rd" gives w at 2, o at 3, r at 6, d at 7 and the end at 8.
  // Toggles before from still change the state, so a scan resumed in the middle of bold text knows
  // that it is bold.
  std::vector<Item> Items(const std::string& t, WORD from) const {
    std::vector<Item> out;
    WORD state = 0;
    int barrier = 0;
    bool attrs = attributes != 0;
    // The state is the paragraph's from its start; items from from on.
    for (std::size_t i = 0; i < t.size();) {
      BYTE b = BYTE(t[i]);
      if (b == 2) {
        BYTE letter = BYTE(t[i + 1]);
        ApplyAttributeToggle(letter, &state);
        BYTE l = BYTE(letter & 0x7F);
        // A toggle is a barrier only if attributes take part in the search: for any letter when
        // some are asked for, otherwise only under exact attributes and for letters from '!' to
        // '-'.
        if (attrs || ((options & kFindExactAttributes) && l >= '!' && l <= '-')) barrier |= 1;
        i += 2;
      } else if (b == 3) {
        barrier |= 2;
        i += 5;
      } else if (b == 0x1b) {
        barrier |= 2;
        i = t.find('\x1c', i) + 1;
      } else if (b == 0x17) {
        // The optional hyphen leaves no barrier, so a word goes on across it and the match simply
        // spans one byte more.
        ++i;
      } else {
        if (i >= from) out.push_back({WORD(i), Fold(b), state, barrier});
        barrier = 0;
        ++i;
      }
    }
    // The end gets an item of its own with byte 0. It stands for the paragraph mark, and it gives
    // a match that reaches the last character a following item to be checked against.
    out.push_back({WORD(t.size()), 0, state, barrier});
    return out;
  }

  struct Hit {
    WORD start, end;
    std::size_t resume;
  };

  // Item i is the one after the match or, with mark true, the paragraph mark itself, which belongs
  // to the match and so is not held to the barriers before it.
  bool Complete(const std::vector<Item>& v, std::size_t i, WORD lastOff, bool mark) const {
    const Item& it = v[i];
    if (it.barrier & 1 && !mark) return false;
    WORD state = it.state, at = it.off;
    // A field, data or bracket code ends the match where it stands, so the state is that of the
    // last matched character and the position is the byte after it. In "word", note code, "s" the
    // position is 4, although the s is at 9.
    if ((it.barrier & 2) && !mark) {
      state = v[i - 1].state;
      at = WORD(lastOff + 1);
    }
    // Exact search compares the whole state, so plain text is required when no attribute is asked
    // for. Otherwise only the bits asked for count, and with none asked for this passes.
    WORD mask = (options & kFindExactAttributes) ? state : WORD(state & attributes);
    if (mask != attributes) return false;
    // A run at the end of the pattern must reach the end of the word even without the whole-word
    // option: "ab*" over "abcd" refuses "abc", because d follows, and grows to "abcd".
    bool lastRun = pattern.back() == kPatternRun;
    if (((options & kFindWholeWord) || lastRun) && Word(it.c)) return false;
    if (back && at >= limit) return false;
    return true;
  }

  // The end offset of a match of pattern[k..] from item i, the first in
  // the order of shortest runs first. Only the run entered last grows: once
  // a later run has taken a character an earlier one stays as it is
  // (*frozen tells the runs before).
  std::optional<std::pair<WORD, std::size_t>> Try(const std::vector<Item>& v, std::size_t k, std::size_t i,
                                                  WORD lastOff, bool* frozen) const {
    if (i >= v.size() || (back && v[i].off >= limit)) return std::nullopt;
    if (k == pattern.size()) {
      if (!Complete(v, i, lastOff, false)) return std::nullopt;
      // The character after a match has already been read, so the scan resumes beyond it; if a
      // code stopped the match, that character was not read and is where the scan resumes.
      return std::make_pair(lastOff, (v[i].barrier & 2) ? i : i + 1);
    }
    // A code inside a candidate breaks it, while codes before its first character do no harm.
    if (k > 0 && v[i].barrier) return std::nullopt;
    BYTE b = pattern[k], c = v[i].c;
    switch (b) {
      case kPatternMark:
        if (c != 0 || k + 1 != pattern.size() || !Complete(v, i, v[i].off, true)) return std::nullopt;
        return std::make_pair(v[i].off, i + 1);
      case kPatternOneChar:
        if (c == 0) return std::nullopt;
        return Try(v, k + 1, i + 1, v[i].off, frozen);
      // Takes one character, tries the rest of the pattern, and takes one more only if that
      // failed. It never takes a blank, a tab or the end, and a run that could take nothing fails
      // without freezing the runs before it.
      case kPatternRun: {
        bool took = false;
        for (std::size_t j = i; j < v.size(); ++j) {
          BYTE cj = v[j].c;
          if (cj == 0 || cj == ' ' || cj == '\t' || (j > i && v[j].barrier) || (k > 0 && j == i && v[j].barrier) ||
              (back && v[j].off >= limit))
            break;
          took = true;
          bool later = false;
          if (auto r = Try(v, k + 1, j + 1, v[j].off, &later)) return r;
          // A later run got as far as taking a character and still failed, so this run may not
          // grow and try again. That makes the model follow the matcher's limited backtracking
          // instead of finding every possible match.
          if (later) break;
        }
        if (took) *frozen = true;
        return std::nullopt;
      }
      default:
        if (c == 0 || c != b) return std::nullopt;
        return Try(v, k + 1, i + 1, v[i].off, frozen);
    }
  }

  std::optional<Hit> First(const std::vector<Item>& v, std::size_t from) const {
    bool wordFirst = pattern[0] == kPatternOneChar || Word(pattern[0]);
    for (std::size_t s = from; s < v.size(); ++s) {
      if (back && v[s].off >= limit) break;
      // The first item counts as having a blank before it, also when the list was cut off after an
      // earlier match. Under whole word, "?ord" over "sword word" skips the w at 1 because s
      // precedes it, and matches at 6.
      BYTE prev = s == 0 ? ' ' : v[s - 1].c;
      if ((options & kFindWholeWord) && wordFirst && Word(v[s].c) && Word(prev)) continue;
      bool frozen = false;
      if (auto r = Try(v, 0, s, v[s].off, &frozen)) {
        WORD start = v[s].off;
        return Hit{start, WORD(r->first + 1), r->second};
      }
    }
    return std::nullopt;
  }

  bool PairHeld(const std::string& t) const {
    if (pattern.size() < 2) return true;
    for (BYTE p : {pattern[0], pattern[1]})
      if (p == kPatternRun || p == kPatternOneChar || p == kPatternMark) return true;
    std::string raw = t + '\0';
    for (std::size_t i = 0; i + 1 < raw.size(); ++i)
      if (Fold(BYTE(raw[i])) == pattern[0] && Fold(BYTE(raw[i + 1])) == pattern[1]) return true;
    return false;
  }

  bool Looked(const std::vector<std::string>& doc, std::size_t p) const {
    bool mark = pattern.back() == kPatternMark;
    // The last paragraph's mark cannot be found, so a pattern ending in a mark has nothing to
    // match there. Empty paragraphs are worth a look only for such a pattern.
    if (mark && p + 1 == doc.size()) return false;
    if (doc[p].empty() && !mark) return false;
    return PairHeld(doc[p]);
  }

  std::vector<Found> Forwards(const std::vector<std::string>& doc) {
    back = false;
    std::vector<Found> out;
    for (std::size_t p = 0; p < doc.size(); ++p) {
      if (!Looked(doc, p)) continue;
      WORD from = 0;
      for (;;) {
        std::vector<Item> v = Items(doc[p], from);
        std::optional<Hit> h = First(v, 0);
        if (!h) break;
        out.push_back({int(p), h->start, h->end});
        from = h->end;
        // Only a match that included the mark ends beyond the text, and then the paragraph is used
        // up. An end equal to the size goes round once more, because the mark itself may still
        // match.
        if (from > doc[p].size()) break;
      }
    }
    return out;
  }

  // The last match of the paragraph before limit.
  std::optional<Found> LastBefore(const std::vector<std::string>& doc, std::size_t p, WORD before) {
    back = true;
    limit = before;
    if (!Looked(doc, p)) return std::nullopt;
    std::vector<Item> v = Items(doc[p], 0);
    std::optional<Found> last;
    // Scans forwards and keeps overwriting the answer, so the last hit below the limit remains. It
    // steps by item index and not by offset, since resume may pass over a character.
    for (std::size_t from = 0; from < v.size();) {
      std::optional<Hit> h = First(v, from);
      if (!h) break;
      last = Found{int(p), h->start, h->end};
      from = h->resume;
    }
    return last;
  }

  std::vector<Found> Backwards(const std::vector<std::string>& doc) {
    std::vector<Found> out;
    std::size_t p = doc.size() - 1;
    WORD before = WORD(doc[p].size() + 1);
    for (;;) {
      if (std::optional<Found> f = LastBefore(doc, p, before)) {
        out.push_back(*f);
        before = WORD(f->end);
        // Other matches end below the limit they were found under, so repeating with their end as
        // the limit makes progress. A match with the mark ends at size + 1, the limit it started
        // from, and would be found again; the search moves to the paragraph before instead.
        if (f->end < int(doc[p].size() + 1)) continue;
      }
      if (p == 0) break;
      --p;
      before = WORD(doc[p].size() + 1);
    }
    return out;
  }
};

TEST_F(FindPattern, MatchesAsAPlainModelDoesOverRandomParagraphs) {
  // The fixed seed makes every run try the same 400 rounds, so a round number in a failure message
  // can be reproduced.
  std::mt19937 random(1949);
  // Codes are added as whole pieces, never as loose bytes, which Items relies on. The letters come
  // in both cases and accented so that folding is exercised.
  const std::vector<std::string> pieces = {"a", "b", "A", "B", "\xE9", "\xC9", " ", ",", "\t", "ab", "ba",
                                           kBoldOn, kBoldOff, kNoteCode, kFontCode, "\x17"};
  const std::vector<std::string> patternPieces = {"a", "b", "B", "\xE9", " ", "?", "*", "ab"};
  auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> doc;
    for (std::size_t p = 0, n = 1 + pick(4); p < n; ++p) {
      std::string text;
      for (std::size_t k = 0, m = pick(12); k < m; ++k) text += pieces[pick(pieces.size())];
      doc.push_back(text);
    }
    std::string display;
    for (std::size_t k = 0, m = 1 + pick(3); k < m; ++k) display += patternPieces[pick(patternPieces.size())];
    if (pick(6) == 0) display += "\xB6";
    WORD options = WORD((pick(2) ? kFindExactCase : 0) | (pick(2) ? kFindWholeWord : 0) |
                        (pick(5) == 0 ? kFindExactAttributes : 0));
    WORD attributes = pick(4) == 0 ? kBoldBit : 0;
    Fresh(doc);
    Compile(display, options, attributes);
    Model model{{}, options, attributes};
    // The model takes its bytes from the compiled cells, all but the closing one, and so shares
    // the engine's escapes and case folding. This test compares the matching alone; the conversion
    // is checked by the table of display forms.
    for (std::size_t i = 0; i + 1 < Search.Cells.size(); ++i) model.pattern.push_back(Search.Cells[i].byte);
    std::string why = "pattern \"" + display + "\" options " + std::to_string(options) + " attributes " +
                      std::to_string(attributes) + " round " + std::to_string(round) + Escaped(doc);
    EXPECT_EQ(Show(All()), Show(model.Forwards(doc))) << why;
    // Compiled again only to add the direction. The model needs no rebuilding, because its
    // Backwards sets the direction itself and the pattern text is the same.
    Compile(display, WORD(options | kFindBackwards), attributes);
    int last = int(doc.size()) - 1;
    EXPECT_EQ(Show(AllBack(last, WORD(doc.back().size() + 1))), Show(model.Backwards(doc))) << why;
  }
}

}  // namespace
