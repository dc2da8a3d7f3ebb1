// The word processor's side of the filter host: each call of a filter's
// entry becomes a request and its answer, carrying what changed in the
// shared block since the other side last had it.
#include "docfile/filterprocess.h"

#include "docfile/filterchannel.h"
#include "platform/memory.h"
#include "platform/module.h"

namespace {

// Stands in for the filter's own result when the exchange fails or the filter has crashed before.
constexpr WORD kCrashed = 0xFFFF;

// Once the flag is set, Call refuses every request before touching the channel; loading again
// clears it with the rest of the module.
void Crash(FilterModule& filter) {
  filter.crashed = true;
  EndProgramWithChannel(filter.host, true);
}

// Sends the request with the name and the block's changed bytes.
bool Send(FilterModule& filter, FilterRequest& r, const std::string& name) {
  r.nameBytes = std::uint32_t(name.size());
  // The change is taken before the request goes out, because the request must state the place and
  // size of the block bytes that follow the name.
  BlockChange change = TakeBlockChange(filter.buffer, filter.mirror);
  r.changedAt = change.at;
  r.changedBytes = change.bytes;
  return ChannelSend(filter.host.channel, &r, sizeof r) &&
         (name.empty() || ChannelSend(filter.host.channel, name.data(), name.size())) &&
         SendBlockChange(filter.host.channel, change, filter.mirror);
}

// The answer, its block bytes checked against the block and copied in.
bool Receive(FilterModule& filter, FilterReply& reply) {
  // The fixed-size reply comes first: its two fields say which block bytes follow it.
  return ChannelReceive(filter.host.channel, &reply, sizeof reply) &&
         ReceiveBlockChange(filter.host.channel, {reply.changedAt, reply.changedBytes}, filter.buffer, filter.mirror);
}

// A failure halfway leaves the channel at an unknown point in the exchange, so the host is ended
// rather than asked again.
bool Call(FilterModule& filter, FilterRequest& r, const std::string& name, FilterReply& reply) {
  if (filter.crashed || filter.host.channel < 0) return false;
  if (Send(filter, r, name) && Receive(filter, reply)) return true;
  Crash(filter);
  return false;
}

FilterRequest Request(FilterOp op, WORD a = 0, WORD b = 0, WORD window = 0) {
  FilterRequest r{};
  r.op = op;
  r.a = a;
  r.b = b;
  r.window = window;
  return r;
}

}  // namespace

bool LoadFilterModule(FilterModule& filter, const char* library, const FilterEntry (&entries)[3], HGLOBAL buffer) {
  filter = FilterModule{};
  DWORD size = buffer ? GlobalSize(buffer) : 0;
  if (size == 0 || size > kFilterBlockBytesMax) return false;
  FilterRequest r = Request(FilterOp::Load, WORD(size));
  // The library name comes first, then a zero byte and the name for each entry without an ordinal.
  // With "A.FLT" and entries 1, "Open" and 3 this gives "A.FLT\0Open", 10 bytes, and nameBytes of
  // 0, 4 and 0.
  std::string names = library;
  for (int i = 0; i < 3; ++i) {
    r.entries[i].ordinal = entries[i].ordinal;
    if (entries[i].ordinal) continue;
    std::string entry = entries[i].name ? entries[i].name : "";
    r.entries[i].nameBytes = WORD(entry.size());
    names += '\0';
    names += entry;
  }
  // Checked before the host starts, so that refusing leaves no process to end.
  if (names.size() > kFilterNameBytesMax) return false;
  if (ModuleLoadFailed(StartProgramWithChannel(kFilterHostProgram, {}, filter.host))) return false;
  filter.buffer = buffer;
  // The host's block starts zeroed, and so does what we know of it.
  filter.mirror.assign(size, 0);
  // Loading bypasses Send and carries no block bytes; whatever in the block differs from zero
  // travels with the first Call.
  r.nameBytes = std::uint32_t(names.size());
  FilterReply reply{};
  bool answered = ChannelSend(filter.host.channel, &r, sizeof r) &&
                  ChannelSend(filter.host.channel, names.data(), names.size()) &&
                  ChannelReceive(filter.host.channel, &reply, sizeof reply);
  // A host that answered with a refusal is ended with false, a silent one with true, as in Crash.
  if (!answered || reply.result != kFilterLoaded) {
    EndProgramWithChannel(filter.host, !answered);
    filter = FilterModule{};
    return false;
  }
  return true;
}

// The window word goes both ways, but is written back only after a complete answer; on kCrashed
// the caller's value stands.
WORD FilterReaderOpen(FilterModule& filter, const char* fileName, WORD* mainWindow) {
  FilterRequest r = Request(FilterOp::ReaderOpen, 0, 0, *mainWindow);
  FilterReply reply{};
  if (!Call(filter, r, fileName, reply)) return kCrashed;
  *mainWindow = reply.window;
  return reply.result;
}

WORD FilterReaderNext(FilterModule& filter) {
  FilterRequest r = Request(FilterOp::ReaderNext);
  FilterReply reply{};
  return Call(filter, r, {}, reply) ? reply.result : kCrashed;
}

// The option word and the window are both replaced by the answer, and both left alone on kCrashed.
WORD FilterWriterOpen(FilterModule& filter, WORD* optionWord, const char* fileName, WORD* mainWindow) {
  FilterRequest r = Request(FilterOp::WriterOpen, *optionWord, 0, *mainWindow);
  FilterReply reply{};
  if (!Call(filter, r, fileName, reply)) return kCrashed;
  *optionWord = reply.a;
  *mainWindow = reply.window;
  return reply.result;
}

// Only the two words go in the request; what the caller changed in the block beforehand goes along
// through Send.
WORD FilterWriterPut(FilterModule& filter, WORD kind, WORD count) {
  FilterRequest r = Request(FilterOp::WriterPut, kind, count);
  FilterReply reply{};
  return Call(filter, r, {}, reply) ? reply.result : kCrashed;
}

void FreeFilterModule(FilterModule& filter) {
  if (!filter.crashed && filter.host.channel >= 0) {
    FilterRequest r = Request(FilterOp::Close);
    FilterReply reply{};
    // A failed Close has already ended the host through Crash.
    if (!Call(filter, r, {}, reply)) return;
  }
  if (filter.host.pid > 0) EndProgramWithChannel(filter.host, false);
  filter.host = ChannelProgram{};
}

// Unlike FreeFilterModule, sends no Close and waits for no answer.
void DropFilterModule(FilterModule& filter) {
  if (filter.host.pid > 0) EndProgramWithChannel(filter.host, false);
  filter.host = ChannelProgram{};
}
