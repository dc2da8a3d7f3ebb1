// velmora: the host's arguments made the command tail, then WinMain.
#include <cstdio>
#include <string>

#include "platform/cmdline.h"
#include "platform/program.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  std::string tail, error;
  if (BuildCommandTail(argc, argv, tail, error) != 0) {
    std::fprintf(stderr, "velmora: %s\n", error.c_str());
    return 2;
  }
  return WinMain(ProgramInstance(), ProgramPrevInstance(), tail.c_str(), ProgramStartShowCommand());
}
