// What the engine told or asked, kept in place of the shell's boxes for the
// tests, fuzz targets and benchmarks that set up the engine without the
// shell: how many, the last report with its detail, the last question, and
// the answer every question gets. Header only: the engine is the user's.
#pragma once

#include <optional>
#include <string>

#include "engine/reports.h"

namespace testsupport {

struct RecordedReportsState {
  // Reports told and questions asked, together, as boxes were counted.
  int Count = 0;
  std::optional<EngineReport> LastReport;
  EngineReportDetail LastDetail{};
  // The last detail's text, kept: the reporter's buffer may be gone.
  std::string LastText;
  std::optional<EngineQuestion> LastQuestion;
  bool Answer = false;
};
inline RecordedReportsState RecordedReports;

// Empties the record and fills EngineReports with it; every question is
// answered with answer (true for Yes).
inline void RecordEngineReports(bool answer = false) {
  RecordedReports = {};
  RecordedReports.Answer = answer;
  EngineReports = {
      .tell =
          [](EngineReport report, const EngineReportDetail& detail) {
            ++RecordedReports.Count;
            RecordedReports.LastReport = report;
            RecordedReports.LastDetail = detail;
            RecordedReports.LastText = detail.text ? detail.text : "";
            RecordedReports.LastDetail.text = nullptr;
          },
      .ask =
          [](EngineQuestion question) {
            ++RecordedReports.Count;
            RecordedReports.LastQuestion = question;
            return RecordedReports.Answer;
          },
  };
}

// The reports and questions since the last call.
inline int ReportsSince() {
  int n = RecordedReports.Count;
  RecordedReports.Count = 0;
  return n;
}

}  // namespace testsupport
