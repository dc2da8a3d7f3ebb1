// Comparing native documents across saves.
#pragma once

#include <string>

namespace testsupport {

// The document's bytes without what changes from one save to the next:
// the description's three longs (creation time, last save time, revision
// count); its strings stay.
std::string DocumentWithoutTimes(std::string text);

}  // namespace testsupport
