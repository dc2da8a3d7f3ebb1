// Encapsulated PostScript pictures on a PostScript printer: the prologue
// that saves the printer and maps the bounding box onto the frame's
// picture, clipped to the frame; the file's section passed through in
// records; the fonts it names realised; the epilogue that restores.
#include "view/epsprint.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "docfile/pictures.h"
#include "engine/charfont.h"
#include "engine/formatdev.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/records.h"
#include "platform/dosfile.h"
#include "platform/font.h"
#include "platform/print.h"
#include "services/messages.h"
#include "view/epsimport.h"
#include "view/framepaint.h"
#include "view/mapping.h"
#include "view/pichost.h"
#include "view/printjob.h"

namespace {

constexpr WORD kStrPostScript = 621;
constexpr WORD kHelpOutOfMemory = 1005;
constexpr WORD kHelpEps = 1030;

std::string S(WORD id) {
  char text[128] = "";
  LoadResString(id, text, sizeof text);
  return text;
}

// One PASSTHROUGH record: a 16-bit count and the bytes.
void Pass(HDC hdc, const char* bytes, std::size_t n) {
  n = std::min<std::size_t>(n, 0xFFFF);
  std::vector<char> record(n + 2);
  WORD count = WORD(n);
  std::memcpy(record.data(), &count, 2);
  std::memcpy(record.data() + 2, bytes, n);
  Escape(hdc, PASSTHROUGH, int(record.size()), record.data(), nullptr);
}
void Pass(HDC hdc, const std::string& text) { Pass(hdc, text.data(), text.size()); }

std::string N(long long v) { return std::to_string(v); }

bool IsPostScript(HDC device) {
  char technology[64] = "";
  if (!device || Escape(device, GETTECHNOLOGY, 0, nullptr, technology) <= 0) return false;
  technology[sizeof technology - 1] = 0;
  return S(kStrPostScript) == technology;
}

// The font scan of the first chunk: a DocumentFonts comment and the
// continuation comments after it.
void ScanFonts(HDC hdc, const char* chunk, std::size_t n) {
  int state = 0;
  for (std::size_t i = 0; i + 17 < n; ++i) {
    if (chunk[i] != '%' || chunk[i + 1] != '%') continue;
    if (state == 0 && std::memcmp(chunk + i + 2, "DocumentFonts", 13) == 0) {
      char after = chunk[i + 16];
      if (after != '\r' && after != '\n') LoadEpsFonts(hdc, chunk + i + 17);
      state = 1;
    } else if (state == 1 && chunk[i + 2] == '+') {
      LoadEpsFonts(hdc, chunk + i + 4);
    } else {
      state = 0;
    }
  }
}

}  // namespace

void LoadEpsFonts(HDC hdc, const char* line) {
  LOGFONT request{};
  request.lfHeight = 12;
  request.lfWidth = 10;
  HGDIOBJ kept = 0;
  HFONT last = 0;
  const char* p = line;
  while (*p && *p != '\r' && *p != '\n') {
    const char* end = p;
    while (*end && *end != ' ' && *end != '\r' && *end != '\n') ++end;
    std::string name(p, end);
    if (name.empty()) break;
    LOGFONT f = request;
    if (name.size() > 6 && name.compare(name.size() - 6, 6, "Italic") == 0) {
      f.lfItalic = 1;
      name.erase(name.size() - 7);
    }
    name = name.substr(0, LF_FACESIZE - 1);
    std::replace(name.begin(), name.end(), '-', ' ');
    std::strncpy(f.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirect(&f);
    if (font) {
      HGDIOBJ old = SelectObject(hdc, font);
      if (!kept)
        kept = old;
      else if (old)
        DeleteObject(old);
      last = font;
      TextOut(hdc, 100, 100, " ", 1);
    }
    p = *end == ' ' ? end + 1 : end;
  }
  if (kept) SelectObject(hdc, kept);
  if (last) DeleteObject(last);
  ResetFontState();
}

void PassEpsFile(HDC hdc, const char* fileName, std::uint32_t length, std::uint32_t offset) {
  HFILE file = _lopen(fileName, OF_READ);
  if (file == HFILE_ERROR) return;
  if (_llseek(file, LONG(offset), 0) == HFILE_ERROR) {
    _lclose(file);
    return;
  }
  std::uint32_t chunk = std::min<std::uint32_t>(length, kEpsChunk);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, chunk + 3);
  char* buffer = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
  if (!buffer) {
    char text[kMessageBufferBytes];
    FormatResString(kMsgOutOfSystemMemory, text, "");
    AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbOk | kMbIconInformation, kHelpOutOfMemory);
    if (block) GlobalFree(block);
    _lclose(file);
    return;
  }
  bool first = true;
  while (length != 0) {
    UINT got = _lread(file, buffer + 2, chunk);
    if (got == UINT(HFILE_ERROR)) {
      char text[kMessageBufferBytes];
      FormatResString(kMsgOutOfSystemMemory, text, "");
      AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbOk | kMbIconInformation, kHelpOutOfMemory);
      break;
    }
    // A section that runs past the file's end sends what the file has.
    if (got == 0) break;
    if (first) {
      buffer[2 + got] = 0;
      ScanFonts(hdc, buffer + 2, got);
      first = false;
    }
    WORD count = WORD(got);
    std::memcpy(buffer, &count, 2);
    Escape(hdc, PASSTHROUGH, int(got + 2), buffer, nullptr);
    if (got < chunk) break;
    length -= got;
    chunk = std::min<std::uint32_t>(length, kEpsChunk);
  }
  GlobalUnlock(block);
  GlobalFree(block);
  _lclose(file);
}

bool SendEpsToPrinter(HDC hdc, const FrameRecord& f, const EpsPictureRecord& eps, const RECT& rect, bool landscape) {
  HDC device = FormatDevice.device ? FormatDevice.device : hdc;
  long long lpx = GetDeviceCaps(device, LOGPIXELSX), lpy = GetDeviceCaps(device, LOGPIXELSY);
  long long picW = static_cast<long long>(f.pictureRight) - f.pictureLeft, picH = static_cast<long long>(f.pictureTop) - f.pictureBottom;
  long long ox = f.originX, oy = -static_cast<long long>(f.originY);
  if (picW == 0 || picH == 0 || lpx <= 0 || lpy <= 0) return false;
  // 32-bit differences: a box of extreme values must not wrap, and an
  // empty one would divide by zero in the printer.
  long long boxW = static_cast<long long>(eps.urx) - eps.llx, boxH = static_cast<long long>(eps.ury) - eps.lly;
  if (boxW <= 0 || boxH <= 0) {
    char name[sizeof eps.fileName + 1] = {};
    std::memcpy(name, eps.fileName, sizeof eps.fileName);
    char text[kMessageBufferBytes];
    FormatResString(kMsgEpsEmptyBox, text, name);
    AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbOk | kMbIconInformation, kHelpEps);
    return false;
  }
  POINT phys{0, 0};
  Escape(hdc, GETPHYSPAGESIZE, 0, nullptr, &phys);
  // The picture's lower-left corner from the paper's left and bottom
  // edges: rect is in page twips (the DC's origin carries the offset), so
  // the paper's corner lies where the page painter put it.
  long long shiftX = PrintJob.deviceOffset.x - PrintJob.printingOffset.x;
  long long shiftY = PrintJob.deviceOffset.y - PrintJob.printingOffset.y;
  long long X = (rect.left + ox) * lpx / 1440 + shiftX;
  long long Y = (rect.top - oy - picH) * lpy / 1440 - shiftY + phys.y;
  const std::string crlf = "\r\n";
  std::string prologue = crlf + S(622) + " " + S(623) + " " + S(624) + " " + S(622) + " " + S(625) + crlf;
  if (landscape) prologue += S(802) + N(-(static_cast<long long>(phys.x) * 72) / lpy) + " 0 " + S(634) + crlf;
  prologue += S(626) + crlf + S(627) + " " + S(628) + " " + S(629) + crlf;
  Pass(hdc, prologue);
  Pass(hdc, S(630) + " " + N(lpx) + " " + S(631) + " " + N(X) + " " + S(632) + " " + S(633) + " " + N(Y) + " " +
                S(632) + " " + S(634) + crlf);
  Pass(hdc, "20 20 " + S(629) + " 0 0 " + S(634) + crlf + N(picW) + " " + N(boxW) + " div " + N(picH) + " " +
                N(boxH) + " div " + S(629) + crlf);
  long long frameW = static_cast<long long>(rect.right) - rect.left, frameH = static_cast<long long>(rect.top) - rect.bottom;
  long long x0 = (ox + picW < 0 || ox > 0) ? 0 : (long long)((unsigned long long)(-ox * boxW) / (unsigned long long)picW);
  long long x1 = ox > frameW ? x0
                 : ox + picW > frameW ? (long long)((unsigned long long)((frameW - ox) * boxW) / (unsigned long long)picW)
                                      : boxW;
  long long y1 = oy + picH < 0 ? 0 : oy < 0 ? (oy + picH) * boxH / picH : boxH;
  long long y0 = frameH < oy ? y1 : oy + picH > frameH ? boxH - (frameH - oy) * boxH / picH : 0;
  Pass(hdc, N(x0) + " " + N(y0) + " " + S(635) + " " + N(x0) + " " + N(y1) + " " + S(636) + " " + N(x1) + " " +
                N(y1) + " " + S(636) + " " + N(x1) + " " + N(y0) + " " + S(636) + " " + S(637) + crlf);
  Pass(hdc, N(-static_cast<long long>(eps.llx)) + " " + N(-static_cast<long long>(eps.lly)) + " " + S(634) + crlf);
  char name[sizeof eps.fileName + 1] = {};
  std::memcpy(name, eps.fileName, sizeof eps.fileName);
  PassEpsFile(hdc, name, eps.sectionLength, eps.sectionOffset);
  Pass(hdc, crlf + S(638) + " " + S(622) + " " + S(623) + " " + S(639) + crlf);
  return true;
}

int PrintEpsPicture(HDC hdc, HLOCAL frame) {
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  if (f.text == kNoRecord) return 1;
  EpsPictureRecord eps{};
  const ParagraphRecord* p = LockParagraph(f.text);
  if (!p) return 1;
  std::size_t n = std::min<std::size_t>(p->length, sizeof eps);
  std::memcpy(&eps, LockTextBlock(const_cast<ParagraphRecord*>(p)), n);
  UnlockTextBlock(const_cast<ParagraphRecord*>(p));
  UnlockParagraph(f.text, false);
  if (!IsPostScript(FormatDevice.device)) return (eps.previewKind & kEpsPreviewPlaceholder) ? 1 : 0;
  // A picture whose size is still to come from its library is sized
  // before its PostScript is placed.
  if (f.pictureState & kPictureOriginFromLibrary) {
    RECT extent{};
    if (SizePicture(frame, FormatDevice.device ? FormatDevice.device : hdc, &extent)) {
      FrameRecord& g = *Rec<FrameRecord>(frame);
      g.pictureLeft = short(extent.left);
      g.pictureTop = short(extent.top);
      g.pictureRight = short(extent.right);
      g.pictureBottom = short(extent.bottom);
    }
  }
  // The frame's source names the EPS file as it stands now (a stored copy
  // becomes a side file of the document when it is saved); its section
  // must still be where the description says, or nothing of the file goes
  // to the printer and the preview prints.
  char source[kFrameStringBytes] = "";
  GetFrameString(f, kSourceFile, source, sizeof source);
  if (source[0]) {
    std::memset(eps.fileName, 0, sizeof eps.fileName);
    std::memcpy(eps.fileName, source, std::min(std::strlen(source), sizeof eps.fileName - 1));
  }
  char name[sizeof eps.fileName + 1] = {};
  std::memcpy(name, eps.fileName, sizeof eps.fileName);
  if (!EpsSectionMatchesFile(name, eps)) return (eps.previewKind & kEpsPreviewPlaceholder) ? 1 : 0;
  RECT rect;
  GetFrameInteriorRect(hdc, frame, &rect, 2);
  const PageDescription* d = ShownPageDescription();
  bool landscape = d && d->width > d->height;
  return SendEpsToPrinter(hdc, f, eps, rect, landscape) ? 1 : 0;
}
