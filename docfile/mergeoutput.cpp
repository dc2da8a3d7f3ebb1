// The merge run's output file and the document's merge settings. The
// merged copies go into a temporary file beside the target, which
// replaces the target only once every copy is written: a full disk or a
// cancelled run leaves the old file as it was.
#include "docfile/mergeoutput.h"

#include <cstring>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/save.h"
#include "engine/document.h"
#include "engine/errors.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "platform/dosfile.h"
#include "platform/memory.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "services/streams.h"

namespace {

// A paragraph holding only a page break ends each merged copy.
constexpr char kCopyEnd[] = "<:p<* >>\r\n\r\n";
constexpr WORD kMsgMergeIntoOwnFile = 570;
constexpr WORD kHelpMergeIntoOwnFile = 1049;

}  // namespace

bool OpenMergeOutputFile(const char* target, MergeOutput& out) {
  out = MergeOutput{};
  // The open document's own file may still be read from (a body loading):
  // it is never a merge's target.
  if (DocumentFile.DocumentName[0] && DosSameFile(target, DocumentFile.DocumentName)) {
    char text[kMessageBufferBytes];
    FormatResString(kMsgMergeIntoOwnFile, text, target);
    AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbIconExclamation, kHelpMergeIntoOwnFile);
    return false;
  }
  Stream* s = CreateSaveTempFile(target, &out.temp);
  if (!s) return false;
  out.stream = s;
  out.target = target;
  if (WriteHeaderSections(s, target, false) <= 0) {
    ReportWriteError(target);
    CloseMergeOutputFile(out, false);
    return false;
  }
  return true;
}

bool AppendMergedDocument(MergeOutput& out) {
  if (!out.stream) return false;
  RecordHandle* saved = DocumentText.CurrentStream;
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  bool ok = true;
  for (RecordHandle h = DocumentText.MainTextHead; h != kNoRecord && ok; h = NextParagraph(h))
    ok = WriteParagraph(h, out.stream, 0, false) != 0;
  DocumentText.CurrentStream = saved;
  if (ok) ok = WriteRaw(out.stream, kCopyEnd, std::strlen(kCopyEnd)) == 0;
  if (!ok) ReportWriteError(out.target.c_str());
  return ok;
}

bool CloseMergeOutputFile(MergeOutput& out, bool ok) {
  if (!out.stream) return false;
  if (CloseStream(out.stream) < 0) {
    if (ok) ReportWriteError(out.target.c_str());
    ok = false;
  }
  out.stream = nullptr;
  if (ok) ok = ReplaceWithTempFile(out.target.c_str(), out.temp.c_str()) != 0;
  if (!ok) DosDelete(out.temp);
  return ok;
}

const MergeSettings* DocumentMergeSettings() {
  return Document.DocumentMergeSettings ? Rec<MergeSettings>(Document.DocumentMergeSettings) : nullptr;
}

bool StoreMergeSettings(const MergeSettings& settings) {
  if (!Document.DocumentMergeSettings) {
    HLOCAL h = NearAlloc(sizeof(MergeSettings));
    if (!h) {
      ReportOutOfMemory(sizeof(MergeSettings));
      return false;
    }
    Document.DocumentMergeSettings = h;
  }
  *Rec<MergeSettings>(Document.DocumentMergeSettings) = settings;
  return true;
}
