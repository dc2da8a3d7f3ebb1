// The document files' hooks into the engine, installed in one go: the
// program's start-up and the tests that free frames with files call it.
#pragma once

// A frame freed takes this instance's temporary files with it.
void InstallDocfileHooks();
