// A new document in a private root, with helpers that write it to a DOS
// name and read it back.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "docfile/bodytext.h"
#include "docfile/closing.h"
#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/hooks.h"
#include "engine/ddelinks.h"
#include "engine/shown.h"
#include "engine_fixture.h"
#include "platform/dospath.h"

// A page layout section of that name: one description, one column.
inline std::string Layout(const char* name) {
  std::string s = std::string("[lay]\r\n\t") + name + "\r\n\t513\r\n\t[rght]\r\n";
  for (const char* v : {"15840", "12240", "1", "1440", "1440", "1", "1440", "1440", "0", "1", "0", "1",
                        "1", "1", "1", "1440", "10800", "0"})
    s += std::string("\t\t") + v + "\r\n";
  return s + "[elay]\r\n";
}

// A style section of that name asking for that function key, in the
// default style's settings.
inline std::string StyleSection(const std::string& name, int key) {
  std::string s = "[tag]\r\n\t" + name + "\r\n\t" + std::to_string(key) +
                  "\r\n\t[fnt]\r\n\t\tTms Rmn\r\n\t\t240\r\n\t\t0\r\n\t\t49152\r\n\t[algn]\r\n";
  for (const char* v : {"1", "1", "0", "0", "0"}) s += std::string("\t\t") + v + "\r\n";
  s += "\t[spc]\r\n";
  for (const char* v : {"17", "0", "1", "0", "0", "1", "100"}) s += std::string("\t\t") + v + "\r\n";
  s += "\t[brk]\r\n\t\t4\r\n\t[line]\r\n";
  for (const char* v : {"8", "0", "1", "0", "1", "1", "1", "10", "10", "1"}) s += std::string("\t\t") + v + "\r\n";
  s += "\t[spec]\r\n";
  for (const char* v : {"0", "0", "", "0", "1", "0", "0", "0", "0", "0"}) s += std::string("\t\t") + v + "\r\n";
  s += "\t[nfmt]\r\n";
  for (const char* v : {"280", "1", "2", ".", ",", "$"}) s += std::string("\t\t") + v + "\r\n";
  return s;
}

class DocTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    Loader.ReaderFlags = 0;
    Loader.LoadFlags = 0;
    DocumentFile.DocumentName[0] = 0;
    // The page tables these documents hold were composed for the screen.
    Shown.DisplayOptions = kDisplayForScreen;
    InstallDocfileHooks();
  }
  void TearDown() override {
    FreeOpenDocument();
    Shown.DisplayOptions = kDefaultDisplayOptions;
    EditorTest::TearDown();
  }
  // The DOS name of a file in the test's root.
  std::string Dos(const std::string& file) {
    std::string host = (dir / "root" / file).string(), dos;
    HostToDos(host, dos);
    return dos;
  }
  std::string Host(const std::string& file) { return (dir / "root" / file).string(); }
  std::string ReadHost(const std::string& file) {
    std::ifstream in(Host(file), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteHost(const std::string& file, const std::string& bytes) {
    std::ofstream(Host(file), std::ios::binary) << bytes;
  }
  // Frees the open document, as closing does.
  void CloseDocument() { FreeOpenDocument(); }
  // Opens a document and reads its whole body.
  bool Open(const std::string& dosName) {
    CloseDocument();
    Stream* body = nullptr;
    if (!LoadDocumentFile(dosName.c_str(), &body)) return false;
    Loader.BodyStream = body;
    StartBackgroundLoad();
    return LoadWholeBody();
  }
};
