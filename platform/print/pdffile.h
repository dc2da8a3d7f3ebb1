// A PDF file being written: numbered objects streamed to a file
// descriptor as they come, deflated streams, the cross-reference table,
// and the fast number formatting the page content uses.
#pragma once

#include <zlib.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace print {

inline void PutInt(std::string& out, long long v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// v / 100, as few digits as it takes ("12", "-0.5", "3.25").
inline void PutHundredths(std::string& out, long long v) {
  if (v < 0) {
    out += '-';
    v = -v;
  }
  PutInt(out, v / 100);
  int frac = static_cast<int>(v % 100);
  if (frac) {
    out += '.';
    out += static_cast<char>('0' + frac / 10);
    if (frac % 10) out += static_cast<char>('0' + frac % 10);
  }
}

// A real to six decimals, trailing zeros left out.
void PutReal(std::string& out, double v);

class PdfFile {
 public:
  PdfFile();
  ~PdfFile();
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  // Starts the file on fd: the header. level: zlib's compression level.
  bool Open(int fd, int level);
  // A new object number, written later by Begin.
  int Reserve();
  // Starts object n ("n 0 obj"); the body goes to Out() up to End().
  void Begin(int n);
  void End();
  std::string& Out() { return buf_; }
  // A whole object whose body is made already.
  void Object(int n, std::string_view body);
  // A whole stream object: the dictionary's entries (without << >> and
  // Length), the data deflated when asked.
  void Stream(int n, std::string_view entries, std::string_view data, bool packed);
  // Hands what is buffered to the file; false once a write failed.
  bool Flush();
  // The cross-reference table and trailer, then everything flushed.
  bool Finish(int root, int info);
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = true;
  bool zReady_ = false;
  std::string buf_;
  std::string packed_;
  std::uint64_t written_ = 0;
  std::vector<std::uint64_t> offsets_{0};  // by object number; 0: not written
  z_stream z_{};
};

}  // namespace print
