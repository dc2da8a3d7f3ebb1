// The archive unpacker of the installation disks.
//
//   pkunzip.exe [-options] archive [destination]
//
// Every member is extracted into the destination directory (default: the
// current directory) under its own file name, without the member's
// directories. Options, one letter each, in any grouping:
//   o  replace files that exist already (without it they are kept)
//   j  the extracted files keep the times stored in the archive
//   J  the extracted files get the time of extraction
//   R  take the members of every directory of the archive (without it
//      only the members at the archive's top level)
// An archive holding a member that could land outside the destination
// (an absolute name, a drive, "..") or a link or device is refused whole,
// before anything is written. Exit code 0 on success.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum ExitCode { kOk = 0, kMemberFailed = 1, kUsage = 2, kBadArchive = 3, kBadDestination = 4 };

struct Options {
  bool overwrite = false;
  bool extractionTime = false;
  bool allDirectories = false;
  std::string archive;
  std::string destination = ".";
};

struct Member {
  zip_uint64_t index;
  std::string fileName;  // the name without its directories
  mode_t mode;
  time_t mtime;
  zip_uint64_t size;
};

void Say(const char* what, std::string_view name) {
  std::fprintf(stderr, "pkunzip: %s: %.*s\n", what, int(name.size()), name.data());
}

bool ParseArguments(int argc, char** argv, Options& opt) {
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a.size() > 1 && a[0] == '-') {
      for (char c : a.substr(1)) {
        switch (c) {
          case 'o':
            opt.overwrite = true;
            break;
          case 'j':
            opt.extractionTime = false;
            break;
          case 'J':
            opt.extractionTime = true;
            break;
          case 'R':
            opt.allDirectories = true;
            break;
          default:
            std::fprintf(stderr, "pkunzip: unknown option '%c'\n", c);
            return false;
        }
      }
    } else {
      names.emplace_back(a);
    }
  }
  if (names.empty() || names.size() > 2) return false;
  opt.archive = names[0];
  if (names.size() == 2) opt.destination = names[1];
  return true;
}

// A member name is taken apart at '/' and '\' alike: archives made on DOS
// use the latter.
bool SplitMemberName(std::string_view name, std::vector<std::string_view>& parts) {
  parts.clear();
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  std::size_t i = 0;
  while (i <= name.size()) {
    std::size_t j = name.find_first_of("/\\", i);
    if (j == std::string_view::npos) j = name.size();
    std::string_view part = name.substr(i, j - i);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    i = j + 1;
  }
  return true;
}

// Looks at every member before anything is written; false refuses the
// archive.
bool ListMembers(zip_t* za, const Options& opt, std::vector<Member>& members) {
  zip_int64_t count = zip_get_num_entries(za, 0);
  std::vector<std::string_view> parts;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
      Say("unreadable member in", opt.archive);
      return false;
    }
    std::string_view name = st.name;
    if (std::memchr(st.name, '\0', name.size()) != nullptr || !SplitMemberName(name, parts)) {
      Say("refused, a member would land outside the destination", name);
      return false;
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attributes);
    mode_t mode = 0644;
    bool directory = name.back() == '/' || name.back() == '\\';
    if (opsys == ZIP_OPSYS_UNIX && (attributes >> 16) != 0) {
      mode_t unixMode = mode_t(attributes >> 16);
      if (S_ISDIR(unixMode))
        directory = true;
      else if (!S_ISREG(unixMode) && (unixMode & S_IFMT) != 0) {
        Say("refused, a member is a link or a device", name);
        return false;
      }
      mode = unixMode & 0777;
    }
    if (directory || parts.empty()) continue;
    if (parts.size() > 1 && !opt.allDirectories) continue;
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      Say("refused, an encrypted member", name);
      return false;
    }
    members.push_back({zip_uint64_t(i), std::string(parts.back()), mode,
                       (st.valid & ZIP_STAT_MTIME) ? st.mtime : time(nullptr), st.size});
  }
  return true;
}

// Writes one member into a new private file of the destination and gives
// it its name only when complete: a failure leaves no partial file, and a
// link standing at the name is replaced, never followed.
bool Extract(zip_t* za, const Member& m, const Options& opt, mode_t umaskBits) {
  std::string final = opt.destination + "/" + m.fileName;
  struct stat existing;
  if (lstat(final.c_str(), &existing) == 0) {
    if (!opt.overwrite) {
      Say("exists, kept", final);
      return true;
    }
    if (S_ISDIR(existing.st_mode)) {
      Say("a directory stands at", final);
      return false;
    }
  }
  std::string temp = opt.destination + "/.pkunzip-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    Say("cannot write into", opt.destination);
    return false;
  }
  bool ok = true;
  zip_file_t* zf = zip_fopen_index(za, m.index, 0);
  if (!zf) ok = false;
  zip_uint64_t total = 0;
  char buf[0x4000];
  while (ok) {
    zip_int64_t n = zip_fread(zf, buf, sizeof buf);
    if (n < 0) ok = false;  // also a checksum that does not agree
    if (n <= 0) break;
    total += zip_uint64_t(n);
    for (zip_int64_t done = 0; ok && done < n;) {
      ssize_t w = write(fd, buf + done, std::size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0)
        ok = false;
      else
        done += w;
    }
  }
  if (zf) zip_fclose(zf);
  if (ok && total != m.size) ok = false;
  if (ok) ok = fchmod(fd, m.mode & ~umaskBits) == 0;
  if (ok && !opt.extractionTime) {
    struct timespec times[2] = {{m.mtime, 0}, {m.mtime, 0}};
    futimens(fd, times);
  }
  if (close(fd) != 0) ok = false;
  if (ok) {
    ok = opt.overwrite ? rename(temp.c_str(), final.c_str()) == 0 : link(temp.c_str(), final.c_str()) == 0;
    if (!ok && !opt.overwrite && errno == EEXIST) {
      Say("exists, kept", final);
      ok = true;
    }
  }
  if (!ok) Say("cannot extract", m.fileName);
  unlink(temp.c_str());  // after a rename nothing is left under the name
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseArguments(argc, argv, opt)) {
    std::fprintf(stderr, "usage: pkunzip.exe [-oJjR] archive [destination]\n");
    return kUsage;
  }
  struct stat dst;
  if (stat(opt.destination.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) {
    Say("no such directory", opt.destination);
    return kBadDestination;
  }
  int error = 0;
  zip_t* za = zip_open(opt.archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!za) {
    Say("cannot read the archive", opt.archive);
    return kBadArchive;
  }
  std::vector<Member> members;
  if (!ListMembers(za, opt, members)) {
    zip_discard(za);
    return kBadArchive;
  }
  mode_t umaskBits = umask(0);
  umask(umaskBits);
  int rc = kOk;
  for (const Member& m : members) {
    if (!Extract(za, m, opt, umaskBits)) rc = kMemberFailed;
  }
  zip_discard(za);
  return rc;
}
