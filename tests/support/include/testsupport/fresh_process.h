// Running part of a test in a process of its own, started afresh from this
// test binary, for what a process does once (the screen opening on first
// use, say): a fork would inherit what earlier tests of the binary left.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using EnvList = std::vector<std::pair<std::string, std::string>>;

// Runs the current test again in a new process of this binary with the
// variables set; returns its exit code, or -1 when it did not exit by itself.
int RunTestInFreshProcess(const EnvList& env);

// True inside the process that RunTestInFreshProcess started: the test then
// does its part and ends with _exit(code).
bool InFreshProcess();

}  // namespace testsupport
