// The drivers' device modes: a printer's settings in the profile, the
// DEVMODE record, the set-up dialog, the drivers' module entries, and the
// spooler's count of jobs.
#include <strings.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>

#include "platform/controls.h"
#include "platform/module.h"
#include "platform/print.h"
#include "platform/profile.h"
#include "platform/queue.h"
#include "print/job.h"
#include "user/dialog_records.h"

namespace print {
namespace {

// Carries a printer's settings between three forms: entries in a profile section, the Settings
// value used by the drivers, and the DEVMODE record that programs exchange. ExtDeviceModeOf ties
// them together: it reads the profile, merges the caller's record over it, lets the dialog edit
// the result, then copies it out and stores it, as the mode bits ask. PaperOf turns the same
// settings into device units for drawing. The count of queued jobs is separate state, broadcast
// after each job that joins or leaves.
constexpr const char* kOrientationKey = "Orientation";
constexpr const char* kPaperSizeKey = "Paper Size";
constexpr const char* kCopiesKey = "Copies";
constexpr const char* kSourceKey = "Paper Source";
// The driver's SETCOPYCOUNT escape clamps to the same limit.
constexpr int kMaxCopies = 999;

// Sizes are in twips, 1440 to the inch, so Letter's 8.5 by 11 inches are 12240 by 15840. Landscape
// is not stored: the users of the table swap the sides.
struct PaperSize {
  int code;
  const char* name;
  int width, height;  // portrait, in twips
  // The radio button of the set-up dialog that stands for this size.
  int button;
};
// The first entry is PaperOf's fallback. A new entry also needs a button in SetupTemplate, with an
// id in the range from kSetupLetter to kSetupA4 that ShowSettings treats as one radio group.
constexpr PaperSize kPaperSizes[] = {
    {DMPAPER_LETTER, "Letter", 12240, 15840, kSetupLetter},
    {DMPAPER_LEGAL, "Legal", 12240, 20160, kSetupLegal},
    {DMPAPER_A4, "A4", 11906, 16838, kSetupA4},
};

// Null for a size not in the table, which makes this the validity test for paper codes as well.
const PaperSize* PaperSizeOf(int code) {
  for (const PaperSize& p : kPaperSizes)
    if (p.code == code) return &p;
  return nullptr;
}

bool ValidOrientation(int v) { return v == DMORIENT_PORTRAIT || v == DMORIENT_LANDSCAPE; }
bool ValidCopies(int v) { return v >= 1 && v <= kMaxCopies; }
// Bins depend on the driver: source 2 is valid for PostScript but not for PDF, which has bin 1
// alone.
bool ValidSource(Kind kind, int v) {
  for (const Bin& b : BinsOf(kind))
    if (b.number == v) return true;
  return false;
}

// The port is part of the section name, so one device on two ports keeps two sets of settings.
std::string SectionOf(const std::string& device, const std::string& port) { return device + "," + port; }

int ReadInt(const std::string& section, const char* key, int def, const char* profile) {
  return profile ? GetPrivateProfileInt(section.c_str(), key, def, profile)
                 : GetProfileInt(section.c_str(), key, def);
}

bool WriteValue(const std::string& section, const char* key, int value, const char* profile) {
  std::string text = std::to_string(value);
  return profile ? WritePrivateProfileString(section.c_str(), key, text.c_str(), profile)
                 : WriteProfileString(section.c_str(), key, text.c_str());
}

// Stops at the first write that fails, so earlier keys may already be stored when it returns
// false. PDF stores no copies, just as ReadSettings ignores them for it.
bool WriteSettings(Kind kind, const std::string& device, const std::string& port, const char* profile,
                   const Settings& s) {
  std::string section = SectionOf(device, port);
  bool ok = WriteValue(section, kOrientationKey, s.orientation, profile) &&
            WriteValue(section, kPaperSizeKey, s.paperSize, profile) &&
            WriteValue(section, kSourceKey, s.source, profile);
  if (ok && kind != Kind::Pdf) ok = WriteValue(section, kCopiesKey, s.copies, profile);
  return ok;
}

// Needs a paper size from kPaperSizes, as the entry found is used directly; ReadSettings and
// MergeDevMode take over only such codes.
void FillDevMode(Kind kind, const std::string& device, const Settings& s, DEVMODE& dm) {
  std::memset(&dm, 0, sizeof dm);
  // The record is zeroed and its last byte held back, so a long name is cut but still ends in a
  // zero.
  std::strncpy(dm.dmDeviceName, device.c_str(), sizeof dm.dmDeviceName - 1);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmDriverVersion = 0x0100;
  dm.dmSize = sizeof(DEVMODE);
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_DEFAULTSOURCE | (kind != Kind::Pdf ? DM_COPIES : 0);
  dm.dmOrientation = static_cast<std::int16_t>(s.orientation);
  dm.dmPaperSize = static_cast<std::int16_t>(s.paperSize);
  const PaperSize* p = PaperSizeOf(s.paperSize);
  bool landscape = s.orientation == DMORIENT_LANDSCAPE;
  // Tenths of a millimetre of the sheet as it is printed.
  dm.dmPaperWidth = static_cast<std::int16_t>((landscape ? p->height : p->width) * 254 / 1440);
  // An inch is 254 tenths of a millimetre and 1440 twips. Multiplying first keeps the fraction
  // until the end: 15840 * 254 / 1440 = 2794 for the length of a portrait Letter sheet.
  dm.dmPaperLength = static_cast<std::int16_t>((landscape ? p->width : p->height) * 254 / 1440);
  dm.dmScale = 100;
  dm.dmCopies = static_cast<std::int16_t>(kind != Kind::Pdf ? s.copies : 1);
  dm.dmDefaultSource = static_cast<std::int16_t>(s.source);
  // A positive print quality is a resolution in dots per inch.
  dm.dmPrintQuality = static_cast<std::int16_t>(DotsPerInch(kind));
  dm.dmColor = 2;
  dm.dmDuplex = 1;
}

// ---- The set-up dialog ---------------------------------------------------

struct SetupState {
  Kind kind;
  Settings settings;
};
// The state of each open dialog, borrowed from RunSetupDialog's stack frame. WM_INITDIALOG adds
// the entry and WM_NCDESTROY removes it.
std::map<HWND, SetupState*> g_setups;

void ShowSettings(HWND dlg, const SetupState& st) {
  const PaperSize* p = PaperSizeOf(st.settings.paperSize);
  CheckRadioButton(dlg, kSetupLetter, kSetupA4, p ? p->button : kSetupLetter);
  CheckRadioButton(dlg, kSetupPortrait, kSetupLandscape,
                   st.settings.orientation == DMORIENT_LANDSCAPE ? kSetupLandscape : kSetupPortrait);
  SetDlgItemInt(dlg, kSetupCopies, static_cast<UINT>(st.settings.copies), FALSE);
  // The position in the list is the bin's index in BinsOf, and TakeSettings turns a selection back
  // by that index. A list box that sorted its entries would break this.
  int k = 0;
  for (const Bin& b : BinsOf(st.kind)) {
    SendDlgItemMessage(dlg, kSetupSource, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(b.name));
    if (b.number == st.settings.source) SendDlgItemMessage(dlg, kSetupSource, LB_SETCURSEL, WPARAM(k), 0);
    ++k;
  }
}

// False, with the focus on the copies field, when its text is no count.
bool TakeSettings(HWND dlg, SetupState& st) {
  // Works on a copy, so a refused copies count leaves st as it was.
  Settings s = st.settings;
  for (const PaperSize& p : kPaperSizes)
    if (IsDlgButtonChecked(dlg, p.button)) s.paperSize = p.code;
  s.orientation = IsDlgButtonChecked(dlg, kSetupLandscape) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  if (st.kind != Kind::Pdf) {
    BOOL translated = FALSE;
    int copies = static_cast<int>(GetDlgItemInt(dlg, kSetupCopies, &translated, FALSE));
    if (!translated || !ValidCopies(copies)) {
      MessageBeep(0);
      DialogSetFocus(dlg, GetDlgItem(dlg, kSetupCopies));
      return false;
    }
    s.copies = copies;
  }
  LRESULT sel = SendDlgItemMessage(dlg, kSetupSource, LB_GETCURSEL, 0, 0);
  std::span<const Bin> bins = BinsOf(st.kind);
  // Without a selection the result is negative, and the earlier source stays.
  if (sel >= 0 && static_cast<size_t>(sel) < bins.size()) s.source = bins[static_cast<size_t>(sel)].number;
  st.settings = s;
  return true;
}

// The state arrives in the lParam of WM_INITDIALOG and is looked up by window afterwards. OK
// closes the dialog only when TakeSettings accepts the fields; otherwise it stays open for a
// correction.
BOOL SetupProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* st = reinterpret_cast<SetupState*>(lParam);
      g_setups[dlg] = st;
      ShowSettings(dlg, *st);
      return TRUE;
    }
    case WM_COMMAND: {
      // A command for a window with no state registered is left unhandled.
      auto it = g_setups.find(dlg);
      if (it == g_setups.end()) return FALSE;
      if (wParam == IDOK) {
        if (TakeSettings(dlg, *it->second)) EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    // The last message a window gets: the entry must go before the handle can be given to another
    // window.
    case WM_NCDESTROY:
      g_setups.erase(dlg);
      return FALSE;
    default:
      return FALSE;
  }
}

// Positions are in dialog units. The copies label and field are left out for PDF, which is why
// TakeSettings skips that field for the same kind.
DialogTemplate SetupTemplate(Kind kind, const std::string& device, const std::string& port) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
  DialogTemplate t{};
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.x = 20;
  t.y = 20;
  t.cx = 226;
  t.cy = 114;
  t.caption = device + " on " + port;
  auto add = [&](const char* cls, const char* text, int id, DWORD style, short x, short y, short cx, short cy) {
    t.controls.push_back({cls, text, static_cast<WORD>(id), style, 0, x, y, cx, cy});
  };
  // Labels and frames are never addressed by id, so they share 0xFFFF.
  add("button", "Paper Size", 0xFFFF, kChild | BS_GROUPBOX, 4, 4, 82, 54);
  // WS_GROUP opens a group that lasts until the next control with that style. Automatic radio
  // buttons clear each other inside it, so a choice of paper leaves the orientation alone.
  add("button", "&Letter", kSetupLetter, kRadio | WS_GROUP | WS_TABSTOP, 10, 16, 70, 10);
  add("button", "Le&gal", kSetupLegal, kRadio, 10, 28, 70, 10);
  add("button", "A&4", kSetupA4, kRadio, 10, 40, 70, 10);
  add("button", "Orientation", 0xFFFF, kChild | BS_GROUPBOX, 92, 4, 82, 42);
  add("button", "&Portrait", kSetupPortrait, kRadio | WS_GROUP | WS_TABSTOP, 98, 16, 70, 10);
  add("button", "La&ndscape", kSetupLandscape, kRadio, 98, 28, 70, 10);
  if (kind != Kind::Pdf) {
    add("static", "&Copies:", 0xFFFF, kChild | SS_LEFT | WS_GROUP, 92, 52, 36, 10);
    add("edit", "", kSetupCopies, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 130, 50, 44, 12);
  }
  add("static", "Paper &Source:", 0xFFFF, kChild | SS_LEFT | WS_GROUP, 4, 64, 82, 10);
  add("listbox", "", kSetupSource, kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 4, 74, 170, 36);
  add("button", "OK", IDOK, kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 180, 6, 40, 14);
  add("button", "Cancel", IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 180, 24, 40, 14);
  return t;
}

// IDOK with the settings taken, IDCANCEL, or -1 when no dialog could be made.
int RunSetupDialog(Kind kind, HWND owner, const std::string& device, const std::string& port, Settings& settings) {
  // The template names its controls by class, so the classes have to exist before the dialog is
  // made.
  RegisterControlClasses();
  // An owner handle that is no longer a window is dropped, and the dialog runs without an owner.
  if (owner && !IsWindow(owner)) owner = 0;
  DialogTemplate t = SetupTemplate(kind, device, port);
  SetupState st{kind, settings};
  int result = RunDialog(0, &t, owner, SetupProc, reinterpret_cast<LPARAM>(&st), MSGF_DIALOGBOX);
  // On Cancel or failure the caller's settings stay untouched.
  if (result == IDOK) settings = st.settings;
  return result;
}

// Returns the record's size for mode 0, otherwise IDOK, IDCANCEL from the dialog, or -1. The steps
// run in a fixed order: read, merge, prompt, copy out, store. Cancel therefore leaves both out and
// the profile unchanged.
int ExtDeviceModeOf(Kind kind, HWND hwnd, DEVMODE* out, LPCSTR device, LPCSTR port, const DEVMODE* in,
                    LPCSTR profile, WORD mode) {
  if (mode == 0) return sizeof(DEVMODE);
  if (!device || !*device) return -1;
  std::string dev = device, prt = port ? port : "";
  Settings s = ReadSettings(kind, dev, prt, profile);
  // Merged before the prompt, so the dialog opens with the caller's values. DM_MODIFY without a
  // record changes nothing.
  if ((mode & DM_MODIFY) && in && !MergeDevMode(kind, in, s)) return -1;
  // Tested before the prompt, so nobody fills in a dialog whose result has nowhere to go.
  if ((mode & DM_COPY) && !out) return -1;
  if (mode & DM_PROMPT) {
    int r = RunSetupDialog(kind, hwnd, dev, prt, s);
    if (r != IDOK) return r == IDCANCEL ? IDCANCEL : -1;
  }
  if (mode & DM_COPY) FillDevMode(kind, dev, s, *out);
  // Comes after the copy, so out may already hold the new settings when a failed write gives -1.
  if ((mode & DM_UPDATE) && !WriteSettings(kind, dev, prt, profile, s)) return -1;
  return IDOK;
}

// A module entry has no parameter for the driver, so the kind is fixed at compile time and each
// driver registers its own instance.
template <Kind K>
int ExtDeviceModeEntry(HWND hwnd, HINSTANCE, DEVMODE* out, LPCSTR device, LPCSTR port, const DEVMODE* in,
                       LPCSTR profile, WORD mode) {
  return ExtDeviceModeOf(K, hwnd, out, device, port, in, profile, mode);
}

// The older entry: prompt and store in the default profile. Gives 1 for OK and 0 for both Cancel
// and failure.
template <Kind K>
int DeviceModeEntry(HWND hwnd, HINSTANCE, LPCSTR device, LPCSTR port) {
  return ExtDeviceModeOf(K, hwnd, nullptr, device, port, nullptr, nullptr, DM_PROMPT | DM_UPDATE) == IDOK;
}

// The two entries differ in signature but are stored as FARPROC, so a caller must cast back to the
// one that belongs to the name it asked for.
template <Kind K>
void RegisterDriver(const char* name) {
  ModuleRegisterBuiltin(name, "DEVICEMODE", 0, reinterpret_cast<FARPROC>(&DeviceModeEntry<K>));
  ModuleRegisterBuiltin(name, "EXTDEVICEMODE", 0, reinterpret_cast<FARPROC>(&ExtDeviceModeEntry<K>));
}

// Jobs begun and not yet over. A job's StartDoc raises it once, and its Discard lowers it once.
int g_jobsQueued = 0;

void PostSpoolerStatus() {
  PostMessage(HWND_BROADCAST, WM_SPOOLERSTATUS, PR_JOBSTATUS, MAKELPARAM(static_cast<WORD>(g_jobsQueued), 0));
}

}  // namespace

// Starts from the defaults and replaces each value on its own, so an unusable entry in the profile
// costs only itself.
Settings ReadSettings(Kind kind, const std::string& device, const std::string& port, const char* profile) {
  Settings s;
  // A device with "A4" in its name, in either case, starts from A4; a valid stored size still wins
  // below.
  if (strcasestr(device.c_str(), "A4")) s.paperSize = DMPAPER_A4;
  std::string section = SectionOf(device, port);
  // The default 0 is valid for none of the keys, so a missing entry fails its check and the value
  // before it stands.
  int v = ReadInt(section, kOrientationKey, 0, profile);
  if (ValidOrientation(v)) s.orientation = v;
  v = ReadInt(section, kPaperSizeKey, 0, profile);
  if (PaperSizeOf(v)) s.paperSize = v;
  v = ReadInt(section, kCopiesKey, 0, profile);
  if (kind != Kind::Pdf && ValidCopies(v)) s.copies = v;
  v = ReadInt(section, kSourceKey, 0, profile);
  if (ValidSource(kind, v)) s.source = v;
  return s;
}

// Takes only the fields flagged in dmFields, and all or nothing: changes gather in a copy that is
// assigned at the end, so after false the caller's settings are unchanged.
bool MergeDevMode(Kind kind, const void* devMode, Settings& settings) {
  // The fixed part first: the rest is read only from a record that says
  // it is that long.
  DEVMODE dm{};
  // Copied rather than read in place, so the record needs no particular alignment.
  std::memcpy(&dm, devMode, offsetof(DEVMODE, dmFields));
  if (dm.dmSpecVersion < DM_SPECVERSION || dm.dmSize < sizeof(DEVMODE)) return false;
  std::memcpy(&dm, devMode, sizeof dm);
  Settings s = settings;
  if (dm.dmFields & DM_ORIENTATION) {
    if (!ValidOrientation(dm.dmOrientation)) return false;
    s.orientation = dm.dmOrientation;
  }
  if (dm.dmFields & DM_PAPERSIZE) {
    if (!PaperSizeOf(dm.dmPaperSize)) return false;
    s.paperSize = dm.dmPaperSize;
  }
  // The PDF driver has no copies of its own: the program makes them.
  if ((dm.dmFields & DM_COPIES) && kind != Kind::Pdf) {
    if (!ValidCopies(dm.dmCopies)) return false;
    s.copies = dm.dmCopies;
  }
  if (dm.dmFields & DM_DEFAULTSOURCE) {
    if (!ValidSource(kind, dm.dmDefaultSource)) return false;
    s.source = dm.dmDefaultSource;
  }
  settings = s;
  return true;
}

Paper PaperOf(Kind kind, const Settings& settings) {
  Paper p;
  p.dpi = DotsPerInch(kind);
  const PaperSize* size = PaperSizeOf(settings.paperSize);
  // An unknown size is treated as Letter.
  if (!size) size = &kPaperSizes[0];
  // Adding 720, half of 1440, rounds to the nearest unit: A4's 16838 twips at 300 dpi are 3507.9
  // dots and become 3508. At 1440 dpi the twips come through unchanged.
  p.width = int((static_cast<long>(size->width) * p.dpi + 720) / 1440);
  p.height = int((static_cast<long>(size->height) * p.dpi + 720) / 1440);
  if (settings.orientation == DMORIENT_LANDSCAPE) std::swap(p.width, p.height);
  // No driver prints the outer quarter inch: the PostScript and PDF
  // devices are the same, so that a document breaks its lines alike on
  // either.
  p.offsetX = p.offsetY = p.dpi / 4;
  return p;
}

int DotsPerInch(Kind kind) {
  // Vector output has no dots of its own: a device unit is a twip, so
  // that an advance is the font's design width rounded once to the unit
  // the formatter keeps widths in. (At 300 dpi each advance was rounded
  // to a whole dot first: a 12.5-dot blank of 12 pt became 13, prose ran
  // 0.4 % wide and one paragraph in seven broke a word early.) The
  // recording driver stands for a banding printer of 300 dpi.
  return kind == Kind::Recording ? 300 : 1440;
}

void JobQueued() {
  ++g_jobsQueued;
  PostSpoolerStatus();
}

void JobLeftQueue() {
  // The count stops at zero, but the status is broadcast either way.
  if (g_jobsQueued > 0) --g_jobsQueued;
  PostSpoolerStatus();
}

}  // namespace print

void RegisterPrinterDriverModules() {
  using print::Kind;
  // The names must be those KindOf recognises, with the same kinds, or a driver's dialog and its
  // DC would work with different settings.
  print::RegisterDriver<Kind::PostScript>(kPostScriptDriver);
  print::RegisterDriver<Kind::Pdf>(kPdfDriver);
  print::RegisterDriver<Kind::Recording>(kRecordingDriver);
}

int PrintJobsQueued() { return print::g_jobsQueued; }
