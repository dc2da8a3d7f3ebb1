// The check window's screens: the context laid out in lines and drawn from
// the text ring, the check screen, scrolling, the progress window of the
// runs without interaction, and the parts-of-speech window with the tags
// of each token.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "driver.h"
#include "stats.h"

// Shared by layout, drawing and scrolling. draw_check_screen measures fit and width,
// layout_context_lines builds the lines from them, and top is the first line shown. Positions in
// the lines refer to ring cells, so they hold only while the ring's contents stay where they were
// at layout.
DisplayState Display;
void reset_display() { Display = DisplayState{}; }

namespace {

constexpr int kMaxLines = 150;
constexpr int kPosWidth = 71;
constexpr int kPosRows = 11;
constexpr std::uint8_t kPilcrow = 182;

const RingCell& Cell(int k) { return Ring.cells[std::size_t(ring_index(k))]; }
bool Hidden(const RingCell& c) { return (c.flags & kHidden) != 0; }
bool LineEnd(const RingCell& c) { return c.ch == '\n' || (c.flags & kLineEnd); }
bool Blank(const RingCell& c) { return c.ch == ' ' || c.ch == '\t'; }
// The cells of the text the check window shows: what the ring holds
// before the characters pushed back.
int ContextEnd() { return std::max(0, Ring.count - Ring.pushedCount); }

// A cell as the context shows it.
char Shown(const RingCell& c) {
  // Gives one character for one cell; InvertCells relies on this when it uses counts of visible
  // cells as lengths in the drawn text.
  std::uint8_t ch = c.ch;
  if (ch == 9 || ch == 13 || ch == 14 || ch == 31) return ' ';
  if (ch == 169 && Preferences.prefs.wp.format() == 39) return ' ';
  return char(ch);
}

}  // namespace

// Breaks the ring's text into lines word by word. The outer loop makes one line per pass, the next
// loop adds words to it, and the innermost reads one word with its closing blank or line end. A
// negative first starts at 0.
void layout_context_lines(bool printing, int first) {
  DisplayState& d = Display;
  d.lines.clear();
  d.tooMany = false;
  const int width = printing ? 70 : d.width;
  const int end = ContextEnd();
  int k = std::max(0, first);
  while (k < end) {
    // Reached with cells still left over, so tooMany is set only when text was really cut off.
    if (int(d.lines.size()) == kMaxLines) {
      d.tooMany = true;
      break;
    }
    ContextLine line{k, 0, 0, false};
    int words = 0;
    while (k < end && line.shown < width && !line.lineEnd) {
      int wordStart = k, wordShown = 0;
      bool ended = false;
      while (k < end) {
        const RingCell& c = Cell(k);
        // Advancing before the hidden test keeps hidden cells inside the line's cell range while
        // they add nothing to its shown width.
        ++k;
        if (Hidden(c)) continue;
        ++wordShown;
        if (LineEnd(c)) {
          ended = true;
          break;
        }
        if (Blank(c)) break;
        // A word longer than the line is cut at its width.
        if (words == 0 && line.shown + wordShown >= width) break;
      }
      // A word may run up to 8 characters past the width. At width 70 with 68 shown, a word of 10
      // gives 78 and stays; one of 11 gives 79 and moves to the next line.
      if (words > 0 && line.shown + wordShown > width + 8) {
        // Going back to the start of the word puts it whole on the next line. The test for words >
        // 0 ensures that this line has already taken something, so the layout always advances.
        k = wordStart;
        break;
      }
      line.shown += wordShown;
      line.lineEnd = ended;
      ++words;
    }
    line.cells = k - line.first;
    // With a width of zero or less no word is taken, and without this exit the outer loop would
    // never end.
    if (line.cells == 0) break;
    d.lines.push_back(line);
  }
  // The new layout may have fewer lines than the old one, so the scroll position is brought back
  // into range.
  d.top = std::clamp(d.top, 0, std::max(0, int(d.lines.size()) - d.fit));
  // Later window draws reuse these lines until changed is set again, so code that alters the text
  // must set it.
  d.changed = false;
}

// Reads the ring at the time of the call, leaving out hidden cells and showing a line end as a
// pilcrow. A number outside the layout gives an empty string.
std::string context_line_text(int n) {
  if (n < 0 || n >= int(Display.lines.size())) return {};
  const ContextLine& line = Display.lines[std::size_t(n)];
  std::string text;
  for (int k = line.first; k < line.first + line.cells; ++k) {
    const RingCell& c = Cell(k);
    if (Hidden(c)) continue;
    text += LineEnd(c) ? char(kPilcrow) : Shown(c);
  }
  return text;
}

// On paper every line is drawn from the first on, and printTop moves down so that the next printed
// part starts below. In the window at most fit lines are drawn, starting at top.
void draw_context(TkWin win, bool printing) {
  int height = printing ? Grid.lineHeight : Grid.rowHeight;
  int top = printing ? 0 : Display.top;
  int y = printing ? Display.printTop : 0;
  for (int n = top; n < int(Display.lines.size()); ++n, y += height) {
    if (!printing && n - top >= Display.fit) break;
    tk_draw_text(win, Grid.columnWidth, y, context_line_text(n).c_str());
  }
  if (printing) Display.printTop = y;
}

namespace {

// The cells from..to inverted where the check window shows them, line by
// line, measured on the text as drawn.
void InvertCells(TkWin win, int from, int to) {
  const DisplayState& d = Display;
  for (int n = d.top; n < int(d.lines.size()) && n - d.top < d.fit; ++n) {
    const ContextLine& line = d.lines[std::size_t(n)];
    // Cuts the range to this line. For cells 95 to 110 and a line covering 100 to 139, a is 100
    // and b is 110.
    int a = std::max(from, line.first), b = std::min(to, line.first + line.cells);
    if (a >= b) continue;
    int before = 0, inside = 0;
    // Counts visible cells only, since hidden ones have no place in the drawn text: a line from
    // 100 with cell 102 hidden and a at 105 gives before = 4.
    for (int k = line.first; k < b; ++k) {
      if (Hidden(Cell(k))) continue;
      if (k < a) ++before;
      else ++inside;
    }
    if (inside == 0) continue;
    std::string text = context_line_text(n);
    // Both edges are measured as text widths from the line's start and use the same one-column
    // indent as draw_context, so the inversion fits the letters even when they differ in width.
    int x = Grid.columnWidth + tk_text_width(win, text.c_str(), before);
    int right = Grid.columnWidth + tk_text_width(win, text.c_str(), before + inside);
    int y = (n - d.top) * Grid.rowHeight;
    tk_invert_rect(win, {x, y, right, y + Grid.rowHeight});
  }
}

}  // namespace

void draw_selection(TkWin win) {
  const EditorState& e = Editor;
  if (e.selectionShown) {
    // The selection's start can lie after its end, so the two are put in order first.
    InvertCells(win, std::min(e.selectionStart, e.selectionEnd), std::max(e.selectionStart, e.selectionEnd));
  } else if (Advice.highlight && Advice.contextTo > Advice.contextFrom) {
    // The problem is highlighted while no selection is shown.
    InvertCells(win, Advice.contextFrom, Advice.contextTo);
  }
}

// Draws the window or the printed page, always in the monochrome scheme. In the window the size is
// measured first, because both the layout and the scroll range depend on it. The drawing tools are
// restored at the end.
void draw_check_screen(TkWin win, bool printing) {
  TkTools saved = tk_get_tools(win);
  TkTools tools = saved;
  const ColorScheme& mono = color_scheme_colors(5);
  tools.back = tools.brush = mono.background;
  tools.fore = mono.text;
  tk_set_tools(win, tools);
  if (!printing) {
    RECT client = tk_client_rect(win);
    tk_fill_rect(win, client);
    // Both limits matter: the inner one avoids a division by zero while the row height is unset,
    // the outer keeps at least one line in a very low window.
    Display.fit = std::max(1, int(client.bottom - client.top) / std::max(1, Grid.rowHeight));
    int width = context_width(int(client.right - client.left) / std::max(1, Grid.columnWidth));
    // A new width makes the old line breaks wrong, so it forces a fresh layout below.
    if (width != Display.width) Display.changed = true;
    Display.width = width;
  } else {
    // A title box across 80 widths of "W", then the document and the date.
    int lh = Grid.lineHeight, top = Display.printTop;
    RECT box = {0, top, 80 * Grid.wideWidth, top + 2 * lh};
    tk_draw_rect(win, box);
    std::string title = load_message(320);
    tk_draw_text(win, (box.right - tk_text_width(win, title.c_str())) / 2, top + lh / 2, title.c_str());
    char line[160];
    std::snprintf(line, sizeof line, "%s         %s", Shell.inputName.c_str(), Display.printDate.substr(0, 16).c_str());
    tk_draw_text(win, 0, top + 3 * lh, line);
    // With a line height of 16 and top at 0, the box ends at 32, the document line is at 48 and
    // the text continues at 80.
    Display.printTop = top + 5 * lh;
  }
  if (Shell.checkState == 0 && Driver.pending) {
    // Printing lays the text out every time because its width differs from the window's.
    if (Display.changed || printing) layout_context_lines(printing, 0);
    draw_context(win, printing);
    if (!printing) {
      draw_selection(win);
      // Follows the layout, which sets the number of lines and may have moved top.
      tk_set_scroll(win, 0, std::max(0, int(Display.lines.size()) - Display.fit), Display.top);
      place_caret();
    }
  } else if (Shell.checkState == 1) {
    // In this state no context is drawn, only the closing message.
    int y = printing ? Display.printTop : 30;
    tk_draw_text(win, 50, y, " ****No additional errors in document****");
    if (printing) Display.printTop = y + 2 * Grid.lineHeight;
  }
  tk_set_tools(win, saved);
}

// Changes only the scroll position and draws nothing itself. With 12 lines and room for 10, top is
// held between 0 and 2.
void scroll_context(int kind, int amount) {
  DisplayState& d = Display;
  int last = std::max(0, int(d.lines.size()) - d.fit);
  switch (kind) {
    case kScrollLineUp: --d.top; break;
    case kScrollLineDown: ++d.top; break;
    // A page keeps one line of overlap: with 10 lines visible it moves 9, and with one visible it
    // still moves 1.
    case kScrollPageUp: d.top -= std::max(1, d.fit - 1); break;
    case kScrollPageDown: d.top += std::max(1, d.fit - 1); break;
    // Any other kind takes amount as the new first line itself, not as a distance.
    default: d.top = amount; break;
  }
  d.top = std::clamp(d.top, 0, last);
}

void draw_progress(TkWin win) {
  if (!win) return;
  ++Display.progressDraws;
  StatsPage page;
  std::string name = base_name(Shell.inputName).substr(0, 12);
  page.add(2, 2, "Proofreading:");
  page.add(22, 2, name);
  page.add(2, 4, "Sentences checked:");
  page.add(22, 4, std::to_string(long(DocumentTotals.sentences)));
  page.add(2, 6, "Problems marked:");
  page.add(22, 6, std::to_string(long(DocumentTotals.problemsMarked)));
  page.add(2, 8, "% Checked:");
  draw_page(win, page);
  RECT client = tk_client_rect(win);
  int left = 26 * Grid.columnWidth, right = std::max<int>(left, int(client.right) - 20);
  TkTools saved = tk_get_tools(win);
  TkTools bar = saved;
  bar.brush = color_scheme_colors(color_scheme()).highlight;
  tk_set_tools(win, bar);
  // Multiplying before dividing keeps the whole-number result exact enough: from 208 to 608 at 25
  // percent, the bar ends at 208 + 400 * 25 / 100 = 308.
  RECT r = {left, 7 * Grid.rowHeight, left + (right - left) * percent_read() / 100, 8 * Grid.rowHeight};
  tk_fill_rect(win, r);
  tk_set_tools(win, saved);
}

// The argument is not used; the figures come from the shared totals, and without a progress window
// the call does nothing.
void show_progress(int) { draw_progress(Shell.progress); }

const ColorScheme& color_scheme_colors(int scheme) {
  static const ColorScheme kSchemes[3] = {
      {RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0)},            // monochrome
      {RGB(255, 255, 255), RGB(0, 0, 128), RGB(0, 0, 0), RGB(128, 0, 0)},        // standard
      {RGB(255, 250, 235), RGB(96, 64, 128), RGB(48, 48, 64), RGB(0, 112, 112)},  // pastel
  };
  // Scheme 5 is monochrome and 7 pastel; any other number falls back to standard, so the index
  // stays within the table.
  int i = scheme == 5 ? 0 : scheme == 7 ? 2 : 1;
  return kSchemes[i];
}

std::string pos_tags_of_token(int token) {
  if (token < 0 || token >= Sentence.count) return {};
  int t = Sentence.tokens[std::size_t(token)].type;
  if (t > 0) {
    static const char* const kBits[] = {"n", "plural-n", "abrv", "v", "past", "past-p", "pres-p", "to-be",
                                        "adj", "adv", "pron", "prep", "conj", nullptr, "*"};
    std::string out = "<";
    // The table's order follows the type's bits, so entry b names bit b. A type with bits 0 and 3
    // set gives "<n,v>", and the bit with a null entry is passed over without a tag.
    for (int b = 0; b < 15; ++b)
      if ((t & (1 << b)) && kBits[b]) {
        if (out.size() > 1) out += ',';
        out += kBits[b];
      }
    return out + ">";
  }
  switch (t) {
    case 0: return "<?>";
    case -1: return "<ref-pron>";
    case -2: return "<poss-pron>";
    case -3: return "<ind-poss-pron>";
    case -7:
    case -8: return "<poss>";
    case -11:
    case -12: return "<modal>";
    case -13: return "<inf>";
    case -16: return "<art>";
    case -17: return "<abrv>";
    case -18: return "<adv+s>";
    case -105: return "<ignore>";
    case -109: return "<#>";
    case -111: return "<end-of-paragraph>";
    default: break;
  }
  // These codes get an empty tag, while a negative code not listed anywhere gives "<>".
  if (t == -100 || (t <= -102 && t >= -104) || t == -110 || (t <= -112 && t >= -119)) return {};
  return "<>";
}

// Returns rows in pairs, words above and their tags below. A token is padded to the same width in
// both rows, so the two stay in step.
std::vector<std::string> pos_rows() {
  std::vector<std::string> rows;
  std::string upper, lower;
  auto flush = [&] {
    rows.push_back(upper);
    rows.push_back(lower);
    upper.clear();
    lower.clear();
  };
  for (int i = 0; i < Sentence.count && int(rows.size()) < kPosRows; ++i) {
    std::string word = Sentence.text_of(i);
    // The cast matters where char is signed: accented letters would otherwise be negative and
    // count as unprintable.
    bool printable = std::any_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) > 32; });
    if (!printable) word = " ";
    std::string tags = pos_tags_of_token(i);
    // The longer of word and tags sets the column, plus one for a gap: "of" over "<prep>" takes 7
    // characters.
    std::size_t w = std::max(word.size(), tags.size()) + 1;
    word.resize(w, ' ');
    tags.resize(w, ' ');
    // Every pair of rows takes at least one token, cut at the row's width.
    if (!upper.empty() && upper.size() + w > std::size_t(kPosWidth)) flush();
    // The flush just above may have filled the window, in which case this token must not start
    // another pair.
    if (int(rows.size()) >= kPosRows) break;
    upper += word.substr(0, kPosWidth - upper.size());
    lower += tags.substr(0, kPosWidth - lower.size());
  }
  if (!upper.empty() && int(rows.size()) < kPosRows) flush();
  // Rows arrive two at a time, so 12 can gather against a limit of 11; the last pair then keeps
  // its words and loses its tags.
  if (int(rows.size()) > kPosRows) rows.resize(kPosRows);
  return rows;
}

void draw_pos_window(TkWin win, bool printing) {
  if (!win) return;
  TkTools saved = tk_get_tools(win);
  TkTools tools = saved;
  const ColorScheme& c = color_scheme_colors(printing ? 5 : color_scheme());
  tools.back = tools.brush = c.background;
  tk_set_tools(win, tools);
  int y = 0;
  if (printing) {
    y = Display.printTop;
    tk_draw_text(win, 0, y, load_message(300).c_str());
    y += 2 * Grid.lineHeight;
  } else {
    tk_fill_rect(win, tk_client_rect(win));
  }
  std::vector<std::string> rows = pos_rows();
  for (std::size_t r = 0; r < rows.size(); ++r, y += Grid.rowHeight) {
    // Relies on the pair order of pos_rows: even rows are words, odd rows are tags.
    tools.fore = r % 2 ? c.highlight : c.text;
    tk_set_tools(win, tools);
    tk_draw_text(win, Grid.columnWidth, y, rows[r].c_str());
  }
  if (printing) Display.printTop = y;
  tk_set_tools(win, saved);
}

namespace {

// A name of more than 12 characters is shown without its directory.
std::string ShortName(const std::string& name) { return name.size() > 12 ? base_name(name) : name; }

}  // namespace

StatsPage start_screen_page() {
  StatsPage page;
  const WordProcessorRecord& wp = Preferences.prefs.wp;
  const char* none = "Not specified.";
  bool document = Shell.documentSelected && !Shell.inputName.empty();
  std::string input = document ? ShortName(Shell.inputName) : none;
  // A named output file wins; otherwise the document's own name is shown, because the result is
  // saved under it. An unnamed output path is shown only when no document is selected.
  std::string saved = Shell.outputNamed ? base_name(Shell.outputName)
                      : document          ? ShortName(Shell.inputName)
                      : Shell.outputName.empty() ? none
                                                   : ShortName(Shell.outputName);
  std::string backup = "Default.";
  if (document) {
    std::string b = Shell.inputName;
    // The ".gbk" name applies when the output was not named separately and the extension could be
    // set. Otherwise the input file itself is shown as the backup.
    if (!Shell.outputNamed && set_extension(b, ".gbk")) backup = ShortName(b);
    else backup = ShortName(Shell.inputName);
  }
  page.add(23, 2, "VELMORA EDITION", true);
  page.add(15, 5, "Word Processor:");
  // The length is bounded by the array's size, so a name that fills it without a closing NUL is
  // still read correctly.
  page.add(35, 5, std::string(wp.name, strnlen(wp.name, sizeof wp.name)));
  page.add(15, 8, "Writing style:");
  page.add(35, 8, writing_style_name());
  page.add(15, 11, "Preferences:");
  const char* id = Preferences.prefs.idMessage;
  page.add(35, 11, std::string(id, strnlen(id, sizeof Preferences.prefs.idMessage)));
  page.add(15, 17, "File to Proofread:");
  page.add(35, 17, input);
  page.add(15, 20, "File Saved As:");
  page.add(35, 20, saved);
  page.add(15, 23, "Backup File:");
  page.add(35, 23, backup);
  return page;
}

void draw_start_screen(TkWin win) {
  if (!win || Shell.checkWindowOpen || Shell.displayMode == 5 || Shell.displayMode == 17) return;
  const ColorScheme& c = color_scheme_colors(color_scheme());
  TkTools saved = tk_get_tools(win);
  TkTools tools = saved;
  int cw = Grid.columnWidth, rh = Grid.rowHeight;
  // The boxes cover rows 3 to 13 and 15 to 25, framing the page's entries at rows 5, 8 and 11 and
  // at 17, 20 and 23.
  for (int top : {3, 15}) {
    RECT box = {9 * cw, top * rh, 71 * cw, (top + 11) * rh};
    // Filled before the box, which then covers all of it but a strip at the right and bottom.
    RECT shadow = {box.left + cw, box.top + rh / 3, box.right + cw, box.bottom + rh / 3};
    tools.brush = c.headings;
    tk_set_tools(win, tools);
    tk_fill_rect(win, shadow);
    tools.brush = c.background;
    tools.pen = c.headings;
    tk_set_tools(win, tools);
    tk_draw_round_rect(win, box, cw);
  }
  tools.fore = c.text;
  tools.back = c.background;
  tk_set_tools(win, tools);
  // The text must come after the boxes, whose fill would paint over it.
  for (const PageText& t : start_screen_page().texts) tk_draw_text(win, t.col * cw, t.row * rh, t.text.c_str());
  tk_set_tools(win, saved);
}

void draw_color_setup_screen(TkWin win) {
  if (!win || Shell.displayMode != 17) return;
  const ColorScheme& c = color_scheme_colors(color_scheme());
  TkTools saved = tk_get_tools(win);
  TkTools tools = saved;
  int cw = Grid.columnWidth, rh = Grid.rowHeight;
  tools.brush = tools.back = c.background;
  tk_set_tools(win, tools);
  // Stops at the top of the status line, which is left as it is.
  RECT screen = {0, 0, Grid.screen.right, Grid.status.top};
  tk_fill_rect(win, screen);
  // Each label in the colour it names: the background's on a strip of
  // the text colour, so that it shows.
  struct Label {
    int row;
    const char* text;
    COLORREF fore, back;
  } labels[] = {{5, "Background Color", c.background, c.text},
                {9, "Text Color For Major Headings", c.headings, c.background},
                {13, "Text Color For Text", c.text, c.background}};
  for (const Label& l : labels) {
    tools.fore = l.fore;
    tools.back = tools.brush = l.back;
    tk_set_tools(win, tools);
    // The strip starts one column before the text and is two columns wider than it, leaving a
    // margin of one column on both sides.
    RECT strip = {15 * cw, l.row * rh, 15 * cw + tk_text_width(win, l.text) + 2 * cw, (l.row + 1) * rh};
    tk_fill_rect(win, strip);
    tk_draw_text(win, 16 * cw, l.row * rh, l.text);
  }
  tk_set_tools(win, saved);
}
