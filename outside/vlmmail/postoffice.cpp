// The post office's files: the user list, Maildir delivery through tmp
// and new, the letters read back and their MIME parts taken apart.
#include "vlmmail/postoffice.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace postoffice {

namespace {

// Turns letters into MIME files in the users' Maildirs and reads them back. Deliver finds the
// recipients in the user list, checks mailboxes, attachments and quotas, composes the text once
// and then has WriteLetter put it into each box. Letters goes the other way: it lists new and cur,
// reads each file whole and lets ParseLetter take it apart. Apart from the counter in UniqueName
// nothing is kept between calls, so changes on disk show at the next call. Mailbox paths are
// joined from the office and a name that should come from FindUser, whose results hold no '/' or
// '.'.
constexpr char kUserList[] = "USERS";
constexpr char kQuotaFile[] = "maildirsize";
// A mailbox is accepted when all three exist; nothing here creates them.
constexpr const char* kMaildirParts[] = {"tmp", "new", "cur"};

// lstat does not follow links, so a link to a directory is not taken for one.
bool IsDirectory(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A regular file's whole text, never through a link and never waiting on
// a FIFO; false when it is none or passes the limit.
bool ReadRegularFile(const std::string& path, std::string* out) {
  // O_NONBLOCK lets the open of a FIFO return at once instead of waiting for a writer; the
  // regular-file test then turns it away. When the open itself fails, *out is left as it was.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  // Asks about the open descriptor, so the answer is about the very file read below.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::uintmax_t(st.st_size) <= kLetterMax;
  out->clear();
  char buffer[16384];
  while (ok) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out->append(buffer, std::size_t(n));
    // The file may have grown since its size was taken, so the limit is tested again while
    // reading. After a failure *out may hold part of the text.
    if (out->size() > kLetterMax) ok = false;
  }
  close(fd);
  return ok;
}

// A name becomes a directory name under the office, so neither '/' nor '.' may occur in it.
bool ValidUserName(const std::string& name) {
  if (name.empty() || name.size() > kUserNameMax) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

bool SameName(const std::string& a, const std::string& b) {
  // The casts matter: toupper is undefined for a negative char, which a letter above 127 can be.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

std::string Mailbox(const std::string& office, const std::string& user) { return office + "/" + user; }

// Something absent, the box or one of its parts, is NoMailbox; a wrong kind of entry or another
// error is NotAMailbox. A link counts as the wrong kind, even if it leads to a directory.
Status CheckMailbox(const std::string& box) {
  struct stat st{};
  if (lstat(box.c_str(), &st) != 0) return errno == ENOENT ? Status::NoMailbox : Status::NotAMailbox;
  if (!S_ISDIR(st.st_mode)) return Status::NotAMailbox;
  for (const char* part : kMaildirParts) {
    std::string sub = box + "/" + part;
    if (lstat(sub.c_str(), &st) != 0) return errno == ENOENT ? Status::NoMailbox : Status::NotAMailbox;
    if (!S_ISDIR(st.st_mode)) return Status::NotAMailbox;
  }
  return Status::Ok;
}

// The regular files of a directory, by name.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    // Leaves out "." and ".." along with hidden files.
    if (e->d_name[0] == '.') continue;
    struct stat st{};
    std::string path = dir + "/" + e->d_name;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(e->d_name);
  }
  closedir(d);
  // readdir has no fixed order. Names from UniqueName start with the time in seconds, so sorting
  // puts older letters first.
  std::sort(names.begin(), names.end());
  return names;
}

// Letters still under tmp are not counted. A file that vanishes between the listing and lstat adds
// nothing.
std::uintmax_t MailboxBytes(const std::string& box) {
  std::uintmax_t total = 0;
  for (const char* part : {"new", "cur"})
    for (const std::string& name : FilesIn(box + "/" + part)) {
      struct stat st{};
      if (lstat((box + "/" + part + "/" + name).c_str(), &st) == 0) total += std::uintmax_t(st.st_size);
    }
  return total;
}

// The byte quota of a Maildir's size file ("10000S" or "10000S,20C" on its
// first line); 0 when it sets none.
std::uintmax_t QuotaBytes(const std::string& box) {
  std::string text;
  if (!ReadRegularFile(box + "/" + kQuotaFile, &text)) return 0;
  text = text.substr(0, text.find('\n'));
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    std::string token = text.substr(at, end - at);
    // Fewer than 20 characters leave at most 18 digits before the S, so stoull cannot overflow.
    // For "20C,10000S" the first token fails on its last letter and the second gives 10000.
    if (token.size() > 1 && token.size() < 20 && token.back() == 'S' &&
        std::all_of(token.begin(), token.end() - 1, [](char c) { return c >= '0' && c <= '9'; }))
      return std::stoull(token.substr(0, token.size() - 1));
    at = end + 1;
  }
  return 0;
}

// A name no other delivery takes: time, microseconds, process, a count
// and the host, as Maildir asks.
std::string UniqueName() {
  // Keeps names apart when one process makes two within the same microsecond.
  static unsigned counter = 0;
  timeval now{};
  gettimeofday(&now, nullptr);
  char host[64] = "localhost";
  gethostname(host, sizeof host - 1);
  // gethostname need not write a NUL when it cuts a long name.
  host[sizeof host - 1] = 0;
  // A '/' would split the path, and a ':' would be taken for the start of the Maildir flags, where
  // MarkSeen and SaveAttachments cut the name.
  for (char* c = host; *c; ++c)
    if (*c == '/' || *c == ':') *c = '_';
  char name[160];
  std::snprintf(name, sizeof name, "%lld.M%06ldP%dQ%u.%s", static_cast<long long>(now.tv_sec),
                static_cast<long>(now.tv_usec), static_cast<int>(getpid()), ++counter, host);
  return name;
}

std::string DateNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S %z", &tm);
  return text;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Lines(const std::string& data) {
  std::string out;
  std::size_t column = 0;
  // Three bytes fill 24 bits, written as four characters of six bits; missing bytes count as zero
  // and show as '='. "Ma" gives v = 0x4D6100 and so "TWE=".
  for (std::size_t i = 0; i < data.size(); i += 3) {
    unsigned v = unsigned(static_cast<unsigned char>(data[i])) << 16;
    if (i + 1 < data.size()) v |= unsigned(static_cast<unsigned char>(data[i + 1])) << 8;
    if (i + 2 < data.size()) v |= unsigned(static_cast<unsigned char>(data[i + 2]));
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < data.size() ? kBase64[(v >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kBase64[v & 63] : '=';
    column += 4;
    // Characters come in fours, so a line is full at exactly 76, after 19 groups. A last short
    // line gets its break below, and empty data gives no line at all.
    if (column >= 76) {
      out += '\n';
      column = 0;
    }
  }
  if (column) out += '\n';
  return out;
}

std::string Base64Decode(const std::string& text) {
  std::string out;
  unsigned v = 0;
  int bits = 0;
  for (char c : text) {
    // strchr also finds the terminating NUL, so a zero byte must be kept out of the search.
    const char* at = c ? std::strchr(kBase64, c) : nullptr;
    if (c == '=') break;
    // Line breaks and other characters outside the alphabet are skipped.
    if (!at) continue;
    v = (v << 6) | unsigned(at - kBase64);
    bits += 6;
    // Emits a byte once eight bits are waiting. For "TWE=" the count runs 6, 12 (out 'M', 4 left),
    // 10 (out 'a', 2 left), and '=' ends it with the rest dropped. Old high bits in v do no harm,
    // as the mask removes them.
    if (bits >= 8) {
      bits -= 8;
      out += char((v >> bits) & 0xFF);
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "=41" becomes 'A', and '=' at the end of a line, with LF or CR LF, joins it to the next. Any
// other '=' is kept as it stands, so malformed input loses nothing.
std::string QuotedPrintableDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '\n') {
      i += 1;
    } else if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
      i += 2;
    } else if (i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += '=';
    }
  }
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  // CR is trimmed as well, so lists and fields with CR LF lines leave none at the end of a value.
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Header fields (names in lower case, continuation lines joined) up to
// the blank line; the body after it.
using Fields = std::vector<std::pair<std::string, std::string>>;
// True when at least one field was found, even if no blank line followed; the body is then empty.
// A text starting with a blank line gives false but still sets the body, which AddPart relies on.
bool SplitHeader(const std::string& raw, Fields* fields, std::string* body) {
  std::size_t at = 0;
  bool any = false;
  while (at < raw.size()) {
    std::size_t end = raw.find('\n', at);
    if (end == std::string::npos) end = raw.size();
    std::string line = raw.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // May end up one past the text when the last line has no break, so the position is tested
    // before substr uses it.
    at = end + 1;
    if (line.empty()) {
      *body = at < raw.size() ? raw.substr(at) : std::string();
      return any;
    }
    // "Subject: a" followed by "  b" becomes "a b". An indented line before the first field has
    // nothing to continue and is handled like any other.
    if ((line[0] == ' ' || line[0] == '\t') && !fields->empty()) {
      fields->back().second += " " + Trim(line);
      continue;
    }
    std::size_t colon = line.find(':');
    // A line without a name before a colon is passed over and does not end the header.
    if (colon == std::string::npos || colon == 0) continue;
    fields->emplace_back(Lower(Trim(line.substr(0, colon))), Trim(line.substr(colon + 1)));
    any = true;
  }
  body->clear();
  return any;
}

// The first of repeated fields wins. The name must be given in lower case, as SplitHeader stores
// it.
std::string Field(const Fields& fields, const char* name) {
  for (const auto& f : fields)
    if (f.first == name) return f.second;
  return "";
}

// A parameter of a structured field (boundary="x", filename=y).
std::string Parameter(const std::string& value, const char* name) {
  // The search runs on the lower-case copy and the value is cut from the original, as a boundary
  // must keep its case. Both have the same length, so positions agree.
  std::string lower = Lower(value);
  std::string key = std::string(name) + "=";
  std::size_t at = 0;
  while ((at = lower.find(key, at)) != std::string::npos) {
    // Accepts a match just at the start or after a separator, so looking for "name" does not stop
    // inside "filename=x".
    if (at == 0 || lower[at - 1] == ';' || lower[at - 1] == ' ' || lower[at - 1] == '\t') break;
    at += key.size();
  }
  if (at == std::string::npos) return "";
  at += key.size();
  // A quoted value may hold blanks and semicolons; without a closing quote it runs to the end of
  // the field.
  if (at < value.size() && value[at] == '"') {
    std::size_t end = value.find('"', at + 1);
    return value.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
  }
  std::size_t end = value.find_first_of("; \t", at);
  return value.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Any other encoding, such as 8bit, or none leaves the body as it is.
std::string DecodeBody(const Fields& fields, const std::string& body) {
  std::string encoding = Lower(Field(fields, "content-transfer-encoding"));
  if (encoding == "base64") return Base64Decode(body);
  if (encoding == "quoted-printable") return QuotedPrintableDecode(body);
  return body;
}

void AddPart(const std::string& raw, Letter* out) {
  Fields fields;
  std::string body;
  // A part may have no header at all: its blank line, or nothing.
  bool blankFirst = raw.starts_with("\n") || raw.starts_with("\r\n");
  // Without any field the whole part is the body, unless it opens with the blank line that ends an
  // empty header. "Hello" and "\nHello" both give "Hello".
  if (!SplitHeader(raw, &fields, &body) && !blankFirst) body = raw;
  std::string name = Parameter(Field(fields, "content-disposition"), "filename");
  // Some letters carry the file name in Content-Type alone.
  if (name.empty()) name = Parameter(Field(fields, "content-type"), "name");
  std::string data = DecodeBody(fields, body);
  // The first unnamed part with content becomes the letter's text; later unnamed ones go to the
  // attachments with an empty name, which SaveAttachments passes over.
  if (name.empty() && out->text.empty()) {
    out->text = data;
    return;
  }
  out->attachments.push_back({name, data});
}

// Writes every byte; false on a short or failed write (errno kept).
bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    // write may take fewer bytes than offered, so each round goes on from what is done.
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

Status WriteLetter(const std::string& box, const std::string& text) {
  std::string name = UniqueName();
  std::string temporary = box + "/tmp/" + name;
  // O_EXCL makes an existing name fail rather than be overwritten, and mode 0600 keeps the letter
  // to the account that writes it.
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == ENOSPC || errno == EDQUOT ? Status::Full : Status::WriteFailed;
  bool ok = WriteAll(fd, text);
  // Saved at once, since the later close and unlink may change errno and the result depends on it.
  int error = ok ? 0 : errno;
  // Forces the bytes to disk before the rename, so that a letter visible in new is a complete one.
  if (ok && fsync(fd) != 0) {
    ok = false;
    error = errno;
  }
  // close can report a late write error; an earlier error is kept in preference.
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // tmp and new lie in the same box, so the letter appears in new under its full name in a single
  // step.
  if (ok && rename(temporary.c_str(), (box + "/new/" + name).c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temporary.c_str());
    return error == ENOSPC || error == EDQUOT ? Status::Full : Status::WriteFailed;
  }
  return Status::Ok;
}

}  // namespace

// Neither the office nor its user list may be a link, since both tests use lstat.
bool IsOffice(const std::string& office) {
  if (office.empty() || !IsDirectory(office)) return false;
  struct stat st{};
  return lstat((office + "/" + kUserList).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An unreadable list gives no users, the same as an empty one. Names keep the list's order,
// repeats included.
std::vector<std::string> Users(const std::string& office) {
  std::vector<std::string> users;
  std::string text;
  if (!ReadRegularFile(office + "/" + kUserList, &text)) return users;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string name = Trim(text.substr(at, end - at));
    if (ValidUserName(name)) users.push_back(name);
    at = end + 1;
  }
  return users;
}

// Reads the list anew at each call. The first match wins, and blanks around the name are ignored.
std::string FindUser(const std::string& office, const std::string& name) {
  for (const std::string& user : Users(office))
    if (SameName(user, Trim(name))) return user;
  return "";
}

std::string ComposeLetter(const Outgoing& letter, const std::string& date, const std::string& boundary) {
  std::string to;
  for (const std::string& r : letter.to) to += (to.empty() ? "" : ", ") + r;
  std::string text;
  // Drops every CR, so the letter is stored with bare LF lines whichever kind the caller used.
  for (char c : letter.text)
    if (c != '\r') text += c;
  if (!text.empty() && text.back() != '\n') text += '\n';
  std::string subject;
  // A line break in the subject would end its header line and let the rest pass for another field.
  for (char c : letter.subject)
    if (c != '\r' && c != '\n') subject += c;
  std::string out = "Date: " + date + "\nFrom: " + letter.from + "\nTo: " + to + "\nSubject: " + subject +
                    "\nMIME-Version: 1.0\n";
  const char* plain = "Content-Type: text/plain; charset=windows-1252\nContent-Transfer-Encoding: 8bit\n";
  if (letter.attachments.empty()) return out + plain + "\n" + text;
  // The boundary must not occur in any part. The one Deliver passes starts with "=_", a pair that
  // base64 lines cannot contain.
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
  // The line break before a boundary belongs to the boundary.
  out += "--" + boundary + "\n" + plain + "\n" + text + "\n";
  for (const Attachment& a : letter.attachments) {
    std::string data;
    // An unreadable file would go in as an empty part, so a caller checks the files beforehand, as
    // Deliver does.
    ReadRegularFile(a.hostPath, &data);
    out += "--" + boundary + "\nContent-Type: application/octet-stream; name=\"" + a.name +
           "\"\nContent-Disposition: attachment; filename=\"" + a.name +
           "\"\nContent-Transfer-Encoding: base64\n\n" + Base64Lines(data);
  }
  return out + "--" + boundary + "--\n";
}

// Runs in stages: recipients, attachments, composing, quotas, writing. The first failure returns
// with *which naming its recipient or file.
Status Deliver(const std::string& office, const Outgoing& letter, std::string* which) {
  which->clear();
  if (!IsOffice(office)) return Status::NoOffice;
  std::vector<std::string> boxes;
  for (const std::string& r : letter.to) {
    *which = r;
    std::string user = FindUser(office, r);
    if (user.empty()) return Status::NoUser;
    *which = user;
    Status s = CheckMailbox(Mailbox(office, user));
    if (s != Status::Ok) return s;
    // One box for each recipient, in the same order, which lets the loops below pair boxes[i] with
    // letter.to[i]. A recipient named twice gets two copies.
    boxes.push_back(Mailbox(office, user));
  }
  for (const Attachment& a : letter.attachments) {
    *which = a.name;
    std::string data;
    // The data is dropped; reading it shows that the file is regular, readable and within the
    // limit.
    if (!ReadRegularFile(a.hostPath, &data)) return Status::BadFile;
  }
  which->clear();
  // NoUser with an empty *which means that the letter has no recipient, which StatusText tells
  // apart from an unlisted name.
  if (boxes.empty()) return Status::NoUser;
  std::string text = ComposeLetter(letter, DateNow(), "=_vlm_" + UniqueName());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    *which = FindUser(office, letter.to[i]);
    std::uintmax_t quota = QuotaBytes(boxes[i]);
    // With a quota of 10000 and 9000 bytes in the box, a letter of 1000 still fits and one of 1001
    // does not. All boxes are tested before the first write.
    if (quota && MailboxBytes(boxes[i]) + text.size() > quota) return Status::Full;
  }
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    *which = FindUser(office, letter.to[i]);
    // A write that fails here ends the loop; letters already put into earlier boxes stay there.
    Status s = WriteLetter(boxes[i], text);
    if (s != Status::Ok) return s;
  }
  which->clear();
  return Status::Ok;
}

// Leaves file and seen alone; Letters sets those.
bool ParseLetter(const std::string& raw, Letter* out) {
  Fields fields;
  std::string body;
  if (!SplitHeader(raw, &fields, &body)) return false;
  out->from = Field(fields, "from");
  out->subject = Field(fields, "subject");
  out->date = Field(fields, "date");
  // AddPart tells the text part by the text being still empty, so old content must go first.
  out->text.clear();
  out->attachments.clear();
  std::string type = Field(fields, "content-type");
  std::string boundary = Lower(type).starts_with("multipart/") ? Parameter(type, "boundary") : "";
  // A letter that is not multipart, or names no boundary, is all text.
  if (boundary.empty()) {
    out->text = DecodeBody(fields, body);
    return true;
  }
  const std::string mark = "--" + boundary;
  // Anything before the first mark is no part and is passed over.
  std::size_t at = body.find(mark);
  while (at != std::string::npos) {
    std::size_t start = body.find('\n', at);
    // Two dashes right after the mark close the letter.
    if (start == std::string::npos || body.compare(at + mark.size(), 2, "--") == 0) break;
    ++start;
    // Later marks count just at the start of a line. With boundary b, "--b\n\nHi\n\n--b--" gives
    // the part "\nHi\n" once the last break is taken off, and AddPart makes the text "Hi\n" of it.
    std::size_t next = body.find("\n" + mark, start);
    std::size_t end = next == std::string::npos ? body.size() : next + 1;
    std::string part = body.substr(start, end - start);
    // The line break before the boundary belongs to it.
    if (!part.empty() && part.back() == '\n') part.pop_back();
    if (!part.empty() && part.back() == '\r') part.pop_back();
    AddPart(part, out);
    at = next == std::string::npos ? next : next + 1;
  }
  return true;
}

std::vector<Letter> Letters(const std::string& office, const std::string& user) {
  std::vector<Letter> letters;
  std::string box = Mailbox(office, user);
  // An empty user would make the office directory itself the mailbox.
  if (user.empty() || CheckMailbox(box) != Status::Ok) return letters;
  for (const char* part : {"new", "cur"}) {
    std::vector<std::string> names = FilesIn(box + "/" + part);
    // FilesIn sorts oldest first, so this puts the latest letters on top within new and within
    // cur.
    std::reverse(names.begin(), names.end());
    for (const std::string& name : names) {
      Letter letter;
      std::string raw;
      letter.file = box + "/" + part + "/" + name;
      if (!ReadRegularFile(letter.file, &raw) || !ParseLetter(raw, &letter)) continue;
      letter.seen = part[0] == 'c';
      letters.push_back(std::move(letter));
    }
  }
  return letters;
}

// Goes by the files in new alone and does not parse them, so it can be true for a file that
// Letters leaves out.
bool HasNewMail(const std::string& office, const std::string& user) {
  std::string box = Mailbox(office, user);
  return !user.empty() && CheckMailbox(box) == Status::Ok && !FilesIn(box + "/new").empty();
}

std::string MarkSeen(const std::string& office, const std::string& user, const std::string& file) {
  std::string box = Mailbox(office, user);
  std::string prefix = box + "/new/";
  // Just a file directly in this user's new directory is moved; any other path comes back
  // unchanged.
  if (file.compare(0, prefix.size(), prefix) != 0) return file;
  std::string name = file.substr(prefix.size());
  if (name.find('/') != std::string::npos) return file;
  // "17.M5P9Q1.host" becomes "17.M5P9Q1.host:2,S" in cur, where S is Maildir's flag for seen.
  // Flags already there are replaced.
  std::string seen = box + "/cur/" + name.substr(0, name.find(':')) + ":2,S";
  // On failure the old path is returned, so the caller's copy stays true either way.
  return rename(file.c_str(), seen.c_str()) == 0 ? seen : file;
}

// Refuses any path that is not directly in the user's new or cur, without touching the file.
bool RemoveLetter(const std::string& office, const std::string& user, const std::string& file) {
  std::string box = Mailbox(office, user);
  for (const char* part : {"/new/", "/cur/"}) {
    std::string prefix = box + part;
    if (file.compare(0, prefix.size(), prefix) == 0 && file.find('/', prefix.size()) == std::string::npos)
      return unlink(file.c_str()) == 0;
  }
  return false;
}

bool ReadTextFile(const std::string& path, std::string* out) { return ReadRegularFile(path, out); }

bool SaveAttachments(const std::string& office, const Letter& letter, std::string* folder,
                     std::vector<std::string>* files) {
  files->clear();
  std::size_t slash = letter.file.find_last_of('/');
  std::string base = letter.file.substr(slash == std::string::npos ? 0 : slash + 1);
  // Cuts off the flags that MarkSeen appends, so a letter leads to the same folder before and
  // after it is marked.
  base = base.substr(0, base.find(':'));
  // FNV-1a of the letter's unique name: an eight-character DOS folder.
  std::uint32_t hash = 2166136261u;
  for (char c : base) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char name[16];
  // Padded with zeros, so the folder name has eight characters for any hash.
  std::snprintf(name, sizeof name, "%08X", hash);
  std::string attach = office + "/ATTACH";
  *folder = attach + "/" + name;
  // ATTACH has to exist before the folder in it. An existing directory is fine; a file or link in
  // its place is a failure.
  for (const std::string& dir : {attach, *folder})
    if (mkdir(dir.c_str(), 0700) != 0 && (errno != EEXIST || !IsDirectory(dir))) return false;
  for (const Part& part : letter.attachments) {
    std::string file = SafeFileName(part.name);
    if (file.empty()) continue;
    std::string path = *folder + "/" + file;
    // O_TRUNC lets a second save of the same letter replace the files of the first.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st{};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && WriteAll(fd, part.data);
    if (close(fd) != 0) ok = false;
    if (!ok) {
      // Removes the incomplete file; attachments saved before it stay on disk and in *files.
      unlink(path.c_str());
      return false;
    }
    files->push_back(path);
  }
  return true;
}

std::string SafeFileName(const std::string& name) {
  // Cuts at host and DOS separators alike, since a letter may name its file either way: "C:\A\my
  // doc.txt" gives "mydoc.txt".
  std::size_t slash = name.find_last_of("/\\:");
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string out;
  for (char c : last)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-') out += c;
  // Refuses names made of dots alone, such as "..", which would mean a directory; an empty name
  // ends here too.
  if (out.find_first_not_of('.') == std::string::npos) return "";
  return out;
}

}  // namespace postoffice
