// Building a program's command tail from the host arguments: host paths
// become DOS names, switches pass as they are, and what cannot be spelled
// is refused.
#include "platform/cmdline.h"

#include <sys/stat.h>

#include "platform/charset.h"
#include "platform/dospath.h"

namespace {

int Refuse(std::string& error, const std::string& arg, const char* why) {
  error = "\"" + arg + "\": " + why;
  return DOS_BAD_NAME;
}

bool IsSwitch(const std::string& arg) {
  if (arg.size() < 2) return false;
  if (arg[0] == '-') return true;
  if (arg[0] != '/' || arg.find('/', 1) != std::string::npos) return false;
  struct stat st;
  return stat(arg.c_str(), &st) != 0;  // "/tmp" is a path, "/l" a switch
}

}  // namespace

int BuildCommandTail(int argc, const char* const* argv, std::string& tail, std::string& error) {
  std::string out;
  error.clear();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i] ? argv[i] : "";
    if (arg.empty()) continue;
    std::string piece;
    if (IsSwitch(arg)) {
      std::string text = arg;
      text[0] = '/';
      if (!Utf8ToSingleByte(text, CharSet::Oem, piece))
        return Refuse(error, arg, "the switch holds a character that code page 850 cannot spell");
    } else if (HostToDos(arg, piece) != DOS_OK) {
      std::string oem;
      if (!Utf8ToSingleByte(arg, CharSet::Oem, oem))
        return Refuse(error, arg, "the name holds a character that code page 850 cannot spell");
      return Refuse(error, arg, "the file lies on no DOS drive, or its DOS name is longer than 79 characters");
    }
    if (piece.find(' ') != std::string::npos)
      return Refuse(error, arg, "a blank inside an argument cannot be passed on the command line");
    if (!out.empty()) out += ' ';
    out += piece;
    if (int(out.size()) > kCommandTailMax) return Refuse(error, arg, "the command line is longer than 126 characters");
  }
  tail = out;
  return DOS_OK;
}
