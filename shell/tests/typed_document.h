// Documents made in the program's tests as a person's typing leaves them:
// text typed at the start of the main text, and the document saved under
// a name through Save As's handler.
#pragma once

#include <filesystem>
#include <string>

#include "docfile/docfile.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/paragraphs.h"
#include "engine/streams.h"
#include "engine_fixture.h"
#include "record_states.h"
#include "shell/argqueue.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "shell/startup.h"

inline void TypeAtStart(const std::string& text) {
  LoadWholeBody();
  if (DocumentText.MainTextHead == kNoRecord) {
    UseMainTextHead(MakeParagraph(""));
    ParagraphRecord* p = LockParagraph(DocumentText.MainTextHead);
    p->style = WORD(DefaultStyle());
    UnlockParagraph(DocumentText.MainTextHead, true);
  }
  InsertText(DocumentText.MainTextHead, 0, reinterpret_cast<const BYTE*>(text.data()), WORD(text.size()), 0, false,
             false, false);
  MarkDocumentModified();
}

// Save As to a DOS name, as its dialog's OK hands on; the handler's result.
inline LONG SaveUnder(const std::string& dosName) {
  PushArgString(dosName.c_str());
  PushArgInt(0);
  PushArgInt(0);
  return RunCommandHandler(Startup.Instance, Frame.Window, kCmdSaveAs, 0, 1);
}
