// VLMWMF.DLL: the metafile library's entry points, exported by name and
// ordinal.
#include "platform/module.h"
#include "wmfblock.h"
#include "wmfcrop.h"

namespace {

// Stores the module's instance handle for the crop code, which passes it on when it opens a
// session, handles a message or shows an error, and binds each Wmf function to the library slot a
// host calls; loading always succeeds.
BOOL LibMain(HINSTANCE hInstance) {
  WmfCropSetInstance(hInstance);
  return TRUE;
}

const ModuleExport kExports[] = {
    VLM_EXPORT(kOrdLibInit, "LIBINIT", WmfInit),
    VLM_EXPORT(kOrdLibActivate, "LIBACTIVATE", WmfActivate),
    VLM_EXPORT(kOrdLibSize, "LIBSIZE", WmfSize),
    VLM_EXPORT(kOrdLibPaint, "LIBPAINT", WmfPaint),
    VLM_EXPORT(kOrdLibDuplicate, "LIBDUPLICATE", WmfDuplicate),
    VLM_EXPORT(kOrdLibOpen, "LIBOPEN", WmfOpen),
    VLM_EXPORT(kOrdLibMessage, "LIBMESSAGE", WmfMessage),
    VLM_EXPORT(kOrdLibClose, "LIBCLOSE", WmfClose),
    VLM_EXPORT(kOrdLibTerminate, "LIBTERMINATE", WmfTerminate),
    VLM_EXPORT(kOrdLibExit, "LIBEXIT", WmfExit),
};

}  // namespace

VLM_MODULE_EXPORTS(kExports, LibMain);
