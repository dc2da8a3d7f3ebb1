// The installers run from the disks that makedisks lays out, answered the
// way a user answers them.
#include <gtest/gtest.h>
#include <zip.h>

#include "installer_session.h"
#include "platform/dospath.h"
#include "platform/environ.h"
#include "platform/profile.h"

namespace {

// What the script registers for pictures: the graphics import filters in
// the program's section, the picture libraries in their own (each entry
// written at the top of its section), the text filters and the merge
// filter.
const std::string kImportFilters =
    "application1=SQLite,X,.DB,vl_sql.flt\r\n"
    "vlmfilter08=TIFF Picture,B,.TIF,vl_tiff.flt\r\nvlmfilter07=EPS Picture,E,.EPS,vl_eps.flt\r\n"
    "vlmfilter06=WPD Document,X,.WPD,vl_wpd.flt\r\nvlmfilter05=Plain Text,T,.TXT,vl_ascii.flt\r\n"
    "vlmfilter04=GIF Picture,B,.GIF,vl_gif.flt\r\nvlmfilter03=Windows Bitmap,B,.BMP,vl_bmp.flt\r\n"
    "vlmfilter02=JPEG Picture,B,.JPG,vl_jpeg.flt\r\nvlmfilter01=PNG Picture,B,.PNG,vl_png.flt\r\n";
// Begins with the empty line that separates an added section from the one before. In both tests
// that use it, this section ends the file.
const std::string kPictureTypes =
    "\r\n[VLMVISD]\r\ndrawing=VLMDRAW.DLL,.DRW\r\nmetafile=VLMWMF.DLL,.WMF,CF_METAFILEPICT\r\n"
    "bitmap=VLMPAINT.DLL,.HVP,CF_BITMAP\r\n";

using namespace installer_test;

// Gives an empty list when the archive cannot be opened, so a caller that loops over the names has
// to test for that itself.
std::vector<std::string> Members(const fs::path& archive) {
  std::vector<std::string> names;
  int err = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
  if (!za) return names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) names.emplace_back(zip_get_name(za, zip_uint64_t(i), 0));
  zip_discard(za);
  return names;
}

// Each test gets its own disks from makedisks and an empty root directory that serves as the
// installer's drive C. The installer runs as a child process and sees drive A through the drive-a
// link, which InsertDisk points at another disk while it runs.
class InstallationDisks : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vlm-setup-disks-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "root");
    std::vector<std::string> argv = {fs::path(VLM_PROGRAM_DIR).parent_path().string(), (dir / "disks").string()};
    // A failed assertion here keeps the test body from running.
    ASSERT_EQ(RunMakedisks(argv), 0);
    drive = dir / "disks" / "drive-a";
  }
  void TearDown() override { fs::remove_all(dir); }

  static int RunMakedisks(const std::vector<std::string>& args) {
    std::string program = std::string(VLM_SOURCE_DIR) + "/tools/makedisks";
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> p;
    for (auto& a : argv) p.push_back(a.data());
    p.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, p.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void InsertDisk(int n) {
    // Removes the link, not the disk it points to. The new target is relative and so is resolved
    // from the disks directory.
    fs::remove(drive);
    fs::create_directory_symlink("disk" + std::to_string(n), drive);
  }

  std::vector<std::string> Settings() {
    // In the second setting the first = ends the variable's name, and the value is A= with the
    // path. Session drops inherited VELMORA_ variables, so the installer gets only these two.
    return {"VELMORA_ROOT=" + (dir / "root").string(), "VELMORA_DRIVES=A=" + drive.string()};
  }

  // Asks for disk 2, is answered without it and asks again, then gets it.
  void ChangeDisk(Session& s) {
    ASSERT_TRUE(s.WaitFor("Please insert installation disk 2")) << s.Output();
    // WaitFor searches only after its last match, so the second wait needs a prompt printed anew.
    s.Send("");
    ASSERT_TRUE(s.WaitFor("Please insert installation disk 2")) << s.Output();
    // The disk goes in before Enter is sent, or the installer could look for its file too early.
    InsertDisk(2);
    s.Send("");
  }

  // Every file the disks' script names is in its place.
  void ExpectInstalled(const fs::path& installDir, const fs::path& docsDir) {
    EXPECT_EQ(Slurp(installDir / "readme.txt"), Slurp(dir / "disks" / "disk1" / "readme.txt"));
    // Each row names a disk, an archive on it and the directory its members must be in. The
    // members' presence is checked, not their contents.
    for (const auto& [disk, archive, into] :
         {std::tuple{"disk1", "vlmprog.zip", installDir}, std::tuple{"disk2", "vlmlibs.zip", installDir},
          std::tuple{"disk2", "vlmdocs.zip", docsDir}, std::tuple{"disk2", "sntdict.zip", installDir / "dict"},
          std::tuple{"disk2", "vlmlex.zip", installDir / "dict"}}) {
      auto names = Members(dir / "disks" / disk / archive);
      // Without this check an archive with no names would pass the loop below unnoticed. Only
      // vlmprog.zip may be empty.
      if (std::string(archive) != "vlmprog.zip") {
        EXPECT_FALSE(names.empty()) << archive;
      }
      for (const auto& name : names) {
        EXPECT_TRUE(fs::is_regular_file(into / name)) << archive << ": " << name;
        // The tests' own modules stay off the disks.
        EXPECT_NE(name.substr(0, 4), "VLMT") << archive << ": " << name;
        EXPECT_NE(name.substr(0, 4), "vlmt") << archive << ": " << name;
      }
    }
    EXPECT_TRUE(fs::is_directory(installDir / "dict"));
    // The SDL screen is looked for beside the platform library.
    EXPECT_TRUE(fs::is_regular_file(installDir / "libvlmplatform.so"));
    EXPECT_TRUE(fs::is_regular_file(installDir / "libvlmsdl.so"));
    EXPECT_FALSE(fs::exists(installDir / "pkunzip.exe"));  // the unpacker's copy goes at the end
  }

  fs::path dir, drive;
};

// The root already has settings, a documents directory and a styles directory, so the installer
// must keep the user's paths, ask before it changes AUTOEXEC.BAT and save the old files.
TEST_F(InstallationDisks, SetupInstallsOverAnEarlierInstallation) {
  const std::string winIni =
      "[windows]\r\nload=\r\n\r\n[Velmora]\r\nviewlevel=120\r\ndocpath=c:\\mydocs\r\nstypath=c:\\mystyles\r\n"
      "\r\n[intl]\r\nsDecimal=,\r\n";
  const std::string autoexec = "@ECHO OFF\r\nPATH C:\\DOS;C:\\WINDOWS\r\nSET TEMP=C:\\TEMP\r\n";
  Spit(dir / "root" / "WINDOWS" / "WIN.INI", winIni);
  Spit(dir / "root" / "AUTOEXEC.BAT", autoexec);
  // Two different modes, so that one fixed mode for rewritten files would fail a check below.
  fs::permissions(dir / "root" / "WINDOWS" / "WIN.INI", fs::perms(0640));
  fs::permissions(dir / "root" / "AUTOEXEC.BAT", fs::perms(0644));
  fs::create_directories(dir / "root" / "mydocs");
  fs::create_directories(dir / "root" / "mystyles");
  // This copy must be gone at the end, while those on the disks must stay.
  Spit(dir / "root" / "velmora" / "vlmvisd.ini", "[cache]\r\n");
  Spit(dir / "disks" / "disk1" / "vlmvisd.ini", "on the disk\r\n");
  Spit(dir / "disks" / "disk2" / "vlmvisd.ini", "on the disk\r\n");

  Session s;
  ASSERT_TRUE(s.Start(drive / "setup", drive, Settings()));
  ASSERT_TRUE(s.WaitFor("Press Enter to begin.")) << s.Output();
  s.Send("");
  ASSERT_TRUE(s.WaitFor("Installation directory: ")) << s.Output();
  s.Send("");  // c:\velmora
  ASSERT_TRUE(s.WaitFor("is the Windows directory.")) << s.Output();
  s.Send("");
  ASSERT_TRUE(s.WaitFor("PATH c:\\velmora;C:\\DOS;C:\\WINDOWS\nset sntwtrb=c:\\velmora\\\n")) << s.Output();
  ASSERT_TRUE(s.WaitFor("Shall these lines be changed? (Y/N) ")) << s.Output();
  s.Send("maybe");  // not an answer character: asked again
  s.Send("y");
  ASSERT_TRUE(s.WaitFor("use another styles directory? (Y/N) ")) << s.Output();
  // No keeps c:\mystyles and turns off the COPY lines into <STYLES>, which is why mystyles is
  // still empty at the end.
  s.Send("n");
  ASSERT_TRUE(s.WaitFor("Copying readme.txt into c:\\velmora")) << s.Output();
  ChangeDisk(s);
  ASSERT_TRUE(s.WaitFor("Velmora is installed.")) << s.Output();
  ASSERT_EQ(s.Finish(), 0) << s.Output();

  fs::path root = dir / "root";
  ExpectInstalled(root / "velmora", root / "mydocs");
  // Each entry is put at the top of its section, so the last one written stands first. The old
  // docpath and stypath lines give way to entries with the same values, and viewlevel, which the
  // installer does not write, sinks to the bottom.
  EXPECT_EQ(Slurp(root / "WINDOWS" / "WIN.INI"),
            "[windows]\r\nload=\r\n\r\n[Velmora]\r\n" + kImportFilters + "dictionary=c:\\velmora\\dict\r\nstypath=c:\\mystyles\r\n"
            "docpath=c:\\mydocs\r\nviewlevel=120\r\n\r\n[intl]\r\nsDecimal=,\r\n" + kPictureTypes);
  EXPECT_EQ(Slurp(root / "WINDOWS" / "WIN.OLD"), winIni);
  // PATH gets the new directory in front, the set line follows directly, and the other lines keep
  // their order.
  EXPECT_EQ(Slurp(root / "AUTOEXEC.BAT"),
            "@ECHO OFF\r\nPATH c:\\velmora;C:\\DOS;C:\\WINDOWS\r\nset sntwtrb=c:\\velmora\\\r\nSET TEMP=C:\\TEMP\r\n");
  EXPECT_EQ(Slurp(root / "AUTOEXEC.OLD"), autoexec);
  // Rewritten through private temporary files, they keep their permissions.
  EXPECT_EQ(fs::status(root / "WINDOWS" / "WIN.INI").permissions(), fs::perms(0640));
  EXPECT_EQ(fs::status(root / "AUTOEXEC.BAT").permissions(), fs::perms(0644));
  EXPECT_TRUE(fs::is_empty(root / "mystyles"));  // kept, and nothing copied into it
  // The registry cache goes where the word processor keeps it; the disks keep theirs.
  EXPECT_FALSE(fs::exists(root / "velmora" / "vlmvisd.ini"));
  EXPECT_TRUE(fs::exists(dir / "disks" / "disk1" / "vlmvisd.ini"));
  EXPECT_TRUE(fs::exists(dir / "disks" / "disk2" / "vlmvisd.ini"));
  for (const auto& e : fs::recursive_directory_iterator(root))
    EXPECT_FALSE(e.path().filename().string().starts_with("DS")) << e.path();  // no temporary file left
}

// With no WIN.INI, AUTOEXEC.BAT or earlier directories, neither Y/N question is expected, and
// documents and styles go under the installation directory.
TEST_F(InstallationDisks, SetupPreparesAFreshRoot) {
  Session s;
  ASSERT_TRUE(s.Start(drive / "setup", drive, Settings()));
  ASSERT_TRUE(s.WaitFor("Press Enter to begin.")) << s.Output();
  s.Send("");
  ASSERT_TRUE(s.WaitFor("Installation directory: ")) << s.Output();
  // The closing backslash is dropped from the directory. The capital V stays in AUTOEXEC.BAT and
  // in the directory's name, while WIN.INI gets the path in small letters.
  s.Send("c:\\Velmora\\");
  ASSERT_TRUE(s.WaitFor("is the Windows directory.")) << s.Output();
  s.Send("");
  ChangeDisk(s);
  ASSERT_TRUE(s.WaitFor("Velmora is installed.")) << s.Output();
  ASSERT_EQ(s.Finish(), 0) << s.Output();

  fs::path root = dir / "root";
  ExpectInstalled(root / "Velmora", root / "Velmora" / "docs");
  EXPECT_EQ(Slurp(root / "WINDOWS" / "WIN.INI"),
            "\r\n[Velmora]\r\n" + kImportFilters + "dictionary=c:\\velmora\\dict\r\nstypath=c:\\velmora\\styles\r\n"
            "docpath=c:\\velmora\\docs\r\n" + kPictureTypes);
  // There is no PATH line to extend, so one is written whole.
  EXPECT_EQ(Slurp(root / "AUTOEXEC.BAT"), "set path=c:\\Velmora\r\nset sntwtrb=c:\\Velmora\\\r\n\r\n");
  EXPECT_EQ(Slurp(root / "AUTOEXEC.OLD"), "");
  // What the installer wrote takes effect at the system's next start: the
  // programs' DOS environment holds the AUTOEXEC.BAT settings, and their
  // profile holds the program's section.
  setenv("VELMORA_ROOT", root.c_str(), 1);
  // The settings are read by this process, not a child, so the root must be set before the drives
  // and the environment are loaded.
  DosDrivesInit();
  DosEnvironmentReload();
  ASSERT_NE(DosGetEnv("SNTWTRB"), nullptr);
  EXPECT_STREQ(DosGetEnv("SNTWTRB"), "c:\\Velmora\\");
  char value[80];
  GetProfileString("Velmora", "stypath", "", value, sizeof value);
  EXPECT_STREQ(value, "c:\\velmora\\styles");
  // RunMakedisks hands on this process's environment, so the variable must not remain for a later
  // test.
  unsetenv("VELMORA_ROOT");
}

TEST_F(InstallationDisks, Setup2InstallsFilesOnlyAndLeavesTheSettingsAlone) {
  const std::string winIni = "[Velmora]\r\ndocpath=c:\\mydocs\r\n";
  const std::string autoexec = "PATH C:\\DOS\r\n";
  Spit(dir / "root" / "WINDOWS" / "WIN.INI", winIni);
  Spit(dir / "root" / "AUTOEXEC.BAT", autoexec);
  fs::create_directories(dir / "root" / "mydocs");

  Session s;
  ASSERT_TRUE(s.Start(drive / "setup2", drive, Settings()));
  ASSERT_TRUE(s.WaitFor("Welcome to the installation of the Velmora files.")) << s.Output();
  s.Send("");
  ASSERT_TRUE(s.WaitFor("Installation directory: ")) << s.Output();
  s.Send("c:\\files");
  ASSERT_TRUE(s.WaitFor("today's date and time")) << s.Output();
  s.Send("y");
  ChangeDisk(s);
  ASSERT_TRUE(s.WaitFor("The Velmora files are installed.")) << s.Output();
  ASSERT_EQ(s.Finish(), 0) << s.Output();

  fs::path root = dir / "root";
  ExpectInstalled(root / "files", root / "files" / "docs");  // <DOCS> only as MKDIR binds it
  EXPECT_TRUE(fs::is_empty(root / "mydocs"));
  EXPECT_EQ(Slurp(root / "WINDOWS" / "WIN.INI"), winIni);
  EXPECT_EQ(Slurp(root / "AUTOEXEC.BAT"), autoexec);
  EXPECT_FALSE(fs::exists(root / "WINDOWS" / "WIN.OLD"));
  EXPECT_FALSE(fs::exists(root / "AUTOEXEC.OLD"));
  // Output holds everything printed since the start, so this also covers text that the waits above
  // have passed.
  EXPECT_EQ(s.Output().find("WIN.INI) were changed"), std::string::npos);
  EXPECT_EQ(s.Output().find("AUTOEXEC.BAT was changed"), std::string::npos);
}

}  // namespace
