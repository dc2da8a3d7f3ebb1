// The help program's stand-in: one window that shows the topic the client
// asked for (title and text), or the index of every topic. It runs as a
// task of the caller's process, started through the program launcher.
#include "vlmhelp/helpviewer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/program.h"
#include "platform/resource.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"

HelpViewerState HelpViewer;

namespace {

struct Topic {
  WORD context;
  const char* title;
  const char* text;
};

// The topics, by the contexts the word processor sends.
constexpr Topic kTopics[] = {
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

const Topic* FindTopic(WORD context) {
  for (const Topic& t : kTopics)
    if (t.context == context) return &t;
  return nullptr;
}

void PaintLines(HDC dc) {
  int y = 8;
  auto line = [&](const char* text) {
    TextOut(dc, 10, y, text, int(std::strlen(text)));
    y += 18;
  };
  if (HelpViewer.Context) {
    char heading[96];
    const Topic* topic = FindTopic(HelpViewer.Context);
    if (topic) {
      std::snprintf(heading, sizeof heading, "%s", topic->title);
      line(heading);
      y += 6;
      line(topic->text);
    } else {
      std::snprintf(heading, sizeof heading, "No help topic for context %u.", unsigned(HelpViewer.Context));
      line(heading);
    }
    return;
  }
  line("Help Index");
  y += 6;
  for (const Topic& t : kTopics) line(t.title);
}

void Show(WORD kind, WORD context) {
  HelpViewer.LastKind = kind;
  HelpViewer.Context = kind == 1 ? context : 0;
  ++HelpViewer.Requests;
  char title[96];
  const Topic* topic = HelpViewer.Context ? FindTopic(HelpViewer.Context) : nullptr;
  std::snprintf(title, sizeof title, "Velmora Help - %s", topic ? topic->title : HelpViewer.Context ? "Topic" : "Index");
  SetWindowText(HelpViewer.Window, title);
  InvalidateRect(HelpViewer.Window, nullptr, TRUE);
}

LRESULT HelpWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kHelpViewerClient:
      HelpViewer.Client = HWND(wParam);
      return 0;
    case kHelpViewerRequest:
      Show(WORD(wParam), WORD(LPARAM_LONG(lParam)));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      SetBkMode(dc, TRANSPARENT);
      PaintLines(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY: {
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

BOOL HelpEntry(HINSTANCE task, LPCSTR, int show) {
  if (HelpViewer.Window && IsWindow(HelpViewer.Window)) return FALSE;
  WNDCLASS wc{};
  if (!GetClassInfo(task, kHelpViewerClass, &wc)) {
    wc = WNDCLASS{};
    wc.lpfnWndProc = HelpWindowProc;
    wc.hInstance = task;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    wc.lpszClassName = kHelpViewerClass;
    if (!RegisterClass(&wc)) return FALSE;
  }
  HWND w = CreateWindow(kHelpViewerClass, "Velmora Help - Index", WS_OVERLAPPEDWINDOW, 40, 40, 460, 320, 0, 0, task,
                        nullptr);
  if (!w) return FALSE;
  HelpViewer.Task = task;
  HelpViewer.Window = w;
  ++HelpViewer.Starts;
  ShowWindow(w, show ? show : SW_SHOWNORMAL);
  UpdateWindow(w);
  return TRUE;
}

}  // namespace

const char* HelpTopicTitle(WORD context) {
  const Topic* t = FindTopic(context);
  return t ? t->title : nullptr;
}

bool RegisterHelpViewer() { return RegisterStandInProgram(kHelpViewerProgram, HelpEntry); }
