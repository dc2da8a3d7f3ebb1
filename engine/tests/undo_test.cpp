// Undo recording and replay: runs merged into one record, a record in
// between kept in its place, levels pushed out and toggled, splits and
// joins undone byte for byte, and operations too large to be undone.
#include <string>

#include "engine/changes.h"
#include "engine/tfp.h"
#include "engine/typing.h"
#include "engine/undolevels.h"
#include "engine/undoreplay.h"
#include "engine/wordmoves.h"
#include "engine_fixture.h"
#include "platform/memory.h"

namespace {

// Edits small documents and compares their paragraphs, as raw bytes, before and after the edits
// are replayed. BeginUndoOperation opens a step, typing or a deletion records into it, and
// ReplayUndo undoes the newest step not yet undone, or makes the undone ones again once none is
// left. The levels, the caret and the selection are global state, so each test starts from empty
// levels and a depth of four. Slot 0 of the levels is the newest. The frame and story fixtures
// below build on this one and add page frames, whose handles pass between the document's list and
// the undo levels.
class UndoTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    EditSettings.UndoDepth = 4;
    Undo = UndoState{};
  }
  void TearDown() override {
    EditorTest::TearDown();
    // A depth of 0 turns recording off, so edits made under other fixtures leave no levels behind.
    EditSettings.UndoDepth = 0;
  }
  void Type(const std::string& s) {
    for (char c : s) HandleTypedChar(BYTE(c), 1);
    // Letters wait in the typing queue until a tenth one or a blank arrives, so a short run such
    // as "abc" would not be in the text yet without this flush.
    FlushTypingQueue();
  }
  void Caret(int paragraph, WORD offset) {
    Selection.CaretParagraph = Chain()[paragraph];
    Selection.CaretOffset = offset;
    // All three selection ends sit on the caret, which leaves nothing selected; an end left from
    // an earlier place would still name a range. The paragraph index is not checked and must
    // exist.
    Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {Selection.CaretParagraph, offset};
  }
  // The records of the newest level, without its header.
  std::vector<UndoRecordHeader> Records(int slot = 0) {
    std::vector<UndoRecordHeader> out;
    RecordHandle level = Undo.UndoLevels[slot];
    // Records are linked by their offsets within the level. The walk ends at the end mark or at
    // the first record that cannot be read, so a damaged level gives a short list and fails the
    // count in the test.
    for (WORD at = kUndoFirstRecord; at != kUndoNoRecord;) {
      UndoRecordHeader r;
      if (!ReadUndoRecord(level, at, &r)) break;
      // The level's header sits in the same chain as the edits; leaving it out makes the size of
      // the result the number of recorded edits.
      if (r.kind != kUndoHeaderKind) out.push_back(r);
      at = r.next;
    }
    return out;
  }
};

TEST_F(UndoTest, RunsOfTypingAndBackspaceAreOneRecordEach) {
  Build({"hello"});
  Caret(0, 5);
  Type("abc");
  auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, kKindText);
  // "hello" ends at offset 5 and three letters follow, so the merged record covers 5 to 8. One
  // record for each letter would give three.
  EXPECT_EQ(records[0].value1, 5);
  EXPECT_EQ(records[0].value2, 8);
  // Without a new operation the backspaces would be recorded behind the typing in the same level,
  // and the count of one below would not hold.
  BeginUndoOperation();
  for (int i = 0; i < 3; ++i) HandleTypedChar(8, 1);
  records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, kKindText | kUndoRemoving);
  EXPECT_EQ(records[0].value1, 5);
  BYTE data[8] = {};
  // The removed bytes lie directly behind their record. The keys took c, b and a in that order,
  // yet the data reads "abc" from offset 5, so each earlier letter has to go in front of those
  // already kept.
  WORD offset = kUndoFirstRecord + sizeof(UndoRecordHeader);
  ASSERT_TRUE(ReadUndoData(Undo.UndoLevels[0], offset, data, sizeof data));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 3), "abc");
  EXPECT_EQ(Texts(), std::vector<std::string>{"hello"});
}

// Everything here falls into one operation, so one undo returns to "cd". Typing "ab", removing the
// 'c' and typing "x" must stay three records: the replay takes out the x at 2, puts the 'c' back
// there and then removes "ab". If "x" were merged into the first run, the 'c' would be replayed
// against offsets that no longer fit.
TEST_F(UndoTest, TypingAfterADeleteDoesNotMergeAcrossIt) {
  Build({"cd"});
  Caret(0, 0);
  Type("ab");
  DeleteForward(0);  // the 'c'
  EXPECT_EQ(Texts(), std::vector<std::string>{"abd"});
  Type("x");
  EXPECT_EQ(Texts(), std::vector<std::string>{"abxd"});
  EXPECT_EQ(Records().size(), 3u);
  ReplayUndo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"cd"});
}

TEST_F(UndoTest, OvertypeReplacesEveryKeyAndUndoesInOrder) {
  Build({"XYZW"});
  Caret(0, 0);
  Typing.OvertypeMode = true;
  HandleTypedChar('a', 1);
  HandleTypedChar('b', 1);
  HandleTypedChar('c', 1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"abcW"});
  // The first d replaces the W; the other two find nothing left to replace and lengthen the text
  // to six letters. The undo therefore has to remove more letters than it brings back.
  HandleTypedChar('d', 3);
  EXPECT_EQ(Texts(), std::vector<std::string>{"abcddd"});
  Typing.OvertypeMode = false;
  ReplayUndo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"XYZW"});
}

TEST_F(UndoTest, UndoTogglesAndRedoesAfterTheOldest) {
  Build({"text"});
  Caret(0, 4);
  Type(" more");
  // An operation opened without an edit uses up no step: the replay that follows still undoes the
  // typing.
  BeginUndoOperation();
  ReplayUndo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"text"});
  // With a single level in use there is nothing older to undo, so the second replay makes the
  // typing again, and from then on the two states alternate.
  ReplayUndo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"text more"});
  ReplayUndo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"text"});
}

TEST_F(UndoTest, FourLevelsStepBackThenAllComeBack) {
  Build({"0"});
  Caret(0, 1);
  for (char c : std::string("1234")) {
    BeginUndoOperation();
    Type(std::string(1, c));
  }
  for (const char* want : {"0123", "012", "01", "0"}) {
    ReplayUndo();
    EXPECT_EQ(Texts(), std::vector<std::string>{want});
  }
  // The four levels are all undone now, so this replay makes the four letters again at once
  // instead of one by one.
  ReplayUndo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"01234"});
  // A fifth operation pushes the oldest out.
  BeginUndoOperation();
  Type("5");
  // The text is "012345" and the levels hold 2, 3, 4 and 5. Four undos end at "01", since the
  // typing of the 1 can no longer be undone.
  for (int i = 0; i < 4; ++i) ReplayUndo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"01"});
}

// After "ab" is undone to "a", typing the c starts a new course and gives "ac". The first undo
// takes the c away. Had the level of the a survived, the second would empty the paragraph; as it
// was freed, the second makes the c again.
TEST_F(UndoTest, AnEditAfterAnUndoFreesTheOlderLevels) {
  Build({""});
  Caret(0, 0);
  BeginUndoOperation();
  Type("a");
  BeginUndoOperation();
  Type("b");
  ReplayUndo();
  BeginUndoOperation();
  Type("c");
  ReplayUndo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"a"});
  ReplayUndo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"ac"});
}

TEST_F(UndoTest, SplitAndJoinAreUndoneByteForByte) {
  std::string bold = "\x02!";
  Build({"one " + bold + "two three", "four"});
  std::vector<std::string> before = Texts();
  // Offset 8 counts the two code bytes: 4 for "one ", 2 for the code and 2 for "tw". The split
  // thus falls inside the bold run, and a code added for the second half must not stay behind
  // after the undo.
  Caret(0, 8);
  BeginUndoOperation();
  HandleTypedChar(13, 1);
  ASSERT_EQ(Chain().size(), 3u);
  ReplayUndo();
  EXPECT_EQ(Texts(), before);
  // Backspace at the second paragraph's start joins; undo splits again.
  Caret(1, 0);
  BeginUndoOperation();
  HandleTypedChar(8, 1);
  ASSERT_EQ(Chain().size(), 1u);
  ReplayUndo();
  EXPECT_EQ(Texts(), before);
  // The undo of a join can itself be undone, which joins the two paragraphs once more.
  ReplayUndo();
  EXPECT_EQ(Chain().size(), 1u);
}

TEST_F(UndoTest, RangeDeletionAcrossParagraphsComesBack) {
  Build({"first para", "second", "third", "fourth para"});
  std::vector<std::string> before = Texts();
  auto chain = Chain();
  BeginUndoOperation();
  // "fir" stays from the first paragraph and "th para" from the fourth, which makes "firth para".
  // The undo must recreate the paragraphs between them as well as the text at both ends.
  ASSERT_TRUE(DeleteRange(chain[0], 3, chain[3], 4));
  EndEdit(1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"firth para"});
  ReplayUndo();
  EXPECT_EQ(Texts(), before);
  ReplayUndo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"firth para"});
}

TEST_F(UndoTest, UndoOffRecordsNothing) {
  EditSettings.UndoDepth = 0;
  Build({"x"});
  Caret(0, 1);
  Type("yz");
  for (RecordHandle level : Undo.UndoLevels) EXPECT_EQ(level, kNoRecord);
  ReplayUndo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"xyz"});
}

TEST_F(UndoTest, ADeletionTooLargeToKeepGivesUpButHappens) {
  std::string big(65400, 'a');
  Build({"start", big + "end"});
  Caret(0, 5);
  BeginUndoOperation();
  Type("!");
  RecordHandle p = Chain()[1];
  // The count is read off here so that the check after the deletion sees the messages of the
  // deletion alone.
  MessagesSince();
  BeginUndoOperation();
  ASSERT_TRUE(DeleteRange(p, 0, p, 65390));
  EndEdit(1);
  EXPECT_EQ(MessagesSince(), 1);
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kUndoGivenUp);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"start!", "aaaaaaaaaaend"}));
  // The level that held the "!" is gone too. A change that was not recorded lies after it, so
  // undoing across that gap would no longer step back through the states the text really had.
  for (RecordHandle level : Undo.UndoLevels) EXPECT_EQ(level, kNoRecord);
  ReplayUndo();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"start!", "aaaaaaaaaaend"}));
  // The next operation is recorded again.
  BeginUndoOperation();
  Caret(1, 0);
  Type("x");
  ReplayUndo();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"start!", "aaaaaaaaaaend"}));
}

TEST_F(UndoTest, AnOperationTooLargeForOneLevelSpansTwo) {
  std::string big(60000, 'b');
  Build({"x" + big, big + "y"});
  std::vector<std::string> before = Texts();
  auto chain = Chain();
  MessagesSince();
  BeginUndoOperation();
  // The range takes 60,000 bytes from each paragraph, 120,000 in all, which is more than one level
  // of 64 KB can hold. The operation is spread over two levels, so it takes two undos to get the
  // text back.
  ASSERT_TRUE(DeleteRange(chain[0], 1, chain[1], 60000));
  EndEdit(1);
  EXPECT_EQ(MessagesSince(), 1);
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kUndoTooLarge);
  EXPECT_EQ(Texts(), std::vector<std::string>{"xy"});
  ReplayUndo();
  ReplayUndo();
  EXPECT_EQ(Texts(), before);
}

// A batch holds an operation far past the four levels of 64 KB in one
// level: one undo gives every paragraph back, the operation before it
// keeps its own level, and once both are undone both are made again.
TEST_F(UndoTest, ABatchKeepsAnOperationPastEveryLevelInOne) {
  const std::string big(60000, 'c');
  Build({"start", big, big, big, big, big, "end"});
  Caret(0, 5);
  BeginUndoOperation();
  Type("!");
  // Taken after the "!" was typed, so the first undo has to stop at "start!" and leave the typing
  // to the second.
  const std::vector<std::string> before = Texts();
  MessagesSince();
  BeginUndoOperation();
  BeginUndoBatch();
  auto chain = Chain();
  // Five times 59,990 bytes are 299,950, while four levels of 64 KB hold 262,144, so without the
  // batch even all levels together could not keep this operation.
  for (std::size_t i = 1; i <= 5; ++i) DeleteText(chain[i], 0, 59990, kKindText, true, true, true);
  EndUndoBatch();
  EndEdit(1);
  EXPECT_EQ(MessagesSince(), 0) << "neither given up nor spread over levels";
  const std::vector<std::string> after = Texts();
  EXPECT_EQ(after[1], std::string(10, 'c'));
  EXPECT_NE(Undo.UndoLevels[1], kNoRecord) << "the typing's level is kept";
  // Compared whole, never printed: the paragraphs are 60,000 bytes.
  ReplayUndo();
  EXPECT_TRUE(Texts() == before);
  ReplayUndo();
  std::vector<std::string> untyped = before;
  untyped[0] = "start";
  EXPECT_TRUE(Texts() == untyped) << "the typing undone from its own level";
  // Every level undone: both are made again, the batch too.
  ReplayUndo();
  EXPECT_TRUE(Texts() == after);
}

// A batch that cannot grow gives undo up once; the change is made whole
// and the next operation is recorded again.
TEST_F(UndoTest, ABatchThatCannotGrowGivesUpAndTheChangeIsMadeWhole) {
  const std::string big(30000, 'd');
  Build({big, big, big, "end"});
  MessagesSince();
  BeginUndoOperation();
  BeginUndoBatch();
  auto chain = Chain();
  DeleteText(chain[0], 0, 29990, kKindText, true, true, true);
  // The budget is lowered to what is already in use, so the batch has no room to grow for the next
  // deletions. The call returns the former budget, which must be set again before the test goes
  // on.
  const DWORD budget = GlobalSetBudget(GlobalUsed());
  // Two deletions follow the lowered budget so that the second one meets a batch that has already
  // failed; the single message counted below shows that it does not report again.
  for (std::size_t i = 1; i <= 2; ++i) DeleteText(chain[i], 0, 29990, kKindText, true, true, true);
  GlobalSetBudget(budget);
  EndUndoBatch();
  EndEdit(1);
  EXPECT_EQ(MessagesSince(), 1);
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kUndoGivenUp);
  EXPECT_EQ(Texts(), (std::vector<std::string>{std::string(10, 'd'), std::string(10, 'd'), std::string(10, 'd'), "end"}));
  for (RecordHandle level : Undo.UndoLevels) EXPECT_EQ(level, kNoRecord);
  BeginUndoOperation();
  Caret(3, 0);
  Type("x");
  ReplayUndo();
  EXPECT_EQ(Texts().back(), "end");
}

TEST_F(UndoTest, DepthFromTheOptionWord) {
  // For the values tried here the depth is the number of the set low bit: bit 0 gives 0, bit 1
  // gives 1 and bit 4 gives 4. The 0x100 bit adds nothing, alone or beside another.
  EXPECT_EQ(UndoDepthFromOptions(0x01), 0);
  EXPECT_EQ(UndoDepthFromOptions(0x02), 1);
  EXPECT_EQ(UndoDepthFromOptions(0x10 | 0x100), 4);
  EXPECT_EQ(UndoDepthFromOptions(0x100), 0);
}

TEST_F(UndoTest, CopiedParagraphKeepsTextStyleAndAlignment) {
  Build({"copy me"});
  RecordHandle h = Chain()[0];
  if (ParagraphRecord* p = LockParagraph(h)) {
    p->state |= kParaAlignCenter;
    UnlockParagraph(h, true);
  }
  RecordHandle copy = CopyParagraph(h);
  ASSERT_NE(copy, kNoRecord);
  EXPECT_EQ(TextOf(copy), "copy me");
  ParagraphRecord c = Snapshot(copy);
  EXPECT_EQ(c.style, DefaultStyle());
  EXPECT_EQ(c.state & kParaAlignMask, kParaAlignCenter);
  EXPECT_EQ(c.next, kNoRecord);
  // The copy is linked to no paragraph of the document, so the test has to destroy it itself.
  DestroyParagraphChain(copy, true);
}

}  // namespace

namespace {

class FrameUndo : public UndoTest {};

// The copy must share neither text nor description with the frame, because afterwards one of the
// two is in the document while the other belongs to the undo level, and each is released on its
// own. Each replay exchanges the two in the page list.
TEST_F(FrameUndo, AReplacedFrameComesBackWholeAndTheCopyOwnsItsText) {
  Build({"main"});
  HLOCAL frame = NearAlloc(sizeof(FrameRecord));
  *Rec<FrameRecord>(frame) = FrameRecord{};
  FrameRecord& f = *Rec<FrameRecord>(frame);
  f.flags = kFrameText;
  f.page = 1;
  f.text = MakeParagraph("frame text");
  f.strings = kNoRecord;
  f.description = NewPageDescription(2000, 3000, 0, 0, 0, 0);
  LinkFrame(frame, 1);
  HLOCAL copy = CopyFrameForUndo(frame);
  ASSERT_NE(copy, 0);
  EXPECT_NE(Rec<FrameRecord>(copy)->text, Rec<FrameRecord>(frame)->text);
  EXPECT_EQ(TextOf(Rec<FrameRecord>(copy)->text), "frame text");
  EXPECT_NE(Rec<FrameRecord>(copy)->description, Rec<FrameRecord>(frame)->description);
  EXPECT_EQ(Rec<PageDescription>(Rec<FrameRecord>(copy)->description)->width, 3000);
  // The frame is changed: undo keeps the copy, then puts it back.
  BeginUndoOperation();
  ASSERT_TRUE(StoreUndoRecord(17, copy, 0, frame, 0, 0));
  // The copy was made before this change and still has left at 0, which tells the two frames apart
  // after the replay.
  Rec<FrameRecord>(frame)->left = 500;
  ReplayUndo();
  EXPECT_EQ(Document.PageFrames, copy);
  EXPECT_EQ(Rec<FrameRecord>(copy)->left, 0);
  // Undo again: the changed frame is back, the copy owned by the level.
  ReplayUndo();
  EXPECT_EQ(Document.PageFrames, frame);
  DiscardUndo(true);
}

TEST_F(FrameUndo, AFrameAddedRemovedAndMovedIsUndoneAndRedone) {
  Build({"main"});
  auto frameAt = [](short left) {
    HLOCAL h = NearAlloc(sizeof(FrameRecord));
    *Rec<FrameRecord>(h) = FrameRecord{};
    Rec<FrameRecord>(h)->page = 1;
    Rec<FrameRecord>(h)->left = left;
    Rec<FrameRecord>(h)->strings = kNoRecord;
    Rec<FrameRecord>(h)->text = kNoRecord;
    return h;
  };
  auto pageFrames = [] {
    std::vector<HLOCAL> v;
    for (HLOCAL h = Document.PageFrames; h; h = Rec<FrameRecord>(h)->next) v.push_back(h);
    return v;
  };
  HLOCAL a = frameAt(100), b = frameAt(200), c = frameAt(300);
  Document.PageFrames = a;
  Rec<FrameRecord>(a)->next = b;
  // Added at the end: undo takes it out, undo again puts it back.
  BeginUndoOperation();
  Rec<FrameRecord>(b)->next = c;
  // The frame is already linked when its addition is recorded. For the removal further down, the
  // record also gets the frame that stood before it, since the removed frame's own link no longer
  // tells its place.
  RecordFrameAdded(c, kUndoPageFrames);
  ReplayUndo();
  EXPECT_EQ(pageFrames(), (std::vector<HLOCAL>{a, b}));
  ReplayUndo();
  EXPECT_EQ(pageFrames(), (std::vector<HLOCAL>{a, b, c}));
  // The middle one removed: it comes back after the frame it followed.
  BeginUndoOperation();
  Rec<FrameRecord>(a)->next = c;
  Rec<FrameRecord>(b)->next = 0;
  RecordFrameRemoved(b, a, kUndoPageFrames);
  ReplayUndo();
  EXPECT_EQ(pageFrames(), (std::vector<HLOCAL>{a, b, c}));
  // Moved and its columns changed: position and description come back,
  // the columns in a table of their own with the tab stops they hold.
  HLOCAL d = NewPageDescription(2000, 3000, 0, 0, 0, 0);
  Rec<PageDescription>(d)->columnCount = 2;
  Rec<PageDescription>(d)->columns = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, 2 * sizeof(ColumnEntry));
  NearPtrAs<ColumnEntry>(Rec<PageDescription>(d)->columns)[1] = ColumnEntry{0, 1000, 1900, 1, 0};
  HLOCAL tabs = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(TabStop));
  NearPtrAs<ColumnEntry>(Rec<PageDescription>(d)->columns)[1].tabs = tabs;
  Rec<FrameRecord>(c)->description = d;
  Rec<FrameRecord>(c)->top = 50;
  BeginUndoOperation();
  // Recorded while left is 300, top is 50 and the column ends at 1900; a call after the changes
  // would keep the new values and the undo would restore nothing.
  RecordFramePosition(c);
  Rec<FrameRecord>(c)->left = 900;
  Rec<FrameRecord>(c)->top = 950;
  NearPtrAs<ColumnEntry>(Rec<PageDescription>(d)->columns)[1].right = 2900;
  ReplayUndo();
  const FrameRecord& moved = *Rec<FrameRecord>(c);
  EXPECT_EQ(moved.left, 300);
  EXPECT_EQ(moved.top, 50);
  ASSERT_EQ(Rec<PageDescription>(moved.description)->columnCount, 2);
  const ColumnEntry& column = NearPtrAs<ColumnEntry>(Rec<PageDescription>(moved.description)->columns)[1];
  EXPECT_EQ(column.right, 1900);
  EXPECT_EQ(column.tabCount, 1);
  EXPECT_NE(column.tabs, 0);
  // A restored column with the original handle would leave two column tables owning one block of
  // tab stops, and freeing both would free it twice.
  EXPECT_NE(column.tabs, tabs);
  ReplayUndo();
  EXPECT_EQ(Rec<FrameRecord>(c)->left, 900);
  EXPECT_EQ(NearPtrAs<ColumnEntry>(Rec<PageDescription>(Rec<FrameRecord>(c)->description)->columns)[1].right, 2900);
  // The levels go first, while the frames their records name still exist; the loop after this
  // frees those frames.
  DiscardUndo(true);
  while (Document.PageFrames) Document.PageFrames = FreeFrame(Document.PageFrames);
}

}  // namespace

namespace {

TEST_F(FrameUndo, AFramePutBackBeforeAFailedRecordStaysAliveInItsList) {
  Build({"abc"});
  RecordHandle p = Chain()[0];
  HLOCAL frame = NearAlloc(sizeof(FrameRecord));
  *Rec<FrameRecord>(frame) = FrameRecord{};
  Rec<FrameRecord>(frame)->page = 1;
  Rec<FrameRecord>(frame)->strings = kNoRecord;
  Rec<FrameRecord>(frame)->text = kNoRecord;
  // One level: a record that cannot be undone (its range is past the
  // text), then the frame's removal, undone first.
  BeginUndoOperation();
  RecordUndo(kKindText, p, 40, p, 50, 0);
  // The frame is never put in the list here; the record alone says it was there, and 0 as the
  // frame before it means it stood first. Records are replayed newest first, so the frame is back
  // in the list by the time the text record, with offsets 40 to 50 in a text of 3 bytes, fails.
  RecordFrameRemoved(frame, 0, kUndoPageFrames);
  ReplayUndo();
  // The level was given up; the frame it had put back is the list's, not
  // freed with the level.
  ASSERT_EQ(Document.PageFrames, frame);
  EXPECT_EQ(Rec<FrameRecord>(frame)->page, 1);
  Document.PageFrames = FreeFrame(frame);
  DiscardUndo(true);
}

TEST_F(UndoTest, DiscardingKeepsOnlyTheLevelsNewerThanAFrameRecord) {
  Build({"abc"});
  Caret(0, 3);
  BeginUndoOperation();
  Type("d");
  BeginUndoOperation();
  ASSERT_TRUE(StoreUndoRecord(15, 0, 1, 2, 3, 0));
  BeginUndoOperation();
  Type("e");
  // With false, the levels newer than the one with the frame record stay; that level and the older
  // typing of the "d" are freed. The "e" can still be undone, which leaves "abcd".
  DiscardUndo(false);
  EXPECT_NE(Undo.UndoLevels[0], kNoRecord);
  EXPECT_EQ(Undo.UndoLevels[1], kNoRecord);
  ReplayUndo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"abcd"});
}

}  // namespace

namespace {

TEST_F(UndoTest, JoiningOntoAnEmptyParagraphIsUndoneWithItsAlignment) {
  Build({"", "text"});
  auto chain = Chain();
  for (auto [h, align] : {std::pair{chain[0], kParaAlignCenter}, std::pair{chain[1], kParaAlignRight}}) {
    ParagraphRecord* p = LockParagraph(h);
    // The old alignment bits are cleared before the new ones are set, since or-ing alone could mix
    // two alignments; the other state bits stay as they were.
    p->state = BYTE((p->state & ~kParaAlignMask) | align);
    UnlockParagraph(h, true);
  }
  Caret(1, 0);
  BeginUndoOperation();
  HandleTypedChar(8, 1);
  ASSERT_EQ(Texts(), std::vector<std::string>{"text"});
  // Joining onto an empty paragraph takes the alignment of the paragraph with the text, so the
  // centring of the first one is lost in the join and the undo has to bring it back from what it
  // recorded.
  EXPECT_EQ(Snapshot(Chain()[0]).state & kParaAlignMask, kParaAlignRight);
  ReplayUndo();
  ASSERT_EQ(Texts(), (std::vector<std::string>{"", "text"}));
  EXPECT_EQ(Snapshot(Chain()[0]).state & kParaAlignMask, kParaAlignCenter);
  EXPECT_EQ(Snapshot(Chain()[1]).state & kParaAlignMask, kParaAlignRight);
}

}  // namespace

namespace {

// Levels recorded in a text frame's text and in the main text, each undone
// in its own story whichever one is edited when Undo comes.
class StoryUndo : public UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    Build({"main"});
    frame = NearAlloc(sizeof(FrameRecord));
    *Rec<FrameRecord>(frame) = FrameRecord{};
    FrameRecord& f = *Rec<FrameRecord>(frame);
    f.flags = kFrameText;
    f.page = 1;
    f.text = MakeParagraph("box");
    ParagraphRecord* p = LockParagraph(f.text);
    p->style = DefaultStyle();
    UnlockParagraph(f.text, true);
    f.strings = kNoRecord;
    LinkFrame(frame, 1);
  }
  void TearDown() override {
    // The levels are dropped while the frame still exists, and the main text becomes current
    // before the base class clears up, because the current stream may still point into the frame
    // record.
    DiscardUndo(true);
    EditMain();
    UndoTest::TearDown();
  }
  FrameRecord& F() { return *Rec<FrameRecord>(frame); }
  void EditFrame(WORD offset) {
    // Stream and rectangle list both point into the frame record itself, so they have to change
    // together, and the frame must stay alive for as long as it is the current story.
    DocumentText.CurrentStream = &F().text;
    FlowRects.CurrentTfpList = &F().textAreas;
    Selection.CaretParagraph = F().text;
    Selection.CaretOffset = offset;
    Selection.SelectionStart = Selection.SelectionEnd = Selection.SelectionMovingEnd = {F().text, offset};
  }
  void EditMain() {
    DocumentText.CurrentStream = &DocumentText.MainTextHead;
    FlowRects.CurrentTfpList = &FlowRects.PageTfpList;
    // Caret takes the first paragraph without a check, so an empty main text must be left out.
    if (DocumentText.MainTextHead != kNoRecord) Caret(0, 0);
  }
  std::vector<std::string> FrameTexts() {
    std::vector<std::string> v;
    for (RecordHandle h = F().text; h != kNoRecord;) {
      // The next handle is read while the paragraph is locked, and the lock is given back before
      // the walk moves on.
      v.push_back(TextOf(h));
      const ParagraphRecord* p = LockParagraph(h);
      RecordHandle next = p->next;
      UnlockParagraph(h, false);
      h = next;
    }
    return v;
  }
  HLOCAL frame = 0;
};

TEST_F(StoryUndo, TypingInAFrameIsUndoneThereFromTheMainTextAndMainTypingFromTheFrame) {
  // Typing with Enter in the frame: the split's paragraph is the frame's.
  EditFrame(3);
  BeginUndoOperation();
  // The \r reaches the queue as character 13, the same as Enter, so the letters, the split and the
  // second word form one operation that a single undo takes back.
  Type("es\rmore");
  ASSERT_EQ(FrameTexts(), (std::vector<std::string>{"boxes", "more"}));
  EditMain();
  ReplayUndo();
  // The replay makes the frame's story current and leaves it so; the test has to go back to the
  // main text itself before the next step.
  EXPECT_EQ(DocumentText.CurrentStream, &F().text);
  EXPECT_EQ(FlowRects.CurrentTfpList, &F().textAreas);
  EXPECT_EQ(FrameTexts(), std::vector<std::string>{"box"});
  EXPECT_EQ(Texts(), std::vector<std::string>{"main"});
  // Back in the main text the undo's own inverse is done in the frame too.
  EditMain();
  ReplayUndo();
  EXPECT_EQ(DocumentText.CurrentStream, &F().text);
  EXPECT_EQ(FrameTexts(), (std::vector<std::string>{"boxes", "more"}));
  EXPECT_EQ(Texts(), std::vector<std::string>{"main"});

  // Typing in the main text, undone while the frame's text is edited.
  EditMain();
  Caret(0, 4);
  BeginUndoOperation();
  Type("\rline");
  ASSERT_EQ(Texts(), (std::vector<std::string>{"main", "line"}));
  EditFrame(0);
  ReplayUndo();
  EXPECT_EQ(DocumentText.CurrentStream, &DocumentText.MainTextHead);
  EXPECT_EQ(Texts(), std::vector<std::string>{"main"});
  EXPECT_EQ(FrameTexts(), (std::vector<std::string>{"boxes", "more"}));
  EXPECT_EQ(MessagesSince(), 0);
}

TEST_F(StoryUndo, ALevelWhoseFrameIsGoneIsGivenUpAndChangesNothing) {
  EditFrame(3);
  BeginUndoOperation();
  Type("es");
  EditMain();
  // The frame leaves its list (its text kept by whoever took it).
  Document.PageFrames = 0;
  MessagesSince();
  // The level's story can no longer be found through the page list. Replaying its offsets in the
  // current story would alter the main text instead, so the undo is given up with one message and
  // neither text changes.
  ReplayUndo();
  EXPECT_EQ(MessagesSince(), 1);
  EXPECT_EQ(RecordedReports.LastReport, EngineReport::kUndoGivenUp);
  EXPECT_EQ(DocumentText.CurrentStream, &DocumentText.MainTextHead);
  EXPECT_EQ(FrameTexts(), std::vector<std::string>{"boxes"});
  EXPECT_EQ(Texts(), std::vector<std::string>{"main"});
  for (RecordHandle level : Undo.UndoLevels) EXPECT_EQ(level, kNoRecord);
  // The frame goes back into the list so that the document holds it again when the fixture is torn
  // down.
  Document.PageFrames = frame;
}

}  // namespace
