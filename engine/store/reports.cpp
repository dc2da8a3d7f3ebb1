// The record through which the engine tells and asks the user.
#include "engine/reports.h"

EngineReportHooks EngineReports{};
