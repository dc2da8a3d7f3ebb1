// The backup copy made before a save: the document's file and its picture
// side files copied into the backup directory.
#pragma once

#include <string>

#include "platform/types.h"

constexpr WORD kMsgBackupFailed = 17;
constexpr WORD kMsgBackupDiskFull = 18;

// The backup directory of the profile key "backup" (default the current
// drive's root), ending in a backslash or colon.
std::string BackupDirectory();
// 1 done or nothing to do; 0 failed (the user told). The save goes on
// either way.
int BackupDocument();
// Makes the save ask for the backup copy when the option is on.
void InstallBackupBeforeSave();
