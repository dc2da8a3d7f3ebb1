// Notes: their codes in the text, their records and their text chains.
#include "engine/notes.h"

#include <algorithm>
#include <vector>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/streams.h"

namespace {

// The longest line a note paragraph takes: its terminator needs a byte.
constexpr std::size_t kNoteLineMax = kMaxParagraphLength - 2;

// A note code takes five bytes: the field code, 'N', one more byte, then the note's handle with
// the low byte first. The length test makes sure the handle bytes lie inside the paragraph.
bool IsNoteCode(const BYTE* t, WORD a, WORD length) {
  return a + 4 < length && t[a] == kFieldCode && t[a + 1] == 'N';
}

// The paragraph's text with its length (terminator cut off).
std::string TextOf(RecordHandle h, WORD* length) {
  std::string out;
  *length = 0;
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return out;
  *length = p->length;
  if (BYTE* t = LockTextBlock(p)) {
    out.assign(reinterpret_cast<const char*>(t), p->length);
    UnlockTextBlock(p);
  }
  UnlockParagraph(h, false);
  return out;
}

// The starts of the codes and characters of the paragraph, in order.
template <class Visit>
void ForEachItem(const std::string& t, WORD length, Visit visit) {
  const BYTE* b = reinterpret_cast<const BYTE*>(t.data());
  // The walk ends at the terminator or at the length, whichever comes first.
  for (WORD a = 0; a < length && b[a];) {
    WORD next = StepOverCode(b, a, length);
    // A step that does not advance would loop for ever, so the walk gives up there.
    if (next <= a) break;
    if (!visit(a, next, IsNoteCode(b, a, length))) return;
    a = next;
  }
}

// Tabs and characters from 32 up count as text; MakeNoteChain drops the other control characters,
// and FindNoteAtCaret does not let them separate a note from the caret.
bool Visible(BYTE c) { return c == '\t' || c >= 32; }

}  // namespace

// Returns the handle stored in the code only if that note is still on the document's list, so a
// stale handle gives 0 and is not followed.
HLOCAL NoteCodeAt(RecordHandle paragraph, WORD offset) {
  WORD length = 0;
  std::string t = TextOf(paragraph, &length);
  const BYTE* b = reinterpret_cast<const BYTE*>(t.data());
  if (offset == kNoOffset || !IsNoteCode(b, offset, length)) return 0;
  // Low byte first: the bytes 0x34 0x12 give 0x1234.
  HLOCAL note = HLOCAL(b[offset + 3] | (b[offset + 4] << 8));
  for (HLOCAL n = Document.NoteList; n; n = Rec<NoteRecord>(n)->next)
    if (n == note) return note;
  return 0;
}

// Finds the last note code with no visible character between it and the caret, on either side.
// With "ab", a note code at 2 and "c" at 7, carets 2 and 7 both find offset 2, while caret 8 finds
// none because "c" lies between.
WORD FindNoteAtCaret(RecordHandle paragraph, WORD caret) {
  WORD length = 0;
  std::string t = TextOf(paragraph, &length);
  const BYTE* b = reinterpret_cast<const BYTE*>(t.data());
  WORD found = kNoOffset;
  ForEachItem(t, length, [&](WORD a, WORD, bool note) {
    if (note) {
      found = a;
    } else if (b[a] != kFieldCode && b[a] != kBracketOpen && Visible(b[a])) {
      // A visible character at or after the caret ends the search; one before it cuts off the
      // notes found so far. Other codes do neither.
      if (a >= caret) return false;
      found = kNoOffset;
    }
    return true;
  });
  return found;
}

// Counts the unbroken run of note codes that contains the one at offset. Codes at 3, 8 and 13 give
// 3 for any of those offsets; an offset that does not start a note code gives 0.
WORD CountStackedNotes(RecordHandle paragraph, WORD offset) {
  WORD length = 0;
  std::string t = TextOf(paragraph, &length);
  WORD count = 0;
  bool holds = false;
  ForEachItem(t, length, [&](WORD a, WORD, bool note) {
    if (!note) {
      // The first other item after the wanted run ends the walk; before that, it merely starts the
      // count afresh.
      if (holds) return false;
      count = 0;
      return true;
    }
    ++count;
    if (a == offset) holds = true;
    return true;
  });
  return holds ? count : 0;
}

// The n-th code, counted from 1, in the same run that CountStackedNotes measures. With codes at 3,
// 8 and 13, n = 2 gives 8, while 0 or 4 gives kNoOffset.
WORD StackedNoteOffset(RecordHandle paragraph, WORD offset, WORD n) {
  WORD length = 0;
  std::string t = TextOf(paragraph, &length);
  std::vector<WORD> run;
  bool holds = false;
  ForEachItem(t, length, [&](WORD a, WORD, bool note) {
    if (!note) {
      if (holds) return false;
      run.clear();
      return true;
    }
    run.push_back(a);
    if (a == offset) holds = true;
    return true;
  });
  return holds && n >= 1 && n <= run.size() ? run[n - 1] : kNoOffset;
}

std::string NoteText(HLOCAL note) {
  std::string out;
  if (!note) return out;
  bool first = true;
  for (RecordHandle p = Rec<NoteRecord>(note)->text; p != kNoRecord; p = NextParagraph(p)) {
    WORD length = 0;
    std::string line = TextOf(p, &length);
    // Cuts the line at its terminator; if none is found, the minimum keeps the whole line.
    line.resize(std::min<std::size_t>(line.find('\0'), line.size()));
    // The break goes between lines and not after the last; MakeNoteChain reads the pair as one
    // break.
    if (!first) out += "\r\n";
    out += line;
    first = false;
  }
  return out;
}

// Turns each line of the text into a paragraph and links them in order. An empty text and a
// failure both return kNoRecord, so the caller has to look at *ok to tell them apart.
RecordHandle MakeNoteChain(const std::string& text, bool* ok) {
  *ok = true;
  if (text.empty()) return kNoRecord;
  RecordHandle head = kNoRecord, last = kNoRecord;
  auto addLine = [&](const std::string& line) {
    RecordHandle p = NewDefaultParagraph();
    if (p == kNoRecord) return false;
    if (!line.empty() &&
        !InsertText(p, 0, reinterpret_cast<const BYTE*>(line.data()), WORD(line.size()), 0, false, false, false)) {
      // This paragraph is not linked yet, so the cleanup of head below would miss it.
      DestroyParagraphChain(p, false);
      return false;
    }
    if (last == kNoRecord)
      head = p;
    else
      LinkParagraphAfter(last, p);
    last = p;
    return true;
  };
  std::string line;
  // The index runs one past the end, where a made-up line feed flushes the last line. "a\nb" gives
  // two paragraphs, and "a\n" gives "a" and an empty one.
  for (std::size_t i = 0; i <= text.size() && *ok; ++i) {
    char c = i < text.size() ? text[i] : '\n';
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      *ok = addLine(line);
      line.clear();
    } else if (Visible(BYTE(c))) {
      line += c;
      // A line that reaches the limit is closed here and its text goes on in the next paragraph.
      if (line.size() == kNoteLineMax) {
        *ok = addLine(line);
        line.clear();
      }
    }
  }
  if (!*ok) {
    DestroyParagraphChain(head, false);
    return kNoRecord;
  }
  return head;
}

// Builds the text chain, then the record, then the code in the paragraph, and takes back the
// earlier steps when a later one fails.
HLOCAL InsertNoteAt(RecordHandle paragraph, WORD offset, const std::string& text, DWORD when) {
  if (paragraph == kNoRecord || !IsLiveParagraph(paragraph)) return 0;
  bool ok = true;
  RecordHandle chain = MakeNoteChain(text, &ok);
  if (!ok) return 0;
  HLOCAL note = AppendNote(chain, when);
  if (!note) {
    DestroyParagraphChain(chain, false);
    return 0;
  }
  WORD length = ParagraphLength(paragraph);
  // The code must go in before the terminator: in a paragraph of length 10, offset 50 becomes 9.
  WORD at = std::min<WORD>(offset, length ? WORD(length - 1) : WORD(0));
  BYTE code[5] = {kFieldCode, 'N', 0, BYTE(WORD(note) & 0xFF), BYTE(WORD(note) >> 8)};
  if (!InsertText(paragraph, at, code, sizeof code, kKindNote, true, true, true)) {
    // No code names the record now, so it must not stay on the note list.
    RemoveNote(note);
    return 0;
  }
  // CopyEmbeddedTexts skips paragraphs without this flag; if it were not set, a copied paragraph
  // would share the original's note record.
  UpdateSpecialCodeFlag(paragraph);
  DocumentText.DocumentModified = 1;
  return note;
}

// The new chain is built before the old one is destroyed, so a failure leaves the note's text and
// date as they were. An empty text leaves the note with no chain.
bool ReplaceNoteText(HLOCAL note, const std::string& text, DWORD when) {
  if (!note) return false;
  bool ok = true;
  RecordHandle chain = MakeNoteChain(text, &ok);
  if (!ok) return false;
  NoteRecord& r = *Rec<NoteRecord>(note);
  DestroyParagraphChain(r.text, false);
  r.text = chain;
  r.date = when;
  DocumentText.DocumentModified = 1;
  return true;
}

bool RemoveNoteAt(RecordHandle paragraph, WORD offset) {
  // Refuses an offset that does not hold the code of a listed note, so no other code can be
  // deleted through here.
  if (!NoteCodeAt(paragraph, offset)) return false;
  return DeleteObjectCode(paragraph, offset, 'N', true, true);
}
