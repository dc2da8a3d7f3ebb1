// The boxes that say the engine's reports and ask its questions: one table
// from each report to its message, style and help context.
#pragma once

// Fills EngineReports (engine/reports.h) with the program's boxes.
void InstallReportBoxes();
