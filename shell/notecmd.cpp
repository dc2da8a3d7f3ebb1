// Edit > Notes: the yellow note window over the layout view with its edit
// control, and Insert Note, Remove Note and the note with text.
#include "shell/notecmd.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "engine/changes.h"
#include "engine/codes.h"
#include "engine/documenttext.h"
#include "engine/document.h"
#include "engine/linerec.h"
#include "engine/notes.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "platform/controls.h"
#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "platform/resource.h"
#include "platform/timever.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "shell/argqueue.h"
#include "shell/frame.h"
#include "shell/helplink.h"
#include "shell/measure.h"
#include "shell/startup.h"
#include "view/mapping.h"
#include "view/viewstate.h"

namespace {

constexpr UINT kNoteClose = WM_USER + 9;
constexpr COLORREF kNoteYellow = RGB(255, 255, 0);
// The edit control keeps at least this much room; stacked tabs beyond it
// are not drawn.
constexpr int kEditMinWidth = 40, kEditMinHeight = 24;
// The strip that holds the pointer to the mark, and the pointer's width.
constexpr int kPointerStrip = 10, kPointerWidth = 21;
constexpr char kPointerBelow = 'z', kPointerAbove = '{';
constexpr WORD kNoteHelpContext = 161;

struct NoteWindowState {
  HWND window = 0;
  HWND edit = 0;
  WNDPROC editProc = nullptr;
  HBRUSH brush = 0;
  RecordHandle paragraph = kNoRecord;
  WORD markOffset = 0;
  bool isNew = false;
  bool below = true;
  DWORD time = 0;
  int depth = 0;
  // The mark's x in the window; the stack tab a press hit (1-based, 0
  // none).
  int markX = 0;
  int pressedTab = 0;
};
NoteWindowState Note;

int TextHeight(HWND h) {
  HDC dc = GetDC(h);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  ReleaseDC(h, dc);
  return std::max<int>(tm.tmHeight, 8);
}

// The tabs drawn: the stacked notes, as far as the edit control keeps its
// room.
int DrawnDepth(int width, int height, int textHeight) {
  int most = std::min((width - 40 - kEditMinWidth) / 7, (height - 2 * textHeight - 14 - kEditMinHeight) / 5);
  return std::clamp(Note.depth, 0, std::max(most, 0));
}

// Size and place beside the caret's line in the layout view's client area.
RECT NotePlace() {
  RECT client{};
  GetClientRect(View.LayoutWindow, &client);
  int k = std::min(Note.depth, 8);
  int width = std::min<int>(230 + 7 * k, client.right), height = std::min<int>(110 + 5 * k, client.bottom);
  POINT mark = PageToClient(Caret.x, Caret.y);
  int lineHeight = 16;
  if (Caret.line != kNoRecord) {
    if (const LineRecord* l = LockLine(Caret.line)) {
      POINT bottom = PageToClient(Caret.x, Caret.y + l->height);
      lineHeight = std::max<int>(bottom.y - mark.y, 1);
      UnlockLine(Caret.line, false);
    }
  }
  Note.below = mark.y + lineHeight + height <= client.bottom || mark.y - height < 0;
  int top = Note.below ? mark.y + lineHeight : mark.y - height;
  top = std::clamp<int>(top, 0, std::max<int>(client.bottom - height, 0));
  int left = std::clamp<int>(mark.x - (width - 5 * k) / 2, 0, std::max<int>(client.right - width, 0));
  Note.markX = mark.x - left;
  return {left, top, left + width, top + height};
}

// The front note's rectangle and the tabs behind it, as painted.
struct NoteShape {
  RECT body;
  int tabs;
};
NoteShape ShapeOf(HWND h) {
  RECT client{};
  GetClientRect(h, &client);
  int k = DrawnDepth(client.right, client.bottom, TextHeight(h));
  int top = Note.below ? kPointerStrip : 0;
  return {RECT{0, top, client.right - 7 * k, client.bottom - (Note.below ? 0 : kPointerStrip) - 5 * k}, k};
}
// The i-th note behind shows as the part of its rectangle, 7i pixels
// right and 5i lower, that the note in front of it leaves: an L of six
// corners along the right and the bottom. The corners are the pixels the
// outline runs through, so that its outer edges fall inside the window and
// its inner ones on the front note's border.
using TabPolygon = std::array<POINT, 6>;
TabPolygon TabOf(const RECT& body, int i) {
  const int l = body.left + 7 * i, t = body.top + 5 * i, r = body.right + 7 * i - 1, b = body.bottom + 5 * i - 1;
  const int innerRight = r - 7, innerBottom = b - 5;
  return {POINT{innerRight, t}, POINT{r, t}, POINT{r, b}, POINT{l, b}, POINT{l, innerBottom},
          POINT{innerRight, innerBottom}};
}
int TabAt(HWND h, POINT p) {
  NoteShape shape = ShapeOf(h);
  for (int i = 1; i <= shape.tabs; ++i) {
    TabPolygon tab = TabOf(shape.body, i);
    HRGN region = CreatePolygonRgn(tab.data(), int(tab.size()), ALTERNATE);
    bool hit = region && PtInRegion(region, p.x, p.y);
    if (region) DeleteObject(region);
    if (hit) return i;
  }
  return 0;
}

bool InHelpMode() { return (::Shown.ViewMode & kViewModeHelp) != 0; }

// Colour displays show the note yellow; monochrome ones in window colours.
bool InColour(HDC dc) { return GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL) > 1; }

void PlaceEdit() {
  RECT r{};
  GetClientRect(Note.window, &r);
  int th = TextHeight(Note.window);
  int k = DrawnDepth(r.right, r.bottom, th);
  int top = (Note.below ? 10 : 0) + th + 2;
  int width = std::max<int>(r.right - 7 * k - 40, kEditMinWidth);
  int height = std::max<int>(r.bottom - 2 * th - 5 * k - 14, kEditMinHeight);
  MoveWindow(Note.edit, 20, top, width, height, TRUE);
}

void PlaceNoteWindow() {
  RECT r = NotePlace();
  MoveWindow(Note.window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  PlaceEdit();
  InvalidateRect(Note.window, nullptr, TRUE);
}

std::string EditText() {
  int length = int(SendMessage(Note.edit, WM_GETTEXTLENGTH, 0, 0));
  std::string text(std::size_t(std::max(length, 0)) + 1, '\0');
  GetWindowText(Note.edit, text.data(), int(text.size()));
  text.resize(std::size_t(std::max(length, 0)));
  return text;
}

// The note shown goes into the document: a new one with its code (an
// undo level of its own), an existing one only when its text changed.
// True when the document changed.
bool StoreShownNote(bool endEdit) {
  if (!Note.window) return false;
  bool modified = SendMessage(Note.edit, EM_GETMODIFY, 0, 0) != 0;
  if (Note.isNew) {
    StartNewUndoLevel();
    HLOCAL note = InsertNoteAt(Note.paragraph, Note.markOffset, EditText(), Note.time);
    if (!note) {
      ShowResMessage(Frame.Window, kMsgNoteOutOfMemory, kMbIconStop, 0);
      return false;
    }
    if (endEdit) {
      EndEdit(1);
      StartNewUndoLevel();
    }
    Note.isNew = false;
  } else {
    if (!modified) return false;
    HLOCAL note = NoteCodeAt(Note.paragraph, Note.markOffset);
    Note.time = CurrentTimeSeconds();
    if (!note || !ReplaceNoteText(note, EditText(), Note.time)) return false;
  }
  SendMessage(Note.edit, EM_SETMODIFY, 0, 0);
  MarkDocumentModified();
  return true;
}

LRESULT NoteEditProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (InHelpMode()) {
    // Help mode: keys and clicks ask for the note's help, nothing is typed.
    switch (message) {
      case WM_KEYDOWN:
        if (wParam == VK_F1) RequestHelp(kNoteHelpContext, true, kHelpShowContext);
        return 0;
      case WM_LBUTTONUP:
        RequestHelp(kNoteHelpContext, true, kHelpShowContext);
        return 0;
      case WM_SETCURSOR: SetCursor(LoadCursor(Startup.Instance, MAKEINTRESOURCE(kHelpCursor))); return 1;
      case WM_KEYUP:
      case WM_CHAR:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: return 0;
      default: break;
    }
  } else if (message == WM_KEYDOWN && wParam == VK_F1) {
    HandleHelpKey(kHelpIndex, 0);
    return 0;
  }
  if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
    PostMessage(Note.window, kNoteClose, 0, 0);
    return 0;
  }
  // Alt and its letters are the menu bar's, as when the frame has the
  // focus.
  if ((message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR) && Frame.Window)
    return SendMessage(Frame.Window, message, wParam, lParam);
  return CallWindowProc(Note.editProc, h, message, wParam, lParam);
}

void ShowText(const std::string& text) {
  // A loaded note longer than the usual limit is shown whole, with the
  // usual room to type on.
  std::size_t limit = std::min<std::size_t>(text.size() + kNoteTextLimit, kNoteEditMost);
  SendMessage(Note.edit, EM_LIMITTEXT, WPARAM(limit), 0);
  SetWindowText(Note.edit, text.c_str());
  SendMessage(Note.edit, EM_SETMODIFY, 0, 0);
}

bool CreateNoteWindow() {
  char name[32] = "";
  if (LoadResString(724, name, sizeof name) <= 0) return false;
  RECT r = NotePlace();
  Note.window = CreateWindow(name, "", WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, View.LayoutWindow, HMENU(kNoteWindowId), Startup.Instance, nullptr);
  if (!Note.window) return false;
  Note.edit = CreateWindow("edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 10, 10,
                           Note.window, HMENU(kNoteEditId), Startup.Instance, nullptr);
  if (!Note.edit) {
    DestroyWindow(Note.window);
    Note.window = 0;
    return false;
  }
  Note.brush = CreateSolidBrush(kNoteYellow);
  Note.editProc = SetWindowProc(Note.edit, &NoteEditProc);
  SendMessage(Note.edit, EM_LIMITTEXT, kNoteTextLimit, 0);
  Frame.NoteWindow = Note.window;
  PlaceEdit();
  return true;
}

void DestroyNoteWindow() {
  HWND window = Note.window;
  HBRUSH brush = Note.brush;
  Frame.NoteWindow = 0;
  Note = NoteWindowState{};
  if (window) DestroyWindow(window);
  if (brush) DeleteObject(brush);
  if (Frame.Window) SetFocus(Frame.Window);
}

bool CaretParagraphReady() {
  if (Selection.CaretParagraph != kNoRecord && IsLiveParagraph(Selection.CaretParagraph)) return true;
  return EnsureParagraph() && Selection.CaretParagraph != kNoRecord;
}

void PaintNote(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT client{};
  GetClientRect(h, &client);
  NoteShape shape = ShapeOf(h);
  const RECT& body = shape.body;
  const bool colour = InColour(dc);
  const COLORREF window = GetSysColor(COLOR_WINDOW), windowText = GetSysColor(COLOR_WINDOWTEXT);
  HBRUSH plain = CreateSolidBrush(window);
  // Around the note and its tabs, and the pointer's strip: window colours.
  FillRect(dc, &client, plain);
  HBRUSH back = colour && Note.brush ? Note.brush : plain;
  HBRUSH edge = CreateSolidBrush(colour ? RGB(0, 0, 0) : windowText);
  // One tab a stacked note, each 7 pixels right and 5 lower.
  HPEN outline = CreatePen(PS_SOLID, 1, colour ? RGB(0, 0, 0) : windowText);
  HGDIOBJ oldPen = SelectObject(dc, outline);
  HGDIOBJ oldBrush = SelectObject(dc, back);
  for (int i = shape.tabs; i >= 1; --i) {
    TabPolygon tab = TabOf(body, i);
    Polygon(dc, tab.data(), int(tab.size()));
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(outline);
  FillRect(dc, &body, back);
  FrameRect(dc, &body, edge);
  DeleteObject(edge);
  // The pointer to the mark: right of it with the note below the line,
  // left of it with the note above.
  if (Startup.SymbolFont) {
    RECT strip = Note.below ? RECT{Note.markX, 0, Note.markX + kPointerWidth, kPointerStrip}
                            : RECT{Note.markX - kPointerWidth, client.bottom - kPointerStrip, Note.markX, client.bottom};
    char glyph = Note.below ? kPointerBelow : kPointerAbove;
    HGDIOBJ old = SelectObject(dc, Startup.SymbolFont);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, window);
    SetTextColor(dc, windowText);
    ExtTextOut(dc, strip.left, strip.top, ETO_CLIPPED | ETO_OPAQUE, &strip, &glyph, 1, nullptr);
    SelectObject(dc, old);
  }
  DeleteObject(plain);
  int top = body.top;
  std::string title = NoteTitle(Note.time);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour ? RGB(0, 0, 0) : windowText);
  int width = LOWORD(GetTextExtent(dc, title.c_str(), int(title.size())));
  TextOut(dc, std::max<int>((body.right - width) / 2, 1), top + 1, title.c_str(), int(title.size()));
  EndPaint(h, &ps);
}

void ShowNoteOf(WORD offset) {
  Note.markOffset = offset;
  HLOCAL note = NoteCodeAt(Note.paragraph, offset);
  Note.time = note ? Rec<NoteRecord>(note)->date : CurrentTimeSeconds();
  Note.isNew = false;
  ShowText(note ? NoteText(note) : std::string());
  InvalidateRect(Note.window, nullptr, TRUE);
}

// A press on the n-th tab: the shown note stored, and the n-th note
// behind it in the stack shown (counting on from the stack's first).
void ShowStackedNote(int n) {
  StoreShownNote(false);
  WORD count = CountStackedNotes(Note.paragraph, Note.markOffset);
  if (count < 2) return;
  int shown = 1;
  while (shown < count && StackedNoteOffset(Note.paragraph, Note.markOffset, WORD(shown)) != Note.markOffset) ++shown;
  WORD at = StackedNoteOffset(Note.paragraph, Note.markOffset, WORD((shown - 1 + n) % count + 1));
  if (at == kNoOffset) return;
  ShowNoteOf(at);
  SetFocus(Note.edit);
}

}  // namespace

std::string NoteTitle(DWORD seconds) {
  IntlSettings intl{};
  GetIntlSettings(intl);
  char date[32] = "";
  FormatShortDate(date, seconds);
  std::tm t{};
  LocalTimeOf(seconds, t);
  int hour = t.tm_hour;
  const char* suffix = hour < 12 ? intl.s1159 : intl.s2359;
  if (!intl.iTime) hour = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
  char time[32];
  std::snprintf(time, sizeof time, "%2d%s%02d %s", hour, intl.sTime, t.tm_min, suffix);
  return std::string(date) + " " + time;
}

LRESULT NOTEPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: PaintNote(window); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_CTLCOLOR:
      if (HIWORD(LPARAM_LONG(lParam)) == CTLCOLOR_EDIT && Note.brush && InColour(HDC(wParam))) {
        SetBkColor(HDC(wParam), kNoteYellow);
        SetTextColor(HDC(wParam), RGB(0, 0, 0));
        return LRESULT(Note.brush);
      }
      break;
    case WM_COMMAND:
      // The edit control at its limit: no room for what was typed.
      if (HIWORD(LPARAM_LONG(lParam)) == EN_MAXTEXT) MessageBeep(0);
      return 0;
    case WM_SETCURSOR:
      SetCursor(InHelpMode() ? LoadCursor(Startup.Instance, MAKEINTRESOURCE(kHelpCursor)) : LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)));
      return 1;
    case WM_LBUTTONDOWN:
      SetCapture(window);
      Note.pressedTab = InHelpMode() ? 0 : TabAt(window, POINT{short(LOWORD(LPARAM_LONG(lParam))),
                                                               short(HIWORD(LPARAM_LONG(lParam)))});
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() == window) ReleaseCapture();
      int tab = Note.pressedTab;
      Note.pressedTab = 0;
      if (InHelpMode())
        RequestHelp(kNoteHelpContext, true, kHelpShowContext);
      else if (tab)
        ShowStackedNote(tab);
      return 0;
    }
    case kNoteStoreText: return StoreShownNote(false) ? 1 : 0;
    case kNoteClose: CloseNoteWindow(true); return 0;
    case WM_DESTROY:
      // Destroyed with the layout view: nothing may name it after.
      if (window == Note.window) {
        if (Note.brush) DeleteObject(Note.brush);
        Frame.NoteWindow = 0;
        Note = NoteWindowState{};
      }
      break;
    default: break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

bool CloseNoteWindow(bool store) {
  if (!Note.window) return false;
  bool wasNew = Note.isNew;
  bool changed = store && StoreShownNote(false);
  DestroyNoteWindow();
  if (changed && wasNew) {
    EndEdit(1);
    StartNewUndoLevel();
  }
  return changed;
}

bool OpenNoteAtCaret() {
  if (Note.window || Selection.CaretParagraph == kNoRecord || !View.LayoutWindow) return false;
  WORD at = FindNoteAtCaret(Selection.CaretParagraph, Selection.CaretOffset);
  HLOCAL note = at == kNoOffset ? 0 : NoteCodeAt(Selection.CaretParagraph, at);
  if (!note) return false;
  std::string text = NoteText(note);
  // The edit control holds no more: such a note stays as it is, unshown.
  if (text.size() > kNoteEditMost) {
    ShowResMessage(Frame.Window, kMsgNoteTooLong, kMbIconExclamation, 0);
    return false;
  }
  Note.paragraph = Selection.CaretParagraph;
  Note.depth = std::max<int>(CountStackedNotes(Note.paragraph, at) - 1, 0);
  Note.markOffset = at;
  if (!CreateNoteWindow()) {
    Note = NoteWindowState{};
    return false;
  }
  ShowNoteOf(at);
  SetFocus(Note.edit);
  return true;
}

LONG CmdInsertNote(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  if (Note.window) {
    StoreShownNote(true);
    // The new note goes in front of the stack, at the shown one's place.
    WORD first = StackedNoteOffset(Note.paragraph, Note.markOffset, 1);
    if (first != kNoOffset) Note.markOffset = first;
    ++Note.depth;
    Note.time = CurrentTimeSeconds();
    Note.isNew = true;
    PlaceNoteWindow();
    ShowText("");
    SetFocus(Note.edit);
    return 1;
  }
  if (!View.LayoutWindow || !LayoutViewShown()) return 0;
  if (!CaretParagraphReady()) return -6;
  Note.paragraph = Selection.CaretParagraph;
  Note.markOffset = std::min<WORD>(Selection.CaretOffset, WORD(ParagraphLength(Note.paragraph) - 1));
  WORD at = FindNoteAtCaret(Note.paragraph, Note.markOffset);
  Note.depth = at == kNoOffset ? 0 : CountStackedNotes(Note.paragraph, at);
  if (at != kNoOffset) Note.markOffset = StackedNoteOffset(Note.paragraph, at, 1);
  Note.time = CurrentTimeSeconds();
  if (!CreateNoteWindow()) {
    Note = NoteWindowState{};
    return 0;
  }
  Note.isNew = true;
  ShowText("");
  SetFocus(Note.edit);
  return 1;
}

LONG CmdRemoveNote(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  if (!Note.window) {
    // The code is looked for afresh: an offset kept from before may point
    // at other bytes by now.
    if (Selection.CaretParagraph == kNoRecord) return 0;
    WORD at = FindNoteAtCaret(Selection.CaretParagraph, Selection.CaretOffset);
    if (at == kNoOffset) return 0;
    StartNewUndoLevel();
    bool removed = RemoveNoteAt(Selection.CaretParagraph, at);
    EndEdit(1);
    StartNewUndoLevel();
    if (removed) MarkDocumentModified();
    return removed ? 1 : 0;
  }
  if (!Note.isNew) {
    StartNewUndoLevel();
    if (RemoveNoteAt(Note.paragraph, Note.markOffset)) MarkDocumentModified();
    EndEdit(1);
    StartNewUndoLevel();
  }
  if (Note.depth == 0) {
    DestroyNoteWindow();
    return 1;
  }
  --Note.depth;
  WORD first = StackedNoteOffset(Note.paragraph, Note.markOffset, 1);
  if (first == kNoOffset) first = FindNoteAtCaret(Note.paragraph, Note.markOffset);
  if (first == kNoOffset) {
    DestroyNoteWindow();
    return 1;
  }
  PlaceNoteWindow();
  ShowNoteOf(first);
  return 1;
}

LONG CmdInsertNoteText(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  char text[kArgStringMax + 1] = "";
  if (!PopArgString(text, sizeof text)) return 0;
  if (!CaretParagraphReady()) return -6;
  WORD at = std::min<WORD>(Selection.CaretOffset, WORD(ParagraphLength(Selection.CaretParagraph) - 1));
  StartNewUndoLevel();
  HLOCAL note = InsertNoteAt(Selection.CaretParagraph, at, text, CurrentTimeSeconds());
  EndEdit(1);
  StartNewUndoLevel();
  if (!note) return 0;
  MarkDocumentModified();
  return LONG(note);
}

std::string ShownNoteText() { return Note.window ? EditText() : std::string(); }
bool ShownNoteIsNew() { return Note.window && Note.isNew; }
int ShownNoteDepth() { return Note.window ? Note.depth : -1; }
