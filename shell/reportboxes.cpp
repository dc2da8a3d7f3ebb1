// The one place that decides the box of each report and question of the
// engine: its message, style and help context. The sources that report
// name only what happened.
#include "shell/reportboxes.h"

#include "engine/errors.h"
#include "engine/formatdev.h"
#include "engine/reports.h"
#include "engine/streams.h"
#include "engine/textdrop.h"
#include "engine/undolevels.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "swapstore/swapcalls.h"

namespace {

// Turns the engine's reports and questions into message boxes by looking them up in two constant
// tables. InstallReportBoxes hands TellBox and AskBox to the engine through EngineReports, and
// from then on its calls arrive here. TellBox finds the row of a report and ShowBox builds the
// message in the way the row's BoxText asks; AskBox shows a Yes/No box and returns the answer. A
// new report therefore needs a row, and new code only if its text is built in a new way.
enum class BoxText : BYTE {
  kMessage,      // the message as it stands
  kCode,         // the report's first number is the message
  kNumbers,      // the message formats the report's two numbers
  kText,         // the message formats the report's text
  kOrFallback,   // the message, or the fallback while the table lacks it
};

// Which fields count depends on text: kCode rows ignore message, and only kOrFallback rows use
// fallback, so they must supply one.
struct ReportBox {
  EngineReport report;
  BoxText text;
  WORD message;
  WORD style;
  WORD help;
  const char* fallback = nullptr;
};

constexpr WORD kMsgTextWontFit = 232;

// Searched from the top by report, so a second row for the same report would never be reached.
constexpr ReportBox kReportBoxes[] = {
    {EngineReport::kOutOfMemory, BoxText::kMessage, kMsgOutOfSystemMemory, kMbIconStop, 1005},
    {EngineReport::kDocumentFull, BoxText::kMessage, kMsgDocumentMemory, kMbIconStop, 1012},
    {EngineReport::kTempFileError, BoxText::kCode, 0, kMbIconStop, 1065},
    {EngineReport::kTempReadError, BoxText::kMessage, kMsgTempReadError, kMbIconStop, 1021},
    {EngineReport::kInternalError, BoxText::kMessage, kMsgInternalError, kMbIconExclamation, 1148},
    {EngineReport::kUndoTooLarge, BoxText::kMessage, kMsgUndoTooLarge, kMbIconStop, 1032},
    {EngineReport::kUndoGivenUp, BoxText::kMessage, kMsgUndoGivenUp, kMbIconStop, 1062},
    {EngineReport::kParagraphTooLong, BoxText::kMessage, kMsgParagraphTooLong, kMbIconStop, 1120},
    {EngineReport::kPasteFailed, BoxText::kMessage, kMsgPasteFailed, kMbIconInformation, 0},
    {EngineReport::kBadLine, BoxText::kNumbers, kStrBadLine, kMbIconStop | kMbSystemModal, 1180},
    {EngineReport::kBadTfp, BoxText::kNumbers, kStrBadTfp, kMbIconStop | kMbSystemModal, 1179},
    {EngineReport::kFontOutOfMemory, BoxText::kMessage, kMsgOutOfSystemMemory, kMbOk | kMbIconInformation, 1005},
    {EngineReport::kPrinterNotInstalled, BoxText::kText, kMsgDriverNotInstalled, kMbOk | kMbIconInformation, 1028},
    {EngineReport::kNoPrinterDriver, BoxText::kText, kMsgNoPrinterDriver, kMbOk | kMbIconInformation, 1029},
    {EngineReport::kPageTableOutOfMemory, BoxText::kOrFallback, kMsgOutOfSystemMemory, kMbIconInformation, 1005,
     "Out of system memory.  Reduce memory usage and try later."},
    {EngineReport::kTextWontFit, BoxText::kOrFallback, kMsgTextWontFit, kMbIconStop, 1075,
     "Cannot place your text on any succeeding page with the present settings."},
};
// A failed swap write has its own help.
constexpr WORD kHelpSwapWriteError = 1022;

// No style is kept here because AskBox gives its questions the same Yes/No style.
struct QuestionBox {
  EngineQuestion question;
  WORD message;
  WORD help;
};

constexpr QuestionBox kQuestionBoxes[] = {
    {EngineQuestion::kDeletePicture, 333, 1098},  {EngineQuestion::kDeleteFootnote, 2, 1087},
    {EngineQuestion::kDeleteAnnotation, 12, 1088}, {EngineQuestion::kDeleteLink, 294, 1089},
    {EngineQuestion::kDeletePageBreak, 313, 1095},
};

// Needs from detail only what the row's kind uses: first for kCode, first and second for kNumbers,
// text for kText.
void ShowBox(const ReportBox& box, const EngineReportDetail& detail) {
  char text[kMessageBufferBytes];
  switch (box.text) {
    case BoxText::kMessage:
      ShowResMessage(App.FrameWindow, box.message, box.style, box.help);
      return;
    case BoxText::kCode:
      // The report's number is itself the message number. A swap write error opens help 1022,
      // other codes the row's own 1065.
      ShowResMessage(App.FrameWindow, detail.first, box.style,
                     detail.first == kSwapWriteError ? kHelpSwapWriteError : box.help);
      return;
    case BoxText::kNumbers: {
      char pattern[kMessageBufferBytes];
      // The loaded string is the format for wsprintf, so its placeholders must match the two
      // numbers in count, order and type.
      LoadResString(box.message, pattern, sizeof pattern);
      wsprintf(text, pattern, detail.first, detail.second);
      AppMessageBox(App.FrameWindow, text, ProgramTitle(), box.style, box.help);
      return;
    }
    case BoxText::kText:
      // A report may come without a text; an empty one then stands in, so the formatting is not
      // handed a null pointer.
      FormatResString(box.message, text, detail.text ? detail.text : "");
      AppMessageBox(App.FrameWindow, text, ProgramTitle(), box.style, box.help);
      return;
    case BoxText::kOrFallback:
      // This load only tests whether the string exists; ShowResMessage is then given the number,
      // not the loaded text. The fallback is built into the program, so it can be shown without
      // the string table.
      if (LoadResString(box.message, text, sizeof text) > 0)
        ShowResMessage(App.FrameWindow, box.message, box.style, box.help);
      else
        AppMessageBox(App.FrameWindow, box.fallback, nullptr, box.style, box.help);
      return;
  }
}

// A report without a row shows nothing, and the engine is not told so.
void TellBox(EngineReport report, const EngineReportDetail& detail) {
  for (const ReportBox& box : kReportBoxes)
    if (box.report == report) return ShowBox(box, detail);
}

bool AskBox(EngineQuestion question) {
  // Only Yes counts as consent; whatever else the box returns is a refusal.
  for (const QuestionBox& box : kQuestionBoxes)
    if (box.question == question)
      return ShowResMessage(App.FrameWindow, box.message, kMbYesNo | kMbIconQuestion, box.help) == kIdYes;
  // A question without a row is answered as No without asking, so the deletion it stands for is
  // not agreed to.
  return false;
}

}  // namespace

// The whole of EngineReports is replaced, so handlers set before this call are lost.
void InstallReportBoxes() { EngineReports = {.tell = &TellBox, .ask = &AskBox}; }
