// File > Links (dialog 1129 and command 115) and the offer to update a
// document's links after it is opened.
#include "shell/linksdlg.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "docfile/links.h"
#include "engine/ddelinks.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message.h"
#include "platform/strings.h"
#include "platform/user.h"
#include "platform/window.h"
#include "services/messages.h"
#include "shell/argqueue.h"
#include "shell/ddelink.h"
#include "shell/frame.h"

namespace {

// Carries the user's choice of links from a list box to the command that acts on them. A link's id
// is what ties the steps together: LinkLine puts it first on each line, SelectedLinks parses it
// back from the selected lines, and DDEBOXPROC queues the count and then the ids. The id of the
// button pressed ends the dialog and reaches CmdLinks as dialogResult, where it selects the
// action. OfferDdeLinkUpdate uses neither list nor queue: it gathers the ids of the whole table
// and updates them after one question.
std::string ResText(WORD id) {
  char text[64] = {};
  LoadResString(id, text, sizeof text);
  return text;
}

// The link ids of the selected lines, read from the start of each line.
std::vector<WORD> SelectedLinks(HWND dialog) {
  std::vector<WORD> ids;
  LRESULT count = SendDlgItemMessage(dialog, kLinksList, LB_GETCOUNT, 0, 0);
  // Stops at kLinksAtOnce because CmdLinks pops no more ids than that.
  for (LRESULT i = 0; i < count && int(ids.size()) < kLinksAtOnce; ++i) {
    if (SendDlgItemMessage(dialog, kLinksList, LB_GETSEL, WPARAM(i), 0) <= 0) continue;
    char line[512] = {};
    LRESULT n = SendDlgItemMessage(dialog, kLinksList, LB_GETTEXTLEN, WPARAM(i), 0);
    // The length leaves out the NUL, so a line of 511 characters is the longest that fits.
    if (n < 0 || n >= LRESULT(sizeof line)) continue;
    SendDlgItemMessage(dialog, kLinksList, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line));
    // strtol stops at the first blank: "12 Text ..." gives 12. A line without a leading number
    // gives 0 and is dropped.
    long id = std::strtol(line, nullptr, 10);
    if (id > 0 && id <= 0xFFFF) ids.push_back(WORD(id));
  }
  return ids;
}

bool LinkActive(WORD id) {
  DdeLink* link = LockDdeLink(id);
  if (!link) return false;
  // Copied while the table is locked; link is not used after the unlock.
  bool active = link->advise != 0;
  UnlockDdeLinkTable();
  return active;
}

void EnableButtons(HWND dialog) {
  std::vector<WORD> ids = SelectedLinks(dialog);
  EnableWindow(GetDlgItem(dialog, kLinksUpdate), !ids.empty());
  EnableWindow(GetDlgItem(dialog, kLinksUnlink), !ids.empty());
  // With several lines selected, the first alone decides whether Deactivate is offered.
  EnableWindow(GetDlgItem(dialog, kLinksDeactivate), !ids.empty() && LinkActive(ids.front()));
}

}  // namespace

std::string LinkLine(WORD id) {
  DdeLink* link = LockDdeLink(id);
  // An id without a link gives an empty line, and no unlock is due.
  if (!link) return {};
  WORD kind = link->kind;
  bool active = link->advise != 0;
  UnlockDdeLinkTable();
  DdeLinkNames names;
  GetLinkNames(id, &names);
  WORD kindText = kind == kDdePictureLink ? kStrLinkFrame : kind == kDdeTextLink ? kStrLinkText : kStrLinkTable;
  char line[512];
  // The id has to stay first, since SelectedLinks reads it back. A long line is cut to 511
  // characters, just what SelectedLinks still accepts.
  std::snprintf(line, sizeof line, "%d %s %s %s %s %s", int(id), ResText(kindText).c_str(),
                ResText(active ? kStrLinkActive : kStrLinkInactive).c_str(), names.application.c_str(),
                names.topic.c_str(), names.item.c_str());
  return line;
}

BOOL DDEBOXPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      ForEachDdeLink(
          [](WORD id, LPARAM arg) -> BOOL {
            std::string line = LinkLine(id);
            SendDlgItemMessage(HWND(arg), kLinksList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
            return TRUE;
          },
          LPARAM(dialog));
      EnableButtons(dialog);
      return TRUE;
    case WM_COMMAND: {
      WORD control = WORD(wParam);
      switch (control) {
        case kLinksList:
          if (CommandNotification(lParam) == LBN_SELCHANGE) EnableButtons(dialog);
          return TRUE;
        case kLinksUpdate:
        case kLinksDeactivate:
        case kLinksUnlink: {
          std::vector<WORD> ids = SelectedLinks(dialog);
          if (ids.empty()) return TRUE;
          // The count goes first because CmdLinks pops it first to know how many ids follow.
          PushArgInt(std::int16_t(ids.size()));
          for (WORD id : ids) PushArgInt(std::int16_t(id));
          EndDialog(dialog, control);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default: break;
      }
      break;
    }
    default: break;
  }
  return FALSE;
}

LONG CmdLinks(HINSTANCE, HWND, WORD, LPARAM, LONG dialogResult) {
  // Stays 0 when nothing can be popped, and then no link is touched.
  std::int16_t count = 0;
  PopArgInt(&count);
  std::vector<WORD> ids;
  for (int i = 0; i < count && i < kLinksAtOnce; ++i) {
    std::int16_t id = 0;
    if (!PopArgInt(&id)) break;
    // The cast undoes the one made for the queue: id 40000 travels as -25536 and becomes 40000
    // again.
    ids.push_back(WORD(id));
  }
  BeginWait();
  for (WORD id : ids) {
    switch (dialogResult) {
      case kLinksUnlink:
        // The marks stay in the text; the link is gone from the table.
        DeactivateDdeLink(id);
        // After this the id names no link, so the deactivation has to come before it.
        RemoveDdeLink(id);
        break;
      case kLinksDeactivate: DeactivateDdeLink(id); break;
      case kLinksUpdate: UpdateLink(id); break;
      default: break;
    }
  }
  EndWait();
  return 1;
}

int OfferDdeLinkUpdate() {
  bool any = false;
  ForEachDdeLink(
      [](WORD, LPARAM arg) -> BOOL {
        *reinterpret_cast<bool*>(arg) = true;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&any));
  if (!any) return 0;
  MessageBeep(0);
  if (ShowResMessage(Frame.Window, kMsgUpdateDdeLinks, kMbYesNo | kMbIconQuestion, 1102) != kIdYes) return 0;
  // The ids are collected first, so that UpdateLink does not run inside the walk over the table.
  std::vector<WORD> ids;
  ForEachDdeLink(
      [](WORD id, LPARAM arg) -> BOOL {
        reinterpret_cast<std::vector<WORD>*>(arg)->push_back(id);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ids));
  BeginWait();
  for (WORD id : ids) UpdateLink(id);
  EndWait();
  return 1;
}
