// The session's end without an answer: the changed document written to a
// copy beside it, then the process ended where the end was delivered.
#include "shell/sessionend.h"

#include <cstdio>
#include <cstdlib>

#include "docfile/docfile.h"
#include "docfile/save.h"
#include "engine/streams.h"
#include "platform/dosfile.h"
#include "platform/strings.h"
#include "services/paths.h"
#include "shell/frame.h"
#include "shell/startup.h"

std::string SessionCopyName() {
  char part[kDosPathMax + 1] = "";
  std::string directory, base = "UNTITLED";
  const char* name = DocumentFile.DocumentName;
  if (name[0]) {
    SplitPath(part, name, 2);
    directory = part;
    SplitPath(part, name, 1);
    base = part;
    base = base.substr(0, base.find('.'));
  } else {
    directory = Settings.DocumentPath[0] ? Settings.DocumentPath : "C:\\";
  }
  std::string copy = directory;
  AppendPathComponent(copy, "~" + base.substr(0, 7) + ".VLM");
  if (copy.size() > std::size_t(kDosPathMax) || lstrcmpi(copy.c_str(), name) == 0) return "";
  return copy;
}

bool KeepChangedDocument() {
  if (!DocumentText.DocumentModified) return true;
  std::string copy = SessionCopyName();
  std::string from = DocumentFile.DocumentName[0] ? DocumentFile.DocumentName : "the untitled document";
  bool kept = false;
  if (!copy.empty()) {
    // The copy of an earlier end goes: nobody is there to be asked.
    DosDelete(copy);
    lstrcpyn(DocumentFile.SaveTargetName, copy.c_str(), sizeof DocumentFile.SaveTargetName);
    kept = SaveDocument(false, false);
  }
  if (kept)
    std::fprintf(stderr, "velmora: the changes to %s are kept in %s\n", from.c_str(), copy.c_str());
  else
    std::fprintf(stderr, "velmora: the changes to %s could not be kept\n", from.c_str());
  return kept;
}

void EndProcessAtSessionEnd() {
  ShutDown();
  std::fflush(nullptr);
  std::exit(Frame.ExitStatus);
}
