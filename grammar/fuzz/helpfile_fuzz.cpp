// Reads arbitrary bytes as the checker's help file: the header, the index
// and the text of every topic it lists, and looks each topic up by its
// name. Lying offsets and counts, long names and long lines must end in
// a clean result.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dospath.h"
#include "sntw.h"

namespace {

// Feeds each input to the help reader as a file on disk and aborts when a result breaks a limit.
// Setup makes one temporary directory and a DOS name for the file in it, and every input then
// overwrites that same file. A second mode, chosen by an environment variable, builds small valid
// and deliberately false help files as seeds and exits before any directory is made.
std::string g_dir, g_file;

// Writes the value low byte first, whatever the byte order of the host.
std::string Long(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char(v >> (8 * i));
  return s;
}

// A help file of the given topics, laid out as the data tool writes it.
std::string HelpFile(const std::vector<std::pair<std::string, std::string>>& topics, int countBias = 0) {
  // The file has an 8-byte header, the numbered topic texts, then the index entries, so the first
  // topic starts at 8. In the "plain" seed its text takes 31 bytes with number and end mark, which
  // puts the second at 39.
  std::string body;
  std::vector<std::uint32_t> at;
  for (size_t i = 0; i < topics.size(); ++i) {
    at.push_back(std::uint32_t(8 + body.size()));
    body += std::to_string(i + 1) + "\n" + topics[i].second + "@\n";
  }
  std::string out = Long(std::uint32_t(8 + body.size())) + Long(std::uint32_t(int(topics.size()) + 2 + countBias)) + body;
  for (size_t i = 0; i <= topics.size(); ++i) {
    std::string entry(44, '\0');
    if (i < topics.size()) {
      entry.replace(0, 4, Long(at[i]));
      // A name over 40 bytes lengthens its entry beyond 44: the 61-byte name of the "long" seed
      // makes it 65 bytes with no NUL.
      entry.replace(4, topics[i].first.size(), topics[i].first);
    }
    out += entry;
  }
  return out;
}

void WriteSeed(const std::string& name, const std::string& bytes) {
  std::ofstream(std::string(std::getenv("VLM_FUZZ_SEEDS")) + "/" + name, std::ios::binary) << bytes;
}

void WriteSeeds() {
  std::filesystem::create_directories(std::getenv("VLM_FUZZ_SEEDS"));
  WriteSeed("plain", HelpFile({{"#Standard", "Text of a topic.\n+\n\tTabbed\n"},
                               {"^Business Rules", "ab\tcd\n@\nafter the end\n"},
                               {"hidden", "not a topic\n"}}));
  WriteSeed("long", HelpFile({{"#" + std::string(60, 'n'), std::string(200, 'x') + "\n" + std::string(90, '\t') + "\n"}}));
  WriteSeed("count1", HelpFile({{"#One", "a\n"}}, -2));
  // The header claims 1 + 2 + 1000 = 1003 entries while two are present.
  WriteSeed("lying", HelpFile({{"#Far", "a\n"}}, 1000));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::getenv("VLM_FUZZ_SEEDS")) {
    WriteSeeds();
    std::exit(0);
  }
  char tmpl[] = "/tmp/vhfXXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_dir = tmpl;
  // This copy is constructed before the exit handler is registered, so it still exists when the
  // handler runs.
  static std::string removed = g_dir;
  std::atexit([] { std::filesystem::remove_all(removed); });
  DosDrivesInit();
  if (HostToDos(g_dir + "/SNT.HLP", g_file) != DOS_OK) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::ofstream(g_dir + "/SNT.HLP", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  DosFILE* f = DosFopen(g_file, "rb");
  if (!f) std::abort();
  HelpIndex index;
  if (read_help_index(f, index)) {
    // Entries take 44 bytes each, so the file's size limits how many topics can be real, whatever
    // the header claims.
    if (index.topics.size() > size / 44 + 1) std::abort();
    for (size_t i = 0; i < index.topics.size() && i < 64; ++i) {
      const HelpTopicEntry& t = index.topics[i];
      if (t.name.size() >= size_t(kHelpNameMax)) std::abort();
      int found = find_help_topic(index, t.name);
      // Names may repeat, so the lookup may give an earlier topic but not a later one.
      if (found < 0 || found > int(i)) std::abort();
      std::vector<std::string> lines;
      if (read_help_text(f, t.offset, lines))
        for (const std::string& line : lines)
          if (line.size() > size_t(kHelpShownMax)) std::abort();
    }
  }
  DosFclose(f);
  return 0;
}
