// The calls on a dialog's items, and the order of its controls.

#include <cstdio>
#include <string>

#include "platform/controls.h"
#include "user/dialog_records.h"

namespace {

// A control counts by its own style: the dialog itself may not be shown yet.
bool Usable(HWND h) { return (GetWindowLong(h, GWL_STYLE) & WS_VISIBLE) && IsWindowEnabled(h); }

DWORD StyleOf(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }

// Only the direct children are taken, in the sibling order that serves as the Tab order. The cap
// of 1000 ends the walk even if the chain never does.
std::vector<HWND> Controls(HWND hDlg) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(hDlg, GW_CHILD); c && out.size() < 1000; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

}  // namespace

BOOL SetDlgItemText(HWND hDlg, int id, LPCSTR text) {
  HWND h = GetDlgItem(hDlg, id);
  return h ? SetWindowText(h, text) : FALSE;
}

int GetDlgItemText(HWND hDlg, int id, LPSTR buffer, int size) {
  HWND h = GetDlgItem(hDlg, id);
  if (!h) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  return GetWindowText(h, buffer, size);
}

void SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned) {
  char text[8];
  if (isSigned) {
    // The value is read as 16 bits here, so 65535 is written as "-1". The longest result,
    // "-32768", takes 7 bytes with its zero.
    std::snprintf(text, sizeof text, "%d", int(std::int16_t(value)));
  } else {
    std::snprintf(text, sizeof text, "%u", unsigned(value));
  }
  SetDlgItemText(hDlg, id, text);
}

UINT GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL isSigned) {
  // A return of 0 can be a real number or a failure, and only this flag tells them apart. It stays
  // FALSE on each early return below.
  if (translated) *translated = FALSE;
  char text[64] = {};
  HWND h = GetDlgItem(hDlg, id);
  if (!h) return 0;
  GetWindowText(h, text, sizeof text);
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (isSigned && *p == '-') {
    negative = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Tested after each digit, so value peaks at 655359 and a long row of digits cannot overflow
    // it.
    if (value > 65535) return 0;
  }
  while (*p == ' ') ++p;
  if (*p) return 0;  // anything after the number makes it no number
  if (negative) value = -value;
  // "40000" passes as unsigned but fails as signed.
  if (isSigned ? (value < -32768 || value > 32767) : value > 65535) return 0;
  if (translated) *translated = TRUE;
  // A negative number comes back as its 16-bit pattern: "-1" gives 65535, which the caller casts
  // back.
  return UINT(WORD(value));
}

BOOL CheckDlgButton(HWND hDlg, int id, UINT check) {
  HWND h = GetDlgItem(hDlg, id);
  if (!h) return FALSE;
  SendMessage(h, BM_SETCHECK, WPARAM(check), 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int id) {
  HWND h = GetDlgItem(hDlg, id);
  return h ? UINT(SendMessage(h, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND hDlg, int first, int last, int check) {
  // Goes by id, not by sibling order; ids without a control are skipped, and a check outside the
  // range clears the whole group.
  for (int id = first; id <= last; ++id)
    if (HWND h = GetDlgItem(hDlg, id)) SendMessage(h, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = GetDlgItem(hDlg, id);
  return h ? SendMessage(h, msg, wParam, lParam) : 0;
}

HWND GetNextDlgTabItem(HWND hDlg, HWND from, BOOL previous) {
  std::vector<HWND> all = Controls(hDlg);
  int n = int(all.size());
  if (n == 0) return 0;
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (all[std::size_t(i)] == from) start = i;
  // With an unknown start the first step lands on an end of the list: index 0 going forward, n - 1
  // going back.
  if (start < 0) start = previous ? 0 : n - 1;
  for (int k = 1; k <= n; ++k) {
    // The remainder of a negative number is negative, hence the added n: of 5 controls, one step
    // back from 0 gives -1, then 4. At k == n the search is back at its start.
    int i = ((start + (previous ? -k : k)) % n + n) % n;
    HWND h = all[std::size_t(i)];
    if ((StyleOf(h) & WS_TABSTOP) && Usable(h)) return h;
  }
  return from;
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND from, BOOL previous) {
  std::vector<HWND> all = Controls(hDlg);
  int n = int(all.size()), at = -1;
  for (int i = 0; i < n; ++i)
    if (all[std::size_t(i)] == from) at = i;
  if (at < 0) return 0;
  // The group runs from a WS_GROUP control up to the next one.
  int first = at;
  while (first > 0 && !(StyleOf(all[std::size_t(first)]) & WS_GROUP)) --first;
  int last = at;
  while (last + 1 < n && !(StyleOf(all[std::size_t(last + 1)]) & WS_GROUP)) ++last;
  int size = last - first + 1;
  for (int k = 1; k <= size; ++k) {
    // The same wrap, within the group: with first 3, last 5 and at 5, a step forward gives 3 + (2
    // + 1) % 3 = 3.
    int i = first + (((at - first) + (previous ? -k : k)) % size + size) % size;
    if (Usable(all[std::size_t(i)])) return all[std::size_t(i)];
  }
  return from;
}
