// The 1.3 MB prose on one page description (letter, inch margins) in a
// layout window of 1000 x 800 pixels, for the benchmarks that drive the
// window with its messages; closed and every view record reset after.
#pragma once

#include "engine/document.h"
#include "engine/paginate.h"
#include "engine/pools.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "platform/user.h"
#include "platform/window.h"
#include "prose_document.h"
#include "view/layoutwnd.h"
#include "view/mapping.h"
#include "view/viewstate.h"

namespace bench_prose {

struct ProseLayoutWindow {
  ProseDocument prose;
  HLOCAL layout = 0;
  HWND frame = 0;
  // The document and its layout; the window is made by OpenWindow.
  bool OpenDocument() {
    if (!prose.Open(false)) return false;
    DocumentText.MainTextHead = prose.head;
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    CountDocumentBytes(prose.head);
    layout = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(PageLayout));
    Rec<PageLayout>(layout)->options = kLayoutOneDescription;
    Rec<PageLayout>(layout)->rightDescription = NewPageDescription(15840, 12240, 1440, 1440, 1440, 1440);
    Document.LayoutList = layout;
    return true;
  }
  void OpenWindow() {
    InstallFormatHost();
    RegisterLayoutWindowClass(0);
    frame = CreateWindow("STATIC", "Bench", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 1000, 800, 0, 0, 0, nullptr);
    RECT client;
    GetClientRect(frame, &client);
    CreateLayoutWindow(frame, 0, 0, client.right, client.bottom);
  }
  ~ProseLayoutWindow() {
    if (frame) DestroyWindow(frame);
    ResetView();
    ResetFormatDeviceHost();
    FreeComposerState();
    if (layout) {
      FreePageDescription(Rec<PageLayout>(layout)->rightDescription);
      LocalFree(layout);
    }
    Document.LayoutList = 0;
    DocumentText.MainTextHead = kNoRecord;
    prose.Close();
  }
};

}  // namespace bench_prose
