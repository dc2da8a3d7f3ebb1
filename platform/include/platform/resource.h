// Resources: the string tables, dialogs, menus, accelerators, pictures and
// data that tools/rescomp compiles from a program's or library's resource
// script and binds into that binary. The generated code registers the
// module's resources under its DOS file name when the binary is loaded and
// withdraws them when it is unloaded; the calls below find them again from
// an instance handle.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/types.h"

// ---------------------------------------------------------------------------
// Names and types. A resource is named by a number or by a text; a number
// travels in an LPCSTR whose value is below 0x10000, as the system's calls
// expect. "#123" is the number 123 too.

inline LPCSTR MAKEINTRESOURCE(WORD id) {
  return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id));
}
inline bool IS_INTRESOURCE(LPCSTR name) {
  return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0;
}

// Numbered types, with the numbers of the resource file format.
enum ResourceTypeId : WORD {
  kResCursor = 1,
  kResBitmap = 2,
  kResIcon = 3,
  kResMenu = 4,
  kResDialog = 5,
  kResString = 6,
  kResFont = 8,
  kResAccelerator = 9,
  kResRcData = 10,
};

#define RT_CURSOR MAKEINTRESOURCE(kResCursor)
#define RT_BITMAP MAKEINTRESOURCE(kResBitmap)
#define RT_ICON MAKEINTRESOURCE(kResIcon)
#define RT_MENU MAKEINTRESOURCE(kResMenu)
#define RT_DIALOG MAKEINTRESOURCE(kResDialog)
#define RT_STRING MAKEINTRESOURCE(kResString)
#define RT_FONT MAKEINTRESOURCE(kResFont)
#define RT_ACCELERATOR MAKEINTRESOURCE(kResAccelerator)
#define RT_RCDATA MAKEINTRESOURCE(kResRcData)

// ---------------------------------------------------------------------------
// What rescomp generates. One record a resource; the bytes are laid out as
// docs/resources.md describes (little-endian), which is also what
// LockResource shows.

struct ResourceRecord {
  WORD typeId;           // numbered type, or 0 when typeName is set
  const char* typeName;  // upper-case type name, or nullptr
  WORD id;               // numbered resource, or 0 when name is set
  const char* name;      // upper-case resource name, or nullptr
  const BYTE* data;
  DWORD size;
};

struct ResourceModuleImage {
  const char* key;  // the module's DOS file name, upper case: "VELMORA.EXE"
  const ResourceRecord* records;
  std::size_t count;
};

// Called by the generated code at load and unload. An image registered
// twice counts once. Unregistering frees every handle given out for it.
void RegisterResourceModule(const ResourceModuleImage& image);
void UnregisterResourceModule(const ResourceModuleImage& image);

// The instance handle to module key mapping belongs to the module loader;
// until one is set, every instance handle means the first module that was
// registered (the program's own). Passing nullptr restores that default.
// The resolver returns nullptr for an instance it does not know.
using ResourceModuleResolver = const char* (*)(HINSTANCE);
void SetResourceModuleResolver(ResourceModuleResolver resolver);
// The module key an instance handle resolves to, or nullptr.
const char* ResourceModuleKey(HINSTANCE hInst);

// ---------------------------------------------------------------------------
// Strings

// Copies string id into buf (cb bytes with its terminating zero), cut to
// fit; returns the number of characters copied, 0 for a missing string.
int LoadString(HINSTANCE hInst, UINT id, LPSTR buf, int cb);

// ---------------------------------------------------------------------------
// Raw access. HRSRC and the loaded HGLOBAL are handles of kind Resource;
// an HRSRC stays valid while its module is registered, and loading the same
// resource again gives the same HGLOBAL with its use count raised.

HRSRC FindResource(HINSTANCE hInst, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HINSTANCE hInst, HRSRC hResInfo);
// Read-only bytes of a loaded resource; nullptr for a bad handle.
const void* LockResource(HGLOBAL hResData);
BOOL UnlockResource(HGLOBAL hResData);
DWORD SizeofResource(HINSTANCE hInst, HRSRC hResInfo);
// Lowers the use count and frees the handle at zero. Returns FALSE when
// done, TRUE for a handle that is not a loaded resource.
BOOL FreeResource(HGLOBAL hResData);

// Bytes of a resource found by name and type; empty when missing.
std::span<const BYTE> GetResourceBytes(HINSTANCE hInst, LPCSTR name, LPCSTR type);

// ---------------------------------------------------------------------------
// Dialog templates, decoded for the dialog manager. Texts are cp1252
// bytes; an ICON control's text names its icon ("#1000" for a number).
// Rectangles are in dialog units.

struct DialogControlTemplate {
  std::string className;  // lower case for the system classes: "button"
  std::string text;
  WORD id;
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
};

struct DialogTemplate {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  std::string caption;
  std::string fontName;  // empty without a FONT statement
  WORD fontSize;         // points
  std::string menuName;  // "#n" for a numbered menu; empty for none
  std::string className;
  std::vector<DialogControlTemplate> controls;
};

// The decoded template, owned by the loader until the module goes away;
// nullptr when missing.
const DialogTemplate* GetDialogTemplate(HINSTANCE hInst, LPCSTR name);

// ---------------------------------------------------------------------------
// Menu templates, decoded for the menu builder. The flag values are those
// the menu calls take.

enum MenuTemplateFlag : WORD {
  kMenuGrayed = 0x0001,
  kMenuInactive = 0x0002,
  kMenuChecked = 0x0008,
  kMenuPopup = 0x0010,
  kMenuBarBreak = 0x0020,
  kMenuBreak = 0x0040,
  kMenuSeparator = 0x0800,
  kMenuHelp = 0x4000,
};

struct MenuItemTemplate {
  WORD flags;
  WORD id;           // 0 for popups and separators
  std::string text;  // cp1252; "\t" starts the accelerator column, "\b" aligns right
  std::vector<MenuItemTemplate> items;  // a popup's items
};

struct MenuTemplate {
  std::vector<MenuItemTemplate> items;
};

const MenuTemplate* GetMenuTemplate(HINSTANCE hInst, LPCSTR name);

// ---------------------------------------------------------------------------
// Accelerators. LoadAccelerators gives a handle of kind Accelerators that
// lives as long as its module; loading the table again gives the same one.

enum AcceleratorFlag : BYTE {
  kAccelVirtKey = 0x01,
  kAccelNoInvert = 0x02,
  kAccelShift = 0x04,
  kAccelControl = 0x08,
  kAccelAlt = 0x10,
};

struct AcceleratorEntry {
  BYTE flags;
  WORD key;  // character code, or virtual key with kAccelVirtKey
  WORD cmd;
};

HACCEL LoadAccelerators(HINSTANCE hInst, LPCSTR name);
// The entries of a table; empty for a bad handle.
std::span<const AcceleratorEntry> GetAcceleratorEntries(HACCEL hAccel);

// ---------------------------------------------------------------------------
// Pictures and fonts: the file bytes as the script named them, for the
// bitmap, cursor, icon and font calls of the graphics layer. A bitmap is a
// BMP file; a cursor or an icon is a BMP or PNG file, the cursor with the
// hot spot its script gave. A font is the font file.

std::span<const BYTE> GetBitmapResource(HINSTANCE hInst, LPCSTR name);
std::span<const BYTE> GetIconResource(HINSTANCE hInst, LPCSTR name);
std::span<const BYTE> GetFontResource(HINSTANCE hInst, LPCSTR name);

struct CursorResource {
  POINT hotSpot;
  std::span<const BYTE> image;
};
// False when missing.
bool GetCursorResource(HINSTANCE hInst, LPCSTR name, CursorResource& out);
