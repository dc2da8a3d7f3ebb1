// The text filters' read of a whole file at open, with the statuses
// their open entries answer.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/types.h"

// Statuses of a filter's open.
constexpr WORD kFilterFileRead = 0;
constexpr WORD kFilterFileTooLarge = 2;
constexpr WORD kFilterFileCannotOpen = 3;
constexpr WORD kFilterFileCannotRead = 4;

// The regular file's bytes into *bytes. kFilterFileTooLarge once it holds
// more than limit bytes; kFilterFileCannotOpen or kFilterFileCannotRead
// when the platform fails.
WORD ReadWholeFilterFile(const char* fileName, std::size_t limit, std::vector<BYTE>* bytes);
