// The hover button's states and clicks, under Wine with a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "splitter/forms/Dialogs.h"
#include "splitter/forms/Forms.h"
#include "splitter/ui/IeButtn.h"
#include "tests/common/dialog_recorder.h"
#include "tests/forms/forms_test_util.h"

using namespace formstest;

namespace {

// The tests share one form and one button. The members are built in the order they are declared,
// so the form exists before the button that takes its address, and they are destroyed in reverse.
class HoverButtonTest : public ::testing::Test {
 protected:
  HoverButtonTest() : button(&form, "Exit", 128, 134, 89, 17) {
    form.SetBorderStyle(bsNone);
    // Without a border the outer and client sizes agree. The button covers x 128 to 217 and y 134
    // to 151, so a form point such as (5, 5) is off it.
    form.SetBounds(200, 200, 395, 164);
    form.SetClientSize(395, 164);
    button.OnClick = [this](TObject* s) {
      EXPECT_EQ(s, &button);
      ++clicks;
    };
  }
  TDialogRecorder rec;
  TForm form;
  TIeButtn button;
  int clicks = 0;
};

// Puts words in the failure message instead of enum numbers. EXPECT_EQ compares two const char* by
// address, so both sides must come from this function. A value other than bvNone and bvRaised
// reads as "lowered".
const char* BevelName(TBevelCut b) {
  return b == bvNone ? "none" : b == bvRaised ? "raised" : "lowered";
}

}  // namespace

TEST_F(HoverButtonTest, CreatedFlatWithASingleLineBorderAndDefaultSize) {
  TIeButtn plain(&form);
  EXPECT_EQ(plain.Width(), 75);
  EXPECT_EQ(plain.Height(), 25);
  EXPECT_EQ(plain.BevelOuter(), bvNone);
  EXPECT_EQ(plain.BorderStyle(), bsSingle);
  EXPECT_TRUE(GetWindowLongA(plain.Handle(), GWL_STYLE) & WS_BORDER);
  EXPECT_FALSE(GetWindowLongA(plain.Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // The flag starts false although no pointer has entered yet. The last test sees it true once the
  // pointer has left.
  EXPECT_FALSE(plain.MouseOutside());
  EXPECT_EQ(button.Caption(), "Exit");
  EXPECT_EQ(button.Alignment(), taCenter);
}

// Mouse sequences sent as the system would: moves while the button is held go to the button
// (it has the capture), with coordinates outside its client area when the pointer is off it.
TEST_F(HoverButtonTest, StatesAndClicksOverMouseSequences) {
  enum Step { kIn, kOut, kLeave, kDown, kUpIn, kUpOut };
  struct Case {
    const char* what;
    bool enabled;
    std::vector<Step> steps;
    // Indexed by the same i as steps, so the two lists must have the same length.
    std::vector<TBevelCut> bevels;  // after each step
    int clicks;
  };
  // In "press, off and back on", coming back with the button still held gives raised, not lowered,
  // yet the release inside still counts as a click.
  const Case cases[] = {
      {"hover and click", true, {kIn, kDown, kUpIn}, {bvRaised, bvLowered, bvRaised}, 1},
      {"hover then leave", true, {kIn, kLeave}, {bvRaised, bvNone}, 0},
      {"press, move off, release",
       true,
       {kIn, kDown, kOut, kUpOut},
       {bvRaised, bvLowered, bvNone, bvNone},
       0},
      {"press, off and back on, release",
       true,
       {kIn, kDown, kOut, kIn, kUpIn},
       {bvRaised, bvLowered, bvNone, bvRaised, bvRaised},
       1},
      {"disabled hovers but gives no click",
       false,
       {kIn, kDown, kUpIn, kLeave},
       {bvRaised, bvRaised, bvRaised, bvNone},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new button for each case, so that no hover, press or capture carries over from the case
    // before.
    TIeButtn b(&form, "Split file ...", 224, 134, 129, 17);
    int n = 0;
    std::vector<std::string> mouse;
    b.OnClick = [&](TObject*) { ++n; };
    b.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { mouse.push_back("down"); };
    b.SetEnabled(c.enabled);
    EXPECT_TRUE(IsWindowEnabled(b.Handle()));  // the window keeps the mouse either way
    HWND h = b.Handle();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      switch (c.steps[i]) {
        case kIn:
          // One step serves both a plain hover and a return during a press: the left button is
          // reported as held only while this window has the capture.
          MouseMove(h, 10, 8, GetCapture() == h ? MK_LBUTTON : 0);
          break;
        case kOut:
          // The button is 129 wide, so x = 200 lies past its right edge.
          MouseMove(h, 200, 8, MK_LBUTTON);
          break;
        case kLeave:
          SendMessageA(h, WM_MOUSELEAVE, 0, 0);
          break;
        case kDown:
          LeftDown(h, 10, 8);
          break;
        case kUpIn:
          LeftUp(h, 10, 8);
          break;
        case kUpOut:
          LeftUp(h, 200, 8);
          break;
      }
      EXPECT_EQ(BevelName(b.BevelOuter()), BevelName(c.bevels[i])) << "after step " << i;
    }
    EXPECT_EQ(n, c.clicks);
    size_t downs = c.enabled ? std::count(c.steps.begin(), c.steps.end(), kDown) : 0;
    EXPECT_EQ(mouse.size(), downs);  // a disabled button reports no mouse-down either
    // A release outside must give up the capture just as one inside does.
    EXPECT_NE(GetCapture(), h);
  }
}

// Clicks are withheld while disabled, not saved up: after enabling, one press and release brings
// the count to exactly 1.
TEST_F(HoverButtonTest, EnabledAgainItClicksAgain) {
  button.SetEnabled(false);
  EXPECT_FALSE(button.Enabled());
  LeftDown(button.Handle(), 5, 5);
  LeftUp(button.Handle(), 5, 5);
  button.Click();  // as code would: also withheld
  EXPECT_EQ(clicks, 0);
  button.SetEnabled(true);
  LeftDown(button.Handle(), 5, 5);
  LeftUp(button.Handle(), 5, 5);
  EXPECT_EQ(clicks, 1);
}

TEST_F(HoverButtonTest, RealPointerRaisesOnEntryAndFlattensWhenItLeaves) {
  REQUIRE_DISPLAY("needs a display for real mouse input");
  PointerRestorer pointer;
  form.Show();
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(form.Handle()) != 0; }));
  POINT away = form.ClientToScreen({5, 5});
  // Start off the button, so that the next move is a real entry even if the pointer was already
  // resting there.
  InputMoveTo(away.x, away.y);
  Pump(100);
  POINT over = button.ClientToScreen({20, 8});
  InputMoveTo(over.x, over.y);
  ASSERT_TRUE(PumpUntil([&] { return button.BevelOuter() == bvRaised; }))
      << "the pointer's arrival did not raise the button";
  // Press, move off, release: the system's own messages, with the capture.
  InputButton(true);
  ASSERT_TRUE(PumpUntil([&] { return button.BevelOuter() == bvLowered; }));
  InputMoveTo(away.x, away.y);
  ASSERT_TRUE(PumpUntil([&] { return button.BevelOuter() == bvNone; }));
  InputButton(false);
  // A click that must not come cannot be waited for, so messages are pumped for a while before the
  // count is checked.
  Pump(100);
  EXPECT_EQ(button.BevelOuter(), bvNone);
  EXPECT_EQ(clicks, 0);
  // Hover and leave without pressing: the system's mouse-leave flattens it.
  InputMoveTo(over.x, over.y);
  ASSERT_TRUE(PumpUntil([&] { return button.BevelOuter() == bvRaised; }));
  InputButton(true);
  InputButton(false);
  // The abandoned press added nothing, so this is the first click counted. The bevel stays raised
  // because the pointer is still over the button.
  ASSERT_TRUE(PumpUntil([&] { return clicks == 1; }));
  EXPECT_EQ(button.BevelOuter(), bvRaised);
  InputMoveTo(away.x, away.y);
  ASSERT_TRUE(PumpUntil([&] { return button.BevelOuter() == bvNone; }));
  EXPECT_TRUE(button.MouseOutside());
}
