// Change Template & Active Styles in the real program on the headless
// screen, driven by clicks and keys: styles moved to the template and
// back, reverted, removed, given other keys; the document saved and read
// back (its styles and its template's, which the reader takes from the
// rewritten file) compared with the records expected. Then the template's
// states: none, an older version (read only), write-protected after the
// dialog opened (the rewrite fails, nothing is lost), and templates that
// are missing, a FIFO or crafted.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "docfile/templatestyles.h"
#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/paragraphs.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "program_fixture.h"
#include "services/swapstore.h"
#include "shell/argqueue.h"
#include "shell/stylemgr.h"
#include "shell/stylesbox.h"
#include "typed_document.h"
#include "view/commandids.h"

namespace {

namespace fs = std::filesystem;

// A style as the document has it after it was read back.
struct Seen {
  bool sheet;    // the template's, unchanged
  bool differs;  // the document's own version of a template style
  bool operator==(const Seen&) const = default;
};
using Styles = std::map<std::string, Seen>;

std::string NameOf(HLOCAL style) {
  const StyleRecord* s = Rec<StyleRecord>(style);
  return std::string(s->name, strnlen(s->name, sizeof s->name));
}

Styles Listed() {
  Styles out;
  for (HLOCAL h = Document.StyleList; h; h = Rec<StyleRecord>(h)->next) {
    BYTE f = Rec<StyleRecord>(h)->flags;
    out[NameOf(h)] = Seen{(f & kStyleFromSheet) != 0, (f & kStyleDiffersFromSheet) != 0};
  }
  return out;
}

BYTE KeyOf(const char* name) {
  HLOCAL h = FindStyle(name);
  return h ? Rec<StyleRecord>(h)->functionKey : 0;
}

std::vector<BYTE> StyleBytes() {
  std::vector<BYTE> out;
  for (HLOCAL h = Document.StyleList; h; h = Rec<StyleRecord>(h)->next) {
    StyleRecord s = *Rec<StyleRecord>(h);
    s.next = 0;
    const BYTE* b = reinterpret_cast<const BYTE*>(&s);
    out.insert(out.end(), b, b + sizeof s);
  }
  return out;
}

class ManageStyles : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    fs::create_directories(dir / "root" / "STY");
    fs::create_directories(dir / "root" / "DOCS");
    ASSERT_TRUE(Start(""));
    Pump();
    lstrcpyn(Settings.TemplatePath, "C:\\STY", sizeof Settings.TemplatePath);
    WriteProfileString(kProgramSection, "stypath", "C:\\STY");
    TypeAtStart("Quoted words");
    ASSERT_TRUE(Named("Heading", 5, 360));
    ASSERT_TRUE(Named("Quote", 0, 200));
    // The template: Body Text, Heading (F5) and Quote.
    ASSERT_TRUE(WriteStyleSheet("C:\\STY\\TEST.STY", false));
    // The document's own: Mine, and its own version of Quote, which its
    // paragraph uses.
    ASSERT_TRUE(Named("Mine", 0, 280));
    HLOCAL quote = FindStyle("Quote");
    Rec<StyleRecord>(quote)->flags = 0;
    Rec<StyleRecord>(quote)->size = 320;
    ParagraphRecord* p = LockParagraph(DocumentText.MainTextHead);
    p->style = WORD(quote);
    UnlockParagraph(DocumentText.MainTextHead, true);
    ASSERT_EQ(SaveUnder("C:\\DOCS\\DOC.VLM"), 1);
    documentBytes = testsupport::ReadHostFile(Host("DOCS/DOC.VLM"));
    templateBytes = testsupport::ReadHostFile(Host("STY/TEST.STY"));
    Reopen();
  }
  // The document and its template as SetUp made them, the document open.
  void Restore() {
    chmod(Host("STY/TEST.STY").c_str(), 0644);
    std::ofstream(Host("DOCS/DOC.VLM"), std::ios::binary | std::ios::trunc) << documentBytes;
    std::ofstream(Host("STY/TEST.STY"), std::ios::binary | std::ios::trunc) << templateBytes;
    Reopen();
  }
  std::string Template() const { return testsupport::ReadHostFile(Host("STY/TEST.STY")); }
  std::string documentBytes, templateBytes;
  void TearDown() override {
    chmod(Host("STY/TEST.STY").c_str(), 0644);
    ResetArgQueue();
    ResetTemplateStyles();
    MarkDocumentSaved();
    Program::TearDown();
  }
  std::string Host(const std::string& rel) const { return (dir / "root" / rel).string(); }
  // A style made as the style commands make one, listed.
  static bool Named(const char* name, BYTE key, WORD size) {
    HLOCAL h = NearAlloc(sizeof(StyleRecord));
    if (!h) return false;
    *Rec<StyleRecord>(h) = *Rec<StyleRecord>(DefaultStyle());
    StyleRecord& s = *Rec<StyleRecord>(h);
    std::memset(s.name, 0, sizeof s.name);
    std::memcpy(s.name, name, std::strlen(name));
    s.functionKey = key;
    s.size = size;
    s.flags = 0;
    s.next = 0;
    return AddStyle(h) != 0;
  }
  void Reopen() {
    MarkDocumentSaved();
    PushArgString("C:\\DOCS\\DOC.VLM");
    PushArgInt(1);
    PushArgInt(0);
    ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdOpen, 0, 1), 1);
    Pump();
    LoadWholeBody();
  }
  // Save As onto the document's own file: its replace question answered Yes.
  void SaveAndReopen() {
    DefaultBox.MessageAnswer = kIdYes;
    ASSERT_EQ(SaveUnder("C:\\DOCS\\DOC.VLM"), 1);
    Reopen();
  }
  static Styles Initial() {
    return {{"Body Text", {true, false}}, {"Heading", {true, false}}, {"Mine", {false, false}},
            {"Quote", {false, true}}};
  }
  // The style the caret's paragraph shows.
  static HLOCAL FirstParagraphStyle() { return ParagraphStyle(DocumentText.MainTextHead); }

  // ---- The dialog as a person works it ----
  static std::vector<std::string> Entries(HWND d, int list) {
    std::vector<std::string> out;
    int n = int(SendDlgItemMessage(d, list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[64] = "";
      SendDlgItemMessage(d, list, LB_GETTEXT, WPARAM(i), LPARAM(text));
      out.push_back(GetEntryStyleName(text));
    }
    return out;
  }
  static int EntryOf(HWND d, int list, const std::string& name) {
    std::vector<std::string> e = Entries(d, list);
    for (std::size_t i = 0; i < e.size(); ++i)
      if (e[i] == name || e[i] == "\xB7" + name) return int(i);
    return -1;
  }
  // A click on the entry of the style in the list.
  static void ClickEntry(HWND d, int list, const std::string& name) {
    int at = EntryOf(d, list, name);
    ASSERT_GE(at, 0) << name;
    RECT r{};
    SendDlgItemMessage(d, list, LB_GETITEMRECT, WPARAM(at), LPARAM(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(GetDlgItem(d, list), &p);
    InputMouseMove(p.x, p.y);
    InputMouseButton(0, TRUE);
    InputMouseButton(0, FALSE);
  }
  static void ClickOn(HWND d, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(d, id), &r);
    InputMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    InputMouseButton(0, TRUE);
    InputMouseButton(0, FALSE);
  }
  static bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)); }
  // The clicks of a step, a while apart, so that no two are a double click.
  void Steps(const std::vector<std::function<void(HWND)>>& steps) {
    for (const auto& s : steps)
      dialogSteps.push_back([this, s](HWND d) {
        tick += 2000;
        FixTickCountForTesting(tick);
        s(d);
      });
  }
  DWORD tick = GetTickCount() + 10000;
};

// Each change through the dialog, OK, the document saved and read back:
// the styles and their template as the reader finds them.
TEST_F(ManageStyles, ChangesReachTheDocumentAndTheTemplate) {
  using Step = std::function<void(HWND)>;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    Styles after;
    std::function<void()> check;
  };
  auto entry = [](int list, const char* name) -> Step { return [=](HWND d) { ClickEntry(d, list, name); }; };
  auto button = [](int id) -> Step { return [=](HWND d) { ClickOn(d, id); }; };
  Step ok = button(IDOK);
  const Case cases[] = {
      {"moved to the template",
       {entry(kIdDocumentStyles, "Mine"), button(kIdMoveToTemplate), ok},
       {{"Body Text", {true, false}}, {"Heading", {true, false}}, {"Mine", {true, false}}, {"Quote", {false, true}}},
       [&] { EXPECT_NE(Template().find("Mine"), std::string::npos); }},
      {"moved back to the document",
       {entry(kIdTemplateStyles, "Heading"), button(kIdMoveToDocument), ok},
       {{"Body Text", {true, false}}, {"Heading", {false, true}}, {"Mine", {false, false}}, {"Quote", {false, true}}},
       [] {}},
      {"reverted to the template's",
       {entry(kIdDocumentStyles, "Quote"), button(kIdRevertStyle), ok},
       {{"Body Text", {true, false}}, {"Heading", {true, false}}, {"Mine", {false, false}}, {"Quote", {true, false}}},
       [] {
         // Its paragraph now uses the template's Quote.
         EXPECT_EQ(FirstParagraphStyle(), FindStyle("Quote"));
         EXPECT_EQ(Rec<StyleRecord>(FindStyle("Quote"))->size, 200);
       }},
      {"removed from the template",
       {entry(kIdTemplateStyles, "Heading"), button(kIdRemoveStyle), ok},
       {{"Body Text", {true, false}}, {"Mine", {false, false}}, {"Quote", {false, true}}},
       [&] {
         EXPECT_EQ(Template().find("Heading"), std::string::npos);
         EXPECT_TRUE(Shown("could affect other documents"));
       }},
      {"F5 pressed in the list, which Heading held",
       {entry(kIdDocumentStyles, "Mine"), [](HWND) { Tap(VK_F5); }, ok},
       Initial(),
       [] {
         EXPECT_EQ(KeyOf("Mine"), 5);
         EXPECT_NE(KeyOf("Heading"), 5);
         EXPECT_NE(KeyOf("Heading"), 0);
       }},
      {"F7 clicked",
       {entry(kIdDocumentStyles, "Mine"), button(kKeyRadioBase + 7), ok},
       Initial(),
       [] { EXPECT_EQ(KeyOf("Mine"), 7); }},
      {"F8 clicked for a template style",
       {entry(kIdTemplateStyles, "Heading"), button(kKeyRadioBase + 8), ok},
       Initial(),
       [&] {
         // The template's file holds the key: the reader gave it back.
         EXPECT_EQ(KeyOf("Heading"), 8);
         EXPECT_NE(Template(), templateBytes);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restore();
    ASSERT_EQ(Listed(), Initial());
    DefaultBox.MessageAnswer = kIdYes;
    Steps(c.steps);
    EXPECT_EQ(Command(kCmdChangeTemplate), 1);
    EXPECT_TRUE(dialogSteps.empty());
    dialogSteps.clear();
    EXPECT_EQ(Listed(), c.after);
    SaveAndReopen();
    EXPECT_EQ(Listed(), c.after);
    c.check();
  }
}


// << Move << and a key given, then Cancel: the document's styles byte for
// byte as they were, the template's file too, nothing left queued.
TEST_F(ManageStyles, CancelLeavesDocumentAndTemplate) {
  std::vector<BYTE> before = StyleBytes();
  bool moved = false;
  Steps({[](HWND d) { ClickEntry(d, kIdTemplateStyles, "Heading"); }, [](HWND d) { ClickOn(d, kIdMoveToDocument); },
         [&](HWND d) {
           moved = EntryOf(d, kIdDocumentStyles, "Heading") >= 0;
           ClickEntry(d, kIdDocumentStyles, "Mine");
         },
         [](HWND) { Tap(VK_F3); }, [](HWND d) { ClickOn(d, IDCANCEL); }});
  EXPECT_EQ(Command(kCmdChangeTemplate), 0);
  EXPECT_TRUE(moved);
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_EQ(StyleBytes(), before);
  EXPECT_EQ(Template(), templateBytes);
  EXPECT_FALSE(StyleOperationsQueued());
  EXPECT_FALSE(DocumentText.DocumentModified);
}

// What the template allows, as the controls show it when the dialog opens
// on the document's style Mine and after a click on the template's Heading,
// and whether F7 pressed then queues a key (for Heading, or for Mine while
// the template list cannot be used).
TEST_F(ManageStyles, ControlsFollowTheTemplatesState) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    bool moveToTemplate, templateList;     // with Mine selected
    bool moveToDocument, remove, keys;     // with Heading selected
    bool f7Queued;
    const char* message;
  };
  const Case cases[] = {
      {"writable version 4", [] {}, true, true, true, true, true, true, nullptr},
      {"version 3",
       [&] {
         std::string t = Template();
         t.replace(t.find("[ver]\r\n\t4"), 9, "[ver]\r\n\t3");
         std::ofstream(Host("STY/TEST.STY"), std::ios::binary | std::ios::trunc) << t;
       },
       false, true, true, false, false, false, "different version's format"},
      {"write-protected", [&] { chmod(Host("STY/TEST.STY").c_str(), 0444); }, false, true, true, false, false, false,
       nullptr},
      {"none, taken by the template change",
       [] {
         PushArgString("");
         ASSERT_EQ(RunCommandHandler(Startup.Instance, Frame.Window, kCmdSwitchTemplate, 0, 1), 1);
         ASSERT_FALSE(FindStyle("Heading"));
         ASSERT_TRUE(FindStyle("Mine"));
       },
       false, false, false, false, false, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restore();
    c.prepare();
    boxes.clear();
    struct {
      bool moveToTemplate = false, templateList = false, revertOfMine = true, moveToDocument = false, remove = false,
           keys = false;
      bool queued = false;
    } seen;
    Steps({[&](HWND d) {
             ClickEntry(d, kIdDocumentStyles, "Mine");
           },
           [&](HWND d) {
             seen.moveToTemplate = Enabled(d, kIdMoveToTemplate);
             seen.templateList = Enabled(d, kIdTemplateStyles);
             seen.revertOfMine = Enabled(d, kIdRevertStyle);
             if (seen.templateList) ClickEntry(d, kIdTemplateStyles, "Heading");
           },
           [&](HWND d) {
             if (seen.templateList) {
               seen.moveToDocument = Enabled(d, kIdMoveToDocument);
               seen.remove = Enabled(d, kIdRemoveStyle);
               seen.keys = Enabled(d, kKeyRadioBase + 7);
             }
             Tap(VK_F7);
           },
           [&](HWND d) {
             seen.queued = StyleOperationsQueued();
             ClickOn(d, IDCANCEL);
           }});
    EXPECT_EQ(Command(kCmdChangeTemplate), 0);
    EXPECT_TRUE(dialogSteps.empty());
    dialogSteps.clear();
    EXPECT_EQ(seen.moveToTemplate, c.moveToTemplate);
    EXPECT_EQ(seen.templateList, c.templateList);
    EXPECT_FALSE(seen.revertOfMine);
    EXPECT_EQ(seen.moveToDocument, c.moveToDocument);
    EXPECT_EQ(seen.remove, c.remove);
    EXPECT_EQ(seen.keys, c.keys);
    EXPECT_EQ(seen.queued, c.f7Queued);
    if (c.message) {
      EXPECT_TRUE(Shown(c.message));
    } else {
      EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
  }
}

// The template's rewrite failing while the dialog is open (the file made
// write-protected, the disk full): a message, Mine (moved into it) stays
// the document's, Heading (removed from it) stays the template's, the file
// is as it was, and the command tells the failure.
TEST_F(ManageStyles, AFailedRewriteLosesNoStyle) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    const char* message;
  };
  const WriteRawProc writes = WriteRawHook;
  const Case cases[] = {
      {"write-protected", [&] { chmod(Host("STY/TEST.STY").c_str(), 0444); }, "Cannot overwrite TEST.STY."},
      {"a full disk", [] { WriteRawHook = [](Stream*, const void*, std::size_t) -> std::size_t { return 0; }; },
       "Not enough room on that disk."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restore();
    DefaultBox.MessageAnswer = kIdYes;
    boxes.clear();
    Steps({[](HWND d) { ClickEntry(d, kIdDocumentStyles, "Mine"); }, [](HWND d) { ClickOn(d, kIdMoveToTemplate); },
           [](HWND d) { ClickEntry(d, kIdTemplateStyles, "Heading"); }, [](HWND d) { ClickOn(d, kIdRemoveStyle); },
           [&](HWND d) {
             c.fail();
             ClickOn(d, IDOK);
           }});
    EXPECT_EQ(Command(kCmdChangeTemplate), -2);
    WriteRawHook = writes;
    FieldIo.LastFileError = 0;
    EXPECT_TRUE(dialogSteps.empty());
    EXPECT_TRUE(Shown(c.message));
    EXPECT_EQ(Listed(), Initial());
    EXPECT_EQ(Template(), templateBytes);
    chmod(Host("STY/TEST.STY").c_str(), 0644);
    SaveAndReopen();
    EXPECT_EQ(Listed(), Initial());
  }
}

// A template that went missing, became a FIFO or was replaced by a crafted
// file: a clear message, the document's styles and the file as they were.
TEST_F(ManageStyles, BadTemplatesLeaveEveryStyle) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    LONG result;
    const char* message;
  };
  const std::string sty = Host("STY/TEST.STY");
  const Case cases[] = {
      {"missing", [&] { fs::remove(sty); }, 0, "Cannot open style template TEST.STY."},
      {"a FIFO",
       [&] {
         fs::remove(sty);
         ASSERT_EQ(mkfifo(sty.c_str(), 0644), 0);
       },
       0, "Cannot open style template TEST.STY."},
      {"not a document", [&] { std::ofstream(sty, std::ios::binary | std::ios::trunc) << "garbage\r\n"; }, -5,
       "Not a Velmorix document."},
      {"a broken style section",
       [&] { std::ofstream(sty, std::ios::binary | std::ios::trunc) << "[ver]\r\n\t4\r\n[tag]\r\n\tx\r\n"; }, -2,
       "This file cannot be opened."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restore();
    std::vector<BYTE> before = StyleBytes();
    c.prepare();
    std::string file = fs::is_regular_file(sty) ? Template() : std::string();
    boxes.clear();
    Steps({[](HWND d) { ClickEntry(d, kIdDocumentStyles, "Mine"); }, [](HWND d) { ClickOn(d, kIdMoveToTemplate); },
           [](HWND d) { ClickOn(d, IDOK); }});
    EXPECT_EQ(Command(kCmdChangeTemplate), c.result);
    dialogSteps.clear();
    EXPECT_TRUE(Shown(c.message));
    EXPECT_EQ(StyleBytes(), before);
    EXPECT_FALSE(StyleOperationsQueued());
    if (fs::is_regular_file(sty)) {
      EXPECT_EQ(Template(), file);
    }
    fs::remove(sty);
  }
}

// Another template chosen in the combo while a key change is queued: the
// question, the change applied to the old template first, the lists then
// the new template's, and OK leaves the document on it.
TEST_F(ManageStyles, AnotherTemplateTakesQueuedChangesFirst) {
  ASSERT_TRUE(Named("Letter", 0, 240));
  ASSERT_TRUE(WriteStyleSheet("C:\\STY\\OTHER.STY", false));
  Restore();
  DefaultBox.MessageAnswer = kIdOk;
  std::string okText, okAfter;
  bool listsOff = false, letterListed = false;
  Steps({[](HWND d) { ClickEntry(d, kIdDocumentStyles, "Mine"); }, [](HWND) { Tap(VK_F7); },
         [](HWND d) {
           SetFocus(GetDlgItem(d, kIdTemplateCombo));
           Tap(VK_UP);
         },
         [&](HWND d) {
           char text[32] = "";
           GetDlgItemText(d, IDOK, text, sizeof text);
           okText = text;
           listsOff = !Enabled(d, kIdDocumentStyles) && !Enabled(d, kIdTemplateStyles);
           ClickOn(d, IDOK);
         },
         [&](HWND d) {
           char text[32] = "";
           GetDlgItemText(d, IDOK, text, sizeof text);
           okAfter = text;
           letterListed = EntryOf(d, kIdTemplateStyles, "Letter") >= 0;
           ClickOn(d, IDOK);
         }});
  EXPECT_EQ(Command(kCmdChangeTemplate), 1);
  EXPECT_TRUE(dialogSteps.empty());
  EXPECT_EQ(okText, "Open Template");
  EXPECT_TRUE(listsOff);
  EXPECT_EQ(okAfter, "OK");
  EXPECT_TRUE(letterListed);
  EXPECT_TRUE(Shown("All changes made so far will be saved."));
  EXPECT_STREQ(Document.StyleSheetName, "OTHER.STY");
  EXPECT_EQ(KeyOf("Mine"), 7);
  SaveAndReopen();
  EXPECT_EQ(Listed(), (Styles{{"Body Text", {true, false}},
                              {"Heading", {true, false}},
                              {"Letter", {true, false}},
                              {"Mine", {false, true}},
                              {"Quote", {false, true}}}));
}

// 255 styles: every one listed, the last one moved to the template by the
// keys, and every style there after the document was read back.
TEST_F(ManageStyles, TwoHundredFiftyFiveStylesAreAllKept) {
  for (int i = 0; i < 251; ++i) ASSERT_TRUE(Named(("S" + std::to_string(1000 + i)).c_str(), 0, 240));
  ASSERT_EQ(Listed().size(), 255u);
  int documentEntries = 0, templateEntries = 0;
  std::string last;
  Steps({[](HWND d) { ClickEntry(d, kIdDocumentStyles, "Mine"); }, [](HWND) { Tap(VK_END); },
         [&](HWND d) {
           documentEntries = int(SendDlgItemMessage(d, kIdDocumentStyles, LB_GETCOUNT, 0, 0));
           templateEntries = int(SendDlgItemMessage(d, kIdTemplateStyles, LB_GETCOUNT, 0, 0));
           int at = int(SendDlgItemMessage(d, kIdDocumentStyles, LB_GETCURSEL, 0, 0));
           last = Entries(d, kIdDocumentStyles).at(std::size_t(at));
           ClickOn(d, kIdMoveToTemplate);
         },
         [](HWND d) { ClickOn(d, IDOK); }});
  EXPECT_EQ(Command(kCmdChangeTemplate), 1);
  EXPECT_EQ(documentEntries, 253);
  // Body Text, Heading and the grey duplicate of Quote.
  EXPECT_EQ(templateEntries, 3);
  EXPECT_EQ(last, "S1250");
  SaveAndReopen();
  Styles seen = Listed();
  EXPECT_EQ(seen.size(), 255u);
  EXPECT_EQ(seen["S1250"], (Seen{true, false}));
  EXPECT_EQ(seen["S1249"], (Seen{false, false}));
}

}  // namespace
