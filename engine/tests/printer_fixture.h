// The engine formatting on the PostScript printer's information context,
// the lines of a paragraph formatted there, and running the programs that
// read the printed files back.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "charfont_fixture.h"
#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/streams.h"
#include "platform/strings.h"

// A program's standard output; status gets its wait status.
inline std::string RunProgram(const std::vector<std::string>& argv, int& status) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, std::size_t(n));
  close(fds[0]);
  waitpid(pid, &status, 0);
  return out;
}

// Whether a program of the host is on the PATH (the tests that read
// printed files back skip without it).
inline bool ProgramInstalled(const char* program) {
  int status = 0;
  RunProgram({"sh", "-c", std::string("command -v ") + program + " >/dev/null"}, status);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Words: runs of letters and digits, lower case.
inline std::vector<std::string> WordsOf(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      w += char(std::tolower(c));
    } else if (!w.empty()) {
      out.push_back(w);
      w.clear();
    }
  }
  if (!w.empty()) out.push_back(w);
  return out;
}

class PrinterFormatTest : public FontTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string())
        << "[windows]\ndevice=PostScript Printer,VLMPS,FILE:\n[devices]\nPostScript Printer=VLMPS,FILE:\n";
    ResetFormatDeviceHost();
    lstrcpyn(Document.PrinterName, "PostScript Printer", sizeof Document.PrinterName);
    Document.DocumentOptions = 0;
    style = NewDefaultStyle();
    head = kNoRecord;
    savedStream = DocumentText.CurrentStream;
    DocumentText.CurrentStream = &head;
    LineFormat.CurrentColumn = FormatColumn{};
  }
  void TearDown() override {
    DocumentText.CurrentStream = savedStream;
    Document.PrinterName[0] = 0;
    FontTest::TearDown();
  }
  // The paragraph of text in the style, as the stream's one paragraph.
  void UseParagraph(const std::string& text) {
    head = MakeParagraph(text);
    ParagraphRecord* p = LockParagraph(head);
    p->style = style;
    UnlockParagraph(head, true);
  }
  // Every line of the stream at width; handles gets each line record made.
  static std::vector<LineRecord> FormatLines(WORD width, std::vector<RecordHandle>& handles) {
    return FormatEveryLine(width, handles);
  }
  RecordHandle head = kNoRecord;
  RecordHandle* savedStream = nullptr;
};
