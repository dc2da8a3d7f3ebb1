// The end of the host's session (SIGTERM, SIGHUP, the desktop's quit) where
// nobody says what becomes of a changed document: it is kept in a copy of
// its own, and once the session has ended the process ends at once.
#pragma once

#include <string>

// Where the changed document is kept: its own directory, or for an
// untitled one the document directory (else C:\), as "~" and the first
// seven characters of its name with ".VLM". "" when that would be the
// document itself.
std::string SessionCopyName();
// A changed document written to SessionCopyName, never over its own
// file, with nobody asked; the place on the standard error. Nothing for
// an unchanged document. False when it could not be written.
bool KeepChangedDocument();
// The session has ended and the document is closed: the shut-down, then
// the process ends with the frame's exit status, wherever the end was
// delivered (a box's or a dialog's loop among them), so that no code of
// the closed document runs after it.
[[noreturn]] void EndProcessAtSessionEnd();
