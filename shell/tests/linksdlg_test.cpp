// File > Links with the test peer as the server in a process of its own:
// the dialog's lines and buttons, Unlink, Deactivate and Update of the
// links selected; the offer to update after opening; a text link inside
// a footnote followed there; a server that dies in an update or answers
// garbage leaves the document as it was.
#include "ddelink_fixture.h"
#include "engine/document.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "shell/linksdlg.h"

namespace {

class LinksDialog : public DdeLinkProgram {
 protected:
  WORD PasteTextLink(const char* item = "text") {
    std::string names = std::string("Srv") + '\0' + "T" + '\0' + item + '\0';
    PutLinkOnClipboard(names.c_str(), names.size() + 1);
    LONG id = Command(kCmdPasteLink);
    return id > 0 ? WORD(id) : 0;
  }
  static bool Active(WORD id) {
    DdeLink* link = LockDdeLink(id);
    if (!link) return false;
    bool active = link->advise != 0;
    UnlockDdeLinkTable();
    return active;
  }
  static std::vector<std::string> Lines(HWND dialog) { return ListBoxTexts(dialog, kLinksList); }
  // Selects the lines of these links as a click would, the dialog told.
  static void Select(HWND dialog, std::initializer_list<WORD> ids) {
    std::vector<std::string> lines = Lines(dialog);
    for (size_t i = 0; i < lines.size(); ++i)
      for (WORD id : ids)
        if (lines[i].rfind(std::to_string(id) + " ", 0) == 0)
          SendDlgItemMessage(dialog, kLinksList, LB_SETSEL, TRUE, LPARAM(i));
    SendMessage(dialog, WM_COMMAND, kLinksList, CommandFromControl(GetDlgItem(dialog, kLinksList), LBN_SELCHANGE));
  }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
  // The Links dialog with the links selected and a button pressed.
  LONG Links(std::initializer_list<WORD> ids, WORD button) {
    dialogSteps.push_back([ids, button](HWND dialog) {
      Select(dialog, ids);
      SendMessage(dialog, WM_COMMAND, button, 0);
    });
    return Command(kCmdLinks);
  }
};

}  // namespace

TEST_F(LinksDialog, ListsTheLinksAndUnlinksTheOnesSelectedKeepingTheirMarks) {
  StartServer("Srv", "T");
  for (WORD expected = 1; expected <= 5; ++expected) {
    ASSERT_EQ(PasteTextLink(), expected) << DefaultBox.LastMessage.text;
    Type(" ");
  }
  ASSERT_TRUE(DeactivateDdeLink(3));
  std::vector<std::string> shown;
  bool disabledFirst = false, enabledAfter = false, deactivateForInactive = true;
  dialogSteps.push_back([&](HWND dialog) {
    shown = Lines(dialog);
    disabledFirst = !Enabled(dialog, kLinksUpdate) && !Enabled(dialog, kLinksUnlink) && !Enabled(dialog, kLinksDeactivate);
    Select(dialog, {3});
    deactivateForInactive = Enabled(dialog, kLinksDeactivate);
    SendDlgItemMessage(dialog, kLinksList, LB_SETSEL, FALSE, -1);
    Select(dialog, {2, 5});
    enabledAfter = Enabled(dialog, kLinksUpdate) && Enabled(dialog, kLinksUnlink) && Enabled(dialog, kLinksDeactivate);
    SendMessage(dialog, WM_COMMAND, kLinksUnlink, 0);
  });
  EXPECT_EQ(Command(kCmdLinks), 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"1 Text Active Srv T text", "2 Text Active Srv T text",
                                             "3 Text Inactive Srv T text", "4 Text Active Srv T text",
                                             "5 Text Active Srv T text"}));
  EXPECT_TRUE(disabledFirst) << "nothing selected, nothing to press";
  EXPECT_FALSE(deactivateForInactive);
  EXPECT_TRUE(enabledAfter);
  for (WORD id : {2, 5}) EXPECT_EQ(LockDdeLink(id), nullptr) << id;
  for (WORD id : {1, 3, 4}) {
    EXPECT_NE(LockDdeLink(id), nullptr) << id;
    UnlockDdeLinkTable();
  }
  // The unlinked marks stay in the text, with the text they held.
  std::string text = MainTextTexts().front();
  for (WORD id : {2, 5}) EXPECT_NE(text.find(StartMark(id) + "first" + kLinkEnd), std::string::npos) << id;
  // The server's next text reaches the links still there, not those unlinked.
  Tell("text second");
  ASSERT_TRUE(PumpUntilText(StartMark(4) + "second"));
  text = MainTextTexts().front();
  EXPECT_NE(text.find(StartMark(5) + "first"), std::string::npos);
  EXPECT_NE(text.find(StartMark(3) + "first"), std::string::npos) << "an inactive link is not advised";
}

TEST_F(LinksDialog, DeactivateEndsTheAdviseAndUpdateFetchesTheTextAgain) {
  StartServer("Srv", "T");
  WORD id = PasteTextLink();
  ASSERT_NE(id, 0);
  EXPECT_EQ(Links({id}, kLinksDeactivate), 1);
  EXPECT_FALSE(Active(id));
  Tell("text while inactive");
  for (int i = 0; i < 20; ++i) {
    Pump();
    WaitMessage();
  }
  EXPECT_EQ(MainTextTexts().front(), StartMark(id) + "first" + kLinkEnd);
  EXPECT_EQ(Links({id}, kLinksUpdate), 1);
  EXPECT_EQ(MainTextTexts().front(), StartMark(id) + "while inactive" + kLinkEnd);
  EXPECT_TRUE(Active(id));
  // Cancel hands nothing on and changes nothing.
  EXPECT_EQ(Command(kCmdLinks), 0);
  EXPECT_TRUE(Active(id));
}

TEST_F(LinksDialog, OpeningADocumentWithLinksOffersTheUpdateOnce) {
  StartServer("Srv", "T");
  WORD id = PasteTextLink();
  ASSERT_NE(id, 0);
  SaveAs("C:\\LINKS.VLM");
  Tell("text newer");
  boxes.clear();
  DefaultBox.MessageAnswer = kIdNo;
  PushArgString("C:\\LINKS.VLM");
  PushArgInt(std::int16_t(kOpenDocument));
  PushArgInt(0);
  ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdOpen, 0, 1), 1);
  Pump();
  EXPECT_EQ(boxes, (std::vector<std::string>{"Update DDE links in this document?"}));
  WORD reopened = FindDdeLink(kDdeTextLink, 0);
  ASSERT_NE(reopened, 0);
  EXPECT_FALSE(Active(reopened)) << "No leaves the links inactive";
  EXPECT_EQ(MainTextTexts().front(), StartMark(reopened) + "first" + kLinkEnd);
  // Yes updates them.
  boxes.clear();
  DefaultBox.MessageAnswer = kIdYes;
  PushArgString("C:\\LINKS.VLM");
  PushArgInt(std::int16_t(kOpenDocument));
  PushArgInt(0);
  ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdOpen, 0, 1), 1);
  Pump();
  EXPECT_EQ(boxes, (std::vector<std::string>{"Update DDE links in this document?"}));
  reopened = FindDdeLink(kDdeTextLink, 0);
  EXPECT_TRUE(Active(reopened));
  EXPECT_EQ(MainTextTexts().front(), StartMark(reopened) + "newer" + kLinkEnd);
}

TEST_F(LinksDialog, ATextLinkInAFootnoteIsFollowedThere) {
  StartServer("Srv", "T");
  Type("body");
  ASSERT_EQ(Command(kCmdInsertFootnote), 1);
  WORD id = PasteTextLink();
  ASSERT_NE(id, 0);
  auto note = [] { return TextOf(*FootnoteStream(1)); };
  EXPECT_NE(note().find(StartMark(id) + "first" + kLinkEnd), std::string::npos);
  Tell("text in the note");
  bool changed = false;
  for (int i = 0; i < 500 && !changed; ++i) {
    Pump();
    changed = note().find(StartMark(id) + "in the note" + kLinkEnd) != std::string::npos;
    if (!changed) WaitMessage();
  }
  EXPECT_TRUE(changed) << note();
  EXPECT_NE(LockDdeLink(id), nullptr) << "the link was found, not dropped";
  UnlockDdeLinkTable();
  EXPECT_EQ(MainTextTexts().front().find("in the note"), std::string::npos);
}

TEST_F(LinksDialog, AServerThatDiesInAnUpdateOrAnswersGarbageLeavesTheDocument) {
  StartServer("Srv", "T");
  Type("ab");
  WORD garbage = PasteTextLink("garbage");
  ASSERT_NE(garbage, 0);
  // Text without its NUL and with a control byte: read to its end, the
  // byte a blank.
  EXPECT_EQ(MainTextTexts().front(), "ab" + StartMark(garbage) + "x y" + kLinkEnd);
  WORD id = PasteTextLink();
  ASSERT_NE(id, 0);
  std::vector<std::string> before = MainTextTexts();
  Tell("die");
  boxes.clear();
  EXPECT_EQ(Links({id}, kLinksUpdate), 1);
  EXPECT_TRUE(Shown("Cannot establish DDE link."));
  EXPECT_EQ(MainTextTexts(), before);
  EXPECT_FALSE(Active(id));
  EXPECT_NE(LockDdeLink(id), nullptr) << "the link stays, inactive";
  UnlockDdeLinkTable();
  // The program goes on.
  Type("c");
  EXPECT_NE(MainTextTexts().back().find('c'), std::string::npos);
}
