// sntdata: writes the grammar checker's data files from their text
// sources: the preference file SNT.PRF (947 bytes) and the word-processor
// data file snt.Wps. Each file written is read back with the checker's own
// loader before the tool reports success.
//
//   sntdata --wps SOURCE OUT     the word-processor records
//   sntdata --prf SOURCE WPS OUT the preference file, its word processor
//                                taken from record "record =" of WPS
//   sntdata --dic SOURCE_DIR OUT the rule dictionary snt.dic (dic.cpp)
//   sntdata --hlp SOURCE OUT     the help file (hlp.cpp)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dic.h"
#include "platform/dospath.h"
#include "sntw.h"

namespace {

using Fields = std::map<std::string, std::string>;

bool Fail(const std::string& text) {
  std::fprintf(stderr, "sntdata: %s\n", text.c_str());
  return false;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// "key = value" lines; "[record]" starts a section; "#" a comment. A
// value in double quotes keeps its blanks; "class N = C" lines gather.
bool ReadSource(const std::string& path, std::vector<Fields>& sections) {
  std::ifstream in(path);
  if (!in) return Fail("cannot read " + path);
  sections.assign(1, {});
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line == "[record]") {
      sections.emplace_back();
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) return Fail(path + ":" + std::to_string(lineNo) + ": no '='");
    std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (key.rfind("class ", 0) == 0)
      sections.back()["classes"] += key.substr(6) + "=" + value + ";";
    else
      sections.back()[key] = value;
  }
  return true;
}

int Number(const Fields& f, const std::string& key, int fallback) {
  auto it = f.find(key);
  return it == f.end() ? fallback : std::stoi(it->second, nullptr, 0);
}

std::string Text(const Fields& f, const std::string& key) {
  auto it = f.find(key);
  return it == f.end() ? "" : it->second;
}

void Put(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// The classes of the text characters, in the roles the tokeniser gives
// them (letters by capital, vowel and y; digits; end, comma and quotation
// marks; brackets and dashes; blanks and line ends); a record's "class N =
// C" lines give the codes of its format.
int LetterClass(unsigned b) {
  constexpr std::string_view kVowels = "aeiou\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
                                       "\xF2\xF3\xF4\xF5\xF6\xF8\xF9\xFA\xFB\xFC\x9C";
  bool upper = (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7) || b == 0x8A || b == 0x8C ||
               b == 0x8E || b == 0x9F;
  bool lower = (b >= 'a' && b <= 'z') || (b >= 0xDF && b != 0xF7) || b == 0x83 || b == 0x9A || b == 0x9C || b == 0x9E;
  if (!upper && !lower) return 0;
  unsigned l = b;
  if (upper) l = b == 0x9F ? 0xFF : b >= 0x80 && b < 0xC0 ? b + 0x10 : b + 0x20;
  bool y = l == 'y' || l == 0xFD || l == 0xFF;
  bool vowel = kVowels.find(char(l)) != std::string_view::npos;
  return y ? (upper ? 89 : 121) : vowel ? (upper ? 69 : 101) : (upper ? 67 : 99);
}

CharacterClassTable Classes(const Fields& f) {
  CharacterClassTable t{};
  for (unsigned b = 0; b < 256; ++b) {
    int c = LetterClass(b);
    if (c == 0) c = b < 32 ? 25 : (b >= '0' && b <= '9') ? 57 : 11;  // control bytes hidden, other marks
    t[size_t(b)] = std::uint8_t(c);
  }
  for (unsigned b : {unsigned(' '), unsigned('\t'), 0xA0u}) t[b] = 9;
  t['\n'] = 8;
  t['\r'] = 3;
  t[0xAD] = 14;
  t['.'] = 46;
  for (unsigned b : {'!', '?'}) t[b] = 47;
  t[','] = 44;
  t[':'] = 58;
  t[';'] = 59;
  for (unsigned b : {unsigned('"'), 0x93u, 0x94u}) t[b] = 48;
  for (unsigned b : {unsigned('\''), 0x91u, 0x92u}) t[b] = 49;
  t['-'] = 45;
  for (unsigned b : {0x96u, 0x97u}) t[b] = 43;
  for (unsigned b : {'(', '[', '{'}) t[b] = 40;
  for (unsigned b : {')', ']', '}'}) t[b] = 41;
  std::stringstream list(Text(f, "classes"));
  for (std::string item; std::getline(list, item, ';');) {
    size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    t[size_t(std::stoi(item.substr(0, eq), nullptr, 0) & 0xFF)] = std::uint8_t(std::stoi(item.substr(eq + 1), nullptr, 0));
  }
  return t;
}

std::vector<std::uint8_t> Record(const Fields& f) {
  WordProcessorRecord wp{};
  Put(wp.name, sizeof wp.name, Text(f, "name"));
  wp.supported = std::uint8_t(Number(f, "supported", 1));
  int header = Number(f, "header_length", 0), format = Number(f, "format", 0);
  wp.headerLength[0] = std::uint8_t(header);
  wp.headerLength[1] = std::uint8_t(header >> 8);
  wp.ctrlZEnds = std::uint8_t(Number(f, "ctrl_z_ends", 0));
  wp.markByReplacing = std::uint8_t(Number(f, "mark_by_replacing", 0));
  wp.charMask = std::uint8_t(Number(f, "char_mask", 255));
  wp.paragraphCounts = std::uint8_t(Number(f, "paragraph_counts", 1));
  wp.fixedCodeLength = std::uint8_t(Number(f, "fixed_code_length", 0));
  wp.fixedCodesAtLineStart = std::uint8_t(Number(f, "fixed_codes_at_line_start", 0));
  Put(wp.extension, sizeof wp.extension, Text(f, "extension"));
  // Code strings: "|" between them, the list ended by an empty one.
  std::string codes = Text(f, "code_strings"), packed;
  std::stringstream list(codes);
  for (std::string c; std::getline(list, c, '|');)
    if (!c.empty()) packed += c + '\0';
  std::memcpy(wp.codeStrings, packed.data(), std::min(packed.size(), sizeof wp.codeStrings - 2));
  wp.revisionProtocol = std::uint8_t(Number(f, "revision_protocol", 0));
  wp.formatNumber[0] = std::uint8_t(format);
  wp.formatNumber[1] = std::uint8_t(format >> 8);
  CharacterClassTable t = Classes(f);
  std::vector<std::uint8_t> bytes(kWordProcessorDataRecord);
  std::memcpy(bytes.data(), &wp, sizeof wp);
  std::memcpy(bytes.data() + sizeof wp, t.data(), t.size());
  return bytes;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return out.good() ? true : Fail("cannot write " + path);
}

std::string DosName(const std::string& host) {
  std::string dos;
  if (HostToDos(host, dos) != DOS_OK) return {};
  return dos;
}

bool Wps(const std::string& source, const std::string& out) {
  std::vector<Fields> sections;
  if (!ReadSource(source, sections)) return false;
  std::vector<std::uint8_t> bytes;
  for (size_t i = 1; i < sections.size(); ++i) {
    std::vector<std::uint8_t> r = Record(sections[i]);
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  bytes.insert(bytes.end(), size_t(kWordProcessorDataRecord), 0);  // the empty name that ends the list
  if (!WriteFile(out, bytes)) return false;
  // Every record loads with the checker's loader.
  Preferences.dataName = DosName(out);
  int count = count_word_processor_records(Preferences.dataName);
  if (count != int(sections.size()) - 1) return Fail(out + ": the checker finds " + std::to_string(count) + " records");
  for (int n = 0; n < count; ++n) {
    if (!load_word_processor(n)) return Fail(out + ": record " + std::to_string(n) + " does not load");
    if (Preferences.prefs.wp.name != Text(sections[size_t(n) + 1], "name")) return Fail(out + ": record " + std::to_string(n) + " reads back otherwise");
  }
  return true;
}

bool Prf(const std::string& source, const std::string& wps, const std::string& out) {
  std::vector<Fields> sections;
  if (!ReadSource(source, sections)) return false;
  const Fields& f = sections[0];
  std::vector<std::uint8_t> b(kPreferenceFileSize, 0);
  std::string id = Text(f, "id_text") + "\r\n";
  std::memcpy(b.data(), id.data(), std::min<size_t>(id.size(), 40));
  b[40] = 0x1A;
  b[41] = std::uint8_t(Text(f, "version").empty() ? 'A' : Text(f, "version")[0]);
  auto field = [&](size_t at, size_t size, const std::string& text) {
    std::memcpy(b.data() + at, text.data(), std::min(text.size(), size - 1));
  };
  field(42, 32, Text(f, "id_message"));
  field(74, 32, Text(f, "spelling_dir"));
  field(106, 32, Text(f, "document_path"));
  b[186] = std::uint8_t(Number(f, "color_scheme", 6));
  // The block at 187: a byte, a list of pairs ended by a 0 pair, a second
  // such list; the two end at 277.
  size_t at = 188;
  for (int i = 1; i <= 43; ++i, at += 2) b[at] = std::uint8_t(i);
  at += 2;  // the first list's end
  at += 2;  // the second list, empty
  if (at != 278) return Fail("the block at 187 does not end at 277");
  for (size_t i = 0; i < kOptionTable.size(); ++i)
    b[278 + i] = std::uint8_t(Number(f, "option " + std::to_string(i), kOptionTable[i].builtIn));
  const std::uint8_t further[24] = {1, 0, 0, 24};
  std::memcpy(b.data() + 300, further, sizeof further);
  for (int i = 0; i < 61; ++i) b[324 + size_t(i)] = 1;
  for (int i = 0; i < 10; ++i) b[385 + size_t(i)] = 1;
  // 395: comparison standards, 0: the built-in ones.
  std::ifstream data(wps, std::ios::binary);
  int record = Number(f, "record", 0);
  data.seekg(std::streamoff(record) * kWordProcessorDataRecord);
  data.read(reinterpret_cast<char*>(b.data() + 595), kWordProcessorDataRecord);
  if (!data) return Fail("no record " + std::to_string(record) + " in " + wps);
  if (!WriteFile(out, b)) return false;
  // The file reads back with the checker's reader, field by field.
  DosFILE* in = DosFopen(DosName(out), "rb");
  PreferenceFile p{};
  int refused = in ? read_preference_file(in, p) : -1;
  if (in) DosFclose(in);
  if (refused) return Fail(out + ": the checker refuses it (" + std::to_string(refused) + ")");
  if (std::string(p.idMessage) != Text(f, "id_message") || std::memcmp(p.options, b.data() + 278, 22) != 0 ||
      std::memcmp(&p.wp, b.data() + 595, 96) != 0)
    return Fail(out + ": reads back otherwise");
  return true;
}

}  // namespace

bool write_help_file(const std::string& source, const std::string& out);

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  DosDrivesInit();
  bool ok = false;
  if (a.size() == 3 && a[0] == "--wps")
    ok = Wps(a[1], a[2]);
  else if (a.size() == 4 && a[0] == "--prf")
    ok = Prf(a[1], a[2], a[3]);
  else if (a.size() == 3 && a[0] == "--dic")
    ok = compile_rule_dictionary(a[1], a[2]);
  else if (a.size() == 3 && a[0] == "--hlp")
    ok = write_help_file(a[1], a[2]);
  else
    std::fprintf(stderr, "usage: sntdata --wps SOURCE OUT | --prf SOURCE WPS OUT | --dic SOURCE_DIR OUT | --hlp SOURCE OUT\n");
  return ok ? 0 : 1;
}
