// The style commands: the style dialogs' hand-over of a style's blocks
// through the argument queue, Save As of a style with its replace
// question, and the reformat of the text that uses the changed styles, in
// the layout view and in the draft view.
#include "shell/stylecmds.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/charfont.h"
#include "engine/colbalance.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/pageflow.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/story.h"
#include "engine/streams.h"
#include "engine/stylechanges.h"
#include "engine/styleuse.h"
#include "platform/message.h"
#include "platform/user.h"
#include "services/messages.h"
#include "shell/argqueue.h"
#include "shell/helperlink.h"
#include "shell/stylesbox.h"
#include "view/caret.h"
#include "view/commandids.h"
#include "view/draft.h"
#include "view/lookups.h"
#include "view/scroll.h"
#include "view/select.h"
#include "view/viewstate.h"

namespace {

constexpr WORD kMsgStyleNameUsed = 62;
constexpr WORD kHelpStyleNameUsed = 1047;
constexpr BYTE kLabelMark = 0xB7;
// A style's name as the record holds it.
constexpr int kStyleNameMax = 13;

using ArgText = char[kArgStringMax + 1];

// The items of one block popped in their order; once one cannot be
// popped the rest are not tried, and Failed empties the queue.
class BlockPops {
 public:
  std::int16_t Int() {
    std::int16_t v = 0;
    ok_ = ok_ && PopArgInt(&v);
    return v;
  }
  std::int32_t Long() {
    std::int32_t v = 0;
    ok_ = ok_ && PopArgLong(&v);
    return v;
  }
  // Into a buffer of the queue's longest string, so that no item is left
  // behind for being long; the caller cuts it to its field.
  const char* Text(ArgText& buffer) {
    buffer[0] = 0;
    ok_ = ok_ && PopArgString(buffer, sizeof buffer);
    return buffer;
  }
  bool Failed() {
    if (!ok_) ClearArgQueue();
    return !ok_;
  }

 private:
  bool ok_ = true;
};

// One block of a style's hand-over: read pops its items in their order
// (a text into the buffer, which lasts until set is done), set takes the
// block; -2 when an item could not be popped.
template <class Block>
LONG PopStyleBlock(void (*read)(BlockPops&, ArgText&, Block&), bool (*set)(const Block&)) {
  BlockPops pop;
  ArgText text;
  Block block{};
  read(pop, text, block);
  if (pop.Failed()) return -2;
  set(block);
  return 1;
}

void CutToStyleName(char* name) {
  if (std::strlen(name) > std::size_t(kStyleNameMax)) name[kStyleNameMax] = 0;
}

bool AskToReplace(const char* name) {
  char text[kMessageBufferBytes];
  FormatResString(kMsgStyleNameUsed, text, name);
  return AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbIconQuestion | kMbYesNo, kHelpStyleNameUsed) == kIdYes;
}

RecordHandle LineParagraph(RecordHandle line) {
  const LineRecord* l = LockLine(line);
  RecordHandle p = l ? l->paragraph : kNoRecord;
  if (l) UnlockLine(line, false);
  return p;
}

void RepaintLayoutWindow() {
  if (View.LayoutWindow) {
    InvalidateRect(View.LayoutWindow, nullptr, TRUE);
    UpdateWindow(View.LayoutWindow);
  }
}

// The draft view keeps no pages: the table is cut before the first page
// that uses a changed style, so that the layout view composes those pages
// again when it comes back, and the rows show the new looks.
void ReformatDraftStyleUsers(const HLOCAL* styles) {
  StyleUse use;
  if (FindFirstStyleUse(styles, &use) == 1) TruncatePageTable(WORD(use.page - 1));
  RefreshDraftView(1);
}

}  // namespace

void TakeShownStyleForChange() { SetCurrentStyle(Selection.ShownStyle); }

LONG CmdBeginStyleChange(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  BlockPops pop;
  ArgText name;
  pop.Text(name);
  if (pop.Failed()) return -2;
  CutToStyleName(name);
  return BeginStyleChange(name) ? 1 : -2;
}

LONG CmdSetStyleBreaks(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  return PopStyleBlock<WORD>([](BlockPops& pop, ArgText&, WORD& breaks) { breaks = WORD(pop.Int()); },
                             [](const WORD& breaks) { return SetStyleBreaks(breaks); });
}

LONG CmdSetStyleAlignment(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  return PopStyleBlock<StyleAlignmentBlock>(
      [](BlockPops& pop, ArgText&, StyleAlignmentBlock& block) {
        block.alignmentWord = WORD(pop.Int());
        block.indentAll = pop.Int();
        block.indentFirst = pop.Int();
        block.indentRest = pop.Int();
      },
      SetStyleAlignment);
}

LONG CmdSetStyleLines(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  return PopStyleBlock<StyleLinesBlock>(
      [](BlockPops& pop, ArgText&, StyleLinesBlock& block) {
        block.flags = WORD(pop.Int());
        block.styleAbove = LOBYTE(WORD(pop.Int()));
        block.spacingAbove = pop.Int();
        block.styleBelow = LOBYTE(WORD(pop.Int()));
        block.spacingBelow = pop.Int();
        block.length = pop.Int();
        block.color = DWORD(pop.Long());
      },
      SetStyleLines);
}

LONG CmdSetStyleFont(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  return PopStyleBlock<StyleFontBlock>(
      [](BlockPops& pop, ArgText& face, StyleFontBlock& block) {
        block.face = pop.Text(face);
        block.size = WORD(pop.Int());
        block.color = DWORD(pop.Long());
        block.attributes = WORD(pop.Int());
      },
      SetStyleFont);
}

LONG CmdSetStyleSpacing(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  return PopStyleBlock<StyleSpacingBlock>(
      [](BlockPops& pop, ArgText&, StyleSpacingBlock& block) {
        block.flags = LOBYTE(WORD(pop.Int()));
        block.customSpacing = pop.Int();
        block.spaceAbove = pop.Int();
        block.spaceBelow = pop.Int();
        block.tightness = WORD(pop.Int());
      },
      SetStyleSpacing);
}

LONG CmdSetStyleNotations(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  return PopStyleBlock<StyleNotationBlock>(
      [](BlockPops& pop, ArgText& text, StyleNotationBlock& block) {
        block.text = pop.Text(text);
        block.spacing = LOBYTE(WORD(pop.Int()));
        block.indentFirst = pop.Int();
        block.attributes = WORD(pop.Int());
        block.level = LOBYTE(WORD(pop.Int()));
        block.reset = LOBYTE(WORD(pop.Int()));
      },
      SetStyleNotations);
}

LONG CmdApplyStyleChanges(HINSTANCE, HWND, WORD, LPARAM, LONG dialogResult) {
  return dialogResult == 1 ? ApplyChangedStyles() : -2;
}

LONG CmdModifyStyles(HINSTANCE, HWND window, WORD, LPARAM, LONG) {
  return LONG(SendMessage(window, WM_COMMAND, kCmdApplyStyleChanges, 0));
}

LONG CmdCreateStyle(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  MarkDocumentModified();
  BlockPops pop;
  ArgText name, label;
  pop.Text(name);
  pop.Text(label);
  if (pop.Failed()) return -2;
  CutToStyleName(name);
  // A style with no name could never be picked again.
  if (!name[0]) return -2;
  char* sourceName = BYTE(label[0]) == kLabelMark ? label + 1 : label;
  CutToStyleName(sourceName);
  HLOCAL source = FindStyle(sourceName);
  if (!source) source = Document.StyleList;
  // An empty list has no first style: the default one is made.
  if (!source) source = DefaultStyle();
  if (!source) {
    SetCurrentStyle(0);
    return -6;
  }
  if (HLOCAL existing = FindStyle(name)) {
    if (!AskToReplace(name)) {
      SetCurrentStyle(0);
      return 0;
    }
    OverwriteStyle(existing, source);
    return 1;
  }
  if (!CopyStyleAs(name, source)) {
    SetCurrentStyle(0);
    return -6;
  }
  return 1;
}

int ApplyChangedStyles() {
  FillStylesBox();
  ShowParagraphStyle(Selection.CaretParagraph);
  if (CountChangedStyles()) {
    ResetFontState();
    // Without memory for the list the marks stay for the next time.
    if (HLOCAL list = TakeChangedStyles()) {
      const HLOCAL* styles = Rec<HLOCAL>(list);
      if (LayoutViewShown())
        ReformatStyleUsers(styles);
      else if (DraftViewShown())
        ReformatDraftStyleUsers(styles);
      LocalFree(list);
    }
  }
  SetCurrentStyle(0);
  return 1;
}

void ReformatHyphenatedText() {
  HelperLink.HyphenatorGivenUp = false;
  if (!ReloadHyphenatorDictionary()) return;
  ConnectHyphenatorForDocument();
  std::vector<HLOCAL> styles;
  for (HLOCAL h = Document.StyleList; h;) {
    const StyleRecord* s = Rec<StyleRecord>(h);
    if (!s) break;
    if (s->paragraphFlags & kStyleHyphenate) styles.push_back(h);
    h = s->next;
  }
  if (styles.empty() || !LayoutViewShown() || !View.LayoutWindow) return;
  styles.push_back(0);
  ReformatStyleUsers(styles.data());
}

void ReformatStyleUsers(const HLOCAL* styles) {
  if (!LayoutViewShown()) return;
  std::optional<StoryScope> user(std::in_place);
  bool editingFootnote = FootnoteOfStream(user->stream) != 0;
  UseMainTextContext();
  StyleUse use;
  bool found = FindFirstStyleUse(styles, &use) == 1;
  if (found || Pagination.TextWontFit) {
    TruncatePageTable(found ? WORD(use.page - 1) : 0);
    bool onShownPage = found && use.page == Shown.ShownPage;
    bool both = use.where == (kStyleUseMainText | kStyleUseFootnote);
    if ((use.where & kStyleUseFootnote) && ((onShownPage && !both) || editingFootnote))
      if (RecordHandle* stream = FootnoteStream(use.footnote)) EditFootnoteStory(stream);
    if (onShownPage && !both) {
      // The page from the first use on, through its last line.
      RecordHandle last = LastPlacedLine(nullptr);
      RecordHandle through = last != kNoRecord ? LineParagraph(last) : use.paragraph;
      ReflowFromPosition(use.paragraph, 0, through, 0);
      user.reset();
      LocateCaret();
      if (Caret.line == kNoRecord && Caret.page != Shown.ShownPage) {
        // The caret's text moved off the page: its page is shown.
        ShowCaretPage(Caret.page);
        ShowCaretScrolled(true);
        RepaintLayoutWindow();
        return;
      }
      if (Pagination.TextWontFit) CheckTextFits();
      if (!SelectionIsEmpty()) MarkSelectedLines();
      ShowTextCaret();
      ShowCaretScrolled(false);
    } else if (!found || use.page <= Shown.ShownPage) {
      // A use before the shown page (or in both texts of it) moves what
      // the shown page starts with: the pages are composed again.
      user.reset();
      ReformatAndRepaint();
      if (Pagination.TextWontFit) CheckTextFits();
      return;
    }
  }
  user.reset();
  if (ReformatFramesUsingStyles(styles) && DocumentText.CurrentStream != &DocumentText.MainTextHead &&
      Caret.line != kNoRecord) {
    LocateCaret();
    if (!SelectionIsEmpty()) MarkSelectedLines();
  }
  if (View.LayoutWindow) UpdateWindow(View.LayoutWindow);
}
