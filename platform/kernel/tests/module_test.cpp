// The module loader on the test libraries: loading by name, the search
// order of directories, reference counts and WEP, built-in modules and
// their exports.
#include "platform/module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dospath.h"
#include "platform/program.h"
#include "platform/timever.h"

namespace fs = std::filesystem;

namespace {

// Tests loading, lookup and unloading on real test libraries, and on built-in modules whose
// exports are registered at run time. The fixture builds a private C: drive, names the program
// directory and registers NoteWep, through which g_weps receives an identity and an exit type when
// a test library is unloaded. Ident calls a library's IDENT export, so a test can tell which file
// was really loaded, whatever its name. Loaded modules belong to the process, so tests free what
// they load.
std::vector<std::pair<int, int>> g_weps;
void NoteWep(int ident, int exitType) { g_weps.emplace_back(ident, exitType); }

using IdentFn = int (*)();
using AddFn = int (*)(int, int);
// The fetched pointer is called at once, so h must be a loaded module that exports IDENT.
int Ident(HINSTANCE h) { return GetProcAs<IdentFn>(h, "IDENT")(); }

}  // namespace

class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vlm-modules-" + std::to_string(getpid()));
    fs::remove_all(dir);
    system = dir / "root" / "WINDOWS" / "SYSTEM";
    fs::create_directories(system);
    fs::create_directories(dir / "run");
    setenv("VELMORA_ROOT", (dir / "root").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    // This has to follow the setting of VELMORA_ROOT, or C: would still be the former root.
    DosDrivesInit();
    // Set for each test, because one test points the program directory elsewhere.
    SetProgramDirectory(VLM_PROGRAM_DIR);
    ModuleRegisterBuiltin("VLMTEST", "NOTEWEP", 0, reinterpret_cast<FARPROC>(&NoteWep));
    g_weps.clear();
  }
  void TearDown() override {
    // Repeated here because a failed ASSERT leaves the test before its own unsetenv, and later
    // loads would then be refused.
    unsetenv("VLMTEST_REFUSE_INIT");
    fs::remove_all(dir);
  }
  void CopyFixture(const char* from, const fs::path& to) {
    fs::copy_file(fs::path(VLM_PROGRAM_DIR) / from, to, fs::copy_options::overwrite_existing);
  }
  fs::path dir, system;
};

TEST_F(Modules, LoadsByNameAndOrdinalWithReferenceCounts) {
  HINSTANCE h = LoadLibrary("vlmtesta.dll");
  ASSERT_FALSE(ModuleLoadFailed(h)) << h;
  // Real handles lie above 32, which keeps them apart from the small error numbers a failed load
  // returns.
  EXPECT_GT(h, 32);
  EXPECT_EQ(Ident(h), 'A');
  // The start-up hook got the library's own instance.
  EXPECT_EQ(GetProcAs<HINSTANCE (*)()>(h, "self")(), h);
  EXPECT_EQ(GetProcAddress(h, WORD(1)), GetProcAddress(h, "Ident"));
  // An ordinal may also come as a pointer whose value is the small number itself; it must not be
  // read as a string.
  EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(1)), GetProcAddress(h, "IDENT"));
  EXPECT_EQ(ProcAs<AddFn>(GetProcAddress(h, WORD(9)))(2, 3), 5);
  EXPECT_EQ(GetProcAs<AddFn>(h, "ADDNUMBERS")(4, 5), 9);
  EXPECT_STREQ(ModuleKeyOf(h), "VLMTESTA.DLL");

  // The same library by another spelling is the same module, counted.
  EXPECT_EQ(LoadLibrary("VLMTESTA"), h);
  EXPECT_EQ(GetModuleUsage(h), 2);
  EXPECT_EQ(GetModuleHandle("VLMTESTA"), h);
  EXPECT_EQ(GetModuleHandle("vlmtesta.DLL"), h);

  // The count goes from 2 to 1, so the library stays usable and its WEP is not run yet.
  FreeLibrary(h);
  EXPECT_EQ(GetModuleUsage(h), 1);
  EXPECT_EQ(Ident(h), 'A');
  EXPECT_TRUE(g_weps.empty());

  FreeLibrary(h);
  // Only the last release runs WEP, once, with the exit type for a freed library.
  EXPECT_EQ(g_weps, (std::vector<std::pair<int, int>>{{'A', kWepFreeDll}}));
  EXPECT_EQ(GetModuleUsage(h), 0);
  EXPECT_EQ(GetModuleHandle("VLMTESTA.DLL"), 0);
  EXPECT_EQ(GetProcAddress(h, "IDENT"), nullptr);
  EXPECT_EQ(ModuleKeyOf(h), nullptr);
  FreeLibrary(h);  // a stale handle is ignored
  EXPECT_EQ(g_weps.size(), 1u);
}

TEST_F(Modules, ProgramDirectoryFirstThenTheSystemDirectoryNeverTheCurrentOne) {
  // The system directory holds another library under the same name.
  CopyFixture("VLMTESTB.DLL", system / "VLMTESTA.DLL");
  CopyFixture("VLMTESTB.DLL", system / "VlmTestC.dll");
  HINSTANCE a = LoadLibrary("VLMTESTA.DLL");
  ASSERT_FALSE(ModuleLoadFailed(a));
  EXPECT_EQ(Ident(a), 'A');

  HINSTANCE c = LoadLibrary("VLMTESTC.DLL");
  ASSERT_FALSE(ModuleLoadFailed(c));
  EXPECT_EQ(Ident(c), 'B');
  char name[80];
  ASSERT_GT(GetModuleFileName(c, name, sizeof name), 0);
  // The directories are given as DOS names, while the file name keeps the spelling it has on the
  // host.
  EXPECT_STREQ(name, "C:\\WINDOWS\\SYSTEM\\VlmTestC.dll");
  EXPECT_EQ(GetModuleFileName(c, name, 10), 0);  // refused, not cut

  // A fully qualified name loads exactly that file.
  HINSTANCE other = LoadLibrary("C:\\WINDOWS\\SYSTEM\\VLMTESTA.DLL");
  // The same file name under another path is a separate module, not one more reference to the
  // first.
  ASSERT_FALSE(ModuleLoadFailed(other));
  EXPECT_NE(other, a);
  EXPECT_EQ(Ident(other), 'B');

  // A library in the current directory is not found by its bare name.
  fs::create_directories(dir / "root" / "WORK");
  CopyFixture("VLMTESTA.DLL", dir / "root" / "WORK" / "VLMTESTD.DLL");
  ASSERT_EQ(DosChangeDirectory("C:\\WORK"), DOS_OK);
  // Drives count from A: as 0, so 2 is C:.
  ASSERT_EQ(DosSetCurrentDrive(2), DOS_OK);
  fs::path hostCwd = fs::current_path();
  // The host's current directory is moved as well as the DOS one, so that neither can supply the
  // library.
  fs::current_path(dir / "root" / "WORK");
  EXPECT_EQ(LoadLibrary("VLMTESTD.DLL"), MODULE_FILE_NOT_FOUND);
  EXPECT_EQ(LoadLibrary("WORK\\VLMTESTD.DLL"), MODULE_PATH_NOT_FOUND);
  // Must come before TearDown, which deletes the directory the process would otherwise still be
  // standing in.
  fs::current_path(hostCwd);

  for (HINSTANCE h : {a, c, other}) FreeLibrary(h);
  EXPECT_EQ(g_weps.size(), 3u);
}

TEST_F(Modules, FailuresAreSmallErrorNumbers) {
  std::ofstream(system / "GARBAGE.DLL") << "not a library at all";
  CopyFixture("VLMTNOTB.DLL", system / "NOTABLE.DLL");
  // The name is a std::string because one case is put together at run time: with 90 letters it
  // comes to 97 characters, and it fails as a missing file.
  struct Case {
    std::string name;
    HINSTANCE error;
  } cases[] = {
      {"MISSING.DLL", MODULE_FILE_NOT_FOUND},
      {"GARBAGE.DLL", MODULE_BAD_FORMAT},
      {"NOTABLE.DLL", MODULE_BAD_FORMAT},  // a host library that is not a module
      {"C:\\NOWHERE\\VLMTESTA.DLL", MODULE_PATH_NOT_FOUND},
      {"Q:\\VLMTESTA.DLL", MODULE_PATH_NOT_FOUND},
      {"C:\\" + std::string(90, 'X') + ".DLL", MODULE_FILE_NOT_FOUND},
      {"", MODULE_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    HINSTANCE h = LoadLibrary(c.name.c_str());
    EXPECT_EQ(h, c.error) << c.name;
    EXPECT_TRUE(ModuleLoadFailed(h)) << c.name;
  }
  EXPECT_EQ(LoadLibrary(nullptr), MODULE_FILE_NOT_FOUND);

  // A library whose start-up refuses is not left loaded.
  setenv("VLMTEST_REFUSE_INIT", "1", 1);
  EXPECT_EQ(LoadLibrary("VLMTESTB.DLL"), MODULE_INIT_FAILED);
  EXPECT_EQ(GetModuleHandle("VLMTESTB.DLL"), 0);
  unsetenv("VLMTEST_REFUSE_INIT");
  // The same library loads once the refusal is lifted, so the failed attempt left nothing behind
  // that blocks a new one.
  HINSTANCE b = LoadLibrary("VLMTESTB.DLL");
  ASSERT_FALSE(ModuleLoadFailed(b));
  EXPECT_EQ(GetProcAs<HINSTANCE (*)()>(b, "SELF")(), b);

  // Wrong names and ordinals give null.
  EXPECT_EQ(GetProcAddress(b, "NOSUCHENTRY"), nullptr);
  EXPECT_EQ(GetProcAddress(b, ""), nullptr);
  EXPECT_EQ(GetProcAddress(b, WORD(3)), nullptr);
  EXPECT_EQ(GetProcAddress(b, WORD(0)), nullptr);
  // IDENTX begins like a real export; the whole name has to match, not just its start.
  EXPECT_EQ(GetProcAddress(b, "IDENTX"), nullptr);
  EXPECT_EQ(GetProcAddress(0, "IDENT"), nullptr);
  EXPECT_EQ(GetProcAddress(0xFFF0, WORD(1)), nullptr);
  FreeLibrary(b);
}

TEST_F(Modules, BuiltinModulesAnswerAndResolveRegisteredExports) {
  for (const char* name : {"KERNEL", "USER", "GDI", "KEYBOARD", "MSDOS", "kernel", "Msdos"})
    EXPECT_GT(GetModuleHandle(name), 32) << name;
  HMODULE kernel = GetModuleHandle("KERNEL");
  EXPECT_EQ(GetModuleUsage(kernel), 1);
  EXPECT_STREQ(ModuleKeyOf(kernel), "KERNEL");
  EXPECT_EQ(GetProcAddress(kernel, "NOSUCHEXPORT"), nullptr);

  auto freeSpace = [](WORD) -> DWORD { return 123456; };
  // A lambda without captures converts to a plain function pointer, and only that can be cast to
  // FARPROC.
  DWORD (*fn)(WORD) = freeSpace;
  // The export is added after the module's handle was fetched; lookups through that handle see it,
  // in any letter case.
  ASSERT_TRUE(ModuleRegisterBuiltin("KERNEL", "GetFreeSpace", 0, reinterpret_cast<FARPROC>(fn)));
  EXPECT_EQ(GetProcAs<DWORD (*)(WORD)>(kernel, "GETFREESPACE")(0), 123456u);
  EXPECT_EQ(GetProcAddress(kernel, "getfreespace"), reinterpret_cast<FARPROC>(fn));

  auto keyboardType = [](int which) -> int { return which == 2 ? 12 : 0; };
  int (*kt)(int) = keyboardType;
  ASSERT_TRUE(ModuleRegisterBuiltin("KEYBOARD", "GETKEYBOARDTYPE", 1, reinterpret_cast<FARPROC>(kt)));
  HMODULE keyboard = GetModuleHandle("KEYBOARD");
  EXPECT_EQ(GetProcAddress(keyboard, WORD(1)), GetProcAddress(keyboard, "GetKeyboardType"));
  EXPECT_EQ(GetProcAs<int (*)(int)>(keyboard, "GETKEYBOARDTYPE")(2), 12);

  EXPECT_FALSE(ModuleRegisterBuiltin("", "X", 0, reinterpret_cast<FARPROC>(kt)));
  EXPECT_FALSE(ModuleRegisterBuiltin("KERNEL", nullptr, 0, reinterpret_cast<FARPROC>(kt)));

  // Loading a built-in gives it without counting; freeing leaves it.
  EXPECT_EQ(LoadLibrary("KEYBOARD.DRV"), keyboard);
  FreeLibrary(keyboard);
  EXPECT_EQ(GetModuleHandle("KEYBOARD"), keyboard);
  EXPECT_EQ(GetModuleUsage(keyboard), 1);
}

TEST_F(Modules, TheProgramIsAModuleNamedByItsDosName) {
  HINSTANCE self = ProgramInstance();
  ASSERT_GT(self, 32);
  EXPECT_EQ(GetModuleHandle("PLATFORM_KERNEL_TESTS.EXE"), self);
  EXPECT_STREQ(ModuleKeyOf(self), "PLATFORM_KERNEL_TESTS.EXE");
  fs::create_directories(dir / "root" / "VELMORA");
  // The module's file name is made from the current program directory: no such executable exists
  // in this folder, yet the name below reports it there.
  SetProgramDirectory((dir / "root" / "VELMORA").string());
  char name[80];
  ASSERT_GT(GetModuleFileName(self, name, sizeof name), 0);
  EXPECT_STREQ(name, "C:\\VELMORA\\PLATFORM_KERNEL_TESTS.EXE");
  EXPECT_EQ(GetModuleUsage(self), 1);

  // Handlers swapped in and out come back in order.
  RESOURCEHANDLER own = [](HGLOBAL, HINSTANCE, HRSRC) -> HGLOBAL { return 0; };
  auto icons = reinterpret_cast<LPCSTR>(3);
  // The small number in icons stands for a resource type. Each call returns the handler it
  // replaces, so a caller can put the previous one back.
  RESOURCEHANDLER previous = SetResourceHandler(self, icons, own);
  EXPECT_EQ(previous, &DefResourceHandler);
  EXPECT_EQ(SetResourceHandler(self, icons, previous), own);
  EXPECT_EQ(SetResourceHandler(self, reinterpret_cast<LPCSTR>(1), previous), &DefResourceHandler);
  EXPECT_EQ(SetResourceHandler(0, icons, own), nullptr);

  int (*fn)() = [] { return 1; };
  int before = ProcInstanceCount();
  auto proc = MakeProcInstance(fn, self);
  // The instance is the function itself; only the count shows that one was made, so each needs its
  // FreeProcInstance.
  EXPECT_EQ(proc, fn);
  EXPECT_EQ(ProcInstanceCount(), before + 1);
  FreeProcInstance(proc);
  EXPECT_EQ(ProcInstanceCount(), before);
}

// Runs without the fixture and registers nothing itself, so the exports it fetches have to be
// provided already.
TEST(BuiltinModules, SystemQueriesAreFetchedByNameAndOrdinal) {
  HINSTANCE kernel = GetModuleHandle("KERNEL");
  ASSERT_NE(kernel, 0);
  auto freeSpace = GetProcAs<DWORD (*)(WORD)>(kernel, "GetFreeSpace");
  ASSERT_NE(freeSpace, nullptr);
  EXPECT_GT(freeSpace(0), 0u);
  auto ems = ProcAs<DWORD (*)()>(GetProcAddress(kernel, WORD(157)));
  ASSERT_NE(ems, nullptr);
  EXPECT_EQ(ems(), 0u);
  auto keyboardType = GetProcAs<int (*)(int)>(GetModuleHandle("KEYBOARD"), "GETKEYBOARDTYPE");
  ASSERT_NE(keyboardType, nullptr);
  EXPECT_EQ(keyboardType(2), GetKeyboardType(2));
}
