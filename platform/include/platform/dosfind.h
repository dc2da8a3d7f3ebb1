// Directory search: find first / find next over DOS names with DOS
// wildcards and attributes.
#pragma once

#include <string>

#include "platform/dosfile.h"
#include "platform/types.h"

// The record a search fills, with the fields of DOS's search record in
// their order (naturally aligned): the reserved bytes carry the search's
// state between calls.
struct DosFindData {
  BYTE reserved[21];
  BYTE attrib;     // DOS_ATTR_* of the entry found
  WORD wr_time;    // DOS packed time and date of the last write
  WORD wr_date;
  DWORD size;      // 0xFFFFFFFF for a file over 4 GB
  char name[13];   // the name as found, OEM, zero-ended
};
static_assert(sizeof(DosFindData) == 48);

// Starts a search for pattern (a DOS name whose last component may hold
// '*' and '?'). Returns DOS_OK with the first entry, DOS_NO_MORE_FILES
// when nothing matches, DOS_PATH_NOT_FOUND when the directory does not
// exist, DOS_INVALID_DRIVE or DOS_BAD_NAME.
//
// Matching is that of DOS 8.3 names, without regard to case: name and
// pattern are split at their last dot; in each half '?' matches one
// character or the end of the half, '*' matches the rest of the half (what
// follows it is ignored). A pattern without a dot matches names without
// an extension; "*.*" matches every name.
//
// Entries: normal, read-only and archive files always; hidden, system and
// directory entries only when attributes asks for them ("." and ".." are
// directories of every directory but a drive's root); DOS_ATTR_VOLUME
// alone finds nothing. Names that have no OEM spelling or are longer than
// 12 characters are skipped, never cut. Entries come sorted by name.
int DosFindFirst(const std::string& pattern, WORD attributes, DosFindData* data);
// The next entry: DOS_OK, or DOS_NO_MORE_FILES at the end (the search is
// then closed) and for a search taken back; DOS_INVALID_HANDLE for a
// record that DosFindFirst never filled.
int DosFindNext(DosFindData* data);
// Ends a search before its end; harmless on a finished one. A search left
// open is taken back when enough newer ones have been started.
void DosFindClose(DosFindData* data);

// The wildcard rule of DosFindFirst for one name (both OEM).
bool DosMatchPattern(const std::string& pattern, const std::string& name);
