// Frames in the real program where the frame selection and the main
// text's caret meet: the caret given back when a Shift+click lets the
// last frame go.
#include <array>
#include <ostream>
#include <vector>

#include "engine/document.h"
#include "engine/framelists.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "frames_fixture.h"
#include "shell/gotocmd.h"
#include "view/viewstate.h"

namespace {

constexpr WORD kCmdGoTo = 452;
constexpr WORD kCmdGoToNext = 458;
constexpr DWORD kGroupBits = kFrameGroupMember | kFrameGroupFirst | kFrameGroupLast;

class FrameFaults : public ProgramFrames {
 protected:
  void ShiftClick(int x, int y) {
    MouseTo(x, y);
    InputKey(VK_SHIFT, TRUE);
    Button(true);
    Button(false);
    InputKey(VK_SHIFT, FALSE);
    Pump();
  }
  void Click(int x, int y) {
    MouseTo(x, y);
    Button(true);
    Button(false);
  }
  void Undo() {
    InputKey(VK_MENU, TRUE);
    Tap(VK_BACK);
    InputKey(VK_MENU, FALSE);
    Pump();
  }
  LONG Command(WORD id) {
    LONG r = LONG(SendMessage(Frame.Window, WM_COMMAND, id, 0));
    Pump();
    return r;
  }
  // Go To, Next Frame, as the dialog hands it on at OK.
  LONG GoToNextFrame() {
    PushArgInt(std::int16_t(kGoToNextItem));
    PushArgInt(std::int16_t(::Shown.ShownPage));
    PushArgInt(std::int16_t(kGoToFrame + 1));
    LONG r = RunCommandHandler(Startup.Instance, Frame.Window, kCmdGoTo, 0, 1);
    Pump();
    return r;
  }
  static DWORD GroupBits(HLOCAL h) { return Rec<FrameRecord>(h)->flags & kGroupBits; }
  static TextPosition CaretNow() { return {Selection.CaretParagraph, Selection.CaretOffset}; }
};

TEST_F(FrameFaults, AShiftClickThatLetsTheLastFrameGoGivesTheMainTextItsCaretBack) {
  StartWithText();
  Tap(VK_HOME);
  Pump();
  const TextPosition start = CaretNow();
  ASSERT_EQ(start.offset, 0);
  HLOCAL frame = AddFrameAt(3000, 3000, 7000, 5000);
  ASSERT_NE(frame, 0);
  ASSERT_EQ(PageFrame.SelectedFrameCount, 1);
  EXPECT_FALSE(View.CaretShown) << "the handles stand for the caret";
  // Shift+click on the one selected frame lets it go: the caret is the
  // main text's again, where it was, and shows.
  ShiftClick(5000, 4000);
  ASSERT_EQ(PageFrame.SelectedFrameCount, 0);
  EXPECT_EQ(FrameSelection.SavedCaret.paragraph, kNoRecord) << "given back, not kept";
  EXPECT_EQ(DocumentText.CurrentStream, &DocumentText.MainTextHead);
  EXPECT_EQ(CaretNow().paragraph, start.paragraph);
  EXPECT_EQ(CaretNow().offset, start.offset);
  EXPECT_TRUE(View.CaretShown);
  EXPECT_FALSE(View.KeyboardFrameSelection);
  // The caret moves on; the frame selected again and deleted gives back
  // the caret of this time, not the one of before.
  Tap(VK_END);
  Pump();
  const TextPosition end = CaretNow();
  ASSERT_GT(end.offset, start.offset);
  Click(6500, 4600);
  ASSERT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameSelected);
  Tap(VK_DELETE);
  Pump();
  EXPECT_EQ(Document.PageFrames, 0);
  EXPECT_EQ(CaretNow().paragraph, end.paragraph);
  EXPECT_EQ(CaretNow().offset, end.offset);
  EXPECT_EQ(MessageCount, 0) << LastMessage.text;
}

}  // namespace
