// The box the started program gives each report and question of the
// engine: its text, caption, style and help context; the start-up check
// names the two slots left empty.
#include "engine/reports.h"
#include "program_fixture.h"
#include "services/messages.h"
#include "shell/hooktables.h"
#include "swapstore/swapcalls.h"

namespace {

// Expected for kTempFileError when the detail's first is kSwapDiskFull. The same report with
// kSwapWriteError must show kSwapWriteFailed with another help context, 1022 instead of 1065, so
// the pair shows that the box depends on the detail and not on the report alone.
constexpr const char* kNoSwapRoom =
    "Not enough temporary file disk space.  Some of your document in memory may be lost.  Save this document under a "
    "new name and retain the original.";
constexpr const char* kSwapWriteFailed =
    "Error writing temporary file, probably due to low temporary file disk space.  Some of your document in memory "
    "may be lost.  Save this document under a new name and retain the original.";
// Shared by three reports, kOutOfMemory, kFontOutOfMemory and kPageTableOutOfMemory, with help
// context 1005 for each. Only the first carries the stop icon, so a change to the text touches
// three rows but a change of style touches one.
constexpr const char* kOutOfSystemMemory = "Out of system memory.  Reduce memory usage and try later.";

}  // namespace

TEST_F(Program, EachEngineReportAndQuestionGetsItsBox) {
  // The calls below go through the EngineReports slots of the started program, so a failed start
  // has to end the test here: ASSERT returns, where EXPECT would go on to call them.
  ASSERT_TRUE(Start(""));
  Pump();
  // The services' own box keeps each box whole.
  ShowMessageBox = savedBox;

  // An empty detail leaves its members at their defaults. A row names just the members its text
  // uses: first picks the temporary file's message, first and second are the numbers printed into
  // a line report, text is the printer's name.
  const struct {
    EngineReport report;
    EngineReportDetail detail;
    const char* text;
    WORD style;
    WORD help;
  } reports[] = {
      {EngineReport::kOutOfMemory, {}, kOutOfSystemMemory, kMbIconStop, 1005},
      {EngineReport::kDocumentFull, {},
       "Out of memory for this document.  Reduce the number of styles or frames, or reduce the size of your document.",
       kMbIconStop, 1012},
      {EngineReport::kTempFileError, {.first = kSwapDiskFull}, kNoSwapRoom, kMbIconStop, 1065},
      {EngineReport::kTempFileError, {.first = kSwapWriteError}, kSwapWriteFailed, kMbIconStop, 1022},
      {EngineReport::kTempReadError, {}, "Error reading from temporary file.  Some data may be lost.", kMbIconStop,
       1021},
      {EngineReport::kInternalError, {},
       "Velmorix has detected an internal error.  Save this document under a new name, if you wish, and then exit "
       "immediately.",
       kMbIconExclamation, 1148},
      {EngineReport::kUndoTooLarge, {}, "This operation is too large to be undone later.", kMbIconStop, 1032},
      {EngineReport::kUndoGivenUp, {}, "Unable to save enough information to undo later.", kMbIconStop, 1062},
      {EngineReport::kParagraphTooLong, {}, "Maximum paragraph size encountered.", kMbIconStop, 1120},
      {EngineReport::kPasteFailed, {}, "Unable to complete paste.", kMbIconInformation, 0},
      {EngineReport::kBadLine, {.first = 0x0123, .second = 0xBEEF}, "LCVerify: Bad Line 0123:beef",
       kMbIconStop | kMbSystemModal, 1180},
      {EngineReport::kBadTfp, {.first = 0x0abc}, "Tfp 0abc magic bad", kMbIconStop | kMbSystemModal, 1179},
      {EngineReport::kFontOutOfMemory, {}, kOutOfSystemMemory, kMbOk | kMbIconInformation, 1005},
      {EngineReport::kPrinterNotInstalled, {.text = "Nowhere Printer"},
       "The printer driver 'Nowhere Printer' is not installed on this machine.  Using the default printer.",
       kMbOk | kMbIconInformation, 1028},
      {EngineReport::kNoPrinterDriver, {}, "Cannot find a printer driver.  Formatting for the screen.",
       kMbOk | kMbIconInformation, 1029},
      {EngineReport::kPageTableOutOfMemory, {}, kOutOfSystemMemory, kMbIconInformation, 1005},
      {EngineReport::kTextWontFit, {}, "Cannot place your text on any succeeding page with the present settings.",
       kMbIconStop, 1075},
  };
  for (const auto& c : reports) {
    SCOPED_TRACE(testing::Message() << "report " << int(c.report) << " detail " << c.detail.first);
    // Clears what the row before left, so that a count of 1 below means exactly one box for this
    // report, neither none nor two.
    ResetDefaultBox();
    EngineReports.tell(c.report, c.detail);
    EXPECT_EQ(DefaultBox.MessageCount, 1);
    // Numbers are shown as four lower-case hexadecimal digits with leading zeros kept: first
    // 0x0123 and second 0xBEEF must read "0123:beef", and 0x0abc must read "0abc".
    EXPECT_STREQ(DefaultBox.LastMessage.text, c.text);
    EXPECT_STREQ(DefaultBox.LastMessage.caption, "Velmora");
    EXPECT_EQ(DefaultBox.LastMessage.style, c.style);
    EXPECT_EQ(DefaultBox.LastMessage.helpContext, c.help);
    // The help context is current only while the box is up.
    EXPECT_EQ(App.CurrentHelpContext, 0);
    // Whatever the box raised for its modal state has to be lowered again when it returns; a level
    // left above 0 would carry over into the next row.
    EXPECT_EQ(App.ModalLevel, 0);
  }

  // The questions have no style column because they share one, Yes and No with the question icon,
  // checked in the loop below.
  const struct {
    EngineQuestion question;
    const char* text;
    WORD help;
  } questions[] = {
      {EngineQuestion::kDeletePicture, "There is a floating frame in the selection to be deleted.  Would you like to continue?", 1098},
      {EngineQuestion::kDeleteFootnote, "There is a footnote in the selection to be deleted.  Would you like to continue?", 1087},
      {EngineQuestion::kDeleteAnnotation, "There is a note in the selection to be deleted.  Would you like to continue?", 1088},
      {EngineQuestion::kDeleteLink, "There is a DDE link in the selection to be deleted.  Would you like to continue?", 1089},
      {EngineQuestion::kDeletePageBreak,
       "There is a page break or page layout in the selection to be deleted.  Would you like to continue?", 1095},
  };
  // Each question is asked twice, since one answer alone could not tell a real result from a
  // constant one: ask must be true for kIdYes and false for kIdNo.
  for (const auto& c : questions)
    for (int answer : {kIdYes, kIdNo}) {
      SCOPED_TRACE(testing::Message() << "question " << int(c.question) << " answered " << answer);
      ResetDefaultBox();
      // Set after the reset, so that nothing the reset puts there replaces the answer this round
      // is to give.
      DefaultBox.MessageAnswer = answer;
      EXPECT_EQ(EngineReports.ask(c.question), answer == kIdYes);
      EXPECT_EQ(DefaultBox.MessageCount, 1);
      EXPECT_STREQ(DefaultBox.LastMessage.text, c.text);
      EXPECT_STREQ(DefaultBox.LastMessage.caption, "Velmora");
      EXPECT_EQ(DefaultBox.LastMessage.style, kMbYesNo | kMbIconQuestion);
      EXPECT_EQ(DefaultBox.LastMessage.helpContext, c.help);
    }
  ResetDefaultBox();
  // The fixture's own box goes back in for the rest of the test and for EndProgram in TearDown,
  // which still closes the program and may have something to ask.
  ShowMessageBox = KeepBox;

  // Left empty, both slots are named by the start-up check.
  const EngineReportHooks filled = EngineReports;
  // The full set was copied first because the running program needs its hooks again after this
  // check. Emptying the struct clears both slots at once, and the names must come back in the
  // order tell, ask.
  EngineReports = {};
  EXPECT_EQ(EmptyHookSlots(), (std::vector<std::string>{"EngineReports.tell", "EngineReports.ask"}));
  EngineReports = filled;
  // With the copy back the list must be empty, which also shows that the started program leaves no
  // slot that this check looks at unfilled.
  EXPECT_EQ(EmptyHookSlots(), std::vector<std::string>{});
}
