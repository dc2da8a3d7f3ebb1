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
