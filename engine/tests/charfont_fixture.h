// The engine set up with a formatting device open (the screen, unless a
// test's WIN.INI names a printer) and a default style.
#pragma once

#include <fstream>

#include "engine/charfont.h"
#include "engine/document.h"
#include "engine/fontcache.h"
#include "engine/pools.h"
#include "engine_fixture.h"
#include "engine/dcwrap.h"
#include "engine/formatdev.h"

class FontTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string()) << "[windows]\n";
    ResetFormatDeviceHost();
    Document.DocumentOptions = 0;
    OpenFormatDevice(0);
    style = NewDefaultStyle();
    DefaultBox.MessageCount = 0;
    RecordedReports.Count = 0;
  }
  void TearDown() override {
    CloseFormatDevice();
    FreeStyles();
    EngineTest::TearDown();
  }
  StyleRecord& Style() { return *Rec<StyleRecord>(style); }
  static RunState Run(WORD attributes, short font = -1) { return RunState{attributes, -1, font, 0, 0}; }
  HLOCAL style = 0;
};
