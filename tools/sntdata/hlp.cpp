// The help file snt.hlp from its topic source, read back with the
// checker's help reader: every topic is found by its own name, and every
// request the source lists finds the topic it names.
//
// Source: "%" starts a comment line; "=> request | Topic" lines (before
// the first topic) are lookups to check; "## Name" starts a topic, the
// lines up to the next one are its text (an empty line is a blank line).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/dospath.h"
#include "sntw.h"

namespace {

// Turns a topic source into the help file and checks the result with the help reader's own
// functions. write_help_file runs ReadTopics, Layout and ReadBack in that order: the topics become
// one byte string of numbered texts followed by an index, the string is written out, and the file
// is opened again to look up each topic and each listed request. The first failure prints its
// reason and returns false.
struct Topic {
  std::string name;
  std::vector<std::string> lines;
};

bool HelpFail(const std::string& text) {
  std::fprintf(stderr, "sntdata: %s\n", text.c_str());
  return false;
}

std::string TrimBlanks(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool ReadTopics(const std::string& path, std::vector<Topic>& topics,
                std::vector<std::pair<std::string, std::string>>& requests) {
  std::ifstream in(path);
  if (!in) return HelpFail("cannot read " + path);
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    std::string where = path + ":" + std::to_string(lineNo) + ": ";
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '%') continue;
    if (line.rfind("=> ", 0) == 0) {
      size_t bar = line.find('|');
      // topics is still empty before the first "## " line, which is how a late request is noticed.
      if (bar == std::string::npos || !topics.empty()) return HelpFail(where + "a request is \"=> request | Topic\", before the topics");
      requests.emplace_back(TrimBlanks(line.substr(3, bar - 3)), TrimBlanks(line.substr(bar + 1)));
      continue;
    }
    if (line.rfind("## ", 0) == 0) {
      std::string name = TrimBlanks(line.substr(3));
      // The two taken off are for the '#' that Layout puts in front and the zero byte behind: with
      // it a name of 38 characters fills bytes 4 to 42 of the 44-byte entry, and byte 43 stays 0.
      if (name.empty() || name.size() > size_t(kHelpNameMax) - 2) return HelpFail(where + "a topic name of 1 to 38 characters");
      topics.push_back({name, {}});
      continue;
    }
    if (topics.empty()) {
      if (TrimBlanks(line).empty()) continue;
      return HelpFail(where + "text before the first topic");
    }
    // For a line of spaces find_last_not_of gives npos, and npos + 1 is 0, so the line becomes
    // empty.
    line = line.substr(0, line.find_last_not_of(' ') + 1);
    if (line.size() > size_t(kHelpLineMax)) return HelpFail(where + "a line longer than 78 characters");
    // Layout uses "@" to end a text and "+" for an empty line, so neither may start a real one.
    if (!line.empty() && (line[0] == '@' || line[0] == '+')) return HelpFail(where + "a line may not begin with '@' or '+'");
    topics.back().lines.push_back(line);
  }
  // Outer blank lines can be dropped only here, when each topic is complete; those between text
  // lines stay.
  for (Topic& t : topics) {
    while (!t.lines.empty() && t.lines.back().empty()) t.lines.pop_back();
    while (!t.lines.empty() && t.lines.front().empty()) t.lines.erase(t.lines.begin());
  }
  return true;
}

void PutLong(std::string& out, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = char(v >> (8 * i));
}

std::string Layout(const std::vector<Topic>& topics) {
  // Eight bytes are held for the index position and the count, which are filled in after the
  // texts. The first text therefore starts at 8; with the single line "Hi" it is "1\nHi\n@\n", 7
  // bytes, and the next starts at 15.
  std::string out(8, '\0');
  std::vector<std::uint32_t> offsets;
  for (size_t i = 0; i < topics.size(); ++i) {
    offsets.push_back(std::uint32_t(out.size()));
    out += std::to_string(i + 1) + "\n";
    for (const std::string& line : topics[i].lines) out += (line.empty() ? std::string("+") : line) + "\n";
    out += "@\n";
  }
  PutLong(out, 0, std::uint32_t(out.size()));
  PutLong(out, 4, std::uint32_t(topics.size() + 2));
  for (size_t i = 0; i <= topics.size(); ++i) {
    std::string entry(44, '\0');
    if (i < topics.size()) {
      PutLong(entry, 0, offsets[i]);
      std::string name = "#" + topics[i].name;
      std::memcpy(entry.data() + 4, name.data(), name.size());
    }
    out += entry;  // the last one, offset 0, ends the index
  }
  return out;
}

bool ReadBack(const std::string& out, const std::vector<Topic>& topics,
              const std::vector<std::pair<std::string, std::string>>& requests) {
  std::string dos;
  if (HostToDos(out, dos) != DOS_OK) return HelpFail(out + ": no DOS name");
  DosFILE* f = DosFopen(dos, "rb");
  if (!f) return HelpFail(out + ": cannot be opened");
  HelpIndex index;
  // The counts must agree before the loop, since it uses one subscript for both lists.
  bool ok = read_help_index(f, index) && index.topics.size() == topics.size();
  for (size_t i = 0; ok && i < topics.size(); ++i) {
    int found = find_help_topic(index, topics[i].name);
    if (found != int(i)) {
      std::string by = found < 0 ? "nothing" : "\"" + topics[size_t(found)].name + "\"";
      DosFclose(f);
      return HelpFail(out + ": the topic \"" + topics[i].name + "\" finds " + by + ": an earlier name is a prefix of it");
    }
    std::vector<std::string> lines;
    ok = read_help_text(f, index.topics[i].offset, lines) && lines.size() == topics[i].lines.size();
    // An empty line was written as "+" and is expected back as a single blank.
    for (size_t k = 0; ok && k < lines.size(); ++k)
      ok = lines[k] == (topics[i].lines[k].empty() ? " " : topics[i].lines[k]);
    if (!ok) {
      DosFclose(f);
      return HelpFail(out + ": the text of \"" + topics[i].name + "\" reads back otherwise");
    }
  }
  DosFclose(f);
  if (!ok) return HelpFail(out + ": the index reads back otherwise");
  // Requests need only the index in memory, so the file is already closed.
  for (const auto& [request, topic] : requests) {
    int found = find_help_topic(index, request);
    if (found < 0 || index.topics[size_t(found)].name != topic)
      return HelpFail(out + ": \"" + request + "\" does not find \"" + topic + "\"");
  }
  return true;
}

}  // namespace

bool write_help_file(const std::string& source, const std::string& out) {
  std::vector<Topic> topics;
  std::vector<std::pair<std::string, std::string>> requests;
  if (!ReadTopics(source, topics, requests)) return false;
  std::string bytes = Layout(topics);
  // Binary mode keeps each "\n" one byte long, as the offsets from Layout assume.
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file << bytes;
  file.close();
  if (!file) return HelpFail("cannot write " + out);
  return ReadBack(out, topics, requests);
}
