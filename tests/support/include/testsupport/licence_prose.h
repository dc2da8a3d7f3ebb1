// Real prose for tests and benchmarks: the host's licence texts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

// The texts' blank-line separated blocks as paragraphs, their lines joined
// by blanks as prose reads, repeated until about bytes are there.
std::vector<std::string> LicenceParagraphs(std::size_t bytes);

}  // namespace testsupport
