// The command line of a program: the host argument vector turned into the
// command tail (OEM text) that the system's programs parse.
#pragma once

#include <string>

// Longest command tail a program receives.
constexpr int kCommandTailMax = 126;

// Builds the tail from argv[1..argc-1], arguments separated by one blank:
// - "-x..." is the switch "/x...";
// - "/x..." is a switch as it stands, unless it names an existing host
//   file or directory, or holds a further '/';
// - any other argument is a host path (relative to the host's current
//   directory; it need not exist) and becomes its DOS name through the
//   mapping that gives the shortest name.
// An argument that cannot be expressed (outside every drive, a character
// without an OEM spelling, longer than the 79-character names, a DOS name
// with a blank, or a tail over kCommandTailMax) is refused: DOS_BAD_NAME,
// with error holding a message that names the argument. DOS_OK otherwise.
int BuildCommandTail(int argc, const char* const* argv, std::string& tail, std::string& error);
