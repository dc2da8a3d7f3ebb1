// The real program on the headless screen for the formatting commands: a
// document typed, a selection set, menu keys, and the document saved and
// opened again.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/document.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "program_fixture.h"
#include "shell/argqueue.h"
#include "shell/editroute.h"
#include "shell/filecmds.h"
#include "view/commandids.h"

// A style of the document asking for the function key, made like the
// default style.
inline HLOCAL AddKeyedStyle(const char* name, BYTE key) {
  HLOCAL style = NearAlloc(sizeof(StyleRecord));
  *Rec<StyleRecord>(style) = *Rec<StyleRecord>(DefaultStyle());
  std::memset(Rec<StyleRecord>(style)->name, 0, sizeof(StyleRecord::name));
  std::memcpy(Rec<StyleRecord>(style)->name, name, std::strlen(name));
  Rec<StyleRecord>(style)->functionKey = key;
  Rec<StyleRecord>(style)->flags = 0;
  return AddStyle(style);
}

class FormattingProgram : public Program {
 protected:
  // The program started on an empty document, the text typed; undo then
  // takes back only what the test does.
  void Begin(const std::string& typed) {
    ASSERT_TRUE(Start(""));
    Pump();
    SetFocus(Frame.Window);
    std::filesystem::create_directories(dir / "root" / "DOCS");
    SetUndoDepth(4);
    Type(typed);
    FinishPendingEdits();
    DiscardUndo(true);
  }
  void Select(int startParagraph, WORD from, int endParagraph, WORD to) {
    std::vector<RecordHandle> p = MainTextChain();
    TextPosition a{p[size_t(startParagraph)], from}, b{p[size_t(endParagraph)], to};
    SetCaret(b);
    SetSelection(a, b, b);
  }
  // Alt with the letter, then the letters of the items below it, all
  // queued before the menu's loop runs.
  void MenuKeys(const std::string& letters) {
    InputKey(VK_MENU, TRUE);
    Tap(BYTE(letters[0]));
    InputKey(VK_MENU, FALSE);
    for (size_t i = 1; i < letters.size(); ++i) Tap(BYTE(letters[i]));
    Pump();
  }
  // Saved under the name (in C:\DOCS) and opened again, its whole body
  // read in.
  void SaveAndOpenAgain(const std::string& file) {
    const std::string name = "C:\\DOCS\\" + file;
    SaveAndOpenAgainAs(name);
    LoadWholeBody();
  }
};
