// Text links with a server in another process (the test peer): Edit >
// Paste Link from the clipboard's "Link" names, the text updated when the
// server's data changes and held while a command runs, the marks in the
// saved document, an update after opening it again; the "Link" data and
// the server names a document may give, read with care.
#include "ddelink_fixture.h"

TEST_F(DdeLinkProgram, APastedTextLinkFollowsTheServerAndIsSavedWithItsMarks) {
  StartServer("Srv", "T");
  Type("ab");
  static const char names[] = "Srv\0T\0text\0";
  PutLinkOnClipboard(names, sizeof names);
  LONG id = Command(kCmdPasteLink);
  ASSERT_GT(id, 0);
  EXPECT_EQ(MainTextTexts().front(), "ab" + StartMark(WORD(id)) + "first" + kLinkEnd);
  DdeLink* link = LockDdeLink(WORD(id));
  ASSERT_NE(link, nullptr);
  EXPECT_NE(link->advise, 0) << "the link is active";
  UnlockDdeLinkTable();

  Tell("text second line\\r\\nthird");
  ASSERT_TRUE(PumpUntilText("third"));
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"ab" + StartMark(WORD(id)) + "second line", "third" + kLinkEnd}));

  // While a command runs, the data waits and the latest goes in after.
  ++Frame.CommandDepth;
  Tell("text held");
  Tell("text latest");
  for (int i = 0; i < 50; ++i) {
    Pump();
    WaitMessage();
  }
  EXPECT_EQ(MainTextTexts().back(), "third" + kLinkEnd) << "nothing changed under the command";
  --Frame.CommandDepth;
  ASSERT_TRUE(PumpUntilText("latest"));
  EXPECT_EQ(MainTextTexts().front(), "ab" + StartMark(WORD(id)) + "latest" + kLinkEnd);

  SaveAndOpenAgainAs("C:\\LINKED.VLM");
  std::string saved = testsupport::ReadHostFile((dir / "root" / "LINKED.VLM").string());
  EXPECT_NE(saved.find("ab<:eSrv,T,text>latest<:e>"), std::string::npos);
  // Opened again: the link is there, inactive until updated.
  WORD reopened = FindDdeLink(kDdeTextLink, 0);
  ASSERT_NE(reopened, 0);
  Tell("text after opening");
  EXPECT_EQ(UpdateLink(reopened), 1);
  EXPECT_EQ(MainTextTexts().front(), "ab" + StartMark(reopened) + "after opening" + kLinkEnd);
}

TEST_F(DdeLinkProgram, NoServerGivesItsMessageAndTheLinkStaysInactive) {
  static const char names[] = "Nobody\0T\0text\0";
  PutLinkOnClipboard(names, sizeof names);
  DefaultBox.MessageAnswer = kIdNo;
  EXPECT_EQ(Command(kCmdPasteLink), -2);
  EXPECT_TRUE(Shown("NOBODY.EXE T is not active.  Run it now?"));
  EXPECT_TRUE(Shown("Cannot establish DDE link to Nobody for T item text."));
  WORD id = FindDdeLink(kDdeTextLink, 0);
  ASSERT_NE(id, 0);
  DdeLink* link = LockDdeLink(id);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->conversation, 0);
  UnlockDdeLinkTable();
}

TEST_F(DdeLinkProgram, TheServerANameGivesIsStartedOnlyWhenItIsAPlainProgram) {
  // Names a document chose: never offered to be run.
  const std::pair<const char*, const char*> refused[] = {
      {"SETUP", "x"}, {"velmora", "x"}, {"..\\EVIL", "x"}, {"TOOLONGNAME", "x"}, {"SRV", "/c"}, {"SRV", "-x"}, {"SRV", "a b"}};
  for (auto [application, topic] : refused) {
    SCOPED_TRACE(std::string(application) + " " + topic);
    boxes.clear();
    EXPECT_EQ(ConnectDdeServer(application, topic), 0);
    EXPECT_TRUE(boxes.empty());
  }
  DefaultBox.MessageAnswer = kIdNo;
  EXPECT_EQ(ConnectDdeServer("SRV", "doc"), 0);
  EXPECT_EQ(boxes, (std::vector<std::string>{"SRV.EXE doc is not active.  Run it now?"}));
}

TEST(DdeLinkData, ThreeNamesEndedWithinTheFirst256Bytes) {
  struct Case {
    std::string data;
    bool ok;
  };
  std::string longName(300, 'x');
  const Case cases[] = {
      {std::string("App\0Topic\0Item\0", 16), true},
      {std::string("App\0Topic\0\0", 11), true},  // the item may be empty
      {std::string("App\0Topic", 9), false},
      {std::string("App\0Topic\0Item", 14), false},
      {longName + std::string("\0T\0I\0", 5), false},
      {std::string(252, 'a') + std::string("\0T\0I\0", 5), false},  // the item ends past 256 bytes
      {std::string("\0T\0I\0", 5), false},
  };
  for (const Case& c : cases) {
    std::string a, t, i;
    EXPECT_EQ(ReadLinkData(reinterpret_cast<const BYTE*>(c.data.data()), DWORD(c.data.size()), &a, &t, &i), c.ok)
        << c.data.substr(0, 20);
  }
  std::string a, t, i;
  std::string good("App\0Topic\0Item\0", 16);
  ASSERT_TRUE(ReadLinkData(reinterpret_cast<const BYTE*>(good.data()), DWORD(good.size()), &a, &t, &i));
  EXPECT_EQ(a + "|" + t + "|" + i, "App|Topic|Item");
}
