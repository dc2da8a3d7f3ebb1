// How the proofing helpers find their files: DOS names joined under the
// dictionary directory, host files checked before a library opens them,
// and the locale a language's lexicon file names.
#pragma once

#include <cctype>
#include <fstream>
#include <iomanip>
#include <string>
#include <sys/stat.h>

#include "helpermsg/protocol.h"
#include "platform/dospath.h"

// A regular file with something in it: the libraries take an empty or
// missing one badly.
inline bool HostFileUsable(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

inline std::string DosJoin(std::string dir, const std::string& name) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir += '\\';
  return dir + name;
}

// <dir>\VE<code>AA51.LEX names the locale of a language's files; without
// one (or with a name too long to be one) the language's own. False for a
// locale that could not be part of a file name.
inline bool HelperLocale(const char* dir, WORD language, std::string* locale) {
  const HelperLanguage& lang = HelperLanguageOf(language);
  std::string host;
  locale->clear();
  if (DosToHost(DosJoin(dir, std::string("VE") + lang.code + "AA51.LEX"), host) == DOS_OK && HostFileUsable(host)) {
    std::ifstream in(host);
    in >> std::setw(32) >> *locale;
    if (locale->size() >= 31) locale->clear();
  }
  if (locale->empty()) *locale = lang.locale;
  for (char c : *locale)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}
