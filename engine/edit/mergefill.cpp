// Filling the merge fields of the document's text streams in place, one
// record after another. A field whose closing code is gone is left
// alone: only the closing form ends a value, so no paragraph of the
// user's is taken for part of one.
#include "engine/mergefill.h"

#include <algorithm>
#include <cstring>

#include "engine/codes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/textwalk.h"

namespace {

constexpr std::size_t kNone = std::string::npos;
constexpr std::size_t kClosingBytes = 3;
// Codes carried into each further line of a value of several lines.
constexpr std::size_t kMaxLeadingCodes = 90;

std::string TextOf(RecordHandle h) {
  std::string s;
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return s;
  if (p->length > 1)
    if (BYTE* t = LockTextBlock(p)) {
      s.assign(reinterpret_cast<const char*>(t), std::size_t(p->length - 1));
      UnlockTextBlock(p);
    }
  UnlockParagraph(h, false);
  return s;
}

bool IsMergeCode(const std::string& t, std::size_t i) {
  return i + 1 < t.size() && BYTE(t[i]) == kBracketOpen && t[i + 1] == 'M';
}
bool IsClosingCode(const std::string& t, std::size_t i) {
  return IsMergeCode(t, i) && i + 2 < t.size() && BYTE(t[i + 2]) == kBracketClose;
}

// The next ESC 'M' at or after from, other codes stepped over whole.
std::size_t FindMergeCode(const std::string& t, std::size_t from) {
  const BYTE* b = reinterpret_cast<const BYTE*>(t.data());
  WORD n = WORD(t.size());
  for (std::size_t i = from; i < t.size();) {
    if (IsMergeCode(t, i)) return i;
    BYTE c = b[i];
    if (c == kToggleCode || c == kFieldCode || c == kDataCode || c == kBracketOpen)
      i = std::max<std::size_t>(i + 1, StepOverCode(b, WORD(i), n));
    else
      ++i;
  }
  return kNone;
}

bool Insert(RecordHandle p, std::size_t at, const std::string& bytes) {
  if (bytes.empty()) return true;
  if (bytes.size() >= kMaxParagraphLength) return false;
  return InsertText(p, WORD(at), reinterpret_cast<const BYTE*>(bytes.data()), WORD(bytes.size()), 0, false, false,
                    false) != 0;
}

// The codes that begin the text after a field's closing code at at (a
// value's further lines start with them), up to the first character or
// merge code.
std::string LeadingCodes(const std::string& t, std::size_t at) {
  std::string out;
  const BYTE* b = reinterpret_cast<const BYTE*>(t.data());
  WORD n = WORD(t.size());
  std::size_t i = at + kClosingBytes;
  while (i < t.size()) {
    BYTE c = b[i];
    if (IsMergeCode(t, i) || !(c == kToggleCode || c == kFieldCode || c == kBracketOpen)) break;
    std::size_t next = std::max<std::size_t>(i + 1, StepOverCode(b, WORD(i), n));
    if (out.size() + (next - i) > kMaxLeadingCodes) break;
    out.append(t, i, next - i);
    i = next;
  }
  return out;
}

struct Filler {
  MergeValueProc proc;
  void* context;
  MergeFillResult result = MergeFillResult::Done;

  // The value between start and the closing code old bytes further on
  // replaced; where the closing code now stands.
  bool Replace(RecordHandle p, std::size_t start, std::size_t old, char* name, TextPosition* closing) {
    std::vector<std::string> lines;
    if (proc) proc(context, name, lines);
    if (old) {
      WORD so = WORD(start), eo = WORD(start + old);
      RemoveObjectsInRange(p, &so, p, &eo, false, false, true);
      DeleteText(p, so, eo, 0, false, false, false);
      start = so;
    }
    if (lines.size() <= 1) {
      std::string value = lines.empty() ? std::string() : lines[0];
      // An empty line of its own takes no room in a merged copy.
      if (proc && value.empty() && ParagraphStartOffset(p) + 1 >= ParagraphLength(p))
        value = std::string{char(kFieldCode), 'S', '+', 0, 0};
      if (!Insert(p, start, value)) return Fail();
      *closing = {p, WORD(start + value.size())};
      return true;
    }
    std::string leading = LeadingCodes(TextOf(p), start);
    if (!Insert(p, start, lines[0])) return Fail();
    RecordHandle tail = SplitParagraph(p, WORD(start + lines[0].size()), false, false);
    if (tail == kNoRecord) {
      result = MergeFillResult::NoMemory;
      return false;
    }
    RecordHandle prev = p;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
      RecordHandle r = InsertEmptyParagraph(prev, false, false, true);
      if (r == kNoRecord) {
        result = MergeFillResult::NoMemory;
        return false;
      }
      if (!Insert(r, 0, leading + lines[i])) return Fail();
      prev = r;
    }
    std::string last = leading + lines.back();
    if (!Insert(tail, 0, last)) return Fail();
    *closing = {tail, WORD(last.size())};
    return true;
  }
  bool Fail() {
    result = MergeFillResult::TooLong;
    return false;
  }

  // A value that runs on into later paragraphs up to its closing code
  // there: the paragraphs between go, the rest after the closing code
  // joins the field's paragraph. False when no closing code comes before
  // the next field or the end (the field is unclosed).
  bool JoinSpanningValue(RecordHandle p, std::size_t start) {
    RecordHandle q = NextParagraph(p);
    std::size_t k = kNone;
    for (; q != kNoRecord; q = NextParagraph(q)) {
      k = FindMergeCode(TextOf(q), 0);
      if (k != kNone) break;
    }
    if (q == kNoRecord || !IsClosingCode(TextOf(q), k)) return false;
    WORD so = WORD(start), eo = WORD(k);
    RemoveObjectsInRange(p, &so, q, &eo, false, false, true);
    std::string rest = TextOf(q);
    k = FindMergeCode(rest, 0);
    if (k == kNone) return false;
    std::string tail = rest.substr(k);
    DeleteText(p, so, WORD(ParagraphLength(p) - 1), 0, false, false, false);
    if (!Insert(p, so, tail)) return Fail();
    while (true) {
      RecordHandle next = NextParagraph(p);
      if (next == kNoRecord) break;
      RemoveParagraph(next, p, true, false, false, false);
      if (next == q) break;
    }
    return true;
  }

  // Every field of the stream that starts at head.
  bool FillStream(RecordHandle head, RecordHandle* firstField) {
    RecordHandle p = head;
    std::size_t at = 0;
    while (p != kNoRecord) {
      std::string t = TextOf(p);
      std::size_t i = FindMergeCode(t, at);
      if (i == kNone) {
        p = NextParagraph(p);
        at = 0;
        continue;
      }
      std::size_t nameEnd = t.find(char(kBracketClose), i + 2);
      if (nameEnd == kNone) {
        at = t.size();
        continue;
      }
      std::size_t start = nameEnd + 1;
      std::size_t nameLength = nameEnd - (i + 2);
      if (nameLength == 0) {
        at = start;  // a closing code of its own
        continue;
      }
      if (firstField && *firstField == kNoRecord) *firstField = p;
      // A longer name names no field: its value is emptied as an unknown
      // field's is.
      char name[kMaxMergeFieldName + 2] = "";
      if (nameLength <= kMaxMergeFieldName) {
        std::memcpy(name, t.data() + i + 2, nameLength);
        name[nameLength] = 0;
      } else {
        std::memcpy(name, t.data() + i + 2, kMaxMergeFieldName + 1);
        name[kMaxMergeFieldName + 1] = 0;
      }
      std::size_t k = FindMergeCode(t, start);
      std::size_t old = 0;
      if (k != kNone) {
        if (!IsClosingCode(t, k)) {
          at = start;  // unclosed: its text stays as it is
          continue;
        }
        old = k - start;
      } else {
        if (!JoinSpanningValue(p, start)) {
          if (result != MergeFillResult::Done) return false;
          at = start;
          continue;
        }
      }
      TextPosition closing{};
      if (!Replace(p, start, old, name, &closing)) return false;
      p = closing.paragraph;
      at = closing.offset + kClosingBytes;
    }
    return true;
  }
};

}  // namespace

void SetMergeActive(bool active) { Shown.MergeActive = active; }

MergeFillResult FillMergeFields(MergeValueProc proc, void* context, RecordHandle* firstField) {
  if (firstField) *firstField = kNoRecord;
  WORD modified = DocumentText.DocumentModified;
  Filler filler{proc, context};
  // The walk ends in the main text whatever stream was edited before.
  RecordHandle* saved = TextWalk.SavedStream;
  TextWalk.SavedStream = &DocumentText.MainTextHead;
  StartWalkAtMainText();
  RecordHandle first = kNoRecord;
  bool ok = filler.FillStream(*DocumentText.CurrentStream, &first);
  while (ok && NextTextStream() == 1) ok = filler.FillStream(*DocumentText.CurrentStream, nullptr);
  ReturnToSavedStream();
  TextWalk.SavedStream = saved;
  DocumentText.DocumentModified = modified;
  // Paragraphs of values went and came: the caret and the selection may
  // name none of them. They go to the first field's paragraph.
  RecordHandle caret = first != kNoRecord ? first : DocumentText.MainTextHead;
  if (caret != kNoRecord) SetCaretAndCollapse({caret, 0});
  if (firstField) *firstField = first;
  return filler.result;
}
