// VLMDRAW.DLL: the drawing library's entry points, exported by name and
// ordinal. It offers no editing: open, message and close are not there.
#include "drawmodel.h"
#include "platform/module.h"

namespace {

const ModuleExport kExports[] = {
    VLM_EXPORT(kOrdLibInit, "LIBINIT", DrawInit),
    VLM_EXPORT(kOrdLibActivate, "LIBACTIVATE", DrawActivate),
    VLM_EXPORT(kOrdLibSize, "LIBSIZE", DrawSize),
    VLM_EXPORT(kOrdLibPaint, "LIBPAINT", DrawPaint),
    VLM_EXPORT(kOrdLibDuplicate, "LIBDUPLICATE", DrawDuplicate),
    VLM_EXPORT(kOrdLibTerminate, "LIBTERMINATE", DrawTerminate),
    VLM_EXPORT(kOrdLibExit, "LIBEXIT", DrawExit),
};

}  // namespace

VLM_MODULE_EXPORTS(kExports, nullptr);
