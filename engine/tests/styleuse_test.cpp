// The first page of the page table that uses a changed style: in the main
// text (a paragraph starting in the middle of a later page), in a footnote
// referred to on the first page, or nowhere.
#include "engine/styleuse.h"

#include "engine/codes.h"
#include "engine/stylechanges.h"
#include "pageflow_fixture.h"

namespace {

class FirstStyleUse : public ComposeTest {
 protected:
  static std::string Lines(int n) {
    std::string t;
    for (int i = 0; i < 13 * n; ++i) t += "abcd ";
    t.pop_back();
    return t;
  }
  void Restyle(RecordHandle h, HLOCAL to) {
    ParagraphRecord* p = LockParagraph(h);
    p->style = to;
    UnlockParagraph(h, true);
  }
};

const std::string kReference = {char(kFieldCode), 'F', 0, 0, 0};

TEST_F(FirstStyleUse, IsThePageOfTheFirstParagraphOrFootnoteInAListedStyle) {
  struct Case {
    const char* what;
    bool mainUse, footnoteUse;
    int found;
    WORD page;
    BYTE where;
  } cases[] = {
      {"nowhere", false, false, 0, 0, 0},
      {"in the main text on page 2", true, false, 1, 2, kStyleUseMainText},
      {"in the footnote referred to on page 1", false, true, 1, 1, kStyleUseFootnote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Layout({{1440, 10800}});
    HLOCAL marked = CopyStyleAs("Marked", style);
    ASSERT_TRUE(marked);
    Footnote(Lines(3));
    // Thirty lines a paragraph, 44 lines to a page: the third starts in
    // the middle of page 2.
    Text({Lines(30) + kReference, Lines(30), Lines(30), Lines(5)});
    if (c.mainUse) Restyle(handles[2], marked);
    if (c.footnoteUse) Restyle(*FootnoteStream(1), marked);
    ASSERT_GE(AllPages().size(), 3u);
    const HLOCAL list[] = {marked, 0};
    StyleUse use;
    EXPECT_EQ(FindFirstStyleUse(list, &use), c.found);
    EXPECT_EQ(use.page, c.page);
    EXPECT_EQ(use.where, c.where);
    if (c.mainUse) {
      EXPECT_EQ(use.paragraph, handles[2]);
    }
    if (c.footnoteUse) {
      EXPECT_EQ(use.footnote, 1);
      EXPECT_EQ(use.paragraph, *FootnoteStream(1));
    }
    // The list's default style is on every page from the first.
    const HLOCAL body[] = {style, 0};
    EXPECT_EQ(FindFirstStyleUse(body, &use), 1);
    EXPECT_EQ(use.page, 1);
    FreeComposerState();
    FreeDocument();
    FreeFootnotes();
    FreeLayout();
    RemoveStyle(marked);
  }
}

}  // namespace
