// The SDL screen: one host window per top-level window.
#include "platform/display.h"

const ScreenOps* SdlScreenOps() { return nullptr; }
