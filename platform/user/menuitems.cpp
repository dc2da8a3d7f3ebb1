// Menu items that are not text: a bitmap, or an item its owner measures
// (WM_MEASUREITEM, once) and draws (WM_DRAWITEM), on the bar and in popups.

#include <algorithm>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "user/menu_records.h"

namespace {

// Sizes and draws bitmap and owner-drawn items for both the bar and popups. Layout calls
// PictureItemSize first, which asks the owner for its measurements and caches them in the item;
// DrawPictureItem then blits the bitmap or hands the drawing to the owner.
HBITMAP ItemBitmap(const MenuItem& it) { return HBITMAP(it.data); }

}  // namespace

bool PictureItemSize(HWND owner, MenuItem& it, POINT* size) {
  if (it.flags & MF_SEPARATOR) return false;
  if (it.flags & MF_BITMAP) {
    BITMAP bm{};
    // A handle that is no bitmap gives an item of size zero.
    if (!GetObject(ItemBitmap(it), sizeof bm, &bm)) bm = {};
    *size = {bm.bmWidth, bm.bmHeight};
    return true;
  }
  if (!(it.flags & MF_OWNERDRAW)) return false;
  // A negative width means not asked yet; ModifyMenu restores it when an item keeps its popup.
  if (it.measured.x < 0 && IsWindow(owner)) {
    MEASUREITEMSTRUCT m{ODT_MENU, 0, it.id, 0, 0, DWORD(it.data)};
    SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&m));
    // The cap keeps a huge answer from turning negative and looking unasked.
    it.measured = {int(std::min<UINT>(m.itemWidth, 0x7FFF)), int(std::min<UINT>(m.itemHeight, 0x7FFF))};
  }
  *size = {std::max(0, it.measured.x), std::max(0, it.measured.y)};
  return true;
}

void DrawPictureItem(HWND owner, HMENU menu, HDC dc, const MenuItem& it, RECT place, bool selected) {
  if (it.flags & MF_OWNERDRAW) {
    if (!IsWindow(owner)) return;
    UINT state = (selected ? ODS_SELECTED : 0) | ((it.flags & MF_GRAYED) ? ODS_GRAYED : 0) |
                 ((it.flags & MF_DISABLED) ? ODS_DISABLED : 0) | ((it.flags & MF_CHECKED) ? ODS_CHECKED : 0);
    DRAWITEMSTRUCT d{ODT_MENU, 0, it.id, ODA_DRAWENTIRE, state, HWND(menu), dc, it.rect, DWORD(it.data)};
    // Undoes whatever the owner selects or sets in the DC, so later items draw unaffected.
    int saved = SaveDC(dc);
    SendMessage(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&d));
    RestoreDC(dc, saved);
    return;
  }
  // A bitmap shows inverted while it is selected.
  BITMAP bm{};
  if (!GetObject(ItemBitmap(it), sizeof bm, &bm)) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, ItemBitmap(it));
  int w = std::min<int>(bm.bmWidth, place.right - place.left), h = std::min<int>(bm.bmHeight, place.bottom - place.top);
  // A 12-pixel bitmap in a 20-pixel place starts 4 down; a taller one starts at the top and is
  // cut.
  int top = place.top + std::max(0, (place.bottom - place.top - bm.bmHeight) / 2);  // centred in a bar's line
  BitBlt(dc, place.left, top, w, h, mem, 0, 0, selected ? NOTSRCCOPY : SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}
