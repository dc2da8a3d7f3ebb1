// sntdata's rule-dictionary mode: the text sources of snt.dic to the file.
#pragma once

#include <string>

// Writes OUT from the sources in SOURCE_DIR and reads it back with the
// checker's loader; false (with the reason on stderr) when either fails.
bool compile_rule_dictionary(const std::string& sourceDir, const std::string& out);
