// The engine's install function: the hooks through which its lower units
// ask the units above them.
#pragma once

// Fills the records the text and the formatter declare for what they ask
// of composition (TextComposer, FormatComposer), every slot. The
// program's start-up calls it, and so does everything else that sets up
// the engine (test fixtures, fuzz targets, benchmarks), before the engine
// is used.
void InstallEngineHooks();
// The name of the first slot of those records that is empty
// ("TextComposer.freeFlowRects"), null when every slot is filled: what
// start-up checks after InstallEngineHooks.
const char* EmptyEngineHook();
