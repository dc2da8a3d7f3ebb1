// The style-sheet manager's queue and its application. Every paragraph
// holds its style by name while the lists are rebuilt, so that records
// can be freed and made freely; the template's file is rewritten through
// the safe rewrite, and when that fails the styles moved into it go back
// to the document, so that no style is in neither.
#include "docfile/templatestyles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "engine/changes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/errors.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "engine/stylechanges.h"
#include "platform/charset.h"
#include "platform/dosfile.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "services/streams.h"
#include "services/swapstore.h"

// Carries a user's style edits to the open document and to its template file. Edits are queued one
// by one, with the keys in use kept as bits of ManagerKeys, and ApplyStyleOperations later runs
// the whole queue. It reads the template into a chain, works on that chain beside the document's
// list, rewrites the file if the chain changed and feeds both lists back through AddStyle.
// CheckTemplateFile sets the State that ReadTemplateStyles obeys, so it has to run first. The
// queue is empty after an apply, whether it succeeded or failed.
TemplateStylesState TemplateStyles;

namespace {

constexpr WORD kHelpCannotOpenSheet = 1038;
constexpr WORD kHelpReadError = 1039;
constexpr WORD kHelpNotADocument = 1116;
constexpr WORD kHelpDifferentVersion = 1050;
constexpr WORD kHelpCannotOpenFile = 1014;
constexpr WORD kHelpCannotOverwrite = 1058;

StyleRecord& S(HLOCAL h) { return *Rec<StyleRecord>(h); }

void ShowWithName(WORD id, const char* name, WORD help) {
  char text[kMessageBufferBytes];
  FormatResString(id, text, name);
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbIconInformation, help);
}

void Message(WORD id, WORD help) { ShowResMessage(App.FrameWindow, id, kMbIconInformation, help); }

// The template's name as the document holds it, cut to a file name.
std::string TemplateFileName() {
  char name[sizeof Document.StyleSheetName];
  lstrcpyn(name, Document.StyleSheetName, sizeof name);
  ReduceToFileName(name);
  return name;
}

std::string Joined(std::string dir, const std::string& name) {
  // An empty dir gives the bare name, and no second separator is added: "C:" with "A.STY" gives
  // "C:A.STY", while "C:\DOCS" gains a backslash.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
  return dir + name;
}

// Skips leading tabs and blanks and wants a word end after the match: "\t[tag]\r\n" is "[tag]",
// but "[tags]" is not.
bool FirstWordIs(const char* line, const char* word) {
  while (*line == '\t' || *line == ' ') ++line;
  std::size_t n = std::strlen(word);
  return std::strncmp(line, word, n) == 0 && (line[n] == 0 || std::strchr("\t\r\n ", line[n]));
}

// Compares the whole name field, case included, and returns the first match, or 0 for none or an
// empty list.
HLOCAL FindIn(HLOCAL list, const char* name) {
  for (HLOCAL s = list; s; s = S(s).next)
    if (std::strncmp(S(s).name, name, sizeof S(s).name) == 0) return s;
  return 0;
}

void FreeChain(HLOCAL list) {
  while (list) {
    HLOCAL next = S(list).next;
    LocalFree(list);
    list = next;
  }
}

// A copy of every record of the chain; false when memory ran out (told,
// nothing kept).
bool CopyChain(HLOCAL list, HLOCAL* out) {
  *out = 0;
  // tail is the address of the link to fill next, so the copies keep the source's order without a
  // walk to the end.
  HLOCAL* tail = out;
  for (HLOCAL s = list; s; s = S(s).next) {
    HLOCAL c = NearAlloc(sizeof(StyleRecord));
    if (!c) {
      ReportOutOfMemory(sizeof(StyleRecord));
      FreeChain(*out);
      *out = 0;
      return false;
    }
    S(c) = S(s);
    // The record copy brought the source's link along. Left in place, FreeChain after a failed
    // allocation would run on into the source chain.
    S(c).next = 0;
    *tail = c;
    tail = &S(c).next;
  }
  return true;
}

// Puts style into the chain in place of the record of its name (freed),
// or at its end.
void PutInPlace(HLOCAL* list, HLOCAL style) {
  S(style).next = 0;
  // link is the address of the pointer that leads to a record, so the head is replaced the same
  // way as any later one.
  for (HLOCAL* link = list; *link; link = &S(*link).next) {
    if (std::strncmp(S(*link).name, S(style).name, sizeof S(style).name) != 0) continue;
    HLOCAL old = *link;
    S(style).next = S(old).next;
    *link = style;
    LocalFree(old);
    return;
  }
  HLOCAL* link = list;
  while (*link) link = &S(*link).next;
  *link = style;
}

// Nothing outside the lists may keep a record that is about to go.
void ForgetStyle(HLOCAL style) {
  if (Selection.ShownStyle == style) SetShownStyle(0);
  if (StyleChange.CurrentStyle == style) SetCurrentStyle(0);
}

// The chain ordered by key, keyless styles last, each group in its order.
void OrderByKey(HLOCAL* list) {
  std::vector<HLOCAL> v;
  for (HLOCAL s = *list; s; s = S(s).next) v.push_back(s);
  std::stable_sort(v.begin(), v.end(), [](HLOCAL a, HLOCAL b) {
    // A key is one byte, so 256 puts keyless styles behind every real key: keys 3, 0, 1 come out
    // as 1, 3, 0.
    int ka = S(a).functionKey ? S(a).functionKey : 256, kb = S(b).functionKey ? S(b).functionKey : 256;
    return ka < kb;
  });
  *list = 0;
  // Relinks from the last to the first, each record put in front, which leaves the chain in sorted
  // order.
  for (auto it = v.rbegin(); it != v.rend(); ++it) {
    S(*it).next = *list;
    *list = *it;
  }
}

// A path too long for the buffer and a file that cannot be found both count as not writable.
bool TemplateWritable(const std::string& path) {
  char oem[260];
  if (path.size() >= sizeof oem) return false;
  AnsiToOem(path.c_str(), oem);
  DosFileStatus st{};
  return DosStat(oem, &st) == 0 && (st.mode & DOS_STAT_WRITE);
}

}  // namespace

void ResetTemplateStyles() {
  // Must come before the state is overwritten, or the head of the queue would be lost and its
  // records never freed.
  FreeStyleOperations();
  TemplateStyles = TemplateStylesState{};
}

// Key n is bit n, so key 5 sets 0x20; key 0, no key, is ignored. kStyleKeyLimit has to stay below
// 32 for the shift to fit. A bit is no count: one release clears a key however often it was
// claimed.
void ClaimManagerKey(BYTE key) {
  if (key >= 1 && key <= kStyleKeyLimit) TemplateStyles.ManagerKeys |= DWORD(1) << key;
}

void ReleaseManagerKey(BYTE key) {
  if (key >= 1 && key <= kStyleKeyLimit) TemplateStyles.ManagerKeys &= ~(DWORD(1) << key);
}

bool ManagerKeyHeld(BYTE key) {
  return key >= 1 && key <= kStyleKeyLimit && (TemplateStyles.ManagerKeys & (DWORD(1) << key));
}

// Keys 1 and 10 are never handed out. With 2 and 3 held the answer is 4; 0 means that none is
// free, and a caller can store it as no key.
BYTE FirstFreeManagerKey() {
  for (int key = 2; key <= StyleKeys.FunctionKeyCount; ++key)
    if (key != 10 && !ManagerKeyHeld(BYTE(key))) return BYTE(key);
  return 0;
}

// Appends at the end because operations run in the order queued, and a later one may depend on an
// earlier one. On false nothing was queued.
bool QueueStyleOperation(BYTE kind, BYTE key, const char* name) {
  HLOCAL h = NearAlloc(sizeof(StyleOperation));
  if (!h) return false;
  StyleOperation& op = *Rec<StyleOperation>(h);
  op = StyleOperation{};
  op.kind = kind;
  op.key = key;
  // Copies at most one byte less than the field, so a longer name is cut and the cleared record
  // still ends it.
  std::memcpy(op.name, name, strnlen(name, sizeof op.name - 1));
  HLOCAL* link = &TemplateStyles.Operations;
  while (*link) link = &Rec<StyleOperation>(*link)->next;
  *link = h;
  return true;
}

void FreeStyleOperations() {
  while (HLOCAL h = TemplateStyles.Operations) {
    // The head moves on before its record is freed, so the queue ends empty and a second call does
    // nothing.
    TemplateStyles.Operations = Rec<StyleOperation>(h)->next;
    LocalFree(h);
  }
}

bool StyleOperationsQueued() { return TemplateStyles.Operations != 0; }

// Looks beside the document first, then in the profile's stypath directory; the first file that
// opens wins. The caller closes the stream. On null, path is left as it was.
Stream* OpenTemplateFile(std::string* path) {
  std::string name = TemplateFileName();
  if (name.empty()) return nullptr;
  char dir[80];
  GetProfileString(kProgramSection, "stypath", "", dir, sizeof dir);
  std::vector<std::string> candidates;
  std::string document(DocumentFile.DocumentName);
  if (!document.empty()) {
    // The separator stays with the directory: "C:\DOCS\A.VLM" gives "C:\DOCS\". A document name
    // without one gives the template's bare name.
    std::size_t sep = document.find_last_of("\\/:");
    candidates.push_back(Joined(sep == std::string::npos ? std::string() : document.substr(0, sep + 1), name));
  }
  candidates.push_back(Joined(dir, name));
  for (const std::string& c : candidates)
    if (Stream* s = OpenStreamAnsi(c.c_str(), "rb")) {
      *path = c;
      return s;
    }
  return nullptr;
}

// Returns 0 only when a named template cannot be opened; having no template at all is a success
// with kTemplateNone set.
int CheckTemplateFile() {
  TemplateStyles.State = 0;
  std::string name = TemplateFileName();
  if (name.empty()) {
    TemplateStyles.State = kTemplateNone;
    return 1;
  }
  std::string path;
  Stream* s = OpenTemplateFile(&path);
  if (!s) {
    TemplateStyles.State = kTemplateNone;
    ShowWithName(kMsgCannotOpenSheet, name.c_str(), kHelpCannotOpenSheet);
    return 0;
  }
  char field[16];
  WORD version = 0;
  if (ReadFieldLine(s, field, sizeof field) > 0 && std::strcmp(field, "[ver]") == 0 &&
      ReadFieldWord(s, &version) > 0) {
    if (version < 4) TemplateStyles.State |= kTemplateOldVersion;
    // A newer file also gets kTemplateNone, so ReadTemplateStyles returns an empty list without
    // opening it. Version 3 sets only the old-version bit, version 4 neither.
    if (version > 4) TemplateStyles.State |= kTemplateNone | kTemplateOldVersion;
  }
  CloseStream(s);
  if (!TemplateWritable(path)) TemplateStyles.State |= kTemplateNotWritable;
  return 1;
}

// Returns 1 for a line, 0 at [edoc] and -1 at the end of the file. A pending line is one a section
// reader took too many; it waits in FieldIo.FieldLineBuffer and is used before the stream is read
// on.
int NextSectionLine(Stream* stream, char* line, int size, const char* tag, bool* isTag, bool* pending) {
  *isTag = false;
  if (*pending) {
    lstrcpyn(line, FieldIo.FieldLineBuffer, size);
    *pending = false;
  } else if (ReadRawLine(stream, line, size) == 0) {
    return -1;
  }
  if (FirstWordIs(line, "[edoc]")) return 0;
  *isTag = FirstWordIs(line, tag);
  return 1;
}

// Returns 1 with the list, which may be empty, -2 when the file cannot be opened or read, and -5
// when its head is not one of a known version. Each failure leaves the list empty and frees the
// queue, so callers need not.
int ReadTemplateStyles(HLOCAL* list, std::string* path) {
  *list = 0;
  if (TemplateStyles.State & kTemplateNone) return 1;
  Stream* s = OpenTemplateFile(path);
  if (!s) {
    ShowWithName(kMsgCannotOpenSheet, TemplateFileName().c_str(), kHelpCannotOpenSheet);
    FreeStyleOperations();
    return -2;
  }
  char field[16];
  if (ReadFieldLine(s, field, sizeof field) < 0 || std::strcmp(field, "[ver]") != 0) {
    Message(kMsgNotADocument, kHelpNotADocument);
    FreeStyleOperations();
    CloseStream(s);
    return -5;
  }
  WORD version = 0;
  if (ReadFieldWord(s, &version) <= 0 || (version != 3 && version != 4)) {
    Message(kMsgDifferentVersion, kHelpDifferentVersion);
    FreeStyleOperations();
    CloseStream(s);
    return -5;
  }
  // The loader's version is shared state, so it is set only for the loop. The loop is left by
  // break alone, which makes sure the restore is reached.
  WORD savedVersion = Loader.FileVersion;
  Loader.FileVersion = version;
  HLOCAL* tail = list;
  bool sectionFailed = false, pending = false;
  char line[kFieldLineMax + 1];
  for (;;) {
    bool isTag = false;
    if (NextSectionLine(s, line, sizeof line, "[tag]", &isTag, &pending) <= 0) break;
    if (!isTag) continue;
    HLOCAL style = ReadStyleSection(s, path->c_str(), &pending);
    if (!style) {
      sectionFailed = true;
      break;
    }
    // The document's reader keeps the first style of a name; so does this.
    if (FindIn(*list, S(style).name)) {
      LocalFree(style);
      continue;
    }
    *tail = style;
    tail = &S(style).next;
  }
  Loader.FileVersion = savedVersion;
  // Asked before the stream is closed, since afterwards there is nothing left to ask.
  bool readError = StreamError(s) != 0;
  CloseStream(s);
  if (sectionFailed || readError) {
    if (readError)
      Message(kMsgReadError, kHelpReadError);
    else
      Message(kMsgCannotOpenFile, kHelpCannotOpenFile);
    FreeChain(*list);
    *list = 0;
    FreeStyleOperations();
    return -2;
  }
  // Done only after the whole file has been read, so a failed read claims no key.
  for (HLOCAL st = *list; st; st = S(st).next) {
    S(st).flags |= kStyleFromSheet;
    ClaimManagerKey(S(st).functionKey);
  }
  return 1;
}

void RekeyStyleInList(HLOCAL list, BYTE key, HLOCAL style) {
  StyleRecord& s = S(style);
  if (s.functionKey == key) return;
  // The old key is released before a new one is sought for the style pushed out, so it can be
  // handed on. With 2 held, moving a style from 3 to 5 gives the former holder of 5 key 3.
  ReleaseManagerKey(s.functionKey);
  s.functionKey = key;
  ClaimManagerKey(key);
  for (HLOCAL other = list; other; other = S(other).next) {
    if (other == style || S(other).functionKey != key) continue;
    BYTE free = FirstFreeManagerKey();
    S(other).functionKey = free;
    ClaimManagerKey(free);
    return;
  }
}

// Returns 1 when all went through. A failed read or copy returns before the document is touched; a
// failed rewrite returns -2 although the document's changes stand, so applied, not the result,
// tells what has changed.
int ApplyStyleOperations(StyleOperationsApplied* applied) {
  *applied = StyleOperationsApplied{};
  bool* reformat = &applied->reformat;
  // Claims are built afresh: the read claims the template's keys, and the loop over the document's
  // list adds those of its own styles.
  TemplateStyles.ManagerKeys = 0;
  HLOCAL sheet = 0;
  std::string path;
  int result = ReadTemplateStyles(&sheet, &path);
  if (result != 1) return result;
  // The template as read, should its rewrite fail.
  HLOCAL asRead = 0;
  if (!CopyChain(sheet, &asRead)) {
    FreeChain(sheet);
    FreeStyleOperations();
    return -2;
  }
  MarkDocumentModified();
  applied->styles = true;
  // Has to stay ahead of the loop below, which removes records that paragraphs may still refer to
  // by handle.
  StyleToAtoms(0);
  for (HLOCAL s = Document.StyleList; s;) {
    HLOCAL next = S(s).next;
    // Styles that came from the sheet are dropped here, because the chain just read supplies them
    // again.
    if (S(s).flags & kStyleFromSheet) {
      ForgetStyle(s);
      UnlinkStyle(s, true);
    } else {
      ClaimManagerKey(S(s).functionKey);
    }
    s = next;
  }
  bool rewrite = false;
  std::vector<HLOCAL> moved;
  for (HLOCAL h = TemplateStyles.Operations; h; h = Rec<StyleOperation>(h)->next) {
    const StyleOperation op = *Rec<StyleOperation>(h);
    // One byte longer than the field, so the name is terminated even if it fills the field.
    char name[sizeof op.name + 1] = "";
    std::memcpy(name, op.name, sizeof op.name);
    switch (op.kind) {
      case kOpDocumentKey:
      case kOpTemplateKey: {
        HLOCAL list = op.kind == kOpDocumentKey ? Document.StyleList : sheet;
        if (HLOCAL s = FindIn(list, name)) {
          RekeyStyleInList(list, op.key, s);
          if (op.kind == kOpTemplateKey) rewrite = true;
        }
        break;
      }
      case kOpMoveToTemplate:
        if (HLOCAL s = FindIn(Document.StyleList, name)) {
          ForgetStyle(s);
          // Unlinked with false, because the same record goes on into the template's chain instead
          // of being freed.
          UnlinkStyle(s, false);
          PutInPlace(&sheet, s);
          moved.push_back(s);
          rewrite = true;
        }
        break;
      case kOpCopyToDocument: {
        HLOCAL source = FindIn(sheet, name);
        if (!source) break;
        HLOCAL copy = NearAlloc(sizeof(StyleRecord));
        if (!copy) {
          ReportOutOfMemory(sizeof(StyleRecord));
          break;
        }
        S(copy) = S(source);
        S(copy).flags &= BYTE(~kStyleFromSheet);
        S(copy).next = 0;
        // In the place of the document's style of the name, which goes
        // as every style leaves the list (its fonts forgotten).
        HLOCAL* link = &Document.StyleList;
        while (*link && std::strncmp(S(*link).name, name, sizeof S(*link).name) != 0) link = &S(*link).next;
        if (HLOCAL old = *link) {
          S(copy).next = S(old).next;
          ForgetStyle(old);
          UnlinkStyle(old, true);
          // The place is sought again after the unlink, by the record that followed the old one.
          // Replacing B in A, B, C walks to the link holding C and gives A, B, C; if B was last,
          // the walk stops at the end.
          link = &Document.StyleList;
          while (*link && *link != S(copy).next) link = &S(*link).next;
        }
        S(copy).next = *link;
        *link = copy;
        *reformat = true;
        break;
      }
      // Reverting is the same removal: a template style of that name, if there is one, then takes
      // its place when the lists are joined.
      case kOpRemoveDocument:
      case kOpRevertDocument:
        if (HLOCAL s = FindIn(Document.StyleList, name)) {
          ReleaseManagerKey(S(s).functionKey);
          ForgetStyle(s);
          UnlinkStyle(s, true);
        }
        *reformat = true;
        break;
      case kOpRemoveTemplate:
        if (HLOCAL s = FindIn(sheet, name)) {
          ReleaseManagerKey(S(s).functionKey);
          UnlinkListEntry<StyleRecord>(&sheet, s);
          LocalFree(s);
          rewrite = true;
        }
        break;
      default: break;
    }
  }
  FreeStyleOperations();
  // Styles moved in from the document do not carry the flag yet; the next apply relies on it to
  // tell sheet styles from the document's own.
  for (HLOCAL s = sheet; s; s = S(s).next) S(s).flags |= kStyleFromSheet;
  OrderByKey(&sheet);
  if (rewrite) {
    bool written = TemplateWritable(path);
    if (!written) ShowWithName(kMsgCannotOverwrite, TemplateFileName().c_str(), kHelpCannotOverwrite);
    // Not attempted on a file that is not writable, for which the message has already been shown.
    written = written && UpdateStyleSheetFile(sheet, path.c_str());
    if (!written) {
      // The file keeps the template as read: so does the list, and what
      // was moved into it stays the document's.
      for (HLOCAL s = sheet; s;) {
        HLOCAL next = S(s).next;
        // Moved records go back to the end of the document's list; the rest are freed, since
        // asRead replaces them.
        if (std::find(moved.begin(), moved.end(), s) != moved.end()) {
          S(s).flags &= BYTE(~(kStyleFromSheet | kStyleDiffersFromSheet));
          S(s).next = 0;
          HLOCAL* link = &Document.StyleList;
          while (*link) link = &S(*link).next;
          *link = s;
          *reformat = true;
        } else {
          LocalFree(s);
        }
        s = next;
      }
      sheet = asRead;
      // Cleared because sheet now owns the chain, which the FreeChain below would otherwise free.
      asRead = 0;
      result = -2;
    }
  }
  FreeChain(asRead);
  TemplateStyles.ManagerKeys = 0;
  for (HLOCAL s = Document.StyleList; s; s = S(s).next) {
    S(s).flags &= BYTE(~(kStyleFromSheet | kStyleDiffersFromSheet));
    // When both lists hold a name, the document's style wins and the template's record is freed,
    // so the name is added once. The flag rests on the name alone; the settings are not compared.
    if (HLOCAL same = FindIn(sheet, S(s).name)) {
      UnlinkListEntry<StyleRecord>(&sheet, same);
      LocalFree(same);
      S(s).flags |= kStyleDiffersFromSheet;
    }
  }
  // Both lists into the style list again, the template's first; the
  // style list hands out the keys anew where two ask for one.
  HLOCAL documentStyles = Document.StyleList;
  Document.StyleList = 0;
  // May name a record freed above, so it must not outlive the old list.
  Document.CachedDefaultStyle = 0;
  for (HLOCAL chain : {sheet, documentStyles})
    for (HLOCAL s = chain; s;) {
      HLOCAL next = S(s).next;
      S(s).next = 0;
      AddStyle(s);
      s = next;
    }
  return result;
}
