// The filter host: loads one filter library in a process of its own and
// makes the calls the word processor sends it over its channel, so that a
// filter that crashes ends this process and not the word processor's.
#include <cstdlib>
#include <string>
#include <vector>

#include "docfile/filterchannel.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/program.h"

namespace {

struct Host {
  int channel = -1;
  HINSTANCE library = 0;
  FARPROC entries[3] = {};
  HGLOBAL block = 0;
  // The block as the word processor last saw it.
  std::vector<BYTE> mirror;
};

bool Receive(Host& h, void* bytes, std::size_t n) { return ChannelReceive(h.channel, bytes, n); }

// The request's name and the block's changed part, checked against the
// block before anything is written to it.
bool ReceiveRest(Host& h, const FilterRequest& r, std::string& name) {
  if (r.nameBytes > kFilterNameBytesMax) return false;
  name.assign(r.nameBytes, '\0');
  if (r.nameBytes && !Receive(h, name.data(), r.nameBytes)) return false;
  return ReceiveBlockChange(h.channel, {r.changedAt, r.changedBytes}, h.block, h.mirror);
}

// Answers with what the call changed in the block.
bool Reply(Host& h, WORD result, WORD a, WORD window) {
  BlockChange change = TakeBlockChange(h.block, h.mirror);
  FilterReply reply{result, a, window, 0, change.at, change.bytes};
  return ChannelSend(h.channel, &reply, sizeof reply) && SendBlockChange(h.channel, change, h.mirror);
}

WORD Load(Host& h, const FilterRequest& r, const std::string& names) {
  if (r.a == 0 || r.a > kFilterBlockBytesMax) return kFilterLibraryFailed;
  std::size_t at = names.find('\0');
  std::string library = names.substr(0, at);
  h.library = LoadLibrary(library.c_str());
  if (ModuleLoadFailed(h.library)) return kFilterLibraryFailed;
  for (int i = 0; i < 3; ++i) {
    if (r.entries[i].ordinal) {
      h.entries[i] = GetProcAddress(h.library, r.entries[i].ordinal);
    } else {
      std::size_t from = at == std::string::npos ? names.size() : at + 1;
      std::string entry = names.substr(from, r.entries[i].nameBytes);
      at = from + entry.size();
      h.entries[i] = GetProcAddress(h.library, entry.c_str());
    }
    if (!h.entries[i]) return kFilterEntryMissing;
  }
  h.block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, r.a);
  if (!h.block) return kFilterLibraryFailed;
  h.mirror.assign(r.a, 0);
  return kFilterLoaded;
}

}  // namespace

int main() {
  Host h;
  h.channel = ChannelToStarter();
  if (h.channel < 0) return 2;
  // What this host starts is not the word processor's business.
  unsetenv("VELMORA_CHANNEL");
  for (bool loaded = false;;) {
    FilterRequest r{};
    std::string name;
    if (!Receive(h, &r, sizeof r) || (loaded && !ReceiveRest(h, r, name))) return 1;
    if (!loaded) {
      if (r.op != FilterOp::Load || r.nameBytes > kFilterNameBytesMax) return 1;
      name.assign(r.nameBytes, '\0');
      if (r.nameBytes && !Receive(h, name.data(), r.nameBytes)) return 1;
      WORD result = Load(h, r, name);
      if (!Reply(h, result, 0, 0) || result != kFilterLoaded) return 0;
      loaded = true;
      continue;
    }
    WORD result = 0;
    WORD a = r.a;
    WORD window = r.window;
    switch (r.op) {
      case FilterOp::ReaderOpen:
        result = ProcAs<FilterReaderOpenProc>(h.entries[0])(name.c_str(), &window, h.block);
        break;
      case FilterOp::WriterOpen:
        result = ProcAs<FilterWriterOpenProc>(h.entries[0])(&a, name.c_str(), &window, h.block);
        break;
      case FilterOp::ReaderNext: result = ProcAs<FilterTokenProc>(h.entries[1])(); break;
      case FilterOp::WriterPut: result = ProcAs<FilterPutProc>(h.entries[1])(r.a, r.b); break;
      case FilterOp::Close:
        ProcAs<FilterCloseProc>(h.entries[2])();
        Reply(h, 0, 0, 0);
        return 0;
      default: return 1;
    }
    if (!Reply(h, result, a, window)) return 1;
  }
}
