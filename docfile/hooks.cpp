// The document files' hooks installed in one go.
#include "docfile/hooks.h"

#include "docfile/pictures.h"

void InstallDocfileHooks() { InstallFrameFileHooks(); }
