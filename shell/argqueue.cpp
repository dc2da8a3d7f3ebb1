// The command argument queue: typed items in fixed blocks of the local
// heap, linked from the oldest to the newest.
#include "shell/argqueue.h"

#include <cctype>
#include <cstring>
#include <limits>

#include "engine/pools.h"
#include "platform/memory.h"

ArgQueueState ArgQueue;

namespace {

struct ArgItem {
  BYTE kind;
  HLOCAL next;
  DWORD serial;  // the order of its push, for dropping what came after a mark
  std::int32_t number;
  char text[1];  // a string item is sized for its text
};

ArgItem* ItemOf(HLOCAL h) { return static_cast<ArgItem*>(LocalLock(h)); }

int PushItem(BYTE kind, std::int32_t number, const char* text, size_t length) {
  HLOCAL h = NearAlloc(WORD(sizeof(ArgItem) + length));
  if (!h) return 0;
  ArgItem* item = ItemOf(h);
  item->kind = kind;
  item->next = 0;
  item->number = number;
  if (text) std::memcpy(item->text, text, length);
  item->text[length] = 0;
  LocalUnlock(h);
  return AppendArg(h);
}

void PopHead() {
  HLOCAL h = ArgQueue.Head;
  ArgItem* item = ItemOf(h);
  ArgQueue.Head = item->next;
  LocalUnlock(h);
  if (!ArgQueue.Head) ArgQueue.Tail = 0;
  LocalFree(h);
}

// Leading blanks skipped, the digits up to the first other character, 0
// without digits; saturated to [low, high].
std::int32_t DecimalOf(const char* text, std::int64_t low, std::int64_t high) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  std::int64_t value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
    if (value <= high + 1) value = value * 10 + (*text - '0');
  if (negative) value = -value;
  return std::int32_t(value < low ? low : value > high ? high : value);
}

// The head's number as a pop of this kind takes it; false when the head
// is of another kind.
template <typename T>
int PopNumber(BYTE kind, T* out) {
  if (!ArgQueue.Head) return 0;
  ArgItem* item = ItemOf(ArgQueue.Head);
  bool taken = true;
  if (item->kind == kind)
    *out = T(item->number);
  else if (item->kind == kArgString)
    *out = T(DecimalOf(item->text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  else
    taken = false;
  LocalUnlock(ArgQueue.Head);
  if (taken) PopHead();
  return taken ? 1 : 0;
}

}  // namespace

int AppendArg(HLOCAL h) {
  ArgItem* item = ItemOf(h);
  item->next = 0;
  item->serial = ArgQueue.NextSerial++;
  LocalUnlock(h);
  if (ArgQueue.Tail) {
    ArgItem* tail = ItemOf(ArgQueue.Tail);
    tail->next = h;
    LocalUnlock(ArgQueue.Tail);
  } else {
    ArgQueue.Head = h;
  }
  ArgQueue.Tail = h;
  return 1;
}

int PushArgInt(std::int16_t value) { return PushItem(kArgInt, value, nullptr, 0); }
int PushArgLong(std::int32_t value) { return PushItem(kArgLong, value, nullptr, 0); }
int PushArgString(const char* text) {
  size_t length = strnlen(text, kArgStringMax);
  return PushItem(kArgString, 0, text, length);
}

int PopArgInt(std::int16_t* out) { return PopNumber(kArgInt, out); }
int PopArgLong(std::int32_t* out) { return PopNumber(kArgLong, out); }

int PopArgString(char* buffer, int size) {
  if (!ArgQueue.Head) return 0;
  ArgItem* item = ItemOf(ArgQueue.Head);
  bool fits = item->kind == kArgString && size > 0 && std::strlen(item->text) < size_t(size);
  if (fits) std::strcpy(buffer, item->text);
  LocalUnlock(ArgQueue.Head);
  if (fits) PopHead();
  return fits ? 1 : 0;
}

int ClearArgQueue() {
  while (ArgQueue.Head) PopHead();
  return 0;
}

void ResetArgQueue() { ClearArgQueue(); }

DWORD ArgQueueMark() { return ArgQueue.NextSerial; }

void DropArgsSince(DWORD mark) {
  HLOCAL previous = 0;
  for (HLOCAL h = ArgQueue.Head; h;) {
    ArgItem* item = ItemOf(h);
    HLOCAL next = item->next;
    bool pushedSince = DWORD(item->serial - mark) < 0x80000000u;
    LocalUnlock(h);
    if (pushedSince) {
      // Items are linked in the order they were pushed: the rest came later too.
      if (previous) {
        ArgItem* last = ItemOf(previous);
        last->next = 0;
        LocalUnlock(previous);
      } else {
        ArgQueue.Head = 0;
      }
      ArgQueue.Tail = previous;
      while (h) {
        HLOCAL after = ItemOf(h)->next;
        LocalUnlock(h);
        LocalFree(h);
        h = after;
      }
      return;
    }
    previous = h;
    h = next;
  }
}
