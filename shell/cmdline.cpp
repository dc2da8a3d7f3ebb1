// The command line of velmora: switches, the frame placement and the
// document or mail name, each bounded by the room it is kept in.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "platform/charset.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "services/paths.h"
#include "shell/startup.h"

CommandLineState CommandLine;

void ResetCommandLine() { CommandLine = CommandLineState{}; }

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void Refuse(const char* text, size_t length) {
  size_t n = std::min(length, sizeof CommandLine.RefusedName - 1);
  std::memcpy(CommandLine.RefusedName, text, n);
  CommandLine.RefusedName[n] = 0;
}

// One decimal number of a placement, clamped to 16 bits; false when no
// digit stands at p.
bool ReadPlacementNumber(const char*& p, short& out) {
  const char* q = p;
  bool negative = *q == '-';
  if (negative) ++q;
  if (!std::isdigit(static_cast<unsigned char>(*q))) return false;
  long value = 0;
  while (std::isdigit(static_cast<unsigned char>(*q))) {
    if (value <= 32768) value = value * 10 + (*q - '0');
    ++q;
  }
  if (negative) value = -value;
  out = short(std::clamp(value, long(SHRT_MIN), long(SHRT_MAX)));
  p = q;
  return true;
}

// "/@left\top\right\bottom": the placement only when all four came and
// make a window of some size.
void ReadPlacement(const char*& p) {
  short v[4];
  for (int i = 0; i < 4; ++i) {
    if (!ReadPlacementNumber(p, v[i])) return;
    if (i < 3) {
      if (*p != '\\') return;
      ++p;
    }
  }
  if (v[2] <= v[0] || v[3] <= v[1]) return;
  CommandLine.PlaceLeft = v[0];
  CommandLine.PlaceTop = v[1];
  CommandLine.PlaceRight = v[2];
  CommandLine.PlaceBottom = v[3];
}

void ReadDocumentName(const char* start, const char* end) {
  size_t length = size_t(end - start);
  if (length > size_t(kCommandDocumentMax)) {
    Refuse(start, length);
    return;
  }
  char oem[kCommandDocumentMax + 1];
  std::memcpy(oem, start, length);
  oem[length] = 0;
  char name[kDosPathMax + 1];
  OemToAnsi(oem, name);
  char untitled[32];
  if (LoadResString(kStrUntitled, untitled, sizeof untitled) <= 0) std::strcpy(untitled, "(Untitled)");
  if (lstrcmpi(name, untitled) == 0) return;
  if (!SetExtension(name, ".VLM") || std::strlen(name) > size_t(kCommandDocumentMax)) {
    Refuse(start, length);
    return;
  }
  std::strcpy(CommandLine.DocumentName, name);
}

}  // namespace

HMODULE ParseCommandLine(const char* tail) {
  ResetCommandLine();
  const char* p = tail ? tail : "";
  while (*p) {
    if (IsBlank(*p)) {
      ++p;
      continue;
    }
    if (*p != '/') {
      const char* end = p;
      while (*end && !IsBlank(*end)) ++end;
      ReadDocumentName(p, end);
      break;
    }
    ++p;
    bool mail = false;
    while (*p && !IsBlank(*p) && !mail) {
      char c = *p++;
      switch (c) {
        case 's': case 'S': CommandLine.Switches |= kSwitchMinimised; break;
        case 'p': case 'P': CommandLine.Switches |= kSwitchPrint; break;
        case 'r': case 'R': CommandLine.Switches |= kSwitchPrint | kSwitchMergePrint; break;
        case 'l': case 'L': CommandLine.Switches |= kSwitchNoLogo; break;
        case '@':
          ReadPlacement(p);
          while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
          break;
        case 'm': {
          mail = true;
          // The name may follow as an argument of its own, as a program
          // started with host arguments gets it.
          while (IsBlank(*p)) ++p;
          size_t length = std::strlen(p);
          if (length > size_t(kCommandMailMax)) {
            Refuse(p, length);
          } else {
            std::memcpy(CommandLine.MailName, p, length + 1);
            CommandLine.Switches |= kSwitchMail;
          }
          p += length;
          break;
        }
        default: break;
      }
    }
  }
  if (!CommandLine.DocumentName[0]) CommandLine.Switches &= BYTE(~(kSwitchPrint | kSwitchMergePrint));
  HMODULE dos = GetModuleHandle("MSDOS");
  if (!dos) CommandLine.Switches |= kSwitchNoDosModule;
  return dos;
}
