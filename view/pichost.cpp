// The picture host's library table and protocol: libraries loaded by the
// registry's names into four slots, one driver an entry point, result
// codes made messages, and the picture operations (data, activation,
// release, sizing and scaling) built on them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "docfile/docfile.h"
#include "docfile/pictures.h"
#include "engine/document.h"
#include "engine/framecreate.h"
#include "engine/documenttext.h"
#include "engine/framelists.h"
#include "engine/framerecords.h"
#include "engine/paragraphs.h"
#include "engine/pageframes.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "platform/tempfile.h"
#include "services/launcher.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/swapstore.h"
#include "view/framepaint.h"
#include "view/mapping.h"
#include "view/picfilter.h"
#include "view/pichost.h"

// Drives pictures through external libraries that are loaded on demand into a small table of
// slots. A frame is tied to its library only by the name it stores, so most calls look the slot up
// again, make the frame's data file the current stream, call the entry and turn its code into 1 or
// 0. The usual path is EnsurePictureData, which finds the library and copies the source;
// BindPictureLibrary; ActivatePicture; then sizing, painting or editing; and ReleasePicture, which
// unloads the library once it is idle. PictureHost carries the shared state: the slots, the frames
// that failed, the frames waiting for removal and the flag for an edited picture.
PictureHostState PictureHost;
// Either hook may be left unset; InsertPictureFile tests each one before calling it.
PictureWaitHooks PictureWait;

namespace {

FrameRecord& F(HLOCAL frame) { return *Rec<FrameRecord>(frame); }

// The result is a copy, so it stays good after the frame's string is overwritten.
// ResolvePictureLibrary relies on this to put the old data file name back after a failure.
std::string FrameString(HLOCAL frame, int kind) {
  char buffer[kFrameStringBytes];
  GetFrameString(F(frame), kind, buffer, sizeof buffer);
  return buffer;
}

// "PIC.DLL" passes; "C:PIC.DLL", "..\PIC.DLL" and an empty name do not.
bool IsBareFileName(const char* name) { return name[0] && !std::strpbrk(name, ":\\/"); }

void ShowMessageWith(WORD id, const char* argument, WORD style, WORD help) {
  char text[kMessageBufferBytes];
  FormatResString(id, text, argument);
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), style, help);
}

// The frame's data file is the file of every call that takes its data.
void NameDataFile(HLOCAL frame) {
  std::string data = FrameString(frame, kTempDataFile);
  // A frame without a data file leaves the current stream as the last caller set it.
  if (!data.empty()) SetCurrentStream(data.c_str());
}

// The failure is told once; the frame then shows empty until its
// picture changes.
bool NoteFailure(HLOCAL frame) {
  auto& failed = PictureHost.FailedFrames;
  if (std::find(failed.begin(), failed.end(), frame) != failed.end()) return false;
  failed.push_back(frame);
  // The entry stays until ForgetPictureFailure takes it out. Until then ActivatePicture and
  // HasPictureCapability refuse the frame, so a new attempt has to forget the failure first.
  return true;
}

// A result of a library call for one frame: the message, and for an
// incompatible picture its removal from that frame after the paint.
int Report(HLOCAL frame, WORD code) {
  // The removal is queued before the failure check below, so a frame whose failure was already
  // told is still removed. The queue holds a frame once, and RemoveFailedPictures empties it
  // later.
  if (code == kPicIncompatible) {
    auto& queue = PictureHost.PicturesToRemove;
    if (std::find(queue.begin(), queue.end(), frame) == queue.end()) queue.push_back(frame);
  }
  // Success codes pass without marking the frame. A second failure of the same frame returns 0
  // with no message.
  if (code != kPicOk && code != kPicChanged && !NoteFailure(frame)) return 0;
  return PictureResult(code);
}

// Null when the frame names no library or the library is not loaded; nothing is loaded here.
// Callers that need it loaded go through BindPictureLibrary first.
PictureLibrarySlot* SlotOf(HLOCAL frame) { return FindLibrarySlot(FrameString(frame, kLibraryName).c_str()); }

// A picture kept active only for a selected frame outside a group.
bool KeepsActive(const FrameRecord& f) { return (f.flags & kFrameSelected) && !(f.flags & kFrameGroupMember); }

// Installed for a moment only, so that SetResourceHandler hands back the handler it replaces.
HGLOBAL IsdResHandler(HGLOBAL, HINSTANCE, HRSRC) { return 0; }

// A library's icons and cursors load through the default loader.
void SwapResourceHandlers(HINSTANCE library) {
  // The handler in force is learned by replacing it: the call returns the previous one, which the
  // next line puts back at once. Without that step the program's own module would keep the handler
  // that returns 0.
  RESOURCEHANDLER def = SetResourceHandler(App.AppInstance, reinterpret_cast<LPCSTR>(3), &IsdResHandler);
  if (def) SetResourceHandler(App.AppInstance, reinterpret_cast<LPCSTR>(3), def);
  else def = &DefResourceHandler;
  SetResourceHandler(library, reinterpret_cast<LPCSTR>(3), def);
  SetResourceHandler(library, reinterpret_cast<LPCSTR>(1), def);
}

// The name may be that of a user's file; only a temporary file of this instance is deleted.
void DeleteOwnDataFile(const std::string& name) {
  if (IsOwnTemporaryFile(name.c_str())) DeleteOwnTemporaryFile(name.c_str());
}

// A slot without a module counts as free, both for FindLibrarySlot and for the search in
// BindPictureLibrary.
void ClearSlot(PictureLibrarySlot& slot) { slot = PictureLibrarySlot{}; }

// Whether any picture of the slot's library is active or open.
bool LibraryHasLivePicture(const PictureLibrarySlot& slot) {
  // The frames are matched to the slot by name without regard to case, as in FindLibrarySlot,
  // since a frame holds no pointer to its slot.
  bool live = false;
  ForEachFrame([&](HLOCAL h) {
    const FrameRecord& f = F(h);
    if (!(f.pictureState & (kPictureActive | kPictureOpen))) return;
    char name[kFrameStringBytes];
    GetFrameString(f, kLibraryName, name, sizeof name);
    if (strcasecmp(name, slot.name) == 0) live = true;
  });
  return live;
}

}  // namespace

// The modules are freed before the state is overwritten, because their handles are kept in that
// state.
void ResetPictureHost() {
  for (PictureLibrarySlot& slot : PictureHost.libraries)
    if (slot.module) FreeLibrary(slot.module);
  SetCurrentStream("");
  PictureHost = PictureHostState{};
  FreeObjectRegistry();
}

void InitPictureObjects() {
  for (PictureLibrarySlot& slot : PictureHost.libraries) ClearSlot(slot);
  char mode[8];
  // Only the first letter counts, in either case: "No" gives kSnapshotNoFiles, "yes" gives
  // kSnapshotSideFiles, and another letter gives kSnapshotTemporary. EnsurePictureData can change
  // the mode to kSnapshotNoFiles later in the run.
  GetProfileString(kProgramSection, "VISDSnapshotSave", "", mode, sizeof mode);
  PictureHost.SnapshotMode = (mode[0] == 'N' || mode[0] == 'n')   ? kSnapshotNoFiles
                             : (mode[0] == 'Y' || mode[0] == 'y') ? kSnapshotSideFiles
                                                                  : kSnapshotTemporary;
  BuildObjectRegistry();
}

// Unlike ResetPictureHost, this leaves the rest of PictureHost, such as the snapshot mode and the
// list of failed frames, as it stands.
void ExitPictureObjects() {
  for (PictureLibrarySlot& slot : PictureHost.libraries) {
    if (slot.module) FreeLibrary(slot.module);
    ClearSlot(slot);
  }
  SetCurrentStream("");
  FreeObjectRegistry();
}

// Gives a message number and its help number. The pair 0, 0 means there is nothing to tell; a code
// not listed falls to 680, whose text PictureResult completes with the code itself.
PictureMessage PictureResultMessage(WORD code) {
  switch (code) {
    case kPicOk:
    case kPicChanged: return {0, 0};
    case kPicNoStore: return {676, 1166};
    case kPicNoMemory: return {739, 1005};
    case kPicReadError:
    case kPicNoClipboardPicture:
    case kPicClipboardLocked: return {91, 1002};
    case kPicWriteError:
    case kPicNoClipboardBits: return {677, 1167};
    case kPicCannotOpen: return {678, 1168};
    case kPicIncompatible: return {679, 1169};
    case kPicCannotRotate: return {566, 1154};
    case kPicNoRotateMemory: return {612, 1154};
    case kPicNoTempSpace: return {228, 1065};
    case kPicNoTempFile: return {136, 1045};
    case kPicBlitFailed: return {177, 1056};
    default: return {680, 1105};
  }
}

int PictureResult(WORD code) {
  if (code == kPicOk) return 1;
  // A changed picture is a success too. The flag set here is what EndPictureEdit reads to decide
  // whether the source file is to be offered the new data.
  if (code == kPicChanged) {
    PictureHost.PictureChanged = true;
    MarkDocumentModified();
    return 1;
  }
  PictureMessage m = PictureResultMessage(code);
  WORD style = kMbIconExclamation;
  if (code == kPicCannotOpen) {
    // The file named in the message is the current stream, so it is right only if the caller named
    // the frame's stream before the library call.
    ShowMessageWith(m.id, PictureHost.CurrentStreamName, style | kMbSystemModal, m.help);
  } else if (m.id == 680) {
    char number[8];
    // The code is a WORD, at most 65535, so five digits and the terminator fit in the eight bytes.
    std::snprintf(number, sizeof number, "%u", unsigned(code));
    // The format takes the code as a number: give it the text's.
    char text[kMessageBufferBytes];
    LoadResString(680, text, sizeof text);
    std::string s = text;
    std::size_t at = s.find("%d");
    // With code 42 the first "%d" of the text becomes "42". A text without "%d" is shown
    // unchanged.
    if (at != std::string::npos) s.replace(at, 2, number);
    AppMessageBox(App.FrameWindow, s.c_str(), ProgramTitle(), style, m.help);
  } else {
    ShowResMessage(App.FrameWindow, m.id, style, m.help);
  }
  return 0;
}

// An empty name matches nothing, so a frame without a library never picks up a slot by accident.
PictureLibrarySlot* FindLibrarySlot(const char* name) {
  if (!name[0]) return nullptr;
  for (PictureLibrarySlot& slot : PictureHost.libraries)
    if (slot.module && strcasecmp(slot.name, name) == 0) return &slot;
  return nullptr;
}

bool NotePictureFailure(HLOCAL frame) { return NoteFailure(frame); }

namespace {

// The frame takes the library of an 'I' record. A changed library type
// gets a new, empty data handle: made before the old one goes, so that a
// failure leaves the frame as it was.
int TakeLibrary(HLOCAL frame, const ObjectRegistryRecord& r) {
  FrameRecord& f = F(frame);
  // Only a change from one known library type to another discards the data. When the type is the
  // same, or the frame had none, the handle is kept.
  if (f.libraryType[0] && strcasecmp(f.libraryType, r.type) != 0 && f.pictureData) {
    // The old data belongs to another library.
    HGLOBAL fresh = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!fresh) return 0;
    GlobalFree(F(frame).pictureData);
    F(frame).pictureData = fresh;
  }
  if (!SetFrameString(F(frame), kLibraryName, r.library)) return 0;
  std::snprintf(F(frame).libraryType, sizeof F(frame).libraryType, "%s", r.type);
  return 1;
}

// The registry can hold a type with no library name; ResolvePictureLibrary treats it like an
// unknown type and looks for a filter.
bool HasLibrary(const ObjectRegistryRecord* r) { return r && r->library[0]; }

}  // namespace

// Settles which library draws the frame's source. A type with a library of its own is taken
// directly; otherwise a filter writes a converted data file, and the type of that file selects the
// library. The frame's sourceType is left as it was, which is how IsNativePictureFile can later
// tell a converted picture from a native one.
int ResolvePictureLibrary(HLOCAL frame) {
  if (!PictureRegistry.built) BuildObjectRegistry();
  const ObjectRegistryRecord* r = FindRegistryType(F(frame).sourceType);
  if (HasLibrary(r)) return TakeLibrary(frame, *r);
  const ObjectRegistryRecord* filter = FindRegistryFilter(F(frame).sourceType);
  if (!filter) {
    if (NoteFailure(frame)) ShowResMessage(App.FrameWindow, 681, kMbIconExclamation, 1171);
    return 0;
  }
  // The new file is written first: the frame keeps its old data file,
  // which may be the picture's only copy, until the new one stands.
  std::string written;
  char type[5] = {};
  if (!ConvertThroughFilter(frame, *filter, &written, type)) return 0;
  // The lookup uses the type the filter produced. A conversion through the GetFilterInfo entries
  // gives ".wmf", for example, so the library registered for ".wmf" is the one wanted, whatever
  // the source was.
  r = FindRegistryType(type);
  if (!HasLibrary(r)) {
    DeleteOwnTemporaryFile(written.c_str());
    if (NoteFailure(frame)) ShowResMessage(App.FrameWindow, 681, kMbIconExclamation, 1171);
    return 0;
  }
  std::string old = FrameString(frame, kTempDataFile);
  // If either step fails, the old data file name goes back before the new file is deleted, so the
  // frame does not go on naming a file that is gone.
  if (!SetFrameString(F(frame), kTempDataFile, written.c_str()) || !TakeLibrary(frame, *r)) {
    SetFrameString(F(frame), kTempDataFile, old.c_str());
    DeleteOwnTemporaryFile(written.c_str());
    return 0;
  }
  // The old file goes only after the frame names the new one, and only if it is a different file
  // and a temporary one of this instance.
  if (!old.empty() && strcasecmp(old.c_str(), written.c_str()) != 0 && IsOwnTemporaryFile(old.c_str()))
    DeleteOwnTemporaryFile(old.c_str());
  return 1;
}

// The pointer leads into the registry's record, so it must not be kept past FreeObjectRegistry.
// Null means that the registry does not know the frame's library.
const char* LibraryTypeOfFrame(HLOCAL frame) {
  if (!PictureRegistry.built) BuildObjectRegistry();
  const ObjectRegistryRecord* r = FindRegistryLibrary(FrameString(frame, kLibraryName).c_str());
  return r ? r->type : nullptr;
}

// True when the library's data has the same format as the source file. EndPictureEdit asks this
// before it offers to write edited data over the source; a picture that came through a filter has
// data of another type and fails the test.
int IsNativePictureFile(HLOCAL frame) {
  const char* type = LibraryTypeOfFrame(frame);
  return type && strcasecmp(F(frame).sourceType, type) == 0 ? 1 : 0;
}

void ResetPictureFields(HLOCAL frame) {
  DropPictureSnapshot(frame);
  FrameRecord& f = F(frame);
  f.pictureState = 0;
  f.sourceType[0] = f.libraryType[0] = 0;
  if (f.strings != kNoRecord) {
    // The data file is known only through the frame's strings, so it is deleted before they are
    // freed. In the other order its name would be lost and the file left behind.
    DeleteOwnDataFile(FrameString(frame, kTempDataFile));
    FreeParagraph(F(frame).strings);
  }
  F(frame).strings = kNoRecord;
  FrameRecord& g = F(frame);
  if (g.pictureData) GlobalFree(g.pictureData);
  // Zeroed so that the freed handle is not used again; ActivatePicture allocates a new one when it
  // finds none.
  g.pictureData = 0;
  g.scaling = kScaleOriginal;
  g.scalingUnit = BYTE(FrameDefaults.unit);
  g.percentage = 100;
  g.rotation = 0;
  g.originX = g.originY = 0;
}

// Makes sure that the frame's library sits in a slot, loading it if needed. A frame with no
// library name yet gets one through EnsurePictureData, which may also convert or copy the source.
// When all slots are taken the result is 0 and the frame is not marked as failed.
int BindPictureLibrary(HLOCAL frame) {
  if (FrameString(frame, kLibraryName).empty() && !EnsurePictureData(frame)) return 0;
  std::string name = FrameString(frame, kLibraryName);
  if (FindLibrarySlot(name.c_str())) return 1;
  PictureLibrarySlot* slot = nullptr;
  for (int i = kPictureLibrarySlots - 1; i >= 0 && !slot; --i)
    if (!PictureHost.libraries[i].module) slot = &PictureHost.libraries[i];
  if (!slot) return 0;
  // Only the registry's bare names: the loader then looks in the program
  // directory and the system's, never where a document points.
  HINSTANCE lib = IsBareFileName(name.c_str()) && name.size() <= 12 ? LoadLibraryFromProgramDir(name.c_str()) : 0;
  // A name with a path, or one longer than the 12 characters of an 8.3 name, never reaches the
  // loader.
  bool ok = !ModuleLoadFailed(lib);
  if (ok) {
    SwapResourceHandlers(lib);
    PictureEntries e = BindPictureEntries(lib);
    // These seven entries are required of a library. The open, close and message entries may be
    // missing, which only costs it editing.
    ok = e.init && e.activate && e.size && e.paint && e.duplicate && e.terminate && e.exit;
    if (ok) {
      // Module, name and entries go into the slot before CallLibInit, because that call finds its
      // slot by the frame's library name and would otherwise do nothing.
      slot->module = lib;
      std::snprintf(slot->name, sizeof slot->name, "%s", name.c_str());
      slot->entries = e;
      CallLibInit(frame);
      // The capability bit and the three editing entries are kept in step: if one of them is
      // missing, all are dropped. Later code can then test the bit alone, as BeginPictureEdit
      // does.
      if (!(slot->capabilities & kCapEditing) || !e.open || !e.close || !e.message) {
        slot->entries.open = nullptr;
        slot->entries.close = nullptr;
        slot->entries.message = nullptr;
        slot->capabilities &= WORD(~kCapEditing);
      }
    }
  }
  if (ok) return 1;
  if (!ModuleLoadFailed(lib)) FreeLibrary(lib);
  // The slot may hold nothing yet, but clearing it keeps it free for the next library whichever
  // step failed.
  ClearSlot(*slot);
  F(frame).pictureState &= WORD(~kPictureActive);
  if (NoteFailure(frame)) ShowMessageWith(368, name.c_str(), kMbIconExclamation, 1105);
  return 0;
}

// Returns 1 whether or not the library went. An open picture holds it through inUse, and an active
// or open picture in another frame holds it through its state bits, so the last one released
// unloads it.
int FreePictureLibrary(HLOCAL frame) {
  PictureLibrarySlot* slot = SlotOf(frame);
  // Kept while another picture of the library is still active.
  if (!slot || slot->inUse || LibraryHasLivePicture(*slot)) return 1;
  // The exit entry is code in the module, so it runs before FreeLibrary, and the slot that holds
  // both is cleared last.
  slot->entries.exit();
  FreeLibrary(slot->module);
  ClearSlot(*slot);
  return 1;
}

// The result 0 means either that the library is not loaded or that it offers no capabilities.
WORD CallLibInit(HLOCAL frame) {
  PictureLibrarySlot* slot = SlotOf(frame);
  if (!slot || !slot->entries.init) return 0;
  slot->capabilities = slot->entries.init(kHostVersion);
  return slot->capabilities;
}

int CallLibActivate(HLOCAL frame, WORD mode) {
  PictureLibrarySlot* slot = SlotOf(frame);
  if (!slot || !slot->entries.activate) return 0;
  NameDataFile(frame);
  // The library gets the stream procedures here and reaches the picture's data through the current
  // stream, which is why the data file was named first. The active bit is set only after the code
  // has passed as a success.
  WORD code = slot->entries.activate(F(frame).pictureData, mode, &PictureStreamProcs);
  if (!Report(frame, code)) return 0;
  F(frame).pictureState |= kPictureActive;
  return 1;
}

int CallLibSize(HLOCAL frame, HDC hdc, RECT* extent, DWORD* origin) {
  PictureLibrarySlot* slot = SlotOf(frame);
  if (!slot || !slot->entries.size) return 0;
  NameDataFile(frame);
  // The library may change the mapping or the objects of the device context; saving and restoring
  // it keeps such changes from the caller.
  int saved = SaveDC(hdc);
  WORD code = slot->entries.size(F(frame).pictureData, hdc, extent, origin);
  RestoreDC(hdc, saved);
  return Report(frame, code);
}

int CallLibDuplicate(HLOCAL frame, WORD mode) {
  PictureLibrarySlot* slot = SlotOf(frame);
  if (!slot || !slot->entries.duplicate) return 0;
  // For kDuplicateToStream the current stream is left to the caller. PastePictureIntoFrame depends
  // on this order: ActivatePicture has set the stream to the frame's new data file just before.
  if (mode != kDuplicateToStream) NameDataFile(frame);
  return Report(frame, slot->entries.duplicate(F(frame).pictureData, mode));
}

int CallLibTerminate(HLOCAL frame) {
  PictureLibrarySlot* slot = SlotOf(frame);
  if (!slot || !slot->entries.terminate) return 0;
  NameDataFile(frame);
  WORD code = slot->entries.terminate(F(frame).pictureData);
  // The bit goes even when the library reports an error. If it stayed, LibraryHasLivePicture would
  // keep the library loaded.
  F(frame).pictureState &= WORD(~kPictureActive);
  return Report(frame, code);
}

int PaintPicture(HLOCAL frame, HDC hdcRef, HDC hdcTarget, bool report) {
  PictureLibrarySlot* slot = SlotOf(frame);
  if (!slot || !slot->entries.paint) return 0;
  // Scaling comes before FrameInfoOf, so that the information is taken from the frame after its
  // picture rectangle has been brought up to date.
  ScalePicture(frame, hdcRef);
  FrameInfo info = FrameInfoOf(frame, hdcRef);
  int saved = SaveDC(hdcTarget);
  RECT area;
  GetFrameInteriorRect(hdcTarget, frame, &area, 2);
  // The clip keeps the library's drawing inside the frame; it is set after SaveDC, so RestoreDC
  // takes it away again.
  IntersectClipRect(hdcTarget, area.left, area.top, area.right, area.bottom);
  NameDataFile(frame);
  WORD code = slot->entries.paint(F(frame).pictureData, hdcRef, hdcTarget, info);
  RestoreDC(hdcTarget, saved);
  if (report) return Report(frame, code);
  // Without reporting, the paint code neither shows a message nor marks the frame as failed, and
  // only kPicOk counts as success.
  return code == kPicOk ? 1 : 0;
}

int EnsurePictureData(HLOCAL frame) {
  std::string source = FrameString(frame, kSourceFile);
  if (source.empty() || !ResolvePictureLibrary(frame)) return 0;
  // The filter in ResolvePictureLibrary may just have written the data file, or the frame already
  // had one. In both cases the source is not copied again.
  if (!FrameString(frame, kTempDataFile).empty()) return 1;
  char temp[kTempNameMax];
  if (!GetTempFileName(0, "RAZ", 0, temp)) {
    if (NoteFailure(frame)) ShowResMessage(App.FrameWindow, 682, kMbIconExclamation, 1172);
    return 0;
  }
  RegisterOwnTemporaryFile(temp);
  // Clearing both names makes the next attempt start from the source: BindPictureLibrary calls
  // this method again when the library name is empty. The message is shown only for the frame's
  // first failure.
  auto fail = [&](void (*tell)(HLOCAL, const std::string&)) {
    DeleteOwnTemporaryFile(temp);
    SetFrameString(F(frame), kLibraryName, "");
    SetFrameString(F(frame), kTempDataFile, "");
    if (NoteFailure(frame)) tell(frame, source);
    return 0;
  };
  // Only a regular file is copied: a FIFO or a device would never end.
  HFILE probe = DosOpen(source, OF_READ | DOS_OPEN_REGULAR);
  if (probe == HFILE_ERROR)
    return fail([](HLOCAL, const std::string& s) {
      ShowMessageWith(678, s.c_str(), kMbIconExclamation | kMbSystemModal, 1168);
    });
  _lclose(probe);
  int error = 0;
  int copied = DuplicateFile(source.c_str(), temp, &error);
  // After error 28 the snapshots are dropped, no more snapshot files are made from then on, and
  // the copy is tried once more. The user is told of the changed mode only if that second try
  // succeeds.
  if (!copied && error == 28) {
    DropAllSnapshots();
    PictureHost.SnapshotMode = kSnapshotNoFiles;
    copied = DuplicateFile(source.c_str(), temp, &error);
    if (copied) ShowResMessage(App.FrameWindow, 694, kMbIconExclamation, 1187);
  }
  if (!copied) {
    if (error == 2)
      return fail([](HLOCAL, const std::string& s) {
        ShowMessageWith(678, s.c_str(), kMbIconExclamation | kMbSystemModal, 1168);
      });
    return fail([](HLOCAL, const std::string&) { ShowResMessage(App.FrameWindow, 682, kMbIconExclamation, 1172); });
  }
  if (!SetFrameString(F(frame), kTempDataFile, temp)) {
    DeleteOwnTemporaryFile(temp);
    return 0;
  }
  // A side file of the document: the picture now lives in the document.
  if (IsSideFileOf(source.c_str(), DocumentFile.DocumentName)) SetFrameString(F(frame), kSourceFile, "");
  return 1;
}

int ActivatePicture(HLOCAL frame, WORD mode) {
  // A frame that has failed is not tried again, which keeps each repaint from calling the same
  // library in vain.
  if (PictureFailed(frame) || !BindPictureLibrary(frame)) return 0;
  std::string data = FrameString(frame, kTempDataFile);
  if (!data.empty()) {
    SetCurrentStream(data.c_str());
    // A handle of size 0 is activated, terminated and then activated again at the end of the
    // method, so the lasting activation starts from a filled handle. A null handle skips this: it
    // is allocated further down and activated once.
    if (!(F(frame).pictureState & kPictureActive) && F(frame).pictureData &&
        GlobalSize(F(frame).pictureData) == 0) {
      // The library fills an empty handle on a first activation.
      if (!CallLibActivate(frame, mode)) return 0;
      CallLibTerminate(frame);
    }
  } else {
    char temp[kTempNameMax];
    if (!GetTempFileName(0, "RAZ", 0, temp)) return Report(frame, kPicNoTempFile);
    RegisterOwnTemporaryFile(temp);
    if (!SetFrameString(F(frame), kTempDataFile, temp)) {
      DeleteOwnTemporaryFile(temp);
      return 0;
    }
    SetCurrentStream(temp);
  }
  if (!F(frame).pictureData) F(frame).pictureData = GlobalAlloc(GMEM_MOVEABLE, 0);
  // Tested only here, so that even for a picture already active the current stream has been set to
  // this frame's data file.
  if (F(frame).pictureState & kPictureActive) return 1;
  return CallLibActivate(frame, mode);
}

// Can be called for a picture that is not active. The bit is cleared even when no slot is found,
// and the result is 1 in every case.
int ReleasePicture(HLOCAL frame) {
  if ((F(frame).pictureState & kPictureActive) && SlotOf(frame)) CallLibTerminate(frame);
  F(frame).pictureState &= WORD(~kPictureActive);
  FreePictureLibrary(frame);
  return 1;
}

// Works out the picture rectangle from the scaling mode and stores it in the frame. Custom scaling
// does not ask the library and starts from the stored rectangle. If the library cannot give a
// size, original and percent scaling fall back on the stored one as well. Heights are top minus
// bottom, since y grows upwards here.
void ScalePicture(HLOCAL frame, HDC hdc) {
  FrameRecord& f = F(frame);
  WORD mode = f.scaling;
  RECT natural{};
  DWORD origin = 0;
  bool sized = false;
  if (!(mode & kScaleCustom)) sized = CallLibSize(frame, hdc, &natural, &origin) != 0;
  FrameRecord& g = F(frame);
  long left = g.pictureLeft, top = g.pictureTop, right = g.pictureRight, bottom = g.pictureBottom;
  if (sized && (mode & kScaleOriginal)) {
    left = natural.left, top = natural.top, right = natural.right, bottom = natural.bottom;
  } else if (sized && (mode & kScalePercent)) {
    // At 50 percent a natural right edge of 3000 becomes 1500, and a bottom of -2000 becomes
    // -1000.
    long p = g.percentage;
    left = natural.left * p / 100, top = natural.top * p / 100;
    right = natural.right * p / 100, bottom = natural.bottom * p / 100;
  } else if (mode & kScaleFit) {
    // Kept from the picture area's top-left corner, so that it moves with
    // the frame.
    RECT area;
    GetFrameInteriorRect(hdc, frame, &area, 2);
    left = 0, top = 0, right = area.right - area.left, bottom = area.bottom - area.top;
    if (sized && (mode & kScaleKeepProportions)) {
      long w, h;
      PictureExtentSize(natural, &w, &h);
      long W = right - left, H = top - bottom;
      // The smaller ratio wins, so the picture fits both ways; the factor 32000 keeps fractions
      // that integer division would drop. For an area of 2000 by 1000 and a picture of 4000 by
      // 1000 the ratios are 16000 and 32000. The width decides, and with 2000 / 4000 the picture
      // becomes 2000 by 500.
      bool byWidth = W * 32000 / w <= H * 32000 / h;
      long num = byWidth ? W : H, den = byWidth ? w : h;
      left = natural.left * num / den, top = natural.top * num / den;
      right = natural.right * num / den, bottom = natural.bottom * num / den;
    }
  }
  // A width that is negative or above 31680 is replaced by the full range from 0. The height below
  // is treated the same way, with a negative bottom because y grows upwards.
  if (right - left < 0 || right - left > 31680) left = 0, right = 31680;
  if (top - bottom < 0 || top - bottom > 31680) top = 0, bottom = -31680;
  g.pictureLeft = short(left), g.pictureTop = short(top), g.pictureRight = short(right), g.pictureBottom = short(bottom);
  // The library's origin is taken while the picture is open, or once after a new picture was put
  // in. Clearing the bit then protects an origin set later from being overwritten at the next
  // paint.
  if (sized && (g.pictureState & (kPictureOpen | kPictureOriginFromLibrary))) {
    g.originX = short(LOWORD(origin));
    g.originY = short(HIWORD(origin));
    g.pictureState &= WORD(~kPictureOriginFromLibrary);
  }
}

// Both sides are made positive and at least 1, because ScalePicture divides by them. A top of 0
// and a bottom of -500 give 500; an empty extent gives 1 by 1.
void PictureExtentSize(const RECT& extent, long* width, long* height) {
  long w = long(extent.right) - extent.left, h = long(extent.top) - extent.bottom;
  *width = std::max<long>(1, w < 0 ? -w : w);
  *height = std::max<long>(1, h < 0 ? -h : h);
}

int SizePicture(HLOCAL frame, HDC hdc, RECT* extent) {
  if (!ActivatePicture(frame, kSourceStream)) return 0;
  DWORD origin = 0;
  int ok = CallLibSize(frame, hdc, extent, &origin);
  FrameRecord& f = F(frame);
  if (ok && (f.pictureState & (kPictureOpen | kPictureOriginFromLibrary))) {
    // The origin packs x in the low word and y in the high word, both signed: 0x0010FFF0 gives x =
    // -16 and y = 16.
    f.originX = short(LOWORD(origin));
    f.originY = short(HIWORD(origin));
    f.pictureState &= WORD(~kPictureOriginFromLibrary);
  }
  // Only a selected frame outside a group leaves with its picture active; for the others the
  // activation lasts just for the measuring.
  if (!KeepsActive(F(frame))) ReleasePicture(frame);
  return ok;
}

int HasPictureCapability(HLOCAL frame, int query) {
  // The query is an index into this table, so the order is fixed by the callers: 2, for instance,
  // asks for editing. Asking may load the library, since the answer comes from its slot.
  static constexpr WORD kBits[] = {kCapScaling, kCapRotation, kCapEditing, kCapMakeEmpty, kCapDirectPrint};
  if (query < 0 || query > 4 || PictureFailed(frame) || !BindPictureLibrary(frame)) return 0;
  PictureLibrarySlot* slot = SlotOf(frame);
  return slot && (slot->capabilities & kBits[query]) ? 1 : 0;
}

bool PictureFailed(HLOCAL frame) {
  auto& failed = PictureHost.FailedFrames;
  return std::find(failed.begin(), failed.end(), frame) != failed.end();
}

// Also cancels a removal still waiting in the queue; otherwise a new picture put in the frame
// could be removed because of the old one's failure.
void ForgetPictureFailure(HLOCAL frame) {
  auto& failed = PictureHost.FailedFrames;
  failed.erase(std::remove(failed.begin(), failed.end(), frame), failed.end());
  auto& queue = PictureHost.PicturesToRemove;
  queue.erase(std::remove(queue.begin(), queue.end(), frame), queue.end());
}

void RemoveFailedPictures() {
  std::vector<HLOCAL> queue;
  // The queue is taken over whole before the loop, so a frame reported while the loop runs goes
  // into the next round and does not disturb this one.
  queue.swap(PictureHost.PicturesToRemove);
  for (HLOCAL frame : queue) {
    bool present = false;
    // A queued frame may have been deleted in the meantime. Its handle is looked for among the
    // existing frames before its record is touched.
    ForEachFrame([&](HLOCAL h) { present = present || h == frame; });
    if (!present || !(F(frame).flags & kFramePicture)) continue;
    ReleaseFramePicture(frame);
    InvalidateFrameArea(frame);
  }
}

namespace {

// A picture frame's picture as it stood before a new one was tried in it.
struct KeptPicture {
  // The handle and the file names are only noted here, not duplicated. Whoever holds this must
  // either put them back into a frame or free them.
  std::string data, library, source;
  char sourceType[5], libraryType[5];
  HGLOBAL pictureData;
  WORD state, scaling;
  short left, top, right, bottom, originX, originY;
};

KeptPicture KeepPicture(HLOCAL frame) {
  const FrameRecord& f = F(frame);
  KeptPicture k{FrameString(frame, kTempDataFile), FrameString(frame, kLibraryName), FrameString(frame, kSourceFile),
                {}, {}, f.pictureData, f.pictureState, f.scaling, f.pictureLeft, f.pictureTop, f.pictureRight,
                f.pictureBottom, f.originX, f.originY};
  std::memcpy(k.sourceType, f.sourceType, sizeof k.sourceType);
  std::memcpy(k.libraryType, f.libraryType, sizeof k.libraryType);
  return k;
}

// Overwrites the frame's fields without freeing what they held, so the caller disposes of the
// tried picture first. It serves both to restore a frame after a failure and to give the undo copy
// the old picture.
void PutPictureBack(HLOCAL frame, const KeptPicture& k) {
  SetFrameString(F(frame), kTempDataFile, k.data.c_str());
  SetFrameString(F(frame), kLibraryName, k.library.c_str());
  SetFrameString(F(frame), kSourceFile, k.source.c_str());
  FrameRecord& f = F(frame);
  std::memcpy(f.sourceType, k.sourceType, sizeof f.sourceType);
  std::memcpy(f.libraryType, k.libraryType, sizeof f.libraryType);
  f.pictureData = k.pictureData;
  f.pictureState = k.state;
  f.scaling = k.scaling;
  f.pictureLeft = k.left, f.pictureTop = k.top, f.pictureRight = k.right, f.pictureBottom = k.bottom;
  f.originX = k.originX, f.originY = k.originY;
}

// The source's data made and activated in the frame, as a picture fitted
// with its proportions; false after the message.
bool LoadNewPicture(HLOCAL frame, const char* source, const char* type, bool embed) {
  {
    FrameRecord& f = F(frame);
    std::snprintf(f.sourceType, sizeof f.sourceType, "%s", type);
    // The new picture starts at its own origin, not the old one's crop.
    f.originX = f.originY = 0;
    f.pictureState = kPictureOriginFromLibrary;
  }
  // With the library and data file names empty, EnsurePictureData chooses the library afresh and
  // makes a new copy of the source. Clearing the name does not delete the old data file, which
  // ReplacePictureFile still needs.
  if (!SetFrameString(F(frame), kSourceFile, source) || !SetFrameString(F(frame), kLibraryName, "") ||
      !SetFrameString(F(frame), kTempDataFile, "") || !EnsurePictureData(frame))
    return false;
  if (embed) {
    FrameRecord& f = F(frame);
    // An embedded picture has no source file any more, so its type becomes that of the data it now
    // holds, which differs from the given type after a conversion.
    std::snprintf(f.sourceType, sizeof f.sourceType, "%s", f.libraryType);
    SetFrameString(F(frame), kSourceFile, "");
  }
  FrameRecord& f = F(frame);
  f.flags = (f.flags | kFramePicture) & ~kFrameText;
  f.scaling = kScaleFit | kScaleKeepProportions;
  if (f.textAreas) FreeFlowRects(&f.textAreas);
  HGLOBAL fresh = GlobalAlloc(GMEM_MOVEABLE, 0);
  // The old handle is freed only once the new one exists. The new one has size 0, which makes
  // ActivatePicture let the library fill it first.
  if (!fresh) return false;
  if (F(frame).pictureData) GlobalFree(F(frame).pictureData);
  F(frame).pictureData = fresh;
  return ActivatePicture(frame, kSourceStream) != 0;
}

// A new picture tried in a frame that holds one: until the new one is
// active the old picture, its data file and data handle stay; a failure
// puts every field back.
int ReplacePictureFile(HLOCAL frame, const char* source, const char* type, bool embed) {
  // The old picture is released before it is noted down, so the kept state does not carry the
  // active bit into a later restore.
  ReleasePicture(frame);
  KeptPicture kept = KeepPicture(frame);
  HGLOBAL fresh = GlobalAlloc(GMEM_MOVEABLE, 0);
  if (!fresh) {
    Report(frame, kPicNoStore);
    return -2;
  }
  // The frame gets a handle of its own for the attempt, because TakeLibrary and LoadNewPicture
  // free the one they find; the old picture's handle must survive until the new picture is active.
  F(frame).pictureData = fresh;
  if (!LoadNewPicture(frame, source, type, embed)) {
    ReleasePicture(frame);
    std::string tried = FrameString(frame, kTempDataFile);
    // The file of the failed attempt is deleted unless it is the old picture's own data file,
    // which the frame is about to name again.
    if (strcasecmp(tried.c_str(), kept.data.c_str()) != 0) DeleteOwnDataFile(tried);
    if (F(frame).pictureData) GlobalFree(F(frame).pictureData);
    PutPictureBack(frame, kept);
    // The old picture shows again.
    ForgetPictureFailure(frame);
    return -2;
  }
  bool sameFile = strcasecmp(kept.data.c_str(), FrameString(frame, kTempDataFile).c_str()) == 0;
  // Undo keeps the old picture in a frame of its own, to stand in the
  // frame's place again; without undo it goes now.
  HLOCAL copy = EditSettings.UndoDepth > 0 ? CopyFrame(frame, true) : 0;
  if (copy) {
    PutPictureBack(copy, kept);
    // A data file the new picture took over is the frame's alone.
    if (sameFile) SetFrameString(F(copy), kTempDataFile, "");
    BeginUndoOperation();
    RecordFrameReplaced(copy, frame);
  } else {
    if (!sameFile) DeleteOwnDataFile(kept.data);
    if (kept.pictureData) GlobalFree(kept.pictureData);
  }
  // The snapshot still shows the old picture.
  DropPictureSnapshot(frame);
  return 1;
}

}  // namespace

// Returns 1, or -2 when the new picture could not be loaded. The result is held until the end so
// that the wait started at the top is ended on failure too.
int InsertPictureFile(HLOCAL frame, const char* source, const char* type, bool embed) {
  if (PictureWait.beginWait) PictureWait.beginWait();
  ForgetPictureFailure(frame);
  int result = 1;
  if (F(frame).flags & kFramePicture) {
    result = ReplacePictureFile(frame, source, type, embed);
  } else {
    // Undo gives the text frame back as it was.
    HLOCAL copy = CopyFrameForUndo(frame);
    // A text frame that becomes a picture takes its text with it.
    if (F(frame).text != kNoRecord) DestroyParagraphChain(F(frame).text, true);
    F(frame).text = kNoRecord;
    ResetPictureFields(frame);
    if (!LoadNewPicture(frame, source, type, embed)) {
      ReleaseFrameContents(frame);
      FormatTextFrame(frame);
      if (copy) FreeFrame(copy);
      result = -2;
    } else if (copy) {
      BeginUndoOperation();
      RecordFrameReplaced(copy, frame);
    }
  }
  if (PictureWait.endWait) PictureWait.endWait();
  if (result != 1) return result;
  // A picture that is not selected, or is part of a group, does not stay active after the
  // insertion.
  if (!(F(frame).flags & kFrameSelected) || (F(frame).flags & kFrameGroupMember)) ReleasePicture(frame);
  InvalidateFrameArea(frame);
  return 1;
}

int CallLibOpen(HLOCAL frame, HWND mainWindow, HWND viewWindow, HDC hdc) {
  PictureLibrarySlot* slot = SlotOf(frame);
  if (!slot || !slot->entries.open) return 0;
  // Set before the library is called, so a message passed on while the entry runs already finds
  // the picture open. A failure takes the bit back below.
  F(frame).pictureState |= kPictureOpen;
  FrameInfo info = FrameInfoOf(frame, hdc);
  NameDataFile(frame);
  int saved = SaveDC(hdc);
  WORD code = slot->entries.open(F(frame).pictureData, mainWindow, viewWindow, info);
  RestoreDC(hdc, saved);
  if (Report(frame, code)) return 1;
  F(frame).pictureState &= WORD(~kPictureOpen);
  return 0;
}

// The result is the library's own answer and not a result code, so it does not go through Report.
// It is also 0 when the picture is not open or the library takes no messages.
LONG CallLibMessage(HLOCAL frame, HWND mainWindow, HWND viewWindow, HDC hdc, WORD message, WORD wParam,
                    LPARAM lParam) {
  PictureLibrarySlot* slot = SlotOf(frame);
  if (!slot || !slot->entries.message || !(F(frame).pictureState & kPictureOpen)) return 0;
  // The block's lParam is 32 bits: a pointer never goes through it.
  PictureMessageBlock block{WORD(mainWindow), WORD(viewWindow), message, wParam, DWORD(lParam)};
  FrameInfo info = FrameInfoOf(frame, hdc);
  NameDataFile(frame);
  int saved = SaveDC(hdc);
  LONG result = LONG(slot->entries.message(F(frame).pictureData, block, info));
  RestoreDC(hdc, saved);
  return result;
}

int CallLibClose(HLOCAL frame, HWND mainWindow, HWND viewWindow, HDC hdc) {
  PictureLibrarySlot* slot = SlotOf(frame);
  // Cleared before the slot is checked, so the frame does not stay marked open when its library is
  // gone. The slot's inUse is left to the callers.
  F(frame).pictureState &= WORD(~kPictureOpen);
  if (!slot || !slot->entries.close) return 0;
  FrameInfo info = FrameInfoOf(frame, hdc);
  NameDataFile(frame);
  int saved = SaveDC(hdc);
  WORD code = slot->entries.close(F(frame).pictureData, mainWindow, viewWindow, info);
  RestoreDC(hdc, saved);
  return Report(frame, code);
}

// Opens the picture for editing, after which PassPictureMessage can reach it; EndPictureEdit or
// RemoveSelectedPicture closes it. A picture already open returns 1 and is left alone.
int BeginPictureEdit(HLOCAL frame, HWND mainWindow, HWND viewWindow, HDC hdc) {
  if (F(frame).pictureState & kPictureOpen) return 1;
  DropPictureSnapshot(frame);
  if (!ActivatePicture(frame, kSourceStream)) return 0;
  PictureLibrarySlot* slot = SlotOf(frame);
  // A library without its editing entries offers no editing.
  if (!slot || !(slot->capabilities & kCapEditing)) return 0;
  // Cleared before the library opens the picture, so that a change reported from then on belongs
  // to this edit.
  PictureHost.PictureChanged = false;
  if (!CallLibOpen(frame, mainWindow, viewWindow, hdc)) return 0;
  // Keeps FreePictureLibrary from unloading the library during the edit; EndPictureEdit and
  // RemoveSelectedPicture set it back.
  slot->inUse = 1;
  F(frame).flags |= kFrameTextEdited;
  if (!(Shown.DisplayOptions & kDisplayPictures)) InvalidateFrameArea(frame);
  return 1;
}

LONG PassPictureMessage(HWND mainWindow, HWND viewWindow, WORD message, WORD wParam, LPARAM lParam) {
  HLOCAL frame = FindSelectedFrame(nullptr);
  if (!frame || !(F(frame).flags & kFramePicture) || !(F(frame).pictureState & kPictureOpen)) return 0;
  if (!BindPictureLibrary(frame)) return 0;
  return CallLibMessage(frame, mainWindow, viewWindow, GetViewDC(), message, wParam, lParam);
}

namespace {

// The edited data over the user's source file: copied beside it first,
// the source kept until the copy stands in its place.
bool CopyBackOverSource(const std::string& data, const std::string& source) {
  // A dot counts as the start of an extension only after the last backslash. "C:\ART\LOGO.WMF"
  // gives "C:\ART\LOGO.$$N" and "C:\ART\LOGO.$$O", while "C:\ART.DIR\LOGO" keeps its whole name in
  // front of the endings.
  std::size_t dot = source.find_last_of(".\\");
  std::string base = dot != std::string::npos && source[dot] == '.' ? source.substr(0, dot) : source;
  std::string fresh = base + ".$$N", old = base + ".$$O";
  int error = 0;
  if (!DuplicateToNewFile(data.c_str(), fresh.c_str(), &error)) {
    DosDelete(fresh);
    return false;
  }
  if (DosRename(source, old) != 0) {
    DosDelete(fresh);
    return false;
  }
  // Between the two renames the source exists only under its ".$$O" name; if the second one fails,
  // it is renamed back.
  if (DosRename(fresh, source) != 0) {
    DosRename(old, source);
    DosDelete(fresh);
    return false;
  }
  DosDelete(old);
  return true;
}

}  // namespace

// Closes the edit and finishes all its steps even when the library reports an error; the result is
// 1 only if both closing and sizing succeeded.
int EndPictureEdit(HLOCAL frame, HWND mainWindow, HWND viewWindow, HDC hdc) {
  if (!(F(frame).pictureState & kPictureOpen)) return 1;
  NameDataFile(frame);
  int closed = CallLibClose(frame, mainWindow, viewWindow, hdc);
  RECT extent{};
  DWORD origin = 0;
  int sized = CallLibSize(frame, hdc, &extent, &origin);
  if (sized) {
    F(frame).originX = short(LOWORD(origin));
    F(frame).originY = short(HIWORD(origin));
  }
  // Whatever the library said, the slot is free to go again.
  if (PictureLibrarySlot* slot = SlotOf(frame)) slot->inUse = 0;
  F(frame).flags &= ~kFrameTextEdited;
  // Comes before the test of PictureChanged, because the code it returns can itself report a
  // change.
  CallLibDuplicate(frame, kDuplicateOwnFile);
  if (PictureHost.PictureChanged) {
    PictureHost.PictureChanged = false;
    std::string source = FrameString(frame, kSourceFile);
    // The source can take the edited data only if it has the library's own format and still has a
    // name.
    bool native = IsNativePictureFile(frame) && !source.empty();
    bool keep = false;
    if (native) {
      char text[kMessageBufferBytes];
      FormatResString(692, text, source.c_str());
      if (AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbYesNo | kMbIconQuestion, 1183) == kIdYes)
        keep = CopyBackOverSource(FrameString(frame, kTempDataFile), source);
    }
    if (!keep) {
      // The picture is the document's own now.
      std::snprintf(F(frame).sourceType, sizeof F(frame).sourceType, "%s", F(frame).libraryType);
      // With no source name left, the next edit asks no question and the data stays in the
      // document.
      SetFrameString(F(frame), kSourceFile, "");
    }
    MarkDocumentModified();
  }
  if (Shown.DisplayOptions & kDisplayPictures)
    PaintPictureSnapshot(frame, hdc, false);
  else
    DrawPicturePlaceholder(hdc, frame);
  return closed && sized ? 1 : 0;
}

int RemoveSelectedPicture() {
  HLOCAL frame = FindSelectedFrame(nullptr);
  // Only the picture that asked: the one open for editing.
  if (!frame || !(F(frame).flags & kFramePicture) || !(F(frame).pictureState & kPictureOpen)) return 0;
  // Closed before the contents are released, while the frame still has the library name and data
  // handle that the call needs. No windows are passed, and the result does not stop the removal.
  CallLibClose(frame, 0, 0, GetViewDC());
  if (PictureLibrarySlot* slot = SlotOf(frame)) slot->inUse = 0;
  F(frame).flags &= ~kFrameTextEdited;
  ReleaseFrameContents(frame);
  FormatTextFrame(frame);
  InvalidateFrameArea(frame);
  MarkDocumentModified();
  return 1;
}
