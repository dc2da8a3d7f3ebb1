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
#include "engine/pageframes.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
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

int CmdCreatePicture(WORD id) {
  if (!PictureEntryEnabled(id)) return 0;
  const ObjectRegistryRecord* r = EntryOf(id);
  HLOCAL frame = OnlySelectedFrame();
  if (!(F(frame).flags & kFramePicture)) {
    // A new, empty picture of the entry's type.
    FrameRecord& f = F(frame);
    f.pictureState = 0;
    f.rotation = 0;
    f.percentage = 100;
    f.scaling = kScaleOriginal;
    f.originX = f.originY = 0;
    for (int kind : {kTempDataFile, kSnapshotFile, kSourceFile}) SetFrameString(F(frame), kind, "");
    if (!SetFrameString(F(frame), kLibraryName, r->library)) return 0;
    FrameRecord& g = F(frame);
    std::snprintf(g.sourceType, sizeof g.sourceType, "%s", r->type);
    std::snprintf(g.libraryType, sizeof g.libraryType, "%s", r->type);
    if (g.text != kNoRecord) DestroyParagraphChain(g.text, true);
    g.text = kNoRecord;
    if (g.textAreas) FreeFlowRects(&g.textAreas);
    g.flags = (g.flags | kFramePicture) & ~kFrameText;
    if (g.pictureData) GlobalFree(g.pictureData);
    g.pictureData = GlobalAlloc(GMEM_MOVEABLE, 0);
    ForgetPictureFailure(frame);
    RECT extent{};
    if (SizePicture(frame, GetViewDC(), &extent)) {
      FrameRecord& h = F(frame);
      h.pictureLeft = short(extent.left), h.pictureTop = short(extent.top);
      h.pictureRight = short(extent.right), h.pictureBottom = short(extent.bottom);
    }
    MarkDocumentModified();
    InvalidateFrameArea(frame);
  }
  SetDisplayMode(kViewModePictureEdit);
  return (Shown.ViewMode & kViewModePictureEdit) ? 1 : 0;
}
