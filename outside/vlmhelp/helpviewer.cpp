// The help program's stand-in: one window that shows the topic the client
// asked for (title and text) above the index of every topic, a list to
// scroll and choose from. It runs as a task of the caller's process,
// started through the program launcher.
#include "vlmhelp/helpviewer.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/controls.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/program.h"
#include "platform/resource.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"

// A topic table feeds both parts of the window: its titles fill the index list and its texts are
// painted in the strip above. A request message or a choice in the list sets the context in this
// shared state, then renews the caption and marks the strip for repainting; the paint handler
// looks the topic up again from the context. The program entry builds window and list and fills
// the state last. Destroying the window clears the state, except for the count of starts, so the
// program can be started again.
HelpViewerState HelpViewer;

namespace {

// One line of the index. Its position in the table is also its line number in the list, which is
// how a selected line leads back to its context.
struct Topic {
  WORD context;
  const char* title;
  const char* text;
};

// The topics, by the contexts the word processor sends.
constexpr Topic kTopics[] = {
    {1, "The Page", "Click in the text to place the caret there; drag across text to select it."},
    {2, "Icon Bar", "Click an icon to give its command."},
    {4, "Styles Box", "Lists the document's styles; a click gives one to the selected paragraphs."},
    {5, "Style Name", "Shows the style of the paragraph the caret is in."},
    {6, "Vertical Scroll Bar", "Scrolls the page up and down."},
    {7, "Horizontal Scroll Bar", "Scrolls the page left and right."},
    {9, "Page Number", "Shows the number of the page in view."},
    {14, "Next Page", "Shows the next page."},
    {15, "Previous Page", "Shows the page before."},
    {23, "Status Line", "Shows where the caret is on the page."},
    {50, "Move", "Moves the window with the arrow keys; Enter ends the move."},
    {51, "Size", "Sizes the window with the arrow keys; Enter ends the sizing."},
    {52, "Maximize", "Makes the window fill the screen."},
    {53, "Minimize", "Reduces the window to an icon."},
    {54, "Close", "Closes the window; a changed document is asked about first."},
    {58, "Restore", "Gives the window its size before it was minimized or maximized."},
    {59, "Switch To", "Lists the running programs to switch to."},
    {101, "New", "Starts a new document on a style template."},
    {102, "Open", "Opens a document, or a text file as a document."},
    {103, "Save", "Saves the document under its name."},
    {104, "Save As", "Saves the document under a new name, as text or in the earlier format."},
    {105, "Revert to Last Save", "Throws away the changes made since the last save."},
    {108, "File Manager", "Starts the file manager on the document directory."},
    {135, "File Conversions", "Import and export of documents in other formats."},
    {160, "Footnotes", "Inserts, edits and sets the options of footnotes."},
    {161, "Notes", "Inserts and removes notes in the text."},
    {170, "Default Paths", "Sets the directories of documents and style templates."},
    {352, "Page Layout", "Sets the page size, margins, columns, headers and footers."},
    {355, "Tab Ruler", "Sets the tab stops and indents of the selected paragraphs."},
    {357, "Page Break", "Inserts or removes a hard page break."},
    {452, "Go To", "Goes to a page or to the next item of a kind."},
    {501, "Startup Defaults", "Sets the mode, view and panes the program starts with."},
    {502, "Default Template", "Chooses the style template of new documents."},
    {503, "Layout Mode Options", "Chooses what the layout view shows and its Working view level."},
    {505, "Backup Options", "Sets the timed save, the backup copy and its directory."},
    {506, "Speed Options", "Allows spell checking and replacing in draft mode."},
    {513, "Undo Levels", "Sets how many operations can be undone."},
    {551, "Help Index", "Press F1 for help on what is up; Shift+F1 and then a command for its help."},
    {552, "About", "Shows the release and the memory available."},
    {1005, "Out of Memory", "Close other programs or documents and try again."},
    {1011, "Not a Valid Directory", "Type the name of an existing directory, or leave the field empty."},
};

// Returns a pointer into the constant table, or null for a context without a topic; the contexts
// have gaps, so callers must expect null.
const Topic* FindTopic(WORD context) {
  for (const Topic& t : kTopics)
    if (t.context == context) return &t;
  return nullptr;
}

constexpr int kListId = 1;
constexpr int kMargin = 10;
constexpr int kLineHeight = 18;
// The topic shown stands above the index: a heading and a few lines.
constexpr int kTopicHeight = 5 * kLineHeight + 2 * kMargin;

// The list box's own procedure, kept when IndexListProc takes its place; the messages that one
// does not handle go on to it.
WNDPROC g_listProc = nullptr;

// Words laid out in lines no wider than the width, from y on.
int PaintWrapped(HDC dc, int x, int y, int width, const char* text) {
  std::string line;
  const char* p = text;
  while (*p) {
    const char* end = p;
    while (*end && *end != ' ') ++end;
    std::string word(p, end);
    std::string tried = line.empty() ? word : line + " " + word;
    // An empty line takes its word unmeasured, so a word wider than the width gets a line of its
    // own and the loop still moves on.
    if (!line.empty() && int(LOWORD(GetTextExtent(dc, tried.c_str(), int(tried.size())))) > width) {
      TextOut(dc, x, y, line.c_str(), int(line.size()));
      y += kLineHeight;
      line = word;
    } else {
      line = tried;
    }
    // Steps over the space after the word, but stays on the closing 0, which ends the loop.
    p = *end ? end + 1 : end;
  }
  // The loop draws a line only when a further word overflows it, so the last one is still waiting
  // here.
  if (!line.empty()) TextOut(dc, x, y, line.c_str(), int(line.size()));
  return y + kLineHeight;
}

void PaintTopic(HWND hwnd, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  int width = client.right - 2 * kMargin;
  int y = kMargin;
  // Context 0 means the index and is not looked up. That leaves three cases: a topic found, a
  // context without a topic, and the index.
  const Topic* topic = HelpViewer.Context ? FindTopic(HelpViewer.Context) : nullptr;
  if (topic) {
    TextOut(dc, kMargin, y, topic->title, int(std::strlen(topic->title)));
    // The text starts at 10 + 18 + 6 = 34. Four lines of 18 end at 106, inside the strip's 110; a
    // fifth would run under the list.
    PaintWrapped(dc, kMargin, y + kLineHeight + 6, width, topic->text);
  } else if (HelpViewer.Context) {
    char heading[64];
    std::snprintf(heading, sizeof heading, "No help topic for context %u.", unsigned(HelpViewer.Context));
    TextOut(dc, kMargin, y, heading, int(std::strlen(heading)));
  } else {
    TextOut(dc, kMargin, y, "Help Index", 10);
    PaintWrapped(dc, kMargin, y + kLineHeight + 6, width,
                 "Choose a topic below: double-click it, or select it and press Enter.");
  }
}

// Called after each change of the context: it sets the caption and has the strip repainted, while
// the list below keeps its picture.
void ShowTitle() {
  char title[96];
  const Topic* topic = HelpViewer.Context ? FindTopic(HelpViewer.Context) : nullptr;
  std::snprintf(title, sizeof title, "Velmora Help - %s", topic ? topic->title : HelpViewer.Context ? "Topic" : "Index");
  SetWindowText(HelpViewer.Window, title);
  RECT area{0, 0, 0, kTopicHeight};
  RECT client;
  GetClientRect(HelpViewer.Window, &client);
  area.right = client.right;
  // The background must be erased too: the text is drawn transparently, and the old topic would
  // show through the new one.
  InvalidateRect(HelpViewer.Window, &area, TRUE);
}

// The topic of an index line shown above the index.
void Choose(int line) {
  // With no line selected the list answers -1, which leaves the topic shown as it is.
  if (line < 0 || std::size_t(line) >= std::size(kTopics)) return;
  HelpViewer.Context = kTopics[line].context;
  ShowTitle();
}

void Show(WORD kind, WORD context) {
  HelpViewer.LastKind = kind;
  HelpViewer.Context = kind == 1 ? context : 0;
  ++HelpViewer.Requests;
  // The index keeps the topic asked for in view.
  int line = -1;
  for (std::size_t i = 0; i < std::size(kTopics); ++i)
    if (HelpViewer.Context && kTopics[i].context == HelpViewer.Context) line = int(i);
  // A line of -1, for the index or an unknown context, removes the selection; any other line is
  // scrolled into view.
  SendMessage(HelpViewer.List, LB_SETCURSEL, WPARAM(line), 0);
  ShowTitle();
}

// Enter in the index chooses the selected line, as a double click does.
LRESULT IndexListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The key is used up here and does not reach the list's own procedure.
  if (message == WM_KEYDOWN && wParam == VK_RETURN) {
    Choose(int(SendMessage(hwnd, LB_GETCURSEL, 0, 0)));
    return 0;
  }
  return CallWindowProc(g_listProc, hwnd, message, wParam, lParam);
}

LRESULT HelpWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kHelpViewerClient:
      HelpViewer.Client = HWND(wParam);
      return 0;
    case kHelpViewerRequest:
      Show(WORD(wParam), WORD(LPARAM_LONG(lParam)));
      return 0;
    case WM_SIZE: {
      // The list gets what the strip leaves: a client height of 300 gives 190, and one below 110
      // gives 0 instead of a negative height.
      int height = HIWORD(LPARAM_LONG(lParam)) - kTopicHeight;
      // The list is looked up by its id because the state's List is filled only at the end of the
      // entry, and sizes can arrive before that.
      if (HWND list = GetDlgItem(hwnd, kListId))
        MoveWindow(list, 0, kTopicHeight, LOWORD(LPARAM_LONG(lParam)), height > 0 ? height : 0, TRUE);
      return 0;
    }
    case WM_SETFOCUS:
      // The focus goes on to the list, so that the arrow keys and Enter work as soon as the window
      // is activated.
      if (HWND list = GetDlgItem(hwnd, kListId)) SetFocus(list);
      return 0;
    case WM_VSCROLL:
      // The wheel turned over the window scrolls its index.
      if (HWND list = GetDlgItem(hwnd, kListId)) SendMessage(list, WM_VSCROLL, wParam, 0);
      return 0;
    case WM_COMMAND:
      if (wParam == kListId && CommandNotification(lParam) == LBN_DBLCLK)
        Choose(int(SendMessage(CommandControl(lParam), LB_GETCURSEL, 0, 0)));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      SetBkMode(dc, TRANSPARENT);
      PaintTopic(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY: {
      // Both values are read before the reset wipes them: the task is needed for the exit call,
      // and the count of starts outlives the window.
      HINSTANCE task = HelpViewer.Task;
      int starts = HelpViewer.Starts;
      HelpViewer = HelpViewerState{};
      HelpViewer.Starts = starts;
      StandInExit(task, 0);
      return 0;
    }
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// Returns FALSE when a viewer window already exists or a window cannot be made; the state is
// filled only once both window and list stand.
BOOL HelpEntry(HINSTANCE task, LPCSTR, int show) {
  if (HelpViewer.Window && IsWindow(HelpViewer.Window)) return FALSE;
  RegisterControlClasses();
  WNDCLASS wc{};
  // The class may still be registered from an earlier start, and registering it twice would fail.
  if (!GetClassInfo(task, kHelpViewerClass, &wc)) {
    wc = WNDCLASS{};
    wc.lpfnWndProc = HelpWindowProc;
    wc.hInstance = task;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    wc.lpszClassName = kHelpViewerClass;
    if (!RegisterClass(&wc)) return FALSE;
  }
  HWND w = CreateWindow(kHelpViewerClass, "Velmora Help - Index", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, 460,
                        320, 0, 0, task, nullptr);
  if (!w) return FALSE;
  RECT client;
  GetClientRect(w, &client);
  // The index: every topic, scrolled when the window is too short for it.
  HWND list = CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | LBS_NOTIFY, 0,
                           kTopicHeight, client.right, client.bottom - kTopicHeight, w, HMENU(kListId), task, nullptr);
  if (!list) {
    DestroyWindow(w);
    return FALSE;
  }
  // The titles go in by table order and the list has no sorting style. With LBS_SORT the line
  // numbers would no longer match kTopics, and Choose and Show would pick wrong topics.
  for (const Topic& t : kTopics) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.title));
  // From here on Enter reaches IndexListProc first.
  g_listProc = SetWindowProc(list, &IndexListProc);
  HelpViewer.Task = task;
  HelpViewer.Window = w;
  HelpViewer.List = list;
  ++HelpViewer.Starts;
  // As 0 would mean hidden, it is taken as a normal show.
  ShowWindow(w, show ? show : SW_SHOWNORMAL);
  UpdateWindow(w);
  return TRUE;
}

}  // namespace

// Needs no running viewer, since it reads only the constant table; the title returned is not the
// caller's to free.
const char* HelpTopicTitle(WORD context) {
  const Topic* t = FindTopic(context);
  return t ? t->title : nullptr;
}

// Only makes the entry known to the launcher; the window comes when the program is started.
bool RegisterHelpViewer() { return RegisterStandInProgram(kHelpViewerProgram, HelpEntry); }
