// The checker's directory and file names, the 947-byte preference file
// read and written field by field at its offsets, the word-processor data
// file, and the writing styles.
#include <algorithm>
#include <cstring>

#include "platform/dospath.h"
#include "platform/environ.h"
#include "platform/module.h"
#include "platform/program.h"
#include "sntw.h"

// Finds the checker's files and loads, changes and saves the preferences, all through the shared
// Preferences state. read_switches_and_paths has to run before load_preferences, which uses the
// name and directory it sets. read_preference_file fills the record from fixed offsets, and
// write_preference_file and write_word_processor_data each update their own part of the existing
// file in place. load_word_processor brings in one record from the separate data file, and
// apply_writing_style sets options, dictionaries and rule classes together.
PreferenceState Preferences;
void reset_preferences() { Preferences = PreferenceState{}; }

// A row's position is the option's index in prefs.options, and so its byte among the 22 at offset
// 278 of the file; rows cannot be moved or removed. The Options dialog takes its box labels from
// here.
const std::array<OptionRecord, 22> kOptionTable = {{
    {"Capitalized words proper nouns", 1, 1},
    {"Check \"leading\" punctuation", 1, 0},
    {"Count headings in analysis", 1, 0},
    {"Don't call !? incomplete sents.", 1, 1},
    {"Find more \"false\" problems", 1, 1},
    {"Generate statistics summary file", 0, 0},
    {"Ignore block character", 3, 0},
    {"Include advice when marking", 0, 1},
    {"Long sentence length ", 9, 30},
    {"Marking character", 3, 35},
    {"Print errors on printer", 0, 0},
    {"Quoted items \"literal\" nouns", 1, 1},
    {"Use ; and : as sentence break", 1, 0},
    {"Short sentence length ", 9, 14},
    {"", 99, 0},
    {"Recognize DOS file name as noun", 1, 1},
    {"Use slower BIOS video handling", 1, 0},
    {"Write errors to summary file", 0, 0},
    {"No paragraph checking", 1, 0},
    {"Internal for wstyle", 99, 1},
    {"", 99, 0},
    {"", 99, 0},
}};

// Ends at the first zero or at the end of the array, so it stays within bounds without a zero. The
// view points into this record and must not outlive it.
std::string_view WordProcessorRecord::first_code() const {
  return std::string_view(codeStrings, strnlen(codeStrings, sizeof codeStrings));
}

namespace {

constexpr const char* kCheckerFiles[] = {"snt.dic", "snt.hlp", "snt.Wps", "snt.prf"};

// Fills all n bytes in any case: past the end of the file each becomes 255, and no error is
// returned. read_preference_file repairs strings and lengths afterwards for this reason.
void Read(DosFILE* f, void* to, size_t n) {
  auto* out = static_cast<std::uint8_t*>(to);
  for (size_t i = 0; i < n; ++i) {
    int c = DosFgetc(f);
    out[i] = c == DOS_EOF ? 0xFF : std::uint8_t(c);
  }
}

// A fixed string field always ends within itself.
template <size_t N>
void Terminate(char (&field)[N]) {
  field[N - 1] = 0;
}

bool Write(DosFILE* f, const void* from, size_t n) { return DosFwrite(from, 1, n, f) == n; }

// The pair lists of the block at 187: one byte, then two lists of pairs,
// each ended by a pair whose first byte is 0; they must end at 277.
bool BlockWellFormed(const std::uint8_t (&b)[91]) {
  // Moving in steps of two from 1, 45 pairs exactly fill the 91 bytes. Both end pairs must be
  // found, and the second must be the last pair of the block.
  size_t at = 1;
  for (int list = 0; list < 2; ++list) {
    for (;;) {
      if (at + 2 > sizeof b) return false;
      std::uint8_t first = b[at];
      at += 2;
      if (first == 0) break;
    }
  }
  return at == sizeof b;
}

void SetOption(int index, int value) { Preferences.prefs.options[index] = std::uint8_t(value); }

}  // namespace

// A stored value other than 5, 6 or 7 counts as 6; the stored value itself is not altered.
int color_scheme() {
  int s = Preferences.prefs.colorScheme;
  return s == 5 || s == 6 || s == 7 ? s : 6;
}

bool read_switches_and_paths(int argc, const std::string* argv) {
  for (int i = 0; i < argc; ++i) {
    const std::string& a = argv[i];
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/')) continue;
    // Setting bit 0x20 makes 'P' match 'p'. The name is the next argument, which is then skipped;
    // a switch standing last is ignored.
    if ((a[1] | 0x20) == 'p' && i + 1 < argc) {
      Preferences.prfName = argv[i + 1];
      Preferences.prfFromSwitch = true;
      ++i;
    }
  }
  std::string dir;
  if (LPCSTR env = DosGetEnv("SNTWTRB"); env && *env) {
    dir = env;
    char last = dir.back();
    if (last != '\\' && last != '/' && last != ':') dir += '\\';
  } else {
    char module[256] = {};
    GetModuleFileName(ProgramInstance(), module, sizeof module);
    dir = module;
    size_t at = dir.find_last_of("\\/:");
    dir.resize(at == std::string::npos ? 0 : at + 1);
  }
  // All the names are measured before any path is stored, so a directory that is too long leaves
  // the stored paths as they were.
  for (const char* name : kCheckerFiles)
    if (dir.size() + std::strlen(name) > size_t(kNameMax)) {
      show_message(load_message(6406), dir);
      return false;
    }
  Preferences.checkerDir = dir;
  Preferences.dictionaryName = dir + "snt.dic";
  Preferences.helpName = dir + "snt.hlp";
  Preferences.dataName = dir + "snt.Wps";
  return true;
}

bool load_preferences() {
  std::string name = Preferences.prfName;
  // Without the switch, snt.prf in the current directory comes before the one in the checker's
  // directory; opening it is the test.
  if (!Preferences.prfFromSwitch) {
    name = "snt.prf";
    DosFILE* here = DosFopen(name, "rb");
    if (here)
      DosFclose(here);
    else
      name = Preferences.checkerDir + "snt.prf";
  }
  if (!set_extension(name, ".prf")) {
    show_message(name, load_message(5014));
    return false;
  }
  std::string full;
  // With a full path, later saves reach this same file even if the current directory changes.
  if (DosFullPath(name, full) == DOS_OK) name = full;
  Preferences.prfName = name;
  DosFILE* f = DosFopen(name, "rb");
  if (!f) {
    show_message(fill_template(load_message(6401), name), load_message(6402));
    show_message(load_message(5009), load_message(6403));
    return false;
  }
  int refused = read_preference_file(f, Preferences.prefs);
  DosFclose(f);
  if (refused == 6404) {
    show_messages(6404, 6405);
    return false;
  }
  if (refused) {
    show_message(load_message(5009), load_message(refused));
    return false;
  }
  return true;
}

// Returns 0 or the number of the message for the refusal. The version byte is checked before any
// field is read, so a refused version leaves p untouched.
int read_preference_file(DosFILE* f, PreferenceFile& p) {
  if (DosFseek(f, 41, 0) != 0) return 6407;
  int version = DosFgetc(f);
  if (version != 'A') return 6404;
  // The fields follow one another from offset 42: four of 32 bytes end at 170, the next 16 at 186,
  // the color scheme at 187, the block at 278 and the standards at 595. A changed length would
  // shift all that follows.
  Read(f, p.idMessage, 32);
  Read(f, p.spellingDir, 32);
  Read(f, p.documentPath, 32);
  std::uint8_t reserved[32];
  Read(f, reserved, 32);
  Read(f, p.kept170, 16);
  Read(f, &p.colorScheme, 1);
  // The block is read whole at its offsets; its lists are only looked at.
  Read(f, p.block187, 91);
  (void)BlockWellFormed(p.block187);
  Read(f, p.options, 22);
  Read(f, p.further, 24);
  Read(f, p.ruleClasses, 61);
  Read(f, p.dictionaries, 10);
  Read(f, p.standards, 200);
  if (DosFseek(f, 595, 0) != 0) return 6407;
  Read(f, &p.wp, sizeof p.wp);
  Read(f, p.classes.data(), p.classes.size());
  // A short or damaged file reads as bytes of 255: its strings still end
  // within their fields and its lengths stay within 1-99.
  Terminate(p.idMessage);
  Terminate(p.spellingDir);
  Terminate(p.documentPath);
  Terminate(p.wp.name);
  Terminate(p.wp.extension);
  p.wp.codeStrings[18] = 0;
  p.wp.codeStrings[19] = 0;
  for (int i : {int(kOptLongSentence), int(kOptShortSentence)})
    p.options[i] = std::uint8_t(std::clamp<int>(p.options[i], 1, 99));
  return 0;
}

// The mode r+b needs an existing file and keeps the bytes not written here: those before 42, the
// block at 187, and everything from 395 on, including the word-processor record.
bool write_preference_file() {
  DosFILE* f = DosFopen(Preferences.prfName, "r+b");
  if (!f) return false;
  const PreferenceFile& p = Preferences.prefs;
  const std::uint8_t zeros[32] = {};
  bool ok = DosFseek(f, 42, 0) == 0 && Write(f, p.idMessage, 32) && Write(f, p.spellingDir, 32) &&
            Write(f, p.documentPath, 32) && Write(f, zeros, 32) && Write(f, p.kept170, 16) &&
            DosFseek(f, 186, 0) == 0 && Write(f, &p.colorScheme, 1) && DosFseek(f, 278, 0) == 0 &&
            Write(f, p.options, 22) && Write(f, p.further, 24) && Write(f, p.ruleClasses, 61) &&
            Write(f, p.dictionaries, 10);
  // DosFclose stands first so that the file is closed even after a failed write. A failed close
  // also counts as failure and leaves the changed flags set.
  ok = DosFclose(f) == 0 && ok;
  if (ok) Preferences.changed = Preferences.styleChanged = false;
  return ok;
}

// Rewrites only the part from 595 on and leaves Preferences.changed alone, since other settings
// may still be unsaved.
bool write_word_processor_data() {
  DosFILE* f = DosFopen(Preferences.prfName, "r+b");
  if (!f || DosFseek(f, 595, 0) != 0) {
    if (f) DosFclose(f);
    show_message(load_message(5369), Preferences.prfName);
    return false;
  }
  const PreferenceFile& p = Preferences.prefs;
  bool ok = Write(f, &p.wp, sizeof p.wp) && Write(f, p.classes.data(), p.classes.size());
  ok = DosFclose(f) == 0 && ok;
  if (!ok) show_message(load_message(6408), Preferences.prfName);
  return ok;
}

// Returns -1 if the file does not open, otherwise the number of whole records before the first
// empty name, at most 100.
int count_word_processor_records(const std::string& dataName) {
  DosFILE* f = DosFopen(dataName, "rb");
  if (!f) return -1;
  int n = 0;
  while (n < 100) {
    char name[35];
    if (DosFseek(f, long(n) * kWordProcessorDataRecord, 0) != 0 || DosFread(name, 1, 35, f) != 35 || name[0] == 0)
      break;
    // The whole record must be there.
    if (DosFseek(f, long(n + 1) * kWordProcessorDataRecord - 1, 0) != 0 || DosFgetc(f) == DOS_EOF) break;
    ++n;
  }
  DosFclose(f);
  return n;
}

bool load_word_processor(int n) {
  int count = count_word_processor_records(Preferences.dataName);
  if (count < 0) {
    show_message(load_message(5370), Preferences.dataName);
    return false;
  }
  DosFILE* f = n >= 0 && n < count ? DosFopen(Preferences.dataName, "rb") : nullptr;
  // Read into locals, so that a short record leaves the one in use unchanged.
  WordProcessorRecord wp;
  CharacterClassTable classes;
  bool ok = f && DosFseek(f, long(n) * kWordProcessorDataRecord, 0) == 0 &&
            DosFread(&wp, 1, sizeof wp, f) == sizeof wp && DosFread(classes.data(), 1, classes.size(), f) == classes.size();
  if (f) DosFclose(f);
  if (!ok) {
    show_messages(5375, 5376);
    return false;
  }
  Terminate(wp.name);
  Terminate(wp.extension);
  wp.codeStrings[18] = wp.codeStrings[19] = 0;
  Preferences.prefs.wp = wp;
  Preferences.prefs.classes = classes;
  return true;
}

// Turns classes 10 to 60 on, then the listed ones off. Class 59 keeps its former value, and
// edition 'A' has class 32 off whatever the list says.
void set_rule_classes_for_style(const int* off, int count) {
  std::uint8_t* c = Preferences.prefs.ruleClasses;
  std::uint8_t keep59 = c[59];
  for (int i = 10; i <= 60; ++i) c[i] = 1;
  for (int i = 0; i < count; ++i) c[off[i]] = 0;
  if (Preferences.edition == 'A') c[32] = 0;
  c[59] = keep59;
}

// Style 0 shows its messages and keeps the present settings; a number out of range is treated as
// 0.
void apply_writing_style(int style) {
  PreferenceFile& p = Preferences.prefs;
  int before = p.options[kOptWritingStyle];
  if (style < 0 || style > 6) style = 0;
  if (style == 0) {
    show_messages(6414, 6415);
  } else {
    bool a = Preferences.edition == 'A';
    // Common starting values, from which the cases below depart. Style 2, for example, lowers the
    // long sentence from 30 to 24, or from 40 to 33 in edition 'A'.
    for (int i = 0; i <= 8; ++i) p.dictionaries[i] = 1;
    SetOption(kOptLongSentence, a ? 40 : 30);
    SetOption(kOptShortSentence, 14);
    SetOption(kOptDosNames, 1);
    static constexpr int kFiction[] = {18, 24, 25, 26, 27, 31, 32, 36, 38, 40, 43, 44, 54, 58};
    static constexpr int kInformal[] = {18, 24, 25, 26, 27, 31, 32, 36, 38, 40, 43, 44, 54, 55, 58, 17, 56, 37, 34, 30};
    static constexpr int kTechnical[] = {26};
    switch (style) {
      case 1: set_rule_classes_for_style(nullptr, 0); break;
      case 2:
        SetOption(kOptLongSentence, a ? 33 : 24);
        SetOption(kOptShortSentence, 12);
        set_rule_classes_for_style(nullptr, 0);
        break;
      case 3:
        SetOption(kOptLongSentence, a ? 35 : 28);
        SetOption(kOptShortSentence, 12);
        p.dictionaries[3] = 0;
        set_rule_classes_for_style(kTechnical, 1);
        break;
      case 4:
        p.dictionaries[3] = 0;
        SetOption(kOptDosNames, 0);
        set_rule_classes_for_style(kFiction, int(std::size(kFiction)));
        break;
      case 5:
        p.dictionaries[2] = p.dictionaries[3] = 0;
        SetOption(kOptDosNames, 0);
        set_rule_classes_for_style(kInformal, int(std::size(kInformal)));
        break;
      case 6:
        set_rule_classes_for_style(nullptr, 0);
        // Has to follow set_rule_classes_for_style, which puts back the former value of class 59.
        p.ruleClasses[59] = 1;
        break;
    }
  }
  SetOption(kOptWritingStyle, style);
  if (style != before) {
    Preferences.styleChanged = true;
    Preferences.changed = true;
  }
}

// Style 0 and any number above 6 both read as "Custom".
const char* writing_style_name() {
  static constexpr const char* kNames[] = {"Custom", "General", "Business", "Technical", "Fiction", "Informal", "Proposal"};
  int s = Preferences.prefs.options[kOptWritingStyle];
  return s >= 1 && s <= 6 ? kNames[s] : kNames[0];
}
