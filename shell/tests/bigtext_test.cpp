// Text files larger than a document can hold, opened as text in the
// program on the headless screen: the load stops with one message, keeps
// what it read in order, leaves the document untitled, and the program
// goes on working, also on little global memory.
#include <gtest/gtest.h>

#include "engine/documenttext.h"
#include "platform/memory.h"
#include "testsupport/private_root.h"
#include "textfile_fixture.h"

namespace {


class BigText : public TextFileProgram {};

struct TooBig {
  const char* name;
  std::string (*line)(int);  // the file's line n, without its line end
  int lines;
};

constexpr const char* kDocumentFull =
    "Out of memory for this document.  Reduce the number of styles or frames, or reduce the size of your document.";

TEST_F(BigText, AFileTheDocumentCannotHoldStopsOnceWithWhatFittedInOrder) {
  const TooBig files[] = {
      // Every paragraph takes a block of the swap store: the store is full
      // long before the lines end.
      {"short lines", [](int n) { return "line " + std::to_string(n); }, 60000},
      // Empty ones take none: the paragraph records run out.
      {"blank lines", [](int) { return std::string(); }, 70000},
  };
  // The budget the environment gives, in force from the program's start.
  const DWORD environment = GlobalBudget();
  struct Restore {
    DWORD budget;
    ~Restore() { GlobalSetBudget(budget); }
  } restore{environment};
  // 256 KB beyond what the process holds already (a test binary holds
  // what earlier tests cached).
  for (DWORD budget : {environment, GlobalUsed() + DWORD(256 * 1024)}) {
    GlobalSetBudget(budget);
    ASSERT_TRUE(Start(""));
    Pump();
    for (const TooBig& f : files) {
      SCOPED_TRACE(std::string(f.name) + ", global memory " + std::to_string(budget));
      std::string bytes;
      for (int n = 0; n < f.lines; ++n) bytes += f.line(n) + "\r\n";
      std::string name = Write("BIG.TXT", bytes);
      boxes.clear();
      OpenAsTextWith(name, kTextPcSet);
      LoadWholeBody();
      Pump();
      ASSERT_EQ(Told(), std::vector<std::string>{kDocumentFull});
      std::vector<std::string> texts = MainTextTexts();
      EXPECT_GT(texts.size(), 50000u);
      EXPECT_LT(texts.size(), std::size_t(f.lines));
      for (std::size_t n = 0; n < texts.size(); ++n)
        if (texts[n] != f.line(int(n))) {
          ADD_FAILURE() << "paragraph " << n << " reads \"" << texts[n] << "\"";
          break;
        }
      // Untitled, so that a Save cannot put the part in place of the file.
      EXPECT_FALSE(Residency.BodyLoading);
      EXPECT_STREQ(DocumentFile.DocumentName, "");
      EXPECT_EQ(Title(), "Velmora - (Untitled)");
      // The program goes on: typing, paging and Save ask nothing more.
      SetFocus(Frame.Window);
      Type("typed ");
      for (int i = 0; i < 3; ++i) {
        Tap(VK_NEXT);
        Pump();
      }
      CtrlKey(VK_HOME);
      Pump();
      EXPECT_EQ(TextOf(DocumentText.MainTextHead), "typed " + f.line(0));
      EXPECT_EQ(Command(kCmdSave), 0);  // Save As, cancelled
      EXPECT_EQ(Told(), std::vector<std::string>{kDocumentFull});
      EXPECT_EQ(testsupport::ReadHostFile((dir / "root" / "DOCS" / "BIG.TXT").string()), bytes);
      MarkDocumentSaved();
    }
    EndProgram();
  }
}

}  // namespace
