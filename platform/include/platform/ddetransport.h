// DDE between the user's processes.
//
// A process that opens the transport listens on a Unix socket of its own
// in the runtime directory's "dde" folder. A window of another process is
// seen here as a peer window: a hidden local window standing for it, so
// every handle a DDE message carries is a local handle. WM_DDE_INITIATE
// sent to HWND_BROADCAST reaches every listening process's top-level
// windows, and their WM_DDE_ACKs come back while the send waits. Posted
// DDE messages go to the other process's queue; the data blocks they
// carry (DATA, POKE, ADVISE, EXECUTE) are copied with their text, bitmaps
// and metafiles. See docs/platform.md, "DDE between processes".
#pragma once

#include "platform/types.h"

// Starts listening; TRUE when the transport is open (again a no-op).
BOOL OpenDdeTransport();
// Stops listening, drops every connection and peer window.
void CloseDdeTransport();
BOOL DdeTransportOpen();
// TRUE when hwnd stands for a window of another process.
BOOL IsDdePeerWindow(HWND hwnd);
// The process a peer window stands for, 0 for any other window.
DWORD DdePeerProcess(HWND hwnd);
// How long a send to another process (an INITIATE, its ACK) may wait for
// the answer before that peer is given up.
constexpr DWORD kDdeSendLimitMs = 2000;
// Peers given up since the transport opened: a send that timed out, a
// frame that made no sense, a connection that broke.
int DdePeersGivenUp();
