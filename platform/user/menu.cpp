// Menus as records: building them, from calls and from MENU resources,
// and changing their items by command or by position.

#include <cstring>
#include <map>

#include "platform/handles.h"
#include "user/menu_records.h"
#include "user/wm.h"

namespace {

// Keeps menus as records behind handles, forming trees in which an item with MF_POPUP names the
// menu below it. New items go through MakeItem, which checks and fills them, and Hold then marks
// the popup as hanging so that a second parent is refused. Calls that change or query one item
// locate it with FindMenuItem, whose result points into the menu's vector and holds only until
// that vector changes. DestroyMenu takes the popups below with it, while RemoveMenu releases a
// popup for use elsewhere. System menus are built per window on request and kept in a map.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK | MF_MENUBREAK |
                            MF_SEPARATOR | MF_HELP | MF_BITMAP | MF_OWNERDRAW | MF_HILITE | MF_SYSMENU;

// The system menus that windows asked for, by window.
std::map<HWND, HMENU> g_systemMenus;

// Returns 0 when no handle can be had, after freeing the record that nothing else would reach.
HMENU NewMenu(bool popup) {
  auto* m = new MenuRecord;
  m->popup = popup;
  HMENU h = HandleAlloc(HandleKind::Menu, m);
  if (!h) delete m;
  return h;
}

// A popup may hang in one place only, and never inside itself.
bool Contains(HMENU menu, HMENU sought) {
  // A menu counts as containing itself, so the test also refuses a popup appended to itself.
  if (menu == sought) return true;
  MenuRecord* m = MenuFromHandle(menu);
  if (!m) return false;
  for (const MenuItem& it : m->items)
    if ((it.flags & MF_POPUP) && Contains(it.popup, sought)) return true;
  return false;
}

// Leaves the receiving menu's items alone, so a refusal changes none of them; held is set later by
// Hold, once the caller is sure to place the item.
bool MakeItem(HMENU menu, UINT flags, UINT idOrPopup, LPCSTR text, MenuItem& out) {
  out = {};
  // MF_BYPOSITION only tells how the caller names an item, so the mask drops it; a new item also
  // starts without highlight.
  out.flags = flags & kStateBits & ~MF_HILITE;
  if (flags & MF_POPUP) {
    HMENU popup = HMENU(idOrPopup);
    MenuRecord* sub = MenuFromHandle(popup);
    // Refuses a handle that is no menu, a popup that already hangs somewhere, a window's bar, and
    // a menu whose tree holds the receiving one: that loop would make Contains and FindMenuItem
    // recurse without end.
    if (!sub || sub->held || sub->window || Contains(popup, menu)) return false;
    out.popup = popup;
    // From here on SetMenu refuses this menu as a bar, even after RemoveMenu has taken it out
    // again.
    sub->popup = true;
  } else {
    out.id = WORD(idOrPopup);
  }
  if (flags & MF_SEPARATOR) {
    out.id = 0;
    out.flags &= ~(MF_POPUP | MF_BITMAP | MF_OWNERDRAW);
  } else if (flags & (MF_BITMAP | MF_OWNERDRAW)) {
    // For these kinds text is no string: the pointer's value is stored as the bitmap handle or the
    // owner's item data, and is not read here.
    out.data = reinterpret_cast<std::uintptr_t>(text);
  } else if (text) {
    out.text = text;
  }
  return true;
}

void Hold(const MenuItem& it) {
  if (MenuRecord* sub = (it.flags & MF_POPUP) ? MenuFromHandle(it.popup) : nullptr) sub->held = true;
}

void DestroyPopupOf(const MenuItem& it) {
  if (it.flags & MF_POPUP) DestroyMenu(it.popup);
}

// Builds a nested popup in full before AppendMenu hangs it in its parent. If a popup cannot be
// created the loop stops, and the menu comes back with the items it has so far.
HMENU BuildFromTemplate(const std::vector<MenuItemTemplate>& items, bool popup) {
  HMENU h = NewMenu(popup);
  if (!h) return 0;
  for (const MenuItemTemplate& t : items) {
    UINT flags = t.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK | MF_MENUBREAK | MF_SEPARATOR |
                            MF_HELP);
    UINT idOrPopup = t.id;
    if (t.flags & kMenuPopup) {
      HMENU sub = BuildFromTemplate(t.items, true);
      if (!sub) break;
      flags |= MF_POPUP;
      idOrPopup = sub;
    }
    AppendMenu(h, flags, idOrPopup, t.text.c_str());
  }
  return h;
}

}  // namespace

MenuRecord* MenuFromHandle(HMENU menu) { return HandleObject<MenuRecord>(menu, HandleKind::Menu); }

// By position only this menu is looked at; by command the search goes depth first in item order
// and the first match wins. Popup items and separators do not match by id. owner and index are
// written only on success.
MenuItem* FindMenuItem(HMENU menu, UINT idItem, UINT flags, HMENU* owner, int* index) {
  MenuRecord* m = MenuFromHandle(menu);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (idItem >= m->items.size()) return nullptr;
    if (owner) *owner = menu;
    if (index) *index = int(idItem);
    return &m->items[idItem];
  }
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    if (it.flags & MF_POPUP) {
      if (MenuItem* found = FindMenuItem(it.popup, idItem, flags, owner, index)) return found;
    } else if (!(it.flags & MF_SEPARATOR) && it.id == idItem) {
      if (owner) *owner = menu;
      if (index) *index = int(i);
      return &it;
    }
  }
  return nullptr;
}

// Gives the bar's own popup even when the command lies deeper: for a command nested inside the
// popup at position 1, that popup and 1 come back. A command standing directly on the bar is
// passed over.
HMENU PopupHoldingCommand(HMENU bar, UINT id, int* barPosition) {
  MenuRecord* m = MenuFromHandle(bar);
  if (!m) return 0;
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    if ((it.flags & MF_POPUP) && FindMenuItem(it.popup, id, MF_BYCOMMAND)) {
      if (barPosition) *barPosition = int(i);
      return it.popup;
    }
  }
  return 0;
}

// For example, "Save &As\tCtrl+S" gives the label "Save As", underline 5 and accel "Ctrl+S".
MenuText SplitMenuText(const std::string& text) {
  MenuText out;
  std::string_view s = text;
  if (!s.empty() && s[0] == '\b') {
    out.right = true;
    s.remove_prefix(1);
  }
  std::size_t tab = s.find_first_of("\t\b");
  std::string_view label = s.substr(0, tab);
  if (tab != std::string_view::npos) {
    out.accel = std::string(s.substr(tab + 1));
    std::erase(out.accel, '\b');
  }
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&' && i + 1 < label.size()) {
      ++i;
      // Only the first mark sets the underline. A doubled mark shows one "&" and underlines
      // nothing, so "R&&D" becomes "R&D"; a single "&" at the very end stays in the label.
      if (label[i] != '&' && out.underline < 0) out.underline = int(out.label.size());
    }
    out.label += label[i];
  }
  return out;
}

BYTE MenuMnemonic(const std::string& text) {
  MenuText t = SplitMenuText(text);
  if (t.underline < 0) return 0;
  BYTE c = BYTE(t.label[std::size_t(t.underline)]);
  if (c >= 'a' && c <= 'z') c = BYTE(c - 'a' + 'A');
  // Accented letters are raised by the same distance of 0x20: 0xE9 becomes 0xC9. 0xF7 is left as
  // it is, and so is 0xFF, which lies past the range.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c = BYTE(c - 0x20);
  return c;
}

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL IsMenu(HMENU menu) { return MenuFromHandle(menu) != nullptr; }

BOOL DestroyMenu(HMENU menu) {
  MenuRecord* m = MenuFromHandle(menu);
  if (!m) return FALSE;
  HandleFree(menu, HandleKind::Menu);
  for (const MenuItem& it : m->items) DestroyPopupOf(it);
  // Clears the frame's reference to the dying menu, but only if the frame has not been given
  // another one since.
  if (m->window) {
    Window* w = WindowFromHandle(m->window);
    if (w && w->menu == menu) w->menu = 0;
  }
  delete m;
  return TRUE;
}

HMENU LoadMenu(HINSTANCE inst, LPCSTR name) {
  const MenuTemplate* t = GetMenuTemplate(inst, name);
  return t ? BuildFromTemplate(t->items, false) : HMENU(0);
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, LPCSTR text) {
  MenuRecord* m = MenuFromHandle(menu);
  MenuItem it;
  if (!m || !MakeItem(menu, flags, idOrPopup, text, it)) return FALSE;
  Hold(it);
  m->items.push_back(std::move(it));
  return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT idOrPopup, LPCSTR text) {
  MenuRecord* m = MenuFromHandle(menu);
  MenuItem it;
  if (!m || !MakeItem(menu, flags, idOrPopup, text, it)) return FALSE;
  if (flags & MF_BYPOSITION) {
    Hold(it);
    // A position at or past the end appends: with three items, 3 and 10 both put the new one last.
    if (position >= m->items.size()) {
      m->items.push_back(std::move(it));
    } else {
      m->items.insert(m->items.begin() + position, std::move(it));
    }
    return TRUE;
  }
  HMENU owner = 0;
  int index = 0;
  if (!FindMenuItem(menu, position, MF_BYCOMMAND, &owner, &index)) return FALSE;
  // The command may have been found in a nested popup, while MakeItem tested the new popup against
  // the outer menu only.
  if (owner != menu && Contains(it.popup, owner)) return FALSE;
  Hold(it);
  auto& items = MenuFromHandle(owner)->items;
  items.insert(items.begin() + index, std::move(it));
  return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT idOrPopup, LPCSTR text) {
  HMENU owner = 0;
  MenuItem* old = FindMenuItem(menu, position, flags & MF_BYPOSITION, &owner);
  MenuItem it;
  if (!old) return FALSE;
  // An item that keeps its popup has to bypass MakeItem, which would refuse the popup as already
  // held, and must not destroy it below.
  bool samePopup = (flags & MF_POPUP) && (old->flags & MF_POPUP) && HMENU(idOrPopup) == old->popup;
  if (samePopup) {
    it = *old;
    it.flags = (flags & kStateBits & ~MF_HILITE) | MF_POPUP;
    it.text = text && !(flags & (MF_BITMAP | MF_OWNERDRAW)) ? text : "";
    it.data = (flags & (MF_BITMAP | MF_OWNERDRAW)) ? reinterpret_cast<std::uintptr_t>(text) : 0;
    it.measured = {-1, -1};  // the owner measures the changed item afresh
  } else if (!MakeItem(owner, flags, idOrPopup, text, it)) {
    return FALSE;
  }
  // A popup that is replaced goes with its item.
  if (!samePopup) {
    // MakeItem has accepted the new item by now, so a refusal does not cost the old popup.
    DestroyPopupOf(*old);
    Hold(it);
  }
  old = FindMenuItem(menu, position, flags & MF_BYPOSITION);
  if (!old) return FALSE;
  it.rect = old->rect;
  *old = std::move(it);
  return TRUE;
}

namespace {
BOOL TakeAway(HMENU menu, UINT position, UINT flags, bool destroy) {
  HMENU owner = 0;
  int index = 0;
  MenuItem* it = FindMenuItem(menu, position, flags & MF_BYPOSITION, &owner, &index);
  if (!it) return FALSE;
  // Copied because the erase ends the original, while its popup still has to be destroyed or
  // released.
  MenuItem gone = *it;
  auto& items = MenuFromHandle(owner)->items;
  items.erase(items.begin() + index);
  if (destroy) {
    DestroyPopupOf(gone);
  } else if (MenuRecord* sub = (gone.flags & MF_POPUP) ? MenuFromHandle(gone.popup) : nullptr) {
    // Lets MakeItem accept the popup again in another menu.
    sub->held = false;
  }
  return TRUE;
}
}  // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return TakeAway(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return TakeAway(menu, position, flags, false); }

int EnableMenuItem(HMENU menu, UINT idItem, UINT flags) {
  MenuItem* it = FindMenuItem(menu, idItem, flags & MF_BYPOSITION);
  if (!it) return -1;
  int was = int(it->flags & (MF_GRAYED | MF_DISABLED));
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return was;
}

DWORD CheckMenuItem(HMENU menu, UINT idItem, UINT flags) {
  MenuItem* it = FindMenuItem(menu, idItem, flags & MF_BYPOSITION);
  if (!it) return DWORD(-1);
  DWORD was = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return was;
}

UINT GetMenuState(HMENU menu, UINT idItem, UINT flags) {
  MenuItem* it = FindMenuItem(menu, idItem, flags & MF_BYPOSITION);
  if (!it) return UINT(0xFFFF);
  if (it->flags & MF_POPUP) {
    MenuRecord* sub = MenuFromHandle(it->popup);
    int count = sub ? int(sub->items.size()) : 0;
    // The item count goes in the high byte and the low flag bits below it: a plain popup with
    // three items gives 0x0310. The count wraps at 256.
    return UINT(((count & 0xFF) << 8) | (it->flags & 0xFF));
  }
  return it->flags;
}

int GetMenuString(HMENU menu, UINT idItem, LPSTR buffer, int maxCount, UINT flags) {
  MenuItem* it = FindMenuItem(menu, idItem, flags & MF_BYPOSITION);
  if (!it || !buffer || maxCount <= 0) return 0;
  // Leaves room for the terminator: "&Restore" with maxCount 5 copies "&Res" and returns 4.
  int n = std::min<int>(int(it->text.size()), maxCount - 1);
  std::memcpy(buffer, it->text.data(), std::size_t(n));
  buffer[n] = '\0';
  return n;
}

HMENU GetSubMenu(HMENU menu, int position) {
  MenuItem* it = position >= 0 ? FindMenuItem(menu, UINT(position), MF_BYPOSITION) : nullptr;
  return it && (it->flags & MF_POPUP) ? it->popup : HMENU(0);
}

int GetMenuItemCount(HMENU menu) {
  MenuRecord* m = MenuFromHandle(menu);
  return m ? int(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  MenuItem* it = position >= 0 ? FindMenuItem(menu, UINT(position), MF_BYPOSITION) : nullptr;
  if (!it || (it->flags & MF_POPUP)) return UINT(0xFFFF);
  return it->id;
}

HMENU GetMenu(HWND hwnd) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || (w->style & WS_CHILD)) return 0;
  // The handle is checked again, so a window whose menu no longer exists reports none.
  return MenuFromHandle(w->menu) ? w->menu : HMENU(0);
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  Window* w = WindowFromHandle(hwnd);
  if (!w || (w->style & WS_CHILD)) return FALSE;
  MenuRecord* m = menu ? MenuFromHandle(menu) : nullptr;
  if (menu && (!m || m->popup)) return FALSE;
  // The old menu is detached, not destroyed. This comes before m->window is set, so setting the
  // same menu again leaves it attached.
  if (MenuRecord* old = MenuFromHandle(w->menu)) old->window = 0;
  w->menu = menu;
  // Set before the frame is laid out anew, because MenuBarHeight measures owner-drawn titles
  // through this window.
  if (m) m->window = hwnd;
  SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (m) AttachMenuBar(hwnd);
  return TRUE;
}

HMENU ExistingSystemMenu(HWND hwnd) {
  auto found = g_systemMenus.find(hwnd);
  // An entry can outlive its window until the next GetSystemMenu call sweeps it out, hence the
  // IsWindow test.
  return found != g_systemMenus.end() && IsWindow(hwnd) ? found->second : HMENU(0);
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) return 0;
  for (auto it = g_systemMenus.begin(); it != g_systemMenus.end();) {
    if (!IsWindow(it->first)) {
      DestroyMenu(it->second);
      it = g_systemMenus.erase(it);
    } else {
      ++it;
    }
  }
  auto found = g_systemMenus.find(hwnd);
  // Reverting drops the window's copy and returns 0; the next call without revert builds a fresh
  // one.
  if (revert) {
    if (found != g_systemMenus.end()) {
      DestroyMenu(found->second);
      g_systemMenus.erase(found);
    }
    return 0;
  }
  if (found != g_systemMenus.end()) return found->second;
  HMENU h = CreatePopupMenu();
  if (!h) return 0;
  MenuFromHandle(h)->system = true;
  AppendMenu(h, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenu(h, MF_STRING, SC_MOVE, "&Move");
  AppendMenu(h, MF_STRING, SC_SIZE, "&Size");
  AppendMenu(h, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenu(h, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenu(h, MF_SEPARATOR, 0, nullptr);
  AppendMenu(h, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  g_systemMenus[hwnd] = h;
  return h;
}
