// A find and replace run's engine side: the position and the options
// word kept here, so that the shell only reads them.
#include "engine/findrun.h"

#include <cstring>

#include "engine/codes.h"
#include "engine/document.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "platform/atoms.h"
#include "platform/strings.h"

namespace {

// Carries a search through the paragraph chain, with its place kept in Search from one call to the
// next. BeginSearchAt sets the place, FindNextMatch or FindNextStyleMatch goes to the next hit and
// leaves its bounds in MatchStart and MatchEnd, and ReplaceMatchAndGoOn replaces what lies between
// them and moves the place on. The direction is read from FindReplace.Options at each step:
// forwards a step resumes at SearchOffset, backwards BackLimit says how far a paragraph still
// counts.
constexpr WORD kRunBits = kFindRunning | kFindPairPrescan | 0x1000;

// At offset 0 no code stands before the position, so the state is 0 without asking.
WORD StateAt(RecordHandle h, WORD offset) { return offset ? AttributeStateAt(0, offset, 0, h) : 0; }

// With whole word, a cursor between two word characters goes past the
// rest of the word.
void SkipRestOfWord() {
  ParagraphRecord* p = LockParagraph(Search.SearchParagraph);
  if (!p) return;
  if (const BYTE* t = LockTextBlock(p)) {
    WORD length = p->length, at = Search.SearchOffset;
    // Both neighbours must be word characters, and offset 0 has none before it. In "cats go"
    // offset 2 moves to 4, the space, while offset 0 stays and "cats" can still match.
    if (at > 0 && at < length && IsFindWordChar(t[at]) && IsFindWordChar(t[at - 1])) {
      while (at + 1 < length && IsFindWordChar(t[at])) ++at;
      Search.SearchOffset = at;
    }
    UnlockTextBlock(p);
  }
  UnlockParagraph(Search.SearchParagraph, false);
}

}  // namespace

void TakeFindSettings(const FindReplaceSettings& settings) {
  FindReplace = settings;
  // The run bits belong to a run under way, so those that come in with the settings are dropped.
  FindReplace.Options &= WORD(~kRunBits);
}

// Clearing comes first, so a bit named in both words ends up set.
void SetFindOptions(WORD set, WORD clear) { FindReplace.Options = WORD((FindReplace.Options & ~clear) | set); }

void ResetFindSettings() { FindReplace = FindReplaceSettings{}; }

void ClearFindTexts() { FindReplace.FindText[0] = FindReplace.ReplaceText[0] = 0; }

void BeginSearchAt(RecordHandle paragraph, WORD offset) {
  Search.PollCount = 0;
  Search.SearchAttributeState = 0;
  Search.SearchParagraph = paragraph;
  Search.SearchOffset = offset;
  // The match starts out empty at the offset, and a first step backwards is bounded by the same
  // place.
  Search.BackLimit = Search.MatchStart = Search.MatchEnd = offset;
}

int FindNextMatch(HWND dialog, bool firstOfStep) {
  if (Search.SearchParagraph == kNoRecord) return kMatchStreamEnd;
  WORD state = 0;
  const bool back = FindReplace.Options & kFindBackwards;
  if (back) {
    // Backwards each paragraph is scanned from its start up to the limit.
    Search.SearchOffset = 0;
  } else {
    if (firstOfStep && (FindReplace.Options & kFindWholeWord)) SkipRestOfWord();
    // Read after the skip above, which may have moved SearchOffset: the state has to belong to the
    // place where matching starts.
    state = StateAt(Search.SearchParagraph, Search.SearchOffset);
  }
  BYTE* text = nullptr;
  ParagraphRecord* paragraph = nullptr;
  int r = MatchInStream(dialog, &state, &text, &paragraph);
  if (r == kMatchFound) {
    ReleaseMatchParagraph(paragraph);
    // The next step backwards takes only what lies before this match, or it would find the same
    // one again.
    if (back) Search.BackLimit = Search.MatchStart;
  }
  FindReplace.Options &= WORD(~kFindRunning);
  return r;
}

ReplaceStatus ReplaceMatchAndGoOn(bool undo, bool notify) {
  ReplaceRequest request{Search.SearchParagraph, Search.MatchStart, Search.MatchEnd, undo, notify};
  ReplaceResult r = ReplaceFoundText(request);
  switch (r.status) {
    case ReplaceStatus::kFailed: break;
    // The place goes past the match, so that a step forwards does not meet it again.
    case ReplaceStatus::kTooLong: Search.SearchOffset = Search.MatchEnd; break;
    case ReplaceStatus::kUnchanged:
    case ReplaceStatus::kJoinRefused:
    case ReplaceStatus::kReplaced:
      if (FindReplace.Options & kFindBackwards) {
        Search.BackLimit = Search.MatchStart;
        Search.SearchOffset = 0;
      } else {
        // The replacement may leave the place in another paragraph, so both parts come from the
        // result.
        Search.SearchParagraph = r.paragraph;
        Search.SearchOffset = r.offset;
      }
      break;
  }
  return r.status;
}

void ParagraphStyleName(RecordHandle h, char* out, int size) {
  out[0] = 0;
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return;
  // The flag says how to read the style word: as an atom, or as the handle of a style record. With
  // neither, the name stays empty.
  if (p->flags & kParaStyleAtom)
    GetAtomName(ATOM(p->style), out, size);
  else if (p->style)
    lstrcpyn(out, Rec<StyleRecord>(p->style)->name, size);
  UnlockParagraph(h, false);
}

int FindNextStyleMatch(bool firstStep) {
  const bool any = std::strcmp(FindReplace.FindText, "*") == 0;
  const bool back = FindReplace.Options & kFindBackwards;
  for (bool first = firstStep;; first = false) {
    // The first step tests the current paragraph itself; later ones move before they test, or a
    // run would stay on its last hit.
    if (!first) Search.SearchParagraph = back ? PrevParagraph(Search.SearchParagraph) : NextParagraph(Search.SearchParagraph);
    if (Search.SearchParagraph == kNoRecord) return kMatchStreamEnd;
    char name[64];
    ParagraphStyleName(Search.SearchParagraph, name, sizeof name);
    if (!any && std::strcmp(name, FindReplace.FindText) != 0) continue;
    Search.MatchStart = 0;
    // The match is the whole paragraph without its last byte: a length of 12 gives 0 to 11.
    Search.MatchEnd = WORD(ParagraphLength(Search.SearchParagraph) - 1);
    Search.SearchOffset = Search.MatchEnd;
    return kMatchFound;
  }
}

void SetFindAttributeSets(WORD find, WORD replace) {
  FindReplace.FindAttributeSet = find;
  FindReplace.ReplaceAttributeSet = replace;
}

void ShowReplaceTextAsTyped() { PatternToDisplay(FindReplace.ReplaceText, sizeof FindReplace.ReplaceText); }

void KeepReplaceTextAsPattern() {
  char pattern[kFindTextBytes];
  // The pattern is built in a local buffer, so ReplaceText is read to its end before it is
  // overwritten.
  lstrcpyn(pattern, DisplayToPattern(FindReplace.ReplaceText), sizeof pattern);
  std::memcpy(FindReplace.ReplaceText, pattern, sizeof pattern);
}
