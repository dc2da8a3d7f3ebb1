// What the checking engine's fuzzing targets share: a private directory
// with the shipped rule dictionary loaded (its function words too) and the
// plain-text record of the word-processor data as the class table; the
// document IN.TXT there, named as the checker names it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver.h"
#include "grules.h"
#include "platform/dospath.h"
#include "ruledict.h"

namespace engine_fuzz {

inline std::string g_dir;  // the host directory
inline std::string g_in;   // IN.TXT's DOS name

// A report within the sentence (the end marker's place counts), else the
// target aborts.
inline bool InSentence(int first, int count) {
  return first >= 0 && count >= 1 && first + count <= Sentence.count + 1;
}
inline bool RuleReport(int first, int count, int, std::string_view, std::string_view) {
  if (!InSentence(first, count)) std::abort();
  return true;
}

inline void SetUp() {
  setenv("VELMORA_DISPLAY", "headless", 1);
  char tmpl[] = "/tmp/vsfXXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_dir = tmpl;
  static std::string removed = g_dir;
  std::atexit([] { std::filesystem::remove_all(removed); });
  DosDrivesInit();
  std::filesystem::copy_file(std::string(VLM_PROGRAM_DIR) + "/snt.dic", g_dir + "/SNT.DIC");
  std::string dic;
  if (HostToDos(g_dir + "/SNT.DIC", dic) != DOS_OK || HostToDos(g_dir + "/IN.TXT", g_in) != DOS_OK) std::abort();
  RuleDictionary.hooks.notify = [](int, std::string_view) {};
  RuleDictionary.hooks.report = RuleReport;
  RuleDictionary.hooks.classTest = class_test;
  RuleDictionary.hooks.reparse = [] { parse_sentence(); };
  if (!load_rule_header(dic) || !load_word_list()) std::abort();
  load_function_words();
  // The plain-text record of the word-processor data: its class table.
  std::ifstream wps(std::string(VLM_PROGRAM_DIR) + "/snt.Wps", std::ios::binary);
  std::string record(kWordProcessorDataRecord, '\0');
  wps.seekg(7 * kWordProcessorDataRecord);
  if (!wps.read(record.data(), std::streamsize(record.size()))) std::abort();
  std::memcpy(&Preferences.prefs.wp, record.data(), sizeof Preferences.prefs.wp);
  std::memcpy(Preferences.prefs.classes.data(), record.data() + sizeof Preferences.prefs.wp, 256);
}

// The options of a settings byte (bit 0 quoted literals, 1 file names, 2
// no paragraph checking, 3 capitalised proper nouns, 4 more "false"
// problems); every rule class and dictionary on.
inline void TakeSettings(std::uint8_t bits) {
  Preferences.prefs.options[kOptQuotedLiteral] = bits & 1;
  Preferences.prefs.options[kOptDosNames] = (bits >> 1) & 1;
  Preferences.prefs.options[kOptNoParagraphs] = (bits >> 2) & 1;
  Preferences.prefs.options[kOptCapitalizedProper] = (bits >> 3) & 1;
  Preferences.prefs.options[kOptMoreFalse] = (bits >> 4) & 1;
  std::memset(Preferences.prefs.ruleClasses, 1, sizeof Preferences.prefs.ruleClasses);
  std::memset(Preferences.prefs.dictionaries, 1, sizeof Preferences.prefs.dictionaries);
}

// The built-in checks' reports must lie within their sentence.
inline void RequireChecksWithinSentences() {
  reset_checks();
  Checks.report = [](int first, int count, int, std::string_view, std::string_view, bool) {
    if (!InSentence(first, count)) std::abort();
    return true;
  };
}

// IN.TXT written with the text and opened for reading, the tokeniser at
// its start; false when it cannot be opened.
inline bool OpenText(const char* bytes, std::size_t size) {
  std::ofstream(g_dir + "/IN.TXT", std::ios::binary | std::ios::trunc).write(bytes, std::streamsize(size));
  reset_ring();
  reset_check_files();
  reset_reader();
  Shell.inputName = g_in;
  if (open_document(false) != 0) return false;
  reset_scan_state();
  return true;
}

// The text through the sentence driver, marking in the ring: every report
// within its sentence, or on the paragraph or the sentence before.
inline void MarkInRing(const char* bytes, std::size_t size) {
  if (!OpenText(bytes, size)) return;
  Shell.checkState = -1;
  Driver.reported = [](const ProblemRecord& p) {
    if (p.first >= 0 ? !InSentence(p.first, p.count) : p.first < -2) std::abort();
  };
  begin_document_check(kCheckMarking);
  if (run_check(kCheckMarking) != 1) std::abort();
  abandon_document();
  RuleDictionary.hooks.report = RuleReport;
}

}  // namespace engine_fuzz
