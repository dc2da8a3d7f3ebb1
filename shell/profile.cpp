// The settings of the profile section "Velmora": defaults and clamps.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/profile.h"
#include "services/swapstore.h"
#include "shell/startup.h"

// Fills the global Settings from the program's profile section. ReadProfileSettings lays down
// presets through ResetSettings and then reads the keys over them, so a list that is short or
// missing leaves the remaining slots as they were preset. Numbers outside their range are
// replaced, held at a bound or skipped, depending on the key.
SettingsState Settings;

namespace {

// The default goes through the same lowering as a stored value, so "DEFAULT.STY" arrives as
// "default.sty".
void ReadLowerString(const char* key, const char* def, char* out, int size) {
  GetProfileString(kProgramSection, key, def, out, size);
  // The cast keeps characters above 127 from reaching tolower as negative values, for which it is
  // undefined.
  for (char* c = out; *c; ++c) *c = char(std::tolower(static_cast<unsigned char>(*c)));
}

// Blank- or tab-separated numbers replace the presets in order; a number
// outside 0..7 is skipped.
void ReadDraftColours() {
  // A word that is no number is stepped over and uses up no slot: "3 9 x 4" puts 3 in slot 0 and 4
  // in slot 1.
  char text[128];
  GetProfileString(kProgramSection, "DmColors", "", text, sizeof text);
  int slot = 0;
  for (char* p = text; *p && slot < kDraftColourCount;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p) {
      while (*p && *p != ' ' && *p != '\t') ++p;
      continue;
    }
    p = end;
    if (v >= 0 && v <= 7) Settings.DraftColours[slot++] = BYTE(v);
  }
}

// Up to eleven numbers in order; a value that does not fit its field is
// held at the field's nearer bound.
void ReadFrameDefaults() {
  char text[160];
  GetProfileString(kProgramSection, "FrDefs", "", text, sizeof text);
  int slot = 0;
  for (char* p = text; *p && slot < kFrameDefaultCount;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    char* end = nullptr;
    long long v = std::strtoll(p, &end, 10);
    // Unlike the colours, this list ends at the first word that is no number; the slots after it
    // keep their presets.
    if (end == p) break;
    p = end;
    // Slots 4 to 6 take 32-bit values, the others 16-bit ones: 40000 is held at 32767 in slot 0
    // but kept whole in slot 4.
    bool wide = slot >= 4 && slot <= 6;
    long long low = wide ? INT32_MIN : INT16_MIN, high = wide ? INT32_MAX : INT16_MAX;
    Settings.FrameDefaults[slot++] = std::int32_t(v < low ? low : v > high ? high : v);
  }
}

}  // namespace

void ResetSettings() {
  // Starting from a fresh state keeps values of an earlier read from surviving a key that has
  // since gone.
  Settings = SettingsState{};
  Settings.DraftColours[0] = 6;
  Settings.DraftColours[1] = 2;
  for (int i = 2; i < kDraftColourCount - 1; ++i) Settings.DraftColours[i] = 7;
  Settings.DraftColours[kDraftColourCount - 1] = 5;
}

void ReadProfileSettings() {
  ResetSettings();
  ReadDraftColours();
  Settings.DefOptions = WORD(GetProfileInt(kProgramSection, "DefOptions", 79));
  char present[8];
  // Only the presence of the key matters here, so a text cut short by the small buffer does no
  // harm.
  if (GetProfileString(kProgramSection, "DefOptions1", "", present, sizeof present) > 0) {
    Settings.DefOptions1 = WORD(GetProfileInt(kProgramSection, "DefOptions1", 2));
    constexpr WORD kUndoBits[] = {0x01, 0x02, 0x04, 0x08, 0x10};
    // The lowest set bit wins: 0x02 gives a depth of 1, and 0x0C gives 2. With none of the five
    // set, UndoDepth keeps its preset.
    for (int levels = 0; levels < 5; ++levels)
      if (Settings.DefOptions1 & kUndoBits[levels]) {
        Settings.UndoDepth = levels;
        break;
      }
  }
  constexpr WORD kTimedSave = 0x100;
  // The timed save bit stays set only together with an AutoSave entry; without one it is cleared,
  // so the option is not on without an interval.
  if (Settings.DefOptions1 & kTimedSave) {
    char minutes[16];
    if (GetProfileString(kProgramSection, "AutoSave", "", minutes, sizeof minutes) > 0)
      Settings.AutoSaveMinutes = GetProfileInt(kProgramSection, "AutoSave", 0);
    else
      Settings.DefOptions1 &= WORD(~kTimedSave);
  }
  ReadLowerString("docpath", "", Settings.DocumentPath, sizeof Settings.DocumentPath);
  ReadLowerString("defstyle", "DEFAULT.STY", Settings.DefaultTemplate, sizeof Settings.DefaultTemplate);
  ReadLowerString("stypath", "", Settings.TemplatePath, sizeof Settings.TemplatePath);
  Settings.ViewLevel = GetProfileInt(kProgramSection, "viewlevel", 91);
  // A level out of range falls back to 91 and is not held at the nearer bound: 500 becomes 91, not
  // 400.
  if (Settings.ViewLevel < 10 || Settings.ViewLevel > 400) Settings.ViewLevel = 91;
  Settings.SpoolCount = GetProfileInt(kProgramSection, "SpoolCnt", 10);
  Settings.InitialView = GetProfileInt(kProgramSection, "initview", 2);
  if (Settings.InitialView != 2 && Settings.InitialView != 3) Settings.InitialView = 3;
  Settings.Display = WORD(GetProfileInt(kProgramSection, "Display", 2062));
  Settings.DefOptions2 = WORD(GetProfileInt(kProgramSection, "DefOptions2", 8202));
  Settings.DefaultImportType = GetProfileInt(kProgramSection, "DefImpType", 2);
  Settings.PrintOptions = GetProfileInt(kProgramSection, "PrintOptions", 1);
  Settings.SearchState = 0x2000;
  ReadFrameDefaults();
  // Keys count from 1 and slots from 0, so slot 0 reads "side1" and defaults to 1.
  for (int slot = 0; slot < kIconSlotCount; ++slot) {
    char key[8];
    std::snprintf(key, sizeof key, "side%d", slot + 1);
    Settings.IconSlotValues[slot] = GetProfileInt(kProgramSection, key, slot + 1);
  }
}
