// Reads arbitrary documents through the checker's document reader into
// the text ring and writes them out again: whatever the format and the
// class table, the output must be the input byte for byte.
//
// Input: a format byte (low four bits pick the format; 0x80: a class
// table of 256 bytes follows the prefix; 0x40: ^Z ends the text; 0x20:
// fixed-length codes only at line starts), the fixed-code length, the
// ignore-block character (0 none), the character mask (0 means 0xFF);
// then the table when asked for, then the document.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dospath.h"
#include "platform/queue.h"
#include "platform/display.h"
#include "sntw.h"

namespace {

// Formats whose tail is padded (19, 29, 33) write other bytes by design.
constexpr int kFormats[16] = {45, 170, 35, 7, 27, 31, 41, 311, 351, 8, 16, 36, 305, 39, 30, 17};
constexpr size_t kPrefix = 4;

std::string g_dir, g_in, g_out;

std::string ReadAll(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The classes of text, with the codes of the native format and of RTF.
CharacterClassTable TableOf(int format) {
  CharacterClassTable t{};
  for (int b = 0; b < 256; ++b) t[size_t(b)] = std::uint8_t(b < 32 ? 25 : b < 64 ? 40 + b % 24 : b);
  t[' '] = t['\t'] = 9;
  t['\n'] = 4;
  t['\r'] = 3;
  if (format == 45) t['\r'] = t['<'] = t['>'] = t['@'] = 23;
  if (format == 170) t['{'] = t['}'] = t['\\'] = 38;
  return t;
}

// Message boxes (a broken code's message) are answered at once.
void AnswerBoxes(HWND, UINT, UINT, DWORD) {
  InputKey(VK_RETURN, TRUE);
  InputKey(VK_RETURN, FALSE);
}

void Setup() {
  setenv("VELMORA_DISPLAY", "headless", 1);
  char tmpl[] = "/tmp/vfzXXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_dir = tmpl;
  static std::string removed = g_dir;
  std::atexit([] { std::filesystem::remove_all(removed); });
  DosDrivesInit();
  if (HostToDos(g_dir + "/IN.DOC", g_in) != DOS_OK || HostToDos(g_dir + "/OUT.DOC", g_out) != DOS_OK) std::abort();
  SetTimer(0, 0, 1, AnswerBoxes);
}

void WriteSeed(const std::string& name, const std::string& bytes) {
  std::ofstream(std::string(std::getenv("VLM_FUZZ_SEEDS")) + "/" + name, std::ios::binary) << bytes;
}

void WriteSeeds() {
  std::filesystem::create_directories(std::getenv("VLM_FUZZ_SEEDS"));
  WriteSeed("native", std::string("\x00\x00\x00\x00", 4) +
                          "[doc]\r\n[edoc]\r\n@Body@a<<b </`> <*7> <:F a<<b > <\\e> text \r\nwrap\r\n");
  WriteSeed("rtf", std::string("\x01\x00\x00\x00", 4) +
                       "{\\rtf1{\\fonttbl{\\f0 Roman;}}{\\info{\\title x\\}y}}Hello\\par World \\'d2q\\'d3"
                       "\\tab{\\*\\x y}{\\pict\\bin4 }}}}z}\\-a\\~b\\_c\\\r\n");
  WriteSeed("plain", std::string("\x02\x00|\x00", 4) + "Plain |hidden| text.\r\n\x1A tail");
  // A table giving the code classes to bytes 1 to 47, for every handler.
  std::string table(256, '\0');
  for (int b = 0; b < 256; ++b) table[size_t(b)] = char(b >= 1 && b <= 47 ? b : 40 + b % 60);
  table[' '] = 9;
  std::string doc;
  for (int b = 1; b <= 47; ++b) doc += std::string(1, char(b)) + "\x02" "ab" "\x1E" "cd" "\x7F" "ef" "\x00" "gh ";
  for (int i = 0; i < 16; ++i) WriteSeed("table" + std::to_string(i), std::string(1, char(0x80 | i)) + "\x03\x00\x00" + table + doc);
}

}  // namespace

// Message boxes measure their text: fontconfig's configuration lives until
// exit, out of the leak checker's sight.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::getenv("VLM_FUZZ_SEEDS")) {
    WriteSeeds();
    std::exit(0);
  }
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < kPrefix) return 0;
  std::uint8_t choice = data[0];
  int format = kFormats[choice & 15];
  size_t at = kPrefix;
  reset_preferences();
  reset_shell();
  Preferences.prefs.classes = TableOf(format);
  if (choice & 0x80) {
    if (size < kPrefix + 256) return 0;
    std::memcpy(Preferences.prefs.classes.data(), data + at, 256);
    at += 256;
  }
  WordProcessorRecord& wp = Preferences.prefs.wp;
  wp.formatNumber[0] = std::uint8_t(format);
  wp.formatNumber[1] = std::uint8_t(format >> 8);
  wp.ctrlZEnds = (choice & 0x40) != 0;
  wp.fixedCodesAtLineStart = (choice & 0x20) != 0;
  wp.fixedCodeLength = data[1];
  wp.charMask = data[3] ? data[3] : 0xFF;
  Preferences.prefs.options[kOptIgnoreBlock] = data[2];
  set_ignore_block_class();
  std::string document(reinterpret_cast<const char*>(data + at), size - at);
  std::ofstream(g_dir + "/IN.DOC", std::ios::binary | std::ios::trunc) << document;
  std::filesystem::remove(g_dir + "/OUT.DOC");
  Shell.inputName = g_in;
  Shell.outputName = g_out;
  Shell.outputNamed = true;
  // Framework files are read only: nothing is written to compare.
  bool write = format != 41;
  if (open_document(write) != 0) return 0;
  while (next_checked_char() >= 0) {
  }
  if (finish_document() != 0) std::abort();
  if (std::string out = ReadAll(g_dir + "/OUT.DOC"); write && out != document) {
    size_t differs = 0;
    while (differs < out.size() && differs < document.size() && out[differs] == document[differs]) ++differs;
    std::fprintf(stderr, "doctok: the output differs at byte %zu (output %zu bytes, input %zu)\n", differs, out.size(),
                 document.size());
    std::abort();
  }
  if (ReadAll(g_dir + "/IN.DOC") != document) std::abort();
  return 0;
}
