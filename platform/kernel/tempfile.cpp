// Temporary files: the TEMP directory, or else a private directory of the
// user checked before use, and unique names made there.
#include "platform/tempfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/dosfile.h"

namespace {

// Chooses a directory for temporary files and makes unique names in it. DosTempDirectory takes
// TEMP when it is set and otherwise the user's own directory; GetTempFileName and GetTempDrive
// build on it, while DosMktemp fills in a caller's template. Failures are left in the DOS last
// error. This counter carries on between calls, and 0 means it has yet to be seeded.
UINT g_nextUnique = 0;

int Fail(int error) {
  DosSetLastError(error);
  return error;
}

// $TMPDIR/vlmtemp-<uid>: private to the user, checked rather than trusted,
// since another user may have made a directory of that name first.
int UserTempDirectory(std::string& dosDir) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string host = base + "/vlmtemp-" + std::to_string(geteuid());
  // An existing directory is accepted here only because the check below decides whether it may be
  // used.
  if (mkdir(host.c_str(), 0700) != 0 && errno != EEXIST) return DosErrorFromErrno(errno, host);
  struct stat st;
  // lstat does not follow a symbolic link, so a link fails the directory test. Mode 0750 fails
  // too, as 0750 & 077 is 050.
  if (lstat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
    return DOS_ACCESS_DENIED;
  return HostToDos(host, dosDir);
}

bool GoodPrefixCharacter(unsigned char c) {
  // Testing against the blank first also excludes zero, which strchr would find as the list's
  // terminator.
  return c > ' ' && !std::strchr("\\/:.*?<>|\"+=;,[]", c);
}

}  // namespace

int DosTempDirectory(std::string& dosDir) {
  const char* temp = std::getenv("TEMP");
  if (!temp || !*temp) return UserTempDirectory(dosDir);
  std::string value = temp;
  std::string dos;
  if (value[0] == '/') {
    if (int rc = HostToDos(value, dos)) return rc;
  } else {
    if (int rc = DosFullPath(value, dos)) return rc;
  }
  // A TEMP that is set but unusable is an error; there is no fall back to the private directory.
  if (!DosIsDirectory(dos)) return DOS_PATH_NOT_FOUND;
  dosDir = dos;
  return DOS_OK;
}

UINT GetTempFileName(BYTE driveLetter, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
  if (!tempFileName) return Fail(DOS_BAD_NAME), 0;
  tempFileName[0] = 0;
  std::string dir;
  if (driveLetter & TF_FORCEDRIVE) {
    char letter = char(driveLetter & 0x7F);
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return Fail(DOS_INVALID_DRIVE), 0;
    // Drives are numbered from 1 here: 'C' gives 3.
    if (int rc = DosGetCurrentDirectory(letter - 'A' + 1, dir)) return Fail(rc), 0;
  } else if (int rc = DosTempDirectory(dir)) {
    return Fail(rc), 0;
  }
  std::string pre;
  for (const char* p = prefix ? prefix : ""; *p && pre.size() < 3; ++p) {
    if (!GoodPrefixCharacter(static_cast<unsigned char>(*p))) return Fail(DOS_BAD_NAME), 0;
    pre += *p;
  }
  if (dir.back() != '\\') dir += '\\';
  dir += '~';
  dir += pre;
  auto form = [&](UINT number) {
    char hex[16];
    // Four hex digits, so "~", a prefix of up to three characters and the number fill at most
    // eight: prefix "ab" and 0x1F give ~ab001F.TMP.
    std::snprintf(hex, sizeof hex, "%04X.TMP", number & 0xFFFF);
    return dir + hex;
  };
  // Every number gives the same length, so one check covers all names before any file is made.
  if (int(form(0).size()) >= kTempNameMax) return Fail(DOS_BAD_NAME), 0;

  // With a number from the caller only the name is built; no file is made or looked for.
  if (unique != 0) {
    std::string name = form(unique);
    std::memcpy(tempFileName, name.c_str(), name.size() + 1);
    DosSetLastError(DOS_OK);
    return unique;
  }
  if (g_nextUnique == 0) g_nextUnique = UINT((std::time(nullptr) ^ (getpid() << 4)) & 0xFFFF);
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    UINT number = g_nextUnique;
    g_nextUnique = UINT((g_nextUnique + 1) & 0xFFFF);
    // Zero is skipped because returning it would mean failure.
    if (number == 0) continue;
    std::string name = form(number);
    // Exclusive creation tests and claims the name in one step; a name already taken moves on to
    // the next number, and other errors end the search.
    HFILE h = DosOpen(name, OF_READWRITE | DOS_OPEN_CREATE | DOS_OPEN_EXCLUSIVE | DOS_OPEN_PRIVATE);
    if (h == HFILE_ERROR) {
      if (DosGetLastError() == DOS_FILE_EXISTS) continue;
      return 0;
    }
    if (_lclose(h) == HFILE_ERROR) {
      DosDelete(name);
      return 0;
    }
    std::memcpy(tempFileName, name.c_str(), name.size() + 1);
    return number;
  }
  return Fail(DOS_CANNOT_MAKE), 0;
}

BYTE GetTempDrive(char) {
  std::string dir;
  if (DosTempDirectory(dir) == DOS_OK) return BYTE(dir[0]);
  return BYTE('A' + DosGetCurrentDrive());
}

char* DosMktemp(char* templ) {
  if (!templ) return nullptr;
  std::size_t n = std::strlen(templ);
  if (n < 6 || int(n) > kDosPathMax || std::strcmp(templ + n - 6, "XXXXXX") != 0) {
    DosSetLastError(DOS_BAD_NAME);
    return nullptr;
  }
  std::string full;
  // Only checks that the template forms a valid path; the caller's own spelling is kept.
  if (int rc = DosFullPath(templ, full)) {
    DosSetLastError(rc);
    return nullptr;
  }
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  static unsigned long next = 0;
  if (next == 0) next = (unsigned long)(getpid()) * 7919ul + (unsigned long)(std::time(nullptr));
  for (int tries = 0; tries < 10000; ++tries) {
    unsigned long v = next++;
    for (int i = 0; i < 6; ++i) {
      // Base 36, filled from the right: 37 gives "000011".
      templ[n - 1 - i] = kDigits[v % 36];
      v /= 36;
    }
    if (!DosExists(templ)) {
      DosSetLastError(DOS_OK);
      return templ;
    }
  }
  // Puts the template back, so the caller can pass it again.
  std::memcpy(templ + n - 6, "XXXXXX", 6);
  DosSetLastError(DOS_CANNOT_MAKE);
  return nullptr;
}
