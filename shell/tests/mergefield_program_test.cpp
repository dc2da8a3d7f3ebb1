// Edit > Insert Variable and the Insert Merge Field dialog in the real
// program on its headless screen: each choice's code in the saved
// document, the choice remembered, and merge fields named from an SQLite
// database chosen through the data and description file dialogs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/fieldtext.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "program_fixture.h"
#include "services/swapstore.h"
#include "shell/mergecmd.h"
#include "shell/mergefield.h"
#include "testsupport/private_root.h"

namespace {

namespace fs = std::filesystem;

class MergeFieldProgram : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    fs::create_directories(dir / "root" / "DOCS");
    UseProgramDirectoryOfItsOwn();
  }
  std::string Host(const std::string& rel) { return (dir / "root" / rel).string(); }
  std::string Read(const std::string& rel) { return testsupport::ReadHostFile(Host(rel)); }
  std::string SavedBody(const std::string& dosName, const std::string& rel) {
    SaveAs(dosName);
    std::string file = Read(rel);
    std::size_t at = file.find("[edoc]");
    return at == std::string::npos ? "" : file.substr(at);
  }
  // Insert Variable with the choice and the style's place in the list.
  LONG InsertVariable(int radio, int styleIndex) {
    dialogSteps.push_back([radio, styleIndex](HWND d) {
      CheckRadioButton(d, kIdVariableToday, kIdVariableMergeField, radio);
      SendDlgItemMessage(d, kIdVariableDateStyles, LB_SETCURSEL, WPARAM(styleIndex), 0);
      SendMessage(d, WM_COMMAND, IDOK, 0);
    });
    return Command(kCmdInsertVariable);
  }
};

TEST_F(MergeFieldProgram, InsertVariablePutsEachChoiceInItsStyleAndRemembersIt) {
  // The list's fourth style: a, b, B, c.
  const BYTE style = NextDateStyle(NextDateStyle(NextDateStyle('a')));
  char today[128] = "";
  FormatCurrentDate(style, today, sizeof today);
  struct Case {
    int radio;
    std::string saved;
  } cases[] = {
      {kIdVariableToday, today},
      {kIdVariableSystemDate, std::string("<:D") + char(style) + ">"},
      {kIdVariableRevisionDate, std::string("<:r") + char(style) + ">"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Start(""));
    Pump();
    EXPECT_EQ(InsertVariable(c.radio, 3), 1) << c.radio;
    const std::string name = "V" + std::to_string(c.radio);
    EXPECT_NE(SavedBody("C:\\DOCS\\" + name + ".VLM", "DOCS/" + name + ".VLM").find(c.saved), std::string::npos)
        << c.radio << ": " << c.saved;
    // The next dialog starts with this choice and style.
    bool remembered = false;
    dialogSteps.push_back([&remembered, radio = c.radio](HWND d) {
      remembered = IsDlgButtonChecked(d, radio) && SendDlgItemMessage(d, kIdVariableDateStyles, LB_GETCURSEL, 0, 0) == 3 &&
                   SendDlgItemMessage(d, kIdVariableDateStyles, LB_GETCOUNT, 0, 0) == kDateStyleCount;
      SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    });
    Command(kCmdInsertVariable);
    EXPECT_TRUE(remembered) << c.radio;
    EndProgram();
  }
}

TEST_F(MergeFieldProgram, InsertMergeFieldNamesItsFieldsFromTheDataFileChosen) {
  WriteProfileString(kProgramSection, "application1", "SQLite,X,.DB,vl_sql.flt");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Host("DOCS/PEOPLE.DB").c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE people(name, city); INSERT INTO people VALUES('Smith', 'Boston');", nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
  std::ofstream(Host("DOCS/DESC.VLM"), std::ios::binary)
      << "[ver]\r\n\t4\r\n[edoc]\r\nSQLite\r\n\r\nName\r\n\r\nCity\r\n\r\n";

  ASSERT_TRUE(Start(""));
  Pump();
  // Merge Field... opens the modeless dialog; with no merge data yet it
  // lists nothing and cannot insert.
  EXPECT_EQ(InsertVariable(kIdVariableMergeField, 0), 1);
  HWND fields = MergeFieldWindow();
  ASSERT_TRUE(fields);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(fields, IDOK)));
  EXPECT_EQ(SendDlgItemMessage(fields, kIdMergeFieldList, LB_GETCOUNT, 0, 0), 0);

  // Data File...: the database, no data document, so its description.
  dialogSteps.push_back([](HWND d) {
    SetDlgItemText(d, kIdDataFileName, "C:\\DOCS\\PEOPLE.DB");
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  dialogSteps.push_back([](HWND d) {
    SetDlgItemText(d, kIdDataFileName, "C:\\DOCS\\DESC");
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  AnswerDialogsOf(fields);
  SendMessage(fields, WM_COMMAND, kIdMergeFieldDataFile, 0);
  Pump();
  EXPECT_TRUE(dialogSteps.empty());
  ASSERT_EQ(SendDlgItemMessage(fields, kIdMergeFieldList, LB_GETCOUNT, 0, 0), 2) << (boxes.empty() ? "" : boxes.back());
  char shown[64] = "";
  GetDlgItemText(fields, kIdMergeFieldDataName, shown, sizeof shown);
  EXPECT_STREQ(shown, "PEOPLE.DB");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(fields, IDOK)));
  EXPECT_TRUE(DocumentText.DocumentModified & 0xFF);

  // Insert Variable offers no second Insert Merge Field dialog meanwhile.
  bool offered = true;
  dialogSteps.push_back([&offered](HWND d) {
    offered = IsWindowEnabled(GetDlgItem(d, kIdVariableMergeField));
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  Command(kCmdInsertVariable);
  EXPECT_FALSE(offered);

  // OK inserts the chosen field and the dialog stays for the next.
  for (int pick : {0, 1}) {
    SendDlgItemMessage(fields, kIdMergeFieldList, LB_SETCURSEL, WPARAM(pick), 0);
    SendMessage(fields, WM_COMMAND, IDOK, 0);
    Pump();
  }
  EXPECT_EQ(MergeFieldWindow(), fields);
  SendMessage(fields, WM_COMMAND, IDCANCEL, 0);
  Pump();
  EXPECT_FALSE(MergeFieldWindow());

  std::string saved = SavedBody("C:\\DOCS\\LETTER.VLM", "DOCS/LETTER.VLM");
  EXPECT_NE(saved.find("<:MNAME><:M><:MCITY><:M>"), std::string::npos) << saved;
  std::string file = Read("DOCS/LETTER.VLM");
  std::size_t settings = file.find("[recfile]");
  ASSERT_NE(settings, std::string::npos);
  EXPECT_NE(file.find("PEOPLE.DB", settings), std::string::npos);
  EXPECT_NE(file.find("DESC.VLM", settings), std::string::npos);
  WriteProfileString(kProgramSection, "application1", nullptr);
}

}  // namespace
