// MAIL.DLL: the mail module on the local post office. "MHS Path" of the
// program's profile section names the office; the module keeps the login
// of this process, shows its own boxes for logging in, writing, reading
// and the address book, and reads every file it sends before it returns.
#include <cstring>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dospath.h"
#include "platform/message.h"
#include "platform/module.h"
#include "platform/controls.h"
#include "platform/profile.h"
#include "platform/program.h"
#include "platform/resource.h"
#include "platform/strings.h"
#include "platform/types.h"
#include "platform/window.h"
#include "vlmmail/mailids.h"
#include "vlmmail/postoffice.h"

namespace {

// Offers mail calls by ordinal and name, nearly all of which find the office directory from the
// profile first and then work through the postoffice functions. The calls that read or send
// letters next settle who is logged in and run a modal box. Instance, set in LibMain, is where the
// texts and dialogs below are loaded from, so LibMain must have run before a call shows a box.
// Login is shared too: the login box or a name passed by the program sets it, and sending, listing
// and moving letters read it. Failures are shown to the user in a notice box.
HINSTANCE Instance = 0;
// The login of this process, as the user list spells it.
std::string Login;

constexpr char kProfileSection[] = "Velmora";
constexpr char kPathKey[] = "MHS Path";
// Serves both as the default for a missing key and as a value the profile may spell out;
// OfficeDirectory treats either as no office.
constexpr char kNoPath[] = "none";
constexpr std::size_t kNameBuffer = postoffice::kUserNameMax + 1;
// Bounds the text both ways: what is taken from the compose box and what is put into the reading
// box.
constexpr int kTextMax = 32000;

// The buffer starts as an empty string, so an id that LoadString leaves it untouched for gives "".
// Texts are cut at 255 characters.
std::string LoadText(int id) {
  char text[256] = "";
  LoadString(Instance, UINT(id), text, sizeof text);
  return text;
}

// Replaces the first %s by plain text substitution, not by printf, so a percent sign in a typed
// name is shown as it stands. A text without %s comes back unchanged.
std::string Format(int id, const std::string& what) {
  std::string text = LoadText(id);
  std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, what);
  return text;
}

// The office's host directory; "" when the profile names none.
std::string OfficeDirectory() {
  // Nothing is remembered between calls: each caller gets the office as the profile and the disk
  // have it now.
  char path[kDosPathMax + 1] = "";
  GetProfileString(kProfileSection, kPathKey, kNoPath, path, sizeof path);
  std::string dos = path;
  if (dos.empty() || lstrcmpi(path, kNoPath) == 0) return "";
  std::string full, host;
  // Both conversions report failure as nonzero; a path that cannot be mapped to the host counts as
  // no office, like a missing one.
  if (DosFullPath(dos, full) != 0 || DosToHost(full, host) != 0) return "";
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  // The office must also hold its user list, so callers need test just for an empty string.
  return postoffice::IsOffice(host) ? host : "";
}

// Fills the program's 10-byte buffer: at most nine characters and the NUL.
void GiveName(LPSTR user, const std::string& name) {
  // A null buffer is accepted and nothing is reported then.
  if (!user) return;
  // The user list admits no name above nine characters, so the cut is a bound on the write, with
  // the NUL at user[9] at the latest. An empty name writes the NUL alone, which is how a cancelled
  // login reads to the program.
  std::size_t n = std::min(name.size(), postoffice::kUserNameMax);
  std::memcpy(user, name.data(), n);
  user[n] = 0;
}

// A box's own boxes tell the window that owns the whole conversation when
// they wait, as the module's first box does.
bool PassIdleUp(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_ENTERIDLE) return false;
  // WM_ENTERIDLE goes to the owner of a waiting box. When that owner is itself one of these boxes,
  // its procedure calls this again, so the message climbs one owner at a time with wParam and
  // lParam unchanged.
  if (HWND owner = GetWindow(dialog, GW_OWNER)) SendMessage(owner, WM_ENTERIDLE, wParam, lParam);
  return true;
}

// Has no call to PassIdleUp, since it opens no box of its own that could report idling to it.
BOOL NoticeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // lParam is the character pointer given by Notice and is read just once, here.
      SetDlgItemText(dialog, kIdNoticeText, reinterpret_cast<LPCSTR>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) EndDialog(dialog, IDOK);
      return TRUE;
  }
  return FALSE;
}

// The pointer stays valid because DialogBoxParam returns after the box has closed, and the
// caller's string lives at least that long.
void Notice(HWND owner, const std::string& text) {
  DialogBoxParam(Instance, MAKEINTRESOURCE(kDlgMailNotice), owner, &NoticeProc, LPARAM(text.c_str()));
}

// The size given to GetDlgItemText counts the NUL, so 256 yields at most 255 characters. The
// zeroed buffer with one spare byte keeps the result terminated, also when the field is empty.
std::string DlgText(HWND dialog, int id, int size = 256) {
  std::vector<char> text(std::size_t(size) + 1, '\0');
  GetDlgItemText(dialog, id, text.data(), size);
  return text.data();
}

BOOL LoginProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (PassIdleUp(dialog, message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      // Stops typing at nine characters, the longest name the user list can hold.
      SendDlgItemMessage(dialog, kIdLoginName, EM_LIMITTEXT, postoffice::kUserNameMax, 0);
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK) {
        std::string office = OfficeDirectory();
        std::string name = DlgText(dialog, kIdLoginName);
        std::string user = office.empty() ? "" : postoffice::FindUser(office, name);
        // Empty for a missing office as well as for an unlisted name; the office decides which
        // text is shown. Unlike the compose box, this one closes after the notice and the login
        // counts as cancelled.
        if (user.empty()) {
          Notice(dialog, office.empty() ? LoadText(kStrMailNoOffice) : Format(kStrMailNotOnList, name));
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        }
        // Takes the list's spelling, not the typed one, because mailbox paths are built from it:
        // "ann" typed for a listed "Ann" is kept as "Ann".
        Login = user;
        EndDialog(dialog, IDOK);
      } else if (wParam == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
  }
  return FALSE;
}

// Returns 0 for success and 1 for a cancelled or refused login. In the second case the program's
// buffer is emptied, while Login keeps the value it had.
WORD MailLogin(HWND window, LPSTR user) {
  int r = DialogBox(Instance, MAKEINTRESOURCE(kDlgMailLogin), window, &LoginProc);
  GiveName(user, r == IDOK ? Login : std::string());
  return r == IDOK ? 0 : 1;
}

// The login the program has, else the box; false when nobody logs in.
bool EnsureLogin(HWND window, LPSTR user) {
  // The office is checked first, so nobody is asked for a name that could not be looked up.
  std::string office = OfficeDirectory();
  if (office.empty()) {
    Notice(window, LoadText(kStrMailNoOffice));
    return false;
  }
  // A name the program passes is taken without a box when the list has it, and it replaces Login.
  // A null, empty or unlisted one leads to the box; a Login left from an earlier call does not
  // stand in for it.
  if (user && user[0] && !postoffice::FindUser(office, user).empty()) {
    Login = postoffice::FindUser(office, user);
    return true;
  }
  // Turns MailLogin's 0 for success into true.
  return MailLogin(window, user) == 0;
}

std::string StatusText(postoffice::Status s, const std::string& which) {
  using postoffice::Status;
  // With no default label, a compiler can warn when a Status value is added without a text.
  switch (s) {
    case Status::Ok: return "";
    case Status::NoOffice: return LoadText(kStrMailNoOffice);
    // Deliver gives NoUser with an empty name when the letter has no recipient at all, and with
    // the name when one is not on the list.
    case Status::NoUser: return which.empty() ? LoadText(kStrMailNoRecipient) : Format(kStrMailNoUser, which);
    case Status::NoMailbox: return Format(kStrMailNoMailbox, which);
    case Status::NotAMailbox: return Format(kStrMailNotAMailbox, which);
    case Status::Full: return Format(kStrMailFull, which);
    case Status::WriteFailed: return Format(kStrMailWriteFailed, which);
    case Status::BadFile: return Format(kStrMailBadFile, which);
  }
  return "";
}

// What a compose box sends: its text and attachments, set by the caller.
struct Compose {
  postoffice::Outgoing letter;
  // When true, the text field is shown disabled and never read back, so a file's text is sent
  // whole even if it is longer than kTextMax.
  bool textFromFile = false;
  // Just the field's first content; the subject sent is what the field holds at OK.
  std::string defaultSubject;
};

// The comma added at the end flushes the last name. Runs of separators give no empty names, so
// "ANN, BOB;CARL" gives three. A repeated name stays repeated.
std::vector<std::string> SplitRecipients(const std::string& text) {
  std::vector<std::string> out;
  std::string name;
  for (char c : text + ",") {
    if (c == ',' || c == ';' || c == ' ') {
      if (!name.empty()) out.push_back(name);
      name.clear();
    } else {
      name += c;
    }
  }
  return out;
}

BOOL ComposeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (PassIdleUp(dialog, message, wParam, lParam)) return TRUE;
  // Carries the pointer from WM_INITDIALOG to the later WM_COMMAND. It points at the caller's
  // local Compose and there is one slot, so just one compose box may be open at a time.
  static Compose* compose = nullptr;
  switch (message) {
    case WM_INITDIALOG: {
      compose = reinterpret_cast<Compose*>(lParam);
      SetDlgItemText(dialog, kIdComposeSubject, compose->defaultSubject.c_str());
      std::string files;
      for (const auto& a : compose->letter.attachments) files += (files.empty() ? "" : ", ") + a.name;
      SetDlgItemText(dialog, kIdComposeFiles, files.c_str());
      if (compose->textFromFile) {
        SetDlgItemText(dialog, kIdComposeText, compose->letter.text.c_str());
        EnableWindow(GetDlgItem(dialog, kIdComposeText), FALSE);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDOK) {
        compose->letter.to = SplitRecipients(DlgText(dialog, kIdComposeTo, 512));
        compose->letter.subject = DlgText(dialog, kIdComposeSubject);
        if (!compose->textFromFile) compose->letter.text = DlgText(dialog, kIdComposeText, kTextMax);
        // The sender comes from the login, not from a field of the box.
        compose->letter.from = Login;
        std::string which;
        // Everything typed is collected again at each OK, so after a failed delivery a corrected
        // name starts from the box's present content.
        postoffice::Status s = postoffice::Deliver(OfficeDirectory(), compose->letter, &which);
        if (s != postoffice::Status::Ok) {
          // The box stays, so that another name can be given.
          Notice(dialog, StatusText(s, which));
          return TRUE;
        }
        EndDialog(dialog, IDOK);
      } else if (wParam == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
  }
  return FALSE;
}

// The box's result is dropped; the senders return 0 whether the letter went out or was cancelled.
void RunCompose(HWND window, Compose& compose) {
  DialogBoxParam(Instance, MAKEINTRESOURCE(kDlgMailCompose), window, &ComposeProc, LPARAM(&compose));
}

WORD MailSendMessage(HWND window, LPSTR user) {
  if (!EnsureLogin(window, user)) return 0;
  Compose compose;
  RunCompose(window, compose);
  return 0;
}

// "C:\TEXT\A.VLM" and "C:A.VLM" both give "A.VLM"; a path ending in a backslash gives "".
std::string FilePart(const std::string& dos) {
  std::size_t at = dos.find_last_of("\\:");
  return at == std::string::npos ? dos : dos.substr(at + 1);
}

// One list entry: a DOS name, or the file to send and, after '*', the
// name it is sent under.
bool ListEntry(const std::string& entry, postoffice::Attachment* out) {
  // Without a star the position is npos, and substr(0, npos) takes the whole entry.
  // "C:\X1.TMP*REPORT.VLM" sends the bytes of X1.TMP under the name REPORT.VLM.
  std::size_t star = entry.find('*');
  std::string file = entry.substr(0, star);
  std::string as = star == std::string::npos ? FilePart(file) : FilePart(entry.substr(star + 1));
  std::string full;
  if (file.empty() || DosFullPath(file, full) != 0 || DosToHost(full, out->hostPath) != 0) return false;
  // The filtered name holds no quote or line break, which matters because ComposeLetter puts it
  // between quotes in a header field. A name with nothing left refuses the entry.
  out->name = postoffice::SafeFileName(as);
  return !out->name.empty();
}

// Checks all entries before the box opens; the first bad one is named in a notice and ends the
// call.
WORD MailSendFiles(HWND window, LPSTR user, LPCSTR list, WORD asText) {
  if (!EnsureLogin(window, user)) return 0;
  Compose compose;
  std::string entries = list ? list : "";
  std::size_t at = 0;
  // The <= lets a trailing comma count: for "A," the second round starts at 2, the length, and
  // finds an empty entry, which ListEntry refuses. A null or empty list skips the loop and opens a
  // box without attachments.
  while (!entries.empty() && at <= entries.size()) {
    std::size_t comma = entries.find(',', at);
    if (comma == std::string::npos) comma = entries.size();
    postoffice::Attachment a;
    if (!ListEntry(entries.substr(at, comma - at), &a)) {
      Notice(window, Format(kStrMailBadFile, entries.substr(at, comma - at)));
      return 0;
    }
    compose.letter.attachments.push_back(a);
    at = comma + 1;
  }
  // A file sent as the text is a temporary one: its name says nothing.
  if (!asText && !compose.letter.attachments.empty()) compose.defaultSubject = compose.letter.attachments.front().name;
  // The first entry becomes the text, and the list is then emptied so that the file is not
  // attached as well.
  if (asText && !compose.letter.attachments.empty()) {
    // The file is the letter's text, read now: the caller deletes it.
    if (!postoffice::ReadTextFile(compose.letter.attachments.front().hostPath, &compose.letter.text)) {
      Notice(window, Format(kStrMailBadFile, compose.letter.attachments.front().name));
      return 0;
    }
    compose.letter.attachments.clear();
    compose.textFromFile = true;
  }
  RunCompose(window, compose);
  return 0;
}

BOOL UsersProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      for (const std::string& u : postoffice::Users(OfficeDirectory()))
        SendDlgItemMessage(dialog, kIdUsersList, LB_ADDSTRING, 0, LPARAM(u.c_str()));
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) EndDialog(dialog, IDOK);
      return TRUE;
  }
  return FALSE;
}

// Needs an office but no login, and reports no choice back to the program.
WORD MailAddressBook(HWND window, LPSTR user) {
  if (OfficeDirectory().empty()) {
    Notice(window, LoadText(kStrMailNoOffice));
    return 0;
  }
  (void)user;
  DialogBox(Instance, MAKEINTRESOURCE(kDlgMailUsers), window, &UsersProc);
  return 0;
}

// Read Mail's box: the letters, the text of the one chosen, and its
// attachments saved beside each other and the first opened by the
// program the profile's [Extensions] names for its kind.
struct ReadBox {
  // Fixed when the box opens, so listing, marking and deleting all act on one office even if the
  // profile changes meanwhile.
  std::string office;
  // Entry i belongs to row i of the list box, which holds only while the list box does not sort
  // what LB_ADDSTRING adds.
  std::vector<postoffice::Letter> letters;
};
// At file level because the dialog procedure reaches it without a parameter; it serves one reading
// box at a time.
ReadBox Reading;

// Reads the mailbox again, which invalidates any index or reference into Reading.letters taken
// before.
void FillLetterList(HWND dialog) {
  Reading.letters = postoffice::Letters(Reading.office, Login);
  SendDlgItemMessage(dialog, kIdReadList, LB_RESETCONTENT, 0, 0);
  for (const postoffice::Letter& l : Reading.letters) {
    // An unseen letter with two attachments shows as "* ANN  Minutes  [2]".
    std::string line = std::string(l.seen ? "  " : "* ") + l.from + "  " + l.subject;
    if (!l.attachments.empty()) line += "  [" + std::to_string(l.attachments.size()) + "]";
    SendDlgItemMessage(dialog, kIdReadList, LB_ADDSTRING, 0, LPARAM(line.c_str()));
  }
  // The reset has dropped the selection, so the old letter's text must go too.
  SetDlgItemText(dialog, kIdReadText, "");
}

// LB_GETCURSEL is negative when no row is chosen. The result is -1 or a valid index into
// Reading.letters, which the functions taking it rely on.
int ChosenLetter(HWND dialog) {
  LRESULT at = SendDlgItemMessage(dialog, kIdReadList, LB_GETCURSEL, 0, 0);
  return at >= 0 && std::size_t(at) < Reading.letters.size() ? int(at) : -1;
}

void ShowLetter(HWND dialog, int at) {
  postoffice::Letter& l = Reading.letters[std::size_t(at)];
  std::string text;
  for (char c : l.text) {
    // An edit control breaks lines at CR LF, while ComposeLetter stores bare LF.
    if (c == '\n') text += '\r';
    text += c;
  }
  // Cuts after the CRs were added, so they count towards the limit; the letter's file is not
  // changed.
  if (text.size() > std::size_t(kTextMax)) text.resize(std::size_t(kTextMax));
  SetDlgItemText(dialog, kIdReadText, text.c_str());
  if (!l.seen) {
    // Marking renames the file, so the new path must be kept for a later delete to find it. If the
    // rename fails, MarkSeen returns the old path, which still holds.
    l.file = postoffice::MarkSeen(Reading.office, Login, l.file);
    l.seen = true;
  }
}

// The program for a file's kind: the first word of its [Extensions] entry.
std::string OpenerFor(const std::string& name) {
  std::size_t dot = name.rfind('.');
  // No dot, or a dot at the very end, means no kind to look up.
  if (dot == std::string::npos || dot + 1 == name.size()) return "";
  std::string extension = name.substr(dot + 1);
  AnsiLower(extension.data());
  char entry[kDosPathMax + 1] = "";
  GetProfileString("Extensions", extension.c_str(), "", entry, sizeof entry);
  std::string program = entry;
  std::size_t blank = program.find(' ');
  // An entry "editor.exe ^.txt" gives "editor.exe"; a missing entry gives "".
  return blank == std::string::npos ? program : program.substr(0, blank);
}

void OpenAttachments(HWND dialog, int at) {
  const postoffice::Letter& l = Reading.letters[std::size_t(at)];
  if (l.attachments.empty()) {
    Notice(dialog, LoadText(kStrMailNoAttachment));
    return;
  }
  std::string folder;
  std::vector<std::string> saved;
  // Saving can succeed with no file at all when no attachment name has a usable character, hence
  // the second test.
  if (!postoffice::SaveAttachments(Reading.office, l, &folder, &saved) || saved.empty()) {
    Notice(dialog, Format(kStrMailCannotOpen, l.attachments.front().name));
    return;
  }
  std::string dos;
  // The DOS name serves the extension lookup and the notice. Without one the host path stands in,
  // as it ends in the same file name.
  if (HostToDos(saved.front(), dos) != 0) dos = saved.front();
  // Programs take their names as the host's.
  std::string program = OpenerFor(dos);
  const std::string args[] = {saved.front()};
  // An unknown kind and a program that fails to start end in the same notice; the saved files stay
  // in their folder.
  if (program.empty() || ModuleLoadFailed(WinExecHostArgs(program, args, SW_SHOWNORMAL)))
    Notice(dialog, Format(kStrMailNoOpener, dos));
}

BOOL ReadProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (PassIdleUp(dialog, message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      FillLetterList(dialog);
      return TRUE;
    case WM_COMMAND: {
      // Worked out before the cases, so with no row chosen the open and delete buttons do nothing.
      int at = ChosenLetter(dialog);
      // The list box sends other notifications under the same id; just a changed selection shows a
      // letter.
      if (wParam == kIdReadList && CommandNotification(lParam) == LBN_SELCHANGE && at >= 0) {
        ShowLetter(dialog, at);
      } else if (wParam == kIdReadOpen && at >= 0) {
        OpenAttachments(dialog, at);
      } else if (wParam == kIdReadDelete && at >= 0) {
        // The result is not needed: the refill reads the disk, so a letter that could not be
        // removed appears again.
        postoffice::RemoveLetter(Reading.office, Login, Reading.letters[std::size_t(at)].file);
        FillLetterList(dialog);
      } else if (wParam == IDOK || wParam == IDCANCEL) {
        EndDialog(dialog, IDOK);
      }
      return TRUE;
    }
  }
  return FALSE;
}

WORD MailRead(HWND window, LPSTR user) {
  if (!EnsureLogin(window, user)) return 0;
  // Must follow EnsureLogin and precede the box, whose WM_INITDIALOG lists the letters from
  // Reading.office and Login.
  Reading = ReadBox{OfficeDirectory(), {}};
  DialogBox(Instance, MAKEINTRESOURCE(kDlgMailRead), window, &ReadProc);
  // Frees the letters, which were held whole in memory, attachments included.
  Reading = ReadBox{};
  return 0;
}

WORD MailUsable() { return OfficeDirectory().empty() ? 0 : 1; }

// Opens no box and leaves Login alone; an unknown name or a missing office simply answers 0.
WORD MailNewWaiting(LPSTR user) {
  if (!user || !user[0]) return 0;
  std::string office = OfficeDirectory();
  std::string found = office.empty() ? "" : postoffice::FindUser(office, user);
  return !found.empty() && postoffice::HasNewMail(office, found) ? 1 : 0;
}

// The result is 0 in either case; an empty name in the buffer tells that nobody is logged in.
WORD MailCurrentLogin(LPSTR user) {
  GiveName(user, Login);
  return 0;
}

BOOL LibMain(HINSTANCE hInstance) {
  Instance = hInstance;
  Login.clear();
  return TRUE;
}

// The login ends with the module.
void WEP(WORD) { Login.clear(); }

// The ordinals come from mailids.h, so they change there and not in this table.
const ModuleExport kExports[] = {
    VLM_EXPORT(kOrdMailUsable, "MAILUSABLE", MailUsable),
    VLM_EXPORT(kOrdReadMail, "MAILREAD", MailRead),
    VLM_EXPORT(kOrdSendMessage, "MAILSENDMESSAGE", MailSendMessage),
    VLM_EXPORT(kOrdSendFiles, "MAILSENDFILES", MailSendFiles),
    VLM_EXPORT(kOrdAddressBook, "MAILADDRESSBOOK", MailAddressBook),
    VLM_EXPORT(kOrdNewMail, "MAILNEWWAITING", MailNewWaiting),
    VLM_EXPORT(kOrdCurrentLogin, "MAILCURRENTLOGIN", MailCurrentLogin),
    VLM_EXPORT(kOrdLogin, "MAILLOGIN", MailLogin),
    VLM_EXPORT(0, "WEP", WEP),
};

}  // namespace

VLM_MODULE_EXPORTS(kExports, LibMain);
