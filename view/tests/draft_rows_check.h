// Checks the draft view's rows of a whole stream against its text: a
// plain model of display columns (a character, the end and a line break
// one column, a tab five or one, a code its display text, toggles and
// data none), and what wrapping must give: rows that tile every
// paragraph, no row wider than its limit, rows that end on a caret stop,
// and no row that could have taken the next word.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/codes.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "view/draft.h"
#include "view/drafttext.h"

namespace draftcheck {

// Model columns and bytes of the item at a.
inline int ItemColumns(const BYTE* t, WORD a, WORD length, WORD* bytes) {
  BYTE b = t[a];
  *bytes = 1;
  if (b == kToggleCode || b == kDataCode) {
    *bytes = std::max<WORD>(1, CodeLength(t, a, length));
    return 0;
  }
  if (b == kFieldCode) {
    *bytes = std::max<WORD>(1, CodeLength(t, a, length));
    return a + 1 < length ? FieldCodeText(t + a + 1) : 0;
  }
  if (b == kBracketOpen) {
    WORD n = 0;
    int w = BracketCodeText(t, a, length, &n);
    *bytes = std::max<WORD>(1, n);
    return w;
  }
  if (b == kTab) return (Shown.DisplayOptions & kDraftTabsAndReturns) ? 5 : 1;
  if (b >= 32 || b == 0 || b == kLineBreak) return 1;
  return 0;
}

inline bool IsBreak(BYTE b) { return b == ' ' || b == 0 || b == kTab || b == kLineBreak; }

// Checks every row of the current stream at the table's CharsPerRow;
// returns the number of rows (0 after a failure).
inline int CheckStreamRows(const std::string& what) {
  RecordHandle p = *DocumentText.CurrentStream;
  int rowsSeen = 0;
  while (p != kNoRecord) {
    DraftText text(p);
    if (!text.text) {
      ADD_FAILURE() << what << ": paragraph " << p << " cannot be read";
      return 0;
    }
    const BYTE* t = text.text;
    WORD length = text.record->length;
    WORD offset = 0;
    DraftLineRow previous{};
    bool havePrevious = false;
    int guard = 0;
    while (offset < length) {
      if (++guard > length + 1) {
        ADD_FAILURE() << what << ": paragraph " << p << " never ends";
        return 0;
      }
      DraftLineRow row{};
      LayoutDraftRow(&row, p, offset, havePrevious ? &previous : nullptr);
      ++rowsSeen;
      int limit = std::max(1, Draft.CharsPerRow - DraftRowIndent(offset));
      std::string where = what + ": paragraph " + std::to_string(p) + " row at " + std::to_string(offset) +
                          " limit " + std::to_string(limit);
      if (row.length == 0 || DWORD(offset) + row.length > length) {
        ADD_FAILURE() << where << ": length " << row.length << " of " << length;
        return 0;
      }
      EXPECT_EQ(row.paragraph, p) << where;
      EXPECT_EQ(row.offset, offset) << where;
      EXPECT_GE(row.width, 1) << where;
      EXPECT_LE(row.width, limit) << where;
      EXPECT_EQ(row.attributes, AttributeStateAt(0, offset, 0, p)) << where;
      // The row's model columns; an item wider than an empty row fills it.
      int columns = 0, items = 0, visible = 0;
      bool lastIsBreak = false;
      for (WORD a = offset; a < offset + row.length;) {
        WORD bytes = 1;
        int w = ItemColumns(t, a, length, &bytes);
        columns += w;
        ++items;
        if (w > 0) {
          ++visible;
          lastIsBreak = IsBreak(t[a]);
        }
        a = WORD(std::min<DWORD>(DWORD(a) + bytes, length));
      }
      if (columns > limit) {
        EXPECT_EQ(visible, 1) << where << ": " << columns << " columns in a row of " << visible << " items";
        EXPECT_EQ(row.width, limit) << where;
      } else {
        EXPECT_EQ(row.width, columns) << where;
      }
      WORD next = WORD(offset + row.length);
      if (next < length) {
        // The next row starts on a caret stop: codes at the cut stay.
        EXPECT_EQ(SkipToCaretStop(t, text.record, next), next) << where;
        // Its first item did not fit here; when it starts a word of plain
        // characters, that word and the break after it did not.
        bool startsWord = lastIsBreak && !IsBreak(t[next]);
        if (!startsWord) {
          WORD bytes = 1;
          int first = ItemColumns(t, next, length, &bytes);
          EXPECT_GT(std::min(columns, limit) + first, limit) << where;
        } else {
          int word = 0;
          WORD a = next;
          bool plain = true;
          while (a < length) {
            BYTE b = t[a];
            if (b < 32 && b != 0 && b != kLineBreak && b != kTab) {
              plain = false;
              break;
            }
            ++word;
            ++a;
            if (IsBreak(b)) break;
          }
          if (plain && (Shown.DisplayOptions & kDraftTabsAndReturns) == 0) {
            EXPECT_GT(columns + word, limit) << where << ": the next word of " << word << " columns fits";
          }
        }
      }
      if (::testing::Test::HasFailure()) return 0;
      previous = row;
      havePrevious = true;
      offset = next;
    }
    p = NextParagraph(p);
  }
  return rowsSeen;
}

}  // namespace draftcheck
