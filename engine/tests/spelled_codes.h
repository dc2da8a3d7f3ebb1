// Paragraphs written with their codes spelled out between '[' and ']',
// for byte-exact tables of paragraphs before and after a formatting
// command; each test names how its own codes are spelled. A newline
// separates paragraphs; '{' and '}' mark the selection's start and end,
// '^' the caret (a selection of nothing there).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/streams.h"
#include "engine/undolevels.h"
#include "engine_fixture.h"

struct SpelledText {
  std::vector<std::string> paragraphs;
  int caretParagraph = -1, caret = 0;
  int startParagraph = -1, start = 0, endParagraph = -1, end = 0;
};

// The bytes of one spelled code (what stands between '[' and ']'); false
// when the '[' is text.
using SpelledCodeBytes = bool (*)(const std::string& code, std::string* bytes);
// Bytes spelled back as the reader takes them.
using SpellBytes = std::string (*)(const std::string& bytes);

inline SpelledText ParseSpelled(const std::string& s, SpelledCodeBytes codeBytes) {
  SpelledText m;
  std::string p;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\n') {
      m.paragraphs.push_back(p);
      p.clear();
    } else if (c == '{') {
      m.startParagraph = int(m.paragraphs.size());
      m.start = int(p.size());
    } else if (c == '}') {
      m.endParagraph = int(m.paragraphs.size());
      m.end = int(p.size());
    } else if (c == '^') {
      m.caretParagraph = m.startParagraph = m.endParagraph = int(m.paragraphs.size());
      m.caret = m.start = m.end = int(p.size());
    } else if (size_t close = c == '[' ? s.find(']', i + 1) : std::string::npos; close != std::string::npos) {
      std::string bytes;
      if (codeBytes(s.substr(i + 1, close - i - 1), &bytes)) {
        p += bytes;
        i = close;
      } else {
        p += c;
      }
    } else {
      p += c;
    }
  }
  m.paragraphs.push_back(p);
  return m;
}

// The engine with undo kept, the spelled paragraphs built and the
// selection (or caret) set.
class SpelledCodesTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    SetUndoDepth(4);
  }
  void TearDown() override {
    SetUndoDepth(0);
    EditorTest::TearDown();
  }
  void Start(const SpelledText& m) {
    // The last case's text goes: many cases must not fill the swap store
    // that later tests of the process find.
    DiscardUndo(true);
    if (DocumentText.MainTextHead != kNoRecord) DestroyParagraphChain(DocumentText.MainTextHead, false);
    DocumentText.MainTextHead = kNoRecord;
    Build(m.paragraphs);
    std::vector<RecordHandle> chain = Chain();
    TextPosition a{chain[size_t(m.startParagraph)], WORD(m.start)};
    TextPosition b{chain[size_t(m.endParagraph)], WORD(m.end)};
    Selection.SelectionStart = a;
    Selection.SelectionEnd = Selection.SelectionMovingEnd = b;
    Selection.CaretParagraph = b.paragraph;
    Selection.CaretOffset = b.offset;
    DiscardUndo(true);
  }
  // The paragraphs spelled, with '^' at the caret when markCaret.
  std::vector<std::string> Result(SpellBytes spell, bool markCaret) {
    std::vector<std::string> out;
    std::vector<RecordHandle> chain = Chain();
    std::vector<std::string> texts = Texts();
    for (size_t i = 0; i < texts.size(); ++i) {
      if (markCaret && chain[i] == Selection.CaretParagraph) {
        size_t at = std::min<size_t>(Selection.CaretOffset, texts[i].size());
        out.push_back(spell(texts[i].substr(0, at)) + "^" + spell(texts[i].substr(at)));
      } else {
        out.push_back(spell(texts[i]));
      }
    }
    return out;
  }
};
