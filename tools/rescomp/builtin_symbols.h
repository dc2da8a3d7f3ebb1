// Style and key names a script may use without defining them: the window,
// dialog and control styles and the virtual keys, with the values the
// window manager gives them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Pairs fixed names with their numbers in one table that can be read in two ways. Code that runs
// can walk the table to resolve a name, while Builtin searches it during compilation and leaves
// only the number behind. Everything is constant, so there is no set-up step, no order of calls
// and no state to guard. A name added to the table is at once available to both uses, and a name
// taken out breaks the build wherever Builtin still asks for it.
struct BuiltinSymbol {
  // A view, not a copy: it must point at text that outlives the entry, which the string literals
  // of the table do. Builtin compares it whole and with case, so "ws_child" does not find
  // WS_CHILD.
  std::string_view name;
  // Unsigned and 32 bits wide because WS_POPUP, 0x80000000, uses the top bit. Styles are made to
  // be combined with a bitwise or: WS_POPUP, WS_CAPTION and WS_SYSMENU together give 0x80C80000.
  // Zero is a real value here (WS_OVERLAPPED, ES_LEFT, SS_LEFT), so it can't serve as a sign that
  // a name was not found.
  std::uint32_t value;
};

// The element type and the length are deduced from the entries, which is why each one spells out
// BuiltinSymbol. Names are the key, as values repeat: 0x00020000 is both WS_GROUP and
// WS_MINIMIZEBOX, and 1 is ES_CENTER, LBS_NOTIFY and IDOK, so a number can't be turned back into
// one name. Some entries are sums of others and must change with them: WS_CAPTION is WS_BORDER
// with WS_DLGFRAME (0x00800000 + 0x00400000), and LBS_STANDARD is LBS_NOTIFY, LBS_SORT, WS_VSCROLL
// and WS_BORDER (1 + 2 + 0x00200000 + 0x00800000 = 0x00A00003).
inline constexpr std::array kBuiltinSymbols = {
    // Window styles
    BuiltinSymbol{"WS_OVERLAPPED", 0x00000000}, BuiltinSymbol{"WS_POPUP", 0x80000000},
    BuiltinSymbol{"WS_CHILD", 0x40000000}, BuiltinSymbol{"WS_MINIMIZE", 0x20000000},
    BuiltinSymbol{"WS_VISIBLE", 0x10000000}, BuiltinSymbol{"WS_DISABLED", 0x08000000},
    BuiltinSymbol{"WS_CLIPSIBLINGS", 0x04000000}, BuiltinSymbol{"WS_CLIPCHILDREN", 0x02000000},
    BuiltinSymbol{"WS_MAXIMIZE", 0x01000000}, BuiltinSymbol{"WS_CAPTION", 0x00C00000},
    BuiltinSymbol{"WS_BORDER", 0x00800000}, BuiltinSymbol{"WS_DLGFRAME", 0x00400000},
    BuiltinSymbol{"WS_VSCROLL", 0x00200000}, BuiltinSymbol{"WS_HSCROLL", 0x00100000},
    BuiltinSymbol{"WS_SYSMENU", 0x00080000}, BuiltinSymbol{"WS_THICKFRAME", 0x00040000},
    BuiltinSymbol{"WS_GROUP", 0x00020000}, BuiltinSymbol{"WS_TABSTOP", 0x00010000},
    BuiltinSymbol{"WS_MINIMIZEBOX", 0x00020000}, BuiltinSymbol{"WS_MAXIMIZEBOX", 0x00010000},
    BuiltinSymbol{"WS_EX_DLGMODALFRAME", 0x00000001}, BuiltinSymbol{"WS_EX_NOPARENTNOTIFY", 0x00000004},
    BuiltinSymbol{"WS_EX_TOPMOST", 0x00000008}, BuiltinSymbol{"WS_EX_TRANSPARENT", 0x00000020},
    // Dialog styles
    BuiltinSymbol{"DS_ABSALIGN", 0x0001}, BuiltinSymbol{"DS_SYSMODAL", 0x0002},
    BuiltinSymbol{"DS_LOCALEDIT", 0x0020}, BuiltinSymbol{"DS_SETFONT", 0x0040},
    BuiltinSymbol{"DS_MODALFRAME", 0x0080}, BuiltinSymbol{"DS_NOIDLEMSG", 0x0100},
    // Buttons
    BuiltinSymbol{"BS_PUSHBUTTON", 0x0}, BuiltinSymbol{"BS_DEFPUSHBUTTON", 0x1},
    BuiltinSymbol{"BS_CHECKBOX", 0x2}, BuiltinSymbol{"BS_AUTOCHECKBOX", 0x3},
    BuiltinSymbol{"BS_RADIOBUTTON", 0x4}, BuiltinSymbol{"BS_3STATE", 0x5},
    BuiltinSymbol{"BS_AUTO3STATE", 0x6}, BuiltinSymbol{"BS_GROUPBOX", 0x7},
    BuiltinSymbol{"BS_USERBUTTON", 0x8}, BuiltinSymbol{"BS_AUTORADIOBUTTON", 0x9},
    BuiltinSymbol{"BS_OWNERDRAW", 0xB}, BuiltinSymbol{"BS_LEFTTEXT", 0x20},
    // Edit controls
    BuiltinSymbol{"ES_LEFT", 0x0000}, BuiltinSymbol{"ES_CENTER", 0x0001},
    BuiltinSymbol{"ES_RIGHT", 0x0002}, BuiltinSymbol{"ES_MULTILINE", 0x0004},
    BuiltinSymbol{"ES_UPPERCASE", 0x0008}, BuiltinSymbol{"ES_LOWERCASE", 0x0010},
    BuiltinSymbol{"ES_PASSWORD", 0x0020}, BuiltinSymbol{"ES_AUTOVSCROLL", 0x0040},
    BuiltinSymbol{"ES_AUTOHSCROLL", 0x0080}, BuiltinSymbol{"ES_NOHIDESEL", 0x0100},
    BuiltinSymbol{"ES_OEMCONVERT", 0x0400},
    // Statics
    BuiltinSymbol{"SS_LEFT", 0x00}, BuiltinSymbol{"SS_CENTER", 0x01},
    BuiltinSymbol{"SS_RIGHT", 0x02}, BuiltinSymbol{"SS_ICON", 0x03},
    BuiltinSymbol{"SS_BLACKRECT", 0x04}, BuiltinSymbol{"SS_GRAYRECT", 0x05},
    BuiltinSymbol{"SS_WHITERECT", 0x06}, BuiltinSymbol{"SS_BLACKFRAME", 0x07},
    BuiltinSymbol{"SS_GRAYFRAME", 0x08}, BuiltinSymbol{"SS_WHITEFRAME", 0x09},
    BuiltinSymbol{"SS_SIMPLE", 0x0B}, BuiltinSymbol{"SS_LEFTNOWORDWRAP", 0x0C},
    BuiltinSymbol{"SS_NOPREFIX", 0x80},
    // List boxes
    BuiltinSymbol{"LBS_NOTIFY", 0x0001}, BuiltinSymbol{"LBS_SORT", 0x0002},
    BuiltinSymbol{"LBS_NOREDRAW", 0x0004}, BuiltinSymbol{"LBS_MULTIPLESEL", 0x0008},
    BuiltinSymbol{"LBS_OWNERDRAWFIXED", 0x0010}, BuiltinSymbol{"LBS_OWNERDRAWVARIABLE", 0x0020},
    BuiltinSymbol{"LBS_HASSTRINGS", 0x0040}, BuiltinSymbol{"LBS_USETABSTOPS", 0x0080},
    BuiltinSymbol{"LBS_NOINTEGRALHEIGHT", 0x0100}, BuiltinSymbol{"LBS_MULTICOLUMN", 0x0200},
    BuiltinSymbol{"LBS_WANTKEYBOARDINPUT", 0x0400}, BuiltinSymbol{"LBS_EXTENDEDSEL", 0x0800},
    BuiltinSymbol{"LBS_STANDARD", 0x00A00003},
    // Combo boxes
    BuiltinSymbol{"CBS_SIMPLE", 0x0001}, BuiltinSymbol{"CBS_DROPDOWN", 0x0002},
    BuiltinSymbol{"CBS_DROPDOWNLIST", 0x0003}, BuiltinSymbol{"CBS_OWNERDRAWFIXED", 0x0010},
    BuiltinSymbol{"CBS_OWNERDRAWVARIABLE", 0x0020}, BuiltinSymbol{"CBS_AUTOHSCROLL", 0x0040},
    BuiltinSymbol{"CBS_OEMCONVERT", 0x0080}, BuiltinSymbol{"CBS_SORT", 0x0100},
    BuiltinSymbol{"CBS_HASSTRINGS", 0x0200}, BuiltinSymbol{"CBS_NOINTEGRALHEIGHT", 0x0400},
    // Scroll bars
    BuiltinSymbol{"SBS_HORZ", 0x0000}, BuiltinSymbol{"SBS_VERT", 0x0001},
    BuiltinSymbol{"SBS_TOPALIGN", 0x0002}, BuiltinSymbol{"SBS_LEFTALIGN", 0x0002},
    BuiltinSymbol{"SBS_BOTTOMALIGN", 0x0004}, BuiltinSymbol{"SBS_RIGHTALIGN", 0x0004},
    BuiltinSymbol{"SBS_SIZEBOX", 0x0008},
    // Virtual keys
    BuiltinSymbol{"VK_CANCEL", 0x03}, BuiltinSymbol{"VK_BACK", 0x08}, BuiltinSymbol{"VK_TAB", 0x09},
    BuiltinSymbol{"VK_CLEAR", 0x0C}, BuiltinSymbol{"VK_RETURN", 0x0D}, BuiltinSymbol{"VK_SHIFT", 0x10},
    BuiltinSymbol{"VK_CONTROL", 0x11}, BuiltinSymbol{"VK_MENU", 0x12}, BuiltinSymbol{"VK_PAUSE", 0x13},
    BuiltinSymbol{"VK_CAPITAL", 0x14}, BuiltinSymbol{"VK_ESCAPE", 0x1B}, BuiltinSymbol{"VK_SPACE", 0x20},
    BuiltinSymbol{"VK_PRIOR", 0x21}, BuiltinSymbol{"VK_NEXT", 0x22}, BuiltinSymbol{"VK_END", 0x23},
    BuiltinSymbol{"VK_HOME", 0x24}, BuiltinSymbol{"VK_LEFT", 0x25}, BuiltinSymbol{"VK_UP", 0x26},
    BuiltinSymbol{"VK_RIGHT", 0x27}, BuiltinSymbol{"VK_DOWN", 0x28}, BuiltinSymbol{"VK_SELECT", 0x29},
    BuiltinSymbol{"VK_PRINT", 0x2A}, BuiltinSymbol{"VK_EXECUTE", 0x2B}, BuiltinSymbol{"VK_SNAPSHOT", 0x2C},
    BuiltinSymbol{"VK_INSERT", 0x2D}, BuiltinSymbol{"VK_DELETE", 0x2E}, BuiltinSymbol{"VK_HELP", 0x2F},
    BuiltinSymbol{"VK_NUMPAD0", 0x60}, BuiltinSymbol{"VK_NUMPAD1", 0x61}, BuiltinSymbol{"VK_NUMPAD2", 0x62},
    BuiltinSymbol{"VK_NUMPAD3", 0x63}, BuiltinSymbol{"VK_NUMPAD4", 0x64}, BuiltinSymbol{"VK_NUMPAD5", 0x65},
    BuiltinSymbol{"VK_NUMPAD6", 0x66}, BuiltinSymbol{"VK_NUMPAD7", 0x67}, BuiltinSymbol{"VK_NUMPAD8", 0x68},
    BuiltinSymbol{"VK_NUMPAD9", 0x69}, BuiltinSymbol{"VK_MULTIPLY", 0x6A}, BuiltinSymbol{"VK_ADD", 0x6B},
    BuiltinSymbol{"VK_SEPARATOR", 0x6C}, BuiltinSymbol{"VK_SUBTRACT", 0x6D}, BuiltinSymbol{"VK_DECIMAL", 0x6E},
    BuiltinSymbol{"VK_DIVIDE", 0x6F}, BuiltinSymbol{"VK_F1", 0x70}, BuiltinSymbol{"VK_F2", 0x71},
    BuiltinSymbol{"VK_F3", 0x72}, BuiltinSymbol{"VK_F4", 0x73}, BuiltinSymbol{"VK_F5", 0x74},
    BuiltinSymbol{"VK_F6", 0x75}, BuiltinSymbol{"VK_F7", 0x76}, BuiltinSymbol{"VK_F8", 0x77},
    BuiltinSymbol{"VK_F9", 0x78}, BuiltinSymbol{"VK_F10", 0x79}, BuiltinSymbol{"VK_F11", 0x7A},
    BuiltinSymbol{"VK_F12", 0x7B}, BuiltinSymbol{"VK_F13", 0x7C}, BuiltinSymbol{"VK_F14", 0x7D},
    BuiltinSymbol{"VK_F15", 0x7E}, BuiltinSymbol{"VK_F16", 0x7F}, BuiltinSymbol{"VK_NUMLOCK", 0x90},
    BuiltinSymbol{"VK_SCROLL", 0x91},
    // Dialog results
    BuiltinSymbol{"IDOK", 1}, BuiltinSymbol{"IDCANCEL", 2}, BuiltinSymbol{"IDABORT", 3},
    BuiltinSymbol{"IDRETRY", 4}, BuiltinSymbol{"IDIGNORE", 5}, BuiltinSymbol{"IDYES", 6},
    BuiltinSymbol{"IDNO", 7},
};

// A built-in symbol's value by name, for the compiler's own defaults; an
// unknown name does not compile.
consteval std::uint32_t Builtin(std::string_view name) {
  // A plain search from the front, as the table is grouped by kind and not sorted by name; its
  // cost falls on the compiler alone. Builtin("WS_CAPTION") stops at the tenth entry and yields
  // 0x00C00000.
  for (const BuiltinSymbol& s : kBuiltinSymbols)
    if (s.name == name) return s.value;
  // Never thrown at run time: a consteval call must be a constant expression, and reaching a throw
  // means it is not one, so the compiler rejects the call. Returning 0 instead would let a
  // misspelt name pass as a valid style.
  throw "unknown built-in symbol";
}
