// The dispatcher the background loader lets waiting messages through
// with between two paragraphs of the body.
#pragma once

#include "platform/message.h"

// The frame window's dispatcher (its accelerators, keys translated into
// characters); null: translated and dispatched.
using LoaderDispatchProc = void (*)(MSG* message);
extern LoaderDispatchProc LoaderDispatch;
