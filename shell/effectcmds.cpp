// The Text menu's character commands and the alignment commands: each
// takes the selection's format itself (an accelerator or the icon bar
// reaches it without the menu having opened) and runs its operation in
// the formatting commands' common frame.
#include "shell/effectcmds.h"

#include <array>
#include <cstdint>
#include <utility>

#include "engine/codes.h"
#include "engine/streams.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message.h"
#include "platform/user.h"
#include "shell/argqueue.h"
#include "shell/dialogs.h"
#include "shell/frame.h"
#include "shell/selformat.h"
#include "view/commandids.h"

namespace {

// Turns a command id into a change of attribute bits or alignment on the selection. Most character
// commands find their bit in a table, build a request from SelectionFormat and pass it with an
// operation to RunFormattingCommand; alignment goes to ApplyParagraphAlignment instead. Overstrike
// takes two steps: CHARSPECIALEFFECTS reads the format and queues a flag, then CmdOverstrike pops
// the flag and relies on SelectionFormat still holding what the dialog read. Requests live on the
// caller's stack, so they are valid only during the call.
struct ToggleRequest {
  WORD bit;
  WORD selection;
};

// The request arrives untyped and is cast unchecked, so whoever passes this operation must pass a
// ToggleRequest with it.
void ToggleOperation(FormatEdit& edit, const void* request) {
  const auto* r = static_cast<const ToggleRequest*>(request);
  ToggleAttribute(edit, r->bit, r->selection);
}

// Needs an EffectRequest under the same unchecked contract.
void EffectOperation(FormatEdit& edit, const void* request) {
  ApplyEffectChanges(edit, *static_cast<const EffectRequest*>(request));
}

void NormalOperation(FormatEdit& edit, const void*) { MakeRangeNormal(edit); }

// One distinct bit per command. The first four, up to 0x0020, are those CmdToggleCharAttribute
// takes.
constexpr std::array<std::pair<WORD, WORD>, 12> kBitOfCommand = {{
    {kCmdBold, 0x0004},
    {kCmdItalic, 0x0008},
    {kCmdUnderline, 0x0010},
    {kCmdWordUnderline, 0x0020},
    {kCmdDoubleUnderline, 0x0100},
    {kCmdSuperscript, 0x0040},
    {kCmdSubscript, 0x0080},
    {kCmdUppercase, 0x0800},
    {kCmdLowercase, 0x1000},
    {kCmdInitialCaps, 0x2000},
    {kCmdSmallCaps, 0x4000},
    {kCmdStrikethrough, 0x0200},
}};

// No entry has the value 0, so 0 can mean an unknown command.
WORD BitOfCommand(WORD id) {
  for (auto [command, bit] : kBitOfCommand)
    if (command == id) return bit;
  return 0;
}

constexpr std::array<std::pair<WORD, BYTE>, 4> kAlignmentOfCommand = {{
    {kCmdAlignLeft, kParaAlignLeft},
    {kCmdAlignCenter, kParaAlignCenter},
    {kCmdAlignRight, kParaAlignRight},
    {kCmdJustify, kParaAlignJustified},
}};

// The effect flipped in the request, overstrike left as it is.
LONG FlipEffect(WORD id) {
  WORD bit = BitOfCommand(id);
  if (!bit) return 0;
  GetSelectionFormat();
  EffectRequest request;
  request.selection = SelectionFormat.CommonAttributes;
  // XOR turns the one effect over and keeps the rest: superscript on 0x0044 gives 0x0004, and on
  // 0x0004 gives 0x0044. The old bits go along in selection.
  request.requested = WORD(request.selection ^ bit);
  // Scanned and chosen character are equal, so the request asks for no change of overstrike
  // character.
  request.scannedOverstrike = request.overstrikeChoice = CodeScan.ScanOverstrikeChar;
  RunFormattingCommand(&EffectOperation, &request);
  return 1;
}

}  // namespace

// The wait state brackets the whole operation, and the operation's result is handed back after it
// ends.
int RunFormattingCommand(FormatOperation op, const void* request) {
  BeginWait();
  int result = RunFormatOperation(op, request);
  EndWait();
  return result;
}

LONG CmdNormalText(HINSTANCE, HWND, WORD, LPARAM, LONG) { return RunFormattingCommand(&NormalOperation, nullptr); }

LONG CmdToggleCharAttribute(HINSTANCE, HWND, WORD id, LPARAM, LONG) {
  WORD bit = BitOfCommand(id);
  // An unknown id, or one with a higher bit such as double underline at 0x0100, is refused before
  // the selection is read.
  if (!bit || bit > 0x0020) return 0;
  GetSelectionFormat();
  ToggleRequest request{bit, SelectionFormat.CommonAttributes};
  // Without a paragraph that can be made the toggles do nothing.
  RunFormattingCommand(&ToggleOperation, &request);
  return 1;
}

LONG CmdAlign(HINSTANCE, HWND, WORD id, LPARAM, LONG) {
  for (auto [command, bits] : kAlignmentOfCommand)
    if (command == id) {
      GetSelectionFormat();
      return ApplyParagraphAlignment(bits, SelectionFormat.CommonAlignment);
    }
  return 0;
}

// These four differ only in name: the id picks the bit, which lets one capitalization handler
// serve several case commands.
LONG CmdDoubleUnderline(HINSTANCE, HWND, WORD id, LPARAM, LONG) { return FlipEffect(id); }
LONG CmdSuperscript(HINSTANCE, HWND, WORD id, LPARAM, LONG) { return FlipEffect(id); }
LONG CmdSubscript(HINSTANCE, HWND, WORD id, LPARAM, LONG) { return FlipEffect(id); }
LONG CmdCapitalization(HINSTANCE, HWND, WORD id, LPARAM, LONG) { return FlipEffect(id); }

LONG CmdOverstrike(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  std::int16_t value = 0;
  if (!PopArgInt(&value)) {
    // Nothing stale may reach the next command.
    ClearArgQueue();
    return -2;
  }
  // The format the dialog took when it opened.
  EffectRequest request;
  request.selection = SelectionFormat.CommonAttributes;
  request.requested = WORD(request.selection & ~kMaskOverstrike);
  request.scannedOverstrike = CodeScan.ScanOverstrikeChar;
  if (value) {
    // Overstrike displaces strikethrough: a selection of 0x0204 asks for 0x0004 plus
    // kMaskOverstrike.
    request.requested = WORD((request.requested & ~0x0200) | kMaskOverstrike);
    // The queue carries only a flag; the character itself comes from EditSettings.
    request.overstrikeChoice = EditSettings.OverstrikeCharChoice;
  }
  // An empty field takes overstrike off whatever character it had.
  RunFormattingCommand(&EffectOperation, &request);
  return 1;
}

BOOL CHARSPECIALEFFECTS(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      SubclassDialogControls(dialog);
      GetSelectionFormat();
      SendDlgItemMessage(dialog, kIdOverstrikeChar, EM_LIMITTEXT, 1, 0);
      // The field is filled only when the common attributes include overstrike; otherwise the
      // scanned character isn't shown.
      if (SelectionFormat.CommonAttributes & kMaskOverstrike) {
        char shown[2] = {char(CodeScan.ScanOverstrikeChar), 0};
        SetDlgItemText(dialog, kIdOverstrikeChar, shown);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDOK) {
        char field[4] = "";
        GetDlgItemText(dialog, kIdOverstrikeChar, field, sizeof field);
        // As a signed char, a letter such as 0xE9 would be negative and fail the test against 32;
        // as a BYTE it is 233. An empty field gives 0.
        BYTE c = BYTE(field[0]);
        if (c >= 32) SetOverstrikeCharChoice(c);
        // An empty field still ends with 1 and queues 0, which asks for removal. If the push
        // fails, the dialog ends with 0, just as Cancel does.
        EndDialog(dialog, PushArgInt(std::int16_t(c >= 32 ? kMaskOverstrike : 0)) ? 1 : 0);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}
