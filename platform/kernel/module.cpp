// The module loader: libraries by DOS name from the program directory
// first, their export tables, reference counts, start-up and WEP.
#include "platform/module.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "kernel/module_records.h"
#include "platform/charset.h"
#include "platform/dospath.h"
#include "platform/handles.h"

namespace {

// Owns the records. Each is allocated separately, so its address stays good while the vector
// grows; the handle table and callers hold plain pointers to it until ModuleDrop.
std::vector<std::unique_ptr<ModuleRecord>> g_modules;
std::string g_programDir;
std::vector<FARPROC> g_procInstances;

// Libraries carry a bounded table; anything larger is not one of ours.
constexpr WORD kMaxExports = 4096;

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

// Runs before each search by name or handle, so the platform's modules are already in the list
// when it is walked.
void EnsureBuiltins() {
  static bool made = false;
  if (made) return;
  made = true;
  for (const char* name : {"KERNEL", "USER", "GDI", "KEYBOARD", "MSDOS"}) ModuleMake(ModuleKind::Builtin, name);
}

// stat follows symbolic links, so a link to a regular file counts as one.
bool IsRegularFile(const std::string& path, struct stat& st) {
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// The entry of a host directory whose name equals wanted without regard to
// case; the exact spelling wins.
bool ModuleFindInHostDir(const std::string& dir, const std::string& wanted, std::string& path) {
  std::string exact = dir + "/" + wanted;
  struct stat st;
  if (IsRegularFile(exact, st)) {
    path = exact;
    return true;
  }
  // An empty dir stands for the root, as it does in the paths built from dir + "/".
  DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, wanted.c_str()) != 0) continue;
    std::string candidate = dir + "/" + e->d_name;
    // A directory or other special entry with a matching name is passed over and the scan goes on.
    // Among several files differing only in case, the first one readdir returns is taken.
    if (IsRegularFile(candidate, st)) {
      path = candidate;
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

// Where a bare library or program name is looked for, in order.
std::vector<std::string> ModuleSearchDirs() {
  std::vector<std::string> dirs{ProgramDirectory()};
  for (const char* dos : {"C:\\VELMORA", "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS"}) {
    std::string host;
    // A DOS directory that has no host path is left out of the search instead of failing it.
    if (DosToHost(dos, host) == DOS_OK) dirs.push_back(host);
  }
  return dirs;
}

// "C:LIB.DLL" does not qualify, because a drive without a slash after it still depends on a
// current directory.
bool ModuleIsFullyQualified(std::string_view name) {
  return name.size() >= 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

namespace {

// The host file of a library name; a module error otherwise.
HINSTANCE ResolveLibrary(std::string name, std::string& hostPath) {
  if (name.empty() || name.size() > size_t(kDosPathMax)) return MODULE_FILE_NOT_FOUND;
  std::string_view file = ModuleFilePart(name);
  if (file.empty()) return MODULE_FILE_NOT_FOUND;
  // "MYLIB" becomes "MYLIB.DLL". Appending may move the string's bytes, which would leave the view
  // in file dangling, so the file part is taken afresh below.
  if (file.find('.') == std::string_view::npos) name += ".DLL";
  if (ModuleFilePart(name).size() != name.size()) {
    // A directory is named: only a fully qualified one, so that the current
    // directory never decides which code runs.
    if (!ModuleIsFullyQualified(name)) return MODULE_PATH_NOT_FOUND;
    int err = DosToHost(name, hostPath);
    if (err == DOS_PATH_NOT_FOUND || err == DOS_INVALID_DRIVE) return MODULE_PATH_NOT_FOUND;
    struct stat st;
    if (err != DOS_OK) return MODULE_FILE_NOT_FOUND;
    // 32 is the result for a file that was found, with hostPath set; LoadLibrary goes on only when
    // ModuleLoadFailed does not count the value as an error.
    if (IsRegularFile(hostPath, st)) return 32;
    // The file is missing, so its directory is tested to tell a wrong file name from a wrong path.
    // An empty hostDir means the file would lie in the root.
    std::string hostDir = hostPath.substr(0, hostPath.rfind('/'));
    bool dirExists = stat(hostDir.empty() ? "/" : hostDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return dirExists ? MODULE_FILE_NOT_FOUND : MODULE_PATH_NOT_FOUND;
  }
  // Bare names are compared with host directory entries, so they are converted from the OEM
  // character set to UTF-8 first.
  std::string hostName = SingleByteToUtf8(name, CharSet::Oem);
  for (const std::string& dir : ModuleSearchDirs())
    if (ModuleFindInHostDir(dir, hostName, hostPath)) return 32;
  return MODULE_FILE_NOT_FOUND;
}

// A nonzero ordinal decides alone and name is not looked at; with ordinal 0 the name must not be
// null. Entries without a name can be reached only by ordinal, and the first match wins.
const ModuleExport* FindExport(const ModuleExportTable* table, WORD ordinal, LPCSTR name) {
  if (!table) return nullptr;
  for (WORD i = 0; i < table->count; ++i) {
    const ModuleExport& e = table->exports[i];
    if (ordinal ? e.ordinal == ordinal : (e.name && EqualNoCase(e.name, name))) return &e;
  }
  return nullptr;
}

// Ordinal 0 means a search by name, so 0 with no name finds nothing. Libraries are searched in
// their own table, other kinds in builtinExports, which only ModuleRegisterBuiltin fills.
FARPROC FindProc(HINSTANCE h, WORD ordinal, LPCSTR name) {
  if (!ordinal && (!name || !*name)) return nullptr;
  ModuleRecord* rec = ModuleRecordOf(h);
  if (!rec) return nullptr;
  if (rec->kind == ModuleKind::Library) {
    const ModuleExport* e = FindExport(rec->table, ordinal, name);
    return e ? e->proc : nullptr;
  }
  for (const BuiltinExport& e : rec->builtinExports)
    if (ordinal ? e.ordinal == ordinal : EqualNoCase(e.name, name)) return e.proc;
  return nullptr;
}

}  // namespace

HANDLE AllocModuleHandle(HandleKind kind, void* obj) {
  HANDLE h = HandleAlloc(kind, obj);
  if (h == 32) {
    // 32 itself reads as a failure to callers that test "32 or less": the
    // slot stays taken, empty, for good, and the next one is given out.
    HandleSet(h, kind, nullptr);
    h = HandleAlloc(kind, obj);
  }
  return h;
}

std::string ModuleNameUpper(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

std::string_view ModuleFilePart(std::string_view name) {
  size_t cut = name.find_last_of("\\/:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool ModuleNameMatches(std::string_view wanted, std::string_view fileName) {
  if (EqualNoCase(wanted, fileName)) return true;
  if (wanted.find('.') != std::string_view::npos) return false;
  size_t dot = fileName.rfind('.');
  return dot != std::string_view::npos && EqualNoCase(wanted, fileName.substr(0, dot));
}

ModuleRecord* ModuleRecordOf(HMODULE h) {
  EnsureBuiltins();
  return HandleObject<ModuleRecord>(h, HandleKind::Module);
}

ModuleRecord* ModuleMake(ModuleKind kind, std::string fileName) {
  auto rec = std::make_unique<ModuleRecord>();
  rec->kind = kind;
  rec->fileName = ModuleNameUpper(fileName);
  rec->refs = kind == ModuleKind::StandIn ? 0 : 1;
  rec->handle = AllocModuleHandle(HandleKind::Module, rec.get());
  if (!rec->handle) return nullptr;
  g_modules.push_back(std::move(rec));
  return g_modules.back().get();
}

// The handle goes first, since erasing the entry destroys rec. The shared library is neither told
// nor closed here: callers save dl beforehand if they still need it.
void ModuleDrop(ModuleRecord* rec) {
  HandleFree(rec->handle, HandleKind::Module);
  std::erase_if(g_modules, [rec](const auto& p) { return p.get() == rec; });
}

// Compares whole names, so "KERNEL.EXE" does not find "KERNEL"; ModuleNameMatches is the looser
// test.
ModuleRecord* ModuleFind(ModuleKind kind, std::string_view fileName) {
  EnsureBuiltins();
  for (auto& rec : g_modules)
    if (rec->kind == kind && EqualNoCase(rec->fileName, fileName)) return rec.get();
  return nullptr;
}

HINSTANCE LoadLibrary(LPCSTR name) {
  if (!name) return MODULE_FILE_NOT_FOUND;
  EnsureBuiltins();
  std::string_view file = ModuleFilePart(name);
  // The record's name is passed as the wanted one, so "USER", "USER.EXE" and "C:\X\USER.DLL" all
  // give the built-in USER, before any file is looked for. Built-ins are not counted.
  for (auto& rec : g_modules)
    if (rec->kind == ModuleKind::Builtin && ModuleNameMatches(rec->fileName, file)) return rec->handle;

  std::string hostPath;
  HINSTANCE err = ResolveLibrary(name, hostPath);
  if (ModuleLoadFailed(err)) return err;
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return MODULE_FILE_NOT_FOUND;
  // A library is recognised by device and inode, not by name, so different spellings or links to
  // one file share one record, one start-up and one count. The record keeps the name of the first
  // load.
  for (auto& rec : g_modules)
    if (rec->kind == ModuleKind::Library && rec->dev == st.st_dev && rec->ino == st.st_ino) {
      ++rec->refs;
      return rec->handle;
    }
  // Tested separately because every dlopen failure below is reported as a bad format.
  if (access(hostPath.c_str(), R_OK) != 0) return MODULE_ACCESS_DENIED;

  // RTLD_NOW makes unresolved symbols fail here instead of at a later call, and RTLD_LOCAL keeps
  // the library's symbols from satisfying those of libraries loaded after it.
  void* dl = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) return MODULE_BAD_FORMAT;
  auto* table = static_cast<const ModuleExportTable*>(dlsym(dl, "vlm_module_exports"));
  // Checked before the record exists, because FindExport walks the table by its count. A null
  // exports pointer is accepted only with a count of 0.
  if (!table || table->magic != kModuleExportMagic || table->count > kMaxExports ||
      (table->count && !table->exports)) {
    dlclose(dl);
    return MODULE_BAD_FORMAT;
  }
  std::string dosName(ModuleFilePart(name));
  if (dosName.find('.') == std::string::npos) dosName += ".DLL";
  // The record is made and filled in before libMain runs, because libMain receives its handle and
  // may look itself up through it.
  ModuleRecord* rec = ModuleMake(ModuleKind::Library, dosName);
  if (!rec) {
    dlclose(dl);
    return MODULE_NO_MEMORY;
  }
  rec->hostPath = hostPath;
  rec->dl = dl;
  rec->table = table;
  rec->dev = st.st_dev;
  rec->ino = st.st_ino;
  if (table->libMain && !table->libMain(rec->handle)) {
    // A failed start-up does not run WEP. The record is dropped before dlclose because its table
    // points into the library's image.
    ModuleDrop(rec);
    dlclose(dl);
    return MODULE_INIT_FAILED;
  }
  return rec->handle;
}

void FreeLibrary(HINSTANCE hLibrary) {
  ModuleRecord* rec = ModuleRecordOf(hLibrary);
  // A count already at 0 is a library inside its own WEP.
  if (!rec || rec->kind != ModuleKind::Library || rec->refs <= 0) return;
  if (--rec->refs > 0) return;
  // WEP runs with the count at 0 but the record still in place, so its handle stays usable inside
  // WEP. dl is copied out before ModuleDrop destroys the record, and the library is closed last
  // because the WEP code and the table lie in it.
  if (const ModuleExport* wep = FindExport(rec->table, 0, "WEP"))
    ProcAs<WepProc>(wep->proc)(kWepFreeDll);
  void* dl = rec->dl;
  ModuleDrop(rec);
  dlclose(dl);
}

HMODULE GetModuleHandle(LPCSTR name) {
  if (!name || !*name) return 0;
  EnsureBuiltins();
  // Puts the program itself in the list. It must happen before the loop, as adding a record to
  // g_modules during the walk would invalidate the iterators.
  ProgramModule();
  std::string_view wanted = ModuleFilePart(name);
  for (auto& rec : g_modules) {
    // A remote record stays after its process ends, so it proves nothing by itself;
    // ProgramRunningCount below decides anew on each call.
    if (rec->kind == ModuleKind::Remote) continue;
    if (rec->kind == ModuleKind::StandIn && rec->refs == 0) continue;
    if (ModuleNameMatches(wanted, rec->fileName)) return rec->handle;
  }
  // A program running in another process.
  std::string fileName = ModuleNameUpper(wanted);
  if (fileName.find('.') == std::string::npos) fileName += ".EXE";
  if (ProgramRunningCount(fileName) == 0) return 0;
  ModuleRecord* rec = ModuleFind(ModuleKind::Remote, fileName);
  // An earlier remote record is reused, so the same program gives the same handle on later calls.
  if (!rec) rec = ModuleMake(ModuleKind::Remote, fileName);
  return rec ? rec->handle : 0;
}

int GetModuleUsage(HINSTANCE hInstance) {
  if (ModuleRecord* rec = ModuleRecordOf(hInstance)) {
    switch (rec->kind) {
      case ModuleKind::Library:
      case ModuleKind::StandIn: return rec->refs;
      case ModuleKind::Builtin: return 1;
      case ModuleKind::Program:
      case ModuleKind::Remote: return ProgramRunningCount(rec->fileName);
    }
  }
  return InstanceUsage(hInstance);
}

int GetModuleFileName(HINSTANCE hInstance, LPSTR buf, int size) {
  if (!buf || size <= 0) return 0;
  // Programs' host files are named for the host ("velmora"); the system
  // knows them by their DOS names in the same directory.
  std::string libraryPath, programDir, programName;
  if (ModuleRecord* rec = ModuleRecordOf(hInstance)) {
    if (rec->kind == ModuleKind::Library) libraryPath = rec->hostPath;
    if (rec->kind == ModuleKind::Program) programDir = ProgramDirectory(), programName = rec->fileName;
  } else if (InstanceRecord* inst = InstanceRecordOf(hInstance)) {
    if (inst->kind == InstanceKind::Child)
      programDir = inst->hostPath.substr(0, inst->hostPath.rfind('/')), programName = inst->fileName;
    if (inst->kind == InstanceKind::Previous) programDir = ProgramDirectory(), programName = ProgramModule()->fileName;
  }
  std::string dos;
  if (!libraryPath.empty()) {
    if (HostToDos(libraryPath, dos) != DOS_OK) return 0;
  } else if (!programName.empty()) {
    if (HostToDos(programDir.empty() ? "/" : programDir, dos) != DOS_OK) return 0;
    // A root directory already ends in a backslash, so none is added there: "C:\" takes the name
    // directly, "C:\APPS" needs one.
    if (dos.empty() || dos.back() != '\\') dos += '\\';
    dos += programName;
  } else {
    return 0;
  }
  // Nothing is cut short: a name that does not fit with its ending zero gives 0 and leaves buf
  // untouched. A 13-character path needs a size of at least 14.
  if (dos.size() >= size_t(size) || dos.size() > size_t(kDosPathMax)) return 0;
  std::memcpy(buf, dos.c_str(), dos.size() + 1);
  return int(dos.size());
}

FARPROC GetProcAddress(HINSTANCE hModule, LPCSTR name) {
  auto value = reinterpret_cast<std::uintptr_t>(name);
  // A pointer value below 0x10000 is an ordinal passed in place of a name, so it must not be read
  // as a string. Null becomes ordinal 0, which FindProc refuses.
  if (value < 0x10000) return FindProc(hModule, WORD(value), nullptr);
  return FindProc(hModule, 0, name);
}

FARPROC GetProcAddress(HINSTANCE hModule, WORD ordinal) {
  return FindProc(hModule, ordinal, nullptr);
}

bool ModuleRegisterBuiltin(LPCSTR module, LPCSTR name, WORD ordinal, FARPROC proc) {
  if (!module || !*module || ((!name || !*name) && !ordinal) || !proc) return false;
  ModuleRecord* rec = ModuleFind(ModuleKind::Builtin, ModuleNameUpper(module));
  if (!rec) rec = ModuleMake(ModuleKind::Builtin, module);
  if (!rec) return false;
  std::string upper = name ? ModuleNameUpper(name) : std::string();
  // Registering again replaces. Entries sharing either the ordinal or the name go, so one call can
  // remove two of them. An empty name is not compared, or entries registered by ordinal alone
  // would displace each other.
  std::erase_if(rec->builtinExports, [&](const BuiltinExport& e) {
    return (ordinal && e.ordinal == ordinal) || (!upper.empty() && EqualNoCase(e.name, upper));
  });
  rec->builtinExports.push_back({ordinal, upper, proc});
  return true;
}

// The pointer belongs to the record's fileName and is good only while that record lives and its
// name is unchanged. Child instances give nullptr.
const char* ModuleKeyOf(HINSTANCE hInstance) {
  if (ModuleRecord* rec = ModuleRecordOf(hInstance)) return rec->fileName.c_str();
  if (InstanceRecord* inst = InstanceRecordOf(hInstance)) {
    if (inst->kind == InstanceKind::StandIn && inst->standIn) return inst->standIn->fileName.c_str();
    if (inst->kind == InstanceKind::Previous) return ProgramModule()->fileName.c_str();
  }
  return nullptr;
}

HGLOBAL DefResourceHandler(HGLOBAL hMem, HINSTANCE, HRSRC) { return hMem; }

RESOURCEHANDLER SetResourceHandler(HINSTANCE hModule, LPCSTR type, RESOURCEHANDLER handler) {
  ModuleRecord* rec = ModuleRecordOf(hModule);
  if (!rec || !type || !handler) return nullptr;
  auto value = reinterpret_cast<std::uintptr_t>(type);
  // Numeric types are stored as text, so type 5 and the string "#5" share one key; string types
  // match without regard to case.
  std::string key = value < 0x10000 ? "#" + std::to_string(value) : ModuleNameUpper(type);
  for (auto& [k, h] : rec->resourceHandlers)
    if (k == key) return std::exchange(h, handler);
  rec->resourceHandlers.emplace_back(key, handler);
  // The first handler set for a type gets the default as its predecessor, so a null result means
  // failure and nothing else.
  return DefResourceHandler;
}

void ProcInstanceMade(FARPROC proc) {
  if (proc) g_procInstances.push_back(proc);
}

// Removes one entry only, so a procedure made twice must be freed twice before the count loses
// both. An unknown one is ignored.
void ProcInstanceFreed(FARPROC proc) {
  auto it = std::find(g_procInstances.begin(), g_procInstances.end(), proc);
  if (it != g_procInstances.end()) g_procInstances.erase(it);
}

int ProcInstanceCount() { return int(g_procInstances.size()); }

std::string ProgramDirectory() {
  // Worked out once and kept. If the executable's path cannot be read the result stays empty and
  // the next call tries again. "/prog" gives "/", not an empty string.
  if (g_programDir.empty()) {
    std::string exe = ExecutablePath();
    size_t slash = exe.rfind('/');
    if (slash != std::string::npos) g_programDir = slash == 0 ? std::string("/") : exe.substr(0, slash);
  }
  return g_programDir;
}

// Trailing slashes are removed, so "/opt/app/" becomes "/opt/app", but "/" itself stays. An empty
// argument brings back the executable's own directory on the next ProgramDirectory call.
void SetProgramDirectory(const std::string& hostDir) {
  g_programDir = hostDir;
  while (g_programDir.size() > 1 && g_programDir.back() == '/') g_programDir.pop_back();
}
