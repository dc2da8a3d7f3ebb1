// A marking run over a plain-text document and what it reported, each as
// "first advice" with the advice cut at 28 characters.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "sentence_fixture.h"
#include "stats.h"

class Reports : public SentenceFixture {
 protected:
  void TearDown() override {
    reset_driver();
    reset_checks();
    SentenceFixture::TearDown();
  }
  void Begin(const std::string& text) {
    seen_.clear();
    reset_driver();
    Driver.reported = Keep;
    reset_document_totals();
    Shell.checkState = -1;
    Open(text);
    std::memset(Preferences.prefs.ruleClasses, 1, sizeof Preferences.prefs.ruleClasses);
  }
  std::vector<std::string> Mark(const std::string& text) {
    Begin(text);
    EXPECT_EQ(run_check(kCheckMarking), 1);
    return seen_;
  }
  static const std::vector<std::string>& Seen() { return seen_; }

 private:
  static void Keep(const ProblemRecord& p) { seen_.push_back(std::to_string(p.first) + " " + p.advice.substr(0, 28)); }
  static inline std::vector<std::string> seen_;
};
