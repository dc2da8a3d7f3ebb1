// A private Velmora root and temporary directory per test process, with
// the real swap store bound from the program directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/screenfont.h"
#include "services/launcher.h"
#include "services/swapstore.h"
#include "platform/dospath.h"
#include "platform/font.h"
#include "platform/module.h"
#include "testsupport/private_root.h"

class EngineRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    root.emplace("engine");
    dir = root->dir();
    DosDrivesInit();
    SetProgramDirectory(VLM_PROGRAM_DIR);
  }
  void TearDown() override {
    FreeHookLibrary();
    ForgetGreekingFace();
    // The next test of the binary finds the directories it started with.
    root.reset();
  }
  // The greeking face stays added once the screen font list or the
  // formatting device is built from the program directory: taken away with
  // the list, so a later test can have a program directory without it.
  static void ForgetGreekingFace() {
    SetProgramDirectory(VLM_PROGRAM_DIR);
    char program[kDosPathMax + 1];
    GetProgramDirectory(program);
    for (const char* file : kGreekFaceFiles) RemoveFontResource((std::string(program) + file).c_str());
    FreeScreenFontList();
  }
  std::filesystem::path dir;
  std::optional<testsupport::PrivateRoot> root;
};

#include "engine/closing.h"
#include "engine/hooks.h"
#include "engine/pools.h"
#include "platform/memory.h"
#include "testsupport/report_recorder.h"
#include "services/messages.h"

using testsupport::RecordedReports;
using testsupport::RecordEngineReports;
using testsupport::ReportsSince;

// The swap store bound, the engine's hooks installed and the record pools
// set up, as start-up leaves them; messages are kept, not shown, and the
// engine's reports recorded (RecordedReports), answered No.
class EngineTest : public EngineRoot {
 protected:
  void SetUp() override {
    EngineRoot::SetUp();
    ASSERT_TRUE(LoadHookLibrary(0x4321));
    InstallEngineHooks();
    RecordEngineReports();
    InitRecordPools();
    DefaultBox.MessageCount = 0;
    DefaultBox.LastMessage = {};
  }
  void TearDown() override {
    CloseEngineDocument();
    EngineRoot::TearDown();
  }
  // What the user would have heard of since the last call: the boxes shown
  // and the engine's reports and questions.
  int MessagesSince() {
    int n = DefaultBox.MessageCount + ReportsSince();
    DefaultBox.MessageCount = 0;
    return n;
  }
};

// A swap store whose writes fail as a full disk would, while armed.
struct FailingSwapWrites {
  FailingSwapWrites() {
    saved = SwapStore.write;
    SwapStore.write = &Fail;
  }
  ~FailingSwapWrites() { SwapStore.write = saved; }
  static WORD Fail(WORD, WORD, WORD, const void*, WORD* error) {
    *error = kSwapDiskFull;
    return 0;
  }
  static inline TmpWriteProc saved = nullptr;
};

#include <string>

#include "engine/linefmt.h"
#include "engine/linerec.h"
#include "engine/paragraphs.h"
#include <vector>

// A paragraph holding text (the terminating 0 added).
inline RecordHandle MakeParagraph(const std::string& text) {
  RecordHandle h = NewParagraph(WORD(text.size() + 1));
  if (h == kNoRecord) return h;
  ParagraphRecord* p = LockParagraph(h);
  SetParagraphLength(p, WORD(text.size() + 1));
  BYTE* t = LockTextBlock(p);
  std::memcpy(t, text.c_str(), text.size() + 1);
  UnlockTextBlock(p);
  UnlockParagraph(h, true);
  return h;
}

// Every line of the current stream formatted at width, each in a line
// record of its own chained to the one before as page flow chains them;
// made gets every record (the caller frees them), the answer a copy of
// each line.
inline std::vector<LineRecord> FormatEveryLine(WORD width, std::vector<RecordHandle>& made) {
  std::vector<LineRecord> lines;
  RecordHandle previous = kNoRecord;
  // A formatter that never ends its text stops at the guard.
  for (int guard = 0; guard < 1000; ++guard) {
    RecordHandle h = NewLine();
    if (h == kNoRecord) break;
    made.push_back(h);
    LineRecord* line = LockLine(h);
    int formatted = FormatNextLine(previous, line, width);
    line->previous = previous;
    if (formatted) lines.push_back(*line);
    UnlockLine(h, true);
    if (!formatted) break;
    previous = h;
  }
  return lines;
}

// The paragraph's text without its terminator; "<locked out>" when the
// text cannot be had.
inline std::string TextOf(RecordHandle h) {
  ParagraphRecord* p = LockParagraph(h);
  if (!p) return "<no record>";
  BYTE* t = LockTextBlock(p);
  std::string s = t ? std::string(reinterpret_cast<char*>(t), p->length - 1) : "<locked out>";
  if (t) UnlockTextBlock(p);
  UnlockParagraph(h, false);
  return s;
}

inline ParagraphRecord Snapshot(RecordHandle h) {
  ParagraphRecord copy{};
  if (ParagraphRecord* p = LockParagraph(h)) {
    copy = *p;
    UnlockParagraph(h, false);
  }
  return copy;
}

#include <vector>

#include "engine/changes.h"
#include "engine/closing.h"
#include "engine/document.h"
#include "engine/streams.h"

// The main text's paragraphs in order, their texts, and where one stands
// in the chain (-1 when it is not there).
inline std::vector<RecordHandle> MainTextChain() {
  std::vector<RecordHandle> v;
  for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord; h = NextParagraph(h)) v.push_back(h);
  return v;
}
inline std::vector<std::string> MainTextTexts() {
  std::vector<std::string> v;
  for (RecordHandle h : MainTextChain()) v.push_back(TextOf(h));
  return v;
}
inline int MainTextIndexOf(RecordHandle h) {
  std::vector<RecordHandle> chain = MainTextChain();
  for (std::size_t i = 0; i < chain.size(); ++i)
    if (chain[i] == h) return int(i);
  return -1;
}

// A new document: default records, and a main text made of the given
// paragraphs.
class EditorTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(CreateDefaultRecords(true));
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    DocumentText.MainTextHead = kNoRecord;
    DefaultBox.MessageAnswer = kIdYes;
    RecordedReports.Answer = true;
  }
  void TearDown() override {
    EndEdit(0);
    CloseEngineDocument();
    DefaultBox.MessageAnswer = kIdOk;
    RecordedReports.Answer = false;
    EngineTest::TearDown();
  }
  // Replaces the main text by these paragraphs.
  void Build(const std::vector<std::string>& texts) {
    DocumentText.MainTextHead = kNoRecord;
    RecordHandle prev = kNoRecord;
    for (const std::string& t : texts) {
      RecordHandle h = MakeParagraph(t);
      ParagraphRecord* p = LockParagraph(h);
      p->style = DefaultStyle();
      p->next = kNoRecord;
      UnlockParagraph(h, true);
      UpdateSpecialCodeFlag(h);
      LinkParagraphAfter(prev, h);
      prev = h;
    }
    Selection.CaretParagraph = DocumentText.MainTextHead;
    Selection.CaretOffset = 0;
    Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {DocumentText.MainTextHead, 0};
  }
  std::vector<RecordHandle> Chain() { return MainTextChain(); }
  std::vector<std::string> Texts() { return MainTextTexts(); }
};
