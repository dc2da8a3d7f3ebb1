// The engine's own hooks installed in one go.
#include "engine/hooks.h"

#include "engine/formatdev.h"
#include "engine/reflow.h"
#include "engine/undo.h"
#include "engine/undolevels.h"

void InstallEngineHooks() {
  BindLayoutReflow();
  UndoRecorder = RecordIntoUndoLevels;
  WalkUndoParagraphs = WalkUndoLevels;
  ResetFormatDeviceHost();
}
