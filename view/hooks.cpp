// The view's hooks installed in one go, each unit's part in turn.
#include "view/hooks.h"

#include "view/caret.h"
#include "view/draft.h"
#include "view/framedrag.h"
#include "view/framepaint.h"
#include "view/mapping.h"
#include "view/modes.h"
#include "view/navkeys.h"
#include "view/piccopy.h"
#include "view/paintline.h"
#include "view/select.h"

void InstallViewHooks() {
  InstallCaretHooks();
  // After the caret's: its caret after a composition marks the selection too.
  InstallSelectionHooks();
  InstallNavigationHooks();
  InstallPaintHooks();
  InstallDraftHooks();
  InstallFrameInputHooks();
  InstallFramePictureHooks();
  InstallPictureCopyHooks();
  InstallFormatHost();
  InstallModeHooks();
}
