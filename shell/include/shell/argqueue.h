// The command argument queue: the values a dialog or a sender hands to a
// command's handler, first in, first out, typed.
#pragma once

#include <cstdint>

#include "platform/types.h"

enum ArgKind : BYTE { kArgInt = 1, kArgLong = 2, kArgString = 3 };
constexpr int kArgStringMax = 500;

struct ArgQueueState {
  HLOCAL Head = 0;  // popped next
  HLOCAL Tail = 0;
  DWORD NextSerial = 0;  // the serial the next item pushed gets
};
extern ArgQueueState ArgQueue;
// Frees every item: the queue empty, as at start-up.
void ResetArgQueue();

// 1 pushed, 0 out of memory (nothing pushed; the allocator has told the user).
int PushArgInt(std::int16_t value);
int PushArgLong(std::int32_t value);
// Keeps the first kArgStringMax characters.
int PushArgString(const char* text);
// Links a filled item (a block of the local heap) at the tail.
int AppendArg(HLOCAL item);
// 1 and the head item's value, removed; 0 and nothing changed when the
// queue is empty or its head is of another kind. A string head gives an
// integer by its decimal text, saturated to the integer's range.
int PopArgInt(std::int16_t* out);
int PopArgLong(std::int32_t* out);
// A string head that does not fit size bytes (its NUL included) stays,
// and the pop gives 0.
int PopArgString(char* buffer, int size);
int ClearArgQueue();
// A mark of the queue's end now, and the removal of every item pushed
// after such a mark (what a dialog that failed had pushed).
DWORD ArgQueueMark();
void DropArgsSince(DWORD mark);
