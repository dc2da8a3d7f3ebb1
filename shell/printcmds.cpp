// The print commands: File > Print with its dialog and the options
// dialog, printing the document (also for the print switch), the print
// options, and Printer Setup with the driver's own set-up dialog.
#include "shell/printcmds.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "docfile/docfile.h"
#include "engine/charfont.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/formatdev.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message.h"
#include "platform/module.h"
#include "platform/print.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/swapstore.h"
#include "shell/argqueue.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "view/lookups.h"
#include "view/modes.h"
#include "view/pichost.h"
#include "view/printjob.h"
#include "view/viewstate.h"

namespace {

// Runs printing from the dialogs to the finished job, and moves the document to another printer.
// The dialog procedures gather choices, push them on the argument queue and end; the commands pop
// them in the same order, so a run of pushes and its pops must change together. PrintSettings
// carries copies, page range, options and bins between them. InstallPrintCommands has to come
// before a job, which reaches the frame window and the dialogs here through PrintJobHost. A new
// printer or set-up means reopening the formatting device and dropping the chosen bins, whose
// numbers belong to one driver.
constexpr int kIdCopies = 2530, kIdFrom = 2570, kIdTo = 2590, kIdAll = 2550, kIdFromRadio = 2560;
constexpr int kIdPrinterName = 2695, kIdSetup = 25575, kIdOptions = 25576;
constexpr int kIdReverse = 25550, kIdCollate = 25551, kIdCropMarks = 25554;
constexpr int kIdBinGroup = 25600, kIdFirstLabel = 25601, kIdRestLabel = 25602;
constexpr int kIdFirstBins = 25350, kIdRestBins = 25351;
constexpr int kIdDocumentName = 40;
constexpr int kIdConfigure = 2500;
constexpr int kIdPrinterList = 2010;
constexpr WORD kTemplatePrintOptions = 1083, kTemplateCancel = 1014, kTemplateWrongPaper = 1041;
constexpr int kBinNameBytes = kBinNameSize;
// Longest printer name taken: CHGPRTPROC skips longer ones, and CmdPrinterSetup pops into a buffer
// of this size plus the terminator.
constexpr int kPrinterNameField = 79;

HWND JobFrameWindow() { return Frame.Window; }
bool PrintsAndCloses() { return (CommandLine.Switches & kSwitchPrint) != 0; }

HWND OpenCancel() {
  return CreateModelessDialog(Startup.Instance, MAKEINTRESOURCE(kTemplateCancel), Frame.Window, &DLGPRINTABORT);
}
void CloseCancel(HWND dialog) {
  DestroyWindow(dialog);
  EndModelessDialog(&DLGPRINTABORT, &dialog);
}
// Passes on the value WRONGPAPERPROC ended with (0, 1 or 2). A dialog that could not be run gives
// a negative value, which counts as 0, the same as cancelling.
int AskWrongPaper() {
  if (PrintingUnattended()) {
    // No one to answer: the job is not printed on the wrong paper.
    std::fprintf(stderr, "%s: %s\n", ProgramTitle(),
                 "The paper size and/or orientation for your document does not match the current printer settings.");
    return 0;
  }
  // The dialog may change the help context, so the caller's is put back afterwards.
  WORD help = App.CurrentHelpContext;
  int r = RunModalDialog(Startup.Instance, MAKEINTRESOURCE(kTemplateWrongPaper), Frame.Window, &WRONGPAPERPROC);
  App.CurrentHelpContext = help;
  return r < 0 ? 0 : r;
}

// A bin list of the formatting device: numbers and names, bounded.
struct BinList {
  // The length of both vectors, which run in parallel: names[k] belongs to numbers[k].
  int count = 0;
  std::vector<WORD> numbers;
  std::vector<std::string> names;
};

// Asks the driver for its current bin and its number of bins. The null input makes the escape a
// pure query that sets nothing. A driver that does not report GETSETPAPERBINS is tried with escape
// 30 instead. The record is cleared first, so a failed call leaves zeros in it unless the driver
// wrote some itself.
bool ReadCurrentBin(HDC dc, PAPERBININFO* info) {
  WORD query = GETSETPAPERBINS;
  int escape = Escape(dc, QUERYESCSUPPORT, sizeof query, &query, nullptr) > 0 ? GETSETPAPERBINS : 30;
  *info = PAPERBININFO{};
  return Escape(dc, escape, 0, nullptr, info) > 0;
}

BinList EnumerateBins(HDC dc, int count) {
  BinList list;
  // The count comes from the driver and sizes the block below, so it is bounded before use.
  count = std::clamp(count, 0, kMaxPaperBins);
  if (count == 0) return list;
  // The driver fills one block: first all the numbers, two bytes each, then all the names in
  // fields of kBinNameBytes. With 3 bins the numbers take bytes 0 to 5, and the name of bin k
  // starts at 6 + k * kBinNameBytes.
  std::vector<BYTE> block(std::size_t(count) * (2 + kBinNameBytes), 0);
  WORD n = WORD(count);
  if (Escape(dc, ENUMPAPERBINS, sizeof n, &n, block.data()) <= 0) return list;
  list.count = count;
  for (int k = 0; k < count; ++k) {
    WORD number;
    std::memcpy(&number, block.data() + 2 * k, 2);
    const char* name = reinterpret_cast<const char*>(block.data() + 2 * count + k * kBinNameBytes);
    list.numbers.push_back(number);
    // A name that fills its whole field has no terminator, so its length is limited to the field.
    list.names.emplace_back(name, strnlen(name, kBinNameBytes));
  }
  return list;
}

// Every named bin into the list with its bin number as the item's data;
// the current bin selected.
void FillBinList(HWND list, int currentBin, const BinList& bins) {
  // The index counts only names that were added, since unnamed bins get no item. With the names
  // "Upper", "" and "Lower", the last one has index 1, not 2. If the current bin is not met, the
  // first item is selected.
  int select = 0, index = 0;
  for (int k = 0; k < bins.count; ++k) {
    if (bins.names[std::size_t(k)].empty()) continue;
    LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(bins.names[std::size_t(k)].c_str()));
    if (at < 0) continue;
    SendMessage(list, LB_SETITEMDATA, WPARAM(at), LPARAM(bins.numbers[std::size_t(k)]));
    // Only the low bytes are compared, as bins are kept as single bytes in PrintSettings.
    if (BYTE(bins.numbers[std::size_t(k)]) == BYTE(currentBin)) select = index;
    ++index;
  }
  SendMessage(list, LB_SETCURSEL, WPARAM(select), 0);
}

// The bin number of a list's selection; 255 without one.
BYTE SelectedBin(HWND list) {
  LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (at < 0) return kBinUnchanged;
  return BYTE(SendMessage(list, LB_GETITEMDATA, WPARAM(at), 0));
}

// A driver named in WIN.INI is loaded only as one of the system's own
// modules: a bare name of letters, digits and '_' of at most 8.
bool BareDriverName(const std::string& name) {
  // Dots, colons and backslashes fail the test, so the name can carry neither a path nor an
  // extension of its own; RunDriverSetup adds ".DRV". The cast to BYTE keeps isalnum within its
  // defined range for characters above 127.
  if (name.empty() || name.size() > 8) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(BYTE(c)) || c == '_'; });
}

// Returns field n, counted from 0, of a comma-separated line, without the spaces around it. For
// "Laser, DRV1 ,LPT1:" and n = 1 the field starts at 6, just past the first comma, and gives
// "DRV1". A line with fewer than n commas gives an empty string.
std::string Field(const std::string& value, int n) {
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string::npos) return {};
    start = comma + 1;
  }
  // In the last field no comma is found; the huge length that results makes substr run to the end
  // of the line.
  std::string f = value.substr(start, value.find(',', start) - start);
  while (!f.empty() && f.front() == ' ') f.erase(f.begin());
  while (!f.empty() && f.back() == ' ') f.pop_back();
  return f;
}

}  // namespace

// Copies the start-up settings into the print state and hooks this file's functions into the job's
// host table.
void InstallPrintCommands() {
  PrintSettings.options = WORD(Settings.PrintOptions);
  PrintCheckInterval = Settings.SpoolCount;
  PrintJobHost.frameWindow = &JobFrameWindow;
  PrintJobHost.printAndClose = &PrintsAndCloses;
  PrintJobHost.openCancelDialog = &OpenCancel;
  PrintJobHost.closeCancelDialog = &CloseCancel;
  PrintJobHost.wrongPaper = &AskWrongPaper;
  PrintJobHost.runDriverSetup = &RunDriverSetup;
}

// Takes the four values in the order PRINTPROC pushes them. A value that is not queued leaves its
// setting alone, and page 0 becomes page 1. Values above 32767 survive the signed queue: 40000
// travels as -25536, and the cast to WORD makes it 40000 again.
void PopPrintSettings() {
  std::int16_t v = 0;
  if (PopArgInt(&v)) PrintSettings.copies = WORD(v);
  if (PopArgInt(&v)) PrintSettings.firstPage = v ? WORD(v) : 1;
  if (PopArgInt(&v)) PrintSettings.lastPage = v ? WORD(v) : 1;
  if (PopArgInt(&v)) PrintSettings.options = WORD(v);
}

// Prints with PrintSettings as they stand and returns -2 if the job could not begin or failed,
// otherwise the dialogResult passed in.
LONG CmdPrintDocument(HINSTANCE, HWND, WORD, LPARAM, LONG dialogResult) {
  // A body still loading is read whole first: every page is printed.
  if (Residency.BodyLoading) LoadWholeBody();
  // A picture edited in place is closed for the job and opened again
  // after it when its page is still the one shown.
  WORD editedPage = 0;
  if (Shown.ViewMode & kViewModePictureEdit) {
    SetDisplayMode(kViewModeLayout);
    editedPage = std::max<WORD>(Shown.ShownPage, 1);
  }
  // Read before the job begins, so that EndPrintJob can be given the scroll position from before
  // it.
  int scrollY = View.OriginY, scrollX = View.OriginX;
  LONG result = dialogResult;
  if (!BeginPrintJob(0)) {
    result = -2;
  } else {
    PrintSelectedPages();
    EndPrintJob(scrollY, scrollX);
    if (PrintJobFailed()) result = -2;
  }
  // editedPage is at least 1 when a picture was being edited, so 0 can stand for none.
  if (editedPage && editedPage == Shown.ShownPage) {
    // Pending painting is finished in layout mode before picture editing starts again.
    if (View.LayoutWindow) UpdateWindow(View.LayoutWindow);
    SetDisplayMode(kViewModePictureEdit);
  }
  if (PrintsAndCloses()) {
    // The instance started to print says how it went by its exit status.
    if (result == -2) ReportNothingPrinted(DocumentFile.DocumentName);
    // Posted, not sent, so this command returns before the frame handles the close.
    PostMessage(Frame.Window, WM_CLOSE, 0, 0);
  }
  return result;
}

// Writes to standard error and not to a message box, so a run started only to print does not wait
// for an answer.
void ReportNothingPrinted(const char* name) {
  Frame.ExitStatus = 1;
  char text[kMessageBufferBytes];
  FormatResString(kMsgNameNotPrinted, text, name);
  std::fprintf(stderr, "%s: %s\n", ProgramTitle(), text);
}

// Takes the queued settings first; CmdPrintDocument alone prints without touching the queue.
LONG CmdPrint(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult) {
  PopPrintSettings();
  return CmdPrintDocument(instance, window, id, lParam, dialogResult);
}

// Pops options, other pages' bin and first page's bin, the order PRINTOPTPROC pushes them in. All
// three are popped into locals before anything is stored, so a short queue leaves
// PrintSettings.options unchanged.
LONG CmdSetPrintOptions(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  std::int16_t options = 0, other = 0, first = 0;
  if (!PopArgInt(&options) || !PopArgInt(&other) || !PopArgInt(&first)) {
    // 0 is a real bin: a short queue leaves the printer's bin alone.
    PrintSettings.firstPageBin = kBinUnchanged;
    PrintSettings.otherPagesBin = kBinUnchanged;
    return -2;
  }
  PrintSettings.options = WORD(options);
  PrintSettings.otherPagesBin = BYTE(other);
  PrintSettings.firstPageBin = BYTE(first);
  return 1;
}

// The procedure of the modeless cancel dialog that is open during a job. It shows the document's
// file name without its path.
BOOL DLGPRINTABORT(HWND dialog, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      SetFocus(dialog);
      char name[kDosPathMax + 1];
      if (DocumentFile.DocumentName[0]) {
        const char* path = DocumentFile.DocumentName;
        const char* part = path;
        // Moves part past each separator, so the last one decides: "C:\DOCS\A.TXT" leaves "A.TXT".
        for (const char* p = path; *p; ++p)
          if (*p == '\\' || *p == ':') part = p + 1;
        lstrcpyn(name, part, sizeof name);
      } else {
        LoadResString(775, name, sizeof name);
      }
      SetDlgItemText(dialog, kIdDocumentName, name);
      return TRUE;
    }
    case WM_COMMAND:
      // Any command cancels, whatever its id. Only the flag is set here; the window stays until
      // CloseCancel destroys it.
      PrintJob.flags |= kJobCancelled;
      return TRUE;
    default:
      return FALSE;
  }
}

// Ends with 1 for button 1, 0 for button 2 and 2 for kIdConfigure; AskWrongPaper hands these on to
// the job.
BOOL WRONGPAPERPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetFocus(GetDlgItem(dialog, IDCANCEL));
      // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
      // focus to its own default control.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 1: EndDialog(dialog, 1); return TRUE;
        case 2: EndDialog(dialog, 0); return TRUE;
        case kIdConfigure: EndDialog(dialog, 2); return TRUE;
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

// Fills the Print dialog from PrintSettings, and on OK checks the entries, stores them and queues
// them for PopPrintSettings.
BOOL PRINTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemInt(dialog, kIdCopies, PrintSettings.copies, FALSE);
      SetDlgItemInt(dialog, kIdFrom, PrintSettings.firstPage, FALSE);
      SetDlgItemInt(dialog, kIdTo, PrintSettings.lastPage, FALSE);
      CheckRadioButton(dialog, kIdAll, kIdFromRadio, (PrintSettings.options & kPrintAllPages) ? kIdAll : kIdFromRadio);
      SetDlgItemText(dialog, kIdPrinterName, Document.PrinterName);
      SetFocus(GetDlgItem(dialog, kIdCopies));
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // In 16-bit message packing the notification code is the high word of lParam, while wParam
      // holds the control's id.
      WORD notification = HIWORD(LPARAM_LONG(lParam));
      switch (id) {
        case kIdAll:
          if (!IsDlgButtonChecked(dialog, kIdAll)) {
            CheckRadioButton(dialog, kIdAll, kIdFromRadio, kIdAll);
            SetDlgItemInt(dialog, kIdFrom, 1, FALSE);
            SetDlgItemInt(dialog, kIdTo, kLastPageToEnd, FALSE);
          }
          return TRUE;
        case kIdFromRadio:
          CheckRadioButton(dialog, kIdAll, kIdFromRadio, kIdFromRadio);
          return TRUE;
        case kIdFrom:
        case kIdTo:
          // Setting the page fields from code also sends EN_CHANGE. The focus test lets only the
          // user's typing switch to the page range; without it, filling the fields for All would
          // switch the choice straight back.
          if (notification == EN_CHANGE && GetFocus() == GetDlgItem(dialog, id))
            CheckRadioButton(dialog, kIdAll, kIdFromRadio, kIdFromRadio);
          return TRUE;
        case IDOK: {
          BOOL ok = FALSE;
          UINT copies = GetDlgItemInt(dialog, kIdCopies, &ok, FALSE);
          // Nothing is stored until all three numbers pass. A bad one gets the focus and the
          // dialog stays open: no copies, or pages 5 to 3, are refused. A first page of 0 passes
          // here and becomes 1 in PopPrintSettings.
          if (!ok || copies == 0) {
            SetFocus(GetDlgItem(dialog, kIdCopies));
            return TRUE;
          }
          UINT from = GetDlgItemInt(dialog, kIdFrom, &ok, FALSE);
          if (!ok) {
            SetFocus(GetDlgItem(dialog, kIdFrom));
            return TRUE;
          }
          UINT to = GetDlgItemInt(dialog, kIdTo, &ok, FALSE);
          if (!ok || to < from) {
            SetFocus(GetDlgItem(dialog, kIdTo));
            return TRUE;
          }
          PrintSettings.copies = WORD(copies);
          PrintSettings.firstPage = WORD(from);
          PrintSettings.lastPage = WORD(to);
          if (IsDlgButtonChecked(dialog, kIdAll))
            PrintSettings.options |= kPrintAllPages;
          else
            PrintSettings.options &= WORD(~kPrintAllPages);
          PushArgInt(std::int16_t(PrintSettings.copies));
          PushArgInt(std::int16_t(PrintSettings.firstPage));
          PushArgInt(std::int16_t(PrintSettings.lastPage));
          PushArgInt(std::int16_t(PrintSettings.options));
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case kIdSetup:
          if (RunDriverSetup(Document.PrinterName)) {
            // The formatting device was opened with the old set-up, so it is opened afresh to take
            // up the new one.
            CloseFormatDevice();
            OpenFormatDevice(1);
            PrintSettings.firstPageBin = kBinUnchanged;
            PrintSettings.otherPagesBin = kBinUnchanged;
          }
          SetFocus(dialog);
          return TRUE;
        case kIdOptions: {
          WORD context = DialogContextId();
          SetDialogContext(kTemplatePrintOptions);
          int r = RunModalDialog(Startup.Instance, MAKEINTRESOURCE(kTemplatePrintOptions), dialog, &PRINTOPTPROC);
          SetDialogContext(context);
          // Sent, not posted: the three values PRINTOPTPROC queued have to be taken off before OK
          // here queues its own four.
          if (r == 1) SendMessage(Frame.Window, WM_COMMAND, kCmdSetPrintOptions, 0);
          return TRUE;
        }
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

BOOL PRINTOPTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  HDC dc = FormatDevice.device;
  switch (message) {
    case WM_INITDIALOG: {
      SetFocus(GetDlgItem(dialog, IDOK));
      CheckDlgButton(dialog, kIdReverse, (PrintSettings.options & kPrintReverse) ? 1 : 0);
      CheckDlgButton(dialog, kIdCollate, (PrintSettings.options & kPrintCollate) ? 1 : 0);
      CheckDlgButton(dialog, kIdCropMarks, (PrintSettings.options & kPrintCropMarks) ? 1 : 0);
      WORD query = ENUMPAPERBINS;
      PAPERBININFO current{};
      // Without a device, or a driver that can both list its bins and name the current one, the
      // bin controls are disabled. OK later reads that disabled state as no choice of bin.
      if (!dc || Escape(dc, QUERYESCSUPPORT, sizeof query, &query, nullptr) <= 0 || !ReadCurrentBin(dc, &current)) {
        PrintSettings.firstPageBin = kBinUnchanged;
        PrintSettings.otherPagesBin = kBinUnchanged;
        for (int id : {kIdBinGroup, kIdFirstLabel, kIdRestLabel, kIdFirstBins, kIdRestBins})
          EnableWindow(GetDlgItem(dialog, id), FALSE);
        return FALSE;
      }
      BinList bins = EnumerateBins(dc, current.numOfBins);
      FillBinList(GetDlgItem(dialog, kIdFirstBins), current.binNumber, bins);
      FillBinList(GetDlgItem(dialog, kIdRestBins), current.binNumber, bins);
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // Works on a copy of all the options, so bits without a box here, such as kPrintAllPages,
        // pass through unchanged.
        WORD options = PrintSettings.options;
        auto flag = [&](int id, WORD bit) {
          if (IsDlgButtonChecked(dialog, id))
            options |= bit;
          else
            options &= WORD(~bit);
        };
        flag(kIdReverse, kPrintReverse);
        flag(kIdCollate, kPrintCollate);
        flag(kIdCropMarks, kPrintCropMarks);
        // The profile is written only on a change; PrintSettings itself waits for
        // CmdSetPrintOptions to pop the values.
        if (options != PrintSettings.options) {
          char text[16];
          wsprintf(text, "%u", unsigned(options));
          WriteProfileString(kProgramSection, "PrintOptions", text);
        }
        BYTE first = kBinUnchanged, other = kBinUnchanged;
        PAPERBININFO current{};
        if (IsWindowEnabled(GetDlgItem(dialog, kIdFirstBins)) && dc && ReadCurrentBin(dc, &current) &&
            current.numOfBins > 0) {
          first = SelectedBin(GetDlgItem(dialog, kIdFirstBins));
          other = SelectedBin(GetDlgItem(dialog, kIdRestBins));
          // Choosing the current bin in both lists is no change. With bin 2 current, 2 and 2
          // become kBinUnchanged twice, while 2 and 4 are both kept.
          if (first == BYTE(current.binNumber) && other == BYTE(current.binNumber)) first = other = kBinUnchanged;
        }
        PushArgInt(std::int16_t(options));
        PushArgInt(std::int16_t(other));
        PushArgInt(std::int16_t(first));
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// Runs the driver's own set-up dialog for the named printer and returns the driver's result, or 0
// if the driver cannot be named, loaded or called.
int RunDriverSetup(const char* printerName) {
  char setting[kPrinterNameMax + 1];
  ReadDeviceSetting(setting, sizeof setting);
  std::string line = setting, driver, port;
  // The current device's line reads name, driver, port. Another printer is looked up under
  // "devices", where the name is the key and the value holds driver and port only, so the fields
  // move down by one.
  if (Field(line, 0) == printerName) {
    driver = Field(line, 1);
    port = Field(line, 2);
  } else {
    char entry[kPrinterNameMax + 1] = "";
    GetProfileString("devices", printerName, "", entry, sizeof entry);
    driver = Field(entry, 0);
    port = Field(entry, 1);
  }
  if (!BareDriverName(driver)) return 0;
  std::string module = driver + ".DRV";
  HINSTANCE library = LoadLibrary(module.c_str());
  // The 16-bit LoadLibrary returns an error code below 32 on failure, not a null handle.
  if (library < 32) return 0;
  int result = 0;
  if (auto entry = reinterpret_cast<DEVICEMODEPROC>(GetProcAddress(library, "DEVICEMODE")))
    result = entry(Frame.Window, library, printerName, port.c_str());
  FreeLibrary(library);
  return result;
}

// Lists the installed printers and queues the chosen name for CmdPrinterSetup. Set-up can be run
// from here for the selected printer, by the button or by a double click in the list.
BOOL CHGPRTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND list = GetDlgItem(dialog, kIdPrinterList);
  switch (message) {
    case WM_INITDIALOG: {
      std::vector<std::string> names;
      char section[16];
      if (!LoadResString(454, section, sizeof section)) lstrcpyn(section, "devices", sizeof section);
      ProfileKeyNames(section, nullptr, names);
      for (const std::string& name : names) {
        // A name the document's field cannot hold whole is not offered.
        if (name.size() > std::size_t(kPrinterNameField)) continue;
        char value[kPrinterNameMax + 1] = "";
        GetProfileString(section, name.c_str(), "", value, sizeof value);
        if (!value[0]) continue;
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      }
      // If the document's printer is not installed nothing is selected, and OK does nothing until
      // the user picks one.
      LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(Document.PrinterName));
      if (at >= 0) SendMessage(list, LB_SETCURSEL, WPARAM(at), 0);
      SetFocus(list);
      return FALSE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      WORD notification = HIWORD(LPARAM_LONG(lParam));
      LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
      char name[kPrinterNameMax + 1] = "";
      if (at >= 0) SendMessage(list, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(name));
      if (id == IDOK) {
        if (at < 0) return TRUE;
        // Ends with 1 only for a different name or when kPrinterSetupChanged is set; the same
        // printer with its set-up untouched ends with 0 and queues nothing.
        if (std::strcmp(name, Document.PrinterName) != 0 || (DocumentText.DocumentModified & kPrinterSetupChanged)) {
          MarkDocumentModified();
          PushArgString(name);
          EndDialog(dialog, 1);
        } else {
          EndDialog(dialog, 0);
        }
        SetFocus(Frame.Window);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (id == kIdSetup || (id == kIdPrinterList && notification == LBN_DBLCLK)) {
        if (at >= 0 && RunDriverSetup(name)) MarkPrinterSetupChanged();
        SetFocus(dialog);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// Puts the queued printer name into the document and formats the document again for that printer.
// With no name queued the document keeps its printer, but the device is still reopened, which
// takes up a changed set-up.
LONG CmdPrinterSetup(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  PrintSettings.firstPageBin = kBinUnchanged;
  PrintSettings.otherPagesBin = kBinUnchanged;
  char name[kPrinterNameField + 1] = "";
  if (PopArgString(name, sizeof name)) lstrcpyn(Document.PrinterName, name, sizeof Document.PrinterName);
  CloseFormatDevice();
  LONG result = OpenFormatDevice(1);
  // Fonts and page breaks depend on the formatting device, so both are reset after it is reopened
  // and before anything is formatted again.
  ResetFontState();
  TruncatePageTable(0);
  // Snapshots were drawn for the old printer.
  DropAllSnapshots();
  if (View.LayoutWindow && LayoutViewShown()) {
    bool edited = Shown.ViewMode & kViewModePictureEdit;
    // Picture editing is left while the pages are laid out anew and resumed once the new page has
    // been painted.
    if (edited) SetDisplayMode(kViewModeLayout);
    ReformatAndRepaint();
    if (edited) {
      UpdateWindow(View.LayoutWindow);
      SetDisplayMode(kViewModePictureEdit);
    }
  } else if (View.LayoutWindow) {
    ReformatAndRepaint();
  }
  return result;
}
