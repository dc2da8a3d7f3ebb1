// The text of a DDE text link: its marks put in, the server's text put in
// between them.
#include "engine/linktext.h"

#include <vector>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/ddelinks.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/paragraphs.h"
#include "engine/pageframes.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "engine/undolevels.h"

namespace {

// Longer lines are put in as several: a paragraph holds at most
// kMaxParagraphLength bytes, with the text around the link.
constexpr size_t kLinkLineLimit = 16000;

// Calls fn(paragraph, offset, id) for every link mark from (p, from) on in
// the chain, until fn returns true; false when none did.
template <class Fn>
bool ScanLinkMarks(RecordHandle p, WORD from, Fn fn) {
  for (RecordHandle q = p; q != kNoRecord; q = NextParagraph(q), from = 0) {
    ParagraphRecord* r = LockParagraph(q);
    if (!r) return false;
    bool stop = false;
    if (r->flags & kParaSpecialCodes) {
      if (const BYTE* t = LockTextBlock(r)) {
        for (WORD a = from; a < r->length && t[a] != 0 && !stop; a = StepOverCode(t, a, r->length))
          if (t[a] == kFieldCode && a + 4 < r->length && t[a + 1] == 'e')
            stop = fn(q, a, WORD(t[a + 3] | (t[a + 4] << 8)));
        UnlockTextBlock(r);
      }
    }
    UnlockParagraph(q, false);
    if (stop) return true;
  }
  return false;
}

// The paragraph's place in the stream, and back.
DWORD IndexOf(RecordHandle head, RecordHandle p) {
  DWORD i = 0;
  for (RecordHandle q = head; q != kNoRecord && q != p; q = NextParagraph(q)) ++i;
  return i;
}

RecordHandle AtIndex(RecordHandle head, DWORD index) {
  RecordHandle q = head;
  for (DWORD i = 0; i < index && NextParagraph(q) != kNoRecord; ++i) q = NextParagraph(q);
  return q;
}

// The streams a link's marks may stand in, in the order they are searched:
// the main text, each footnote, the frames of the page layouts, then the
// page-placed and the floating frames (text frames only).
template <class Fn>
bool ForEachLinkStream(Fn fn) {
  if (fn(&DocumentText.MainTextHead, HLOCAL(0))) return true;
  for (HLOCAL n = Document.FootnoteList; n; n = Rec<FootnoteEntry>(n)->next)
    if (fn(&Rec<FootnoteEntry>(n)->text, HLOCAL(0))) return true;
  auto frames = [&](HLOCAL list) {
    for (HLOCAL f = list; f; f = Rec<FrameRecord>(f)->next)
      if ((Rec<FrameRecord>(f)->flags & kFrameText) && fn(&Rec<FrameRecord>(f)->text, f)) return true;
    return false;
  };
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next)
    if (frames(Rec<PageLayout>(l)->frames)) return true;
  return frames(Document.PageFrames) || frames(Document.AnchoredFrames);
}

// (a, ao) before (b, bo) in the main text.
bool Before(DWORD a, WORD ao, DWORD b, WORD bo) { return a < b || (a == b && ao < bo); }

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR LF and LF CR are one line end.
      if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
      lines.emplace_back();
      continue;
    }
    if (lines.back().size() >= kLinkLineLimit) lines.emplace_back();
    lines.back() += c;
  }
  // A line end at the very end adds no line.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

BOOL Insert(RecordHandle p, WORD at, const std::string& line) {
  return InsertText(p, at, reinterpret_cast<const BYTE*>(line.data()), WORD(line.size()), kKindText, true, true, true);
}

}  // namespace

std::string CleanLinkText(const BYTE* value, DWORD size) {
  std::string out;
  for (DWORD i = 0; i < size && value[i] != 0; ++i) {
    BYTE c = value[i];
    out += (c < 32 && c != '\t' && c != '\r' && c != '\n') ? ' ' : char(c);
  }
  return out;
}

BOOL InsertLinkMarks(RecordHandle p, WORD offset, WORD id) {
  if (p == kNoRecord || !id) return FALSE;
  const BYTE marks[2 * kLinkMarkBytes] = {kFieldCode, 'e', 0, BYTE(id & 0xFF), BYTE(id >> 8),
                                          kFieldCode, 'e', 0, 0, 0};
  StartNewUndoLevel();
  if (!InsertText(p, offset, marks, sizeof marks, kKindCodes, true, true, true)) return FALSE;
  UpdateSpecialCodeFlag(p);
  MarkDocumentModified();
  return TRUE;
}

bool FindLinkStartMark(WORD id, RecordHandle* p, WORD* offset, RecordHandle** stream, HLOCAL* frame) {
  if (!id) return false;
  return ForEachLinkStream([&](RecordHandle* head, HLOCAL owner) {
    return ScanLinkMarks(*head, 0, [&](RecordHandle q, WORD a, WORD found) {
      if (found != id) return false;
      *p = q;
      *offset = a;
      if (stream) *stream = head;
      if (frame) *frame = owner;
      return true;
    });
  });
}

namespace {

LinkTextResult PutLinkTextAt(RecordHandle sp, WORD so, const std::string& text, bool caretHere) {
  RecordHandle head = *DocumentText.CurrentStream;
  const WORD after = WORD(so + kLinkMarkBytes);
  // The link's end mark: the first one after its start, unless another
  // link's start mark comes first; then it has none.
  RecordHandle ep = kNoRecord;
  WORD eo = 0;
  ScanLinkMarks(sp, after, [&](RecordHandle q, WORD a, WORD found) {
    if (found == 0) {
      ep = q;
      eo = a;
    }
    return true;
  });
  StartNewUndoLevel();
  if (ep == kNoRecord) {
    const BYTE end[kLinkMarkBytes] = {kFieldCode, 'e', 0, 0, 0};
    if (!InsertText(sp, after, end, kLinkMarkBytes, kKindCodes, true, true, true)) return LinkTextResult::Failed;
    ep = sp;
    eo = after;
  }
  // Where the caret stands, by the paragraph's place in the text.
  DWORD caretIndex = IndexOf(head, Selection.CaretParagraph);
  WORD caretOffset = Selection.CaretOffset;
  DWORD startIndex = IndexOf(head, sp), endIndex = IndexOf(head, ep);
  bool caretInside = !Before(caretIndex, caretOffset, startIndex, after) && Before(caretIndex, caretOffset, endIndex, WORD(eo + 1));
  DWORD removedParagraphs = endIndex - startIndex;
  bool caretAfter = !caretInside && Before(endIndex, eo, caretIndex, caretOffset);
  WORD caretFromEnd = caretIndex == endIndex ? WORD(caretOffset - eo) : 0;

  // The old text goes: middle paragraphs removed, the first and last joined.
  if (sp == ep) {
    if (eo > after) DeleteText(sp, after, eo, kKindText, true, true, true);
  } else {
    WORD spLength = ParagraphLength(sp);
    if (spLength > after + 1) DeleteText(sp, after, WORD(spLength - 1), kKindText, true, true, true);
    for (RecordHandle q = NextParagraph(sp); q != kNoRecord && q != ep;) {
      RecordHandle next = NextParagraph(q);
      RemoveParagraph(q, kNoRecord, false, true, true, true);
      q = next;
    }
    if (eo > 0) DeleteText(ep, 0, eo, kKindText, true, true, true);
    JoinParagraphs(sp, ep, true, true);
  }
  // The new text goes in at the start mark's end.
  std::vector<std::string> lines = SplitLines(text);
  bool ok = true;
  RecordHandle last = sp;
  if (lines.size() == 1) {
    ok = Insert(sp, after, lines[0]);
  } else {
    RecordHandle rest = SplitParagraph(sp, after, true, true);
    ok = rest != kNoRecord && Insert(sp, after, lines.front());
    RecordHandle prev = sp;
    for (size_t i = 1; ok && i + 1 < lines.size(); ++i) {
      RecordHandle q = InsertEmptyParagraph(prev, true, true, true);
      ok = q != kNoRecord && Insert(q, 0, lines[i]);
      prev = q;
    }
    ok = ok && Insert(rest, 0, lines.back());
    last = rest;
  }
  UpdateSpecialCodeFlag(sp);
  MarkDocumentModified();
  EndEdit(1);
  if (caretHere) {
    DWORD added = DWORD(lines.size() - 1);
    WORD lastEnd = WORD((lines.size() == 1 ? after : 0) + lines.back().size());
    RecordHandle caret;
    WORD offset;
    if (caretInside) {
      // Past the linked text and its end mark.
      caret = last;
      offset = WORD(lastEnd + kLinkMarkBytes);
    } else if (caretAfter && caretIndex == endIndex) {
      caret = last;
      offset = WORD(lastEnd + caretFromEnd);
    } else if (caretAfter) {
      caret = AtIndex(*DocumentText.CurrentStream, caretIndex - removedParagraphs + added);
      offset = caretOffset;
    } else {
      caret = AtIndex(*DocumentText.CurrentStream, caretIndex);
      offset = caretOffset;
    }
    WORD length = ParagraphLength(caret);
    if (length && offset >= length) offset = WORD(length - 1);
    Selection.CaretParagraph = caret;
    Selection.CaretOffset = offset;
    Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {caret, offset};
  }
  StartNewUndoLevel();
  return ok ? LinkTextResult::Put : LinkTextResult::Failed;
}

}  // namespace

LinkTextResult PutLinkText(WORD id, const std::string& text) {
  RecordHandle sp = kNoRecord;
  WORD so = 0;
  RecordHandle* stream = nullptr;
  HLOCAL frame = 0;
  if (!FindLinkStartMark(id, &sp, &so, &stream, &frame)) {
    RemoveDdeLink(id);
    return LinkTextResult::MarkGone;
  }
  // The edit is made in the stream that holds the link; the stream being
  // edited is the caller's again after it.
  RecordHandle* savedStream = DocumentText.CurrentStream;
  DocumentText.CurrentStream = stream;
  LinkTextResult result = PutLinkTextAt(sp, so, text, savedStream == stream);
  DocumentText.CurrentStream = savedStream;
  if (frame) FormatTextFrame(frame);
  return result;
}
