// The resources of the loaded modules: found by name or number and type,
// compiled templates decoded with bounds checks, and the handles of the
// resource calls.
#include "platform/resource.h"
#include "platform/module.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <optional>

#include "platform/handles.h"

namespace {

// Answers resource lookups from a list of registered module images and decodes the templates that
// callers ask for. Registration pairs each image record with an entry of the same index, which
// holds its handles, load count and decoded forms. A lookup picks the module by instance, then the
// record by type and name. Handles and templates are made on first request and kept in the entry.
// Handles point into the entries, so an entry must neither move nor go while one lives.
struct LoadedModule;

// What an HRSRC or a loaded HGLOBAL stands for; both are handles of kind
// Resource, told apart by `loaded`.
struct ResourceTarget {
  bool loaded;
  LoadedModule* module;
  // Index into both the image's records and the module's entries.
  std::size_t index;
};

struct EntryState {
  ResourceTarget found{false, nullptr, 0};
  ResourceTarget loadedTarget{true, nullptr, 0};
  HRSRC hrsrc = 0;
  HGLOBAL hglobal = 0;
  // Loads not yet matched by FreeResource; hglobal is live while this is above zero.
  int loadCount = 0;
  HACCEL haccel = 0;
  std::vector<AcceleratorEntry> accelerators;
  std::unique_ptr<DialogTemplate> dialog;
  std::unique_ptr<MenuTemplate> menu;
};

struct LoadedModule {
  // Held by pointer, not copied, so the image must outlive its registration.
  const ResourceModuleImage* image;
  // Sized once at registration; growing it later would move entries that handles point at.
  std::vector<EntryState> entries;
};

// Modules in the order they were registered; std::list keeps the records
// that handles point at in place.
std::list<LoadedModule>& Modules() {
  // Built on first use, so a registration from another file's static initialiser finds it ready.
  static std::list<LoadedModule> modules;
  return modules;
}

ResourceModuleResolver g_resolver = nullptr;

// Folds ASCII letters only. Testing for the end after the inequality means both texts end
// together: "Dlg" against "DLGX" fails at the fourth character.
bool SameKey(const char* a, const char* b) {
  for (;; ++a, ++b) {
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
    if (up(*a) != up(*b)) return false;
    if (*a == '\0') return true;
  }
}

// A resource name or type as the calls take it: a number below 0x10000,
// "#123", or a text compared without case.
struct NameKey {
  WORD id = 0;
  const char* text = nullptr;
};

std::optional<NameKey> KeyOf(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return NameKey{static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name)), nullptr};
  if (name[0] == '#') {
    unsigned long v = 0;
    const char* p = name + 1;
    if (*p == '\0') return std::nullopt;
    for (; *p; ++p) {
      if (*p < '0' || *p > '9') return std::nullopt;
      v = v * 10 + unsigned(*p - '0');
      // Checked at each digit, so v cannot overflow however long the text: "#65535" passes, while
      // "#65536" is refused at its last digit.
      if (v > 0xFFFF) return std::nullopt;
    }
    return NameKey{static_cast<WORD>(v), nullptr};
  }
  return NameKey{0, name};
}

bool Matches(const NameKey& key, WORD id, const char* text) {
  if (key.text) return text && SameKey(key.text, text);
  // A record that has a text name is not found by number, even if its id happens to be equal.
  return !text && id == key.id;
}

// Finds an entry in one module; the first registered module of the key
// wins when a module is bound from several scripts.
EntryState* Find(HINSTANCE hInst, LPCSTR name, LPCSTR type, const ResourceRecord** rec = nullptr) {
  auto n = KeyOf(name);
  auto t = KeyOf(type);
  const char* key = ResourceModuleKey(hInst);
  if (!n || !t || !key) return nullptr;
  for (LoadedModule& m : Modules()) {
    // Several modules may share a key, so a record missing from one is still sought in the next.
    if (!SameKey(m.image->key, key)) continue;
    for (std::size_t i = 0; i < m.image->count; ++i) {
      const ResourceRecord& r = m.image->records[i];
      if (Matches(*t, r.typeId, r.typeName) && Matches(*n, r.id, r.name)) {
        if (rec) *rec = &r;
        return &m.entries[i];
      }
    }
  }
  return nullptr;
}

const ResourceRecord& RecordOf(const ResourceTarget& t) { return t.module->image->records[t.index]; }

std::span<const BYTE> BytesOf(HINSTANCE hInst, LPCSTR name, WORD type) {
  const ResourceRecord* r = nullptr;
  if (!Find(hInst, name, MAKEINTRESOURCE(type), &r)) return {};
  return {r->data, r->size};
}

// Bounds-checked little-endian reading of a compiled template.
class Reader {
 public:
  explicit Reader(std::span<const BYTE> b) : b_(b) {}
  bool ok() const { return ok_; }
  // Low byte first: 34 12 gives 0x1234. Past the end it yields 0 and marks the reader failed, so
  // callers may read a run of fields and test ok() once.
  WORD Word() {
    if (!Need(2)) return 0;
    WORD v = WORD(b_[pos_] | (b_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  DWORD Dword() {
    // Read in a statement of its own, because the operands of | have no fixed order: 78 56 34 12
    // must give 0x12345678.
    DWORD lo = Word();
    return lo | (DWORD(Word()) << 16);
  }
  short Short() { return static_cast<short>(Word()); }
  BYTE Byte() {
    if (!Need(1)) return 0;
    return b_[pos_++];
  }
  // Takes bytes up to a zero and steps over it. A text without its zero inside the data fails the
  // reader.
  std::string Sz() {
    std::size_t start = pos_;
    while (pos_ < b_.size() && b_[pos_] != 0) ++pos_;
    if (pos_ >= b_.size()) {
      ok_ = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(b_.data()) + start, pos_ - start);
    ++pos_;
    return s;
  }

 private:
  bool Need(std::size_t n) {
    // Failure is sticky. The subtraction cannot wrap, since pos_ moves only over bytes known to
    // exist and so stays within the size.
    if (!ok_ || b_.size() - pos_ < n) ok_ = false;
    return ok_;
  }
  std::span<const BYTE> b_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

std::unique_ptr<DialogTemplate> DecodeDialog(std::span<const BYTE> bytes) {
  Reader r(bytes);
  auto d = std::make_unique<DialogTemplate>();
  d->style = r.Dword();
  d->exStyle = r.Dword();
  d->x = r.Short();
  d->y = r.Short();
  d->cx = r.Short();
  d->cy = r.Short();
  d->fontSize = r.Word();
  d->caption = r.Sz();
  d->fontName = r.Sz();
  d->menuName = r.Sz();
  d->className = r.Sz();
  WORD n = r.Word();
  // Testing ok() ends the loop soon after the data runs out, whatever count the template claims.
  for (WORD i = 0; i < n && r.ok(); ++i) {
    DialogControlTemplate c;
    c.style = r.Dword();
    c.exStyle = r.Dword();
    c.x = r.Short();
    c.y = r.Short();
    c.cx = r.Short();
    c.cy = r.Short();
    c.id = r.Word();
    c.className = r.Sz();
    c.text = r.Sz();
    d->controls.push_back(std::move(c));
  }
  // One failed read anywhere drops the whole dialog, including controls filled with zeros.
  if (!r.ok()) return nullptr;
  return d;
}

bool DecodeMenuItems(Reader& r, std::vector<MenuItemTemplate>& items, int depth) {
  WORD n = r.Word();
  // Bounds the recursion that nested popups in the data can cause; the top level is depth 0, so 17
  // levels are accepted.
  if (depth > 16) return false;
  for (WORD i = 0; i < n && r.ok(); ++i) {
    MenuItemTemplate item;
    item.flags = r.Word();
    item.id = r.Word();
    item.text = r.Sz();
    // A popup's children follow its own text directly, with their own count first, so the same
    // reader carries on into them.
    if ((item.flags & kMenuPopup) && !DecodeMenuItems(r, item.items, depth + 1)) return false;
    items.push_back(std::move(item));
  }
  return r.ok();
}

// Must run before the module is erased, because the handles point into its entries.
void ReleaseHandles(LoadedModule& m) {
  for (EntryState& e : m.entries) {
    if (e.hrsrc) HandleFree(e.hrsrc, HandleKind::Resource);
    if (e.hglobal) HandleFree(e.hglobal, HandleKind::Resource);
    if (e.haccel) HandleFree(e.haccel, HandleKind::Accelerators);
  }
}

}  // namespace

void RegisterResourceModule(const ResourceModuleImage& image) {
  auto& modules = Modules();
  // Registering the same image object twice changes nothing; identity is the address, not the key.
  for (const LoadedModule& m : modules)
    if (m.image == &image) return;
  LoadedModule& m = modules.emplace_back();
  m.image = &image;
  m.entries.resize(image.count);
  for (std::size_t i = 0; i < image.count; ++i) {
    // The list keeps &m valid and the vector has its final size, so these targets can be handed to
    // the handle table later.
    m.entries[i].found = {false, &m, i};
    m.entries[i].loadedTarget = {true, &m, i};
  }
}

void UnregisterResourceModule(const ResourceModuleImage& image) {
  auto& modules = Modules();
  for (auto it = modules.begin(); it != modules.end(); ++it) {
    if (it->image != &image) continue;
    ReleaseHandles(*it);
    modules.erase(it);
    return;
  }
}

void SetResourceModuleResolver(ResourceModuleResolver resolver) { g_resolver = resolver; }

const char* ResourceModuleKey(HINSTANCE hInst) {
  // An installed resolver decides alone: if it returns null, lookups fail without trying the
  // fallbacks below.
  if (g_resolver) return g_resolver(hInst);
  auto& modules = Modules();
  if (const char* key = ModuleKeyOf(hInst)) {
    for (const auto& m : modules)
      if (SameKey(m.image->key, key)) return m.image->key;
  }
  // An instance without a registered key falls back to the first module registered.
  return modules.empty() ? nullptr : modules.front().image->key;
}

int LoadString(HINSTANCE hInst, UINT id, LPSTR buf, int cb) {
  if (!buf || cb <= 0) return 0;
  buf[0] = '\0';
  const ResourceRecord* r = nullptr;
  if (!Find(hInst, MAKEINTRESOURCE(id), RT_STRING, &r)) return 0;
  // cb counts the terminator: a 5-byte string with cb 4 copies 3 bytes and returns 3.
  std::size_t n = std::min<std::size_t>(r->size, std::size_t(cb - 1));
  std::memcpy(buf, r->data, n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

HRSRC FindResource(HINSTANCE hInst, LPCSTR name, LPCSTR type) {
  EntryState* e = Find(hInst, name, type);
  if (!e) return 0;
  // Repeated finds of one record return the same handle, and a failed allocation is tried again on
  // the next call.
  if (!e->hrsrc) e->hrsrc = HandleAlloc(HandleKind::Resource, &e->found);
  return e->hrsrc;
}

namespace {

// Rejects an HRSRC where an HGLOBAL is wanted and the reverse, as both share one handle kind.
ResourceTarget* TargetOf(HANDLE h, bool loaded) {
  auto* t = HandleObject<ResourceTarget>(h, HandleKind::Resource);
  return (t && t->loaded == loaded) ? t : nullptr;
}

}  // namespace

HGLOBAL LoadResource(HINSTANCE, HRSRC hResInfo) {
  ResourceTarget* t = TargetOf(hResInfo, false);
  if (!t) return 0;
  EntryState& e = t->module->entries[t->index];
  // All loads of a record share one HGLOBAL; only the first allocates it, and later ones just
  // raise the count.
  if (!e.hglobal) {
    e.hglobal = HandleAlloc(HandleKind::Resource, &e.loadedTarget);
    if (!e.hglobal) return 0;
    e.loadCount = 0;
  }
  ++e.loadCount;
  return e.hglobal;
}

// Returns the image's own bytes and counts nothing, which is why UnlockResource has nothing to
// undo.
const void* LockResource(HGLOBAL hResData) {
  ResourceTarget* t = TargetOf(hResData, true);
  return t ? RecordOf(*t).data : nullptr;
}

BOOL UnlockResource(HGLOBAL) { return FALSE; }

DWORD SizeofResource(HINSTANCE, HRSRC hResInfo) {
  ResourceTarget* t = TargetOf(hResInfo, false);
  return t ? RecordOf(*t).size : 0;
}

// FALSE means success and TRUE that the handle was not a live loaded resource. After two loads the
// first call only lowers the count to 1, and the second frees the handle.
BOOL FreeResource(HGLOBAL hResData) {
  ResourceTarget* t = TargetOf(hResData, true);
  if (!t) return TRUE;
  EntryState& e = t->module->entries[t->index];
  if (--e.loadCount <= 0) {
    HandleFree(e.hglobal, HandleKind::Resource);
    e.hglobal = 0;
    e.loadCount = 0;
  }
  return FALSE;
}

std::span<const BYTE> GetResourceBytes(HINSTANCE hInst, LPCSTR name, LPCSTR type) {
  const ResourceRecord* r = nullptr;
  if (!Find(hInst, name, type, &r)) return {};
  return {r->data, r->size};
}

const DialogTemplate* GetDialogTemplate(HINSTANCE hInst, LPCSTR name) {
  const ResourceRecord* r = nullptr;
  EntryState* e = Find(hInst, name, RT_DIALOG, &r);
  if (!e) return nullptr;
  // A failed decode leaves the cache null, so the caller gets null and the next call decodes
  // again.
  if (!e->dialog) e->dialog = DecodeDialog({r->data, r->size});
  return e->dialog.get();
}

const MenuTemplate* GetMenuTemplate(HINSTANCE hInst, LPCSTR name) {
  const ResourceRecord* r = nullptr;
  EntryState* e = Find(hInst, name, RT_MENU, &r);
  if (!e) return nullptr;
  if (!e->menu) {
    auto m = std::make_unique<MenuTemplate>();
    Reader rd({r->data, r->size});
    // Decoded into a local first, so a menu that fails halfway is never cached.
    if (!DecodeMenuItems(rd, m->items, 0)) return nullptr;
    e->menu = std::move(m);
  }
  return e->menu.get();
}

HACCEL LoadAccelerators(HINSTANCE hInst, LPCSTR name) {
  const ResourceRecord* r = nullptr;
  EntryState* e = Find(hInst, name, RT_ACCELERATOR, &r);
  if (!e) return 0;
  if (e->haccel) return e->haccel;
  Reader rd({r->data, r->size});
  WORD n = rd.Word();
  std::vector<AcceleratorEntry> entries;
  // Each entry takes 5 bytes, 1 of flags and 2 each of key and command, so two entries with the
  // count fill 12.
  for (WORD i = 0; i < n && rd.ok(); ++i) {
    AcceleratorEntry a;
    a.flags = rd.Byte();
    a.key = rd.Word();
    a.cmd = rd.Word();
    entries.push_back(a);
  }
  if (!rd.ok()) return 0;
  // Moved into the entry before the handle is made, since the handle must point at the lasting
  // vector and not the local one.
  e->accelerators = std::move(entries);
  e->haccel = HandleAlloc(HandleKind::Accelerators, &e->accelerators);
  return e->haccel;
}

std::span<const AcceleratorEntry> GetAcceleratorEntries(HACCEL hAccel) {
  auto* v = HandleObject<std::vector<AcceleratorEntry>>(hAccel, HandleKind::Accelerators);
  if (!v) return {};
  return {v->data(), v->size()};
}

std::span<const BYTE> GetBitmapResource(HINSTANCE hInst, LPCSTR name) { return BytesOf(hInst, name, kResBitmap); }
std::span<const BYTE> GetIconResource(HINSTANCE hInst, LPCSTR name) { return BytesOf(hInst, name, kResIcon); }
std::span<const BYTE> GetFontResource(HINSTANCE hInst, LPCSTR name) { return BytesOf(hInst, name, kResFont); }

bool GetCursorResource(HINSTANCE hInst, LPCSTR name, CursorResource& out) {
  std::span<const BYTE> b = BytesOf(hInst, name, kResCursor);
  // The first 4 bytes are the hot spot, two 16-bit values; the rest is the image. Shorter data
  // leaves out untouched.
  if (b.size() < 4) return false;
  Reader r(b);
  out.hotSpot.x = r.Short();
  out.hotSpot.y = r.Short();
  out.image = b.subspan(4);
  return true;
}
