// Cut, Copy and Paste in the real program on the headless screen, the
// commands given by their keys: what the clipboard holds afterwards (its
// plain text and the private blocks, byte for byte), what pasting makes of
// the text, of footnotes and notes and of frames, what undo gives back, and
// blocks another process put there, broken or crafted. The clipboard is a
// private one of each test (its own runtime directory).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "docfile/bodytext.h"
#include "docfile/docfile.h"
#include "docfile/fields.h"
#include "engine/changes.h"
#include "engine/clipcopy.h"
#include "engine/codes.h"
#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/framerecords.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "engine/typing.h"
#include "platform/clipboard.h"
#include "platform/display.h"
#include "platform/memory.h"
#include "program_fixture.h"
#include "shell/editroute.h"
#include "testsupport/scoped_env.h"
#include "typed_document.h"
#include "view/caret.h"
#include "view/navkeys.h"
#include "view/tabruler.h"

namespace {

namespace fs = std::filesystem;

// A literal's bytes, zeros inside included.
template <std::size_t N>
std::string Raw(const char (&s)[N]) {
  return std::string(s, N - 1);
}

class ClipboardProgram : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    fs::path run = dir / "run";
    fs::create_directories(run);
    ::chmod(run.c_str(), 0700);
    runtime.emplace("XDG_RUNTIME_DIR", run.c_str());
    DefaultBox.MessageAnswer = kIdOk;
  }
  void TearDown() override {
    Program::TearDown();
    runtime.reset();
  }
  // A document opened, or a new one, focused for keys.
  void Open(const std::string& tail) {
    ASSERT_TRUE(Start(tail));
    Pump();
    LoadWholeBody();
    SetFocus(Frame.Window);
  }
  void Key(BYTE vk, bool down) {
    InputKey(vk, down);
    Pump();
  }
  void WithKey(BYTE modifier, BYTE vk) {
    Key(modifier, true);
    Key(vk, true);
    Key(vk, false);
    Key(modifier, false);
  }
  void Copy() { WithKey(VK_CONTROL, VK_INSERT); }
  void Cut() { WithKey(VK_SHIFT, VK_DELETE); }
  void Paste() { WithKey(VK_SHIFT, VK_INSERT); }
  void Undo() {
    SendMessage(Frame.Window, WM_COMMAND, kCmdUndo, 0);
    Pump();
  }
  static RecordHandle Paragraph(int i) {
    std::vector<RecordHandle> chain = MainTextChain();
    return i >= 0 && i < int(chain.size()) ? chain[i] : kNoRecord;
  }
  // The selection from one place of the main text to another (paragraph
  // index, offset), the caret at its end.
  void Select(int pa, WORD oa, int pb, WORD ob) {
    TextPosition start{Paragraph(pa), oa}, end{Paragraph(pb), ob};
    SetCaret(end);
    SetSelection(start, end, end);
  }
  void CaretAt(int p, WORD o) { Select(p, o, p, o); }
  // The caret at a paragraph's start and on its line, as a click puts it:
  // the rulers follow it.
  void CaretOnLineOf(RecordHandle paragraph) {
    SetCaretAndCollapse({paragraph, 0});
    GoToCaretPage(true);
    LocateCaret();
    RecomputeCaretPosition();
    RefreshRulers(true);
  }
  // What the clipboard gives for a format, read as another program would.
  static std::string ClipboardBytes(UINT format) {
    if (!OpenClipboard(0)) return "<busy>";
    std::string out = "<none>";
    if (HANDLE h = GetClipboardData(format)) {
      const char* p = static_cast<const char*>(GlobalLock(h));
      out.assign(p, GlobalSize(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
  }
  // Bytes put on the clipboard by somebody else than the program.
  static void PutOnClipboard(UINT format, const std::string& bytes) {
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, DWORD(bytes.size()));
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    ASSERT_TRUE(SetClipboardData(format, h));
    CloseClipboard();
  }
  // The main text as the document writer puts it, footnotes and notes
  // written out with their texts.
  static std::string Body() {
    std::string out;
    MemoryTransfer transfer;
    transfer.out = &out;
    FieldIo.FieldMemory = &transfer;
    for (RecordHandle h : MainTextChain()) WriteParagraph(h, nullptr, 0, false);
    FieldIo.FieldMemory = nullptr;
    return out;
  }
  static int FootnoteCount() {
    int n = 0;
    for (HLOCAL f = Document.FootnoteList; f; f = Rec<FootnoteEntry>(f)->next) ++n;
    return n;
  }
  static int NoteCount() {
    int n = 0;
    for (HLOCAL f = Document.NoteList; f; f = Rec<NoteRecord>(f)->next) ++n;
    return n;
  }
  // The records the footnote codes of a paragraph name, in text order.
  static std::vector<HLOCAL> CodeRecords(RecordHandle h, BYTE letter) {
    std::vector<HLOCAL> out;
    std::string t = TextOf(h);
    const BYTE* b = reinterpret_cast<const BYTE*>(t.data());
    const WORD n = WORD(t.size());
    for (WORD a = 0; a < n; a = StepOverCode(b, a, WORD(n + 1)))
      if (b[a] == kFieldCode && a + 4 < n && b[a + 1] == letter) out.push_back(HLOCAL(b[a + 3] | b[a + 4] << 8));
    return out;
  }
  std::optional<testsupport::ScopedEnv> runtime;
};

// Copy puts plain text and the private block; the text ends with CR LF
// only when the copy ends at a paragraph's end. Paste puts it in at the
// caret and undo takes it out; Cut copies and deletes, and its paste
// brings the text back. Copying never marks the document changed.
TEST_F(ClipboardProgram, CopiedTextIsOnTheClipboardAsPlainTextAndPrivateBlockAndPastesBack) {
  Open("");
  InputText("one two three");
  Key(VK_RETURN, true);
  Key(VK_RETURN, false);
  InputText("four five");
  Pump();
  FinishPendingEdits();
  ASSERT_EQ(MainTextTexts(), (std::vector<std::string>{"one two three", "four five"}));
  MarkDocumentSaved();

  Select(0, 4, 1, 4);
  Copy();
  EXPECT_EQ(DocumentText.DocumentModified, 0);
  EXPECT_EQ(ClipboardBytes(CF_TEXT), std::string("two three\r\nfour\0", 16));
  std::string block = ClipboardBytes(Startup.TextFormat);
  ASSERT_GE(block.size(), 5u);
  EXPECT_EQ(block[0], 1);
  std::uint32_t length = 0;
  std::memcpy(&length, block.data() + 1, 4);
  EXPECT_EQ(length, block.size());
  EXPECT_NE(block.find("two three"), std::string::npos);

  CaretAt(1, 9);
  Paste();
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"one two three", "four fivetwo three", "four"}));
  Undo();
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"one two three", "four five"}));

  // Whole paragraphs: the plain text ends with CR LF.
  Select(0, 0, 1, 0);
  Copy();
  EXPECT_EQ(ClipboardBytes(CF_TEXT), std::string("one two three\r\n\0", 16));

  Select(0, 3, 0, 7);
  Cut();
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"one three", "four five"}));
  EXPECT_EQ(ClipboardBytes(CF_TEXT), std::string(" two\0", 5));
  CaretAt(0, 3);
  Paste();
  EXPECT_EQ(MainTextTexts(), (std::vector<std::string>{"one two three", "four five"}));
  // Nothing selected: Copy leaves the clipboard as it was.
  CaretAt(0, 2);
  Copy();
  EXPECT_EQ(ClipboardBytes(CF_TEXT), std::string(" two\0", 5));
  MarkDocumentSaved();
}

// Plain text from another program: CR LF ends a paragraph, CR CR LF is a
// soft end, other controls go, the last piece joins the text after the
// caret; a line longer than a paragraph holds is split, not wrapped; a
// block without its zero ends at its size.
TEST_F(ClipboardProgram, PlainTextFromAnotherProgramBecomesParagraphsAtTheCaret) {
  Open("");
  struct Case {
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {std::string("abc\r\ndef\0", 9), {"Xabc", "defY"}},
      {std::string("a\r\r\nb\r\nc\0", 9), {"Xab", "cY"}},
      {std::string("a\x01\nb\rc\tz\0", 9), {"Xabc\tzY"}},
      {std::string("abc\r\n\0", 6), {"Xabc", "Y"}},
      {"no zero", {"Xno zeroY"}},
      {std::string("ab\0cd", 5), {"XabY"}},
  };
  for (const Case& c : cases) {
    int last = int(MainTextChain().size()) - 1;
    if (last >= 0) {
      Select(0, 0, last, WORD(ParagraphLength(Paragraph(last)) - 1));
      Key(VK_DELETE, true);
      Key(VK_DELETE, false);
    }
    InputText("XY");
    Pump();
    FinishPendingEdits();
    PutOnClipboard(CF_TEXT, c.text);
    CaretAt(0, 1);
    Paste();
    EXPECT_EQ(MainTextTexts(), c.expected) << c.text;
  }
  // 70000 characters on one line: into an empty paragraph, two
  // paragraphs with every character; into "XabY" the first cannot be
  // joined: a message, and the text stays as it was.
  std::vector<std::string> texts = MainTextTexts();
  PutOnClipboard(CF_TEXT, std::string(70000, 'w') + '\0');
  CaretAt(0, 1);
  boxes.clear();
  Paste();
  EXPECT_EQ(MainTextTexts(), texts);
  EXPECT_FALSE(boxes.empty());
  Select(0, 0, 0, WORD(ParagraphLength(Paragraph(0)) - 1));
  Key(VK_DELETE, true);
  Key(VK_DELETE, false);
  CaretAt(0, 0);
  Paste();
  std::vector<std::string> split = MainTextTexts();
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0] + split[1], std::string(70000, 'w'));
  MarkDocumentSaved();
}

// A paragraph with a footnote and a note copied and pasted twice: each
// paste has records of its own in the document's lists, numbered by its
// place; undo gives the saved body back byte for byte, and closing frees
// every record once.
TEST_F(ClipboardProgram, FootnotesAndNotesPastedTwiceAreIndependentAndRenumbered) {
  Open(Sample("full.vlm"));
  RecordHandle foot = Paragraph(2);
  ASSERT_EQ(CodeRecords(foot, 'F').size(), 1u);
  ASSERT_EQ(FootnoteCount(), 1);
  HLOCAL original = Document.FootnoteList;
  int notes = NoteCount();
  std::string before = Body();

  Select(2, 0, 3, 0);
  Copy();
  // At the document's start: the pasted footnote comes first. Undo takes
  // it out again, and undoing the undo puts it back.
  CaretAt(0, 0);
  Paste();
  EXPECT_EQ(FootnoteCount(), 2);
  std::string once = Body();
  Undo();
  EXPECT_EQ(Body(), before);
  EXPECT_EQ(FootnoteCount(), 1);
  EXPECT_EQ(NoteCount(), notes);
  Undo();
  EXPECT_EQ(Body(), once);
  CaretAt(0, 0);
  Paste();
  ASSERT_EQ(FootnoteCount(), 3);
  EXPECT_EQ(NoteCount(), notes + 2);
  std::vector<HLOCAL> first = CodeRecords(Paragraph(0), 'F'), second = CodeRecords(Paragraph(1), 'F');
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(first[0], second[0]);
  EXPECT_NE(first[0], original);
  EXPECT_EQ(Document.FootnoteList, first[0]);
  EXPECT_EQ(GetFootnoteNumber(second[0]), 2);
  EXPECT_EQ(GetFootnoteNumber(original), 3);
  EXPECT_NE(Rec<FootnoteEntry>(first[0])->text, Rec<FootnoteEntry>(second[0])->text);
  EXPECT_EQ(TextOf(Rec<FootnoteEntry>(first[0])->text), TextOf(Rec<FootnoteEntry>(original)->text));
  std::vector<HLOCAL> firstNote = CodeRecords(Paragraph(0), 'N'), secondNote = CodeRecords(Paragraph(1), 'N');
  ASSERT_EQ(firstNote.size(), 1u);
  ASSERT_EQ(secondNote.size(), 1u);
  EXPECT_NE(firstNote[0], secondNote[0]);
  EXPECT_EQ(Rec<NoteRecord>(firstNote[0])->date, 123456789u);
  Undo();
  EXPECT_EQ(Body(), once);
  EXPECT_EQ(FootnoteCount(), 2);
  MarkDocumentSaved();
}

// Cut over a frame anchor asks once whether to go on; Cancel cuts and
// copies nothing and the clipboard keeps what it had. Copy drops the
// anchor without asking, and a page break's layout.
TEST_F(ClipboardProgram, CuttingAnAnchorAsksOnceAndCancelKeepsTheOldClipboard) {
  Open(Sample("full.vlm"));
  PutOnClipboard(CF_TEXT, std::string("old\0", 4));
  std::vector<std::string> texts = MainTextTexts();
  Select(1, 0, 2, 4);
  DefaultBox.MessageAnswer = 2;  // Cancel
  boxes.clear();
  Cut();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Shown("Some information you are cutting cannot be put in the clipboard"));
  EXPECT_EQ(MainTextTexts(), texts);
  EXPECT_EQ(ClipboardBytes(CF_TEXT), std::string("old\0", 4));

  boxes.clear();
  Copy();
  EXPECT_TRUE(boxes.empty());
  std::string copied = ClipboardBytes(Startup.TextFormat);
  EXPECT_EQ(copied.find("<:A"), std::string::npos);
  EXPECT_NE(copied.find("anchor"), std::string::npos);
  // Page breaks travel without the page layout they name.
  ASSERT_NE(TextOf(Paragraph(4)).find("new layout"), std::string::npos);
  Select(4, 0, 5, 0);
  Copy();
  copied = ClipboardBytes(Startup.TextFormat);
  EXPECT_NE(copied.find("new layout"), std::string::npos);
  EXPECT_NE(copied.find("<:p"), std::string::npos);
  EXPECT_EQ(copied.find("Landscape"), std::string::npos) << copied;
  DefaultBox.MessageAnswer = kIdOk;
  MarkDocumentSaved();
}

// Blocks of the private formats that another process put there, broken
// or crafted: nothing is pasted from what cannot be read, a clear message
// where the text was unreadable, the document stays as it was.
TEST_F(ClipboardProgram, BrokenOrCraftedPrivateBlocksPasteNothingAndLeaveTheDocumentWhole) {
  Open("");
  InputText("keep");
  Pump();
  FinishPendingEdits();
  auto block = [](BYTE kind, DWORD length, const std::string& body) {
    std::string b(1, char(kind));
    for (int i = 0; i < 4; ++i) b += char(BYTE(length >> (8 * i)));
    return b + body;
  };
  struct Case {
    const char* what;
    bool frames;
    std::string bytes;
    std::vector<std::string> expected;
  } cases[] = {
      {"shorter than its header", false, std::string("\x01\x05", 2), {"keep"}},
      {"length below its header", false, block(1, 2, "x\r\n\r\n"), {"keep"}},
      {"unknown kind", false, block(9, 12, "x\r\n\r\n"), {"keep"}},
      {"claims 50 MB", false, block(1, 50u << 20, "big\r\n>\r\n"), {"bigkeep"}},
      {"cut inside a paragraph", false, block(1, 9, "cut\r\n>\r\n"), {"cut", "keep"}},
      {"a footnote inside a footnote", false,
       block(1, 0, "a<:F\r\n@Footnote@in<:F\r\nnested\r\n\r\n>\r\n\r\n>\r\n b\r\n\r\n"), {}},
      {"frames of an unknown version", true, Raw("\x07\x09\x10\x00\x00\x00[frm]\r\n"), {"keep"}},
      {"frames cut short", true, Raw("\x07\x04\x20\x00\x00\x00[frm]\r\n\t1\r\n"), {"keep"}},
  };
  for (Case& c : cases) {
    // A length of 0 stands for the block's own.
    if (c.bytes.size() > 5 && c.bytes[0] == 1 && c.bytes.compare(1, 4, std::string(4, '\0')) == 0) {
      DWORD n = DWORD(c.bytes.size());
      for (int i = 0; i < 4; ++i) c.bytes[1 + i] = char(BYTE(n >> (8 * i)));
    }
    int footnotes = FootnoteCount();
    int frames = 0;
    for (HLOCAL f = Document.PageFrames; f; f = Rec<FrameRecord>(f)->next) ++frames;
    std::vector<std::string> before = MainTextTexts();
    PutOnClipboard(c.frames ? Startup.FrameFormat : Startup.TextFormat, c.bytes);
    CaretAt(0, 0);
    boxes.clear();
    Paste();
    if (c.expected.empty()) {
      // Only the outer footnote is kept, with its own record.
      EXPECT_EQ(FootnoteCount(), footnotes + 1) << c.what;
      std::string t = TextOf(Paragraph(0));
      EXPECT_EQ(t.substr(0, 1), "a") << c.what;
      EXPECT_EQ(CodeRecords(Paragraph(0), 'F').size(), 1u) << c.what;
      EXPECT_EQ(TextOf(Rec<FootnoteEntry>(Document.FootnoteList)->text), "in") << c.what;
      Undo();
      EXPECT_EQ(MainTextTexts(), before) << c.what;
      EXPECT_EQ(FootnoteCount(), footnotes) << c.what;
      continue;
    }
    EXPECT_EQ(MainTextTexts(), c.expected) << c.what;
    int framesNow = 0;
    for (HLOCAL f = Document.PageFrames; f; f = Rec<FrameRecord>(f)->next) ++framesNow;
    EXPECT_EQ(framesNow, frames) << c.what;
    if (c.expected != before) Undo();
    EXPECT_EQ(MainTextTexts(), before) << c.what;
  }
  MarkDocumentSaved();
}

// Frames copied and pasted twice: two frames of their own on the shown
// page; undo takes the last one away.
TEST_F(ClipboardProgram, CopiedFramesPasteAsNewFramesOnTheShownPage) {
  Open(Sample("full.vlm"));
  int frames = 0;
  for (HLOCAL f = Document.PageFrames; f; f = Rec<FrameRecord>(f)->next) ++frames;
  HLOCAL frame = 0;
  for (HLOCAL f = Document.PageFrames; f && !frame; f = Rec<FrameRecord>(f)->next)
    if (!(Rec<FrameRecord>(f)->flags & kFramePictureObject)) frame = f;
  ASSERT_TRUE(frame);
  SelectFrame(frame);
  Copy();
  EXPECT_EQ(Edit.HeldClipboardKind, kHoldFrames);
  std::string block = ClipboardBytes(Startup.FrameFormat);
  ASSERT_GE(block.size(), 6u);
  EXPECT_EQ(block[0], 7);
  EXPECT_EQ(block[1], 4);
  EXPECT_NE(block.find("[frm]"), std::string::npos);
  Paste();
  Paste();
  // Each pasted frame has a text of its own.
  int now = 0;
  std::vector<RecordHandle> texts;
  for (HLOCAL f = Document.PageFrames; f; f = Rec<FrameRecord>(f)->next) {
    ++now;
    RecordHandle t = Rec<FrameRecord>(f)->text;
    if (t == kNoRecord) continue;
    EXPECT_EQ(std::count(texts.begin(), texts.end(), t), 0);
    texts.push_back(t);
  }
  EXPECT_EQ(now, frames + 2);
  Undo();
  now = 0;
  for (HLOCAL f = Document.PageFrames; f; f = Rec<FrameRecord>(f)->next) ++now;
  EXPECT_EQ(now, frames + 1);
  MarkDocumentSaved();
}

// The tab ruler under edit copied: a block of one paragraph holding the
// ruler code; pasted, it becomes the caret paragraph's ruler. Cut takes
// the ruler out of its paragraph, and undo puts it back.
TEST_F(ClipboardProgram, TheEditedTabRulerIsCopiedPastedAndCut) {
  Open(Sample("full.vlm"));
  int ruled = -1;
  for (int i = 0; i < int(MainTextChain().size()) && ruled < 0; ++i)
    if (FindRulerCode(Paragraph(i)) != kNoOffset) ruled = i;
  ASSERT_GE(ruled, 0);
  ASSERT_EQ(FindRulerCode(Paragraph(0)), kNoOffset);
  CaretOnLineOf(Paragraph(ruled));
  ASSERT_TRUE(StartRulerEdit());
  Copy();
  EXPECT_EQ(Edit.HeldClipboardKind, kHoldTabRuler);
  std::string block = ClipboardBytes(Startup.TabRulerFormat);
  ASSERT_GE(block.size(), 5u);
  EXPECT_EQ(block[0], 3);
  EXPECT_NE(block.find("<:R"), std::string::npos);
  EXPECT_EQ(ClipboardBytes(CF_TEXT), "<none>");

  CaretAt(0, 0);
  Paste();
  EXPECT_NE(FindRulerCode(Paragraph(0)), kNoOffset);
  Undo();
  EXPECT_EQ(FindRulerCode(Paragraph(0)), kNoOffset);

  std::string before = TextOf(Paragraph(ruled));
  CaretOnLineOf(Paragraph(ruled));
  ASSERT_TRUE(StartRulerEdit());
  Cut();
  EXPECT_EQ(FindRulerCode(Paragraph(ruled)), kNoOffset);
  Undo();
  EXPECT_EQ(TextOf(Paragraph(ruled)), before);
  MarkDocumentSaved();
}

// A second instance started to mail (/m) pastes what this one copied
// (rendered across the processes while this one runs its queue) and saves
// it into the file it names, footnote and all.
TEST_F(ClipboardProgram, TheMailInstancePastesWhatAnotherInstanceCopied) {
  // The new document of the second instance takes its template from here.
  std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string(), std::ios::app) << "[Velmora]\nstypath=C:\\DOCS\n";
  Sample("full.sty");
  Open(Sample("full.vlm"));
  fs::copy_file(dir / "root" / "DOCS" / "full.sty", dir / "root" / "DOCS" / "default.sty");
  Select(2, 0, 3, 0);
  Copy();
  fs::path mail = dir / "root" / "DOCS" / "MAIL.VLM";
  std::ofstream(mail.string()).close();
  std::string program = std::string(VLM_PROGRAM_DIR) + "/velmora";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("VELMORA_DISPLAY", "headless", 1);
    execl(program.c_str(), "velmora", "/l", "/mC:\\DOCS\\MAIL.VLM", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  for (int i = 0;; ++i) {
    Pump();
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    ASSERT_GE(done, 0);
    // A box nobody answers would keep it for ever.
    if (i == 15000) kill(pid, SIGKILL);
    usleep(2000);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string saved = testsupport::ReadHostFile(mail.string());
  std::string body = saved.substr(std::min(saved.find("[edoc]"), saved.size()));
  EXPECT_NE(body.find("foot<:F"), std::string::npos) << body;
  EXPECT_NE(body.find("the footnote"), std::string::npos) << body;
  EXPECT_NE(body.find("and note<:N123456789"), std::string::npos) << body;
  MarkDocumentSaved();
}

}  // namespace
