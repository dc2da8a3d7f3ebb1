// The licence prose as a document of the program's own, made as a user
// makes one: the text opened as text in the program and saved under the
// document's name. For the benchmarks that start the real program on a
// document of real prose.
#pragma once

#include <fstream>
#include <string>

#include "docfile/docfile.h"
#include "docfile/textimport.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "services/messages.h"
#include "shell/argqueue.h"
#include "shell/commands.h"
#include "shell/filecmds.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "testsupport/licence_prose.h"

namespace prose_vlm {

inline int Quiet(HWND, LPCSTR, LPCSTR, WORD) { return kIdOk; }

// About bytes of the prose written to the host file text, paragraphs
// apart by a blank line.
inline void WriteProseText(const std::string& text, std::size_t bytes) {
  std::ofstream out(text, std::ios::binary);
  for (const std::string& p : testsupport::LicenceParagraphs(bytes)) out << p << "\r\n\r\n";
}

// The text (a DOS name) opened as text in the program and saved as its own
// document (a DOS name); the program ended again.
inline bool MakeDocument(const std::string& text, const std::string& document) {
  if (!StartProgram(ProgramInstance(), 0, "", 1)) return false;
  ShowMessageBox = &Quiet;
  PushArgString(text.c_str());
  PushArgInt(std::int16_t(kOpenDocument | kOpenAsText));
  PushArgInt(std::int16_t(kTextPcSet | kTextParagraphMode));
  bool ok = RunCommandHandler(Startup.Instance, Frame.Window, kCmdOpen, 0, 1) == 1;
  LoadWholeBody();
  PushArgString(document.c_str());
  PushArgInt(0);
  PushArgInt(std::int16_t(kTextPcSet));
  ok = ok && RunCommandHandler(Startup.Instance, Frame.Window, kCmdSaveAs, 0, 1) == 1;
  CloseFrameWindow();
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) DispatchAppMessage(&m);
  ShutDown();
  return ok;
}

}  // namespace prose_vlm
