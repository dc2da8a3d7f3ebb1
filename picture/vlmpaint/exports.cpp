// VLMPAINT.DLL: the bitmap library's entry points, exported by name and
// ordinal.
#include "paintblock.h"
#include "paintcrop.h"
#include "platform/module.h"

namespace {

// Publishes the bitmap library's entry points through one table and, at load, hands the module's
// instance to PaintSetInstance for the library's other units.
BOOL LibMain(HINSTANCE hInstance) {
  PaintSetInstance(hInstance);
  return TRUE;
}

const ModuleExport kExports[] = {
    VLM_EXPORT(kOrdLibInit, "LIBINIT", PaintInit),
    VLM_EXPORT(kOrdLibActivate, "LIBACTIVATE", PaintActivate),
    VLM_EXPORT(kOrdLibSize, "LIBSIZE", PaintSize),
    VLM_EXPORT(kOrdLibPaint, "LIBPAINT", PaintPaint),
    VLM_EXPORT(kOrdLibDuplicate, "LIBDUPLICATE", PaintDuplicate),
    VLM_EXPORT(kOrdLibOpen, "LIBOPEN", PaintOpen),
    VLM_EXPORT(kOrdLibMessage, "LIBMESSAGE", PaintMessage),
    VLM_EXPORT(kOrdLibClose, "LIBCLOSE", PaintClose),
    VLM_EXPORT(kOrdLibTerminate, "LIBTERMINATE", PaintTerminate),
    VLM_EXPORT(kOrdLibExit, "LIBEXIT", PaintExit),
};

}  // namespace

// LibMain goes in beside the table as the load routine; its TRUE reports that loading succeeded.
VLM_MODULE_EXPORTS(kExports, LibMain);
