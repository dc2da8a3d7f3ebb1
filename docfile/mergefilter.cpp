// Merge data through a filter library: the library an "application%d"
// entry names, called by the exported names OPENIMPORTFILTER,
// GetFilterToken and CloseImportFilter, its import sequences read a byte
// at a time into records. The filter is untrusted: every count it gives
// is bounded by its token, a record by its 2048 bytes with room kept for
// the codes that close it, a filter that never ends its data is taken to
// have failed, and it runs in the filter host, so that its crash ends
// only the host.
#include <cstdio>
#include <cstring>

#include "docfile/attributeword.h"
#include "docfile/filterimport.h"
#include "docfile/mergedata.h"
#include "engine/codes.h"
#include "engine/errors.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "services/launcher.h"
#include "services/messages.h"
#include "services/swapstore.h"

namespace {

constexpr const char* kApplicationKeyFormat = "application%d";
constexpr int kApplicationKeysMax = 99;
constexpr const char* kEntryOpen = "OPENIMPORTFILTER";
constexpr const char* kEntryToken = "GetFilterToken";
constexpr const char* kEntryClose = "CloseImportFilter";
constexpr WORD kHelpCannotLoad = 1105;
constexpr WORD kHelpMergeFilter = 1101;
constexpr WORD kHelpFilterFailed = 1105;
// A bare DOS file name: 8 characters, a dot and 3.
constexpr std::size_t kLibraryNameMax = 12;

// Token kinds.
constexpr WORD kTokenData = 1;
constexpr WORD kTokenEnd = 3;
constexpr WORD kTokenError = 4;
// Asked this often in a row without data, a filter has failed.
constexpr int kIdleTokensMax = 1000;

// Room for the toggles that switch every attribute off.
constexpr std::size_t kClosingRoom = 2 * std::size(kAttributeBits);

void Tell(WORD id, const char* argument, WORD style, WORD help) {
  char text[kMessageBufferBytes];
  FormatResString(id, text, argument);
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), style, help);
}

std::string Trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// A library may only be named, never placed: no drive or directory.
bool IsBareLibraryName(const std::string& name) {
  return !name.empty() && name.size() <= kLibraryNameMax && name.find_first_of(":\\/") == std::string::npos;
}

// The record being built: the fields, each ended by 0, in at most 2048
// bytes.
struct RecordBuilder {
  FilterReader& reader;
  std::size_t used = 0;
  std::string field;

  // Whether n more bytes fit with the toggles that close the field and
  // its 0.
  bool Fits(std::size_t n) const {
    std::size_t closing = 0;
    for (const AttributeBit& a : kAttributeBits)
      if (reader.attributes & a.bit) closing += 2;
    return used + field.size() + n + closing + 1 <= kFilterRecordBytes;
  }
  void Toggles(WORD word) {
    WORD& now = reader.attributes;
    if (word == now) return;
    for (const AttributeBit& a : kAttributeBits) {
      bool was = now & a.bit;
      if ((word & a.bit) && !was) word = WORD(word & ~a.clears);
      if (bool(word & a.bit) != was) {
        field += char(kToggleCode);
        field += char(was ? a.code | kToggleOff : a.code);
      }
    }
    now = word;
  }
  void EndField() {
    Toggles(0);
    used += field.size() + 1;
    reader.fields.push_back(std::move(field));
    field.clear();
  }
};

// The next token into reader.token; false at the end of the data.
bool FetchFilterToken(FilterReader& reader) {
  reader.token.clear();
  reader.at = 0;
  if (reader.ended) return false;
  for (int idle = 0; idle < kIdleTokensMax; ++idle) {
    WORD kind = FilterReaderNext(reader.filter);
    if (kind == kTokenEnd || kind == kTokenError || reader.filter.crashed) {
      reader.ended = true;
      reader.failed = kind == kTokenError || reader.filter.crashed;
      return false;
    }
    if (kind != kTokenData) continue;
    BYTE* block = static_cast<BYTE*>(GlobalLock(reader.buffer));
    if (!block) break;
    // A 0 where a code is due ends the token; the bytes a code takes may
    // be 0 (an attribute word), so the whole block is kept.
    block[kFilterBlockBytes - 1] = 0;
    reader.token.assign(block, block + kFilterBlockBytes);
    GlobalUnlock(reader.buffer);
    if (reader.token[0]) return true;
  }
  reader.ended = true;
  reader.failed = true;
  return false;
}

// The byte at the read position, fetching the next token at a token's
// end; 0 at the end of the data.
BYTE PeekFilterByte(FilterReader& reader) {
  while (reader.at >= reader.token.size() || reader.token[reader.at] == 0)
    if (!FetchFilterToken(reader)) return 0;
  return reader.token[reader.at];
}

// The n bytes after the code byte, within the block; missing ones are 0.
std::size_t Skip(FilterReader& reader, std::size_t n) {
  std::size_t room = reader.token.size() - reader.at;
  std::size_t step = n < room ? n : room;
  reader.at += step;
  return step;
}

BYTE TokenByte(FilterReader& reader) { return reader.at < reader.token.size() ? reader.token[reader.at++] : 0; }

WORD TokenWord(FilterReader& reader) {
  BYTE lo = TokenByte(reader);
  return WORD(lo | TokenByte(reader) << 8);
}

// One code or character at the read position into the record. False
// when the record is full: the byte stays for the next record.
bool TakeFilterByte(FilterReader& reader, RecordBuilder& r, bool* recordEnded) {
  BYTE c = reader.token[reader.at];
  auto append = [&](std::initializer_list<BYTE> bytes) {
    if (!r.Fits(bytes.size())) return false;
    for (BYTE b : bytes) r.field += char(b);
    return true;
  };
  switch (c) {
    case 2:
    case 9:
      if (!r.Fits(0)) return false;
      ++reader.at;
      r.EndField();
      *recordEnded = c == 2;
      return true;
    case 5: {
      // The change and the closing toggles after it.
      if (!r.Fits(2 * kClosingRoom)) return false;
      ++reader.at;
      r.Toggles(TokenWord(reader));
      return true;
    }
    case 6: {
      if (!r.Fits(5)) return false;
      ++reader.at;
      BYTE style = TokenByte(reader);
      return append({kFieldCode, 'D', style >= 32 ? style : BYTE('1'), ' ', ' '});
    }
    case 7:
      if (!append({kBracketOpen, 'P', '1', '0', ',', '0', ',', kBracketClose})) return false;
      ++reader.at;
      return true;
    case 12: {
      if (!r.Fits(5)) return false;
      ++reader.at;
      BYTE with = TokenByte(reader);
      return append({kFieldCode, 'O', BYTE(with >= 32 ? '+' : '-'), with >= 32 ? with : BYTE(' '), 0});
    }
    case 4: ++reader.at; Skip(reader, 2); return true;
    case 8:
    case 13: ++reader.at; Skip(reader, 5); return true;
    case 10:
    case 15: ++reader.at; Skip(reader, 1); return true;
    case 14: ++reader.at; Skip(reader, 3); return true;
    case 11: {
      ++reader.at;
      Skip(reader, TokenWord(reader));
      return true;
    }
    case 16: {
      // Flag, count, and the count's bytes of the field's text.
      ++reader.at;
      TokenByte(reader);
      Skip(reader, TokenWord(reader));
      return true;
    }
    case 1:
      // Ends the record; a control byte in the text would be no code.
      if (!append({' '})) return false;
      ++reader.at;
      r.EndField();
      *recordEnded = true;
      return true;
    default:
      if (c >= 21 && c < 32) c = ' ';
      if (c < 21) {
        ++reader.at;
        return true;
      }
      if (!append({c})) return false;
      ++reader.at;
      return true;
  }
}

}  // namespace

bool FindFilterApplication(const char* application, std::string& library) {
  for (int n = 1; n <= kApplicationKeysMax; ++n) {
    char key[24];
    std::snprintf(key, sizeof key, kApplicationKeyFormat, n);
    char value[256] = "";
    int got = GetProfileString(kProgramSection, key, "\x01", value, sizeof value);
    if (got == 0 || std::strcmp(value, "\x01") == 0) break;
    // A value cut by the buffer could name another library: passed over.
    if (got >= int(sizeof value) - 1) continue;
    std::vector<std::string> parts;
    std::string s = value;
    for (std::size_t at = 0;;) {
      std::size_t comma = s.find(',', at);
      parts.push_back(Trimmed(s.substr(at, comma == std::string::npos ? std::string::npos : comma - at)));
      if (comma == std::string::npos || parts.size() == 4) break;
      at = comma + 1;
    }
    if (parts.size() < 4 || lstrcmpi(parts[0].c_str(), application) != 0) continue;
    if (parts[1] != "X" && parts[1] != "x") continue;
    if (!IsBareLibraryName(parts[3])) continue;
    library = parts[3];
    return true;
  }
  return false;
}

std::unique_ptr<FilterReader> OpenFilterDataSource(const char* application, const char* dataFile, int mode,
                                                   WORD* status) {
  *status = 0;
  std::string name;
  if (!FindFilterApplication(application, name)) {
    Tell(kMsgMergeFilterMissing, application, kMbIconExclamation, kHelpMergeFilter);
    return nullptr;
  }
  HGLOBAL buffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kFilterBlockBytes);
  if (!buffer) {
    *status = 1;  // told as the lack of memory it is
    return nullptr;
  }
  auto reader = std::make_unique<FilterReader>();
  // A library without the three entries is no merge filter: told as one
  // that does not load, not as the lack of memory a missing entry would
  // otherwise report.
  constexpr FilterEntry kEntries[3] = {{0, kEntryOpen}, {0, kEntryToken}, {0, kEntryClose}};
  if (!LoadFilterModule(reader->filter, ProgramDirectoryLibrary(name.c_str()).c_str(), kEntries, buffer)) {
    GlobalFree(buffer);
    Tell(kMsgCannotLoadLibrary, application, kMbIconExclamation, kHelpCannotLoad);
    return nullptr;
  }
  *status = 1;
  reader->buffer = buffer;
  reader->namesOnly = mode == 1;
  reader->application = application;
  if (mode != 1) {
    BYTE* block = static_cast<BYTE*>(GlobalLock(buffer));
    if (!block) {
      CloseFilterDataSource(*reader);
      return nullptr;
    }
    block[0] = 2;
    block[1] = 1;
    block[2] = 0;
    GlobalUnlock(buffer);
    WORD window = WORD(App.FrameWindow);
    *status = FilterReaderOpen(reader->filter, dataFile, &window);
    if (reader->filter.crashed) Tell(kMsgMergeFilterCrashed, application, kMbIconExclamation, kHelpFilterFailed);
    if (*status != 0) {
      // Never opened: not closed either.
      DropFilterModule(reader->filter);
      GlobalFree(buffer);
      reader->buffer = 0;
      return nullptr;
    }
  }
  *status = 0;
  return reader;
}

int ReadFilterRecord(FilterReader& reader) {
  reader.fields.clear();
  if (reader.namesOnly) return -1;
  reader.requested = true;
  if (PeekFilterByte(reader) == 0) {
    if (reader.failed) {
      reader.failed = false;
      reader.stoppedShort = true;
      Tell(reader.filter.crashed ? kMsgMergeFilterCrashed : kMsgMergeFilterFailed, reader.application.c_str(),
           kMbIconExclamation, kHelpFilterFailed);
    }
    return -1;
  }
  reader.attributes = 0;
  RecordBuilder r{reader, 0, {}};
  bool recordEnded = false;
  while (!recordEnded && PeekFilterByte(reader) != 0)
    if (!TakeFilterByte(reader, r, &recordEnded)) break;
  if (!recordEnded) r.EndField();
  return 0;
}

int GetFilterField(FilterReader& reader, int index, const char** text, int* length) {
  *text = "";
  *length = 0;
  if (!reader.requested) return 0;
  if (index >= 0 && std::size_t(index) < reader.fields.size()) {
    *text = reader.fields[std::size_t(index)].data();
    *length = int(reader.fields[std::size_t(index)].size());
  }
  return 1;
}

void CloseFilterDataSource(FilterReader& reader) {
  if (reader.namesOnly)
    DropFilterModule(reader.filter);
  else
    FreeFilterModule(reader.filter);
  if (reader.buffer) GlobalFree(reader.buffer);
  reader.buffer = 0;
}
