// The engine's own entries in its hook tables, installed in one go: the
// program's start-up (before the layers above fill theirs) and the tests
// that need the engine as the program binds it call it.
#pragma once

// The layout reflow as the views' reformatter (ViewHooks), the undo levels
// as the recorder (UndoRecorder, WalkUndoParagraphs), the formatting
// device's defaults (FormatHost: the document's printer, a DISPLAY DC).
void InstallEngineHooks();
