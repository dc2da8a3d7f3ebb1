// The program as a DDE server for a client in another process (the test
// peer): which INITIATEs it answers, the System topic's items, POKE and
// EXECUTE, the one Menus advise of RemoteControl, and the conversations
// gone when they end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "platform/ddetransport.h"
#include "program_fixture.h"
#include "shell/ddeserver.h"
#include "testsupport/scoped_env.h"

namespace {

class DdeServerProgram : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    // A runtime directory of the test's own: no other process hears us.
    std::filesystem::create_directories(dir / "run");
    runtime_.emplace("XDG_RUNTIME_DIR", (dir / "run").c_str());
    ASSERT_TRUE(Start(""));
    ASSERT_TRUE(DdeTransportOpen());
  }
  void TearDown() override {
    Program::TearDown();
    runtime_.reset();
  }

  // Runs the test peer with these arguments while the program takes its
  // messages; what it printed.
  std::string Peer(std::vector<std::string> args) {
    args.insert(args.begin(), "vlmtdde");
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    pid_t child = fork();
    if (child == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv((std::string(VLM_PROGRAM_DIR) + "/vlmtdde").c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string text;
    for (int rounds = 0; rounds < 6000; ++rounds) {
      Pump();
      char buf[512];
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n > 0) text.append(buf, size_t(n));
      if (n == 0) break;
      WaitMessage();
    }
    close(out[0]);
    int status = 0;
    if (waitpid(child, &status, WNOHANG) != child) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    Pump();
    return text;
  }

  int ConversationWindows() const {
    int n = 0;
    for (HWND h = GetWindow(Frame.Window, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
      char name[16] = {};
      GetClassName(h, name, sizeof name);
      n += std::strcmp(name, "VlmDDEA") == 0;
    }
    return n;
  }

  std::optional<testsupport::ScopedEnv> runtime_;
};

}  // namespace

TEST_F(DdeServerProgram, AnswersOnlyItsNameAndItsTwoTopics) {
  struct Case {
    const char* application;
    const char* topic;
    const char* servers;
  };
  const Case cases[] = {
      {"", "system", "servers=1\n"},
      {"velmora", "REMOTECONTROL", "servers=1\n"},
      {"Velmora", "Menus", "servers=0\n"},
      {"Other", "System", "servers=0\n"},
      {"", "", "servers=0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.application) + "/" + c.topic);
    EXPECT_EQ(Peer({"ask", c.application, c.topic, "initiate"}), c.servers);
    EXPECT_EQ(ConversationWindows(), 0) << "the conversation went with its end";
  }
}

TEST_F(DdeServerProgram, TheSystemTopicAnswersItsItemsAndRunsNothing) {
  std::string out = Peer({"ask", "Velmora", "System", "initiate", "req:Topics", "req:sysitems", "req:Formats",
                          "req:Status", "req:ReturnMessage", "exec:[FileExit()]", "req:ReturnMessage",
                          "poke:Status", "req:Menus", "end"});
  // Every answer is a response the client frees (0x3000).
  EXPECT_EQ(out,
            "servers=1\n"
            "Topics=System\tRemoteControl|3000\n"
            "sysitems=SysItems\tTopics\tReturnMessage\tStatus\tFormats|3000\n"
            "Formats=1|3000\n"
            "Status=0|3000\n"
            "ReturnMessage=0|3000\n"
            "exec=80ff\n"
            "ReturnMessage=-1|3000\n"
            "poke=0000\n"
            "Menus!\n"
            "end=1\n");
  EXPECT_TRUE(IsWindow(Frame.Window)) << "the command was not carried out";
  EXPECT_EQ(ConversationWindows(), 0);

  Type("a");
  EXPECT_EQ(Peer({"ask", "", "System", "initiate", "req:Status", "end"}), "servers=1\nStatus=1|3000\nend=1\n");
}

TEST_F(DdeServerProgram, OneConversationAdvisesMenusAndAPartnerThatEndsFreesIt) {
  std::string out = Peer({"ask", "", "RemoteControl", "initiate", "advise:Menus", "req:Status", "initiate",
                          "advise:menus", "end", "end", "initiate", "advise:Menus", "unadvise:menus",
                          "unadvise:Menus", "advise:Chart", "end"});
  EXPECT_EQ(out,
            "servers=1\n"
            "advise=8000\n"
            "Status!\n"  // RemoteControl has no System items
            "servers=1\n"
            "advise=0000\n"  // the first still advises
            "end=1\n"
            "end=1\n"  // ended without UNADVISE
            "servers=1\n"
            "advise=8000\n"
            "unadvise=0000\n"  // the name is compared exactly
            "unadvise=8000\n"
            "advise=0000\n"
            "end=1\n");
  EXPECT_EQ(DdeServer.MenusAdvise, 0);
}

namespace {

// A partner in this process: a plain window whose handler the test sets.
LRESULT PartnerProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) DestroyWindow(HWND(wParam));
  return DefWindowProc(h, message, wParam, lParam);
}

}  // namespace

TEST_F(DdeServerProgram, AWaitTakesOnlyThePartnersAnswerAndEndsWhenThePartnerGoes) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PartnerProc;
  wc.lpszClassName = "DdeTestPartner";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND partner = CreateWindow("DdeTestPartner", "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
  HWND stranger = CreateWindow("DdeTestPartner", "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
  HWND conversation = CreateConversationWindow(partner, kDdeClient, kDdeEstablished);
  ASSERT_NE(conversation, 0);

  // Another window's ACK and a message of the window manager are no reply.
  PostMessage(conversation, WM_DDE_ACK, stranger, MAKELPARAM(kDdeAckPositive, 0));
  PostMessage(conversation, WM_DDE_DATA, partner, MAKELPARAM(0, 0));
  MSG reply{};
  ASSERT_TRUE(WaitForConversation(&reply, conversation));
  EXPECT_EQ(reply.message, WM_DDE_DATA);
  EXPECT_EQ(HWND(reply.wParam), partner);

  // The partner's TERMINATE ends the wait and the conversation.
  PostMessage(conversation, WM_DDE_TERMINATE, partner, 0);
  EXPECT_FALSE(WaitForConversation(&reply, conversation));
  EXPECT_FALSE(IsWindow(conversation));

  // A partner that goes while nobody answers ends the wait too.
  conversation = CreateConversationWindow(partner, kDdeClient, kDdeEstablished);
  PostMessage(stranger, WM_USER, partner, 0);
  EXPECT_FALSE(WaitForConversation(&reply, conversation));
  EXPECT_FALSE(IsWindow(partner));
  EXPECT_EQ(DdeServer.AwaitedWindow, 0);
  DestroyWindow(conversation);
  DestroyWindow(stranger);
  UnregisterClass("DdeTestPartner", 0);
}
