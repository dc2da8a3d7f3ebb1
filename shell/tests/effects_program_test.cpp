// The character effects and the alignment commands in the real program on
// the headless screen: Ctrl+B, Ctrl+I, Ctrl+U, Ctrl+L/C/R/J and the Text
// menu's items over a table of selections. After each step the text holds
// the bytes the engine's operations give, undo takes the step back and
// again forward, the menu checks what the selection has, and the document
// saved and opened again holds the same.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/attrcodes.h"
#include "engine/paragraphs.h"
#include "engine/pools.h"
#include "engine/selection.h"
#include "engine/streams.h"
#include "engine/undolevels.h"
#include "platform/menu.h"
#include "platform/print.h"
#include "printer_fixture.h"
#include "formatting_program.h"
#include "engine/codes.h"
#include "shell/argqueue.h"
#include "shell/editroute.h"
#include "shell/effectcmds.h"
#include "shell/filecmds.h"
#include "view/commandids.h"

namespace {

using Texts = std::vector<std::string>;

// Rows build on one another: a step starts from the document the row before it left, saved and
// opened again, so a change to one row's result changes what the later rows begin with.
struct Step {
  const char* what;
  // Offsets count bytes of the text as it stands before the step, codes included. The third row
  // ends at 14, its whole paragraph: 2 for the italic code, 6 for "alpha ", 2 for the bold code, 4
  // for "beta".
  int startParagraph, start, endParagraph, end;
  BYTE key;    // with Ctrl; 0: the command sent as the menu sends it
  WORD command;
  Texts after;
  std::vector<BYTE> alignment;  // of each paragraph after the step
  WORD checked;                 // a Text item the menu then checks (0 none)
};

class EffectsProgram : public FormattingProgram {
 protected:
  std::vector<RecordHandle> Paragraphs() { return MainTextChain(); }
  std::vector<BYTE> Alignments() {
    std::vector<BYTE> out;
    // Only the alignment bits are kept, so the other bits of the state cannot disturb the
    // comparison.
    for (RecordHandle h : Paragraphs()) out.push_back(BYTE(Snapshot(h).state & kParaAlignMask));
    return out;
  }
  // The check marks follow the popup's opening message, so that goes out before the state is read;
  // 3 is the Text popup's position in the bar.
  bool Checked(WORD item) {
    HMENU text = GetSubMenu(GetMenu(Frame.Window), 3);
    SendMessage(Frame.Window, WM_INITMENUPOPUP, WPARAM(text), 3);
    Pump();
    return GetMenuState(text, item, MF_BYCOMMAND) & MF_CHECKED;
  }
  // Hides the base's function of the same name, so the call inside has to name its class.
  void SaveAndOpenAgain() {
    // A name of its own each time: no question about replacing a file.
    FormattingProgram::SaveAndOpenAgain("FX" + std::to_string(saves++) + ".VLM");
    SetUndoDepth(4);
  }
  int saves = 0;
};

TEST_F(EffectsProgram, KeysAndTheTextMenuFormatTheSelectionUndoAndSave) {
  // Undo takes back the steps alone.
  Begin("alpha beta\rgamma delta\repsilon");
  ASSERT_EQ(MainTextTexts(), (Texts{"alpha beta", "gamma delta", "epsilon"}));
  // The rows write 0 for a paragraph that takes its style's alignment: the first Ctrl+J gives J,
  // the same key again gives 0.
  const BYTE J = kParaAlignJustified, C = kParaAlignCenter, R = kParaAlignRight, L = kParaAlignLeft;
  // An effect's closing code is its opening byte with the high bit set: 0x22 begins italic, 0xA2
  // ends it. Each paragraph carries its own codes, and an effect that reaches the paragraph's end
  // gets no closing one: italic over two paragraphs closes after "gamma" but not after "beta".
  const Step steps[] = {
      {"bold over a word", 0, 6, 0, 10, 'B', 0, {"alpha \x02!beta", "gamma delta", "epsilon"}, {0, 0, 0}, kCmdBold},
      {"italic over two paragraphs", 0, 0, 1, 5, 'I', 0,
       {"\x02\"alpha \x02!beta", "\x02\"gamma\x02\xa2 delta", "epsilon"}, {0, 0, 0}, kCmdItalic},
      {"italic again from before its code", 0, 0, 0, 14, 'I', 0,
       {"alpha \x02!beta", "\x02\"gamma\x02\xa2 delta", "epsilon"}, {0, 0, 0}, 0},
      {"italic again over italic text", 1, 2, 1, 7, 'I', 0, {"alpha \x02!beta", "gamma delta", "epsilon"}, {0, 0, 0},
       0},
      {"underline at a word's middle", 2, 2, 2, 5, 'U', 0,
       {"alpha \x02!beta", "gamma delta", "ep\x02#sil\x02\xa3on"}, {0, 0, 0}, kCmdUnderline},
      {"superscript from the menu", 1, 0, 1, 5, 0, kCmdSuperscript,
       {"alpha \x02!beta", "\x02&gamma\x02\xa6 delta", "ep\x02#sil\x02\xa3on"}, {0, 0, 0}, kCmdSuperscript},
      {"justify at the caret", 2, 3, 2, 3, 'J', 0,
       {"alpha \x02!beta", "\x02&gamma\x02\xa6 delta", "ep\x02#sil\x02\xa3on"}, {0, 0, J}, kCmdJustify},
      {"justify again: the style's", 2, 3, 2, 3, 'J', 0,
       {"alpha \x02!beta", "\x02&gamma\x02\xa6 delta", "ep\x02#sil\x02\xa3on"}, {0, 0, 0}, 0},
      {"center over two paragraphs", 0, 2, 1, 3, 'C', 0,
       {"alpha \x02!beta", "\x02&gamma\x02\xa6 delta", "ep\x02#sil\x02\xa3on"}, {C, C, 0}, kCmdAlignCenter},
      {"right", 1, 1, 1, 1, 'R', 0, {"alpha \x02!beta", "\x02&gamma\x02\xa6 delta", "ep\x02#sil\x02\xa3on"},
       {C, R, 0}, kCmdAlignRight},
      {"left", 0, 1, 0, 1, 'L', 0, {"alpha \x02!beta", "\x02&gamma\x02\xa6 delta", "ep\x02#sil\x02\xa3on"},
       {L, R, 0}, kCmdAlignLeft},
      {"Normal over everything", 0, 0, 2, 11, 0, kCmdNormalText, {"alpha beta", "gamma delta", "epsilon"}, {0, 0, 0},
       0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const Texts before = MainTextTexts();
    const std::vector<BYTE> alignedBefore = Alignments();
    // Handles are fetched anew each turn, since the turn before ended by opening the document
    // again.
    std::vector<RecordHandle> p = Paragraphs();
    TextPosition a{p[size_t(s.startParagraph)], WORD(s.start)}, b{p[size_t(s.endParagraph)], WORD(s.end)};
    SetCaret(b);
    SetSelection(a, b, b);
    if (s.key)
      CtrlKey(s.key);
    else
      Command(s.command);
    Pump();
    EXPECT_EQ(MainTextTexts(), s.after);
    EXPECT_EQ(Alignments(), s.alignment);
    if (s.checked) {
      p = Paragraphs();
      // The step may have put a code at the old start, so the start moves past it while the end
      // keeps its offset. In the first row 6 now holds the bold code and "beta" begins at 8; with
      // the end still at 10 the selection is "be", all of it bold.
      a = TextPosition{a.paragraph, CaretStopAtOrAfter(a.paragraph, a.offset)};
      SetSelection(a, b, b);
      EXPECT_TRUE(Checked(s.checked));
    }
    AltBackspace();
    EXPECT_EQ(MainTextTexts(), before) << "undone";
    EXPECT_EQ(Alignments(), alignedBefore) << "undone";
    // The second Alt+Backspace brings the step back instead of undoing an older one, which leaves
    // its result in place for the save and the next row.
    AltBackspace();
    EXPECT_EQ(MainTextTexts(), s.after) << "the undo undone";
    SaveAndOpenAgain();
    EXPECT_EQ(MainTextTexts(), s.after) << "saved and opened again";
    EXPECT_EQ(Alignments(), s.alignment) << "saved and opened again";
  }
}

TEST_F(EffectsProgram, OverstrikeTakesItsCharacterFromTheDialogAndAnEmptyFieldTakesItOff) {
  ASSERT_TRUE(Start(""));
  Pump();
  SetFocus(Frame.Window);
  SetUndoDepth(4);
  Type("strike out");
  FinishPendingEdits();
  auto select = [&](WORD from, WORD to) {
    RecordHandle h = DocumentText.MainTextHead;
    SetCaret({h, to});
    SetSelection({h, from}, {h, to}, {h, to});
  };
  // Queues the dialog's answer, so it has to be called before the command that opens the dialog.
  auto answer = [&](const char* field) {
    dialogSteps.push_back([field](HWND dialog) {
      SetDlgItemText(dialog, kIdOverstrikeChar, field);
      SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
  };
  select(7, 10);
  answer("x");
  EXPECT_EQ(Command(kCmdOverstrike), 1);
  // The code takes five bytes, 0x03, "O", "+", the character and a zero, so the paragraph grows
  // from 10 to 15. The length is given because the zero would otherwise end the string early.
  EXPECT_EQ(MainTextTexts(), (Texts{std::string("strike \x03O+x\0out", 15)}));
  select(7, 15);
  answer("");
  EXPECT_EQ(Command(kCmdOverstrike), 1);
  EXPECT_EQ(MainTextTexts(), (Texts{"strike out"}));
  // A pop that fails (the queue empty, or an item of another kind at its
  // head) changes nothing and leaves nothing queued.
  EXPECT_EQ(CmdOverstrike(Startup.Instance, Frame.Window, kCmdOverstrike, 0, 1), -2);
  PushArgLong(0x0400);
  PushArgInt(0x0400);
  EXPECT_EQ(CmdOverstrike(Startup.Instance, Frame.Window, kCmdOverstrike, 0, 1), -2);
  std::int16_t v = 0;
  // A pop also fails on an item of the other kind, so both kinds are tried to show that the queue
  // is empty.
  EXPECT_FALSE(PopArgInt(&v));
  std::int32_t l = 0;
  EXPECT_FALSE(PopArgLong(&l));
  EXPECT_EQ(MainTextTexts(), (Texts{"strike out"}));
}

TEST_F(EffectsProgram, APrintedParagraphMadeBoldAndItalicHasTheBoldAndItalicFacesWithTheWordsInOrder) {
  int status = 0;
  RunProgram({"sh", "-c", "command -v pdffonts >/dev/null && command -v pdftotext >/dev/null"}, status);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "poppler-utils missing";
  std::filesystem::create_directories(dir / "root" / "DOCS");
  std::filesystem::create_directories(dir / "root" / "OUT");
  UseProgramDirectoryOfItsOwn();
  // Written before the start, so that the program finds its default printer there; the port is a
  // file path, which is where the PDF is looked for below.
  std::ofstream((dir / "root" / "WINDOWS" / "WIN.INI").string())
      << "[windows]\ndevice=Printer One," << kPdfDriver << ",C:\\OUT\\FX.PDF\n[devices]\nPrinter One=" << kPdfDriver
      << ",C:\\OUT\\FX.PDF\n";
  ASSERT_TRUE(Start(""));
  Pump();
  SetFocus(Frame.Window);
  Type("plain words\rbold and italic words\rplain again");
  FinishPendingEdits();
  RecordHandle second = NextParagraph(DocumentText.MainTextHead);
  SetCaret({second, 21});
  SetSelection({second, 0}, {second, 21}, {second, 21});
  CtrlKey('B');
  Pump();
  // Bold has put two bytes in front of the 21 characters, so the end is read from the paragraph.
  SetSelection({second, 0}, {second, ParagraphLength(second)}, {second, 21});
  CtrlKey('I');
  Pump();
  ASSERT_EQ(MainTextTexts(), (Texts{"plain words", "\x02!\x02\"bold and italic words", "plain again"}));
  SaveAs("C:\\DOCS\\FACES.VLM");
  EndProgram();
  ASSERT_TRUE(Start("/p C:\\DOCS\\FACES.VLM"));
  // Pumps until the program has quit, at most 200 times, so a print that hangs fails the test
  // instead of blocking it.
  for (int i = 0; i < 200 && !Pump(); ++i) {
  }
  ASSERT_EQ(exitCode, 0);
  const std::string pdf = (dir / "root" / "OUT" / "FX.PDF").string();
  std::string fonts = RunProgram({"pdffonts", pdf}, status);
  // Both words must stand on one line of the font list, in either case of letters: a bold font and
  // a separate italic one do not pass. The search starts at the first line break, which leaves out
  // the heading; a null second word is not looked for.
  auto has = [&](const char* a, const char* b) {
    std::string lower;
    for (char c : fonts) lower += char(std::tolower(static_cast<unsigned char>(c)));
    std::size_t line = 0;
    while ((line = lower.find('\n', line)) != std::string::npos) {
      std::size_t end = lower.find('\n', line + 1);
      std::string l = lower.substr(line, end - line);
      if (l.find(a) != std::string::npos && (!b || l.find(b) != std::string::npos)) return true;
      line = end;
    }
    return false;
  };
  EXPECT_TRUE(has("bold", "italic")) << fonts;
  std::string text = RunProgram({"pdftotext", pdf, "-"}, status);
  std::string words;
  // Anything but letters and digits becomes a space and runs of spaces shrink to one, so line
  // breaks in the extracted text do not matter, only the order of the words.
  for (char c : text) words += std::isalnum(static_cast<unsigned char>(c)) ? c : ' ';
  std::string squeezed;
  for (char c : words)
    if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
  EXPECT_NE(squeezed.find("plain words bold and italic words plain again"), std::string::npos) << text;
}

}  // namespace
