// The picture-type menu and its command: registry entries put into the
// main menu, and a picture of an entry's type opened in the selected frame.
#include "view/picmenu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "docfile/pictures.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/framelists.h"
#include "engine/framerecords.h"
#include "engine/pageframes.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/undolevels.h"
#include "view/commandids.h"
#include "view/framepaint.h"
#include "view/mapping.h"
#include "view/modes.h"
#include "view/pichost.h"

namespace {

FrameRecord& F(HLOCAL frame) { return *Rec<FrameRecord>(frame); }

const ObjectRegistryRecord* EntryOf(WORD id) {
  if (id < kCmdFirstPicture || id > kCmdLastPicture) return nullptr;
  if (!PictureRegistry.built) BuildObjectRegistry();
  for (const ObjectRegistryRecord& r : PictureRegistry.records)
    if (r.kind == 'I' && r.commandId == id) return &r;
  return nullptr;
}

// The one frame selected as a frame on the shown page.
HLOCAL OnlySelectedFrame() {
  if (!LayoutViewShown() || (PageFrame.SelectedFrameCount & kHeaderFooterSelected)) return 0;
  WORD page = Shown.ShownPage;
  HLOCAL layout = 0;
  if (CountSelectedFrames(&page, &layout) != 1) return 0;
  HLOCAL frame = FindSelectedFrame(nullptr);
  if (!frame || (F(frame).flags & (kFrameHeader | kFrameFooter))) return 0;
  // On the shown page, in the layout in force.
  bool shown = layout ? layout == FlowRects.CurrentPageLayout && FrameShownOnPage(frame, Shown.ShownPage, layout)
                      : page == Shown.ShownPage;
  return shown ? frame : 0;
}

bool EmptyTextFrame(const FrameRecord& f) {
  if (!(f.flags & kFrameText) || (f.flags & kFramePicture)) return false;
  return f.text == kNoRecord || ParagraphLength(f.text) <= 1;
}

std::string LibraryOf(HLOCAL frame) {
  char name[kFrameStringBytes];
  GetFrameString(F(frame), kLibraryName, name, sizeof name);
  return name;
}

}  // namespace

int AddPictureMenuItems(HMENU menu) {
  if (!PictureRegistry.built) BuildObjectRegistry();
  int added = 0;
  for (const ObjectRegistryRecord& r : PictureRegistry.records)
    if (r.kind == 'I' && r.commandId >= kCmdFirstPicture && r.commandId <= kCmdLastPicture &&
        InsertMenu(menu, kCmdPicturePlaceholder, MF_BYCOMMAND | MF_STRING, r.commandId, r.menuText))
      ++added;
  DeleteMenu(menu, kCmdPicturePlaceholder, MF_BYCOMMAND);
  return PictureRegistry.built ? 1 : 0;
}

bool PictureEntryEnabled(WORD id) {
  const ObjectRegistryRecord* r = EntryOf(id);
  HLOCAL frame = r ? OnlySelectedFrame() : 0;
  if (!frame) return false;
  // A picture that names no library yet gets one from its type first.
  if ((F(frame).flags & kFramePicture) && LibraryOf(frame).empty() && !EnsurePictureData(frame)) return false;
  const FrameRecord& f = F(frame);
  if (EmptyTextFrame(f)) return !(f.flags & kFrameTextEdited) && (r->capabilities & kCapMakeEmpty);
  return (f.flags & kFramePicture) && !(f.pictureState & kPictureOpen) && (r->capabilities & kCapEditing) &&
         strcasecmp(LibraryOf(frame).c_str(), r->library) == 0;
}

namespace {

// The selected empty text frame made a new, empty picture of the entry's
// library, sized to the picture's natural size. false when any step
// failed: the frame is then the empty text frame it was.
bool MakeEmptyPicture(HLOCAL frame, const ObjectRegistryRecord& r) {
  ResetPictureFields(frame);
  ForgetPictureFailure(frame);
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, 0);
  bool ok = data && SetFrameString(F(frame), kLibraryName, r.library);
  if (ok) {
    FrameRecord& f = F(frame);
    std::snprintf(f.sourceType, sizeof f.sourceType, "%s", r.type);
    std::snprintf(f.libraryType, sizeof f.libraryType, "%s", r.type);
    if (f.text != kNoRecord) DestroyParagraphChain(f.text, true);
    F(frame).text = kNoRecord;
    FrameRecord& g = F(frame);
    if (g.textAreas) FreeFlowRects(&g.textAreas);
    g.flags = (g.flags | kFramePicture) & ~kFrameText;
    g.pictureData = data;
    data = 0;
    RECT extent{};
    ok = SizePicture(frame, GetViewDC(), &extent) != 0;
    if (ok) {
      FrameRecord& h = F(frame);
      h.pictureLeft = short(extent.left), h.pictureTop = short(extent.top);
      h.pictureRight = short(extent.right), h.pictureBottom = short(extent.bottom);
    }
  }
  if (data) GlobalFree(data);
  if (ok) return true;
  ReleasePicture(frame);
  ForgetPictureFailure(frame);
  ReleaseFrameContents(frame);
  FormatTextFrame(frame);
  return false;
}

}  // namespace

int CmdCreatePicture(WORD id) {
  if (!PictureEntryEnabled(id)) return 0;
  const ObjectRegistryRecord* r = EntryOf(id);
  HLOCAL frame = OnlySelectedFrame();
  if (F(frame).flags & kFramePicture) {
    SetDisplayMode(kViewModePictureEdit);
    return (Shown.ViewMode & kViewModePictureEdit) ? 1 : 0;
  }
  // Undo gives the empty text frame back.
  HLOCAL copy = CopyFrameForUndo(frame);
  bool made = MakeEmptyPicture(frame, *r);
  InvalidateFrameArea(frame);
  if (made) SetDisplayMode(kViewModePictureEdit);
  if (!made || !(Shown.ViewMode & kViewModePictureEdit)) {
    // A picture that cannot be edited is no new picture: the text frame
    // comes back.
    if (made) {
      ReleasePicture(frame);
      ReleaseFrameContents(frame);
      FormatTextFrame(frame);
      InvalidateFrameArea(frame);
    }
    if (copy) FreeFrame(copy);
    return 0;
  }
  BeginUndoOperation();
  RecordFrameReplaced(copy, frame);
  MarkDocumentModified();
  return 1;
}
