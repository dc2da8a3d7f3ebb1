// The program on the headless screen with text files of a test's own in
// its root's C:\DOCS, opened as text the way the Open dialog's OK hands
// them on.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "docfile/textimport.h"
#include "engine/documenttext.h"
#include "program_fixture.h"
#include "shell/argqueue.h"
#include "shell/filecmds.h"

class TextFileProgram : public Program {
 protected:
  void TearDown() override {
    MarkDocumentSaved();
    Program::TearDown();
  }
  // The file written; its DOS name.
  std::string Write(const std::string& file, const std::string& bytes) {
    std::filesystem::create_directories(dir / "root" / "DOCS");
    std::ofstream((dir / "root" / "DOCS" / file).string(), std::ios::binary) << bytes;
    return "C:\\DOCS\\" + file;
  }
  // What OK pushes with ASCII File checked, then the handler; the load
  // goes on between messages.
  void OpenAsTextWith(const std::string& name, WORD textOptions) {
    PushArgString(name.c_str());
    PushArgInt(std::int16_t(kOpenDocument | kOpenAsText));
    PushArgInt(std::int16_t(textOptions));
    RunCommandHandler(Startup.Instance, Frame.Window, kCmdOpen, 0, 1);
    Pump();
  }
  // The boxes shown, but for the missing default template's, which these
  // roots have none of.
  static std::vector<std::string> Told() {
    std::vector<std::string> v;
    for (const std::string& b : boxes)
      if (b.find("Cannot open style template") == std::string::npos) v.push_back(b);
    return v;
  }
  std::string Title() const {
    char t[128] = "";
    GetWindowText(Frame.Window, t, sizeof t);
    return t;
  }
};
