// The toolkit's print jobs on the platform's printer drivers, by pages and
// bands, and its clipboard: plain text and the toolkit's own format.
#include <cstring>

#include "platform/clipboard.h"
#include "platform/memory.h"
#include "platform/print.h"
#include "platform/window.h"
#include "platform/xvt.h"
#include "xvt/xvt_internal.h"

using xvt::g_state;

// Leaves out untouched when there is no default printer.
bool tk_default_printer(TkPrinter& out) {
  PrinterEntry e;
  if (!PrintDefaultPrinter(e)) return false;
  out = {e.device, e.driver, e.port};
  return true;
}

// One job at a time: returns 0 while another is running. The state is set only after STARTDOC
// succeeds, so a failed start leaves nothing to end.
TkWin tk_print_start(const TkPrinter& printer, const char* jobName) {
  if (g_state.printDc) return 0;
  HDC dc = CreateDC(printer.driver.c_str(), printer.device.c_str(), printer.port.c_str(), nullptr);
  if (!dc) return 0;
  const char* name = jobName ? jobName : "";
  if (Escape(dc, STARTDOC, int(std::strlen(name)), name, nullptr) <= 0) {
    DeleteDC(dc);
    return 0;
  }
  g_state.printDc = dc;
  g_state.pageOpen = true;
  g_state.printFailed = false;
  // Creates the printer's entry with default tools; without it tk_set_tools and tk_move_to would
  // ignore TK_PRINTER.
  g_state.windows[TK_PRINTER];
  return TK_PRINTER;
}

// The caller repeats the page's drawing for each band until this returns false. False means either
// that the page is complete or that the job failed; tk_print_end_page tells the two apart.
bool tk_print_band(RECT& band) {
  if (!g_state.printDc || g_state.printFailed) return false;
  if (Escape(g_state.printDc, NEXTBAND, 0, nullptr, &band) <= 0) {
    g_state.printFailed = true;
    return false;
  }
  if (IsRectEmpty(&band)) {
    g_state.pageOpen = false;  // the last band ends the page
    return false;
  }
  g_state.pageOpen = true;
  return true;
}

bool tk_print_end_page() {
  if (!g_state.printDc || g_state.printFailed) return false;
  // NEWFRAME is sent only for a page still open. After a full run of bands the empty band has
  // already ended it, and a second eject would add a blank page.
  if (g_state.pageOpen && Escape(g_state.printDc, NEWFRAME, 0, nullptr, nullptr) <= 0) g_state.printFailed = true;
  // The next page counts as open from here, so a program that draws without bands still gets its
  // NEWFRAME.
  g_state.pageOpen = true;
  return !g_state.printFailed;
}

bool tk_print_end() {
  if (!g_state.printDc) return false;
  // An earlier failure skips ENDDOC, and the job is aborted, as it is when ENDDOC itself fails.
  // Clearing the DC below allows a new job to start.
  bool ok = !g_state.printFailed && Escape(g_state.printDc, ENDDOC, 0, nullptr, nullptr) > 0;
  if (!ok) Escape(g_state.printDc, ABORTDOC, 0, nullptr, nullptr);
  DeleteDC(g_state.printDc);
  g_state.printDc = 0;
  xvt::ForgetWindow(TK_PRINTER);
  return ok;
}

namespace {

// The program's own format is registered once and its number kept. Unknown formats give 0, which
// the callers take as not available.
UINT FormatOf(int format) {
  if (format == TK_CLIP_TEXT) return CF_TEXT;
  static const UINT app = RegisterClipboardFormat("ABCD");
  return format == TK_CLIP_APP ? app : 0;
}

}  // namespace

bool tk_clip_open() { return OpenClipboard(g_state.task) != 0; }
void tk_clip_empty() { EmptyClipboard(); }
bool tk_clip_has(int format) { return FormatOf(format) && IsClipboardFormatAvailable(FormatOf(format)); }

std::string tk_clip_get(int format) {
  HANDLE h = FormatOf(format) ? GetClipboardData(FormatOf(format)) : 0;
  const char* p = h ? static_cast<const char*>(GlobalLock(HGLOBAL(h))) : nullptr;
  if (!p) return {};
  // The block belongs to the clipboard, so it is copied and unlocked but not freed. Its size may
  // be rounded up, which is why text is cut at its first zero.
  std::string data(p, GlobalSize(HGLOBAL(h)));
  GlobalUnlock(HGLOBAL(h));
  if (format == TK_CLIP_TEXT) data.resize(strnlen(data.data(), data.size()));
  return data;
}

// Needs the clipboard opened by tk_clip_open first, and emptied when old contents should go.
bool tk_clip_put(int format, std::string_view data) {
  UINT f = FormatOf(format);
  if (!f) return false;
  DWORD size = DWORD(data.size() + (format == TK_CLIP_TEXT ? 1 : 0));
  // Text takes one byte more for its zero: "abc" needs 4. Empty data still asks for 1 byte, since
  // a movable block of size 0 has no memory to lock.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size ? size : 1);
  char* p = h ? static_cast<char*>(GlobalLock(h)) : nullptr;
  if (!p) return false;
  std::memcpy(p, data.data(), data.size());
  if (format == TK_CLIP_TEXT) p[data.size()] = 0;
  GlobalUnlock(h);
  // On success the system owns the block and it must not be freed here; on failure it is still
  // ours.
  if (SetClipboardData(f, h)) return true;
  GlobalFree(h);
  return false;
}

void tk_clip_close() { CloseClipboard(); }
