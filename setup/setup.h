// The installers setup and setup2: one source, two builds. setup2 leaves
// WIN.INI and AUTOEXEC.BAT alone and asks how the archives are unpacked.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosio.h"

#ifndef SETUP_SECOND_BUILD
#define SETUP_SECOND_BUILD 0
#endif
constexpr bool kSecondBuild = SETUP_SECOND_BUILD != 0;

// Numbers of the messages in the message file.
enum Message : int {
  MSG_NOT_COMPLETED = 2,
  MSG_SCRIPT_ERROR = 3,
  MSG_ASK_WINDOWS_DIR = 4,
  MSG_NOT_A_DIRECTORY = 5,
  MSG_INI_CANNOT_OPEN = 6,
  MSG_TEMP_CANNOT_CREATE = 7,
  MSG_NO_HEADER = 8,
  MSG_CANNOT_MAKE_DIR = 9,
  MSG_CANNOT_COPY = 10,
  MSG_ASK_INSTALL_DIR = 11,
  MSG_NEED_DRIVE_PATH = 12,
  MSG_NO_AUTOEXEC = 13,
  MSG_WININI_CHANGED = 14,
  MSG_AUTOEXEC_CHANGED = 15,
  MSG_CANNOT_SELECT_DRIVE = 16,
  MSG_FINISHED = 17,
  MSG_PROGRESS_FORMAT = 18,
  MSG_PATH_NOW = 19,
  MSG_PATH_QUESTION = 20,
  MSG_CANNOT_JOIN = 21,
  MSG_WINDOWS_DIR_FOUND = 22,
  MSG_OPENING = 23,
  MSG_INSERT_SCRIPT_DISK = 25,
  MSG_OPENING_SECOND = 26,
  MSG_STYLES_QUESTION = 27,
  MSG_ASK_STYLES_DIR = 28,
  MSG_PATH_PROPOSED = 29,
  MSG_LOW_SPACE = 31,
  MSG_WRITING_ENTRIES = 33,
  MSG_UNPACK_QUESTION = 34,
  MSG_FINISHED_SECOND = 36,
};

constexpr std::size_t kSectionLineMax = 63;
constexpr std::size_t kIniNameMax = 11;
constexpr std::size_t kKeywordMax = 24;
constexpr std::size_t kPromptMax = 255;
constexpr unsigned long kSpaceNeeded = 3200000;

enum class Placeholder { None, Docs, Styles, Dict };

struct AutoexecState {
  std::string path;     // empty: AUTOEXEC.BAT is left alone
  std::string newPath;  // the prepared new file
  std::vector<int> pathLines;
  std::vector<int> checkerLines;
  std::string firstChecker;  // lowercased, leading blanks removed, with its line end
  bool changed = false;
};

// The installation state: one set for the run.
struct SetupState {
  std::string startDir;  // empty when started without a drive
  bool orvMode = false;
  std::string secondMessageFile;  // MSG in the starting directory, "orv.com" mode
  std::string scriptName;
  dosio::File script;
  std::string installDir;
  std::string windowsDir;
  std::string iniPath;
  std::string iniName = "win.ini";
  std::string sectionLine;
  std::array<char, 4> answers{};
  std::string progressFormat;
  std::string docsDir, stylesDir, dictDir;
  bool iniChanged = false;
  bool iniBackedUp = false;
  bool stylesCopyAllowed = true;
  bool capitalJ = false;  // setup2: the unpacker's 'j' becomes 'J'
  AutoexecState autoexec;
};

extern SetupState g_setup;

// Messages and the console (setupmain.cpp).
void ShowMessage(int number, bool lineFeedFirst = false);
[[noreturn]] void FatalError();
[[noreturn]] void FatalMessage(int number);
[[noreturn]] void ScriptError();
void Print(std::string_view oemText);
void ClearScreen();
void WaitEnter();
std::string ReadAnswer();
// Reads answers until one begins with an answer character: true for yes.
bool ReadYesNo();
bool IsDrivePath(std::string_view path);
std::string Lowercase(std::string_view text);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EqualNoCase(std::string_view a, std::string_view b);
std::string JoinPath(const std::string& dir, const std::string& name);
std::string ReplaceExtension(const std::string& path, std::string_view extension);

// The script (setupscript.cpp).
void ReadScriptHeader();
void RunScript();
std::string ExpandPlaceholders(const std::string& text);
std::string& KnownDirectory(Placeholder p);

// WIN.INI and AUTOEXEC.BAT (setupini.cpp).
void FindWindowsDirectory();
void ReadKnownDirectories();
void EnsureIniSection(const std::string& sectionLine);
void WriteIniEntry(const std::string& sectionLine, const std::string& entry);
void PrepareAutoexec();
void FinishAutoexec();
