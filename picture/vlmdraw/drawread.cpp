// Reading a drawing: the binary format (the list header, then each record
// as it is in memory, a group followed by its nested list) and the token
// text format ("ORV_METAFILE_FORMAT" "VERSION_2", hexadecimal bytes,
// decimal words, reals and strings). Every record size and count is checked
// against what the record holds before a field is written.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

#include "drawmodel.h"

namespace {

// Turns a stored drawing into linked records in the store. ReadDrawing picks the format from the
// first two bytes and makes a Reader; ReadList and ReadObject then call each other, one level
// deeper for a nested group, in both formats. A text record is filled token by token through
// TextFields, a binary one is copied from the stream, and Settle checks either. Text comes through
// one buffer that reads ahead, so it has to be taken in stream order through the Reader. On
// failure each level frees what it built, and the caller gets no list.
constexpr int kTokenMax = 78;

struct KindName {
  BYTE kind;
  const char* name;
};
constexpr KindName kKindNames[] = {
    {kKindLine, "LINE"},       {kKindPerpLine, "PERPLINE"}, {kKindPolyline, "POLYLINE"},
    {kKindPolygon, "POLYGON"}, {kKindRect, "RECT"},         {kKindSquare, "SQUARE"},
    {kKindRndRect, "RNDRECT"}, {kKindRndSquare, "RNDSQUARE"}, {kKindOval, "OVAL"},
    {kKindCircle, "CIRCLE"},   {kKindArc, "ARC"},           {kKindText, "TEXT"},
    {kKindGroup, "GROUP"},     {kKindChart, "CHART"},       {kKindMetafile, "METAFILE"},
    {kKindMetafileImage, "METAFILEIMG"},
};

// A name that is not in the table is no error here: the record goes on as kKindUnknown, with its
// size still checked.
BYTE KindOfName(const char* name) {
  for (const auto& k : kKindNames)
    if (std::strcmp(k.name, name) == 0) return k.kind;
  return kKindUnknown;
}

// Fixes what a record read whole needs: its counts checked, a text's end
// made a zero, a line's bounds taken from its ends.
WORD Settle(BYTE* r, WORD listVersion) {
  if (!CountsFit(r)) return kPicReadError;
  auto* head = reinterpret_cast<DrawObjectHead*>(r);
  if (head->kind == kKindLine || head->kind == kKindPerpLine) {
    int x1 = Get<std::int16_t>(r, 16), y1 = Get<std::int16_t>(r, 18);
    int x2 = Get<std::int16_t>(r, 20), y2 = Get<std::int16_t>(r, 22);
    head->left = static_cast<std::int16_t>(std::min(x1, x2));
    head->right = static_cast<std::int16_t>(std::max(x1, x2));
    head->top = static_cast<std::int16_t>(std::min(y1, y2));
    head->bottom = static_cast<std::int16_t>(std::max(y1, y2));
    // A level or upright line would have bounds without height or width, so one side is moved by
    // 1: a line from 100,50 to 300,50 gets top 50 and bottom 51.
    if (head->left == head->right) ++head->right;
    if (head->top == head->bottom) ++head->bottom;
  } else if (head->kind == kKindText) {
    r[head->size - 1] = 0;
    // Lists up to version 256 take the text box's size from the object's bounds, replacing what
    // the record held there.
    if (listVersion <= 256) {
      Put<std::int16_t>(r, field::kTextBoxWidth, static_cast<std::int16_t>(head->right - head->left));
      Put<std::int16_t>(r, field::kTextBoxHeight, static_cast<std::int16_t>(head->bottom - head->top));
    }
  }
  return kPicOk;
}

// Both readers share the walk over lists; each supplies its own reads.
struct Reader {
  const RazFileProcs& procs;
  HGLOBAL store;
  bool text;
  // Text: a buffer of the stream.
  BYTE buffer[4096];
  int at = 0, length = 0;
  bool ended = false;

  int NextByte() {
    if (at == length) {
      if (ended) return -1;
      WORD got = procs.read(buffer, sizeof buffer);
      // A count above the buffer's size cannot be a real one and is taken as the end. A short read
      // marks the end too, so the stream is not asked again.
      if (got > sizeof buffer) got = 0;
      if (got < sizeof buffer) ended = true;
      at = 0;
      length = got;
      if (got == 0) return -1;
    }
    return buffer[at++];
  }
  static bool Separator(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  // The next token; false at the end of the stream (an empty token where
  // one is due) or for a token longer than a token may be.
  bool Token(char* out) {
    int c;
    do c = NextByte();
    while (c != -1 && Separator(c));
    int n = 0;
    while (c != -1 && !Separator(c)) {
      if (n == kTokenMax) return false;
      out[n++] = static_cast<char>(c);
      // This also takes the one separator that ends the token, and no more. Raw depends on that,
      // since its bytes start right behind it.
      c = NextByte();
    }
    out[n] = 0;
    return n > 0;
  }
  bool Hex(BYTE* out) {
    char t[kTokenMax + 1];
    if (!Token(t)) return false;
    unsigned v = 0;
    for (const char* p = t; *p; ++p) {
      int c = static_cast<unsigned char>(*p);
      // Codes below 58 count from '0' and the others from 'A' as 10. The low 8 bits are kept, so
      // 3C gives 60 and 1FF gives 255.
      v = (v * 16 + static_cast<unsigned>(c < 58 ? c - 48 : c - 55)) & 0xFF;
    }
    *out = static_cast<BYTE>(v);
    return true;
  }
  bool Decimal(std::int16_t* out) {
    char t[kTokenMax + 1];
    if (!Token(t)) return false;
    const char* p = t;
    bool minus = *p == '-';
    if (minus) ++p;
    // The value wraps at 16 bits, so an unsigned word keeps its bits: 65535 is stored as -1 and
    // reads back as 65535 through a WORD. A token without digits gives 0.
    int v = 0;
    while (*p >= '0' && *p <= '9') v = (v * 10 + (*p++ - '0')) & 0xFFFF;
    *out = static_cast<std::int16_t>(minus ? -v : v);
    return true;
  }
  bool Real(float* out) {
    char t[kTokenMax + 1];
    if (!Token(t)) return false;
    float v = 0;
    auto res = std::from_chars(t, t + std::strlen(t), v);
    // A token that is no number gives 0 and does not fail the read.
    if (res.ec != std::errc()) v = 0;
    *out = v;
    return true;
  }
  // A string token into a field of width bytes: blanks restored, padded
  // with zeros; false when longer than the field.
  bool String(BYTE* out, int width) {
    char t[kTokenMax + 1];
    if (!Token(t)) return false;
    int n = static_cast<int>(std::strlen(t));
    if (n > width) return false;
    std::memset(out, 0, static_cast<std::size_t>(width));
    // An underscore stands for a blank, which would have ended the token. A string as long as the
    // field leaves no closing zero.
    for (int i = 0; i < n; ++i) out[i] = static_cast<BYTE>(t[i] == '_' ? ' ' : t[i]);
    return true;
  }
  bool Raw(BYTE* out, int count) {
    for (int i = 0; i < count; ++i) {
      int c = NextByte();
      if (c < 0) return false;
      out[i] = static_cast<BYTE>(c);
    }
    return true;
  }
  bool Hexes(BYTE* r, int from, int count) {
    for (int i = 0; i < count; ++i)
      if (!Hex(r + from + i)) return false;
    return true;
  }
  bool Decimals(BYTE* r, int from, int count) {
    for (int i = 0; i < count; ++i) {
      std::int16_t v;
      if (!Decimal(&v)) return false;
      Put(r, from + 2 * i, v);
    }
    return true;
  }

  WORD ReadList(HLOCAL* out, int depth);
  WORD ReadObject(WORD listVersion, int depth, HLOCAL* out, bool* dropped);
  WORD TextFields(BYTE* r, int depth);
};

// Fills the fields behind the common 16 bytes, in record order. The fixed parts add up to the
// sizes in MinimumRecordSize: an arc has 8 words from 16 and 6 bytes from 32, which ends at 38.
WORD Reader::TextFields(BYTE* r, int) {
  const WORD size = Get<WORD>(r, 2);
  switch (r[0]) {
    case kKindLine:
    case kKindPerpLine: return Decimals(r, 16, 4) && Hexes(r, 24, 7) ? kPicOk : kPicReadError;
    case kKindPolyline:
    case kKindPolygon: {
      bool gon = r[0] == kKindPolygon;
      int countAt = gon ? field::kGonCount : field::kPolyCount;
      if (!Hexes(r, 16, countAt - 16)) return kPicReadError;
      std::int16_t n;
      if (!Decimal(&n)) return kPicReadError;
      Put<WORD>(r, countAt, static_cast<WORD>(n));
      // The count is checked before a point is stored: 3 points are 6 words, so 12 bytes must fit
      // behind it.
      if (!CountsFit(r)) return kPicReadError;
      return Decimals(r, countAt + 2, 2 * static_cast<WORD>(n)) ? kPicOk : kPicReadError;
    }
    case kKindRect:
    case kKindSquare:
    case kKindOval:
    case kKindCircle: return Decimals(r, 16, 4) && Hexes(r, 24, 24) ? kPicOk : kPicReadError;
    case kKindRndRect:
    case kKindRndSquare:
      return Decimals(r, 16, 4) && Hexes(r, 24, 24) && Decimals(r, 48, 2) ? kPicOk : kPicReadError;
    case kKindArc: return Decimals(r, 16, 8) && Hexes(r, 32, 6) ? kPicOk : kPicReadError;
    case kKindText: {
      if (!Decimals(r, 16, 4) || !String(r + field::kTextFormat, 32) || !Hex(r + field::kTextAttributes))
        return kPicReadError;
      std::int16_t points;
      if (!Decimal(&points)) return kPicReadError;
      Put(r, field::kTextSize, points);
      if (!Hexes(r, 59, 12)) return kPicReadError;
      return String(r + field::kText, size - field::kText) ? kPicOk : kPicReadError;
    }
    case kKindChart: {
      // The loops below write as far as these counts say, so CountsFit has to come first. It also
      // keeps first * second well inside an int.
      if (!Decimals(r, 16, 13) || !CountsFit(r)) return kPicReadError;
      int first = Get<WORD>(r, field::kChartFirst), second = Get<WORD>(r, field::kChartSecond);
      int titles = Get<WORD>(r, field::kChartTitles);
      int place = field::kChartData;
      for (int i = 0; i < first * second; ++i, place += 4) {
        float v;
        if (!Real(&v)) return kPicReadError;
        Put(r, place, v);
      }
      if (!Hexes(r, place, first * second)) return kPicReadError;
      place += first * second;
      for (int i = 0; i < titles; ++i, place += 80)
        if (!String(r + place, 80)) return kPicReadError;
      for (int i = 0; i < second + first; ++i, place += 20)
        if (!String(r + place, 20)) return kPicReadError;
      return kPicOk;
    }
    case kKindMetafileImage:
      // The bytes must be read although ReadObject drops this record, because the next token
      // starts behind them.
      return Decimals(r, 16, 4) && Raw(r + 24, size - 24) ? kPicOk : kPicReadError;
    default: return kPicOk;
  }
}

WORD Reader::ReadObject(WORD listVersion, int depth, HLOCAL* out, bool* dropped) {
  *out = 0;
  *dropped = false;
  BYTE head[17] = {};
  if (text) {
    char name[kTokenMax + 1];
    if (!Token(name)) return kPicReadError;
    head[0] = KindOfName(name);
    std::int16_t words[5];
    if (!Hex(&head[1])) return kPicReadError;
    for (auto& w : words)
      if (!Decimal(&w)) return kPicReadError;
    std::memcpy(head + 2, words, sizeof words);
    if (!Hexes(head, 12, 4)) return kPicReadError;
  } else if (procs.read(head, sizeof head) != sizeof head) {
    return kPicReadError;
  }
  const WORD size = Get<WORD>(head, 2);
  // Checked before the allocation: the binary branch copies 17 bytes into the record, and later
  // field reads rely on the kind's minimum.
  if (size < 17 || size < MinimumRecordSize(head[0])) return kPicReadError;
  HLOCAL h = StoreAlloc(store, size);
  if (!h) return kPicNoStore;
  BYTE* r = RecordOf(h);
  WORD result = kPicOk;
  if (text) {
    std::memcpy(r, head, 16);
    result = TextFields(r, depth);
  } else {
    std::memcpy(r, head, sizeof head);
    if (size > sizeof head && procs.read(r + sizeof head, size - sizeof head) != size - sizeof head)
      result = kPicReadError;
  }
  // A handle read from a file means nothing: never follow one.
  if (r[0] == kKindGroup) Put<WORD>(r, field::kGroupList, 0);
  if (result == kPicOk) result = Settle(r, listVersion);
  if (result == kPicOk && r[0] == kKindGroup) {
    if (depth + 1 > kMaxGroupDepth) {
      result = kPicIncompatible;
    } else {
      HLOCAL nested = 0;
      result = ReadList(&nested, depth + 1);
      // The record is a moveable block and the nested allocations may have moved it, so its
      // address is fetched again.
      r = RecordOf(h);
      Put<WORD>(r, field::kGroupList, nested);
      // A group's own size leaves out its nested list, whose total ListAppend adds separately.
      Put<WORD>(r, 2, 18);
    }
  }
  // Metafile images are not kept. The record still counts as read, so ReadList goes on without
  // appending it.
  if (result == kPicOk && r[0] == kKindMetafileImage) {
    StoreRelease(store, h);
    *dropped = true;
    return kPicOk;
  }
  if (result != kPicOk) {
    // The list field was zeroed right after the read, so a group that failed early does not lead
    // to a handle from the file.
    if (r[0] == kKindGroup) ListFree(store, Get<WORD>(r, field::kGroupList), depth + 1);
    StoreRelease(store, h);
    return result;
  }
  *out = h;
  return kPicOk;
}

WORD Reader::ReadList(HLOCAL* out, int depth) {
  *out = 0;
  DrawListHeader header{};
  if (text) {
    BYTE bytes[8];
    std::int16_t words[7];
    if (!Hexes(bytes, 0, 8)) return kPicReadError;
    for (auto& w : words)
      if (!Decimal(&w)) return kPicReadError;
    std::memcpy(&header, bytes, 8);
    std::memcpy(reinterpret_cast<BYTE*>(&header) + 8, words, sizeof words);
  } else if (procs.read(&header, sizeof header) != sizeof header) {
    return kPicReadError;
  }
  // Of the header just read, version and count are used; the new list builds its own size, links
  // and bounds through ListAppend.
  HLOCAL list = ListCreate(store);
  if (!list) return kPicNoStore;
  for (WORD i = 0; i < header.count; ++i) {
    HLOCAL object;
    bool dropped;
    WORD result = ReadObject(header.version, depth, &object, &dropped);
    if (result != kPicOk) {
      ListFree(store, list, depth);
      return result;
    }
    if (!dropped) ListAppend(list, object);
  }
  *out = list;
  return kPicOk;
}

}  // namespace

WORD ReadDrawing(const RazFileProcs& procs, HGLOBAL store, HLOCAL* top) {
  *top = 0;
  if (procs.open() == -1) return kPicCannotOpen;
  BYTE first[3] = {};
  WORD got = procs.read(first, 3);
  WORD result = kPicOk;
  // Fewer than 2 bytes cannot tell the formats apart, and more than 3 is no real count. The seek
  // lets the chosen reader start from the beginning.
  if (got < 2 || got > 3 || procs.seek(0, 0) != 0) result = kPicIncompatible;
  Reader* reader = nullptr;
  if (result == kPicOk) {
    // The bytes H and V mean binary; other data is tried as text and has to open with the two
    // signature tokens.
    reader = new (std::nothrow) Reader{procs, store, !(first[0] == 'H' && first[1] == 'V'), {}};
    if (!reader) result = kPicNoMemory;
    else if (reader->text) {
      char a[kTokenMax + 1], b[kTokenMax + 1];
      if (!reader->Token(a) || std::strcmp(a, "ORV_METAFILE_FORMAT") != 0 || !reader->Token(b) ||
          std::strcmp(b, "VERSION_2") != 0)
        result = kPicIncompatible;
    }
    if (result == kPicOk) result = reader->ReadList(top, 0);
  }
  delete reader;
  procs.close();
  return result;
}
