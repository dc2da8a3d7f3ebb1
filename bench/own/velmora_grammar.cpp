// The grammar checker's round trip from the word processor (Spell >
// Grammar: the document closed, the checker started on it and waited
// for, the document opened again) on the licence prose, beside the
// checker's own run on the same document started as the word processor
// starts it. The checker runs on the headless screen with every rule
// class turned off in its preferences: it checks the whole text, marks
// nothing and ends, so that both runs do the same work.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_root.h"
#include "docfile/docfile.h"
#include "engine/documenttext.h"
#include "platform/dospath.h"
#include "platform/environ.h"
#include "prose_vlm.h"
#include "shell/grammarcmd.h"
#include "spawned_run.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kProseBytes = 1300 * 1024;
// Where the preference file keeps its 61 rule-class switches.
constexpr std::size_t kRuleClassesAt = 324;
constexpr std::size_t kRuleClasses = 61;
constexpr int kRuns = 5;

// The shipped preferences with every rule class off.
bool WriteQuietPreferences(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < kRuleClassesAt + kRuleClasses) return false;
  std::memset(bytes.data() + kRuleClassesAt, 0, kRuleClasses);
  std::ofstream(to, std::ios::binary) << bytes;
  return true;
}

// The checker ends an unattended run with 1: nobody saw what it did.
bool EndedUnattended(const spawned::Run& r) { return r.exited && r.code == 1; }

}  // namespace

int main() {
  fs::path dir = MakeBenchRoot(kPostScriptWinIni, true);
  fs::path root = dir / "root";
  fs::create_directories(root / "DOCS");
  fs::create_directories(root / "SNT");
  fs::create_directories(dir / "run");
  // A runtime directory of its own: a checker running elsewhere is not
  // taken for this one.
  setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  const fs::path program(VLM_PROGRAM_DIR);
  for (const char* f : {"sntw", "snt.Wps", "snt.dic", "snt.hlp"}) fs::create_symlink(program / f, root / "SNT" / f);
  if (!WriteQuietPreferences(program / "SNT.PRF", root / "SNT" / "SNT.PRF")) {
    std::fprintf(stderr, "velmora_grammar: the checker's preference file is missing or short\n");
    return 1;
  }
  setenv("SNTWTRB", "C:\\SNT\\", 1);
  DosEnvironmentReload();

  prose_vlm::WriteProseText((root / "DOCS" / "PROSE.TXT").string(), kProseBytes);
  const std::string document = "C:\\DOCS\\PROSE.VLM";
  if (!prose_vlm::MakeDocument("C:\\DOCS\\PROSE.TXT", document)) {
    std::fprintf(stderr, "velmora_grammar: the prose could not be made a document\n");
    return 1;
  }
  const fs::path hostDocument = root / "DOCS" / "PROSE.VLM";
  const auto documentBytes = fs::file_size(hostDocument);

  // The checker alone, with the word processor's command line; and only
  // loading, to see what the check itself costs.
  const std::string checker = (root / "SNT" / "sntw").string();
  const std::string preferences = (root / "SNT" / "SNT.PRF").string();
  std::vector<spawned::Run> alone, loading;
  for (int k = 0; k < kRuns; ++k) {
    alone.push_back(spawned::Spawn({checker, "-I", hostDocument.string(), "-P", preferences, "-G"}));
    loading.push_back(spawned::Spawn({checker, "-I", hostDocument.string(), "-P", preferences}));
  }
  spawned::Run checked = spawned::Median(alone, EndedUnattended);
  spawned::Run loaded = spawned::Median(loading, EndedUnattended);

  // The round trip from the word processor.
  if (!StartProgram(ProgramInstance(), 0, document.c_str(), 1)) {
    std::fprintf(stderr, "velmora_grammar: the program did not start on the document\n");
    return 1;
  }
  ShowMessageBox = &prose_vlm::Quiet;
  LoadWholeBody();
  std::vector<double> trips;
  bool tripsOk = GrammarChecker.Available;
  for (int k = 0; k < kRuns && tripsOk; ++k) {
    auto a = BenchClock::now();
    tripsOk = RunCommandHandler(Startup.Instance, Frame.Window, kCmdGrammar, 0, 1) == 1;
    trips.push_back(Ms(a, BenchClock::now()));
    LoadWholeBody();
    tripsOk = tripsOk && std::strcmp(DocumentFile.DocumentName, document.c_str()) == 0 &&
              fs::file_size(hostDocument) == documentBytes;
  }
  CloseFrameWindow();
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) DispatchAppMessage(&m);
  ShutDown();

  int status = 0;
  if (checked.ms < 0 || loaded.ms < 0) {
    std::fprintf(stderr, "velmora_grammar: the checker did not run on the document\n");
    status = 1;
  } else if (!tripsOk) {
    std::fprintf(stderr, "velmora_grammar: Spell > Grammar did not run the checker and open the document again\n");
    status = 1;
  } else {
    double trip = Median(trips);
    std::printf("velmora_grammar: %zu KB document of prose; the checker alone %.0f ms (loading only %.0f ms)\n",
                std::size_t(documentBytes / 1024), checked.ms, loaded.ms);
    std::printf("velmora_grammar: Spell > Grammar round trip %.0f ms: %.2f times the checker's own run\n", trip,
                trip / checked.ms);
  }
  fs::remove_all(dir);
  return status;
}
