// The merge run's output file (every merged copy of the main text, each
// ended by a page break, in one new document) and the document's merge
// settings.
#pragma once

#include <string>

#include "docfile/docfile.h"
#include "platform/types.h"

struct Stream;

struct MergeOutput {
  Stream* stream = nullptr;
  std::string temp;
  std::string target;
};

// A temporary file beside target with the document's header sections;
// false after a message (the open document's own file is refused).
bool OpenMergeOutputFile(const char* target, MergeOutput& out);
// The main text as it is filled now, then a page break; false after the
// write error was told.
bool AppendMergedDocument(MergeOutput& out);
// ok: the temporary file replaces target; otherwise it is deleted and
// target stays as it was. The result is whether target was replaced.
bool CloseMergeOutputFile(MergeOutput& out, bool ok);

// The document's merge settings, null when it has none.
const MergeSettings* DocumentMergeSettings();
// Creates or replaces them; false after the memory message.
bool StoreMergeSettings(const MergeSettings& settings);
