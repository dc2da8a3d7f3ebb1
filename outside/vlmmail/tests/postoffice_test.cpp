// The post office on a temporary directory: letters delivered through tmp
// into new and read back byte for byte, every bad mailbox refused with
// nothing written anywhere, and hostile letters taken apart safely.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/private_root.h"
#include "vlmmail/postoffice.h"

namespace {

namespace fs = std::filesystem;
using postoffice::Status;

// Gives each test an office directory of its own under /tmp, with a user list and the mailboxes
// ALICE, Bob and carol. The tests spoil or fill that tree through the path in office and then call
// the postoffice functions on it. SetUp and TearDown must stay able to run several times on one
// object, since the refusal test calls them itself for each case.
class PostOffice : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place; the path is copied into office
    // only after that.
    char name[] = "/tmp/vlm-postoffice-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    office = name;
    // The unnamed stream is closed at the end of the statement, so the list is on disk before a
    // test reads it. Blanks around carol are to be trimmed, and the last two lines are to give no
    // user.
    std::ofstream(office + "/USERS") << "ALICE\nBob\n  carol \nnot a name\nmuch-too-long-name\n";
    for (const char* user : {"ALICE", "Bob", "carol"}) MakeMailbox(user);
  }
  // remove_all deletes a symbolic link itself and not what it points to, so the links some tests
  // plant are harmless here.
  void TearDown() override { fs::remove_all(office); }
  void MakeMailbox(const std::string& user) {
    for (const char* part : {"tmp", "new", "cur"}) fs::create_directories(office + "/" + user + "/" + part);
  }
  std::string File(const std::string& name, const std::string& bytes) {
    std::string path = office + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Every file under the office's mailboxes (the user list left out).
  std::vector<std::string> MailFiles() {
    std::vector<std::string> out;
    // The walk does not descend into linked directories, and FIFOs are not regular files. Files
    // made by File() in the office root are listed too, which does no harm as long as two walks of
    // the same tree are compared.
    for (const auto& e : fs::recursive_directory_iterator(office))
      if (e.is_regular_file() && e.path().filename() != "USERS" && e.path().filename() != "maildirsize")
        out.push_back(e.path().string());
    return out;
  }
  std::string office;
};

std::string AllBytes(std::size_t n) {
  std::string s;
  // 7 and 256 share no factor, so any 256 bytes in a row hold each value once: 0, 7, 14 and so on,
  // with i = 37 giving 259 % 256 = 3. NUL, CR and LF are therefore among the longer attachments'
  // bytes.
  for (std::size_t i = 0; i < n; ++i) s += char(i * 7 % 256);
  return s;
}

TEST_F(PostOffice, TheUserListIsReadAsItSpellsItsNames) {
  EXPECT_TRUE(postoffice::IsOffice(office));
  EXPECT_FALSE(postoffice::IsOffice(office + "/ALICE"));
  EXPECT_EQ(postoffice::Users(office), (std::vector<std::string>{"ALICE", "Bob", "carol"}));
  // The lookup ignores case but answers with the list's spelling, which is also the name of the
  // mailbox directory; an unknown name gives an empty string.
  EXPECT_EQ(postoffice::FindUser(office, "bob"), "Bob");
  EXPECT_EQ(postoffice::FindUser(office, "CAROL"), "carol");
  EXPECT_EQ(postoffice::FindUser(office, "dave"), "");
}

TEST_F(PostOffice, ALetterLandsInEveryRecipientsNewWithItsAttachmentsWhole) {
  // Every length modulo three, so that each ending of the encoding is met.
  postoffice::Outgoing letter{"ALICE", {"bob", "CAROL"}, "Report", "Two lines\r\nof text", {}};
  // The remainders are met twice each: 0 and 3 leave none, 1 and 100 leave one, 2 and 5000 leave
  // two.
  for (std::size_t n : {0, 1, 2, 3, 100, 5000}) {
    std::string name = "F" + std::to_string(n) + ".G01";
    letter.attachments.push_back({name, File(name, AllBytes(n))});
  }
  std::string which;
  ASSERT_EQ(postoffice::Deliver(office, letter, &which), Status::Ok) << which;
  for (const char* user : {"Bob", "carol"}) {
    SCOPED_TRACE(user);
    // An empty tmp shows that the finished letter was moved out and not copied.
    EXPECT_TRUE(fs::is_empty(office + "/" + user + "/tmp"));
    EXPECT_TRUE(postoffice::HasNewMail(office, user));
    std::vector<postoffice::Letter> got = postoffice::Letters(office, user);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].from, "ALICE");
    EXPECT_EQ(got[0].subject, "Report");
    // The CR LF sent comes back as a plain LF, and the last line gains the newline it lacked.
    EXPECT_EQ(got[0].text, "Two lines\nof text\n");
    ASSERT_EQ(got[0].attachments.size(), letter.attachments.size());
    for (std::size_t i = 0; i < got[0].attachments.size(); ++i) {
      EXPECT_EQ(got[0].attachments[i].name, letter.attachments[i].name);
      EXPECT_EQ(got[0].attachments[i].data, testsupport::ReadHostFile(letter.attachments[i].hostPath));
    }
  }
  EXPECT_FALSE(postoffice::HasNewMail(office, "ALICE"));
}

TEST_F(PostOffice, ABadMailboxOrFileIsRefusedAndNothingIsWrittenAnywhere) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas capture nothing; they are handed the office path
    // because it changes with each case.
    void (*spoil)(const std::string& office);
    Status status;
    const char* which;
  };
  // The mailbox cases spoil carol, the second recipient, while Bob's stays good. A delivery that
  // checked each mailbox only on reaching it would leave a letter with Bob and fail the comparison
  // at the end.
  const Case cases[] = {
      {"mailbox missing", [](const std::string& o) { fs::remove_all(o + "/carol"); }, Status::NoMailbox, "carol"},
      {"new missing", [](const std::string& o) { fs::remove_all(o + "/carol/new"); }, Status::NoMailbox, "carol"},
      {"a FIFO for the mailbox",
       [](const std::string& o) {
         fs::remove_all(o + "/carol");
         mkfifo((o + "/carol").c_str(), 0600);
       },
       Status::NotAMailbox, "carol"},
      {"a FIFO for new",
       [](const std::string& o) {
         fs::remove_all(o + "/carol/new");
         mkfifo((o + "/carol/new").c_str(), 0600);
       },
       Status::NotAMailbox, "carol"},
      {"a link for the mailbox",
       [](const std::string& o) {
         fs::remove_all(o + "/carol");
         // The target is a good mailbox, so the link itself is the only ground for refusal.
         fs::create_directory_symlink(o + "/ALICE", o + "/carol");
       },
       Status::NotAMailbox, "carol"},
      {"full by its quota",
       [](const std::string& o) { std::ofstream(o + "/carol/maildirsize") << "100S,10C\n"; },
       Status::Full, "carol"},
      {"not on the list", [](const std::string& o) { std::ofstream(o + "/USERS") << "ALICE\nBob\n"; },
       Status::NoUser, "carol"},
      {"no user list", [](const std::string& o) { fs::remove(o + "/USERS"); }, Status::NoOffice, ""},
      {"the file to send missing", [](const std::string& o) { fs::remove(o + "/DOC.VLM"); }, Status::BadFile,
       "DOC.VLM"},
      {"a FIFO for the file to send",
       [](const std::string& o) {
         fs::remove(o + "/DOC.VLM");
         mkfifo((o + "/DOC.VLM").c_str(), 0600);
       },
       Status::BadFile, "DOC.VLM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture has already been set up once; its directory must go before SetUp overwrites the
    // path in office.
    TearDown();
    SetUp();
    postoffice::Outgoing letter{"ALICE", {"Bob", "carol"}, "s", "t", {{"DOC.VLM", File("DOC.VLM", "doc")}}};
    c.spoil(office);
    // Taken after the spoiling, which may itself remove files, so that only what Deliver does can
    // make a difference.
    std::vector<std::string> before = MailFiles();
    std::string which;
    EXPECT_EQ(postoffice::Deliver(office, letter, &which), c.status);
    EXPECT_EQ(which, c.which);
    EXPECT_EQ(MailFiles(), before) << "nothing delivered, no temporary file left";
  }
}

TEST_F(PostOffice, AQuotaWithRoomTakesTheLetter) {
  // A size limit alone, with no count of letters and no usage recorded after it.
  std::ofstream(office + "/Bob/maildirsize") << "100000S\n";
  std::string which;
  EXPECT_EQ(postoffice::Deliver(office, {"ALICE", {"Bob"}, "s", "t", {}}, &which), Status::Ok);
  EXPECT_EQ(postoffice::Letters(office, "Bob").size(), 1u);
}

TEST_F(PostOffice, ALetterReadIsMovedToCurAndCanBeRemoved) {
  std::string which;
  ASSERT_EQ(postoffice::Deliver(office, {"ALICE", {"Bob"}, "first", "", {}}, &which), Status::Ok);
  ASSERT_EQ(postoffice::Deliver(office, {"ALICE", {"Bob"}, "second", "", {}}, &which), Status::Ok);
  std::vector<postoffice::Letter> letters = postoffice::Letters(office, "Bob");
  ASSERT_EQ(letters.size(), 2u);
  // Both deliveries can fall within one second, so the order cannot rest on whole seconds.
  EXPECT_EQ(letters[0].subject, "second") << "newest first";
  std::string seen = postoffice::MarkSeen(office, "Bob", letters[0].file);
  EXPECT_NE(seen.find("/cur/"), std::string::npos);
  EXPECT_TRUE(seen.ends_with(":2,S"));
  // The other letter still lies in new.
  EXPECT_TRUE(postoffice::HasNewMail(office, "Bob"));
  postoffice::MarkSeen(office, "Bob", letters[1].file);
  EXPECT_FALSE(postoffice::HasNewMail(office, "Bob"));
  // Marking moved both files, so the paths read earlier no longer hold and the list is fetched
  // again before removing.
  letters = postoffice::Letters(office, "Bob");
  ASSERT_EQ(letters.size(), 2u);
  EXPECT_TRUE(letters[0].seen && letters[1].seen);
  // Only a letter of that mailbox is removed.
  EXPECT_FALSE(postoffice::RemoveLetter(office, "ALICE", letters[0].file));
  EXPECT_FALSE(postoffice::RemoveLetter(office, "Bob", office + "/USERS"));
  EXPECT_TRUE(postoffice::RemoveLetter(office, "Bob", letters[0].file));
  EXPECT_EQ(postoffice::Letters(office, "Bob").size(), 1u);
}

TEST_F(PostOffice, LettersFromElsewhereAreTakenApartSafely) {
  struct Case {
    const char* raw;
    bool parsed;
    const char* text;
    std::vector<std::pair<std::string, std::string>> parts;
  };
  // In the quoted-printable case the "=" at the line end joins the lines, =41 becomes A, =3d
  // becomes =, and =zz stays because it is not hexadecimal. In the base64 case the * is skipped,
  // leaving QUJD, which is ABC. The newline before a boundary belongs to the boundary, hence
  // "text" without one.
  const Case cases[] = {
      {"", false, "", {}},
      {"no header at all", false, "", {}},
      {"Subject: plain\r\n\r\nbody\r\n", true, "body\r\n", {}},
      {"Content-Transfer-Encoding: quoted-printable\n\nsoft=\nbreak =41=3d=zz\n", true, "softbreak A==zz\n", {}},
      // A boundary never closed, a part without header, base64 with junk.
      {"Content-Type: multipart/mixed; boundary=b\n\n--b\n\ntext\n--b\nContent-Disposition: attachment; "
       "filename=\"x.vlm\"\nContent-Transfer-Encoding: base64\n\nQU*JD\n",
       true, "text", {{"x.vlm", "ABC"}}},
      {"Content-Type: multipart/mixed; boundary=\"b\"\n\n--b--\n", true, "", {}},
      {"Content-Type: multipart/mixed; boundary=b\n\n--b", true, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    postoffice::Letter letter;
    ASSERT_EQ(postoffice::ParseLetter(c.raw, &letter), c.parsed);
    if (!c.parsed) continue;
    EXPECT_EQ(letter.text, c.text);
    ASSERT_EQ(letter.attachments.size(), c.parts.size());
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      EXPECT_EQ(letter.attachments[i].name, c.parts[i].first);
      EXPECT_EQ(letter.attachments[i].data, c.parts[i].second);
    }
  }
  // A letter in new that is a FIFO or a link is passed over, never waited on.
  mkfifo((office + "/Bob/new/fifo").c_str(), 0600);
  // The link leads to a regular file, so a check that followed links would let it through.
  fs::create_symlink(office + "/USERS", office + "/Bob/new/link");
  EXPECT_TRUE(postoffice::Letters(office, "Bob").empty());
}

TEST_F(PostOffice, AttachmentsAreSavedUnderSafeNamesInAFolderOfTheirOwn) {
  // Both kinds of slash end a directory part, the blank in "A B.VLM" is dropped, and a name with
  // nothing usable left becomes empty.
  const std::pair<const char*, const char*> names[] = {
      {"DOC.VLM", "DOC.VLM"}, {"../../etc/passwd", "passwd"}, {"C:\\DOCS\\A B.VLM", "AB.VLM"},
      {"..", ""},           {"", ""},                   {"x/..", ""},
  };
  for (const auto& [name, safe] : names) EXPECT_EQ(postoffice::SafeFileName(name), safe) << name;

  postoffice::Letter letter;
  // Only the path is given and no such file is made: saving works from the letter in memory.
  letter.file = office + "/Bob/cur/123.M1P2Q3.host:2,S";
  // The third name comes out empty, so two files are expected from three attachments.
  letter.attachments = {{"DOC.VLM", "document"}, {"../DOC.G01", "picture"}, {"..", "dropped"}};
  std::string folder;
  std::vector<std::string> files;
  ASSERT_TRUE(postoffice::SaveAttachments(office, letter, &folder, &files));
  EXPECT_EQ(fs::path(folder).parent_path(), fs::path(office) / "ATTACH");
  // Eight characters is the longest base name DOS allows.
  EXPECT_EQ(fs::path(folder).filename().string().size(), 8u);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], folder + "/DOC.VLM");
  EXPECT_EQ(testsupport::ReadHostFile(files[0]), "document");
  EXPECT_EQ(testsupport::ReadHostFile(folder + "/DOC.G01"), "picture");
  // Read again: the same folder, the files written over.
  std::string again;
  ASSERT_TRUE(postoffice::SaveAttachments(office, letter, &again, &files));
  EXPECT_EQ(again, folder);
  // A FIFO in a file's place is refused, not waited on.
  fs::remove(folder + "/DOC.VLM");
  // Opening a FIFO to write normally blocks until a reader comes, so a plain open would hang the
  // test here.
  mkfifo((folder + "/DOC.VLM").c_str(), 0600);
  EXPECT_FALSE(postoffice::SaveAttachments(office, letter, &again, &files));
}

}  // namespace
