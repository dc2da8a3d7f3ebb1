// VLMHOOKA.DLL: the swap store and the context-help keyboard hook, exported
// by ordinal.
#include "platform/module.h"
#include "helphook.h"
#include "swapfile.h"

// Gathers the swap store and help hook functions into one table of ordinals, names and addresses,
// and supplies the routine that prepares the library. The prototypes must agree with the
// Tmp...Proc types in swapcalls.h, because callers cast the address they look up to those types
// and the compiler cannot catch a mismatch.
WORD TMP_INITFILE(WORD id);
void TMP_SYNC(WORD id);
void TMP_CLOSEFILE(WORD id);
WORD TMP_FREECACHE(WORD id);
void TMP_CLEARFILE(WORD id);
WORD TMP_READ(WORD id, WORD firstBlock, WORD bytes, void* buffer, WORD* error);
WORD TMP_WRITE(WORD id, WORD firstBlock, WORD bytes, const void* data, WORD* error);
WORD TMP_ALLOCLOCATION(WORD id, WORD blocks, WORD* error);
void TMP_FREELOCATION(WORD id, WORD firstBlock, WORD bytes);
WORD TMP_SETMAXBUFFERS(LPCSTR section);

namespace {

HINSTANCE g_instance = 0;

int WEP(int) { return 1; }

BOOL LibMain(HINSTANCE hInstance) {
  g_instance = hInstance;
  // STARTHELPHOOK passes this instance to MakeProcInstance, so it is stored before any hook can be
  // armed.
  SetHelpHookLibrary(hInstance);
  // Without the heap for the SwapFile records, initialisation reports FALSE.
  return SwapHeapInit() ? TRUE : FALSE;
}

// Callers bind by ordinal, so each number must stay with its function; the order of rows follows
// no numeric rule.
const ModuleExport kExports[] = {
    VLM_EXPORT(kOrdStartHelpHook, "STARTHELPHOOK", STARTHELPHOOK),
    VLM_EXPORT(kOrdEndHelpHook, "ENDHELPHOOK", ENDHELPHOOK),
    VLM_EXPORT(kOrdKeyboardHook, "KEYBOARDHOOK", KEYBOARDHOOK),
    VLM_EXPORT(kOrdTmpInitFile, "TMP_INITFILE", TMP_INITFILE),
    VLM_EXPORT(kOrdTmpSync, "TMP_SYNC", TMP_SYNC),
    VLM_EXPORT(kOrdTmpCloseFile, "TMP_CLOSEFILE", TMP_CLOSEFILE),
    VLM_EXPORT(kOrdTmpFreeCache, "TMP_FREECACHE", TMP_FREECACHE),
    VLM_EXPORT(kOrdTmpClearFile, "TMP_CLEARFILE", TMP_CLEARFILE),
    VLM_EXPORT(kOrdTmpRead, "TMP_READ", TMP_READ),
    VLM_EXPORT(kOrdTmpWrite, "TMP_WRITE", TMP_WRITE),
    VLM_EXPORT(kOrdTmpAllocLocation, "TMP_ALLOCLOCATION", TMP_ALLOCLOCATION),
    VLM_EXPORT(kOrdTmpFreeLocation, "TMP_FREELOCATION", TMP_FREELOCATION),
    VLM_EXPORT(kOrdWep, "WEP", WEP),
    VLM_EXPORT(kOrdTmpSetMaxBuffers, "TMP_SETMAXBUFFERS", TMP_SETMAXBUFFERS),
};

}  // namespace

VLM_MODULE_EXPORTS(kExports, LibMain);
