// Inside the clipboard: the host's clipboard for plain text.
#pragma once

#include <string>

// Offers text (cp1252, CR LF) to the host's other programs; nothing without
// a host screen.
void HostClipboardPut(const std::string& ansi);
// Text another host program put on the host's clipboard since this process
// last looked, as cp1252 with CR LF; false when there is none.
bool HostClipboardTake(std::string& ansi);
