// A PDF file's objects written as they come: offsets kept for the
// cross-reference table, streams deflated with one reused zlib stream.
#include "print/pdffile.h"

#include <cmath>

#include "print/job.h"

namespace print {

namespace {
// Buffered output goes to the file once it passes this.
constexpr size_t kFlushAt = 256 * 1024;
}  // namespace

void PutReal(std::string& out, double v) {
  if (!std::isfinite(v)) v = 0;
  long long scaled = std::llround(v * 1e6);
  if (scaled < 0) {
    out += '-';
    scaled = -scaled;
  }
  PutInt(out, scaled / 1000000);
  long long frac = scaled % 1000000;
  if (frac) {
    char digits[7];
    // Filled from the right so that leading zeros survive: for 1.05 frac is 50000, the digits are
    // "050000", and trimming the end leaves ".05".
    for (int i = 5; i >= 0; --i) {
      digits[i] = static_cast<char>('0' + frac % 10);
      frac /= 10;
    }
    int n = 6;
    while (n > 0 && digits[n - 1] == '0') --n;
    out += '.';
    out.append(digits, static_cast<size_t>(n));
  }
}

PdfFile::PdfFile() = default;

PdfFile::~PdfFile() {
  if (zReady_) deflateEnd(&z_);
}

bool PdfFile::Open(int fd, int level) {
  fd_ = fd;
  zReady_ = deflateInit(&z_, level) == Z_OK;
  if (!zReady_) return ok_ = false;
  // The binary comment marks the file as binary to transfer programs.
  buf_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  return Flush();
}

// Hands out a number before the object exists, so that others can refer to it. Offset 0 means not
// yet written; Begin fills it in.
int PdfFile::Reserve() {
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size() - 1);
}

void PdfFile::Begin(int n) {
  // Bytes already flushed plus those still buffered give the position in the file.
  offsets_[static_cast<size_t>(n)] = written_ + buf_.size();
  PutInt(buf_, n);
  buf_ += " 0 obj\n";
}

void PdfFile::End() {
  buf_ += "\nendobj\n";
  if (buf_.size() >= kFlushAt) Flush();
}

void PdfFile::Object(int n, std::string_view body) {
  Begin(n);
  buf_ += body;
  End();
}

// Compression comes before Begin, because /Length precedes the data and a deflate failure then
// leaves no half-written object.
void PdfFile::Stream(int n, std::string_view entries, std::string_view data, bool packed) {
  if (packed && zReady_) {
    deflateReset(&z_);
    // With room for the worst case, one deflate call can finish the stream.
    packed_.resize(deflateBound(&z_, data.size()));
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z_.avail_in = static_cast<uInt>(data.size());
    z_.next_out = reinterpret_cast<Bytef*>(packed_.data());
    z_.avail_out = static_cast<uInt>(packed_.size());
    if (::deflate(&z_, Z_FINISH) != Z_STREAM_END) {
      ok_ = false;
      return;
    }
    packed_.resize(z_.total_out);
    data = packed_;
  }
  Begin(n);
  buf_ += "<<";
  buf_ += entries;
  if (packed) buf_ += " /Filter /FlateDecode";
  buf_ += " /Length ";
  PutInt(buf_, static_cast<long long>(data.size()));
  buf_ += " >>\nstream\n";
  if (buf_.size() + data.size() > kFlushAt) {
    // Large data skips the buffer, so what is pending, this object's header included, must go out
    // first.
    Flush();
    written_ += data.size();
    if (ok_ && !WriteAll(fd_, data.data(), data.size())) ok_ = false;
  } else {
    buf_ += data;
  }
  buf_ += "\nendstream";
  End();
}

// Once ok_ is false nothing more is written, but the buffer is still counted and emptied.
bool PdfFile::Flush() {
  if (!buf_.empty() && ok_ && !WriteAll(fd_, buf_.data(), buf_.size())) ok_ = false;
  written_ += buf_.size();
  buf_.clear();
  return ok_;
}

bool PdfFile::Finish(int root, int info) {
  // Taken before the table is appended, as startxref must point at the word "xref".
  std::uint64_t xref = written_ + buf_.size();
  buf_ += "xref\n0 ";
  PutInt(buf_, static_cast<long long>(offsets_.size()));
  buf_ += "\n0000000000 65535 f \n";
  for (size_t n = 1; n < offsets_.size(); ++n) {
    // Entries are exactly 20 bytes, ten digits and a ten-byte tail, because readers find them by
    // multiplication.
    char entry[21];
    std::uint64_t at = offsets_[n];
    if (!at) ok_ = false;  // an object reserved and never written
    for (int i = 9; i >= 0; --i) {
      entry[i] = static_cast<char>('0' + at % 10);
      at /= 10;
    }
    std::string_view tail = " 00000 n \n";
    std::copy(tail.begin(), tail.end(), entry + 10);
    buf_.append(entry, 20);
  }
  buf_ += "trailer\n<< /Size ";
  PutInt(buf_, static_cast<long long>(offsets_.size()));
  buf_ += " /Root ";
  PutInt(buf_, root);
  buf_ += " 0 R";
  if (info) {
    buf_ += " /Info ";
    PutInt(buf_, info);
    buf_ += " 0 R";
  }
  buf_ += " >>\nstartxref\n";
  PutInt(buf_, static_cast<long long>(xref));
  buf_ += "\n%%EOF\n";
  return Flush();
}

}  // namespace print
