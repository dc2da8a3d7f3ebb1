// The context editor: typing, deleting and pasting in the text ring while
// an interactive check waits on a problem. Typed and pasted characters go
// in in the format's escapes beside the codes, never inside them, and a
// document whose paragraphs must not change refuses paragraph edits.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "driver.h"
#include "platform/clipboard.h"
#include "platform/memory.h"
#include "sntw.h"

// Edits the text in the ring in place, and turns keys, mouse positions and clipboard text into
// those edits. Cells are addressed by an index from 0 up to the end of the context, and hidden
// code cells share that index with visible text, so movement and selection have to step over them.
// Keys and pastes come down to a few insert and delete routines, which change the cells and then
// shift the caret, the sentence places and the highlight to match. Such a shift marks the display
// as changed, and the lines are laid out again before a cell is next turned into a line and
// column.
EditorState Editor;
void reset_editor() { Editor = EditorState{}; }

namespace {

constexpr int kClipboardMax = 512;

RingCell& Cell(int k) { return Ring.cells[std::size_t(ring_index(k))]; }
bool Hidden(int k) { return (Cell(k).flags & kHidden) != 0; }
bool IsLineEnd(int k) { return Cell(k).ch == '\n' || (Cell(k).flags & kLineEnd); }
// Pushed cells are counted in the ring but are not part of the editable text, so every edit and
// caret move stops before them.
int ContextEnd() { return std::max(0, Ring.count - Ring.pushedCount); }
int Format() { return Preferences.prefs.wp.format(); }
bool Revision() { return Preferences.prefs.wp.revisionProtocol != 0; }
// The name is a fixed-size field that may fill its array without a NUL, so its length is bounded
// by the array.
std::string ProcessorName() { return std::string(Preferences.prefs.wp.name, strnlen(Preferences.prefs.wp.name, sizeof Preferences.prefs.wp.name)); }

void Refuse(const char* text, bool named = false) {
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, text, ProcessorName().c_str());
  show_message(named ? buffer : text);
}

int VisibleCount() {
  int n = 0;
  for (int k = 0; k < ContextEnd(); ++k)
    if (!Hidden(k)) ++n;
  return n;
}
// Room for the visible text: the ring less what the parking keeps, less 8.
int EditLimit() { return std::min(kRingSize, Ring.parking) - 8; }

// The places behind a changed cell move with it.
void Moved(int k, int delta) {
  // Driver.at holds places counted from the start of the document, not ring indexes, so the cells
  // already flushed are added before comparing.
  std::int64_t place = Ring.flushedCells + k;
  for (int i = 0; i < Sentence.count; ++i)
    if (Driver.at[std::size_t(i)] >= place) Driver.at[std::size_t(i)] += delta;
  // An insertion at the caret pushes the caret along, while a deletion at the caret leaves it.
  // With two cells inserted at 5, a caret at 5 goes to 7.
  if (Editor.caret > k || (delta > 0 && Editor.caret == k)) Editor.caret = std::max(0, Editor.caret + delta);
  // The problem's highlight stays on its text.
  if (Advice.contextFrom > k || (delta > 0 && Advice.contextFrom == k)) Advice.contextFrom += delta;
  // The highlight's end moves just for changes strictly before it, so text inserted at the end of
  // the highlight stays outside it.
  if (Advice.contextTo > k) Advice.contextTo += delta;
  Advice.textChanged = true;
  Display.changed = true;
}

// Closes the gap by copying each later cell down one, pushed cells included. It leaves the caret
// and the sentence places alone, so the caller follows it with Moved.
void RemoveCell(int k) {
  for (int j = k; j + 1 < Ring.count; ++j) Cell(j) = Cell(j + 1);
  --Ring.count;
}

}  // namespace

bool end_of_line_sensitive() { return Revision() || Format() == 320 || Format() == 45; }

// Inserts one character and returns the index where it went, which may be lower than the k asked
// for, or -1 when nothing went in. The visible text and the whole ring have separate limits, since
// hidden codes fill the ring without adding to the visible count.
int insert_context_char(int k, std::uint8_t ch) {
  if (VisibleCount() >= EditLimit() || Ring.count >= kRingSize - 8) {
    show_message("Text edit buffer is full, cannot add more text");
    return -1;
  }
  // Typed text follows the last visible character, before hidden codes.
  while (k > 0 && Hidden(k - 1)) --k;
  // One character can take several cells when the format needs an escape, so the growth of the
  // ring tells how many to mark and to move by.
  int before = Ring.count;
  if (!insert_text(std::string(1, char(ch)), k)) return -1;
  int added = Ring.count - before;
  if (Revision())
    for (int j = k; j < k + added; ++j) Cell(j).flags |= kInserted;
  Moved(k, added);
  Editor.caret = k + added;
  return k;
}

// Puts the format's paragraph code in as a run of cells. For format 170 that is six cells, the
// five of "\par " joined and the last one marked as the line end, so the caret moves on by six and
// a later deletion can take the run as a whole.
bool insert_paragraph_end(int k) {
  const WordProcessorRecord& wp = Preferences.prefs.wp;
  std::string code = Format() == 170 ? std::string("\\par ") + char(0xB6) : std::string(wp.first_code());
  if (code.empty()) code = "\n";
  if (Ring.count + int(code.size()) >= kRingSize - 8) {
    show_message("Text edit buffer is full, cannot add more text");
    return false;
  }
  while (k > 0 && Hidden(k - 1)) --k;
  for (std::size_t i = 0; i < code.size(); ++i) {
    bool last = i + 1 == code.size();
    if (!insert_cell(std::uint8_t(code[i]), k + int(i), !last)) return false;
    Cell(k + int(i)).flags |= std::uint8_t(kInserted | (last ? kLineEnd : kJoined));
  }
  Moved(k, int(code.size()));
  Editor.caret = k + int(code.size());
  return true;
}

// Deletes the visible character at k, or the nearest visible one before it, along with the code
// cells joined to it. A protected line end returns false with no message, so callers that want to
// tell the user test for it first. With a six-cell paragraph code at 10 to 15, k = 15 gives first
// = 10 and the caret ends at 10.
bool delete_context_cell(int k) {
  if (k < 0 || k >= ContextEnd()) return false;
  while (k > 0 && Hidden(k)) --k;
  if (Hidden(k)) return false;
  if (IsLineEnd(k) && end_of_line_sensitive()) return false;
  // The code joined to it before it goes with it.
  int first = k;
  while (first > 0 && (Cell(first - 1).flags & kJoined)) --first;
  if (Cell(k).flags & kJoined)
    while (k + 1 < ContextEnd() && (Cell(k + 1).flags & kJoined)) ++k;
  int n = k - first + 1;
  // Runs from the back so that removing a cell does not shift those still to be visited.
  for (int j = k; j >= first; --j) {
    RingCell& c = Cell(j);
    // Under a revision protocol just the cells inserted during editing really leave the ring.
    // Original text stays, flagged deleted and hidden, and substitute cells are left as they are.
    if (!Revision() || (c.flags & kInserted)) {
      RemoveCell(j);
      Moved(j, -1);
    } else if (!(c.flags & kSubstitute)) {
      c.flags = std::uint8_t((c.flags | kDeleted | kHidden) & ~kInserted);
    }
  }
  Editor.caret = first;
  return n > 0;
}

int edit_cell(int kind, int k, std::uint8_t ch) {
  if (k < 0 || k > ContextEnd()) return -1;
  int was = k < ContextEnd() ? Cell(k).ch : -1;
  switch (kind) {
    case kEditInsert: return insert_context_char(k, ch) < 0 ? -1 : was;
    case kEditOverwrite:
      // A line end is never overwritten, as that would join two paragraphs. The test is repeated
      // after the hidden cells are skipped, because the skip can arrive at a line end.
      if (k >= ContextEnd() || IsLineEnd(k)) return -1;
      while (k < ContextEnd() && Hidden(k)) ++k;
      if (k >= ContextEnd() || IsLineEnd(k)) return -1;
      if (!delete_context_cell(k)) return -1;
      return insert_context_char(k, ch) < 0 ? -1 : was;
    case kEditDelete: return delete_context_cell(k) ? was : -1;
    default: return -1;
  }
}

bool delete_selection() {
  EditorState& e = Editor;
  if (!e.selectionShown) return false;
  int a = std::min(e.selectionStart, e.selectionEnd), b = std::max(e.selectionStart, e.selectionEnd);
  // The whole range is checked before anything is deleted, so a refusal leaves both the text and
  // the selection as they were.
  if (end_of_line_sensitive())
    for (int k = a; k < b; ++k)
      if (!Hidden(k) && IsLineEnd(k)) {
        Refuse("Unable to delete paragraphs or tables from %s documents", true);
        return false;
      }
  // Hidden cells are passed over here because delete_context_cell steps back from a hidden cell to
  // a visible one, which could lie before the selection.
  for (int k = b - 1; k >= a; --k)
    if (k < ContextEnd() && !Hidden(k)) delete_context_cell(k);
  e.selectionShown = false;
  e.caret = a;
  return true;
}

// Gives the visible characters of the selection, with one carriage return for each line end
// however many code cells it has. The ends are sorted first, since a drag in progress can have its
// start after its end.
std::string selection_text() {
  const EditorState& e = Editor;
  std::string text;
  if (!e.selectionShown) return text;
  int a = std::min(e.selectionStart, e.selectionEnd), b = std::max(e.selectionStart, e.selectionEnd);
  for (int k = a; k < b && k < ContextEnd(); ++k) {
    if (Hidden(k)) continue;
    text += IsLineEnd(k) ? '\r' : char(Cell(k).ch);
  }
  return text;
}

// The length and the opening of the clipboard are tested before it is emptied, so either refusal
// keeps what was there.
bool copy_selection() {
  std::string text = selection_text();
  if (int(text.size()) > kClipboardMax) {
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "Cannot put more than %d bytes of data on clipboard.", kClipboardMax);
    show_message(buffer);
    return false;
  }
  if (!OpenClipboard(0)) {
    show_message(load_message(5608));
    return false;
  }
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, DWORD(text.size() + 1));
  char* p = h ? static_cast<char*>(GlobalLock(h)) : nullptr;
  bool ok = p != nullptr;
  if (!ok) show_message(load_message(5606));
  if (p) {
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    // After a successful call the memory belongs to the clipboard and must not be freed or written
    // here.
    ok = SetClipboardData(CF_TEXT, h) != 0;
    if (!ok) show_message(load_message(5607));
  }
  if (!CloseClipboard()) show_message(load_message(5610));
  // This comes after CloseClipboard because refreshing the window opens the clipboard again to
  // read it.
  if (ok) update_clipboard_window();
  return ok;
}

// Puts text in at the caret, replacing a shown selection. Both size tests come before the
// selection is deleted, so a paste that is too long loses nothing, and the selected text still
// counts towards the limit. If an insertion fails midway, the characters already put in remain.
bool paste_text(std::string_view text) {
  // A paste takes text only: it ends at a NUL, and control bytes other
  // than the line ends go in as blanks.
  if (std::size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  if (int(text.size()) > kClipboardMax) {
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "More than %d bytes of data on clipboard.", kClipboardMax);
    show_message(buffer);
    return false;
  }
  if (VisibleCount() + int(text.size()) >= EditLimit()) {
    show_message(load_message(5611));
    return false;
  }
  if (Editor.selectionShown && !delete_selection()) return false;
  // Documents whose paragraphs must not change take line ends as blanks.
  bool blanks = Revision() || Format() == 320 || Format() == 45;
  bool dropped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      // A CR LF pair is one line end. In a protected document "a\r\nb" therefore becomes "a b"
      // with a single blank.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (blanks) {
        dropped = true;
        // Each insertion moves the caret past what it added, so passing the caret again keeps the
        // pasted characters in order.
        if (insert_context_char(Editor.caret, ' ') < 0) return false;
      } else if (!insert_paragraph_end(Editor.caret)) {
        return false;
      }
      continue;
    }
    if (c < 32 || c == 127) c = ' ';
    if (insert_context_char(Editor.caret, c) < 0) return false;
  }
  if (dropped) show_message(load_message(5612));
  return true;
}

// Returns true when a data block could be locked, even if its text is empty. The text is copied
// before the clipboard is closed, because the handle belongs to the clipboard.
bool read_clipboard_text(std::string& text) {
  text.clear();
  if (!OpenClipboard(0)) {
    show_message(load_message(5601));
    return false;
  }
  UINT own = RegisterClipboardFormat("ABCD");
  HANDLE h = own && IsClipboardFormatAvailable(own) ? GetClipboardData(own) : GetClipboardData(CF_TEXT);
  const char* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
  if (p) {
    // The block's size bounds the search for the NUL, so data without a terminator is not read
    // past its end.
    text.assign(p, strnlen(p, std::size_t(GlobalSize(h))));
    GlobalUnlock(h);
  }
  if (!CloseClipboard()) show_message(load_message(5605));
  return p != nullptr;
}

bool paste_clipboard() {
  std::string text;
  if (!read_clipboard_text(text)) return false;
  return paste_text(text);
}

// Breaks text at line ends, and at the first blank once a line has reached the width, dropping
// that blank. Words are never split, so a line can exceed the width: at width 10, "hello brave new
// world" gives "hello brave" and "new world". A final line end adds no empty line.
std::vector<std::string> clipboard_lines(std::string_view text, int width) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
    } else if (c == ' ' && int(line.size()) >= width) {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

namespace {

// The clipboard window's text read again; false when there is none.
bool FillClipboardWindow() {
  std::string text;
  bool any = read_clipboard_text(text);
  // A failed read leaves the text empty, so the window goes blank and does not keep showing old
  // contents.
  Editor.clipboardText = text;
  if (Shell.clipboard) tk_invalidate(Shell.clipboard);
  return any;
}

}  // namespace

void toggle_clipboard_window() {
  if (Shell.clipboard) {
    tk_close_window(Shell.clipboard);
    Shell.clipboard = 0;
    return;
  }
  std::string text;
  // The clipboard is read before the window is built, so no window opens when there is nothing to
  // show.
  if (!read_clipboard_text(text)) {
    show_message(load_message(5602));
    return;
  }
  Shell.clipboard = build_window(kClipboardWindow);
  if (!Shell.clipboard) return;
  tk_bring_to_front(Shell.clipboard);
  FillClipboardWindow();
}

void update_clipboard_window() {
  if (Shell.clipboard) FillClipboardWindow();
}

void draw_clipboard_window(TkWin win) {
  TkTools saved = tk_get_tools(win);
  TkTools tools = saved;
  const ColorScheme& c = color_scheme_colors(color_scheme());
  tools.back = tools.brush = c.background;
  tools.fore = c.text;
  tk_set_tools(win, tools);
  RECT client = tk_client_rect(win);
  tk_fill_rect(win, client);
  int y = 0;
  for (const std::string& line : clipboard_lines(Editor.clipboardText, Display.width)) {
    if (y >= client.bottom) break;
    tk_draw_text(win, Grid.columnWidth, y, line.c_str());
    y += Grid.rowHeight;
  }
  tk_set_tools(win, saved);
}

// Carries out one key and returns false when it was refused or had no effect to make. The delete
// and Enter cases test for protected paragraphs themselves, because the user must get a message
// that the lower routines do not give.
bool context_key(int key, bool control) {
  EditorState& e = Editor;
  int end = ContextEnd();
  // Moves one visible cell: with cells 3 and 4 hidden, a step left from 5 goes to 2. It also drops
  // the selection.
  auto moveBy = [&](int step) {
    int k = e.caret;
    do k += step;
    while (k > 0 && k < end && Hidden(k));
    e.caret = std::clamp(k, 0, end);
    e.selectionShown = false;
  };
  if (key == kKeyBackspace || (key >= 32 && key <= 255 && key != kKeyDelete)) e.lastEdit = key == kKeyBackspace ? kEditBackspace : kEditTyping;
  switch (key) {
    case kKeyBackspace:
      if (e.selectionShown) return delete_selection();
      // In overtype mode Backspace just moves left, so the text keeps its length.
      if (Shell.overtype) {
        moveBy(-1);
        return true;
      }
      if (e.caret == 0) return false;
      {
        int k = e.caret - 1;
        while (k > 0 && Hidden(k)) --k;
        if (IsLineEnd(k) && end_of_line_sensitive()) {
          Refuse("Unable to delete paragraphs from %s documents.", true);
          return false;
        }
        return delete_context_cell(k);
      }
    case kKeyTab: show_message("Unable to insert tabs into this text."); return false;
    case kKeyEnter:
      if (end_of_line_sensitive()) {
        Refuse("Unable to insert carriage returns into %s documents.", true);
        return false;
      }
      if (Shell.overtype) return false;
      return insert_paragraph_end(e.caret);
    case kKeyDelete:
      if (e.selectionShown) return delete_selection();
      if (e.caret >= end) {
        show_message("You are at the end of the context.  There's nothing to delete.");
        return false;
      }
      if (Shell.overtype) return false;
      {
        int k = e.caret;
        while (k < end && Hidden(k)) ++k;
        if (k >= end) return false;
        if (IsLineEnd(k) && end_of_line_sensitive()) {
          Refuse("Unable to delete paragraphs from %s documents.", true);
          return false;
        }
        return delete_context_cell(k);
      }
    case kKeyInsert: Shell.overtype = !Shell.overtype; return true;
    case kKeyLeft:
    case kKeyRight: {
      int step = key == kKeyLeft ? -1 : +1;
      if (control) {
        e.caret = word_move(e.caret, step);
        e.selectionShown = false;
      } else {
        moveBy(step);
      }
      show_caret_line();
      return true;
    }
    case kKeyUp:
    case kKeyDown: {
      e.selectionShown = false;
      CellPlace at = cell_place(e.caret);
      int line = at.line + (key == kKeyUp ? -1 : +1);
      // The last line is taken from the end of the context, which counts the empty line after a
      // final line end, so the caret can go down to it.
      if (line < 0 || line > cell_place(end).line) return true;
      e.caret = cell_at_column(line, at.column);
      show_caret_line();
      return true;
    }
    case kKeyHome:
    case kKeyEnd: {
      e.selectionShown = false;
      bool home = key == kKeyHome;
      if (control) {
        e.caret = home ? 0 : end;
        if (home) Display.top = 0;
      } else {
        // No line can have kRingSize visible cells, so that column means the end of the line.
        e.caret = cell_at_column(cell_place(e.caret).line, home ? 0 : kRingSize);
      }
      show_caret_line();
      return true;
    }
    case kKeyPageUp:
    case kKeyPageDown:
      // The view moves by a page; the caret keeps its place in the text.
      e.selectionShown = false;
      scroll_context(key == kKeyPageUp ? kScrollPageUp : kScrollPageDown, 0);
      return true;
    default: break;
  }
  if (key < 32 || key > 255) return false;
  if (Shell.overtype) {
    if (e.caret >= end) return false;
    if (edit_cell(kEditOverwrite, e.caret, std::uint8_t(key)) < 0) return false;
    return true;
  }
  if (Format() == 45) {
    // An empty line of a native document takes no text.
    bool lineStart = e.caret == 0 || IsLineEnd(e.caret - 1);
    if (lineStart && (e.caret >= end || IsLineEnd(e.caret))) {
      Refuse("Cannot insert text on a blank line in %s documents.", true);
      return false;
    }
  }
  return insert_context_char(e.caret, std::uint8_t(key)) >= 0;
}

// Finds the display line and the visible column of a cell. With a line starting at 10 and cells 12
// and 13 hidden, cell 16 is in column 4, because cells 10, 11, 14 and 15 come before it.
CellPlace cell_place(int k) {
  DisplayState& d = Display;
  if (d.changed) layout_context_lines(false, 0);
  int count = int(d.lines.size());
  for (int n = 0; n < count; ++n) {
    const ContextLine& line = d.lines[std::size_t(n)];
    int end = line.first + line.cells;
    if (k >= end && n + 1 < count) continue;
    // Past the last line: on the line after it when it ends a paragraph.
    if (k >= end && line.lineEnd) return {n + 1, 0};
    CellPlace at{n, 0};
    for (int j = line.first; j < std::min(k, end); ++j)
      if (!Hidden(j)) ++at.column;
    return at;
  }
  return {};
}

// The reverse of cell_place, stopping at a line end if the column lies beyond it. It does not lay
// the lines out itself, so a caller must do that first, directly or through cell_place.
int cell_at_column(int n, int column) {
  const DisplayState& d = Display;
  int count = int(d.lines.size());
  if (n < 0 || count == 0) return 0;
  if (n >= count) return ContextEnd();
  const ContextLine& line = d.lines[std::size_t(n)];
  int end = line.first + line.cells;
  for (int k = line.first, shown = 0; k < end; ++k) {
    if (Hidden(k)) continue;
    if (shown == column || IsLineEnd(k)) return k;
    ++shown;
  }
  if (n + 1 == count) return std::min(end, ContextEnd());
  // A line broken between words ends before its last character, so that
  // the caret stays on it.
  for (int k = end - 1; k > line.first; --k)
    if (!Hidden(k)) return k;
  return line.first;
}

void show_caret_line() {
  DisplayState& d = Display;
  int line = cell_place(Editor.caret).line;
  if (line < d.top) scroll_context(kScrollToLine, line);
  else if (line >= d.top + d.fit) scroll_context(kScrollToLine, line - d.fit + 1);
}

void place_caret() {
  TkWin win = Shell.check;
  if (!win) return;
  CellPlace at = cell_place(Editor.caret);
  int row = at.line - Display.top;
  if (row < 0 || row >= Display.fit) {
    tk_caret_move(win, -100, -100);  // scrolled out of the window
    return;
  }
  std::string text = context_line_text(at.line);
  // The text before the caret is measured, not counted in columns, so the caret lines up with the
  // drawn characters. One column width is the left margin.
  int x = Grid.columnWidth + tk_text_width(win, text.c_str(), std::min<int>(at.column, int(text.size())));
  tk_caret_move(win, x, row * Grid.rowHeight);
}

int context_cell_at(int x, int y) {
  DisplayState& d = Display;
  if (d.changed) layout_context_lines(false, 0);
  if (d.lines.empty()) return 0;
  // The clamp takes a point above or below the text to the first or last line, and the max keeps a
  // zero row height from being a divisor.
  int row = std::clamp(d.top + y / std::max(1, Grid.rowHeight), 0, int(d.lines.size()) - 1);
  int column = std::max(0, (x - Grid.columnWidth) / std::max(1, Grid.columnWidth));
  return std::min(cell_at_column(row, column), ContextEnd());
}

// Selects the word around k. Hidden cells count as part of a word, so a code in its middle does
// not split it. In "one two", k = 5 selects cells 4 up to but not including 7.
void select_word_at(int k) {
  EditorState& e = Editor;
  int end = ContextEnd();
  auto inWord = [&](int j) { return j >= 0 && j < end && (Hidden(j) || (!IsLineEnd(j) && Cell(j).ch != ' ')); };
  int a = k, b = k;
  while (inWord(a - 1)) --a;
  while (inWord(b)) ++b;
  e.selectionStart = a;
  e.selectionEnd = b;
  e.selectionShown = b > a;
  e.caret = a;
}

bool context_mouse(int kind, int x, int y) {
  EditorState& e = Editor;
  int k = context_cell_at(x, y);
  switch (kind) {
    case kMousePress:
      e.selectionShown = false;
      e.caret = e.selectionStart = e.selectionEnd = k;
      e.dragging = true;
      return true;
    case kMouseMove:
      if (!e.dragging) return false;
      e.selectionEnd = k;
      e.selectionShown = e.selectionEnd != e.selectionStart;
      return true;
    case kMouseRelease:
      if (!e.dragging) return false;
      e.dragging = false;
      e.selectionEnd = k;
      // Only the release puts the ends in order. While dragging, the start stays at the pressed
      // cell so that the pointer can cross it in either direction.
      if (e.selectionEnd < e.selectionStart) std::swap(e.selectionStart, e.selectionEnd);
      e.selectionShown = e.selectionEnd > e.selectionStart;
      e.caret = e.selectionStart;
      return true;
    case kMouseDouble: select_word_at(k); return true;
    default: return false;
  }
}

// Going right skips the rest of the word and then the blanks, and going left does the reverse, so
// both stop at a word's start. In "one two" a step right from 1 gives 4, and a step left from 4
// gives 0. Line ends count as blanks.
int word_move(int k, int step) {
  int end = ContextEnd();
  auto space = [&](int j) { return !Hidden(j) && (IsLineEnd(j) || Cell(j).ch == ' '); };
  if (step > 0) {
    while (k < end && !space(k)) ++k;
    while (k < end && (space(k) || Hidden(k))) ++k;
    return k;
  }
  while (k > 0 && (space(k - 1) || Hidden(k - 1))) --k;
  while (k > 0 && !space(k - 1)) --k;
  return k;
}

void refresh_clipboard_menus() {
  bool check = Shell.check != 0;
  bool writing = Shell.writingAllowed;
  bool text = false;
  // If the clipboard cannot be opened, text stays false and item 517 is greyed.
  if (OpenClipboard(0)) {
    text = IsClipboardFormatAvailable(CF_TEXT) != 0;
    CloseClipboard();
  }
  tk_menu_enable(517, writing && text && check);
  bool selected = check && Editor.selectionShown;
  tk_menu_enable(515, selected && writing);
  tk_menu_enable(516, selected);
  tk_menu_set_text(519, Shell.clipboard ? "Hide Clipboard" : "Show Clipboard");
  tk_menu_enable(521, check);
  tk_menu_check(521, Shell.overtype);
}

void refresh_undo_menu() {
  // No undo exists: the item names the last edit and stays grey.
  bool typed = Editor.lastEdit == kEditTyping || Editor.lastEdit == kEditBackspace;
  tk_menu_set_text(513, typed ? "Undo Typing" : "Can't Undo");
  tk_menu_enable(513, false);
}
