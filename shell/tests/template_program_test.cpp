// Format > Save As A New Template in the real program on the headless
// screen: the names the dialog takes and refuses, the template directory
// shown within its field, the template written with and without the
// document's contents and opened by File > New as a second document with
// the first one's styles, and targets that cannot be replaced: a message,
// the document and any old template as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "docfile/save.h"
#include "engine/document.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/strings.h"
#include "program_fixture.h"
#include "shell/options.h"
#include "shell/startup.h"
#include "shell/templatedlg.h"
#include "view/commandids.h"

namespace {

namespace fs = std::filesystem;

// What of a style a template carries, as text. The alignment's reset bits
// are left out: the reader sets them for indents of 0, which are shown.
std::vector<std::string> StyleTexts() {
  std::vector<std::string> out;
  for (HLOCAL h = Document.StyleList; h; h = Rec<StyleRecord>(h)->next) {
    const StyleRecord& s = *Rec<StyleRecord>(h);
    char line[256];
    std::snprintf(line, sizeof line, "%s F%d %u %s %04x %02x %d/%d/%d %02x %d/%d %04x", s.name, s.functionKey, s.size,
                  s.face, s.attributes, s.alignment & 0x1F, s.indentAll, s.indentFirst, s.indentRest, s.spacingFlags,
                  s.spaceAbove, s.spaceBelow, s.breaks);
    out.push_back(line);
  }
  return out;
}

// The main text with the handles that codes of footnotes, notes, anchored
// frames and layouts carry (the records' places in this process) masked.
std::vector<std::string> MaskedTexts() {
  std::vector<std::string> out = MainTextTexts();
  for (std::string& t : out)
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
      if (t[i] == '\x03' && std::strchr("AFNp", t[i + 1]) && t[i + 1])
        for (std::size_t k = i + 2; k < std::min(t.size(), i + 5); ++k) t[k] = '#';
  return out;
}

std::string HostFile(const fs::path& p) { return testsupport::ReadHostFile(p.string()); }

class TemplateProgram : public Program {
 protected:
  void TearDown() override {
    RenameHook = savedRename;
    Program::TearDown();
  }
  // The program on full.vlm, templates kept in C:\STYLES.
  void Begin() {
    styles = dir / "root" / "STYLES";
    fs::create_directories(styles);
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string(), std::ios::app)
        << "[Velmora]\nstypath=c:\\styles\nDefOptions1=512\n";
    std::string doc = Sample("full.vlm");
    Sample("full.sty");
    ASSERT_TRUE(Start(doc));
    Pump();
    ASSERT_FALSE(Document.StyleList == 0);
  }
  // The dialog given a name, then OK by Enter; what it showed meanwhile.
  struct Answer {
    LONG result = 0;
    bool stayed = false;
    std::string name;  // what the name field held first
  };
  Answer SaveAsTemplate(const std::string& name, bool contents) {
    Answer a;
    std::size_t boxesBefore = boxes.size();
    dialogSteps.push_back([&, name, contents](HWND d) {
      char shown[32] = "";
      GetDlgItemText(d, kIdTemplateName, shown, sizeof shown);
      a.name = shown;
      SetDlgItemText(d, kIdTemplateName, name.c_str());
      CheckDlgButton(d, kIdTemplateContents, contents ? 1 : 0);
      SetFocus(GetDlgItem(d, kIdTemplateName));
      Tap(VK_RETURN);
    });
    dialogSteps.push_back([&, boxesBefore](HWND d) {
      a.stayed = IsWindow(d) && boxes.size() > boxesBefore;
      SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    });
    a.result = Command(kCmdSaveAsTemplate);
    dialogSteps.clear();
    return a;
  }
  // File > New with a template of the list, its contents copied or not.
  void NewWith(const std::string& sheet, bool contents) {
    DefaultBox.MessageAnswer = kIdNo;
    dialogSteps.push_back([&, sheet, contents](HWND d) {
      LRESULT at = SendDlgItemMessage(d, kIdNewTemplateList, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(sheet.c_str()));
      ASSERT_NE(at, LB_ERR) << sheet;
      SendDlgItemMessage(d, kIdNewTemplateList, LB_SETCURSEL, WPARAM(at), 0);
      CheckDlgButton(d, kIdCopyTemplateContents, contents ? 1 : 0);
      SendMessage(d, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(Command(kCmdNew), 1);
    dialogSteps.clear();
    DefaultBox.MessageAnswer = kIdOk;
  }
  fs::path styles;
  RenameProc savedRename = RenameHook;
};

TEST_F(TemplateProgram, TheNameIsAShortDosNameGivenTheTemplatesExtension) {
  Begin();
  struct {
    const char* typed;
    const char* written;  // nullptr: refused with the message
    const char* message;
  } cases[] = {
      {"MYSTYLES", "MYSTYLES.STY", nullptr},
      {"MINE.TXT", "MINE.STY", nullptr},
      {"TWO.DOTS.X", nullptr, "Filename contains invalid characters."},
      {"MY STY", nullptr, "Filename contains invalid characters."},
      {".STY", nullptr, "Filename contains invalid characters."},
      {"NINECHARS", nullptr, "Filename is too long."},
  };
  // full.vlm names no template: the field starts empty, then with the
  // template last written, which the document uses from then on.
  std::string current;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.clear();
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(styles)) before.push_back(e.path().filename().string());
    Answer a = SaveAsTemplate(c.typed, false);
    EXPECT_EQ(a.name, current);
    if (c.written) {
      current = c.written;
      EXPECT_EQ(a.result, 1);
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      EXPECT_TRUE(fs::is_regular_file(styles / c.written));
      EXPECT_EQ(std::string(Document.StyleSheetName), c.written) << "the document's template from now on";
    } else {
      EXPECT_TRUE(a.stayed) << "the dialog stays for another name";
      EXPECT_TRUE(Shown(c.message));
      std::vector<std::string> after;
      for (const auto& e : fs::directory_iterator(styles)) after.push_back(e.path().filename().string());
      EXPECT_EQ(after, before) << "nothing written";
    }
  }
}

TEST_F(TemplateProgram, ALongTemplateDirectoryShowsItsStartAndItsLastDirectory) {
  Begin();
  struct {
    const char* path;
    const char* shown;
  } cases[] = {
      {"c:\\styles", "c:\\styles"},
      {"c:\\velmora\\templates\\collection\\archive\\last", "c:\\...\\last"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    lstrcpyn(Settings.TemplatePath, c.path, sizeof Settings.TemplatePath);
    std::string shown;
    dialogSteps.push_back([&](HWND d) {
      char text[128] = "";
      GetDlgItemText(d, kIdTemplateDirectory, text, sizeof text);
      shown = text;
      SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(Command(kCmdSaveAsTemplate), 0);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(TemplateProgram, ANewDocumentOnTheWrittenTemplateHasTheFirstDocumentsStyles) {
  Begin();
  LoadWholeBody();
  const std::vector<std::string> first = StyleTexts(), text = MaskedTexts();
  ASSERT_GT(first.size(), 1u);
  ASSERT_EQ(SaveAsTemplate("BARE", false).result, 1);
  ASSERT_EQ(SaveAsTemplate("WHOLE", true).result, 1);
  EXPECT_EQ(boxes, std::vector<std::string>{});
  struct {
    const char* sheet;
    bool contents;
  } cases[] = {{"bare.sty", false}, {"whole.sty", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    NewWith(c.sheet, c.contents);
    LoadWholeBody();
    EXPECT_EQ(DocumentFile.DocumentName[0], 0) << "a new, untitled document";
    EXPECT_EQ(StyleTexts(), first);
    if (c.contents)
      EXPECT_EQ(MaskedTexts(), text);
    else
      EXPECT_LE(MainTextTexts().size(), 1u);
  }
}

int RefuseRename(const char*, const char*) {
  errno = EACCES;
  return -1;
}

TEST_F(TemplateProgram, ATargetThatCannotBeReplacedIsToldAndKeepsWhatWasThere) {
  Begin();
  const std::string old = "[ver]\n4\nan old template\n";
  std::ofstream((styles / "OLD.STY").string()) << old;
  std::ofstream((styles / "RO.STY").string()) << old;
  chmod((styles / "RO.STY").c_str(), 0444);
  ASSERT_EQ(mkfifo((styles / "PIPE.STY").c_str(), 0644), 0);
  fs::create_directories(styles / "DIR.STY");
  const std::vector<std::string> ourStyles = StyleTexts();
  const std::string sheet = Document.StyleSheetName;
  struct {
    const char* what;
    const char* name;
    const char* message;
    void (*arrange)(TemplateProgram*);
  } cases[] = {
      {"a FIFO", "PIPE", "Cannot overwrite", nullptr},
      {"a directory", "DIR", "Cannot overwrite", nullptr},
      {"a read-only template", "RO", "is currently protected", nullptr},
      {"a template directory that is not there", "NEW", "Unable to create",
       [](TemplateProgram*) { lstrcpyn(Settings.TemplatePath, "c:\\nosuch", sizeof Settings.TemplatePath); }},
      {"an old template the system will not replace", "OLD", "Cannot overwrite",
       [](TemplateProgram*) { RenameHook = &RefuseRename; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    if (c.arrange) c.arrange(this);
    Answer a = SaveAsTemplate(c.name, true);
    EXPECT_EQ(a.result, -2);
    EXPECT_TRUE(Shown(c.message)) << (boxes.empty() ? "" : boxes.front());
    EXPECT_EQ(StyleTexts(), ourStyles);
    EXPECT_EQ(std::string(Document.StyleSheetName), sheet);
    lstrcpyn(Settings.TemplatePath, "c:\\styles", sizeof Settings.TemplatePath);
    RenameHook = savedRename;
  }
  EXPECT_EQ(fs::status(styles / "PIPE.STY").type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_directory(styles / "DIR.STY"));
  EXPECT_EQ(HostFile(styles / "RO.STY"), old);
  EXPECT_EQ(HostFile(styles / "OLD.STY"), old) << "the old template whole";
  EXPECT_FALSE(fs::exists(dir / "root" / "NOSUCH"));
}

TEST(ForceStyExtension, TheLastExtensionOfTheFilePartBecomesSty) {
  struct {
    const char* name;
    const char* forced;
  } cases[] = {
      {"MYSTYLES", "MYSTYLES.STY"}, {"MINE.TXT", "MINE.STY"},         {"NAME.", "NAME.STY"},
      {"A.B\\NAME", "A.B\\NAME.STY"}, {"C:NAME", "C:NAME.STY"},
  };
  for (const auto& c : cases) {
    char name[32];
    lstrcpyn(name, c.name, sizeof name);
    EXPECT_TRUE(ForceStyExtension(name, sizeof name));
    EXPECT_STREQ(name, c.forced);
  }
  char small[8] = "ABCDEFG";
  EXPECT_FALSE(ForceStyExtension(small, sizeof small));
  EXPECT_STREQ(small, "ABCDEFG") << "unchanged when it does not fit";
}

}  // namespace
