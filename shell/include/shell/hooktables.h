// Every hook table the program relies on, slot by slot by name: after the
// install functions a slot left empty would make a key or a command do
// nothing, so start-up looks for one.
#pragma once

#include <string>
#include <vector>

// The slots the program must fill and left empty ("TypingHooks.showCaret");
// the few that stay empty by design (listed with their reason) are not
// among them.
std::vector<std::string> EmptyHookSlots();
// Debug builds: every empty slot named on the standard error, and the
// program stops there. Release builds check nothing.
void CheckHookTables();
