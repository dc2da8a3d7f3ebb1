// The Preferences menu's dialogs (Options, Writing Styles, Rule Classes,
// Rule Dictionaries, Document Path, Screen Colors) with their working
// copies and checks, "help on the next item", and the File menu's choice
// of the document, the output, and the preference file to load or save.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/dialog.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "sntw.h"

// Runs the preference dialogs and the file choices behind the menus. preference_dialog maps a
// command number to a dialog resource and a callback, and RunDialog starts it. A callback gets id
// 0 to fill its controls, later the id of the control used, and answers 1 to stay open or 0 to
// close. Edits stay in the controls or in a working copy until OK, then go into Preferences.prefs,
// with Preferences.changed marking what is not yet saved. The file functions set the Shell names
// or the preference file name once a choice has passed its checks.
RuleNameState RuleNames;
void reset_rule_names() { RuleNames = RuleNameState{}; }

namespace {

constexpr int kHint = 999;
constexpr int kOptionsDialog = 202, kStylesDialog = 8888, kClassesDialog = 203, kDictionariesDialog = 205,
              kPathDialog = 7777, kColorsDialog = 206;

// The message itself is the format and takes one string; a result longer than the buffer is cut,
// not overrun.
std::string Format1(int id, const std::string& arg) {
  char text[kTemplateMax + 100];
  std::snprintf(text, sizeof text, load_message(id).c_str(), arg.c_str());
  return text;
}

std::string WithoutAmpersand(std::string text) {
  std::erase(text, '&');
  return text;
}

// Strips spaces only, not tabs. A string of nothing but spaces gives an empty one, because
// find_first_not_of then returns npos.
std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Sets the style to 0, custom, after a change to something a writing style governs. The old style
// is tested before it is overwritten, so styleChanged is set only when a named style is left,
// while changed is set every time.
void MakeCustom() {
  if (Preferences.prefs.options[kOptWritingStyle] != 0) Preferences.styleChanged = true;
  Preferences.prefs.options[kOptWritingStyle] = 0;
  Preferences.changed = true;
}

// ---- Help on the next item ------------------------------------------------------

struct NextItemHelpState {
  bool waiting = false;
};
NextItemHelpState NextItemHelp;

// OK and Cancel stay disabled until ServeNextItem sees the next control, so neither button can end
// the dialog while it waits for one.
void AskForNextItem(TkWin dlg) {
  NextItemHelp.waiting = true;
  tk_show_control(dlg, kHint, true);
  tk_enable_control(dlg, IDOK, false);
  tk_enable_control(dlg, IDCANCEL, false);
}

void HelpOn(const std::string& topic) {
  Help.nextItem = true;
  open_help(topic);
  Help.nextItem = false;
}

// When help was asked for the next item and this control is it, help
// opens on its topic (its text, unless a topic is given). The control
// then does what it does, so that what the dialog shows and what it
// keeps stay the same.
void ServeNextItem(TkWin dlg, int id, const std::string& topic = {}) {
  // Id 0 is the filling of the dialog, not a choice by the user. The waiting flag is cleared
  // before help opens, so one request serves one control.
  if (!NextItemHelp.waiting || id == 0 || id == IDOK || id == IDCANCEL) return;
  NextItemHelp.waiting = false;
  tk_show_control(dlg, kHint, false);
  tk_enable_control(dlg, IDOK, true);
  tk_enable_control(dlg, IDCANCEL, true);
  HelpOn(topic.empty() ? WithoutAmpersand(tk_control_text(dlg, id)) : topic);
}

// Clears any request for help left waiting by an earlier dialog, so that the first control used in
// this one is not taken for its answer. A negative result is reported with the failure message and
// still returned.
int RunDialog(int resource, TkDialogCallback callback, int failure = 5010) {
  NextItemHelp = {};
  int r = tk_dialog(resource, callback);
  if (r < 0) show_message(load_message(failure));
  return r;
}

// ---- Options ------------------------------------------------------------------------

struct OptionBox {
  int control, option;
};
// The option is an index both into kOptionTable, for the label, and into prefs.options, for the
// value, so one loop can fill the boxes and another can store them.
constexpr OptionBox kOptionBoxes[] = {{4, kOptCapitalizedProper}, {5, kOptIncludeAdvice},   {6, kOptCountHeadings},
                                      {7, kOptNotIncomplete},     {8, kOptMoreFalse},        {9, kOptQuotedLiteral},
                                      {10, kOptNoParagraphs},     {11, kOptLeadingPunctuation}, {12, kOptSemicolonBreak},
                                      {13, kOptErrorsToSummary},  {24, kOptDosNames},        {25, kOptStatisticsSummary}};
constexpr int kIgnoreField = 14, kMarkField = 15, kLongField = 16, kShortField = 17, kOptionsHelp = 23;

// The two sentence lengths as text when the dialog opened; OK compares them with the fields to see
// whether the writing style still holds.
struct OptionsCopyState {
  std::string longAtOpen, shortAtOpen;
};
OptionsCopyState OptionsCopy;

// An option value of 0 means no character and shows as an empty field; TakeCharacter turns an
// empty field back into 0.
std::string CharText(int c) { return c ? std::string(1, char(c)) : std::string(); }

// The character of a field: -1 when refused (the field is selected again).
int TakeCharacter(TkWin dlg, int field, int refusal, int noneNote, int before) {
  std::string text = tk_control_text(dlg, field);
  if (text.size() > 1) {
    show_message(load_message(5301));
    tk_select_edit(dlg, field);
    return -1;
  }
  // An empty field is valid. The note appears only when a character was set before, that is, when
  // this OK removes it.
  if (text.empty()) {
    if (before) show_message(load_message(noneNote));
    return 0;
  }
  // Held unsigned so that isalnum gets a valid argument, and so that a character above 127 is
  // returned as a positive number and not mistaken for the refusal, -1.
  unsigned char c = static_cast<unsigned char>(text[0]);
  if (std::isalnum(c) || c == ' ') {
    show_messages(refusal, 5303);
    tk_select_edit(dlg, field);
    return -1;
  }
  return c;
}

// A sentence length of one or two digits, not 0; -1 when refused.
int TakeLength(TkWin dlg, int field, int refusal) {
  std::string text = Trimmed(tk_control_text(dlg, field));
  // With two digits at most, stoi cannot overflow and the value fits the option's byte. "07" gives
  // 7, while "00", "100" and "-5" all end as 0 and are refused.
  bool digits = !text.empty() && text.size() <= 2 &&
                std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  int value = digits ? std::stoi(text) : 0;
  if (value == 0) {
    show_messages(refusal, 5311);
    tk_select_edit(dlg, field);
    return -1;
  }
  return value;
}

int OptionsCallback(TkWin dlg, int id) {
  std::uint8_t* o = Preferences.prefs.options;
  if (id == 0) {
    for (const OptionBox& b : kOptionBoxes) {
      tk_set_control_text(dlg, b.control, Trimmed(kOptionTable[size_t(b.option)].label).c_str());
      tk_set_check(dlg, b.control, o[b.option] != 0);
    }
    tk_set_control_text(dlg, kIgnoreField, CharText(o[kOptIgnoreBlock]).c_str());
    tk_set_control_text(dlg, kMarkField, CharText(o[kOptMarkingChar]).c_str());
    OptionsCopy.longAtOpen = std::to_string(o[kOptLongSentence]);
    OptionsCopy.shortAtOpen = std::to_string(o[kOptShortSentence]);
    tk_set_control_text(dlg, kLongField, OptionsCopy.longAtOpen.c_str());
    tk_set_control_text(dlg, kShortField, OptionsCopy.shortAtOpen.c_str());
    tk_show_control(dlg, kHint, false);
    return 1;
  }
  if (id == kOptionsHelp) {
    AskForNextItem(dlg);
    return 1;
  }
  std::string topic;
  for (const OptionBox& b : kOptionBoxes)
    if (b.control == id && (id == 24 || id == 25)) topic = Trimmed(kOptionTable[size_t(b.option)].label);
  ServeNextItem(dlg, id, topic);
  if (id == IDCANCEL) return 0;
  if (id != IDOK) return 1;
  // All four fields are checked before anything is stored, so a refusal keeps the dialog open and
  // the preferences untouched.
  int ignore = TakeCharacter(dlg, kIgnoreField, 5302, 5304, o[kOptIgnoreBlock]);
  if (ignore < 0) return 1;
  int mark = TakeCharacter(dlg, kMarkField, 5305, 5306, o[kOptMarkingChar]);
  if (mark < 0) return 1;
  int longLength = TakeLength(dlg, kLongField, 5309);
  if (longLength < 0) return 1;
  int shortLength = TakeLength(dlg, kShortField, 5310);
  if (shortLength < 0) return 1;
  // Of the settings in this dialog, only the sentence lengths turn the style into custom. The
  // comparison is between texts, so "09" typed over "9" counts as a change.
  if (Trimmed(tk_control_text(dlg, kLongField)) != OptionsCopy.longAtOpen ||
      Trimmed(tk_control_text(dlg, kShortField)) != OptionsCopy.shortAtOpen)
    MakeCustom();
  for (const OptionBox& b : kOptionBoxes) o[b.option] = tk_check(dlg, b.control) ? 1 : 0;
  o[kOptIgnoreBlock] = std::uint8_t(ignore);
  o[kOptMarkingChar] = std::uint8_t(mark);
  o[kOptLongSentence] = std::uint8_t(longLength);
  o[kOptShortSentence] = std::uint8_t(shortLength);
  // Comes after the new ignore character is in the options, just as load_preferences_dialog calls
  // it after replacing the preferences.
  set_ignore_block_class();
  Preferences.changed = true;
  return 0;
}

// ---- Writing styles -------------------------------------------------------------------

constexpr int kFirstStyle = 4, kProposal = 10, kStylesHelp = 11;

// Falls back to the first button when none is checked, so the caller gets an id within the range
// in any case.
int SelectedRadio(TkWin dlg, int first, int last) {
  for (int id = first; id <= last; ++id)
    if (tk_check(dlg, id)) return id;
  return first;
}

int StylesCallback(TkWin dlg, int id) {
  switch (id) {
    case 0:
      // Style and button differ by kFirstStyle: style 0 is button 4 and style 6 is button 10. The
      // clamp keeps a damaged value from selecting a button outside the group.
      tk_select_radio(dlg, kFirstStyle, kProposal, kFirstStyle + std::clamp<int>(Preferences.prefs.options[kOptWritingStyle], 0, 6));
      tk_show_control(dlg, kProposal, Preferences.edition == 'E');
      return 1;
    // Help opens at once on the label of the selected style; this dialog does not wait for a next
    // item.
    case kStylesHelp: HelpOn(WithoutAmpersand(tk_control_text(dlg, SelectedRadio(dlg, kFirstStyle, kProposal)))); return 1;
    case IDOK: apply_writing_style(SelectedRadio(dlg, kFirstStyle, kProposal) - kFirstStyle); return 0;
    case IDCANCEL: return 0;
    default: return 1;
  }
}

// ---- Rule classes ------------------------------------------------------------------------

constexpr int kGroupTitle = 104, kFirstClassBox = 105, kLastClassBox = 121, kClassesHelp = 46;
// The three groups together hold each class from 17 to 58 exactly once. The largest, kStyle, has
// 17 classes, just as many as there are boxes from 105 to 121; a longer group would have classes
// without a box.
constexpr int kGrammatical[] = {30, 39, 41, 42, 44, 46, 48, 49, 50, 51, 52, 53, 57, 58};
constexpr int kMechanical[] = {18, 19, 20, 21, 22, 23, 33, 35, 45, 47, 56};
constexpr int kStyle[] = {17, 24, 25, 26, 27, 28, 29, 31, 32, 34, 36, 37, 38, 40, 43, 54, 55};
constexpr const char* kGroupTitles[] = {"Grammatical Rule Class", "Mechanical Rule Class", "Style Rule Class"};

// Working copy indexed by class number. It keeps the choices while the user moves between groups,
// and Cancel leaves the preferences alone by not copying it back.
struct ClassesCopyState {
  std::array<std::uint8_t, 61> on{};
  std::array<bool, 61> hidden{};
  std::vector<int> shown;  // the classes behind the boxes
};
ClassesCopyState ClassesCopy;

// Any number but 1 or 2 gives the grammatical group, which is also the one shown when the dialog
// opens.
std::span<const int> Group(int g) {
  if (g == 1) return kMechanical;
  if (g == 2) return kStyle;
  return kGrammatical;
}

std::string ClassName(int c) {
  const std::string& name = RuleNames.classes[size_t(c)];
  return name.empty() ? "Class " + std::to_string(c) : name;
}

// Packs the visible classes of one group into the boxes from the first on and hides the boxes left
// over. The list in shown records which class a box stands for: in group 1, box 110 (k = 5) is
// class 23, but in edition 'A', where 23 and 33 are hidden, it is class 35.
void ShowGroup(TkWin dlg, int g) {
  for (int c = 10; c <= 59; ++c) ClassesCopy.hidden[size_t(c)] = true;
  for (int c : Group(g)) ClassesCopy.hidden[size_t(c)] = false;
  // These three classes are switched off in the copy whichever group is shown, so already at
  // opening, and OK then stores them as off.
  if (Preferences.edition == 'A')
    for (int c : {23, 33, 38}) {
      ClassesCopy.hidden[size_t(c)] = true;
      ClassesCopy.on[size_t(c)] = 0;
    }
  tk_set_control_text(dlg, kGroupTitle, kGroupTitles[g]);
  ClassesCopy.shown.clear();
  for (int c = 10; c <= 59; ++c)
    if (!ClassesCopy.hidden[size_t(c)]) ClassesCopy.shown.push_back(c);
  for (int box = kFirstClassBox; box <= kLastClassBox; ++box) {
    size_t k = size_t(box - kFirstClassBox);
    bool used = k < ClassesCopy.shown.size();
    tk_show_control(dlg, box, used);
    if (!used) continue;
    int c = ClassesCopy.shown[k];
    tk_set_control_text(dlg, box, ClassName(c).c_str());
    tk_set_check(dlg, box, ClassesCopy.on[size_t(c)] != 0);
  }
}

int ClassesCallback(TkWin dlg, int id) {
  if (id == 0) {
    // The copy must be filled before ShowGroup, which sets the checks from it.
    std::copy(std::begin(Preferences.prefs.ruleClasses), std::end(Preferences.prefs.ruleClasses), ClassesCopy.on.begin());
    tk_select_radio(dlg, 100, 102, 100);
    tk_show_control(dlg, kHint, false);
    ShowGroup(dlg, 0);
    return 1;
  }
  if (id == kClassesHelp) {
    AskForNextItem(dlg);
    return 1;
  }
  ServeNextItem(dlg, id);
  if (id >= 100 && id <= 102) {
    ShowGroup(dlg, id - 100);
    return 1;
  }
  if (id >= kFirstClassBox && id <= kLastClassBox) {
    size_t k = size_t(id - kFirstClassBox);
    // Recorded at each click, because the same box stands for another class once the group
    // changes.
    if (k < ClassesCopy.shown.size()) ClassesCopy.on[size_t(ClassesCopy.shown[k])] = tk_check(dlg, id) ? 1 : 0;
    return 1;
  }
  if (id == IDOK) {
    bool changed = false;
    for (int c = 10; c <= 59; ++c) {
      // The comparison has to come before the assignment. Classes that belong to no group, such as
      // 10 to 16 and 59, return from the copy unchanged.
      changed = changed || Preferences.prefs.ruleClasses[c] != ClassesCopy.on[size_t(c)];
      Preferences.prefs.ruleClasses[c] = ClassesCopy.on[size_t(c)];
    }
    if (changed) MakeCustom();
    return 0;
  }
  return id == IDCANCEL ? 0 : 1;
}

// ---- Rule dictionaries ----------------------------------------------------------------------

constexpr int kFirstDictionaryBox = 4, kDictionariesHelp = 13;

// Dictionaries 1 to 4 stand behind controls 4 to 7. Nothing is kept until OK, which reads the
// boxes and makes the style custom even if none was altered.
int DictionariesCallback(TkWin dlg, int id) {
  if (id == 0) {
    for (int d = 1; d <= 4; ++d) {
      int box = kFirstDictionaryBox + d - 1;
      // Without a name in RuleNames the box keeps the text it already has.
      if (!RuleNames.dictionaries[size_t(d)].empty())
        tk_set_control_text(dlg, box, RuleNames.dictionaries[size_t(d)].c_str());
      tk_set_check(dlg, box, Preferences.prefs.dictionaries[d] != 0);
    }
    tk_show_control(dlg, kHint, false);
    return 1;
  }
  if (id == kDictionariesHelp) {
    AskForNextItem(dlg);
    return 1;
  }
  ServeNextItem(dlg, id);
  if (id == IDOK) {
    for (int d = 1; d <= 4; ++d) Preferences.prefs.dictionaries[d] = tk_check(dlg, kFirstDictionaryBox + d - 1) ? 1 : 0;
    MakeCustom();
    return 0;
  }
  return id == IDCANCEL ? 0 : 1;
}

// ---- Screen colors ------------------------------------------------------------------------------

constexpr int kColorsTitle = 888, kColorsHelp = 11;

// A scheme number is itself the id of its radio button, 5 to 7, so it is stored without
// conversion. For the button shown at opening, color_scheme replaces a stored value outside that
// range with 6.
int ColorsCallback(TkWin dlg, int id) {
  switch (id) {
    case 0:
      tk_select_radio(dlg, 5, 7, color_scheme());
      if (Preferences.edition == 'A') tk_set_control_text(dlg, kColorsTitle, "Screen Colours");
      return 1;
    case kColorsHelp: HelpOn(WithoutAmpersand(tk_control_text(dlg, kColorsTitle))); return 1;
    case IDOK: {
      int scheme = SelectedRadio(dlg, 5, 7);
      if (scheme != Preferences.prefs.colorScheme) Preferences.changed = true;
      Preferences.prefs.colorScheme = std::uint8_t(scheme);
      tk_invalidate(Shell.task);
      return 0;
    }
    case IDCANCEL: return 0;
    default: return 1;
  }
}

// ---- Document path ------------------------------------------------------------------------------

constexpr int kExtensionField = 7, kPathField = 8, kPathHelp = 6;

// Position of the record in use at opening. Cancel loads it again, because an OK that was refused
// over the path has already loaded a record.
struct PathCopyState {
  int positionAtOpen = 0;
};
PathCopyState PathCopy;

int PathCallback(TkWin dlg, int id) {
  WordProcessorRecord& wp = Preferences.prefs.wp;
  switch (id) {
    case 0:
      PathCopy.positionAtOpen = word_processor_position(wp.format());
      tk_set_control_text(dlg, kExtensionField, std::string(wp.extension, strnlen(wp.extension, sizeof wp.extension)).c_str());
      tk_set_control_text(dlg, kPathField, Preferences.prefs.documentPath);
      return 1;
    case kPathHelp: {
      std::string topic = "set default document path ";
      // The topic ends in a letter for the position: format 204 is position 2 and gives "set
      // default document path c".
      topic += char('a' + word_processor_position(wp.format()));
      HelpOn(topic);
      return 1;
    }
    case IDOK: {
      if (!wp.supported) {
        show_message(Format1(5313, std::string(wp.name, strnlen(wp.name, sizeof wp.name))));
        return 1;
      }
      // Loading comes first because it replaces the whole record, extension included; the
      // extension typed by the user is put in afterwards.
      if (!load_word_processor(word_processor_position(wp.format()))) return 1;
      if (!set_document_path(Trimmed(tk_control_text(dlg, kPathField)))) {
        tk_select_edit(dlg, kPathField);
        return 1;
      }
      std::string ext = Trimmed(tk_control_text(dlg, kExtensionField)).substr(0, 3);
      // Cleared in full first, so that a shorter extension leaves nothing of the old one behind
      // it.
      std::memset(wp.extension, 0, sizeof wp.extension);
      std::memcpy(wp.extension, ext.data(), ext.size());
      // The record goes into the preference file at once, but the document path is written only by
      // write_preference_file, so the preferences still count as changed.
      write_word_processor_data();
      Preferences.changed = true;
      // The document chosen for the old settings is dropped.
      reset_check_files();
      Shell.inputName.clear();
      Shell.documentSelected = false;
      Shell.outputName.clear();
      Shell.outputNamed = false;
      return 0;
    }
    case IDCANCEL: load_word_processor(PathCopy.positionAtOpen); return 0;
    default: return 1;
  }
}

// Lets separators, the dot and the drive colon through, since check_dos_name passes whole paths.
// Among letters and digits only ASCII ones are accepted.
bool IsDosNameCharacter(unsigned char c) {
  return (c < 0x80 && std::isalnum(c)) || std::strchr("$%'-_@{}~!#()&`:.\\/", c) != nullptr;
}

// Keeps the separator so that a file name can be appended directly: "C:\DOC\A.TXT" gives "C:\DOC\"
// and "C:A.TXT" gives "C:". A bare name gives an empty string.
std::string DirectoryOf(const std::string& name) {
  size_t at = name.find_last_of("\\/:");
  return at == std::string::npos ? std::string() : name.substr(0, at + 1);
}

// The last four characters are compared in upper case, so "my.prf" passes.
bool HasPrfExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".PRF";
}

}  // namespace

// Gives the position of a format's record in the data file, as load_word_processor expects it. An
// unlisted format gives 0, the same as 202.
int word_processor_position(int format) {
  switch (format) {
    case 202: return 0;
    case 203: return 1;
    case 204: return 2;
    case 205: return 3;
    case 27: return 4;
    case 320: return 5;
    case 170: return 6;
    case 35: return 7;
    default: return 0;
  }
}

// Accepts only a directory with a drive letter that can be entered, and stores it with a closing
// backslash. An empty path succeeds and leaves the stored one as it is.
bool set_document_path(const std::string& path) {
  if (path.empty()) return true;
  // 30 characters, one added backslash and the ending zero make 32, the length of this field in
  // the preference file.
  if (path.size() > 30) {
    show_message(load_message(5321), path);
    return false;
  }
  if (path.size() < 2 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':') {
    show_message(load_message(5322), path);
    return false;
  }
  std::string dir = path;
  if (dir.back() != '\\') dir += '\\';
  // The directory is tested by changing to it, and the current one is restored whether or not that
  // worked.
  tk_save_dir();
  bool ok = tk_change_dir(dir);
  tk_restore_dir();
  if (!ok) {
    show_message(Format1(5312, dir));
    return false;
  }
  std::snprintf(Preferences.prefs.documentPath, sizeof Preferences.prefs.documentPath, "%s", dir.c_str());
  return true;
}

void preference_dialog(int command) {
  switch (command) {
    case 1025: RunDialog(kOptionsDialog, OptionsCallback); break;
    case 1026: RunDialog(kStylesDialog, StylesCallback); break;
    case 1027: RunDialog(kClassesDialog, ClassesCallback); break;
    case 1028: RunDialog(kDictionariesDialog, DictionariesCallback); break;
    case 1029: RunDialog(kPathDialog, PathCallback, 5326); break;
    case 1030: RunDialog(kColorsDialog, ColorsCallback); break;
    default: break;
  }
}

// The length is checked on the part after the last backslash: 8 + 1 + 3 = 12 characters pass, 13
// do not. The characters are checked over the whole path. A bad character also empties the
// caller's name, while a name that is too long is left intact.
bool check_dos_name(std::string& name) {
  size_t slash = name.find_last_of('\\');
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  if (file.size() >= 13) {
    show_message(name, load_message(5315));
    return false;
  }
  for (char c : name)
    if (!IsDosNameCharacter(static_cast<unsigned char>(c))) {
      show_message(name, load_message(5316));
      name.clear();
      return false;
    }
  return true;
}

void select_document() {
  confirm_save_document(false, false);
  stop_check(false);
  const WordProcessorRecord& wp = Preferences.prefs.wp;
  std::string ext(wp.extension, strnlen(wp.extension, sizeof wp.extension));
  tk_save_dir();
  for (;;) {
    TkFileChoice choice{Preferences.prefs.documentPath, ext.empty() ? "*" : ext, ""};
    if (tk_open_file(choice, load_message(5314).c_str()) != 2) {
      tk_restore_dir();
      return;
    }
    // The former document is dropped as soon as another is picked, before the checks. If the new
    // name is refused and the user then cancels, no document is selected.
    reset_check_files();
    Shell.inputName.clear();
    Shell.documentSelected = false;
    Shell.outputName.clear();
    Shell.outputNamed = false;
    std::string name = choice.dir + choice.name;
    if (!check_dos_name(name)) continue;
    bool writable = false;
    if (!check_document_file(name, writable)) {
      show_message(Format1(5011, name));
      continue;
    }
    // A document that cannot be written is still accepted, with a message, and writingAllowed
    // passes the fact on.
    Shell.writingAllowed = writable;
    if (!writable) show_message(Format1(5013, name));
    Shell.inputName = name;
    Shell.documentSelected = true;
    break;
  }
  Shell.checkState = -1;
  Shell.displayMode = 6;
  refresh_menus();
}

void choose_output_name() {
  const WordProcessorRecord& wp = Preferences.prefs.wp;
  std::string ext(wp.extension, strnlen(wp.extension, sizeof wp.extension));
  std::string current = Shell.outputNamed ? base_name(Shell.outputName) : std::string("Untitled");
  TkFileChoice choice{Shell.outputNamed ? DirectoryOf(Shell.outputName) : std::string(), ext.empty() ? "txt" : ext,
                      current};
  if (tk_save_file(choice, load_message(5317).c_str()) != 2) return;
  std::string dir;
  if (!tk_dir_to_path(choice.dir, dir)) {
    show_message(load_message(5318));
    return;
  }
  std::string name = dir + choice.name;
  if (!check_dos_name(name)) return;
  // Another spelling of the document, or a link to it, is the document:
  // it is checked in backup mode, never truncated as an output.
  if (!Shell.inputName.empty() && same_file(name, Shell.inputName)) {
    Shell.outputName.clear();
    Shell.outputNamed = false;
  } else {
    Shell.outputName = name;
    Shell.outputNamed = true;
  }
  Shell.displayMode = 6;
}

// A wrong extension or a file that does not open brings the choice back; a file that opens but is
// refused ends it.
void load_preferences_dialog() {
  for (;;) {
    TkFileChoice choice{DirectoryOf(Preferences.prfName), "prf", ""};
    if (tk_open_file(choice, load_message(5319).c_str()) != 2) return;
    std::string name = choice.dir + choice.name;
    if (!HasPrfExtension(name)) {
      show_message(fill_template(load_message(5381), ".PRF"), load_message(5382));
      continue;
    }
    DosFILE* f = DosFopen(name, "rb");
    if (!f) {
      show_message(Format1(5320, name));
      continue;
    }
    // Read into a copy: a file of another version or a damaged one leaves
    // the session's preferences as they are.
    PreferenceFile read{};
    int refused = read_preference_file(f, read);
    DosFclose(f);
    if (refused == 6404) {
      show_messages(6404, 6405);
      return;
    }
    if (refused) {
      show_message(load_message(refused), name);
      return;
    }
    Preferences.prefs = read;
    Preferences.prfName = name;
    Preferences.changed = Preferences.styleChanged = false;
    set_ignore_block_class();
    // An empty word-processor name in the file leads straight on to the path dialog, which loads a
    // record on OK.
    if (!read.wp.name[0]) preference_dialog(1029);
    return;
  }
}

// Copies the present file to the new name, then writes the session's values into the copy. The
// copy is needed because write_preference_file opens an existing file and rewrites only part of
// it; the rest, such as the standards and the word-processor record, comes from the old file.
void save_preferences_as() {
  TkFileChoice choice{DirectoryOf(Preferences.prfName), "prf", base_name(Preferences.prfName)};
  if (tk_save_file(choice, load_message(5323).c_str()) != 2) return;
  std::string name = choice.dir + choice.name;
  if (!check_dos_name(name)) return;
  // Saving under the current file's name, in any spelling, writes it in
  // place; a copy onto itself would empty it.
  if (!same_file(name, Preferences.prfName)) {
    int r = DosCopyFile(Preferences.prfName, name);
    if (r == 2) {
      show_message(load_message(5324), Preferences.prfName);
      return;
    }
    // Result 5 does not stop the save: the new name is taken over, and write_preference_file then
    // shows whether it can be written.
    if (r != 0 && r != 5) {
      show_message(load_message(5325), name);
      return;
    }
    Preferences.prfName = name;
    Preferences.changed = false;
  }
  // 31 characters and the ending zero fill the 32-byte field. If the question is declined the old
  // text stays, and the file is written either way.
  std::string id = Preferences.prefs.idMessage;
  if (ask_text(load_message(5307), load_message(5308), id, 31, false))
    std::snprintf(Preferences.prefs.idMessage, sizeof Preferences.prefs.idMessage, "%s", id.c_str());
  if (!write_preference_file()) show_message(load_message(6408), Preferences.prfName);
}
