// Thousands of paragraphs edited at random against a plain model of their
// characters and attributes, with budgets small enough that text and
// records page through the swap store all the time.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine_fixture.h"

namespace {

struct Cell {
  char c;
  WORD mask;
  bool operator==(const Cell&) const = default;
};
using Para = std::vector<Cell>;

// Toggles, a line-spacing code ('S') and a font code ('f').
constexpr BYTE kAttributes[] = {33, 34, 35, 'S', 'f'};
constexpr WORD kShownBits = 0x7BFC | kMaskFont | kMaskSpacing;

WORD BitOf(BYTE attribute) {
  if (attribute == 'S') return kMaskSpacing;
  if (attribute == 'f') return kMaskFont;
  return AttributeMaskBit(attribute);
}

// The codes that switch the attribute on and off.
std::string OnCode(BYTE attribute) {
  if (attribute == 'S') return std::string("\x03S+\x40\x01", 5);
  if (attribute == 'f') return "\x1b" "f240,\"Arial\x1c";
  return std::string{char(kToggleCode), char(attribute)};
}
std::string OffCode(BYTE attribute) {
  if (attribute == 'S') return std::string("\x03S-\0\0", 5);
  if (attribute == 'f') return "\x1b" "f\x1c";
  return std::string{char(kToggleCode), char(attribute | kToggleOff)};
}

// Every write of paragraph text fails as a full disk would; the record
// pages (blocks of the local heap) still go through.
struct FailingTextWrites {
  FailingTextWrites() {
    saved = SwapStore.write;
    SwapStore.write = &Write;
  }
  ~FailingTextWrites() { SwapStore.write = saved; }
  static WORD Write(WORD id, WORD block, WORD bytes, const void* data, WORD* error) {
    if (GlobalHandle(data) != 0) {
      *error = kSwapDiskFull;
      ++failed;
      return 0;
    }
    return saved(id, block, bytes, data, error);
  }
  static inline TmpWriteProc saved = nullptr;
  static inline int failed = 0;
};

int g_internalErrors = 0;
int BoxCounter(HWND, LPCSTR, LPCSTR, WORD) {
  if (App.CurrentHelpContext == 1148 || App.CurrentHelpContext == 1180) ++g_internalErrors;
  return kIdYes;
}

class RandomEditing : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    savedBudget = Residency.BlockBudget;
    Residency.BlockBudget = 3000;
    savedBox = ShowMessageBox;
    ShowMessageBox = BoxCounter;
    g_internalErrors = 0;
  }
  void TearDown() override {
    ShowMessageBox = savedBox;
    EditorTest::TearDown();
    Residency.BlockBudget = savedBudget;
  }

  // The paragraph's characters with the attributes in force at each, and
  // whether its bytes are well formed: characters and toggles only, codes
  // whole, one terminator at the end.
  static bool Render(RecordHandle h, Para* out, std::vector<WORD>* offsets) {
    ParagraphRecord* p = LockParagraph(h);
    if (!p) return false;
    BYTE* t = LockTextBlock(p);
    bool ok = t != nullptr;
    WORD mask = 0;
    WORD a = 0;
    while (ok && a + 1 < p->length) {
      BYTE b = t[a];
      WORD next = StepOverCode(t, a, p->length);
      ok = next > a;
      if (b == kToggleCode) {
        BYTE x = t[a + 1] & 0x7F;
        ok = ok && x >= 33 && x <= 45 && next == a + 2;
        ApplyAttributeToggle(t[a + 1], &mask);
      } else if (b == kFieldCode) {
        ok = ok && next == a + 5 && t[a + 1] == 'S';
        ApplyOverstrikeOrSpacing(t + a, &mask, true);
      } else if (b == kBracketOpen) {
        ok = ok && t[a + 1] == 'f' && t[next - 1] == kBracketClose;
        ApplyFontCode(t, a, p->length, &mask, true);
      } else {
        ok = ok && b >= 32 && next == a + 1;
        out->push_back({char(b), WORD(mask & kShownBits)});
        if (offsets) offsets->push_back(a);
      }
      a = next;
    }
    ok = ok && a + 1 == p->length && t[a] == 0;
    if (offsets) offsets->push_back(WORD(p->length - 1));
    if (t) UnlockTextBlock(p);
    UnlockParagraph(h, false);
    return ok;
  }

  void CheckAll(const char* what, int step) {
    RecordHandle h = DocumentText.MainTextHead;
    for (size_t i = 0; i < model.size(); ++i) {
      ASSERT_NE(h, kNoRecord) << what << " step " << step << ": chain ends at " << i;
      Para shown;
      bool rendered = Render(h, &shown, nullptr);
      if (!rendered) {
        ParagraphRecord r = Snapshot(h);
        std::string t = TextOf(h);
        std::string hex;
        for (unsigned char c : t) { char b[4]; std::snprintf(b, 4, "%02x ", c); hex += b; }
        std::printf("h=%04x len=%u state=%02x flags=%02x loc=%04x lock=%u text=%s\n", h, r.length, r.state, r.flags, r.swapLocation, r.lockCount, hex.c_str());
      }
      ASSERT_TRUE(rendered) << what << " step " << step << " paragraph " << i;
      ASSERT_TRUE(shown == model[i]) << what << " step " << step << " paragraph " << i;
      h = NextParagraph(h);
    }
    ASSERT_EQ(h, kNoRecord) << what << " step " << step;
    ASSERT_EQ(g_internalErrors, 0);
  }

  RecordHandle At(size_t i) { return Chain()[i]; }

  std::vector<WORD> Offsets(RecordHandle h) {
    Para ignored;
    std::vector<WORD> offsets;
    Render(h, &ignored, &offsets);
    return offsets;
  }

  // Deletes model cells from (i, a) to (j, b); b past the last cell takes
  // j's paragraph end with it.
  void ModelDelete(size_t i, size_t a, size_t j, size_t b, bool withEnd) {
    Para joined(model[i].begin(), model[i].begin() + a);
    size_t last = j;
    if (!withEnd) {
      joined.insert(joined.end(), model[j].begin() + b, model[j].end());
    } else if (j + 1 < model.size()) {
      joined.insert(joined.end(), model[j + 1].begin(), model[j + 1].end());
      last = j + 1;
    } else if (a == 0) {
      // The paragraphs go altogether; a document keeps one paragraph.
      model.erase(model.begin() + i, model.begin() + j + 1);
      if (model.empty()) model.push_back({});
      return;
    }
    model.erase(model.begin() + i + 1, model.begin() + last + 1);
    model[i] = joined;
  }

  void Run(unsigned seed, int paragraphs, int steps, bool failWrites) {
    std::mt19937 rng(seed);
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    std::vector<std::string> texts;
    for (int i = 0; i < paragraphs; ++i) {
      std::string s;
      size_t n = pick(40);
      for (size_t k = 0; k < n; ++k) s += char('a' + pick(26));
      texts.push_back(s);
      Para p;
      for (char c : s) p.push_back({c, 0});
      model.push_back(p);
    }
    Build(texts);
    CheckAll("build", 0);
    for (int step = 1; step <= steps; ++step) {
      bool failing = failWrites && (step / 40) % 2 == 1;
      FailingTextWrites* fail = failing ? new FailingTextWrites : nullptr;
      size_t i = pick(model.size());
      RecordHandle p = At(i);
      std::vector<WORD> offsets = Offsets(p);
      switch (pick(7)) {
        case 0: {  // typing
          size_t k = pick(offsets.size());
          std::string s;
          for (size_t n = 1 + pick(8); n > 0; --n) s += char('A' + pick(26));
          WORD mask = AttributeStateAt(0, offsets[k], 0, p) & kShownBits;
          ASSERT_TRUE(InsertText(p, offsets[k], reinterpret_cast<const BYTE*>(s.data()),
                                 WORD(s.size()), kKindText, true, true, true));
          for (size_t n = 0; n < s.size(); ++n)
            model[i].insert(model[i].begin() + k + n, Cell{s[n], mask});
          break;
        }
        case 1: {  // an attribute over a range where it is not in force
          if (offsets.size() < 2) break;
          size_t a = pick(offsets.size() - 1);
          size_t b = a + 1 + pick(offsets.size() - 1 - a);
          BYTE x = kAttributes[pick(std::size(kAttributes))];
          WORD bit = BitOf(x);
          bool clear = true;
          for (size_t k = a; k < b && clear; ++k) clear = !(model[i][k].mask & bit);
          if (!clear || (AttributeStateAt(0, offsets[b], 0, p) & bit)) break;
          std::string off = OffCode(x), on = OnCode(x);
          ASSERT_TRUE(InsertText(p, offsets[b], reinterpret_cast<const BYTE*>(off.data()),
                                 WORD(off.size()), kKindCodes, true, true, true));
          ASSERT_TRUE(InsertText(p, offsets[a], reinterpret_cast<const BYTE*>(on.data()),
                                 WORD(on.size()), kKindCodes, true, true, true));
          for (size_t k = a; k < b; ++k) model[i][k].mask |= bit;
          break;
        }
        case 2: {  // Enter
          size_t k = pick(offsets.size());
          ASSERT_NE(SplitParagraph(p, offsets[k], true, true), kNoRecord);
          Para tail(model[i].begin() + k, model[i].end());
          model[i].resize(k);
          model.insert(model.begin() + i + 1, tail);
          break;
        }
        case 3: {  // joining with the next
          if (i + 1 >= model.size()) break;
          JoinParagraphs(p, NextParagraph(p), true, true);
          model[i].insert(model[i].end(), model[i + 1].begin(), model[i + 1].end());
          model.erase(model.begin() + i + 1);
          break;
        }
        case 4: {  // a selection inside the paragraph
          size_t a = pick(offsets.size());
          size_t b = a + pick(offsets.size() - a);
          if (a == b) break;
          ASSERT_TRUE(DeleteRange(p, offsets[a], p, offsets[b]));
          model[i].erase(model[i].begin() + a, model[i].begin() + b);
          break;
        }
        case 5: {  // a selection over several paragraphs
          size_t j = std::min(model.size() - 1, i + 1 + pick(3));
          if (j == i) break;
          RecordHandle ep = At(j);
          std::vector<WORD> endOffsets = Offsets(ep);
          size_t a = pick(offsets.size());
          size_t b = pick(endOffsets.size() + 1);
          bool withEnd = b == endOffsets.size();
          WORD eo = withEnd ? ParagraphLength(ep) : endOffsets[b];
          ASSERT_TRUE(DeleteRange(p, offsets[a], ep, eo));
          ModelDelete(i, a, j, withEnd ? model[j].size() : b, withEnd);
          break;
        }
        case 6: {  // the paragraph moves up past its neighbour
          if (i == 0) break;
          Selection.CaretParagraph = p;
          Selection.CaretOffset = 0;
          Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {p, 0};
          ASSERT_TRUE(MoveParagraphUpDown(38));
          std::swap(model[i], model[i - 1]);
          break;
        }
      }
      EndEdit(0);
      CheckAll(failing ? "failing writes" : "edit", step);
      delete fail;
      if (HasFatalFailure()) {
        std::printf("seed %u\n", seed);
        return;
      }
    }
  }

  std::vector<Para> model;
  LONG savedBudget = 0;
  MessageBoxProc savedBox = nullptr;
};

}  // namespace

// Once every text has been read, all of them can leave memory again and
// the budget is whole: no block was lost to the accounting.
#define EXPECT_BUDGET_RESTORED()      \
  do {                                \
    CheckAll("final", 0);             \
    EvictTextBlocks();                \
    EXPECT_EQ(Residency.ResidentCount, 0);      \
    EXPECT_EQ(Residency.BlockBudget, 3000);     \
  } while (0)

TEST_F(RandomEditing, MatchesThePlainModelWhilePaging) {
  Run(20261221, 2500, 600, false);
  // Every kind of code was carried across splits, joins and deletions.
  int spacing = 0, fonts = 0, toggles = 0;
  for (RecordHandle h : Chain()) {
    std::string t = TextOf(h);
    spacing += t.find("\x03S") != std::string::npos;
    fonts += t.find("\x1b" "f") != std::string::npos;
    toggles += t.find('\x02') != std::string::npos;
  }
  EXPECT_GT(spacing, 10);
  EXPECT_GT(fonts, 10);
  EXPECT_GT(toggles, 10);
  EXPECT_BUDGET_RESTORED();
  // The records and texts went through the swap store throughout.
  EXPECT_GT(Store.RecordPools[kParagraphPool].pageCount, 8);
  EXPECT_LE(Residency.ResidentCount, kMaxResidentBlocks);
}

TEST_F(RandomEditing, FailingSwapWritesLoseNothing) {
  FailingTextWrites::failed = 0;
  Run(7, 2500, 600, true);
  EXPECT_GT(FailingTextWrites::failed, 100);
  EXPECT_BUDGET_RESTORED();
}
