// The merge run in the real program on the headless screen: a one-page
// letter with five merge fields merged with 1,000 COMMA records to the
// PDF printer (one job, a page a record), and the same records into one
// new document.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "docfile/closing.h"
#include "docfile/docfile.h"
#include "engine/paragraphs.h"
#include "platform/dospath.h"
#include "platform/module.h"
#include "platform/print.h"
#include "platform/program.h"
#include "platform/queue.h"
#include "platform/user.h"
#include "shell/argqueue.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "shell/mergecmd.h"
#include "shell/startup.h"
#include "testsupport/private_root.h"
#include "view/commandids.h"
#include "view/printjob.h"
#include "view/viewstate.h"

namespace {

// Times complete merge commands sent through the program's own command handler. MergeSetup starts
// the program once to save a blank document, builds the letter, data and description files in a
// private root from it, and starts the program again on the letter. Run then queues the arguments
// of one merge, issues the command and pumps the messages it leaves behind. The frame, document
// and view are global state, so a Start that follows an earlier one relies on Stop having reset
// them.
constexpr int kRecords = 1000;

// Returns as soon as the queue is empty, whereas the loop in Stop waits for the quit message.
void Pump() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchAppMessage(&m);
}

// A file that can't be opened gives an empty string; the constructor then finds no [edoc] in it
// and leaves ok_ false.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Start(const std::string& tail) {
  return StartProgram(ProgramInstance(), 0, tail.c_str(), 1) && Frame.Window;
}

// The window is closed first, then messages are dispatched until GetMessage returns 0 for the quit
// message. The resets at the end let the same process start the program again, which each
// MergeSetup does.
void Stop() {
  CloseFrameWindow();
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) DispatchAppMessage(&m);
  ShutDown();
  FreeOpenDocument();
  ResetFrame();
  ResetView();
}

std::string Dos(const std::string& host) {
  std::string dos;
  HostToDos(host, dos);
  return dos;
}

// The letter (saved once by the program for its header), its data and
// description files, and the program started on it.
class MergeSetup {
 public:
  MergeSetup()
      : root_("bench-merge", "[windows]\ndevice=Printer One,VLMPDF,C:\\MERGE.PDF\n[devices]\nPrinter "
                             "One=VLMPDF,C:\\MERGE.PDF\n") {
    setenv("VELMORA_DISPLAY", "headless", 1);
    DosDrivesInit();
    SetProgramDirectory(VLM_PROGRAM_DIR);
    if (!Start("")) return;
    Pump();
    std::string blank = Dos(root_.C("BLANK.VLM"));
    PushArgString(blank.c_str());
    PushArgInt(0);
    PushArgInt(0);
    RunCommandHandler(Startup.Instance, Frame.Window, kCmdSaveAs, 0, 1);
    Pump();
    Stop();
    std::string saved = ReadFile(root_.C("BLANK.VLM"));
    // Keeps what the program wrote before the body marker as the letter's header. The cut drops
    // the marker itself, so it is added again before the new body. The program has already been
    // stopped here, so an early return leaves nothing for the destructor to end.
    std::size_t body = saved.find("[edoc]\r\n");
    if (body == std::string::npos) return;
    std::string letter = saved.substr(0, body) + "[edoc]\r\n";
    letter += "<:MNAME><:M>\r\n\r\n<:MSTREET><:M>\r\n\r\n<:MCITY><:M> <:MZIP><:M>\r\n\r\n";
    letter += "Dear <:MNAME><:M>,\r\n\r\n";
    for (int i = 0; i < 12; ++i)
      letter += "We write to tell you that the order you placed with us has been sent today and should reach you "
                "within the week; the invoice follows by separate post.\r\n\r\n";
    letter += "Yours, <:MSENDER><:M>\r\n\r\n";
    std::ofstream(root_.C("LETTER.VLM"), std::ios::binary) << letter;
    std::ofstream(root_.C("DESC.VLM"), std::ios::binary)
        << "[ver]\r\n\t4\r\n[edoc]\r\nCOMMA\r\n\r\nNAME\r\n\r\nSTREET\r\n\r\nCITY\r\n\r\nZIP\r\n\r\nSENDER\r\n\r\n";
    std::ofstream data(root_.C("DATA.TXT"), std::ios::binary);
    // The columns follow the order of the names in DESC.VLM: record 7 is "Customer 7,7 Main
    // Street,Springfield,10007,The Shop".
    for (int i = 0; i < kRecords; ++i)
      data << "Customer " << i << "," << i << " Main Street,Springfield," << 10000 + i << ",The Shop\r\n";
    // This stream is a named object that would stay open to the end of the constructor, so it is
    // closed here to put all records on disk.
    data.close();
    letter_ = Dos(root_.C("LETTER.VLM"));
    data_ = Dos(root_.C("DATA.TXT"));
    description_ = Dos(root_.C("DESC.VLM"));
    output_ = Dos(root_.C("OUT.VLM"));
    pdf_ = root_.C("MERGE.PDF");
    ok_ = Start(letter_);
    // Finishes a body load still under way, so that its cost doesn't fall into the first timed
    // merge.
    if (ok_ && Residency.BodyLoading) LoadWholeBody();
    Pump();
  }
  ~MergeSetup() {
    if (ok_) Stop();
  }
  bool ok() const { return ok_; }
  // One merge run: 1 to the printer, 3 into the output document.
  LONG Run(int mode) {
    // The queue order is flags, data file, output document for mode 3 only, then description; the
    // save-as flag goes with the extra name.
    PushArgInt(std::int16_t(kMergeFlagDescription | (mode == 3 ? kMergeFlagSaveAs : 0)));
    PushArgString(data_.c_str());
    if (mode == 3) PushArgString(output_.c_str());
    PushArgString(description_.c_str());
    LONG r = RunCommandHandler(Startup.Instance, Frame.Window, kCmdMerge, 0, mode);
    Pump();
    return r;
  }
  std::string pdf_;

 private:
  // Members are destroyed after the destructor's body, so Stop runs while the private root still
  // exists.
  testsupport::PrivateRoot root_;
  std::string letter_, data_, description_, output_;
  bool ok_ = false;
};

void BM_MergeThousandRecordsToThePdfPrinter(benchmark::State& state) {
  MergeSetup setup;
  if (!setup.ok()) return state.SkipWithError("the program did not start");
  for (auto _ : state)
    if (setup.Run(1) != 1) return state.SkipWithError("the merge failed");
  // Every record's page is in the job.
  if (PrintJob.pagesPrinted < kRecords) return state.SkipWithError("pages missing from the job");
  state.counters["pages"] = PrintJob.pagesPrinted;
  state.counters["records"] = kRecords;
  state.counters["pdf_bytes"] = double(std::filesystem::file_size(setup.pdf_));
  state.counters["ms_per_record"] = benchmark::Counter(double(kRecords) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The fixed count keeps the library from calling the function again with growing iteration counts,
// each of which would build a new MergeSetup.
BENCHMARK(BM_MergeThousandRecordsToThePdfPrinter)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MergeThousandRecordsIntoOneDocument(benchmark::State& state) {
  MergeSetup setup;
  if (!setup.ok()) return state.SkipWithError("the program did not start");
  for (auto _ : state)
    if (setup.Run(3) != 1) return state.SkipWithError("the merge failed");
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_MergeThousandRecordsIntoOneDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
