// The editing primitives on paragraph chains: walking streams, inserting,
// splitting, joining and deleting text and ranges with their codes kept
// balanced, what an edit leaves selected, and the names of styles that go.
#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine/ddelinks.h"
#include "engine_fixture.h"
#include "platform/atoms.h"
#include "platform/strings.h"

using Streams = EditorTest;
using Editing = EditorTest;
using Tracking = EditorTest;
using StyleAtoms = EditorTest;

using Paras = std::vector<std::string>;

namespace {
// An attribute code is two bytes, a 2 and then the attribute's byte; the off-code has the same
// byte with its top bit set, 0x21 against 0xA1 for bold. Offsets in these tests count both bytes.
const std::string kBoldOn = "\x02!", kBoldOff = "\x02\xa1";
const std::string kItalicOn = "\x02\"", kItalicOff = "\x02\xa2";

// A style of that name, made like the default one.
HLOCAL MakeStyle(const char* name) {
  HLOCAL h = NearAlloc(sizeof(StyleRecord));
  *Rec<StyleRecord>(h) = *Rec<StyleRecord>(DefaultStyle());
  // At most 13 characters and the terminator are copied; a longer name is cut short.
  lstrcpyn(Rec<StyleRecord>(h)->name, name, 14);
  // The structure copy brought the default style's own link and function key along. Both are
  // cleared so that the new record neither points into the list before AddStyle links it nor
  // claims the same key.
  Rec<StyleRecord>(h)->next = 0;
  Rec<StyleRecord>(h)->functionKey = 0;
  return AddStyle(h);
}

// Takes the literal as an array so that zero bytes inside it survive; N - 1 drops only the
// terminator the compiler adds. B("\x04R\x02\0xy") gives 6 bytes, where a plain conversion from
// const char* would stop after 3.
template <size_t N>
std::string B(const char (&s)[N]) {
  return std::string(s, N - 1);
}
}  // namespace

// The order within one chain whichever walk ends first: from the head,
// from either paragraph, or at the chain's end; also for a chain that is
// not the stream's.
TEST_F(Streams, TheOrderOfTwoParagraphsOfOneChain) {
  std::vector<std::string> texts(9, "p");
  Build(texts);
  auto chain = Chain();
  // The pairs cover neighbours, both ends and the middle of the nine paragraphs. {5, 5} checks
  // that a paragraph does not precede itself, since x < y and y < x are then both false.
  const std::pair<int, int> pairs[] = {{0, 1}, {0, 8}, {1, 7}, {3, 4}, {4, 5}, {7, 8}, {2, 6}, {5, 5}};
  for (auto [x, y] : pairs) {
    SCOPED_TRACE(std::to_string(x) + " " + std::to_string(y));
    EXPECT_EQ(ParagraphPrecedesInChain(chain[size_t(x)], chain[size_t(y)]), x < y);
    EXPECT_EQ(ParagraphPrecedesInChain(chain[size_t(y)], chain[size_t(x)]), y < x);
    EXPECT_EQ(ParagraphPrecedesInChain(chain[size_t(x)], chain[size_t(y)]), ParagraphPrecedes(chain[size_t(x)], chain[size_t(y)]));
  }
  EXPECT_FALSE(ParagraphPrecedesInChain(chain[0], kNoRecord));
  // Another chain: the stream's head walk never meets it.
  RecordHandle head = DocumentText.MainTextHead;
  // Only the head is let go: the nine paragraphs stay alive under the saved handle while Build
  // makes a second chain.
  DocumentText.MainTextHead = kNoRecord;
  Build({"q", "r", "s", "t"});
  auto other = Chain();
  // With the first chain as the stream again, the four paragraphs of the other one can be ordered
  // only by walking from the paragraphs themselves.
  DocumentText.MainTextHead = head;
  EXPECT_TRUE(ParagraphPrecedesInChain(other[1], other[3]));
  EXPECT_FALSE(ParagraphPrecedesInChain(other[2], other[0]));
  DestroyParagraphChain(other[0], false);
  // Build left the caret and the selection in the chain just destroyed. They go back to the living
  // head before TearDown ends the edit and closes the document.
  Selection.CaretParagraph = head;
  Selection.CaretOffset = 0;
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {head, 0};
}

TEST_F(Streams, WalkingAndOffsets) {
  Build({"one", "two", "three"});
  auto chain = Chain();
  EXPECT_EQ(NextParagraph(kNoRecord), chain[0]);
  EXPECT_EQ(PrevParagraph(chain[0]), kNoRecord);
  EXPECT_EQ(PrevParagraph(chain[2]), chain[1]);
  EXPECT_TRUE(ParagraphPrecedes(chain[0], chain[2]));
  EXPECT_FALSE(ParagraphPrecedes(chain[2], chain[1]));
  // Each paragraph counts with its terminator, so "one", "two" and "three" make 4 + 4 + 6 = 14.
  EXPECT_EQ(ChainLength(chain[0]), 4u + 4u + 6u);
  DWORD start = 99;
  EXPECT_EQ(FindParagraphAtOffset(chain[0], 0, &start), chain[0]);
  // An offset on the border belongs to the paragraph before it: 4 is still the first one, starting
  // at 0, and 5 is the second, starting at 4. Past the total of 14 there is no paragraph.
  EXPECT_EQ(FindParagraphAtOffset(chain[0], 4, &start), chain[0]);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(FindParagraphAtOffset(chain[0], 5, &start), chain[1]);
  EXPECT_EQ(start, 4u);
  EXPECT_EQ(FindParagraphAtOffset(chain[0], 15, &start), kNoRecord);
  // The predecessor is found off its own page too.
  std::vector<std::string> many(300, "p");
  Build(many);
  chain = Chain();
  EXPECT_EQ(PrevParagraph(chain[200]), chain[199]);
  EXPECT_EQ(PrevParagraph(chain[128]), chain[127]);
}

TEST_F(Editing, InsertAndDeleteText) {
  Build({"hello"});
  RecordHandle p = DocumentText.MainTextHead;
  // An offset beyond the text is pulled back to the terminator, so 99 appends to "hello".
  EXPECT_TRUE(InsertText(p, 99, reinterpret_cast<const BYTE*>("!!"), 2, kKindText, true, true, true));
  EXPECT_EQ(TextOf(p), "hello!!");
  // The end offset is exclusive: 1 to 3 takes the "e" and the first "l".
  DeleteText(p, 1, 3, kKindText, true, true, true);
  EXPECT_EQ(TextOf(p), "hlo!!");
  // The terminator cannot be deleted.
  DeleteText(p, 3, 50, kKindText, true, true, true);
  EXPECT_EQ(TextOf(p), "hlo");
  // The modified mark holds a 1 in each of its two bytes, so comparing it with a plain 1 would
  // fail.
  EXPECT_EQ(DocumentText.DocumentModified, 0x0101);
}

TEST_F(Editing, OverlongParagraphIsRefused) {
  // With its terminator this text is exactly kMaxParagraphLength long, so a single byte more is
  // too much.
  Build({std::string(kMaxParagraphLength - 1, 'x')});
  // Starts the count of reports afresh, so that the count below belongs to the refused insertion
  // alone.
  ReportsSince();
  EXPECT_FALSE(InsertText(DocumentText.MainTextHead, 0, reinterpret_cast<const BYTE*>("y"), 1, kKindText, true,
                          true, true));
  EXPECT_EQ(ParagraphLength(DocumentText.MainTextHead), kMaxParagraphLength);
  EXPECT_EQ(RecordedReports.Count, 1);
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kParagraphTooLong);
}

TEST_F(Editing, SplitKeepsTheLookOnBothSides) {
  Build({"ab" + kBoldOn + kItalicOn + "cd"});
  // "ab" takes offsets 0 and 1, the two codes 2 to 5 and "c" 6, so 7 splits before "d". The second
  // paragraph repeats the codes in force there; the first gets no off-codes at its end.
  RecordHandle q = SplitParagraph(DocumentText.MainTextHead, 7, true, true);
  ASSERT_NE(q, kNoRecord);
  EXPECT_EQ(Texts(), (Paras{"ab" + kBoldOn + kItalicOn + "c", kBoldOn + kItalicOn + "d"}));
  // At offset 0 the first paragraph is left empty with the same style.
  Build({"xy"});
  RecordHandle first = DocumentText.MainTextHead;
  SplitParagraph(first, 0, true, true);
  EXPECT_EQ(Texts(), (Paras{"", "xy"}));
  EXPECT_EQ(Snapshot(Chain()[1]).style, Snapshot(first).style);
  // At the terminator the second paragraph holds only the codes in force.
  Build({kBoldOn + "z"});
  SplitParagraph(DocumentText.MainTextHead, 3, true, true);
  EXPECT_EQ(Texts(), (Paras{kBoldOn + "z", kBoldOn}));
}

TEST_F(Editing, JoinClosesTheCodesOfTheFirst) {
  Build({"a" + kBoldOn + "b", "c"});
  auto chain = Chain();
  // The answer is where the second paragraph's text begins in the joined one: "a" at 0, bold on at
  // 1, "b" at 3, bold off at 4, and so "c" at 6. Without the added off-code "c" would turn bold.
  WORD at = JoinParagraphs(chain[0], chain[1], true, true);
  EXPECT_EQ(Texts(), (Paras{"a" + kBoldOn + "b" + kBoldOff + "c"}));
  EXPECT_EQ(at, 6);
  EXPECT_FALSE(IsLiveParagraph(chain[1]));
}

TEST_F(Editing, JoinOfEmptyFirstTakesTheSecondsStyle) {
  HLOCAL other = MakeStyle("Heading");
  // Both runs give the second paragraph the other style; only an empty first paragraph may take it
  // over, one with text keeps its own.
  for (bool emptyFirst : {true, false}) {
    Build({emptyFirst ? "" : "a", "b"});
    auto chain = Chain();
    ParagraphRecord* p = LockParagraph(chain[1]);
    p->style = other;
    UnlockParagraph(chain[1], true);
    JoinParagraphs(chain[0], chain[1], true, true);
    EXPECT_EQ(Snapshot(chain[0]).style == other, emptyFirst);
  }
}

// The off-codes that the join adds count against the paragraph limit; a
// join that would pass it does nothing at all.
TEST_F(Editing, JoinCountsItsCodesAgainstTheLimit) {
  std::string a = kBoldOn + kItalicOn + std::string(0x8000, 'a');
  // Joined, the two texts need two off-codes of 2 bytes each and one terminator. The length of b
  // is chosen so that the sum is kMaxParagraphLength + 2: without the codes the join would fit,
  // with them it is two bytes too long.
  std::string b(kMaxParagraphLength - 1 - a.size() - 2, 'b');
  Build({a, b});
  auto chain = Chain();
  ReportsSince();
  // A refused join answers with the caret's offset instead of a joining point, so the return value
  // alone does not tell failure from success.
  EXPECT_EQ(JoinParagraphs(chain[0], chain[1], true, true), Selection.CaretOffset);
  EXPECT_EQ(RecordedReports.Count, 1);
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kParagraphTooLong);
  EXPECT_EQ(Texts(), (Paras{a, b}));
  // Two bytes fewer and it fits exactly.
  DeleteText(chain[1], 0, 2, kKindText, true, true, true);
  JoinParagraphs(chain[0], chain[1], true, true);
  EXPECT_EQ(ParagraphLength(DocumentText.MainTextHead), kMaxParagraphLength);
}

TEST_F(Editing, RangeDeletionAcrossParagraphs) {
  // sp and ep are places in the chain, so and eo offsets within those paragraphs, the end
  // exclusive. An end offset equal to the text length leaves the terminator out; one more takes it
  // in, as 5 does for "efgh", and the paragraph's end goes too.
  struct Case {
    Paras before;
    int sp;
    WORD so;
    int ep;
    WORD eo;
    Paras after;
  } cases[] = {
      // middle to middle joins the remainders
      {{"abcd", "efgh", "ij"}, 0, 2, 1, 2, {"abgh", "ij"}},
      // offset 0 to the end of the next removes both
      {{"abcd", "efgh", "ij"}, 0, 0, 1, 5, {"ij"}},
      // middle through the whole next, its end included: joined with the
      // one after the range
      {{"abcd", "efgh", "ij"}, 0, 2, 1, 5, {"abij"}},
      // inside one paragraph
      {{"abcd"}, 0, 1, 0, 3, {"ad"}},
      // one paragraph with its end
      {{"abcd", "ef"}, 0, 2, 0, 5, {"abef"}},
      // everything: one empty paragraph stays
      {{"abcd", "ef"}, 0, 0, 1, 2, {""}},
      {{"abcd", "ef", "gh"}, 0, 3, 2, 1, {"abch"}},
  };
  for (const Case& c : cases) {
    Build(c.before);
    auto chain = Chain();
    ASSERT_TRUE(DeleteRange(chain[c.sp], c.so, chain[c.ep], c.eo));
    // Closes the tracked edit while its paragraphs are still the stream's, before the next case
    // builds a new chain.
    EndEdit(0);
    EXPECT_EQ(Texts(), c.after) << c.before[0] << " " << c.so << ".." << c.eo;
  }
}

TEST_F(Editing, RangeDeletionKeepsTheLookOfTheRest) {
  // The offsets are "a" 0, bold on 1, "b" 3, "c" 4, bold off 5 and "d" 7. The range from 4 to 7
  // therefore holds the off-code as well as "c", and dropping it unreplaced would make "d" bold.
  Build({"a" + kBoldOn + "bc" + kBoldOff + "d"});
  RecordHandle p = DocumentText.MainTextHead;
  // From inside the bold text to beyond it: what follows stays plain,
  // what comes before keeps its bold.
  ASSERT_TRUE(DeleteRange(p, 4, p, 7));
  std::string text = TextOf(p);
  // Rendered: a, b in bold, d plain.
  WORD mask = 0;
  std::string shown;
  // Compares the look instead of the bytes, so the test does not depend on where the balancing
  // codes end up. A 2 makes the loop take the next byte as an attribute and toggle the mask; any
  // other character is written with B or - behind it for its state.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == 2) {
      ApplyAttributeToggle(BYTE(text[++i]), &mask);
      continue;
    }
    shown += text[i];
    shown += (mask & 0x0004) ? 'B' : '-';
  }
  EXPECT_EQ(shown, "a-bBd-");
}

TEST_F(Editing, ObjectsInTheRangeAreAskedForOnce) {
  Build({"a", "b", "c"});
  auto chain = Chain();
  RecordHandle noteText = MakeParagraph("note");
  for (int i = 0; i < 2; ++i) {
    AppendFootnote(MakeParagraph("fn"));
    // AppendFootnote's result is not used here; the new entry is found as the last of the list.
    HLOCAL f = Document.FootnoteList;
    while (Rec<FootnoteEntry>(f)->next) f = Rec<FootnoteEntry>(f)->next;
    // An object code is five bytes: 3, a letter for the kind, 0, and the object's handle with the
    // low byte first. This is how the text and the list entry are tied together.
    BYTE code[5] = {3, 'F', 0, BYTE(f & 0xFF), BYTE(f >> 8)};
    InsertText(chain[i], 0, code, 5, kKindFootnote, false, false, false);
    UpdateSpecialCodeFlag(chain[i]);
  }
  HLOCAL note = AppendNote(noteText, 0);
  BYTE code[5] = {3, 'N', 0, BYTE(note & 0xFF), BYTE(note >> 8)};
  InsertText(chain[1], 0, code, 5, kKindNote, false, false, false);
  UpdateSpecialCodeFlag(chain[1]);
  // With No as the answer the deletion stops at its first question: the note is not asked about,
  // and all three paragraphs stay.
  RecordedReports.Answer = false;
  ReportsSince();
  EXPECT_FALSE(DeleteRange(chain[0], 0, chain[2], 1));
  EXPECT_EQ(RecordedReports.Count, 1);
  EXPECT_EQ(RecordedReports.LastQuestion, EngineQuestion::kDeleteFootnote);
  EXPECT_EQ(Chain().size(), 3u);
  RecordedReports.Answer = true;
  ReportsSince();
  // The range ends before the terminator of "c", so one empty paragraph is left. Two footnotes and
  // one note lie in it, yet there are two questions, one for each kind.
  EXPECT_TRUE(DeleteRange(chain[0], 0, chain[2], 1));
  EXPECT_EQ(RecordedReports.Count, 2);  // the footnotes once, the note once
  EXPECT_EQ(RecordedReports.LastQuestion, EngineQuestion::kDeleteAnnotation);
  EXPECT_EQ(Document.FootnoteList, 0);
  EXPECT_EQ(Document.NoteList, 0);
  EXPECT_EQ(Texts(), (Paras{""}));
}

TEST_F(Editing, RulerOfARemovedParagraphStays) {
  std::string ruler = B("\x04R\x02\0xy");
  Build({ruler + "a", "bcd"});
  auto chain = Chain();
  // The ruler's six bytes lie inside the range too, but only "a", the paragraph end and "b" go;
  // the ruler ends up in front of "cd".
  ASSERT_TRUE(DeleteRange(chain[0], 0, chain[1], 1));
  EndEdit(0);
  EXPECT_EQ(Texts(), (Paras{ruler + "cd"}));
  EXPECT_TRUE(Snapshot(DocumentText.MainTextHead).flags & kParaSpecialCodes);
}

TEST_F(Tracking, InsertedCodesAreSelectedAfterTheEdit) {
  Build({"abcdef"});
  RecordHandle p = DocumentText.MainTextHead;
  Selection.SelectionStart = {p, 1};
  Selection.SelectionEnd = Selection.SelectionMovingEnd = {p, 4};
  Edit.FormatInProgress = true;
  // The code at the end goes in first: inserting at 1 beforehand would have moved the end from 4
  // to 6.
  InsertText(p, 4, reinterpret_cast<const BYTE*>(kBoldOff.data()), 2, kKindCodes, true, true, true);
  InsertText(p, 1, reinterpret_cast<const BYTE*>(kBoldOn.data()), 2, kKindCodes, true, true, true);
  Edit.FormatInProgress = false;
  EndEdit(0);
  EXPECT_EQ(Selection.SelectionStart.paragraph, p);
  // The text is now "a", bold on at 1, "bcd" from 3 to 5, bold off at 6 and "ef" from 8. The
  // selection begins behind the on-code and ends behind the off-code, with the caret at its end.
  EXPECT_EQ(Selection.SelectionStart.offset, 3);
  EXPECT_EQ(Selection.SelectionEnd.offset, 8);
  EXPECT_EQ(Selection.CaretOffset, 8);
}

TEST_F(Tracking, TypedTextIsSelectedUnlessTheEditWasMixed) {
  Build({"abcdef"});
  RecordHandle p = DocumentText.MainTextHead;
  InsertText(p, 2, reinterpret_cast<const BYTE*>("XY"), 2, kKindText, true, true, true);
  EndEdit(0);
  EXPECT_EQ(Selection.SelectionStart.offset, 2);
  EXPECT_EQ(Selection.SelectionEnd.offset, 4);
  // Insertions and deletions in turn leave no single stretch of new text to select, so the
  // selection closes to a point. The test leaves open where that point is.
  for (int i = 0; i < 2; ++i) {
    InsertText(p, 0, reinterpret_cast<const BYTE*>("Z"), 1, kKindText, true, true, true);
    DeleteText(p, 3, 4, kKindText, true, true, true);
  }
  EndEdit(0);
  EXPECT_EQ(Selection.SelectionStart.offset, Selection.SelectionEnd.offset);
  EXPECT_EQ(Selection.SelectionStart.paragraph, Selection.SelectionEnd.paragraph);
}

TEST_F(Tracking, DeletionFromTheHeadPutsTheCaretOnTheNewHead) {
  Build({"ab", "cd", kBoldOn + "ef"});
  auto chain = Chain();
  // Offset 3 takes in the terminator of "cd", so both paragraphs go whole and the third becomes
  // the head.
  ASSERT_TRUE(DeleteRange(chain[0], 0, chain[1], 3));
  EndEdit(0);
  EXPECT_EQ(DocumentText.MainTextHead, chain[2]);
  EXPECT_EQ(Selection.CaretParagraph, chain[2]);
  // The caret stands behind the bold code's two bytes, not at 0, so it is inside the bold text.
  EXPECT_EQ(Selection.CaretOffset, 2);
  EXPECT_FALSE(Edit.EditPending);
}

TEST_F(Tracking, SpecialCodeFlagFollowsTheCodes) {
  Build({"x"});
  RecordHandle p = DocumentText.MainTextHead;
  BYTE code[5] = {3, 'p', 0, 0, 0};
  InsertText(p, 0, code, 5, kKindCodes, true, true, true);
  // The flag is worked out anew from the text, so the same call that sets it here clears it below
  // once the five bytes are gone.
  UpdateSpecialCodeFlag(p);
  EXPECT_TRUE(Snapshot(p).flags & kParaSpecialCodes);
  DeleteText(p, 0, 5, kKindCodes, true, true, true);
  UpdateSpecialCodeFlag(p);
  EXPECT_FALSE(Snapshot(p).flags & kParaSpecialCodes);
}

namespace {
RecordHandle g_undoHeld = kNoRecord;
// Plays the part of undo's walk over the paragraphs it keeps. It passes on the visitor's answer,
// and with nothing held it answers true, like a walk that was not broken off. The paragraph comes
// from a global because the parameters have no room for it.
BOOL WalkHeld(ParagraphVisitor visit, LPARAM arg) {
  return g_undoHeld == kNoRecord || visit(g_undoHeld, arg);
}
}  // namespace

// A style that goes leaves its name behind as an atom in every paragraph
// that used it: in the main text, in notes and in what undo keeps.
TEST_F(StyleAtoms, RemovedStyleLeavesNamesEverywhere) {
  HLOCAL heading = MakeStyle("Heading");
  Build({"main"});
  RecordHandle noteText = MakeParagraph("note");
  g_undoHeld = MakeParagraph("held");
  for (RecordHandle h : {DocumentText.MainTextHead, noteText, g_undoHeld}) {
    ParagraphRecord* p = LockParagraph(h);
    p->style = heading;
    UnlockParagraph(h, true);
  }
  AppendNote(noteText, 0);
  // The walk is hooked in only around RemoveStyle, which needs it to reach the held paragraph:
  // that one is in neither the main text nor a note.
  WalkUndoParagraphs = WalkHeld;
  RemoveStyle(heading);
  WalkUndoParagraphs = nullptr;
  EXPECT_EQ(FindStyle("Heading"), 0);
  for (RecordHandle h : {DocumentText.MainTextHead, noteText, g_undoHeld}) {
    ParagraphRecord r = Snapshot(h);
    // The style field has two meanings: a style's handle, or with kParaStyleAtom set the atom of
    // its name. The flag must be looked at before the field is used.
    ASSERT_TRUE(r.flags & kParaStyleAtom) << h;
    char name[16];
    GetAtomName(r.style, name, sizeof name);
    EXPECT_STREQ(name, "Heading");
  }
  // With no style of that name the default answers and the atom stays.
  EXPECT_EQ(ParagraphStyle(noteText), DefaultStyle());
  EXPECT_TRUE(Snapshot(noteText).flags & kParaStyleAtom);
  // A later style of that name takes it back.
  HLOCAL again = MakeStyle("Heading");
  // ParagraphStyle does more than read: on finding a style of the atom's name it puts the handle
  // back into the paragraph and clears the flag.
  EXPECT_EQ(ParagraphStyle(noteText), again);
  EXPECT_FALSE(Snapshot(noteText).flags & kParaStyleAtom);
  // The held paragraph is in no chain or list of the document, so the test frees it itself.
  FreeParagraph(g_undoHeld);
  g_undoHeld = kNoRecord;
}

TEST_F(Editing, ParagraphMovesPastItsNeighbour) {
  Build({"one", "two", "three"});
  Selection.CaretParagraph = Chain()[1];
  Selection.CaretOffset = 2;
  Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {Selection.CaretParagraph, 2};
  // 38 moves the caret's paragraph in front of the one before it, 40 behind the one after it. The
  // caret keeps its paragraph and its offset, which is why the calls below go on moving "two".
  ASSERT_TRUE(MoveParagraphUpDown(38));
  EXPECT_EQ(Texts(), (Paras{"two", "one", "three"}));
  EXPECT_EQ(Selection.CaretParagraph, DocumentText.MainTextHead);
  EXPECT_EQ(Selection.CaretOffset, 2);
  ASSERT_TRUE(MoveParagraphUpDown(40));
  ASSERT_TRUE(MoveParagraphUpDown(40));
  EXPECT_EQ(Texts(), (Paras{"one", "three", "two"}));
  // "two" is the last paragraph by now, so there is nothing to pass and the call answers false.
  EXPECT_FALSE(MoveParagraphUpDown(40));
}

TEST_F(Editing, OverstrikeStaysBalanced) {
  Build({"abcdef"});
  RecordHandle p = DocumentText.MainTextHead;
  // Shows overstruck letters as capitals by taking 32 from the character, which holds for
  // lower-case letters only. The walk goes from code to code with StepOverCode, so a zero byte
  // inside a code is not taken for the terminator, and bytes below 32 are not shown.
  auto overstruck = [&]() {
    std::string shown;
    ParagraphRecord* r = LockParagraph(p);
    BYTE* t = LockTextBlock(r);
    for (WORD a = 0; t[a] != 0; a = StepOverCode(t, a, r->length))
      if (t[a] >= 32) shown += (AttributeStateAt(0, a, 0, p) & kMaskOverstrike) ? char(t[a] - 32) : char(t[a]);
    UnlockTextBlock(r);
    UnlockParagraph(p, false);
    return shown;
  };
  WORD start = 1, end = 4, caret = 0;
  ApplyOverstrike(p, &start, p, &end, &caret, false, true, true);
  EXPECT_EQ(overstruck(), "aBCDef");
  // Taking it off the middle leaves both sides as they were.
  ParagraphRecord r = Snapshot(p);
  (void)r;
  std::string text = TextOf(p);
  // Codes put in by ApplyOverstrike can shift the letters from their old offsets, so both are
  // looked up afresh. From "c" up to "d" the range covers "c" alone.
  WORD c = WORD(text.find('c')), d = WORD(text.find('d'));
  RemoveOverstrike(p, &c, p, &d, &caret, false, true, true);
  EXPECT_EQ(overstruck(), "aBcDef");
}

namespace {
RecordHandle g_toLoad = kNoRecord;
RecordHandle g_lastLoaded = kNoRecord;
// Stands for the loader of a body still being read: each call links one waiting paragraph to the
// end of the chain. The waiting handle is cleared, so the next call answers FALSE and the walk can
// end.
BOOL LoadOne() {
  if (g_toLoad == kNoRecord) return FALSE;
  LinkParagraphAfter(g_lastLoaded, g_toLoad);
  g_lastLoaded = g_toLoad;
  g_toLoad = kNoRecord;
  return TRUE;
}
}  // namespace

TEST_F(Streams, WalkingPullsInTheRestOfALoadingBody) {
  Build({"first"});
  g_lastLoaded = DocumentText.MainTextHead;
  g_toLoad = MakeParagraph("second");
  LoadNextParagraph = LoadOne;
  Residency.BodyLoading = true;
  // Kept aside because LoadOne clears g_toLoad as soon as the walk below pulls the paragraph in.
  RecordHandle second = g_toLoad;
  EXPECT_EQ(NextParagraph(DocumentText.MainTextHead), second);
  EXPECT_EQ(NextParagraph(second), kNoRecord);
  // The flag and the hook are globals that outlive the test; left set, they would have later walks
  // call LoadOne.
  Residency.BodyLoading = false;
  LoadNextParagraph = nullptr;
}

TEST_F(Editing, LiveLinkMarksAreAskedForAndTheirLinksGo) {
  const char names[] = "App\0Topic\0Item";
  // The three names go in as one block of 15 bytes, each with its terminator. The answer carries
  // the link's id in the low word and a nonzero high word on success.
  DWORD made = AddDdeLink(DdeLink{0, kDdeTextLink, 0, 0, 0, 0}, names, sizeof names);
  ASSERT_NE(HIWORD(made), 0);
  WORD id = LOWORD(made);
  EXPECT_EQ(FindDdeLink(kDdeTextLink, 0), id);
  DWORD other = AddDdeLink(DdeLink{0, kDdePictureLink, 7, 0, 0, 0}, names, sizeof names);
  // The start mark carries the link's id where other object codes have a handle; the end mark
  // carries 0 and so names no link.
  BYTE start[5] = {3, 'e', 0, BYTE(id & 0xFF), BYTE(id >> 8)};
  BYTE end[5] = {3, 'e', 0, 0, 0};
  Build({"ab", "cd"});
  auto chain = Chain();
  InsertText(chain[0], 1, start, 5, kKindCodes, false, false, false);
  InsertText(chain[1], 1, end, 5, kKindCodes, false, false, false);
  UpdateSpecialCodeFlag(chain[0]);
  UpdateSpecialCodeFlag(chain[1]);
  // Only the end mark, of no live link: nothing to ask.
  ReportsSince();
  // "c", the five-byte mark and "d" make 7 bytes, so the range empties the paragraph and leaves
  // its terminator.
  ASSERT_TRUE(DeleteRange(chain[1], 0, chain[1], 7));
  EXPECT_EQ(RecordedReports.Count, 0);
  RecordedReports.Answer = true;
  // Takes "a" and the start mark, 1 + 5 bytes. One question is asked, and on Yes the link goes
  // from the table while the picture link beside it stays.
  ASSERT_TRUE(DeleteRange(chain[0], 0, chain[0], 6));
  EXPECT_EQ(RecordedReports.Count, 1);
  EXPECT_EQ(RecordedReports.LastQuestion, EngineQuestion::kDeleteLink);
  EXPECT_EQ(LockDdeLink(id), nullptr);
  ASSERT_NE(LockDdeLink(LOWORD(other)), nullptr);
  UnlockDdeLinkTable();
  EXPECT_EQ(FindDdeLink(kDdePictureLink, 7), LOWORD(other));
  FreeDdeLinkTable();
}

namespace {
HLOCAL NewFrame(WORD page, DWORD flags) {
  HLOCAL h = NearAlloc(sizeof(FrameRecord));
  *Rec<FrameRecord>(h) = FrameRecord{};
  Rec<FrameRecord>(h)->page = page;
  Rec<FrameRecord>(h)->flags = flags;
  // A frame without text or strings is marked by kNoRecord in both handles, so the zeroed record
  // alone is not enough.
  Rec<FrameRecord>(h)->text = kNoRecord;
  Rec<FrameRecord>(h)->strings = kNoRecord;
  return h;
}
}  // namespace

TEST_F(Editing, FramesGoInPageOrderAndAnchorsTakeTheirFrames) {
  HLOCAL a = NewFrame(2, 0), b = NewFrame(1, 0), c = NewFrame(2, 0), d = NewFrame(2, 0);
  // The list is ordered by page and, within a page, from the back to the front: 1 links a frame
  // last on its page, 2 first. It grows from a to b a, then b a c, then b d a c.
  LinkFrame(a, 1);
  LinkFrame(b, 1);
  LinkFrame(c, 1);  // in front of a
  LinkFrame(d, 2);  // behind a and c
  std::vector<HLOCAL> order;
  for (HLOCAL f = Document.PageFrames; f; f = Rec<FrameRecord>(f)->next) order.push_back(f);
  EXPECT_EQ(order, (std::vector<HLOCAL>{b, d, a, c}));
  // A floating text frame anchored in the text goes with its anchor, its
  // text with it.
  HLOCAL floating = NewFrame(1, kFrameFloating | kFrameText);
  Rec<FrameRecord>(floating)->text = MakeParagraph("frame text");
  // Read out now because the frame's record goes with its anchor, and the check that the text went
  // too needs the handle.
  RecordHandle frameText = Rec<FrameRecord>(floating)->text;
  LinkFrame(floating, 1);
  // A floating frame is kept in the list of anchored frames, apart from the page frames linked
  // above.
  EXPECT_EQ(Document.AnchoredFrames, floating);
  Build({"xy"});
  BYTE code[5] = {3, 'A', 0, BYTE(floating & 0xFF), BYTE(floating >> 8)};
  InsertText(DocumentText.MainTextHead, 1, code, 5, kKindFrameAnchor, false, false, false);
  UpdateSpecialCodeFlag(DocumentText.MainTextHead);
  RecordedReports.Answer = true;
  ASSERT_TRUE(DeleteRange(DocumentText.MainTextHead, 0, DocumentText.MainTextHead, 7));
  EXPECT_EQ(Document.AnchoredFrames, 0);
  EXPECT_FALSE(IsLiveParagraph(frameText));
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), "");
}

TEST_F(Streams, AnEmptyStreamGetsItsParagraph) {
  DocumentText.MainTextHead = kNoRecord;
  ASSERT_TRUE(EnsureParagraph());
  ASSERT_NE(DocumentText.MainTextHead, kNoRecord);
  EXPECT_EQ(Selection.CaretParagraph, DocumentText.MainTextHead);
  EXPECT_EQ(Selection.CaretOffset, 0);
  EXPECT_EQ(TextOf(DocumentText.MainTextHead), "");
  EXPECT_EQ(Snapshot(DocumentText.MainTextHead).style, FindStyle("Body Text"));
  // A new empty paragraph after it shares its style and follows it.
  RecordHandle second = InsertEmptyParagraph(DocumentText.MainTextHead, true, true, true);
  EXPECT_EQ(NextParagraph(DocumentText.MainTextHead), second);
  EXPECT_EQ(Snapshot(second).style, Snapshot(DocumentText.MainTextHead).style);
  EndEdit(0);
  RecordHandle head = DocumentText.MainTextHead;
  // Emptying the stream this way also takes the caret off its paragraph. The old head is then put
  // back directly, so the paragraphs belong to the document again when it is closed.
  SetStreamHead(kNoRecord);
  EXPECT_EQ(Selection.CaretParagraph, kNoRecord);
  DocumentText.MainTextHead = head;
}

// Editing another stream (a footnote's text) changes that chain alone.
TEST_F(Editing, OtherStreamsAreEditedAlike) {
  Build({"main"});
  AppendFootnote(MakeParagraph("note" + kBoldOn + "text"));
  RecordHandle* head = &Rec<FootnoteEntry>(Document.FootnoteList)->text;
  // The current stream is a pointer to a head field, here the one inside the footnote's entry. The
  // editing calls work on whichever chain it names, and a new head can be stored through it.
  DocumentText.CurrentStream = head;
  // Offset 6 lies just behind the bold code, so the second paragraph is the repeated code and
  // "text".
  RecordHandle second = SplitParagraph(*head, 6, true, true);
  ASSERT_NE(second, kNoRecord);
  EXPECT_EQ(NextParagraph(*head), second);
  EXPECT_EQ(PrevParagraph(second), *head);
  EndEdit(0);
  EXPECT_EQ(Selection.CaretParagraph, second);
  // In the second paragraph the code takes 0 and 1, "t" 2 and "e" 3. The code lies in the range
  // but is kept, since "xt" must stay bold.
  ASSERT_TRUE(DeleteRange(*head, 0, second, 4));
  EndEdit(0);
  EXPECT_EQ(TextOf(*head), kBoldOn + "xt");
  EXPECT_EQ(NextParagraph(*head), kNoRecord);
  // Put back before TearDown, which closes the document and with it the footnote entry the pointer
  // leads into.
  DocumentText.CurrentStream = &DocumentText.MainTextHead;
  EXPECT_EQ(Texts(), (Paras{"main"}));
}
