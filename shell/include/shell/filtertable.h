// The filter table: the text and graphics filters of the program section's
// vlmfilterNN keys and the picture types of [VLMVISD], read again each time
// a command needs them. Import, Export and Import Graphics offer its
// entries by type letter; merge data reads its 'X' entries.
#pragma once

#include <vector>

#include "platform/types.h"

// Type letters.
constexpr char kFilterText = 'T';         // import and export
constexpr char kFilterImportOnly = 'X';   // import only
constexpr char kFilterPictureType = 'I';  // a picture type of [VLMVISD]

struct FilterEntry {
  char name[25] = "";  // at most 24 characters shown in the type list
  char type = 0;
  char extension[5] = "";  // with its dot
  char library[13] = "";   // a bare DOS file name
  char directory[79] = "";  // remembered directory, "" none
  // The NN of its vlmfilterNN key (the entry counter for a picture type):
  // 16 bits, so that a rewrite never reaches another filter's key.
  WORD number = 0;
};

struct FilterTableState {
  std::vector<FilterEntry> entries;
};
extern FilterTableState FilterTable;

constexpr WORD kStrFilterKey = 1;          // "vlmfilter%02d"
constexpr WORD kStrPictureSection = 27;    // "VLMVISD"
constexpr WORD kStrNonImportable = 690;    // "VISDNonImportable"
constexpr WORD kStrStoreGraphicKey = 826;  // "DefImpStore"

// Builds the table afresh: the filters up to the first missing key number
// (a type beginning with '?' skipped, its number used), then the picture
// types whose library "VISDNonImportable" does not list. A definition
// whose fields do not fit (extension over 4, library over 12 or not a bare
// name) is skipped; a later entry of a name already present is too.
// The number of entries.
int BuildFilterTable();
void FreeFilterTable();
// One vlmfilterNN value into *entry; false when it is not a usable entry.
bool ParseFilterEntry(const char* value, WORD number, FilterEntry* entry);
// 0 when a and b are equal without regard to case.
int CompareNoCase(const char* a, const char* b);
// The index of the entry named name (case ignored), -1 none.
int FindFilterEntry(const char* name);
// Whether the command (kCmdImport, kCmdExport, kCmdImportGraphics) offers
// the entry.
bool FilterOffered(const FilterEntry& entry, WORD command);
bool IsGraphicsFilter(const FilterEntry& entry);
// The remembered index made one of the table: kept when 0 <= index <
// entries, else 1 when there are two or more entries, else 0.
int ValidFilterIndex(int index, int entries);
// Rewrites the entry's vlmfilterNN key with directory remembered.
bool StoreFilterDirectory(FilterEntry& entry, const char* directory);
