// Writing a style sheet from the open document, and rewriting one with
// new styles.
#include <cstring>
#include <string>
#include <vector>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/save.h"
#include "engine/pageframes.h"
#include "engine/streams.h"
#include "platform/dosfile.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "services/streams.h"

namespace {

void ShowWithName(WORD id, const char* name, WORD help) {
  char text[kMessageBufferBytes];
  FormatResString(id, text, name);
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbIconInformation, help);
}

// The marks a sheet write sets, to be given back when it fails.
struct Marks {
  std::vector<std::pair<HLOCAL, BYTE>> styles;
  std::vector<std::pair<HLOCAL, DWORD>> frames;
  std::vector<std::pair<HLOCAL, BYTE>> layouts;
  void Frame(HLOCAL f) { frames.push_back({f, Rec<FrameRecord>(f)->flags}); }
  // Puts back whole values, not just the mark, so anything else that changed in those flags during
  // the write is undone as well. Each value has to be recorded before its mark is set.
  void Restore() {
    for (auto& [h, v] : styles) Rec<StyleRecord>(h)->flags = v;
    for (auto& [h, v] : frames) Rec<FrameRecord>(h)->flags = v;
    for (auto& [h, v] : layouts) Rec<PageLayout>(h)->pageSize = v;
  }
};

bool FirstWordIs(const char* line, const char* word) {
  while (*line == '\t' || *line == ' ') ++line;
  std::size_t n = std::strlen(word);
  // The byte after the tag must end the word: "\t[lay]\r\n" matches "[lay]", "[layx]" does not.
  return std::strncmp(line, word, n) == 0 && (line[n] == 0 || std::strchr("\t\r\n ", line[n]));
}

}  // namespace

// Everything goes to a temporary file that replaces the target at the end, so a failed write
// leaves the old sheet untouched. On success the marks stay: the document's styles now count as
// coming from the sheet.
BOOL WriteStyleSheet(const char* target, bool withContents) {
  std::string temp;
  Stream* s = CreateSaveTempFile(target, &temp);
  if (!s) return FALSE;
  Marks marks;
  bool ok = WriteFieldTag(s, 0, "[ver]") > 0 && WriteFieldWord(s, 1, 4) > 0 &&
            WriteFilesSection(s, target, !withContents) > 0;
  ok = ok && WriteFieldTag(s, 0, "[prn]") > 0 && WriteFieldString(s, 1, Document.PrinterName) > 0;
  ok = ok && WriteFieldTag(s, 0, "[lang]") > 0 && WriteFieldWord(s, 1, Document.DocumentLanguage) > 0;
  ok = ok && WriteFieldTag(s, 0, "[fopts]") > 0 && WriteFieldWord(s, 1, Document.FootnoteOptions) > 0 &&
       WriteFieldWord(s, 1, Document.FootnoteStartNumber) > 0 && WriteFieldWord(s, 1, Document.FootnoteSeparatorLength) > 0 &&
       WriteFieldWord(s, 1, Document.FootnoteSeparatorIndent) > 0;
  ok = ok && WriteFieldTag(s, 0, "[lnopts]") > 0 && WriteFieldWord(s, 1, Document.LineOptions) > 0 &&
       WriteFieldString(s, 1, Document.LineOptionsStyle) > 0;
  ok = ok && WriteFieldTag(s, 0, "[docopts]") > 0 && WriteFieldWord(s, 1, Document.HyphenationZone) > 0 &&
       WriteFieldWord(s, 1, Document.DocumentOptions) > 0;
  for (HLOCAL st = Document.StyleList; st && ok; st = Rec<StyleRecord>(st)->next) {
    marks.styles.push_back({st, Rec<StyleRecord>(st)->flags});
    Rec<StyleRecord>(st)->flags |= kStyleFromSheet;
    ok = WriteStyleSection(s, st) > 0;
  }
  if (!DefaultNames.DefaultLayoutName[0]) LoadDefaultNames();
  for (HLOCAL l = Document.LayoutList; l && ok; l = Rec<PageLayout>(l)->next) {
    PageLayout& layout = *Rec<PageLayout>(l);
    if (std::strcmp(layout.name, DefaultNames.DefaultLayoutName) != 0) continue;
    marks.layouts.push_back({l, layout.pageSize});
    layout.pageSize |= kLayoutFromSheet;
    for (HLOCAL f = layout.frames; f; f = Rec<FrameRecord>(f)->next) {
      marks.Frame(f);
      // Marking precedes the write because, without contents, WriteFrameSection leaves out the
      // text of a frame that carries the mark.
      Rec<FrameRecord>(f)->flags |= kFrameFromStyleSheet;
    }
    ok = WriteLayoutSection(s, l, target, withContents) > 0;
    // Frames with contents stay the document's own.
    for (HLOCAL f = layout.frames; f; f = Rec<FrameRecord>(f)->next) {
      FrameRecord& fr = *Rec<FrameRecord>(f);
      // A frame with contents also takes the mark off its layout, which makes WriteHeaderSections
      // write the layout into the document and not skip it. This has to wait until after the write
      // above, which relies on the marks.
      if (!(fr.flags & kFrameText) || !IsTextEmpty(fr.text)) {
        fr.flags &= ~kFrameFromStyleSheet;
        layout.pageSize &= kLayoutSizeMask;
      }
    }
    break;
  }
  if (withContents)
    for (HLOCAL f : FramesInWritingOrder()) {
      if (!ok) break;
      marks.Frame(f);
      Rec<FrameRecord>(f)->flags |= kFrameFromStyleSheet;
      ok = WriteFrameSection(s, f, true, target, true) > 0;
    }
  ok = ok && WriteFieldTag(s, 0, "[edoc]") > 0;
  if (ok && withContents) {
    // WriteBodyText is treated as taking over the stream, so s is cleared to keep the CloseStream
    // below from closing it again.
    ok = WriteBodyText(s, false);
    s = nullptr;
  }
  // A close can be the first to report buffered data that failed to reach the disk, so its result
  // counts.
  if (s && CloseStream(s) < 0) ok = false;
  Loader.AnchoredFrameTable.clear();
  if (!ok) {
    DosDelete(temp);
    // The open document keeps its styles as they were.
    marks.Restore();
    return FALSE;
  }
  if (!ReplaceWithTempFile(target, temp.c_str())) {
    marks.Restore();
    return FALSE;
  }
  char name[80];
  lstrcpyn(name, target, sizeof name);
  ReduceToFileName(name);
  lstrcpyn(Document.StyleSheetName, name, sizeof Document.StyleSheetName);
  DocumentText.DocumentModified = 1;
  return TRUE;
}

// Copies the sheet line by line into a temporary file, leaves out its "[tag]" sections and puts
// the styles of firstStyle's list in before the first "[lay]" or "[edoc]". The sheet keeps the
// version it already has.
BOOL UpdateStyleSheetFile(HLOCAL firstStyle, const char* path) {
  Stream* in = OpenStreamAnsi(path, "rb");
  if (!in) {
    ShowWithName(kMsgCannotOpenSheet, Document.StyleSheetName, 1038);
    return FALSE;
  }
  std::string temp;
  Stream* out = CreateSaveTempFile(path, &temp);
  if (!out) {
    CloseStream(in);
    return FALSE;
  }
  // The fail helper can run before the marks exist, so it reaches them through this pointer, which
  // is null until then.
  Marks* given = nullptr;
  auto fail = [&](WORD id, WORD help) {
    if (given) given->Restore();
    if (id) ShowResMessage(App.FrameWindow, id, kMbIconInformation, help);
    CloseStream(in);
    CloseStream(out);
    DosDelete(temp);
    return FALSE;
  };
  char field[16];
  if (ReadFieldLine(in, field, sizeof field) < 0 || std::strcmp(field, "[ver]") != 0)
    return fail(kMsgNotADocument, 1116);
  WORD version = 0;
  if (ReadFieldWord(in, &version) <= 0 || (version != 3 && version != 4)) return fail(kMsgDifferentVersion, 1050);
  bool ok = WriteFieldTag(out, 0, "[ver]") > 0 && WriteFieldWord(out, 1, version) > 0;
  // The loader's version is set to the sheet's while its sections are read; each way out of the
  // loop puts the earlier value back.
  WORD savedVersion = Loader.FileVersion;
  Loader.FileVersion = version;
  bool written = false;
  Marks marks;
  given = &marks;
  // The new styles, in the sheet's own version.
  auto writeStyles = [&] {
    for (HLOCAL s = firstStyle; s && ok; s = Rec<StyleRecord>(s)->next) {
      marks.styles.push_back({s, Rec<StyleRecord>(s)->flags});
      Rec<StyleRecord>(s)->flags |= kStyleFromSheet;
      ok = (version == 3 ? WriteVersion3Style(out, s) : WriteStyleSection(out, s)) > 0;
    }
    written = true;
  };
  char line[kFieldLineMax + 1];
  bool pending = false, ended = false;
  while (ok) {
    if (pending) {
      // ReadStyleSection can leave the line after a section in FieldIo.FieldLineBuffer. It must be
      // handled before another is read, or a "[lay]" right after a style would be lost.
      std::memcpy(line, FieldIo.FieldLineBuffer, sizeof line);
      pending = false;
    } else if (ReadRawLine(in, line, sizeof line) == 0) {
      break;
    }
    if (FirstWordIs(line, "[tag]")) {
      // The sheet's own style is read and thrown away.
      HLOCAL old = ReadStyleSection(in, path, &pending);
      if (!old) {
        Loader.FileVersion = savedVersion;
        return fail(kMsgCannotOpenFile, 1014);
      }
      LocalFree(old);
      continue;
    }
    // The test of written lets the styles in once: with several "[lay]" sections just the first
    // draws them.
    if (!written && (FirstWordIs(line, "[lay]") || FirstWordIs(line, "[edoc]"))) writeStyles();
    if (FirstWordIs(line, "[edoc]")) {
      ended = true;
      ok = ok && WriteRaw(out, line, std::strlen(line)) == 0;
      // Past "[edoc]" the rest is copied as raw blocks, so a body line that looks like "[tag]" is
      // not taken for a style.
      char block[512];
      std::size_t n;
      while (ok && (n = StreamRead(block, 1, sizeof block, in)) > 0) ok = WriteRaw(out, block, n) == 0;
      break;
    }
    ok = ok && WriteRaw(out, line, std::strlen(line)) == 0;
  }
  Loader.FileVersion = savedVersion;
  if (!ended) {
    // The loop also ends without "[edoc]" on a read error, which must not pass for a short sheet:
    // replacing the file then would cut it off.
    if (StreamError(in)) return fail(kMsgReadError, 1039);
    // A sheet without "[lay]" and "[edoc]" still receives the styles.
    if (!written) writeStyles();
  }
  CloseStream(in);
  if (CloseStream(out) < 0) ok = false;
  if (!ok) {
    DosDelete(temp);
    marks.Restore();
    // The caller keeps its styles; the user learns why the sheet did not change.
    ReportWriteError(path);
    return FALSE;
  }
  if (!ReplaceWithTempFile(path, temp.c_str())) {
    marks.Restore();
    return FALSE;
  }
  return TRUE;
}
