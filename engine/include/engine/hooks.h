// The engine's install function: its own entries in its hook tables and
// the records of hooks its lower units declare for what they ask of the
// units above them, filled in one go. The program's start-up calls it
// (before the layers above fill theirs), and so does everything else that
// sets up the engine (test fixtures, fuzz targets, benchmarks).
#pragma once

// The layout reflow as the views' reformatter (ViewHooks), the undo levels
// as the recorder (UndoRecorder, WalkUndoParagraphs), the formatting
// device's defaults (FormatHost: the document's printer, a DISPLAY DC),
// and what the text and the formatter ask of composition (TextComposer,
// FormatComposer), every slot. EngineReports (engine/reports.h) is left to
// the shell, which says the reports in boxes (tests record them instead).
void InstallEngineHooks();
// The name of the first slot of TextComposer, FormatComposer and
// EngineReports that is empty ("TextComposer.freeFlowRects"), null when
// every slot is filled: EngineReports too once the shell has installed.
const char* EmptyEngineHook();
