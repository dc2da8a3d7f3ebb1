// The styles box: its list of the document's styles, the entries' text,
// finding styles by name and function key, showing and hiding the box,
// and applying a style to the paragraphs of the selection with undo.
#include "shell/stylesbox.h"

#include <cstdio>
#include <cstring>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/undo.h"
#include "engine/undolevels.h"
#include "platform/atoms.h"
#include "platform/controls.h"
#include "platform/font.h"
#include "platform/message.h"
#include "platform/queue.h"
#include "platform/resource.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "services/messages.h"
#include "shell/cmdstate.h"
#include "shell/frame.h"
#include "shell/helplink.h"
#include "shell/panes.h"
#include "shell/statusline.h"
#include "view/lookups.h"
#include "view/tabruler.h"
#include "view/viewstate.h"

// Keeps a small window listing the document's styles in step with the document and applies the
// chosen style to the selected paragraphs. FillStylesBox builds the entries from
// Document.StyleList, and a choice finds its style again through the name cut out of the entry's
// text. Choices from the list or a function key pass through ApplyChosenStyle to
// ApplyStyleToParagraphs, which records undo, changes the paragraphs and refreshes the display.
// The state shared here tells whether the box is shown, whether it was opened for a single choice,
// and whether the list is being used by keyboard.
StylesBoxState StylesBox;

void ResetStylesBox() { StylesBox = StylesBoxState{}; }

namespace {

constexpr WORD kStrStyles = 239;
constexpr WORD kStylesBoxHelpContext = 4;
constexpr BYTE kMark = 0xB7;
// Entry buffers are kEntryBytes + 8 = 32 bytes, so text read back from the list may have at most
// 31 characters.
constexpr int kEntryBytes = 24;
// Values of the low word of CmdShowStylesBox's dialog result; others toggle the box.
constexpr LONG kShowOnly = 2, kHideOnly = 3;

HWND Box() { return PaneWindow(kChildStylesBox); }
HWND List() { return PaneWindow(kChildStylesList); }

// The style's name as a string.
void NameOf(const StyleRecord* s, char (&name)[sizeof(StyleRecord::name) + 1]) {
  // The record's name may fill its field without a terminator, so the copy is one byte longer and
  // ended here.
  std::memcpy(name, s->name, sizeof s->name);
  name[sizeof s->name] = 0;
}

bool Marked(const StyleRecord* s) { return !(s->flags & kStyleFromSheet); }

void InvalidateStyleName() {
  if (HWND pane = PaneWindow(kChildStyleName)) InvalidateRect(pane, nullptr, TRUE);
}

void SelectShownStyle() {
  // LocalSize gives 0 for a handle that is no longer valid, so a style already freed is not
  // dereferenced.
  if (!Selection.ShownStyle || !LocalSize(Selection.ShownStyle)) return;
  char name[sizeof(StyleRecord::name) + 1];
  NameOf(Rec<StyleRecord>(Selection.ShownStyle), name);
  SelectStylesBoxEntry(name);
}

void FocusFrame() {
  if (Frame.Window) SetFocus(Frame.Window);
}

// Shown is set even when the box has no window. The box is placed before it appears, and it is
// shown without activation, so the focus stays where it was.
void ShowBox(bool show) {
  StylesBox.Shown = show;
  HWND box = Box(), list = List();
  if (!box) return;
  if (show) {
    EnableWindow(box, TRUE);
    if (list) EnableWindow(list, TRUE);
    PlaceStylesBox(SWP_NOACTIVATE);
    ShowWindow(box, SW_SHOWNA);
    if (list) ShowWindow(list, SW_SHOWNA);
    SelectShownStyle();
  } else {
    if (list) ShowWindow(list, SW_HIDE);
    ShowWindow(box, SW_HIDE);
    if (list) EnableWindow(list, FALSE);
    EnableWindow(box, FALSE);
  }
}

// The first and last paragraph the selection restyles (the caret's alone
// without one); false when the range is not on the chain.
bool StyledRange(RecordHandle* first, RecordHandle* last) {
  const TextPosition& a = Selection.SelectionStart;
  const TextPosition& b = Selection.SelectionEnd;
  if (a.paragraph == b.paragraph && a.offset == b.offset) {
    *first = *last = Selection.CaretParagraph;
    return *first != kNoRecord;
  }
  *first = a.paragraph;
  *last = b.paragraph;
  if (*first == kNoRecord || *last == kNoRecord) return false;
  // An end at or before the last paragraph's start covers none of its text, so that paragraph is
  // left out: a selection from the third paragraph to the start of the sixth restyles the third to
  // fifth.
  if (*last != *first && b.offset <= ParagraphStartOffset(*last)) {
    // The paragraph before the end's, found on the chain from the start.
    RecordHandle before = *first;
    for (RecordHandle h = *first; h != kNoRecord && h != *last; h = NextParagraph(h)) before = h;
    *last = before;
  }
  return true;
}

// The pages composed again from the page before the first changed
// paragraph's, the shown page laid out and painted again.
void ReformatAfterStyleChange(RecordHandle first) {
  WORD page = 0;
  // A first changed paragraph on page 5 cuts the table to 4; on page 1, or when its page is not
  // found, everything is composed again.
  if (PageOfPosition(first, 0, &page) == 1 && page > 1)
    TruncatePageTable(WORD(page - 1));
  else
    TruncatePageTable(0);
  ReformatAndRepaint();
}

}  // namespace

// The columns are fixed: three for the key, one for the mark, then the name padded to 13. Key 9
// with an unmarked "Body" gives "F9", two blanks and the padded name. GetEntryStyleName relies on
// the name starting at the fifth character.
void FormatStylesBoxEntry(char* out, int size, const char* name, BYTE functionKey, bool mark) {
  char key[8];
  if (functionKey)
    std::snprintf(key, sizeof key, "F%-2d", functionKey);
  else
    std::strcpy(key, "   ");
  std::snprintf(out, std::size_t(size), "%s%c%-13s", key, mark ? char(kMark) : ' ', name);
}

void FormatStyleLabel(char* out, int size, const char* name, bool mark) {
  std::snprintf(out, std::size_t(size), "%s%s", mark ? "\xB7" : "", name);
}

// Skips the key and mark columns and cuts the padding off in place, so the entry is changed and
// the result points into it. Text shorter than four characters gives an empty name.
char* GetEntryStyleName(char* entry) {
  if (std::strlen(entry) < 4) return entry + std::strlen(entry);
  char* name = entry + 4;
  for (std::size_t n = std::strlen(name); n > 0 && name[n - 1] == ' '; --n) name[n - 1] = 0;
  return name;
}

// Returns 0 both for the first entry and when nothing matches, so SelectStylesBoxEntry falls back
// to the first entry for an unknown name.
int FindStylesBoxEntry(const char* name) {
  HWND list = List();
  if (!list) return 0;
  int count = int(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char entry[kEntryBytes + 8] = "";
    // LB_GETTEXT takes no buffer size, so the length is asked first and an entry that would not
    // fit is skipped.
    if (SendMessage(list, LB_GETTEXTLEN, WPARAM(i), 0) >= LRESULT(sizeof entry)) continue;
    SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(entry));
    if (std::strcmp(GetEntryStyleName(entry), name) == 0) return i;
  }
  return 0;
}

void SelectStylesBoxEntry(const char* name) {
  if (HWND list = List()) SendMessage(list, LB_SETCURSEL, WPARAM(FindStylesBoxEntry(name)), 0);
}

// Goes by the entry's name and not its index, so the list's order need not match
// Document.StyleList. Gives 0 without a list or a selection.
HLOCAL GetSelectedStylesBoxStyle() {
  HWND list = List();
  if (!list) return 0;
  int at = int(SendMessage(list, LB_GETCURSEL, 0, 0));
  if (at < 0 || SendMessage(list, LB_GETTEXTLEN, WPARAM(at), 0) >= kEntryBytes + 8) return 0;
  char entry[kEntryBytes + 8] = "";
  SendMessage(list, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(entry));
  return FindStyle(GetEntryStyleName(entry));
}

HLOCAL FindStyleByKey(WORD key) {
  BYTE wanted = BYTE(key);
  // 0 marks a style without a function key; searching for it would return the first such style.
  if (!wanted) return 0;
  for (HLOCAL h = Document.StyleList; h; h = Rec<StyleRecord>(h)->next)
    if (Rec<StyleRecord>(h)->functionKey == wanted) return h;
  return 0;
}

void FillStylesBox() {
  HWND list = List();
  if (!list) return;
  // Painted once when filled, not after every entry.
  LONG style = GetWindowLong(list, GWL_STYLE);
  SetWindowLong(list, GWL_STYLE, style | LBS_NOREDRAW);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  // The first style is shown unless one carries the default style's name.
  HLOCAL shown = Document.StyleList;
  for (HLOCAL h = Document.StyleList; h; h = Rec<StyleRecord>(h)->next) {
    const StyleRecord* s = Rec<StyleRecord>(h);
    char name[sizeof(StyleRecord::name) + 1], entry[kEntryBytes + 8];
    NameOf(s, name);
    FormatStylesBoxEntry(entry, sizeof entry, name, s->functionKey, Marked(s));
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    if (std::strcmp(name, DefaultNames.DefaultStyleName) == 0) shown = h;
  }
  SetWindowLong(list, GWL_STYLE, style);
  InvalidateRect(list, nullptr, TRUE);
  // The shown style is set first because SelectShownStyle takes the entry's name from it.
  SetShownStyle(shown);
  SelectShownStyle();
  char caption[80];
  if (Document.StyleSheetName[0])
    lstrcpyn(caption, Document.StyleSheetName, sizeof caption);
  else
    LoadResString(kStrStyles, caption, sizeof caption);
  if (HWND box = Box()) SetWindowText(box, caption);
  InvalidateStyleName();
}

// Stores the box's outer height, cut to a multiple of the text height: 205 with lines of 16
// becomes 192. Without a frame window the text height stays 0 and the height is kept as given.
void FitStylesBoxHeight(int height) {
  int character = 0;
  if (Frame.Window) {
    HDC dc = GetDC(Frame.Window);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    ReleaseDC(Frame.Window, dc);
    character = tm.tmHeight;
  }
  // Whole lines of the list, once there is room for one.
  if (character > 0 && height > GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + character)
    height -= height % character;
  PaneLayout.StylesH = height;
}

// The caller's flags decide what moves: WM_SIZE passes SWP_NOMOVE, so the box stays where the user
// has it while its height is corrected. The list is then stretched over the client area.
void PlaceStylesBox(UINT flags) {
  HWND box = Box();
  if (!box) return;
  // Where the layout puts it, as large as it was made or sized.
  const PaneRect& r = PaneLayout.StylesBox;
  SetWindowPos(box, 0, r.x, r.y, PaneLayout.StylesW, PaneLayout.StylesH, flags | SWP_NOZORDER);
  if (HWND list = List()) {
    RECT client;
    GetClientRect(box, &client);
    SetWindowPos(list, 0, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void ApplyChosenStyle(bool byKey, WORD key) {
  // Virtual key codes start at 112 for F1, so subtracting 111 gives the key's number: 120 becomes
  // 9.
  HLOCAL style = byKey ? FindStyleByKey(WORD(key - 111)) : GetSelectedStylesBoxStyle();
  if (style) ApplyStyleToParagraphs(style);
}

// Applies the style to every paragraph StyledRange gives. A style of 0 changes no paragraph, but
// still returns the focus to the frame and closes a box opened for one choice.
void ApplyStyleToParagraphs(HLOCAL style) {
  if (style) {
    // When no paragraph can be made, the style is still displayed as the current one; setting it
    // to 0 then skips the change below but not the closing step at the end.
    if (Selection.CaretParagraph == kNoRecord && !EnsureParagraph()) {
      FocusFrame();
      SetShownStyle(style);
      SelectShownStyle();
      InvalidateStyleName();
      style = 0;
    }
  } else {
    FocusFrame();
  }
  RecordHandle first = kNoRecord, last = kNoRecord;
  if (style && StyledRange(&first, &last)) {
    // An undo level is started before and after the loop, so the whole selection is undone in one
    // step, apart from the edits around it.
    StartNewUndoLevel();
    bool changed = false;
    // Bounded by the chain's end: a range end not on it stops there.
    for (RecordHandle h = first; h != kNoRecord;) {
      ParagraphRecord* p = LockParagraph(h);
      if (!p) break;
      // Read while the paragraph is locked, because the record is unlocked before the loop moves
      // on.
      RecordHandle next = p->next;
      // With kParaStyleAtom set, the style field holds an atom and not a style handle, so equal
      // numbers would mean nothing and the paragraph is always changed. Paragraphs that already
      // have the style get no undo record.
      if ((p->flags & kParaStyleAtom) || p->style != WORD(style)) {
        RecordUndo(kKindStyle, h, 0, h, 0, p->style);
        if (p->flags & kParaStyleAtom) DeleteAtom(p->style);
        p->flags &= BYTE(~kParaStyleAtom);
        p->style = WORD(style);
        UnlockParagraph(h, true);
        changed = true;
      } else {
        UnlockParagraph(h, false);
      }
      if (h == last) break;
      h = next;
    }
    StartNewUndoLevel();
    if (changed) {
      MarkDocumentModified();
      if (LayoutViewShown() && View.LayoutWindow) ReformatAfterStyleChange(first);
    }
    FocusFrame();
    RecordHandle caret = Selection.CaretParagraph;
    // The caret may stand outside the changed range, for instance at the start of a paragraph
    // StyledRange left out; then that paragraph's own style is shown, not the one applied.
    SetShownStyle(caret != first && caret != last && caret != kNoRecord ? ParagraphStyle(caret) : style);
    SelectShownStyle();
    InvalidateStyleName();
  }
  if (StylesBox.ShownForChoice) {
    StylesBox.ShownForChoice = false;
    ShowBox(false);
    if (LayoutViewShown() && View.LayoutWindow) UpdateWindow(View.LayoutWindow);
  }
}

// Toggles the box, unless a result with a zero high word asks for showing (2) or hiding (3). The
// result is passed back unchanged.
LONG CmdShowStylesBox(HINSTANCE, HWND, WORD, LPARAM, LONG dialogResult) {
  bool show = !StylesBox.Shown;
  if (HIWORD(dialogResult) == 0) {
    if (LOWORD(dialogResult) == kShowOnly) show = true;
    if (LOWORD(dialogResult) == kHideOnly) show = false;
  }
  ShowBox(show);
  return dialogResult;
}

LONG CmdSelectStyle(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  // A hidden box is opened for one choice and closes after it; a box already visible stays. The
  // focus is set after ShowBox, since a disabled list cannot take it.
  if (!StylesBox.Shown) {
    StylesBox.ShownForChoice = true;
    ShowBox(true);
  } else {
    StylesBox.ShownForChoice = false;
  }
  if (HWND list = List()) SetFocus(list);
  return 1;
}

LRESULT TAGBOXPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      // The size the user gave it is kept, cut to whole lines.
      RECT window;
      GetWindowRect(hwnd, &window);
      PaneLayout.StylesW = window.right - window.left;
      FitStylesBoxHeight(window.bottom - window.top);
      // Correcting the height resizes the box and brings another WM_SIZE. By then the height is a
      // whole multiple, so that pass goes on to the list and the resizing ends.
      if (PaneLayout.StylesH != window.bottom - window.top) {
        PlaceStylesBox(SWP_NOMOVE | SWP_NOACTIVATE);
        return 0;
      }
      HWND list = List();
      if (!list) break;
      RECT client;
      GetClientRect(hwnd, &client);
      SetWindowPos(list, 0, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
      int count = int(SendMessage(list, LB_GETCOUNT, 0, 0));
      RECT entry{};
      if (count > 0 && SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&entry)) != LB_ERR) {
        int height = entry.bottom - entry.top;
        if (height <= 0) break;
        // With 10 entries, room for 6 and the top at 7, only three would show; the top moves back
        // to 4 so the list is filled.
        int fit = client.bottom / height;
        int top = int(SendMessage(list, LB_GETTOPINDEX, 0, 0));
        // More room than entries: the list starts at its first.
        if (top + fit > count) SendMessage(list, LB_SETTOPINDEX, WPARAM(count - fit > 0 ? count - fit : 0), 0);
      }
      return 0;
    }
    case WM_COMMAND:
      // In help mode the list changes nothing: the shown style's entry is
      // selected again and the box's help asked for.
      if (LOWORD(wParam) == kChildStylesList && (Shown.ViewMode & kViewModeHelp)) {
        // The focus coming to the list says nothing yet: the click's
        // selection change does.
        if (CommandNotification(lParam) != LBN_SELCHANGE && CommandNotification(lParam) != LBN_DBLCLK) return 0;
        SelectShownStyle();
        RequestHelp(kStylesBoxHelpContext, true, kHelpShowContext);
        if (Frame.Window) SetFocus(Frame.Window);
        return 0;
      }
      // Moving through the list by keyboard also raises LBN_SELCHANGE; KeyInList keeps it from
      // restyling the text at each step.
      if (LOWORD(wParam) == kChildStylesList && CommandNotification(lParam) == LBN_SELCHANGE && !StylesBox.KeyInList)
        ApplyChosenStyle(false, 0);
      // A double-click asks for Modify Styles where the Format menu has it.
      if (LOWORD(wParam) == kChildStylesList && CommandNotification(lParam) == LBN_DBLCLK) {
        CommandState query[2];
        FillCommandState(query, {kCmdModifyStyles});
        FormatCommandState(query);
        // Posted and not sent, so the list finishes handling its double-click before the command
        // runs.
        if (query[0].enabled && Frame.Window) PostMessage(Frame.Window, WM_COMMAND, kCmdModifyStyles, 0);
      }
      return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself, hence the mask. Closing only hides
      // the box, and returning here keeps DefWindowProc from destroying it.
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        ShowBox(false);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      if (LayoutViewShown()) CommitRulerEdit();
      break;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT StylesListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS: StylesBox.KeyInList = false; break;
    // From here on selection changes only browse; Enter or Space in WM_CHAR applies the entry. A
    // click or a new focus switches back.
    case WM_KEYDOWN: StylesBox.KeyInList = true; break;
    case WM_LBUTTONDOWN:
      // A click chooses: its selection change applies.
      StylesBox.KeyInList = false;
      if (LayoutViewShown()) CommitRulerEdit();
      break;
    case WM_CHAR:
      if (wParam == VK_RETURN || wParam == VK_SPACE) {
        ApplyChosenStyle(false, 0);
      } else if (wParam == VK_ESCAPE) {
        // Escape applies nothing: the focus returns to the frame, and the box is hidden only if it
        // was opened for this choice.
        FocusFrame();
        if (StylesBox.ShownForChoice) {
          StylesBox.ShownForChoice = false;
          ShowBox(false);
        }
        return 0;
      }
      break;
    default: break;
  }
  // Messages not finished above go on to the list's earlier procedure, which does its own
  // selecting and scrolling.
  return StylesBox.ListProc ? CallWindowProc(StylesBox.ListProc, hwnd, message, wParam, lParam)
                            : DefWindowProc(hwnd, message, wParam, lParam);
}
