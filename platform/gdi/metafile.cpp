// Metafiles: the recorder behind a metafile DC, the player, and the file
// format (18-byte header, records of 32-bit word counts and a function
// number, the end record 3, 0).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gdi/bitmap_bits.h"
#include "gdi/dib.h"
#include "gdi/fontface.h"
#include "gdi/gdi_internal.h"
#include "gdi/metarecords.h"
#include "platform/bitmap.h"
#include "platform/dospath.h"
#include "platform/font.h"
#include "platform/memory.h"
#include "platform/metafile.h"
#include "platform/print.h"

namespace gdi {
namespace {

// The metafile exactly as a file without a placeable prefix holds it: the 18-byte header, the
// records and the end record, low byte first. Objects are made from Serialise, from bytes that
// passed ValidMetaFile or from a copy of another object, so the header is present and the type
// byte can be rewritten without a length test.
struct MetaFileObject {
  std::vector<BYTE> bytes;  // header and records
};

struct Recorder;
void Emit(Recorder* r, WORD function, const std::vector<WORD>& params);
void AddBytes(std::vector<WORD>& params, const void* data, size_t n);

// Hangs on a metafile DC as its extension and collects what is done to that DC. Its slots follow
// the object table that playback will build, so both sides must assign and free numbers by the
// same rule.
struct Recorder : DcExtension {
  // Complete records back to back, without header or end record; Serialise adds those.
  std::vector<WORD> words;  // the records
  // The index is the object number written into records, and 0 marks a free slot. The vector never
  // shrinks, so its size is the largest number of slots ever needed, which the header reports.
  std::vector<HGDIOBJ> slots;
  // Empty for a memory metafile; otherwise CloseMetaFile writes the file here.
  std::string hostPath;
  // In words, counting the three words of size and function number.
  DWORD maxRecord = 0;

  // The escapes that mean something on playback are kept; the others
  // (jobs, pages, queries of a device) have no device to answer here.
  bool Escape(Dc*, int escape, int inSize, const void* in, void*, int& result) override {
    if (escape == QUERYESCSUPPORT) {
      WORD asked = 0;
      if (in && inSize >= 2) std::memcpy(&asked, in, sizeof asked);
      result = MetaEscapeRecorded(static_cast<std::int16_t>(asked)) ? 1 : 0;
      return result != 0;  // else as on every DC
    }
    // False leaves the escape to the caller, unanswered; true with a result of 0 means that it was
    // taken here but failed.
    if (!MetaEscapeRecorded(escape)) return false;
    result = 0;
    // The limit lets the byte count fit into the single word that the record has for it.
    if (inSize < 0 || inSize > 0xFFF0 || (inSize > 0 && !in)) return true;
    // The exact byte count is stored because AddBytes pads odd data to a whole word; PlayEscape
    // needs it to pass on the true length.
    std::vector<WORD> p{static_cast<WORD>(escape), static_cast<WORD>(inSize)};
    AddBytes(p, in, static_cast<size_t>(inSize));
    Emit(this, META_ESCAPE, p);
    result = 1;
    return true;
  }
};

// Null for a null DC and for every other kind of DC, so callers use it both as the test and as the
// access. The cast relies on CreateMetaFile having attached a Recorder.
Recorder* RecorderOf(Dc* dc) { return dc && dc->kind == DcKind::Metafile ? static_cast<Recorder*>(dc->ext) : nullptr; }

// Writes the low byte first whatever the byte order of the host: 0x00000102 becomes 02 01 00 00.
// Get32 is the inverse.
void Put32(std::vector<BYTE>& out, DWORD v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<BYTE>(v >> (8 * k)));
}
void Put16(std::vector<BYTE>& out, WORD v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}
// Put together from bytes, so the address needs no alignment; the caller must know that two bytes
// are there.
WORD Get16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Get32(const BYTE* p) { return Get16(p) | (static_cast<DWORD>(Get16(p + 2)) << 16); }

// Appends one record. The size counts words and includes its own two words and the function
// number, so a record with one parameter is written as 4, 0, function, parameter. Everything added
// to words passes through here, which keeps maxRecord right.
void Emit(Recorder* r, WORD function, const std::vector<WORD>& params) {
  DWORD size = static_cast<DWORD>(3 + params.size());
  r->words.push_back(static_cast<WORD>(size & 0xFFFF));
  r->words.push_back(static_cast<WORD>(size >> 16));
  r->words.push_back(function);
  r->words.insert(r->words.end(), params.begin(), params.end());
  r->maxRecord = std::max(r->maxRecord, size);
}

// Packs bytes two to a word, low byte first, and fills an odd end with zero: "abc" gives 0x6261,
// 0x0063. With n of 0 the data pointer is not read, so it may be null.
void AddBytes(std::vector<WORD>& params, const void* data, size_t n) {
  const BYTE* b = static_cast<const BYTE*>(data);
  for (size_t i = 0; i < n; i += 2) {
    params.push_back(static_cast<WORD>(b[i] | ((i + 1 < n ? b[i + 1] : 0) << 8)));
  }
}

// Builds the final image. The header fields take 2 + 2 + 2 + 4 + 2 + 4 + 2 = 18 bytes, the 9 words
// announced in the second field.
std::vector<BYTE> Serialise(const Recorder& r, WORD type) {
  std::vector<BYTE> out;
  // Nine header words, the records and the three words of the end record; a recording without
  // records comes to 12 words, or 24 bytes.
  DWORD total = static_cast<DWORD>(9 + r.words.size() + 3);
  Put16(out, type);
  Put16(out, 9);
  Put16(out, 0x0300);
  Put32(out, total);
  // PlayMetaFile sizes its object table from this count, so it must cover the highest slot ever
  // used.
  Put16(out, static_cast<WORD>(r.slots.size()));
  // The end record itself has three words, so the largest record is never smaller, even when
  // nothing was recorded.
  Put32(out, std::max<DWORD>(r.maxRecord, 3));
  Put16(out, 0);
  for (WORD w : r.words) Put16(out, w);
  Put32(out, 3);
  Put16(out, 0);
  return out;
}

// Writes the prefix, which may be empty, and then the bytes. The file is truncated on opening, so
// after a false result its earlier content is no longer there.
bool WriteHostFile(const std::string& path, const std::vector<BYTE>& prefix, const std::vector<BYTE>& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (const auto* v : {&prefix, &bytes}) {
    size_t done = 0;
    while (ok && done < v->size()) {
      // A write may take fewer bytes than offered, so the loop goes on from where it stopped. A
      // result of 0 counts as failure, as it would otherwise repeat for ever.
      ssize_t n = ::write(fd, v->data() + done, v->size() - done);
      if (n <= 0) ok = false;
      else done += static_cast<size_t>(n);
    }
  }
  // Some file systems report a failed write only on closing, so this result counts too.
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool ReadHostFile(const std::string& path, std::vector<BYTE>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // A failed tellg gives -1, which the first test catches. The upper limit of 64 MiB is applied
  // before the buffer is allocated.
  if (size < 0 || size > (64ll << 20)) return false;  // no metafile is that large
  in.seekg(0);
  out.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(out.data()), size);
  // A read that came up short puts the stream into a failed state and so gives false. An empty
  // file reads successfully and is left for ValidMetaFile to refuse.
  return static_cast<bool>(in);
}

// Header and every record length within the bytes.
bool ValidMetaFile(const std::vector<BYTE>& b) {
  // PlayMetaFile walks the records by their size fields, so this check must pass before any bytes
  // become a metafile. The header's total size, object count and largest record are not compared
  // with the records.
  if (b.size() < 18) return false;
  WORD type = Get16(&b[0]);
  if ((type != 1 && type != 2) || Get16(&b[2]) != 9) return false;
  WORD version = Get16(&b[4]);
  if (version != 0x0100 && version != 0x0300) return false;
  size_t at = 18;
  while (at + 6 <= b.size()) {
    DWORD size = Get32(&b[at]);
    // A size below 3 could not hold the record's own head, and 0 would stop the walk from
    // advancing. Dividing the remaining bytes avoids overflow in size * 2: at 18 of 24 bytes, (24
    // - 18) / 2 = 3 words remain, just enough for an end record.
    if (size < 3 || size > (b.size() - at) / 2) return false;
    // Bytes after the end record are accepted and ignored, which lets a memory block be larger
    // than its metafile.
    if (Get16(&b[at + 4]) == 0) return true;  // the end record
    at += static_cast<size_t>(size) * 2;
  }
  // The bytes ran out before an end record was found.
  return false;
}

// Takes the bytes over and gives them a handle. Without a free handle the object is deleted here,
// as nothing else could reach it, and the result is 0.
HMETAFILE NewMetaFile(std::vector<BYTE> bytes) {
  auto* m = new MetaFileObject{std::move(bytes)};
  HMETAFILE h = HandleAlloc(HandleKind::MetaFile, m);
  if (!h) delete m;
  return h;
}

MetaFileObject* MetaOf(HMETAFILE h) { return HandleObject<MetaFileObject>(h, HandleKind::MetaFile); }

// False for a null name. Functions where null means "in memory" must therefore test for it before
// calling.
bool HostName(LPCSTR dosName, std::string& host) { return dosName && DosToHost(dosName, host) == DOS_OK; }

// A 24-bit DIB of a device rectangle of a DC (a blit's source).
bool DibOfRect(Dc* src, RECT r, std::vector<WORD>& params) {
  int w = r.right - r.left, h = r.bottom - r.top;
  // The right and bottom edges are exclusive, so an empty rectangle gives no DIB. The area is
  // multiplied in 64 bits, and the limit of 16,777,216 pixels keeps the size calculations below in
  // range.
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > (16ll << 20)) return false;
  Canvas c(src);
  if (!c.pixels()) return false;
  BITMAPINFOHEADER bi{};
  bi.biSize = sizeof bi;
  bi.biWidth = w;
  bi.biHeight = h;
  bi.biPlanes = 1;
  bi.biBitCount = 24;
  // DIB rows are padded to four bytes: 5 pixels take 15 bytes, and (120 + 31) / 32 * 4 gives 16.
  long stride = ((w * 24L + 31) / 32) * 4;
  bi.biSizeImage = static_cast<DWORD>(stride * h);
  std::vector<BYTE> data(sizeof bi + static_cast<size_t>(stride) * h, 0);
  std::memcpy(data.data(), &bi, sizeof bi);
  for (int y = 0; y < h; ++y) {
    // A positive biHeight means that the bottom row comes first, so the top row of the rectangle
    // is written last.
    BYTE* row = data.data() + sizeof bi + static_cast<std::ptrdiff_t>(h - 1 - y) * stride;
    int sy = r.top + y + c.oy();
    for (int x = 0; x < w; ++x) {
      int sx = r.left + x + c.ox();
      // Parts of the rectangle outside the source surface are recorded as white instead of being
      // read.
      std::uint32_t p = (sy >= 0 && sy < c.height() && sx >= 0 && sx < c.width()) ? c.row(sy)[sx] : 0xFFFFFF;
      // The low byte goes first, where a 24-bit DIB has its blue.
      row[x * 3] = static_cast<BYTE>(p);
      row[x * 3 + 1] = static_cast<BYTE>(p >> 8);
      row[x * 3 + 2] = static_cast<BYTE>(p >> 16);
    }
  }
  // The parameters are extended only here, so a failed call leaves them as they were.
  AddBytes(params, data.data(), data.size());
  return true;
}

// Low word first, the order in which Params::L reads it back.
void PushColor(std::vector<WORD>& p, COLORREF c) {
  p.push_back(static_cast<WORD>(c & 0xFFFF));
  p.push_back(static_cast<WORD>(c >> 16));
}

// The creation record of an object selected into a metafile DC.
bool EmitCreation(Recorder* r, HGDIOBJ object) {
  // Each case writes its words in the order in which the matching case of Player::Play reads them,
  // so the two have to be changed together.
  std::vector<WORD> p;
  switch (HandleKindOf(object)) {
    case HandleKind::Pen: {
      const Pen* pen = HandleObject<Pen>(object, HandleKind::Pen);
      p = {pen->lp.lopnStyle, static_cast<WORD>(pen->lp.lopnWidth.x), static_cast<WORD>(pen->lp.lopnWidth.y)};
      PushColor(p, pen->lp.lopnColor);
      Emit(r, META_CREATEPENINDIRECT, p);
      return true;
    }
    case HandleKind::Brush: {
      const Brush* b = HandleObject<Brush>(object, HandleKind::Brush);
      if (b->style == BS_PATTERN) {
        // An 8 x 8 DIB; a monochrome pattern keeps two colours black and
        // white, which playback turns into text and background again.
        BITMAPINFOHEADER bi{};
        bi.biSize = sizeof bi;
        bi.biWidth = 8;
        bi.biHeight = 8;
        bi.biPlanes = 1;
        bi.biBitCount = static_cast<WORD>(b->monoPattern ? 1 : 24);
        std::vector<BYTE> data(sizeof bi);
        std::memcpy(data.data(), &bi, sizeof bi);
        if (b->monoPattern) {
          // Two colour table entries of four bytes each, black and then white. PatternBrush looks
          // for exactly this pair to recognise a monochrome pattern.
          const BYTE table[8] = {0, 0, 0, 0, 255, 255, 255, 0};
          data.insert(data.end(), table, table + 8);
          // From the bottom row up, as the positive biHeight demands.
          for (int y = 7; y >= 0; --y) {
            BYTE bits = 0;
            for (int x = 0; x < 8; ++x) {
              // The leftmost pixel is the highest bit: x = 0 sets 0x80 and x = 7 sets 0x01. A set
              // bit selects the second colour, white.
              if (b->pattern[static_cast<size_t>(y * 8 + x)]) bits |= static_cast<BYTE>(0x80 >> x);
            }
            // Eight pixels fill one byte; the other three pad the row to four.
            const BYTE row[4] = {bits, 0, 0, 0};
            data.insert(data.end(), row, row + 4);
          }
        } else {
          for (int y = 7; y >= 0; --y) {
            // Eight pixels of three bytes make 24, already a multiple of four, so these rows need
            // no padding.
            for (int x = 0; x < 8; ++x) {
              std::uint32_t px = b->pattern[static_cast<size_t>(y * 8 + x)];
              data.push_back(static_cast<BYTE>(px));
              data.push_back(static_cast<BYTE>(px >> 8));
              data.push_back(static_cast<BYTE>(px >> 16));
            }
          }
        }
        p = {5, DIB_RGB_COLORS};  // BS_DIBPATTERN
        AddBytes(p, data.data(), data.size());
        Emit(r, META_DIBCREATEPATTERNBRUSH, p);
        return true;
      }
      // Style, two words of colour and the hatch: the four words that playback asks for.
      p = {static_cast<WORD>(b->style)};
      PushColor(p, b->color);
      p.push_back(static_cast<WORD>(b->hatch));
      Emit(r, META_CREATEBRUSHINDIRECT, p);
      return true;
    }
    case HandleKind::Font: {
      const LOGFONT* lf = FontLogFont(object);
      AddBytes(p, lf, sizeof *lf);
      Emit(r, META_CREATEFONTINDIRECT, p);
      return true;
    }
    case HandleKind::Palette: {
      // The palette as it is now: later changes follow as their records.
      const Palette* pal = HandleObject<Palette>(object, HandleKind::Palette);
      // Version, count and entries lie as in a LOGPALETTE, so playback can copy the parameters
      // into one as they are.
      p = {0x0300, static_cast<WORD>(pal->entries.size())};
      AddBytes(p, pal->entries.data(), pal->entries.size() * sizeof(PALETTEENTRY));
      Emit(r, META_CREATEPALETTE, p);
      return true;
    }
    default:
      // Nothing is recorded for the other kinds; SlotOf then fails and the selection is refused.
      return false;
  }
}

// The object's slot, its creation recorded the first time it is used.
bool SlotOf(Recorder* r, HGDIOBJ object, size_t& index) {
  // Objects are recognised by handle value, so MetaForgetObject has to clear the slot when an
  // object goes.
  auto it = std::find(r->slots.begin(), r->slots.end(), object);
  if (it != r->slots.end()) {
    index = static_cast<size_t>(it - r->slots.begin());
    return true;
  }
  // Recorded before a slot is taken, so that an object without a creation record leaves the table
  // unchanged.
  if (!EmitCreation(r, object)) return false;
  // Playback puts a created object into the lowest free slot.
  auto freeSlot = std::find(r->slots.begin(), r->slots.end(), HGDIOBJ{0});
  // With slots A, 0, C a new object becomes number 1, just as Player::Store will place it after
  // playing the same deletion.
  if (freeSlot != r->slots.end()) {
    *freeSlot = object;
    index = static_cast<size_t>(freeSlot - r->slots.begin());
  } else {
    r->slots.push_back(object);
    index = r->slots.size() - 1;
  }
  return true;
}

}  // namespace

bool IsMeta(const Dc* dc) { return dc && dc->kind == DcKind::Metafile; }

// Cuts each value to its low 16 bits; -1 is stored as 0xFFFF and Params::S turns it back into -1.
// Parameters are given in file order, usually the reverse of the API's arguments, such as {y, x}.
// On any other DC nothing happens.
void MetaRecord(Dc* dc, WORD function, std::initializer_list<int> params) {
  Recorder* r = RecorderOf(dc);
  if (!r) return;
  std::vector<WORD> p;
  for (int v : params) p.push_back(static_cast<WORD>(v));
  Emit(r, function, p);
}

void MetaRecordWords(Dc* dc, WORD function, const std::vector<WORD>& params) {
  if (Recorder* r = RecorderOf(dc)) Emit(r, function, params);
}

// Picks the short text record when position and characters say everything, and the extended one
// when there is a rectangle, an option or explicit spacing.
void MetaRecordText(Dc* dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                    const int* dx) {
  std::vector<WORD> p;
  if (!rect && !dx && options == 0) {
    // The position follows the padded characters: for three of them the text takes words 1 and 2,
    // y is word 3 and x word 4.
    p.push_back(static_cast<WORD>(count));
    AddBytes(p, text, count);
    p.push_back(static_cast<WORD>(y));
    p.push_back(static_cast<WORD>(x));
    MetaRecordWords(dc, META_TEXTOUT, p);
    return;
  }
  p = {static_cast<WORD>(y), static_cast<WORD>(x), static_cast<WORD>(count), static_cast<WORD>(options)};
  // A rectangle that neither option uses is left out, because playback expects these four words
  // only when one of the two bits is set.
  if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
    for (int v : {rect->left, rect->top, rect->right, rect->bottom}) p.push_back(static_cast<WORD>(v));
  }
  AddBytes(p, text, count);
  // No flag announces the spacing; playback recognises it by the length of the record.
  if (dx) {
    for (UINT i = 0; i < count; ++i) p.push_back(static_cast<WORD>(dx[i]));
  }
  MetaRecordWords(dc, META_EXTTEXTOUT, p);
}

// Records a blit. Without a source it is a pattern operation; with one, the source pixels are
// copied into the record, so the picture does not depend on the source DC later. False means that
// the pixels could not be taken and nothing was recorded.
bool MetaBlit(Dc* dc, int x, int y, int w, int h, Dc* src, int xs, int ys, int ws, int hs, DWORD rop) {
  std::vector<WORD> p{static_cast<WORD>(rop & 0xFFFF), static_cast<WORD>(rop >> 16)};
  if (!src) {
    p = {static_cast<WORD>(rop & 0xFFFF), static_cast<WORD>(rop >> 16), static_cast<WORD>(h), static_cast<WORD>(w),
         static_cast<WORD>(y), static_cast<WORD>(x)};
    MetaRecordWords(dc, META_PATBLT, p);
    return true;
  }
  // The source rectangle in its own device's pixels, with its edges in order even under a mirrored
  // mapping.
  RECT r = RectToDevice(src->s, xs, ys, xs + ws, ys + hs);
  int sw = r.right - r.left, sh = r.bottom - r.top;
  // The source is taken the way it lies on its device; a source mirrored
  // by its mapping becomes a mirrored destination.
  POINT a = ToDevice(src->s, POINT{xs, ys});
  POINT b = ToDevice(src->s, POINT{xs + ws, ys + hs});
  // With x = 10 and w = 20 a mirrored source gives x = 30 and w = -20: the same span, drawn from
  // its other end.
  if (b.x < a.x) {
    x += w;
    w = -w;
  }
  if (b.y < a.y) {
    y += h;
    h = -h;
  }
  // Source height and width, then the source's y and x, which are 0 because the DIB begins at the
  // rectangle's own corner, then the destination. With the two words of rop in front, x becomes
  // word 9.
  for (int v : {sh, sw, 0, 0, h, w, y, x}) p.push_back(static_cast<WORD>(v));
  if (!DibOfRect(src, r, p)) return false;
  MetaRecordWords(dc, META_DIBSTRETCHBLT, p);
  return true;
}

// Palettes share the numbered slots with other objects but have their own selection record. The
// result is the palette held before, or 0 if this is no metafile DC or the palette cannot be
// recorded.
HPALETTE MetaSelectPalette(Dc* dc, HPALETTE palette) {
  Recorder* r = RecorderOf(dc);
  size_t index;
  if (!r || !SlotOf(r, palette, index)) return 0;
  Emit(r, META_SELECTPALETTE, {static_cast<WORD>(index)});
  // A palette of 0 in the state stands for the default one, so the caller is given the stock
  // handle for it.
  HPALETTE old = dc->s.palette ? dc->s.palette : Stock(DEFAULT_PALETTE);
  dc->s.palette = palette;
  return old;
}

// One palette can be selected into several metafile DCs, and each needs the change. The record
// names no object, since playback applies it to the palette selected at that point; recorders that
// do not hold this one must therefore be left out.
void MetaPaletteChanged(HPALETTE palette, WORD function, const std::vector<WORD>& params) {
  for (Dc* dc : AllDcs()) {
    Recorder* r = RecorderOf(dc);
    if (r && dc->s.palette == palette) Emit(r, function, params);
  }
}

// Gives the object a slot, records its selection and updates the DC state, so that the next
// selection can return this object as the old one. A region becomes the clip instead.
HGDIOBJ MetaSelectObject(Dc* dc, HGDIOBJ object) {
  Recorder* r = RecorderOf(dc);
  HandleKind kind = HandleKindOf(object);
  if (r && kind == HandleKind::Region) {
    // Selecting a region yields a region type, not an earlier handle; ERROR becomes 0, the failure
    // value of this function.
    int result = SelectClipRgn(dc->handle, object);
    return result == ERROR ? 0 : static_cast<HGDIOBJ>(result);
  }
  // Palettes are refused here as well, because they go through MetaSelectPalette.
  if (!r || (kind != HandleKind::Pen && kind != HandleKind::Brush && kind != HandleKind::Font)) return 0;
  size_t index;
  if (!SlotOf(r, object, index)) return 0;
  Emit(r, META_SELECTOBJECT, {static_cast<WORD>(index)});
  HGDIOBJ* held = kind == HandleKind::Pen ? &dc->s.pen : kind == HandleKind::Brush ? &dc->s.brush : &dc->s.font;
  HGDIOBJ old = *held;
  *held = object;
  return old;
}

// Writes the clip as a region that is created, selected and deleted at once, so it keeps no slot
// afterwards. A null rects means that the DC has no clip.
void MetaRecordClipRegion(Dc* dc, const Rects* rects) {
  Recorder* r = RecorderOf(dc);
  if (!r) return;
  // No clip is recorded as a region of the whole coordinate space, which
  // playback meets with the clip the target had.
  Rects whole = RegionFromRect(-32768, -32768, 32767, 32767);
  const Rects& rs = rects ? *rects : whole;
  // The region record: chain, type 6, count, size, scans, largest scan,
  // box; then per band its coordinate count, top, bottom, the left/right
  // pairs and the count again.
  std::vector<WORD> scans;
  WORD scanCount = 0, maxScan = 0;
  // Neighbouring rectangles with equal top and bottom form one band. Written as left, top, right,
  // bottom, the rectangles (0,0,10,5), (20,0,30,5) and (0,5,30,9) give the scans
  // 4,0,5,0,10,20,30,4 and 2,5,9,0,30,2, so scanCount is 2 and maxScan 4.
  for (size_t i = 0; i < rs.size();) {
    size_t j = i;
    while (j < rs.size() && rs[j].top == rs[i].top && rs[j].bottom == rs[i].bottom) ++j;
    // Counts coordinates, not rectangles: two for each left/right pair.
    WORD count = static_cast<WORD>(2 * (j - i));
    scans.push_back(count);
    scans.push_back(static_cast<WORD>(rs[i].top));
    scans.push_back(static_cast<WORD>(rs[i].bottom));
    for (size_t k = i; k < j; ++k) {
      scans.push_back(static_cast<WORD>(rs[k].left));
      scans.push_back(static_cast<WORD>(rs[k].right));
    }
    scans.push_back(count);
    ++scanCount;
    maxScan = std::max(maxScan, count);
    i = j;
  }
  RECT box = RegionBox(rs);
  // The size is in bytes, covering this head of 11 words and the scans.
  std::vector<WORD> p{0, 6, 0, 0, static_cast<WORD>(2 * (11 + scans.size())), scanCount, maxScan,
                      static_cast<WORD>(box.left), static_cast<WORD>(box.top), static_cast<WORD>(box.right),
                      static_cast<WORD>(box.bottom)};
  p.insert(p.end(), scans.begin(), scans.end());
  // The number that playback will give the region: the lowest free slot, or the next new one. The
  // slot itself stays 0, because the region is deleted by the third record below.
  auto freeSlot = std::find(r->slots.begin(), r->slots.end(), HGDIOBJ{0});
  size_t index = static_cast<size_t>(freeSlot - r->slots.begin());
  if (freeSlot == r->slots.end()) r->slots.push_back(0);  // grows the object count
  Emit(r, META_CREATEREGION, p);
  Emit(r, META_SELECTCLIPREGION, {static_cast<WORD>(index)});
  Emit(r, META_DELETEOBJECT, {static_cast<WORD>(index)});
}

// The one list of escapes that go into a metafile, used both for recording and for answering
// QUERYESCSUPPORT. MFCOMMENT is kept in the file, although PlayEscape does not send it to the
// target.
bool MetaEscapeRecorded(int escape) { return escape == PASSTHROUGH || escape == SETLINECAP || escape == MFCOMMENT; }

// Records the deletion in each metafile DC that knows the object and frees the slot. Without this
// a new object that received the same handle value would be taken for the old one, and its
// creation would never be recorded.
void MetaForgetObject(HGDIOBJ object) {
  for (Dc* dc : AllDcs()) {
    Recorder* r = RecorderOf(dc);
    if (!r) continue;
    for (size_t i = 0; i < r->slots.size(); ++i) {
      if (r->slots[i] == object) {
        Emit(r, META_DELETEOBJECT, {static_cast<WORD>(i)});
        r->slots[i] = 0;
      }
    }
  }
}

}  // namespace gdi

using namespace gdi;

// A null name makes a memory metafile. A given name is translated now, so that a bad one fails at
// once, but the file is written only by CloseMetaFile.
HDC CreateMetaFile(LPCSTR fileName) {
  std::string host;
  if (fileName && !HostName(fileName, host)) return 0;
  // The metafile answers as the screen does, with its resolution, except that its technology says
  // metafile.
  Device d = ScreenDevice();
  d.technology = DT_METAFILE;
  Dc* dc = DcNew(DcKind::Metafile, d);
  if (!dc) return 0;
  auto* r = new Recorder;
  r->hostPath = host;
  dc->ext = r;
  return dc->handle;
}

// Ends the recording and turns it into a metafile handle. A metafile DC is freed even when the
// file cannot be written; any other DC is left alone and gives 0.
HMETAFILE CloseMetaFile(HDC hdc) {
  Dc* dc = DcGet(hdc);
  Recorder* r = RecorderOf(dc);
  if (!r) return 0;
  // Type 1 marks a memory metafile and 2 one on disk. The bytes must be built before DcFree ends
  // the DC and its recording.
  std::vector<BYTE> bytes = Serialise(*r, r->hostPath.empty() ? 1 : 2);
  if (!r->hostPath.empty() && !WriteHostFile(r->hostPath, {}, bytes)) {
    DcFree(dc);
    return 0;
  }
  DcFree(dc);
  return NewMetaFile(std::move(bytes));
}

// Releases the handle and the bytes in memory; a file on disk stays.
BOOL DeleteMetaFile(HMETAFILE metafile) {
  MetaFileObject* m = MetaOf(metafile);
  if (!m) return FALSE;
  HandleFree(metafile, HandleKind::MetaFile);
  delete m;
  return TRUE;
}

// Loads the whole file, so the handle does not depend on it afterwards. The tests run in this
// order because each needs the result of the one before.
HMETAFILE GetMetaFile(LPCSTR fileName) {
  std::string host;
  std::vector<BYTE> bytes;
  if (!HostName(fileName, host) || !ReadHostFile(host, bytes) || !ValidMetaFile(bytes)) return 0;
  return NewMetaFile(std::move(bytes));
}

HMETAFILE CopyMetaFile(HMETAFILE metafile, LPCSTR fileName) {
  MetaFileObject* m = MetaOf(metafile);
  if (!m) return 0;
  std::vector<BYTE> bytes = m->bytes;
  if (fileName) {
    std::string host;
    // The type is a little-endian word whose high byte is 0 for both values, so changing one byte
    // is enough. The copy is changed, not the original.
    bytes[0] = 2;
    if (!HostName(fileName, host) || !WriteHostFile(host, {}, bytes)) return 0;
  } else {
    bytes[0] = 1;
  }
  return NewMetaFile(std::move(bytes));
}

// A null buffer asks for the size. A buffer that is too small gets nothing and the result is 0, so
// a partial metafile is never handed out.
LONG GdiGetMetaFileBits(HMETAFILE metafile, void* buffer, LONG size) {
  MetaFileObject* m = MetaOf(metafile);
  if (!m) return 0;
  LONG total = static_cast<LONG>(m->bytes.size());
  if (!buffer) return total;
  if (size < total) return 0;
  std::memcpy(buffer, m->bytes.data(), m->bytes.size());
  return total;
}

// Works on a copy, so the caller keeps the buffer. Anything that ValidMetaFile refuses gives 0.
HMETAFILE GdiSetMetaFileBits(const void* bits, LONG size) {
  if (!bits || size <= 0) return 0;
  std::vector<BYTE> bytes(static_cast<const BYTE*>(bits), static_cast<const BYTE*>(bits) + size);
  if (!ValidMetaFile(bytes)) return 0;
  return NewMetaFile(std::move(bytes));
}

// Returns a new block that the caller owns; the metafile handle stays valid.
HGLOBAL GetMetaFileBits(HMETAFILE metafile) {
  MetaFileObject* m = MetaOf(metafile);
  if (!m) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(m->bytes.size()));
  void* p = block ? GlobalLock(block) : nullptr;
  if (!p) {
    if (block) GlobalFree(block);
    return 0;
  }
  std::memcpy(p, m->bytes.data(), m->bytes.size());
  GlobalUnlock(block);
  return block;
}

// Takes the block over only on success. On failure it is unlocked but not freed, and still belongs
// to the caller.
HMETAFILE SetMetaFileBits(HGLOBAL bits) {
  const void* p = GlobalLock(bits);
  if (!p) return 0;
  // The block may be larger than the metafile in it, as the validation stops at the end record.
  // The size is capped to what a LONG can hold.
  HMETAFILE h = GdiSetMetaFileBits(p, static_cast<LONG>(std::min<DWORD>(GlobalSize(bits), 0x7FFFFFFF)));
  GlobalUnlock(bits);
  if (h) GlobalFree(bits);
  return h;
}

// Exclusive-or of the first ten words, the 20 bytes in front of the checksum field.
WORD GdiPlaceableChecksum(const PLACEABLEHEADER* header) {
  const BYTE* b = reinterpret_cast<const BYTE*>(header);
  WORD sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= Get16(b + 2 * i);
  return sum;
}

BOOL GdiWritePlaceableMetaFile(LPCSTR fileName, HMETAFILE metafile, const PLACEABLEHEADER* header) {
  MetaFileObject* m = MetaOf(metafile);
  std::string host;
  if (!m || !header || !HostName(fileName, host)) return FALSE;
  PLACEABLEHEADER h = *header;
  // The caller's key and checksum are replaced in a copy. The key is set first because the sum
  // covers it.
  h.key = PLACEABLE_KEY;
  h.checksum = GdiPlaceableChecksum(&h);
  std::vector<BYTE> prefix(sizeof h);
  std::memcpy(prefix.data(), &h, sizeof h);
  std::vector<BYTE> bytes = m->bytes;
  bytes[0] = 1;
  return WriteHostFile(host, prefix, bytes) ? TRUE : FALSE;
}

HMETAFILE GdiReadPlaceableMetaFile(LPCSTR fileName, PLACEABLEHEADER* header) {
  std::string host;
  std::vector<BYTE> bytes;
  if (!HostName(fileName, host) || !ReadHostFile(host, bytes) || bytes.size() < sizeof(PLACEABLEHEADER)) return 0;
  PLACEABLEHEADER h;
  std::memcpy(&h, bytes.data(), sizeof h);
  if (h.key != PLACEABLE_KEY || h.checksum != GdiPlaceableChecksum(&h)) return 0;
  // What follows the placeable header must be a complete metafile by itself.
  std::vector<BYTE> rest(bytes.begin() + sizeof h, bytes.end());
  if (!ValidMetaFile(rest)) return 0;
  // Filled in only after all checks of the file, so a refused file leaves the caller's header
  // untouched.
  if (header) *header = h;
  return NewMetaFile(std::move(rest));
}

namespace {

// One record's parameters, read with bounds.
struct Params {
  const BYTE* p;
  size_t words;
  // Stays set once a read went past the end, so a case may read several words first and test once.
  bool bad = false;
  int S(size_t i) {  // signed word
    if (i >= words) {
      bad = true;
      return 0;
    }
    // The cast restores the sign: 0xFFFF becomes -1.
    return static_cast<std::int16_t>(Get16(p + 2 * i));
  }
  WORD U(size_t i) { return static_cast<WORD>(S(i)); }
  DWORD L(size_t i) { return static_cast<DWORD>(U(i)) | (static_cast<DWORD>(U(i + 1)) << 16); }
  // Also false when an earlier read already failed, not only when n words are missing.
  bool Has(size_t n) {
    if (n > words) bad = true;
    return !bad;
  }
  // Makes no check; callers compare with Has or BytesFrom for the length.
  const BYTE* Bytes(size_t word) { return p + 2 * word; }
  size_t BytesFrom(size_t word) const { return word < words ? (words - word) * 2 : 0; }
};

// The union of rectangles, merged pairwise so that many stay cheap.
Rects UnionOf(std::vector<Rects> parts) {
  if (parts.empty()) return {};
  while (parts.size() > 1) {
    std::vector<Rects> next;
    // Merging in rounds keeps the operands small: eight parts take three rounds instead of seven
    // merges into one growing region.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) next.push_back(RegionCombine(parts[i], parts[i + 1], RGN_OR));
    // An odd last part waits for the next round, so five parts become three, then two, then one.
    if (parts.size() % 2) next.push_back(std::move(parts.back()));
    parts = std::move(next);
  }
  return std::move(parts[0]);
}

// The state of one playback. PlayMetaFile fills the first six fields by position, so their order
// must not change.
struct Player {
  HDC hdc;
  std::vector<HGDIOBJ> table;
  // Kept apart from the handles because a slot can be in use and hold 0, when its object could not
  // be made.
  std::vector<bool> used;
  // The clip the target had when playback began: a metafile's clip region
  // narrows it and never reaches outside it.
  bool baseHasClip = false;
  Rects baseClip;
  // Saved states below this depth are the caller's: a metafile restores
  // only what it saved itself (its levels count from here).
  int baseDepth = 0;

  // A caller that gave the DC a scalable mapping has placed the picture:
  // its window is the picture's extent, its viewport the picture's place
  // on the device. The viewport a metafile sets is then its own place,
  // fitted onto the caller's: its extent tells how large the metafile's
  // device units are (a negative one turns the picture over), its origin
  // moves the picture by that many of them; without an extent of its own
  // a unit is one of its window. Set on the device outright it would put
  // the picture wherever the metafile's device had it, outside the place
  // and its clip. On any other DC the records play as they stand.
  struct OwnViewport {
    POINT origin{0, 0};
    POINT extent{0, 0};  // 0: none set
  };
  bool placed = false;
  POINT placeOrigin{0, 0}, placeExtent{1, 1};
  OwnViewport viewport{};
  // Runs parallel to the states that the metafile saved: entry k belongs to DC depth baseDepth + k
  // + 1.
  std::vector<OwnViewport> savedViewports{};

  // True when viewport records go to the DC unchanged. A metafile DC is included, so that playing
  // into a recording copies the records as they were.
  bool AsRecorded() {
    Dc* dc = DcGet(hdc);
    return !dc || IsMeta(dc) || !placed;
  }
  // Must run before the first record, while the DC still has the caller's mapping.
  void TakePlace() {
    Dc* dc = DcGet(hdc);
    if (!dc) return;
    placed = dc->s.mapMode == MM_ISOTROPIC || dc->s.mapMode == MM_ANISOTROPIC;
    placeOrigin = dc->s.vpOrg, placeExtent = dc->s.vpExt;
  }
  // Works out the viewport afresh from the caller's place each time, so repeated records do not
  // add up rounding.
  void ApplyViewport() {
    Dc* dc = DcGet(hdc);
    if (!dc) return;
    auto axis = [&](int origin, int extent, int window, int placeOrg, int placeExt, int* vpOrg, int* vpExt) {
      // With an extent of 200, an origin of 50 and a place 400 pixels wide, the picture moves by
      // 50 * 400 / 200 = 100 pixels. Without an own extent the window's size serves, at least 1 so
      // that the division is defined.
      std::int64_t units = extent ? std::llabs(extent) : std::max<std::int64_t>(1, std::llabs(window));
      *vpExt = extent < 0 ? -placeExt : placeExt;
      *vpOrg = placeOrg + RoundDiv(static_cast<std::int64_t>(origin) * placeExt, units);
    };
    int ox, ex, oy, ey;
    axis(viewport.origin.x, viewport.extent.x, dc->s.winExt.x, placeOrigin.x, placeExtent.x, &ox, &ex);
    axis(viewport.origin.y, viewport.extent.y, dc->s.winExt.y, placeOrigin.y, placeExtent.y, &oy, &ey);
    SetViewportOrg(hdc, ox, oy);
    if (dc->s.mapMode == MM_ISOTROPIC || dc->s.mapMode == MM_ANISOTROPIC) SetViewportExt(hdc, ex, ey);
  }
  bool Scalable() {
    Dc* dc = DcGet(hdc);
    return dc && (dc->s.mapMode == MM_ISOTROPIC || dc->s.mapMode == MM_ANISOTROPIC);
  }
  void SetOwnExtent(int x, int y) {
    if (x == 0 || y == 0 || !Scalable()) return;  // as the DC ignores it
    // Remembered as well as applied, because later origin records are measured in these units.
    viewport.extent = POINT{x, y};
    ApplyViewport();
  }

  void Restore(int level) {
    Dc* dc = DcGet(hdc);
    if (!dc) return;
    int depth = static_cast<int>(dc->saved.size());
    // A negative level counts back from the newest state, a positive one up from the metafile's
    // first. With baseDepth 2 and depth 4, -1 gives 4 and 1 gives 3, while -3 gives 2, a state of
    // the caller's, and is ignored.
    int target = level < 0 ? depth + level + 1 : baseDepth + level;
    if (target > baseDepth && target <= depth) {
      RestoreDC(hdc, target);
      // Restoring a state drops it and all later ones, so the viewport list is cut at the same
      // place.
      size_t kept = static_cast<size_t>(target - baseDepth - 1);
      if (kept < savedViewports.size()) {
        viewport = savedViewports[kept];
        savedViewports.resize(kept);
      }
    }
  }

  // A region record: its rectangles in the metafile's logical units.
  bool CreateRegion(Params& a) {
    if (!a.Has(11)) return false;
    // Of the 11 head words only the number of scans is used; size, largest scan and box are not
    // relied on.
    int scans = a.S(5);
    if (scans < 0) return false;
    std::vector<Rects> parts;
    size_t at = 11;
    for (int k = 0; k < scans; ++k) {
      if (!a.Has(at + 3)) return false;
      int count = a.S(at), top = a.S(at + 1), bottom = a.S(at + 2);
      // A scan has its count, top, bottom, the coordinates and the count again, so count + 4 words
      // must be there, and coordinates come in pairs.
      if (count < 0 || (count & 1) || !a.Has(at + 4 + static_cast<size_t>(count))) return false;
      for (int i = 0; i < count; i += 2) {
        int left = a.S(at + 3 + static_cast<size_t>(i)), right = a.S(at + 4 + static_cast<size_t>(i));
        if (left < right && top < bottom) parts.push_back(RegionFromRect(left, top, right, bottom));
      }
      at += 4 + static_cast<size_t>(count);
    }
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (Region* r = HandleObject<Region>(region, HandleKind::Region)) r->rects = UnionOf(std::move(parts));
    // Without a handle nothing is stored and the result is false; PlayMetaFile then fills the slot
    // with 0.
    if (region) Store(region);
    return region != 0;
  }

  // Clips to a region of the metafile, placed through the current mapping.
  void ClipTo(const Region& region) {
    Dc* dc = DcGet(hdc);
    if (!dc) return;
    std::vector<Rects> parts;
    for (const RECT& r : region.rects) {
      // The region stays in logical units until it is selected, so the mapping in force now
      // decides its place, not the one at its creation.
      RECT d = RectToDevice(dc->s, r.left, r.top, r.right, r.bottom);
      parts.push_back(RegionFromRect(d.left, d.top, d.right, d.bottom));
    }
    Rects clip = UnionOf(std::move(parts));
    // Replaces the clip an earlier record set, always starting again from the caller's clip;
    // otherwise successive regions could only shrink it.
    dc->s.clip = baseHasClip ? RegionCombine(baseClip, clip, RGN_AND) : std::move(clip);
    dc->s.hasClip = true;
  }

  bool SelectClip(int index) {
    if (index < 0 || static_cast<size_t>(index) >= table.size() || !used[static_cast<size_t>(index)]) return false;
    if (Region* r = HandleObject<Region>(table[static_cast<size_t>(index)], HandleKind::Region)) ClipTo(*r);
    return true;
  }

  // Only escapes that draw or set a drawing attribute are played: a file
  // never starts, ends or aborts a job.
  bool PlayEscape(Params& a) {
    if (!a.Has(2)) return false;
    int escape = a.S(0);
    size_t n = a.U(1);
    // The count comes from the file and must not exceed the bytes of the record.
    if (n > a.BytesFrom(2)) return false;
    if (escape == PASSTHROUGH || escape == SETLINECAP) {
      std::vector<BYTE> in(a.Bytes(2), a.Bytes(2) + n);
      // SETLINECAP reports the earlier setting; it is received here and not used.
      WORD previous = 0;
      Escape(hdc, escape, static_cast<int>(n), in.data(), escape == SETLINECAP ? &previous : nullptr);
    }
    return true;
  }

  // Every creation record stores into the lowest free slot, an object that
  // could not be made as 0, so that later object numbers stay right.
  size_t stored = 0;
  DWORD report = 0;
  // Takes ownership of the handle: it is either entered in the table, to be deleted later, or
  // deleted here. Taking the lowest free slot is the rule that SlotOf follows while recording.
  void Store(HGDIOBJ h) {
    ++stored;
    for (size_t i = 0; i < table.size(); ++i) {
      if (!used[i]) {
        table[i] = h;
        used[i] = true;
        return;
      }
    }
    if (h) DeleteObject(h);
    report |= PLAY_TOO_MANY_OBJECTS;  // more objects than the header said
  }

  // A DIB inside a record: header, table and bits within the record.
  Bitmap* Dib(Params& a, size_t at, DibLayout& l, UINT usage) {
    // BytesFrom gives 0 for a start past the end, so a short record leads to an empty copy for the
    // layout check to judge.
    std::vector<BYTE> copy(a.Bytes(at), a.Bytes(at) + a.BytesFrom(at));
    if (!PackedDibLayoutOf(copy, usage, -1, l, DcGet(hdc))) return nullptr;
    return DibToBitmap(l, copy.data() + l.headerBytes, 0, l.height);
  }

  bool StretchDib(Params& a, size_t dibAt, int x, int y, int w, int h, int xs, int ys, int ws, int hs, DWORD rop,
                  UINT usage) {
    DibLayout l;
    Bitmap* bm = Dib(a, dibAt, l, usage);
    if (!bm) return false;
    HBITMAP hb = BitmapHandle(bm);
    if (!hb) return false;
    HDC mem = CreateCompatibleDC(0);
    SelectObject(mem, hb);
    // In a bottom-up DIB the source y counts from the bottom: with height 100, ys 10 and hs 20 the
    // rows begin at 70 from the top.
    int top = l.topDown ? ys : l.height - ys - hs;
    StretchBlt(hdc, x, y, w, h, mem, xs, top, ws, hs, rop);
    // The DC goes first, as the bitmap is still selected into it.
    DeleteDC(mem);
    DeleteObject(hb);
    return true;
  }

  bool PatternBrush(Params& a) {
    DibLayout l;
    Bitmap* bm = Dib(a, 2, l, a.U(1));
    if (!bm) return false;
    HBITMAP hb = BitmapHandle(bm);
    if (!hb) return false;
    // A two-colour black and white pattern plays as a monochrome one.
    bool mono = l.bitCount == 1 && l.palette.size() == 2 && l.palette[0] == 0 && l.palette[1] == 0xFFFFFF;
    // Set before the brush is made, since the brush takes its kind from the bitmap.
    if (mono) bm->mono = true;
    HBRUSH brush = CreatePatternBrush(hb);
    DeleteObject(hb);
    if (brush) Store(brush);
    return brush != 0;
  }

  // The older pattern record: a device-dependent bitmap's header (type,
  // width, height, bytes a row, planes and bits a pixel, a pointer), 18
  // reserved bytes, then its bits as CreateBitmap takes them.
  bool BitmapPatternBrush(Params& a) {
    // The header of 14 bytes and the 18 reserved ones make 32 bytes, so the bits begin at word 16.
    if (!a.Has(16)) return false;
    int width = a.S(1), height = a.S(2);
    // Planes are the low byte and bits per pixel the high one: 0x0101 is one plane of one bit.
    UINT planes = a.U(4) & 0xFF, bitsPixel = a.U(4) >> 8;
    if (width <= 0 || height <= 0 || !BitmapFormatSupported(planes, bitsPixel)) return false;
    // Calculated from width, planes and depth, not from the row size in the record, and checked
    // before CreateBitmap reads the bits.
    size_t bytes = static_cast<size_t>(BitmapRowBytes(width, static_cast<int>(bitsPixel))) * planes *
                   static_cast<size_t>(height);
    if (bytes > a.BytesFrom(16)) return false;
    HBITMAP hb = CreateBitmap(width, height, planes, bitsPixel, a.Bytes(16));
    if (!hb) return false;
    HBRUSH brush = CreatePatternBrush(hb);
    DeleteObject(hb);
    if (brush) Store(brush);
    return brush != 0;
  }

  // The palette selected in the target when the metafile made it.
  HPALETTE OwnPalette() {
    // Palette records name no object, so the table is searched for the selected one. A palette
    // that is not in it belongs to the caller, and 0 keeps it from being changed.
    Dc* dc = DcGet(hdc);
    if (!dc || !dc->s.palette) return 0;
    for (size_t i = 0; i < table.size(); ++i)
      if (used[i] && table[i] == dc->s.palette) return dc->s.palette;
    return 0;
  }

  bool Select(int index) {
    if (index < 0 || static_cast<size_t>(index) >= table.size() || !used[static_cast<size_t>(index)]) return false;
    HGDIOBJ h = table[static_cast<size_t>(index)];
    // A region may also be selected through the general record, and is then used as a clip.
    if (HandleKindOf(h) == HandleKind::Region) return SelectClip(index);
    // A slot with 0 is an object that could not be made; the earlier selection stays in use and
    // the record counts as played.
    if (h) SelectObject(hdc, h);
    return true;
  }

  bool Delete(int index) {
    if (index < 0 || static_cast<size_t>(index) >= table.size() || !used[static_cast<size_t>(index)]) return false;
    HGDIOBJ h = table[static_cast<size_t>(index)];
    if (h) {
      // Deselect it first, as the object may be the one in use.
      Dc* dc = DcGet(hdc);
      if (dc && dc->s.pen == h) SelectObject(hdc, GetStockObject(BLACK_PEN));
      if (dc && dc->s.brush == h) SelectObject(hdc, GetStockObject(WHITE_BRUSH));
      if (dc && dc->s.font == h) SelectObject(hdc, GetStockObject(SYSTEM_FONT));
      if (dc && dc->s.palette == h) SelectPalette(hdc, GetStockObject(DEFAULT_PALETTE), FALSE);
      DeleteObject(h);
    }
    // Frees the number for the next creation, in step with MetaForgetObject on the recording side.
    table[static_cast<size_t>(index)] = 0;
    used[static_cast<size_t>(index)] = false;
    return true;
  }

  bool Text(Params& a, bool ext) {
    if (!ext) {
      int n = a.S(0);
      // The maximum keeps a negative count from becoming a huge size before the next line refuses
      // it.
      size_t words = (static_cast<size_t>(std::max(n, 0)) + 1) / 2;
      if (n < 0 || !a.Has(1 + words + 2)) return false;
      std::string s(reinterpret_cast<const char*>(a.Bytes(1)), static_cast<size_t>(n));
      // The record counts as played whatever TextOut returns.
      return TextOut(hdc, a.S(1 + words + 1), a.S(1 + words), s.data(), n) || true;
    }
    int y = a.S(0), x = a.S(1), n = a.S(2);
    UINT options = a.U(3);
    if (a.bad || n < 0) return false;
    size_t at = 4;
    RECT r{};
    bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    if (hasRect) {
      r = RECT{a.S(4), a.S(5), a.S(6), a.S(7)};
      at = 8;
    }
    size_t words = (static_cast<size_t>(n) + 1) / 2;
    if (!a.Has(at + words)) return false;
    std::string s(reinterpret_cast<const char*>(a.Bytes(at)), static_cast<size_t>(n));
    std::vector<int> dx;
    // Spacing is used only when the record is long enough for one word per character; otherwise
    // the text gets the font's own.
    if (a.words >= at + words + static_cast<size_t>(n) && n > 0) {
      for (int i = 0; i < n; ++i) dx.push_back(a.S(at + words + static_cast<size_t>(i)));
    }
    ExtTextOut(hdc, x, y, options, hasRect ? &r : nullptr, s.data(), static_cast<UINT>(n),
               dx.empty() ? nullptr : dx.data());
    return true;
  }

  // With too few words the result is empty and bad is set; a negative count gives an empty result
  // without setting it.
  std::vector<POINT> Points(Params& a, size_t at, int n) {
    std::vector<POINT> pts;
    if (n < 0 || !a.Has(at + 2 * static_cast<size_t>(n))) return pts;
    for (int i = 0; i < n; ++i) pts.push_back(POINT{a.S(at + 2 * i), a.S(at + 2 * i + 1)});
    return pts;
  }

  // False: a record that cannot be played (malformed, or naming what is
  // not there).
  bool Play(WORD fn, Params a) {
    // Parameters lie in reverse order, the last argument first. Drawing cases test Has before they
    // draw, because a missing word reads as 0 and would put the shape elsewhere.
    switch (fn) {
      case META_SETBKCOLOR: SetBkColor(hdc, a.L(0)); break;
      case META_SETBKMODE: SetBkMode(hdc, a.S(0)); break;
      case META_SETMAPMODE:
        SetMapMode(hdc, a.S(0));
        // A mode of its own extents sets them for the place too.
        if (!AsRecorded() && a.S(0) != MM_ANISOTROPIC) {
          // The mode just set has replaced the DC's extents, so later viewport records are fitted
          // to the new ones; the metafile's own extent no longer applies.
          if (Dc* dc = DcGet(hdc)) placeExtent = dc->s.vpExt;
          viewport.extent = POINT{0, 0};
        }
        break;
      case META_SETROP2: SetROP2(hdc, a.S(0)); break;
      case META_SETPOLYFILLMODE: SetPolyFillMode(hdc, a.S(0)); break;
      case META_SETSTRETCHBLTMODE: SetStretchBltMode(hdc, a.S(0)); break;
      case META_SETTEXTCHAREXTRA: SetTextCharacterExtra(hdc, a.S(0)); break;
      case META_SETTEXTCOLOR: SetTextColor(hdc, a.L(0)); break;
      case META_SETTEXTJUSTIFICATION: SetTextJustification(hdc, a.S(1), a.S(0)); break;
      case META_SETWINDOWORG: SetWindowOrg(hdc, a.S(1), a.S(0)); break;
      case META_SETWINDOWEXT: SetWindowExt(hdc, a.S(1), a.S(0)); break;
      case META_SETVIEWPORTORG:
        if (AsRecorded()) {
          SetViewportOrg(hdc, a.S(1), a.S(0));
        } else {
          viewport.origin = POINT{a.S(1), a.S(0)};
          ApplyViewport();
        }
        break;
      case META_SETVIEWPORTEXT:
        if (AsRecorded())
          SetViewportExt(hdc, a.S(1), a.S(0));
        else
          SetOwnExtent(a.S(1), a.S(0));
        break;
      case META_OFFSETWINDOWORG: OffsetWindowOrg(hdc, a.S(1), a.S(0)); break;
      case META_OFFSETVIEWPORTORG:
        if (AsRecorded()) {
          OffsetViewportOrg(hdc, a.S(1), a.S(0));
        } else {
          // Added up in the metafile's units; ApplyViewport turns the sum into pixels.
          viewport.origin.x += a.S(1), viewport.origin.y += a.S(0);
          ApplyViewport();
        }
        break;
      case META_SCALEWINDOWEXT:
      case META_SCALEVIEWPORTEXT: {
        int yDen = a.S(0), yNum = a.S(1), xDen = a.S(2), xNum = a.S(3);
        if (a.bad || xDen == 0 || yDen == 0) return false;
        if (fn == META_SCALEVIEWPORTEXT && !AsRecorded()) {
          Dc* dc = DcGet(hdc);
          // Without an own extent the window's is scaled, since one unit then equals one window
          // unit. Testing x is enough, as SetOwnExtent never stores a zero in either axis.
          POINT e = viewport.extent.x ? viewport.extent : (dc ? dc->s.winExt : POINT{1, 1});
          auto scaled = [](int v, int num, int den) {
            // Multiplied in 64 bits before dividing, which keeps precision: 300 * 2 / 3 is 200.
            // The limits keep the result within a signed word.
            return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{v} * num / den, -32767, 32767));
          };
          SetOwnExtent(scaled(e.x, xNum, xDen), scaled(e.y, yNum, yDen));
          break;
        }
        // The extent comes back packed as two words, so each half needs its sign restored before
        // scaling.
        DWORD e = fn == META_SCALEWINDOWEXT ? GetWindowExt(hdc) : GetViewportExt(hdc);
        int x = static_cast<std::int16_t>(LOWORD(e)) * xNum / xDen;
        int y = static_cast<std::int16_t>(HIWORD(e)) * yNum / yDen;
        if (fn == META_SCALEWINDOWEXT) SetWindowExt(hdc, x, y);
        else SetViewportExt(hdc, x, y);
        break;
      }
      case META_LINETO: if (a.Has(2)) LineTo(hdc, a.S(1), a.S(0)); break;
      case META_MOVETO: if (a.Has(2)) MoveTo(hdc, a.S(1), a.S(0)); break;
      case META_EXCLUDECLIPRECT: if (a.Has(4)) ExcludeClipRect(hdc, a.S(3), a.S(2), a.S(1), a.S(0)); break;
      case META_INTERSECTCLIPRECT: if (a.Has(4)) IntersectClipRect(hdc, a.S(3), a.S(2), a.S(1), a.S(0)); break;
      case META_OFFSETCLIPRGN: if (a.Has(2)) OffsetClipRgn(hdc, a.S(1), a.S(0)); break;
      case META_ARC:
      case META_PIE:
      case META_CHORD: {
        if (!a.Has(8)) return false;
        auto f = fn == META_ARC ? Arc : fn == META_PIE ? Pie : Chord;
        f(hdc, a.S(7), a.S(6), a.S(5), a.S(4), a.S(3), a.S(2), a.S(1), a.S(0));
        break;
      }
      case META_ELLIPSE: if (a.Has(4)) Ellipse(hdc, a.S(3), a.S(2), a.S(1), a.S(0)); break;
      case META_RECTANGLE: if (a.Has(4)) Rectangle(hdc, a.S(3), a.S(2), a.S(1), a.S(0)); break;
      case META_ROUNDRECT: if (a.Has(6)) RoundRect(hdc, a.S(5), a.S(4), a.S(3), a.S(2), a.S(1), a.S(0)); break;
      case META_PATBLT: if (a.Has(6)) PatBlt(hdc, a.S(5), a.S(4), a.S(3), a.S(2), a.L(0)); break;
      case META_SAVEDC:
        // Pushed only if the DC really saved a state, or the two lists would no longer match.
        if (SaveDC(hdc)) savedViewports.push_back(viewport);
        break;
      case META_RESTOREDC: if (a.Has(1)) Restore(a.S(0)); break;
      case META_SETPIXEL: if (a.Has(4)) SetPixel(hdc, a.S(3), a.S(2), a.L(0)); break;
      case META_SETTEXTALIGN: SetTextAlign(hdc, a.U(0)); break;
      case META_TEXTOUT: return Text(a, false);
      case META_EXTTEXTOUT: return Text(a, true);
      case META_POLYGON:
      case META_POLYLINE: {
        std::vector<POINT> pts = Points(a, 1, a.S(0));
        if (a.bad) return false;
        if (pts.size() >= 2) {
          if (fn == META_POLYGON) Polygon(hdc, pts.data(), static_cast<int>(pts.size()));
          else Polyline(hdc, pts.data(), static_cast<int>(pts.size()));
        }
        break;
      }
      case META_POLYPOLYGON: {
        int polys = a.S(0);
        if (a.bad || polys < 0 || !a.Has(1 + static_cast<size_t>(polys))) return false;
        std::vector<int> counts;
        size_t total = 0;
        for (int k = 0; k < polys; ++k) {
          int n = a.S(1 + static_cast<size_t>(k));
          if (n < 0) return false;
          counts.push_back(n);
          total += static_cast<size_t>(n);
        }
        // Neither counts nor their number can pass 32767, so the total is at most 1,073,676,289
        // and fits an int. Points checks that the record holds them all.
        std::vector<POINT> pts = Points(a, 1 + static_cast<size_t>(polys), static_cast<int>(total));
        if (a.bad) return false;
        // Degenerate parts draw nothing, as a lone polygon of them would.
        std::vector<POINT> kept;
        std::vector<int> keptCounts;
        size_t at = 0;
        for (int n : counts) {
          if (n >= 2) {
            kept.insert(kept.end(), pts.begin() + static_cast<long>(at), pts.begin() + static_cast<long>(at + n));
            keptCounts.push_back(n);
          }
          // Moves past the points of dropped parts too, so the next part starts at its own.
          at += static_cast<size_t>(n);
        }
        if (!keptCounts.empty()) PolyPolygon(hdc, kept.data(), keptCounts.data(), static_cast<int>(keptCounts.size()));
        break;
      }
      case META_CREATEPENINDIRECT: {
        if (!a.Has(5)) return false;
        LOGPEN lp{a.U(0), {static_cast<std::int16_t>(a.S(1)), static_cast<std::int16_t>(a.S(2))}, a.L(3)};
        HPEN pen = CreatePenIndirect(&lp);
        // A plain pen of the same colour stands in for one that could not be made, so lines still
        // show.
        if (!pen) pen = CreatePen(PS_SOLID, 0, lp.lopnColor);
        Store(pen);
        break;
      }
      case META_CREATEBRUSHINDIRECT: {
        if (!a.Has(4)) return false;
        LOGBRUSH lb{a.U(0), a.L(1), static_cast<std::int16_t>(a.S(3))};
        HBRUSH b = lb.lbStyle == BS_NULL ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                                         : lb.lbStyle == BS_PATTERN ? 0 : CreateBrushIndirect(&lb);
        // Also reached by BS_PATTERN, as this record carries no pattern bits; the shape is then
        // filled with the plain colour.
        if (!b) b = CreateSolidBrush(lb.lbColor);
        Store(b);
        break;
      }
      case META_CREATEFONTINDIRECT: {
        LOGFONT lf{};
        // A shorter record leaves the remaining fields zero. The first 18 bytes are those in front
        // of the face name and must be present.
        size_t n = std::min(a.BytesFrom(0), sizeof lf);
        if (n < 18) return false;
        std::memcpy(&lf, a.Bytes(0), n);
        // The name comes from the file and may fill the whole field, so its end is enforced.
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
        HFONT font = CreateFontIndirect(&lf);
        if (!font) return false;
        Store(font);
        break;
      }
      case META_DIBCREATEPATTERNBRUSH:
        if (!a.Has(2) || !PatternBrush(a)) return false;
        break;
      case META_CREATEREGION: return CreateRegion(a);
      case META_SELECTCLIPREGION: return a.Has(1) && SelectClip(a.S(0));
      case META_ESCAPE: return PlayEscape(a);
      case META_CREATEPALETTE: {
        if (!a.Has(2) || a.U(1) == 0 || a.U(1) > kMaxPaletteEntries || a.BytesFrom(2) < 4u * a.U(1)) return false;
        // Four bytes for version and count and four for each entry, the layout of a LOGPALETTE.
        std::vector<BYTE> rec(4 + 4 * static_cast<size_t>(a.U(1)));
        std::memcpy(rec.data(), a.Bytes(0), rec.size());
        HPALETTE pal = CreatePalette(reinterpret_cast<const LOGPALETTE*>(rec.data()));
        if (!pal) return false;
        Store(pal);
        break;
      }
      case META_SELECTPALETTE: {
        if (!a.Has(1)) return false;
        int index = a.S(0);
        if (index < 0 || static_cast<size_t>(index) >= table.size() || !used[static_cast<size_t>(index)]) return false;
        HGDIOBJ h = table[static_cast<size_t>(index)];
        if (HandleKindOf(h) != HandleKind::Palette) return false;
        SelectPalette(hdc, h, FALSE);
        break;
      }
      case META_REALIZEPALETTE:
        RealizePalette(hdc);
        break;
      case META_SETPALENTRIES:
      case META_ANIMATEPALETTE: {
        if (!a.Has(2) || a.BytesFrom(2) < 4u * a.U(1)) return false;
        HPALETTE pal = OwnPalette();
        if (!pal) break;  // never the caller's own palette
        std::vector<PALETTEENTRY> entries(a.U(1));
        std::memcpy(entries.data(), a.Bytes(2), entries.size() * sizeof(PALETTEENTRY));
        if (fn == META_SETPALENTRIES) SetPaletteEntries(pal, a.U(0), a.U(1), entries.data());
        else AnimatePalette(pal, a.U(0), a.U(1), entries.data());
        break;
      }
      case META_RESIZEPALETTE: {
        if (!a.Has(1)) return false;
        if (HPALETTE pal = OwnPalette()) ResizePalette(pal, a.U(0));
        break;
      }
      case META_CREATEPATTERNBRUSH: return BitmapPatternBrush(a);
      case META_SELECTOBJECT: return a.Has(1) && Select(a.S(0));
      case META_DELETEOBJECT: return a.Has(1) && Delete(a.S(0));
      case META_DIBSTRETCHBLT:
        if (!a.Has(10)) return false;
        if (a.words == 10 || a.words == 11) {  // no source: a pattern operation
          // The 11-word form has one more word in front of the destination, which moves its fields
          // up by one.
          size_t k = a.words - 10;
          PatBlt(hdc, a.S(9 + k), a.S(8 + k), a.S(7 + k), a.S(6 + k), a.L(0));
          break;
        }
        return StretchDib(a, 10, a.S(9), a.S(8), a.S(7), a.S(6), a.S(5), a.S(4), a.S(3), a.S(2), a.L(0),
                          DIB_RGB_COLORS);
      case META_DIBBITBLT:
        if (!a.Has(8)) return false;
        if (a.words == 9) {
          PatBlt(hdc, a.S(8), a.S(7), a.S(6), a.S(5), a.L(0));
          break;
        }
        // This record has no separate source size, so the destination's width and height are
        // passed for both.
        return StretchDib(a, 8, a.S(7), a.S(6), a.S(5), a.S(4), a.S(3), a.S(2), a.S(5), a.S(4), a.L(0),
                          DIB_RGB_COLORS);
      case META_STRETCHDIB:
        if (!a.Has(11)) return false;
        return StretchDib(a, 11, a.S(10), a.S(9), a.S(8), a.S(7), a.S(6), a.S(5), a.S(4), a.S(3), a.L(0), a.U(2));
      case META_SETDIBTODEV: {
        if (!a.Has(9)) return false;
        int usage = a.U(0), scans = a.S(1), start = a.S(2), ySrc = a.S(3), xSrc = a.S(4);
        int h = a.S(5), w = a.S(6), y = a.S(7), x = a.S(8);
        DibLayout l;
        std::vector<BYTE> copy(a.Bytes(9), a.Bytes(9) + a.BytesFrom(9));
        // The record may hold only a band of the image, so the layout is checked for the number of
        // scans given, not for the full height.
        if (scans < 0 || !PackedDibLayoutOf(copy, static_cast<UINT>(usage), scans, l, DcGet(hdc))) return false;
        SetDIBitsToDevice(hdc, x, y, w, h, xSrc, ySrc, static_cast<UINT>(start), static_cast<UINT>(scans),
                          copy.data() + l.headerBytes, reinterpret_cast<const BITMAPINFO*>(copy.data()),
                          static_cast<UINT>(usage));
        break;
      }
      default:
        break;  // records with no meaning here are passed over, as Windows did
    }
    // Catches the cases that read words without testing them first.
    return !a.bad;
  }
};

}  // namespace

namespace {

// Describes the latest PlayMetaFile call, and is cleared even when that call is refused.
DWORD g_playReport = 0;

// Must name each record for which Play stores an object. If one were missing, its failure would
// leave no slot taken and shift all later object numbers.
bool CreatesObject(WORD fn) {
  switch (fn) {
    case META_CREATEPENINDIRECT:
    case META_CREATEBRUSHINDIRECT:
    case META_CREATEFONTINDIRECT:
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPATTERNBRUSH:
    case META_CREATEREGION:
    case META_CREATEPALETTE:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Plays each record in turn and carries on after one that fails. Pen, brush, font and palette are
// put back at the end; mapping, colours, clip and saved states are not reset here and stay as the
// records left them.
BOOL PlayMetaFile(HDC hdc, HMETAFILE metafile) {
  g_playReport = 0;
  Dc* dc = DcGet(hdc);
  MetaFileObject* m = MetaOf(metafile);
  // The loop below relies on this check: sizes of at least 3 keep size - 3 from wrapping, and the
  // end record keeps the parameter address inside the bytes.
  if (!dc || !m || !ValidMetaFile(m->bytes)) return FALSE;
  const std::vector<BYTE>& b = m->bytes;
  Player player{hdc, {}, {}, dc->s.hasClip, dc->s.clip, static_cast<int>(dc->saved.size())};
  player.TakePlace();
  // Offset 10 is the object count, after type, header size, version and the four-byte total.
  WORD objects = Get16(&b[10]);
  player.table.assign(objects, 0);
  player.used.assign(objects, false);
  HGDIOBJ pen = dc->s.pen, brush = dc->s.brush, font = dc->s.font;
  HPALETTE palette = dc->s.palette;
  size_t at = 18;
  while (at + 6 <= b.size()) {
    DWORD size = Get32(&b[at]);
    WORD fn = Get16(&b[at + 4]);
    if (fn == 0) break;
    Params p{&b[at + 6], static_cast<size_t>(size) - 3};
    size_t stored = player.stored;
    if (!player.Play(fn, p)) {  // passed over; the rest of the picture plays
      player.report |= PLAY_SKIPPED_RECORD;
      if (CreatesObject(fn) && player.stored == stored) {
        // An empty entry takes the number that the failed object would have had, so later records
        // still find theirs.
        player.Store(0);
        player.report |= PLAY_SKIPPED_OBJECT;
      }
    }
    at += static_cast<size_t>(size) * 2;
  }
  g_playReport = player.report;
  // What the metafile created goes; what the DC had comes back.
  if (DcGet(hdc)) {
    // The old objects are selected again before the table is deleted below, so that nothing is
    // deleted while in use.
    SelectObject(hdc, pen);
    SelectObject(hdc, brush);
    SelectObject(hdc, font);
    if (Dc* after = DcGet(hdc); after && after->s.palette != palette) {
      // A metafile DC records the change like any other selection.
      if (IsMeta(after)) SelectPalette(hdc, palette ? palette : Stock(DEFAULT_PALETTE), FALSE);
      else after->s.palette = palette;
    }
  }
  // Objects that the metafile deleted itself have left the table; the rest belong to the player
  // and go here.
  for (size_t i = 0; i < player.table.size(); ++i) {
    if (player.used[i] && player.table[i]) DeleteObject(player.table[i]);
  }
  return TRUE;
}

DWORD GdiLastMetaFileReport() { return g_playReport; }
