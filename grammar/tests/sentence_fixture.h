// What the tests of the checking engine share: the shipped rule dictionary
// loaded with its function words, and a plain-text document opened for
// reading with the options as built in, ready to be tokenised.
#pragma once

#include <string>

#include "checker_fixture.h"
#include "grules.h"
#include "ruledict.h"

class SentenceFixture : public Checker {
 protected:
  void SetUp() override {
    Checker::SetUp();
    reset_rule_dictionary();
    RuleDictionary.hooks = {};
    ASSERT_TRUE(load_rule_header("C:\\SNT\\snt.dic") && load_word_list());
    load_function_words();
  }
  void TearDown() override {
    if (CheckFiles.open) abandon_document();
    reset_rule_dictionary();
    Checker::TearDown();
  }
  // The document opened for reading (plain text), the options as built in
  // and then as tweak sets them.
  void Open(const std::string& text, void (*tweak)() = nullptr) {
    if (CheckFiles.open) abandon_document();
    Put(Doc("IN.TXT"), text);
    EXPECT_TRUE(read_switches_and_paths(0, nullptr));
    EXPECT_TRUE(load_word_processor(kPlainText));
    for (std::size_t i = 0; i < kOptionTable.size(); ++i) Preferences.prefs.options[i] = kOptionTable[i].builtIn;
    if (tweak) tweak();
    set_ignore_block_class();
    reset_ring();
    reset_reader();
    Shell.inputName = "C:\\DOCS\\IN.TXT";
    EXPECT_EQ(open_document(false), 0);
    reset_scan_state();
  }
  static constexpr int kPlainText = 7;  // the record of snt.Wps
};
