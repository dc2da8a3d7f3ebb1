// Cut, Copy and Paste. The selection is held by the engine (text with
// footnotes and notes of its own, a tab ruler, frames) and promised to
// the clipboard; its blocks are written by the document writers in
// memory when somebody asks for them, and read back by the document
// readers when they are pasted.
#include "shell/clipcmd.h"

#include <cstring>
#include <string>
#include <vector>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "engine/changes.h"
#include "engine/clipcopy.h"
#include "engine/clippaste.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/framelists.h"
#include "engine/paragraphs.h"
#include "engine/pageframes.h"
#include "engine/pools.h"
#include "engine/reports.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/textdrop.h"
#include "engine/undolevels.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/memory.h"
#include "platform/message.h"
#include "platform/window.h"
#include "services/messages.h"
#include "shell/cmdstate.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "view/caret.h"
#include "view/piccopy.h"
#include "view/tabruler.h"
#include "view/viewstate.h"

namespace {

constexpr WORD kMbOkCancel = 0x0001;
// The note window's edit control.
constexpr int kNoteEditId = 20;

// The block headers: kind and 32-bit length; frames put their format
// version between them.
constexpr std::size_t kTextBlockHeader = 5;
constexpr std::size_t kFrameBlockHeader = 6;
constexpr BYTE kFrameVersion = 4;

DWORD GetDword(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
void PutDword(std::string& s, std::size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char(BYTE(v >> (8 * i)));
}

HWND NoteEdit() { return Frame.NoteWindow ? GetDlgItem(Frame.NoteWindow, kNoteEditId) : 0; }
bool PictureEdited() { return (::Shown.ViewMode & kViewModePictureEdit) != 0; }

// What Cut and Copy take: the tab ruler under edit, the text selection,
// or the selected frames (one whose text is edited gives its text).
BYTE ClipboardSelectionKind() {
  if (RulerState.EditActive && RulerState.Working) return kHoldTabRuler;
  TextPosition s{}, e{};
  if (OrderedSelection(&s, &e)) return kHoldText;
  WORD page = 0;
  HLOCAL layout = 0;
  int n = CountSelectedFrames(&page, &layout);
  if (n <= 0) return kHoldNone;
  if (n > 1) return kHoldFrames;
  HLOCAL frame = FindSelectedFrame(nullptr);
  return frame && (Rec<FrameRecord>(frame)->flags & kFrameTextEdited) ? kHoldNone : kHoldFrames;
}

UINT PrivateFormat(BYTE kind) {
  switch (kind) {
    case kHoldText: return Startup.TextFormat;
    case kHoldTabRuler: return Startup.TabRulerFormat;
    case kHoldFrames: return Startup.FrameFormat;
    default: return 0;
  }
}

// The writers append to out while the transfer is set; the document's
// modified state and the field state are the writers' to leave as found.
struct MemoryWrite {
  MemoryTransfer transfer;
  MemoryTransfer* saved;
  explicit MemoryWrite(std::string* out) : saved(FieldIo.FieldMemory) {
    transfer.out = out;
    FieldIo.FieldMemory = &transfer;
  }
  ~MemoryWrite() { FieldIo.FieldMemory = saved; }
};

// The block of a format of the hold, or false.
bool BuildClipboardData(UINT format, std::string* block) {
  BYTE kind = Edit.HeldClipboardKind;
  RecordHandle chain = Edit.HeldClipboardChain;
  block->clear();
  MemoryWrite write(block);
  bool ok = true;
  if (format == CF_TEXT && kind == kHoldText) {
    for (RecordHandle h = chain; h != kNoRecord && ok; h = NextParagraph(h)) ok = WriteParagraphText(h, false);
    block->push_back('\0');
  } else if (format == PrivateFormat(kind) && (kind == kHoldText || kind == kHoldTabRuler)) {
    block->append(kTextBlockHeader, '\0');
    (*block)[0] = char(kind);
    for (RecordHandle h = chain; h != kNoRecord && ok; h = NextParagraph(h)) ok = WriteParagraph(h, nullptr, 0, false);
    PutDword(*block, 1, DWORD(block->size()));
  } else if (format == PrivateFormat(kind) && kind == kHoldFrames) {
    block->append(kFrameBlockHeader, '\0');
    (*block)[0] = char(kHoldFrames);
    (*block)[1] = char(kFrameVersion);
    for (HLOCAL f = Edit.HeldClipboardFrames; f && ok; f = Rec<FrameRecord>(f)->next)
      ok = WriteFrameSection(nullptr, f, true, "", true) == 1;
    PutDword(*block, 2, DWORD(block->size()));
  } else {
    return false;
  }
  return ok;
}

// The format's block made and put on the clipboard (open, or being
// rendered); false when it could not be made (reported).
bool PutClipboardFormat(UINT format) {
  WORD modified = DocumentText.DocumentModified;
  std::string block;
  bool built = BuildClipboardData(format, &block);
  RestoreDocumentModified(modified);
  if (!built) return false;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, DWORD(block.size()));
  void* p = h ? GlobalLock(h) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    ShowResMessage(Frame.Window, kMsgOutOfSystemMemory, kMbIconStop, 0);
    return false;
  }
  std::memcpy(p, block.data(), block.size());
  GlobalUnlock(h);
  if (!SetClipboardData(format, h)) {
    GlobalFree(h);
    return false;
  }
  return true;
}

void ReportClipboardFailure() {
  ShowResMessage(Frame.Window, kMsgClipboardFailed, kMbIconInformation | kMbSystemModal, 0);
}

// The caret shown where the edit left it, the page repainted.
void ShowEditedCaret() {
  if (!LayoutViewShown() || !View.LayoutWindow) return;
  RecomputeCaretPosition();
  UpdateTextCaret();
  if (PageView.scrollCaretIntoView) PageView.scrollCaretIntoView();
}

// The tab ruler under edit taken out of its paragraph, undoably.
void CutSelectedTabRuler() {
  RecordHandle p = RulerState.Source;
  WORD at = p == kNoRecord ? kNoOffset : FindRulerCode(p);
  CancelRulerEdit();
  if (at == kNoOffset) return;
  WORD length = 0;
  if (ParagraphRecord* r = LockParagraph(p)) {
    if (BYTE* t = LockTextBlock(r)) {
      length = CodeLength(t, at, r->length);
      UnlockTextBlock(r);
    }
    UnlockParagraph(p, false);
  }
  if (!length) return;
  BeginUndoOperation();
  DeleteText(p, at, WORD(at + length), kKindRuler, true, true, false);
  UpdateSpecialCodeFlag(p);
  EndEdit(1);
  BeginUndoOperation();
}

// The paragraph's ruler code put in place of the caret paragraph's.
BOOL PasteTabRuler(RecordHandle held) {
  if ((Selection.CaretParagraph == kNoRecord || !IsLiveParagraph(Selection.CaretParagraph)) && !EnsureParagraph()) {
    EngineReports.tell(EngineReport::kPasteFailed, {});
    return FALSE;
  }
  std::vector<BYTE> code;
  if (ParagraphRecord* r = LockParagraph(held)) {
    if (BYTE* t = LockTextBlock(r)) {
      WORD at = 0;
      if (r->length > 1 && t[0] == kDataCode) code.assign(t + at, t + CodeLength(t, at, r->length));
      UnlockTextBlock(r);
    }
    UnlockParagraph(held, false);
  }
  if (code.size() < 2 || code[1] != 'R') return FALSE;
  ReplaceParagraphRuler(Selection.CaretParagraph, code, true, true);
  MarkDocumentModified();
  EndEdit(1);
  return TRUE;
}

// Reading a block from memory: the version its sections are written in,
// the memory reader in place of a file.
struct MemoryRead {
  MemoryTransfer transfer;
  MemoryTransfer* saved;
  WORD savedVersion;
  bool savedKeep;
  MemoryRead(const BYTE* data, std::size_t size, WORD version, bool keepNotes)
      : saved(FieldIo.FieldMemory), savedVersion(Loader.FileVersion), savedKeep(FieldIo.KeepPastedNotes) {
    transfer = MemoryTransfer{reinterpret_cast<const char*>(data), size, 0, nullptr};
    FieldIo.FieldMemory = &transfer;
    FieldIo.KeepPastedNotes = keepNotes;
    Loader.FileVersion = version;
    ResetParagraphReader();
  }
  ~MemoryRead() {
    FieldIo.FieldMemory = saved;
    FieldIo.KeepPastedNotes = savedKeep;
    Loader.FileVersion = savedVersion;
    ResetParagraphReader();
  }
};

// Body paragraphs up to the block's end as a chain; false when one cannot
// be read (the chain is freed).
bool ReadBlockParagraphs(const BYTE* body, std::size_t size, RecordHandle* chain) {
  *chain = kNoRecord;
  MemoryRead read(body, size, 4, true);
  RecordHandle tail = kNoRecord;
  for (;;) {
    RecordHandle h = ReadParagraph(nullptr);
    if (h == kEndOfText) return true;
    if (h == kReadFailed || h == kNoRecord) {
      FreeHeldText(*chain);
      *chain = kNoRecord;
      return false;
    }
    if (tail == kNoRecord) {
      *chain = h;
    } else if (ParagraphRecord* p = LockParagraph(tail)) {
      p->next = h;
      UnlockParagraph(tail, true);
    }
    tail = h;
  }
}

// Frame sections, each after its "[frm]" line; false when one fails (the
// frames read are freed).
bool ReadBlockFrames(const BYTE* body, std::size_t size, WORD version, HLOCAL* frames) {
  *frames = 0;
  MemoryRead read(body, size, version, false);
  HLOCAL last = 0;
  char tag[16];
  while (ReadFieldLine(nullptr, tag, sizeof tag) == 1) {
    if (std::strcmp(tag, "[frm]") != 0) break;
    bool pending = false;
    HLOCAL f = ReadFrameSection(nullptr, nullptr, &pending);
    if (!f) {
      FreeHeldFrames(*frames);
      *frames = 0;
      return false;
    }
    Rec<FrameRecord>(f)->next = 0;
    if (last)
      Rec<FrameRecord>(last)->next = f;
    else
      *frames = f;
    last = f;
  }
  return true;
}

// The clipboard's data of a format, copied out while it is open.
bool ClipboardBytes(UINT format, std::vector<BYTE>* out) {
  HANDLE h = GetClipboardData(format);
  if (!h) return false;
  DWORD size = GlobalSize(h);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
  if (!p) return false;
  out->assign(p, p + size);
  GlobalUnlock(h);
  return true;
}

BOOL PasteFromClipboard() {
  if (!OpenClipboard(Frame.Window)) return FALSE;
  bool frameSelected = (PageFrame.SelectedFrameCount & kSelectedCountMask) != 0;
  UINT format = 0;
  if (!frameSelected && IsClipboardFormatAvailable(Startup.TextFormat))
    format = Startup.TextFormat;
  else if (!frameSelected && IsClipboardFormatAvailable(Startup.TabRulerFormat))
    format = Startup.TabRulerFormat;
  else if (!frameSelected && IsClipboardFormatAvailable(CF_TEXT))
    format = CF_TEXT;
  else if (IsClipboardFormatAvailable(Startup.FrameFormat))
    format = Startup.FrameFormat;
  if (!format) {
    // A picture goes only into one selected empty text frame.
    WORD page = 0;
    HLOCAL layout = 0;
    HLOCAL frame = CountSelectedFrames(&page, &layout) == 1 ? FindSelectedFrame(nullptr) : HLOCAL(0);
    BOOL pasted = frame && IsEmptyTextFrame(frame) && PastePictureIntoFrame(frame);
    CloseClipboard();
    return pasted;
  }
  std::vector<BYTE> bytes;
  bool got = format && ClipboardBytes(format, &bytes);
  CloseClipboard();
  if (!got) return FALSE;
  if (format == CF_TEXT) return PastePlainText(bytes.data(), bytes.size());
  return PasteClipBlock(bytes.data(), bytes.size());
}

// The hold pasted as a copy; the hold stays whole for the next paste.
BOOL PasteHold() {
  switch (Edit.HeldClipboardKind) {
    case kHoldText: return PasteParagraphs(Edit.HeldClipboardChain, false);
    case kHoldTabRuler: return PasteTabRuler(Edit.HeldClipboardChain);
    case kHoldFrames: return PasteFrames(Edit.HeldClipboardFrames, false);
    default: return FALSE;
  }
}

}  // namespace

int CopySelectionToClipboard(bool cut, bool* cancelled) {
  *cancelled = false;
  BYTE kind = ClipboardSelectionKind();
  if (kind == kHoldNone) return 0;
  BeginWait();
  WORD modified = DocumentText.DocumentModified;
  RecordHandle chain = kNoRecord;
  HLOCAL frames = 0;
  bool held = false;
  if (kind == kHoldText) {
    int anchors = 0;
    held = HoldTextSelection(&chain, &anchors);
    if (held && cut && anchors &&
        ShowResMessage(Frame.Window, kMsgCutLosesObjects, kMbOkCancel | kMbIconExclamation, 0) != kIdOk) {
      FreeHeldText(chain);
      chain = kNoRecord;
      held = false;
      *cancelled = true;
    }
  } else if (kind == kHoldTabRuler) {
    std::vector<BYTE> code = EncodeRulerCode(Rec<PageDescription>(RulerState.Working));
    chain = code.empty() ? kNoRecord : HoldRulerCode(code.data(), WORD(code.size()));
    held = chain != kNoRecord;
  } else {
    frames = HoldSelectedFrames();
    held = frames != 0;
  }
  int result = 0;
  if (!held) {
    if (!*cancelled) ShowResMessage(Frame.Window, kMsgCopyFailed, kMbIconExclamation, 0);
  } else if (!OpenClipboard(Frame.Window)) {
    // The clipboard keeps what it had.
    FreeHeldText(chain);
    FreeHeldFrames(frames);
  } else {
    // Only now the old contents go (and with them an old hold of ours).
    EmptyClipboard();
    SetClipboardHold(kind, chain, frames);
    // Plain text is made at once, so that the host's other programs see
    // it; the private formats wait until somebody asks.
    if (kind == kHoldText && !PutClipboardFormat(CF_TEXT)) SetClipboardData(CF_TEXT, 0);
    SetClipboardData(PrivateFormat(kind), 0);
    CloseClipboard();
    result = 1;
  }
  RestoreDocumentModified(modified);
  EndWait();
  return result;
}

void RenderClipboardFormat(UINT format) {
  if (Edit.HeldClipboardKind == kHoldNone) return;
  if (format != CF_TEXT && format != PrivateFormat(Edit.HeldClipboardKind)) return;
  BeginWait();
  if (!PutClipboardFormat(format)) {
    FreeClipboardHold();
    ReportClipboardFailure();
  }
  EndWait();
}

void RenderAllClipboardFormats() {
  BYTE kind = Edit.HeldClipboardKind;
  if (kind == kHoldNone) return;
  bool opened = OpenClipboard(Frame.Window) != 0;
  BeginWait();
  bool ok = PutClipboardFormat(PrivateFormat(kind));
  if (ok && kind == kHoldText) PutClipboardFormat(CF_TEXT);
  EndWait();
  if (opened) CloseClipboard();
  FreeClipboardHold();
  if (!ok) {
    ReportClipboardFailure();
    if (OpenClipboard(Frame.Window)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
}

void ReleaseClipboardHold() { FreeClipboardHold(); }

BOOL PasteClipBlock(const BYTE* block, std::size_t size) {
  if (!block || size < kTextBlockHeader) return FALSE;
  BYTE kind = block[0];
  // The length the block claims is believed only as far as the clipboard
  // holds bytes.
  std::size_t header = kTextBlockHeader, lengthAt = 1;
  WORD version = 4;
  if (kind == kHoldFrames) {
    if (size < kFrameBlockHeader) return FALSE;
    version = block[1];
    if (version != 3 && version != 4) return FALSE;
    header = kFrameBlockHeader;
    lengthAt = 2;
  } else if (kind == kHoldFrameSections) {
    version = 3;
  } else if (kind != kHoldText && kind != kHoldTabRuler) {
    return FALSE;
  }
  std::size_t length = GetDword(block + lengthAt);
  if (length > size) length = size;
  if (length < header) return FALSE;
  const BYTE* body = block + header;
  std::size_t bodySize = length - header;
  if (kind == kHoldText || kind == kHoldTabRuler) {
    RecordHandle chain = kNoRecord;
    if (!ReadBlockParagraphs(body, bodySize, &chain)) {
      EngineReports.tell(EngineReport::kPasteFailed, {});
      return FALSE;
    }
    if (chain == kNoRecord) return FALSE;
    if (kind == kHoldText) return PasteParagraphs(chain, true);
    BOOL pasted = PasteTabRuler(chain);
    FreeHeldText(chain);
    return pasted;
  }
  HLOCAL frames = 0;
  if (!ReadBlockFrames(body, bodySize, version, &frames)) {
    EngineReports.tell(EngineReport::kPasteFailed, {});
    return FALSE;
  }
  return PasteFrames(frames, true);
}

BOOL PastePlainText(const BYTE* text, std::size_t size) {
  bool failed = false;
  RecordHandle chain = PlainTextParagraphs(text, size, &failed);
  if (failed) {
    EngineReports.tell(EngineReport::kPasteFailed, {});
    return FALSE;
  }
  return chain != kNoRecord && PasteParagraphs(chain, true);
}

LONG CmdCopy(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  if (PictureEdited()) return 1;
  if (HWND edit = NoteEdit()) return LONG(SendMessage(edit, WM_COPY, 0, 0));
  bool cancelled = false;
  CopySelectionToClipboard(false, &cancelled);
  return 1;
}

LONG CmdCut(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  if (PictureEdited()) return 1;
  if (HWND edit = NoteEdit()) return LONG(SendMessage(edit, WM_CUT, 0, 0));
  bool ruler = RulerState.EditActive && RulerState.Working;
  bool cancelled = false;
  if (!CopySelectionToClipboard(true, &cancelled)) return cancelled ? 1 : -2;
  if (ruler) {
    CutSelectedTabRuler();
    return 1;
  }
  // The held text or frames go as the Delete key takes them.
  return LONG(SendMessage(Frame.Window, WM_KEYDOWN, VK_DELETE, 1));
}

LONG CmdPaste(HINSTANCE, HWND, WORD, LPARAM, LONG) {
  if (PictureEdited()) return 1;
  if (HWND edit = NoteEdit()) return LONG(SendMessage(edit, WM_PASTE, 0, 0));
  BeginWait();
  BeginUndoOperation();
  // Text another host program copied since takes the clipboard over first.
  CountClipboardFormats();
  if (GetClipboardOwner() == Frame.Window && Frame.Window && Edit.HeldClipboardKind != kHoldNone)
    PasteHold();
  else
    PasteFromClipboard();
  BeginUndoOperation();
  ShowEditedCaret();
  EndWait();
  return 1;
}

void InstallClipboardCommands() {
  // Without its window nobody can keep the promises: the hold only goes.
  RenderHoldBeforeClose = [] {
    if (Frame.Window && IsWindow(Frame.Window)) RenderAllClipboardFormats();
  };
}
