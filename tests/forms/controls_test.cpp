// The form library's behaviours that the windows rely on, under Wine with a display.
#include <windows.h>

#include <gtest/gtest.h>
#include <commctrl.h>
#include <shlobj.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "splitter/base/Text.h"
#include "splitter/forms/Dialogs.h"
#include "splitter/forms/Errors.h"
#include "splitter/forms/ExtCtrls.h"
#include "splitter/forms/Forms.h"
#include "splitter/forms/Menus.h"
#include "splitter/forms/StdCtrls.h"
#include "tests/common/dialog_recorder.h"
#include "tests/forms/forms_test_util.h"

using namespace formstest;

namespace {

// With no border the client area is the whole window, so the 300 by 200 given to SetBounds and to
// SetClientSize describe the same rectangle, and child coordinates count from the window's own
// corner.
class TTestForm : public TForm {
 public:
  TTestForm() {
    SetBorderStyle(bsNone);
    SetBounds(40, 40, 300, 200);
    SetClientSize(300, 200);
  }
};

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override { Application.Initialize(); }
  TDialogRecorder rec;
  TTestForm form;
};

}  // namespace

// --- scroll bars ---

TEST_F(FormsTest, ScrollBarChangeFiresOnCodeSetsOnlyWhenThePositionMoves) {
  // The arguments of SetParams are position, minimum and maximum. OnChange is attached after this
  // setup, so the list starts with the first move made below.
  TScrollBar bar(&form, sbVertical, 10, 10, 17, 17);
  bar.SetParams(2, 1, 4);
  std::vector<int> seen;
  bar.OnChange = [&](TObject* s) { seen.push_back(static_cast<TScrollBar*>(s)->Position()); };

  bar.SetPosition(3);   // moves
  bar.SetPosition(3);   // same: no event
  bar.SetPosition(99);  // clamped to 4
  bar.SetMax(2);        // the range shrinks under the position: moves to 2
  // Position and range change in one call and give one event: the maximum goes back from 2 to 4
  // while the position moves from 2 to 1. The full list is then 3, 4 (99 clamped), 2 and 1.
  bar.SetParams(1, 1, 4);
  EXPECT_EQ(seen, (std::vector<int>{3, 4, 2, 1}));
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(bar.Handle(), SB_CTL, &si);
  EXPECT_EQ(si.nPos, 1);
  EXPECT_EQ(si.nMin, 1);
  EXPECT_EQ(si.nMax, 4);
  // A page size above zero would make Windows stop the thumb before the maximum, at nMax - nPage +
  // 1. With zero the position can reach 4 itself.
  EXPECT_EQ(si.nPage, 0u);
}

TEST_F(FormsTest, ScrollBarFollowsTheUsersScrollNotifications) {
  struct Case {
    const char* what;
    WORD code;
    short thumb;
    int start;
    int expected;
  };
  // Range -256..256, small and large change 256, as the step bar is set up.
  const Case cases[] = {
      {"down arrow", SB_LINEDOWN, 0, 0, 256},
      {"up arrow", SB_LINEUP, 0, 0, -256},
      {"page down", SB_PAGEDOWN, 0, 0, 256},
      {"page up", SB_PAGEUP, 0, 256, 0},
      {"thumb", SB_THUMBPOSITION, -100, 0, -100},
      {"thumb track", SB_THUMBTRACK, 17, 0, 17},
      {"top", SB_TOP, 0, 0, -256},
      {"bottom", SB_BOTTOM, 0, 0, 256},
      {"down at the end", SB_LINEDOWN, 0, 256, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new bar for each case keeps the position and the handler of one case out of the next.
    TScrollBar bar(&form, sbVertical, 10, 10, 17, 17);
    bar.SetParams(c.start, -256, 256);
    bar.SetSmallChange(256);
    bar.SetLargeChange(256);
    int changes = 0;
    bar.OnChange = [&](TObject*) { ++changes; };
    // Windows sends a scroll bar control's notifications to its parent, with the bar's handle in
    // lParam. The thumb position travels in the upper 16 bits of wParam, so -100 goes as 0xFF9C
    // and has to be read back as a signed value.
    SendMessageA(form.Handle(), WM_VSCROLL, MAKEWPARAM(c.code, static_cast<WORD>(c.thumb)),
                 reinterpret_cast<LPARAM>(bar.Handle()));
    EXPECT_EQ(bar.Position(), c.expected);
    // An event is due only when the position moved. Line down from 256 would give 512, is clamped
    // back to 256, and must leave the count at 0.
    EXPECT_EQ(changes, c.expected != c.start ? 1 : 0);
    EXPECT_EQ(GetScrollPos(bar.Handle(), SB_CTL), c.expected);
  }
}

TEST_F(FormsTest, ScrollBarNotificationsReachABarInsideAPanel) {
  TPanel panel(&form, 0, 0, 200, 100);
  TScrollBar bar(&panel, sbVertical, 10, 10, 17, 18);
  bar.SetParams(2, 1, 4);
  int changes = 0;
  bar.OnChange = [&](TObject*) { ++changes; };
  // The panel is the bar's parent window, so the message goes there and not to the form. No small
  // change was set here, and the line up from 2 shows the default step of 1.
  SendMessageA(panel.Handle(), WM_VSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(bar.Handle()));
  EXPECT_EQ(bar.Position(), 1);
  EXPECT_EQ(changes, 1);
}

TEST_F(FormsTest, ClickOnAScrollBarArrowGivesFocusFirstThenOneStep) {
  REQUIRE_DISPLAY("needs a display for real mouse input");
  PointerRestorer pointer;
  form.Show();
  TScrollBar other(&form, sbVertical, 100, 10, 17, 40);
  TScrollBar bar(&form, sbVertical, 10, 10, 17, 40);
  bar.SetParams(2, 1, 4);
  std::vector<std::string> events;
  // Each entry carries the position at that moment, so "enter@2" followed by "change@3" proves
  // that the focus came while the bar had not yet moved.
  bar.OnEnter = [&](TObject*) { events.push_back("enter@" + std::to_string(bar.Position())); };
  bar.OnChange = [&](TObject*) { events.push_back("change@" + std::to_string(bar.Position())); };
  // The focus must start on another control, or the click would give the bar nothing to enter.
  // Pumping here settles the focus before the mouse input is queued.
  other.SetFocus();
  Pump();
  // The down arrow is the bottom square of the bar.
  POINT p = bar.ClientToScreen({8, 40 - 5});
  // The input works in screen coordinates. The point is (8, 35) in the bar: the middle of its 17
  // pixel width and 5 pixels above its lower edge.
  InputMoveTo(p.x, p.y);
  InputButton(true);
  InputButton(false);
  ASSERT_TRUE(PumpUntil([&] { return events.size() >= 2; })) << "no reaction to the click";
  // Two events already end the wait above. Pumping a little longer lets an unwanted repeat of the
  // arrow arrive, which would make the list longer than expected.
  Pump(100);
  EXPECT_EQ(events, (std::vector<std::string>{"enter@2", "change@3"}));
  EXPECT_TRUE(bar.Focused());
}

// --- edit boxes ---

TEST_F(FormsTest, EditChangeFiresForCodeSetsAndForTyping) {
  TEdit edit(&form, 10, 10, 100, 19);
  std::vector<std::string> seen;
  edit.OnChange = [&](TObject*) { seen.push_back(edit.Text()); };
  edit.SetText("Kb");
  edit.SetText("Kb");  // the same text: not a change
  edit.SetText("Mb");
  SendMessageA(edit.Handle(), WM_CHAR, 'x', 0);  // typed at the caret (end after set)
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "Kb");
  EXPECT_EQ(seen[1], "Mb");
  // The handler read the text itself, so equality with the final text shows that the event comes
  // after the character is in the box. Where the caret stood does not matter to this check.
  EXPECT_EQ(seen[2], edit.Text());
  EXPECT_NE(edit.Text().find('x'), std::string::npos);
}

TEST_F(FormsTest, KeyPressFilterDiscardsKeysAndPreviewSeesThemFirst) {
  TEdit edit(&form, 10, 10, 100, 19);
  std::string order;
  edit.OnKeyPress = [&](TObject*, wchar_t& key) {
    order += 'e';
    // Setting key to 0 discards the character before the box gets it. Of "1a.5x" that leaves "15",
    // though the handler was called for all five characters; the backspace makes the sixth call.
    if (!(key == 8 || key == 12 || (key >= '0' && key <= '9'))) key = 0;
  };
  for (char c : std::string("1a.5x")) SendMessageA(edit.Handle(), WM_CHAR, c, 0);
  EXPECT_EQ(edit.Text(), "15");
  SendMessageA(edit.Handle(), WM_CHAR, 8, 0);  // backspace passes
  EXPECT_EQ(edit.Text(), "1");
  EXPECT_EQ(order, "eeeeee");

  // With key preview the form sees the key before the control and may discard it.
  order.clear();
  form.SetKeyPreview(true);
  form.OnKeyPress = [&](TObject*, wchar_t& key) {
    order += 'f';
    if (key == '9') key = 0;
  };
  // The form zeroes the 9, so the box's own handler is not called and only 'f' is added. The 2
  // passes both handlers and adds "fe", which gives "ffe" and turns "1" into "12".
  SendMessageA(edit.Handle(), WM_CHAR, '9', 0);
  SendMessageA(edit.Handle(), WM_CHAR, '2', 0);
  EXPECT_EQ(edit.Text(), "12");
  EXPECT_EQ(order, "ffe");
}

// Texts of any script reach the windows as UTF-16 and come back as the same UTF-8: a form's
// caption, a label, an edit box, a check box and a menu item.
TEST_F(FormsTest, TextsOfAnyScriptReachTheWindowsWhole) {
  // The last literal is split after \x80 because b and c are hexadecimal digits: written together,
  // they would be taken into the escape.
  const char* const texts[] = {
      "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",  // Greek
      "\xE6\x96\x87\xE4\xBB\xB6",                                  // Chinese
      "\xF0\x9F\x98\x80 clip",                                  // an emoji (a surrogate pair)
      "\xC4\x80" "bc caf\xC3\xA9",                                // accented Latin
  };
  TLabel label(&form, "", 10, 10);
  TEdit edit(&form, 10, 30, 200, 19);
  TCheckBox check(&form, "", 10, 60, 200, 16);
  TPopupMenu menu(&form);
  TMenuItem& item = menu.Add("x");
  // The wide call reads the window's UTF-16 text without a conversion through the ANSI code page,
  // which could lose characters on the way and hide or fake a failure.
  auto windowText = [](HWND w) {
    wchar_t buffer[256] = {};
    GetWindowTextW(w, buffer, 256);
    return std::wstring(buffer);
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::wstring wide = Widen(text);
    form.SetText(text);
    label.SetText(text);
    edit.SetText(text);
    check.SetText(text);
    item.SetCaption(text);
    EXPECT_EQ(form.Text(), text);
    EXPECT_EQ(label.Text(), text);
    EXPECT_EQ(edit.Text(), text);
    EXPECT_EQ(check.Text(), text);
    EXPECT_EQ(windowText(label.Handle()), wide);
    EXPECT_EQ(windowText(edit.Handle()), wide);
    EXPECT_EQ(windowText(check.Handle()), wide);
    wchar_t shown[256] = {};
    // The item is looked up by its command number, not by its place in the menu, as MF_BYCOMMAND
    // asks.
    GetMenuStringW(menu.Handle(), item.Command(), shown, 256, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(shown), wide);
  }
}

TEST_F(FormsTest, TypedCharactersBeyondAsciiReachTheHandlerAndTheBoxWhole) {
  TEdit edit(&form, 10, 10, 100, 19);
  std::vector<wchar_t> seen;
  edit.OnKeyPress = [&](TObject*, wchar_t& key) {
    seen.push_back(key);
    if (key == L'\x03A9') key = 0;  // Omega is discarded, everything else kept
  };
  // Greek alpha, Omega, a CJK character and the two halves of an emoji, as a wide window receives
  // them.
  for (wchar_t c : std::wstring(L"\x03B1\x03A9\x6587\xD83D\xDE00"))
    SendMessageW(edit.Handle(), WM_CHAR, c, 0);
  // A wchar_t holds 16 bits on Windows, so the emoji reaches the handler as two calls, one for
  // each surrogate. A filter that drops one half has to drop the other as well.
  EXPECT_EQ(seen, (std::vector<wchar_t>{L'\x03B1', L'\x03A9', L'\x6587', L'\xD83D', L'\xDE00'}));
  // Omega is missing, and the two surrogates have become one four-byte sequence: 2 bytes for
  // alpha, 3 for the CJK character and 4 for the emoji.
  EXPECT_EQ(edit.Text(), "\xCE\xB1\xE6\x96\x87\xF0\x9F\x98\x80");  // UTF-8
}

TEST_F(FormsTest, KeyUpReachesThePreviewingFormIncludingAlt) {
  TEdit edit(&form, 10, 10, 100, 19);
  form.SetKeyPreview(true);
  std::vector<WORD> keys;
  form.OnKeyUp = [&](TObject* s, WORD& key, TShiftState) {
    // The sender is the form, although the key was released in the edit box.
    EXPECT_EQ(s, &form);
    keys.push_back(key);
  };
  // The lParam is that of a real key release: repeat count 1 in the low word, and the two top bits
  // set for a key that was down and is now going up.
  SendMessageA(edit.Handle(), WM_KEYUP, VK_TAB, 0xC0000001);
  // Windows reports the release of Alt (VK_MENU) as WM_SYSKEYUP, so a form that handled WM_KEYUP
  // alone would miss it.
  SendMessageA(edit.Handle(), WM_SYSKEYUP, VK_MENU, 0xC0000001);
  EXPECT_EQ(keys, (std::vector<WORD>{VK_TAB, VK_MENU}));
}

TEST_F(FormsTest, LowerCaseEditTurnsTypedLettersToLowerCase) {
  TEdit edit(&form, 10, 10, 100, 19);
  edit.SetLowerCase(true);
  for (char c : std::string("AbC")) SendMessageA(edit.Handle(), WM_CHAR, c, 0);
  EXPECT_EQ(edit.Text(), "abc");
}

// --- labels and mouse ---

TEST_F(FormsTest, LabelReceivesClicksAndMouseEvents) {
  TLabel label(&form, "click me", 20, 20);
  // The presses and releases below use x up to 5 and must fall inside the label, so a label
  // without a proper width ends the test here.
  ASSERT_GT(label.Width(), 10);
  int clicks = 0;
  std::vector<std::string> log;
  label.OnClick = [&](TObject* s) {
    EXPECT_EQ(s, &label);
    ++clicks;
  };
  label.OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
    log.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  label.OnMouseMove = [&](TObject*, TShiftState sh, int x, int y) {
    log.push_back(std::string("move ") + ((sh & ssLeft) ? "L " : "") + std::to_string(x) + "," +
                  std::to_string(y));
  };
  MouseMove(label.Handle(), 3, 4, MK_LBUTTON);
  LeftDown(label.Handle(), 3, 4);
  LeftUp(label.Handle(), 5, 6);
  EXPECT_EQ(clicks, 1);
  // The release at 5,6 is away from the press at 3,4 but still inside the label, which is enough
  // for a click. The "L" comes from MK_LBUTTON, passed on as ssLeft.
  EXPECT_EQ(log, (std::vector<std::string>{"move L 3,4", "down 0 3,4"}));

  // Released outside: no click.
  LeftDown(label.Handle(), 3, 4);
  LeftUp(label.Handle(), label.Width() + 20, 4);
  EXPECT_EQ(clicks, 1);
  // A disabled label delivers no click.
  label.SetEnabled(false);
  LeftDown(label.Handle(), 3, 4);
  LeftUp(label.Handle(), 3, 4);
  EXPECT_EQ(clicks, 1);
}

TEST_F(FormsTest, LabelAutoSizeFollowsTextAndFontAndWordWrapKeepsTheWidth) {
  TLabel label(&form, "Original size", 10, 10);
  int w = label.Width(), h = label.Height();
  EXPECT_GT(w, 30);
  EXPECT_GT(h, 8);
  label.SetCaption("Original size, longer");
  EXPECT_GT(label.Width(), w);
  // A negative font height gives the size of the characters without the line's internal leading,
  // as in a LOGFONT, so -20 is larger than the default -11.
  label.Font().SetHeight(-20);
  EXPECT_GT(label.Height(), h);

  TLabel wrapped(&form, "", 10, 60);
  wrapped.SetWordWrap(true);
  wrapped.SetBounds(10, 60, 80, 13);
  wrapped.SetCaption("If you want to help with development costs, press on the left button");
  EXPECT_EQ(wrapped.Width(), 80);
  // h is the height of one line in the default font. More than twice that means the sentence took
  // at least three lines within the 80 pixels, and that the 13 given to SetBounds was only a
  // start.
  EXPECT_GT(wrapped.Height(), 2 * h);

  TLabel fixed(&form, "", 10, 120);
  fixed.SetAutoSize(false);
  fixed.SetBounds(10, 120, 23, 50);
  fixed.SetCaption("some text that is longer than the label");
  EXPECT_EQ(fixed.Width(), 23);
  EXPECT_EQ(fixed.Height(), 50);
}

TEST_F(FormsTest, FontsFollowTheParentUntilSetOwn) {
  TPanel panel(&form, 0, 0, 200, 100);
  TLabel follows(&panel, "a", 1, 1);
  TLabel own(&panel, "b", 1, 20);
  // Setting one property gives the label a font of its own. From here on it keeps its name and
  // height too, not just the colour, while the other label takes the form's changes through the
  // panel.
  own.Font().SetColor(clBlue);
  EXPECT_EQ(follows.Font().Name(), "MS Sans Serif");
  EXPECT_EQ(follows.Font().Height(), -11);
  form.Font().SetName("Arial");
  form.Font().SetHeight(-9);
  EXPECT_EQ(panel.Font().Name(), "Arial");
  EXPECT_EQ(follows.Font().Name(), "Arial");
  EXPECT_EQ(follows.Font().Height(), -9);
  EXPECT_EQ(own.Font().Name(), "MS Sans Serif");
  EXPECT_EQ(own.Font().Color(), clBlue);
}

// --- popup menus ---

TEST_F(FormsTest, PopupMenuItemsRunThroughTheFormsCommands) {
  TPopupMenu menu(&form);
  std::vector<std::string> ran;
  TMenuItem& open = menu.Add("&Open file to split ...", [&](TObject* s) {
    EXPECT_EQ(static_cast<TMenuItem*>(s)->Caption(), "&Open file to split ...");
    ran.push_back("open");
  });
  TMenuItem& sep = menu.Add("-");
  TMenuItem& exit = menu.Add("E&xit", [&](TObject*) { ran.push_back("exit"); });
  // A separator gets a handler only so that a command wrongly delivered to it would appear in the
  // list.
  sep.OnClick = [&](TObject*) { ran.push_back("separator"); };
  EXPECT_EQ(GetMenuItemCount(menu.Handle()), 3);
  EXPECT_NE(open.Command(), exit.Command());

  // A zero in the high word and in lParam marks the command as coming from a menu. The form then
  // has to find the item by its number alone.
  SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(exit.Command(), 0), 0);
  SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(open.Command(), 0), 0);
  SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(sep.Command(), 0), 0);
  open.SetEnabled(false);  // a disabled entry does nothing even if its command arrives
  SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(open.Command(), 0), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"exit", "open"}));
  MENUITEMINFOA mi = {};
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_STATE;
  GetMenuItemInfoA(menu.Handle(), open.Command(), FALSE, &mi);
  EXPECT_TRUE(mi.fState & MFS_DISABLED);
}

namespace {
// The timer has no window, so its id is the one the system chose and passes in here. It repeats
// until it is killed; left running, it would close the menus of the controls tried next.
void CALLBACK EndMenuTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  EndMenu();
}
}  // namespace

TEST_F(FormsTest, RightClickOnAnyControlPopsTheFormsMenu) {
  REQUIRE_DISPLAY("needs a display to show a menu");
  form.Show();
  TPopupMenu menu(&form);
  menu.Add("E&xit");
  form.SetPopupMenu(&menu);
  TPanel panel(&form, 0, 0, 200, 100);
  TLabel label(&panel, "label", 5, 5);
  TEdit edit(&form, 10, 120, 100, 19);
  TScrollBar bar(&form, sbVertical, 150, 120, 17, 17);
  int popups = 0;
  // Close the menu as soon as it is open, from a timer of the menu's loop.
  menu.OnPopup = [&](TObject*) {
    ++popups;
    // An open menu runs its own message loop, and the WM_CONTEXTMENU sent below does not return
    // until that loop ends. Without the timer the test would wait for a user to close the menu.
    SetTimer(nullptr, 0, 30, EndMenuTimer);
  };
  for (TControl* c : std::vector<TControl*>{&form, &panel, &label, &edit, &bar}) {
    POINT p = c->ClientToScreen({2, 2});
    SendMessageA(c->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(c->Handle()),
                 MAKELPARAM(p.x, p.y));
  }
  // The menu was set on the form alone. The five popups show that a control without one passes the
  // request up its parents, for the label through the panel to the form.
  EXPECT_EQ(popups, 5);
}

// --- errors in handlers ---

TEST_F(FormsTest, AnExceptionInAHandlerGoesToTheErrorBoxAndTheWindowGoesOn) {
  TLabel label(&form, "x", 1, 1);
  label.OnClick = [](TObject*) { throw std::runtime_error("Unable to write to C:\\v.ini"); };
  LeftDown(label.Handle(), 1, 1);
  LeftUp(label.Handle(), 1, 1);  // returns normally: nothing crosses the window procedure
  TEdit edit(&form, 10, 30, 50, 19);
  edit.OnChange = [](TObject*) {
    // RaiseLastOSError takes its code from the thread's last error, so nothing that could change
    // that value may come between these two calls.
    SetLastError(ERROR_ACCESS_DENIED);
    RaiseLastOSError("Cannot open");
  };
  // Set from code outside any window procedure: the caller sees the error, as with any call.
  EXPECT_THROW(edit.SetText("b"), EOSError);
  SendMessageA(edit.Handle(), WM_CHAR, 'c', 0);  // through the window procedure: shown
  // One entry is from the click and one from the typed character. The error of SetText went to the
  // caller and is not recorded. The first text also shows that the box ends a message with a full
  // stop when it has none.
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].kind, TDialogRecorder::kError);
  EXPECT_EQ(rec.calls[0].text, "Unable to write to C:\\v.ini.");
  // Only the start is compared, since the rest is the system's own text for the error and depends
  // on its language.
  EXPECT_EQ(rec.calls[1].text.rfind("Cannot open. ", 0), 0u) << rec.calls[1].text;
  // The controls still work afterwards.
  label.OnClick = nullptr;
  EXPECT_TRUE(IsWindow(label.Handle()));
}

TEST_F(FormsTest, RunShowsAnEscapingErrorAndGoesOnUntilTheMainFormCloses) {
  // Application.Run ends when the main form closes. If another form held that place, the second
  // click would not end the loop and the test would hang.
  ASSERT_EQ(Application.MainForm(), &form);
  TLabel label(&form, "x", 1, 1);
  int clicks = 0;
  label.OnClick = [&](TObject*) {
    if (++clicks == 1) throw EVelkanError("first click fails");
    form.Close();
  };
  form.OnShow = [&](TObject*) {
    for (int i = 0; i < 2; ++i) {
      // The clicks are posted, not sent, so they wait in the queue until Run's loop takes them.
      // The first then throws inside the loop, and the second shows that the loop survived and
      // closes the form.
      PostMessageA(label.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, Pt(1, 1));
      PostMessageA(label.Handle(), WM_LBUTTONUP, 0, Pt(1, 1));
    }
  };
  int code = Application.Run();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(rec.Texts(TDialogRecorder::kError), (std::vector<std::string>{"first click fails."}));
  EXPECT_FALSE(form.Visible());
}

TEST_F(FormsTest, CloseQueryCanRefuseAndCloseRunsForTheMainForm) {
  form.Show();
  bool allow = false;
  std::vector<std::string> log;
  form.OnCloseQuery = [&](TObject*, bool& can) {
    log.push_back("query");
    can = allow;
  };
  form.OnClose = [&](TObject*, TCloseAction&) { log.push_back("close"); };
  // The refused WM_CLOSE logs "query" alone. The Close call below, once allowed, logs "query" and
  // "close", so both ways of closing ask first.
  SendMessageA(form.Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(form.Visible());
  allow = true;
  form.Close();
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(log, (std::vector<std::string>{"query", "query", "close"}));
  EXPECT_TRUE(Application.Terminated());
  MSG m;
  // Taking WM_QUIT out of the queue also protects later tests: they run on the same thread, and a
  // message loop there would end at once on a leftover one.
  EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // the loop would end
}

// --- modal forms ---

TEST_F(FormsTest, ShowModalDisablesTheOwnerUntilClosed) {
  form.Show();
  TForm about(&form);
  about.SetBorderStyle(bsToolWindow);
  about.SetClientSize(217, 108);
  EXPECT_EQ(about.ClientWidth(), 217);
  EXPECT_EQ(about.ClientHeight(), 108);
  EXPECT_TRUE(GetWindowLongA(about.Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  bool ownerDisabledMeanwhile = false;
  // ShowModal does not return until the form closes, so the check of the owner has to run from
  // within its loop. This timer, started as the form is shown, brings it there.
  about.OnShow = [&](TObject*) { SetTimer(about.Handle(), 1, 20, nullptr); };
  // Returning true marks the message as handled; false leaves it to the form's usual processing,
  // which the other messages need.
  about.OnMessage = [&](UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_TIMER) {
      KillTimer(about.Handle(), 1);
      ownerDisabledMeanwhile = !IsWindowEnabled(form.Handle());
      about.Close();
      return true;
    }
    return false;
  };
  EXPECT_EQ(about.ShowModal(), mrCancel);
  EXPECT_TRUE(ownerDisabledMeanwhile);
  EXPECT_TRUE(IsWindowEnabled(form.Handle()));
  EXPECT_FALSE(about.Visible());
  EXPECT_TRUE(form.Visible());
}

// --- form geometry, painting and files ---

TEST_F(FormsTest, BorderlessFormHasExactlyTheClientAreaAndAlignedLabelsFollowIt) {
  form.SetBounds(224, 87, 100, 100);
  form.SetClientSize(395, 164);
  EXPECT_EQ(form.ClientWidth(), 395);
  EXPECT_EQ(form.ClientHeight(), 164);
  EXPECT_EQ(form.Width(), 395);
  EXPECT_EQ(form.Left(), 224);
  EXPECT_EQ(form.Top(), 87);
  EXPECT_FALSE(GetWindowLongA(form.Handle(), GWL_STYLE) & WS_CAPTION);

  TLabel strip(&form, "", 0, 0);
  strip.SetAutoSize(false);
  strip.SetBounds(0, 0, 23, 10);
  // Left alignment replaces the height of 10 by the form's 164 and leaves the width of 23. The
  // later change of the client height to 194 must reach the label without a call to it.
  strip.SetAlign(alLeft);
  EXPECT_EQ(strip.Height(), 164);
  form.SetClientHeight(194);
  EXPECT_EQ(strip.Height(), 194);
  EXPECT_EQ(strip.Width(), 23);
  EXPECT_EQ(form.ClientWidth(), 395);
}

TEST_F(FormsTest, MainFormsWindowTextIsTheTitleAndItsCaptionIsKept) {
  form.SetCaption(" Tessaly");
  EXPECT_EQ(form.Caption(), " Tessaly");
  char text[64] = {};
  GetWindowTextA(form.Handle(), text, sizeof text);
  // Caption and window text differ for the main form: Caption returns what was set, and the window
  // shows the application's title. The second form, not being the main one, shows its own caption.
  EXPECT_EQ(std::string(text), Application.Title());
  TForm other(&form);
  other.SetCaption(" About...");
  GetWindowTextA(other.Handle(), text, sizeof text);
  EXPECT_EQ(std::string(text), " About...");
}

TEST_F(FormsTest, MinimizeSendsTheMainFormToTheTaskBarAndRestoreBringsItBack) {
  REQUIRE_DISPLAY("needs a display to minimise a window");
  form.Show();
  Application.Minimize();
  EXPECT_TRUE(IsIconic(form.Handle()));
  Application.Restore();
  EXPECT_FALSE(IsIconic(form.Handle()));
  EXPECT_TRUE(form.Visible());
}

TEST_F(FormsTest, DroppedFilesArriveAsPaths) {
  form.SetAcceptFiles(true);
  EXPECT_TRUE(GetWindowLongA(form.Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  std::vector<std::string> got;
  form.OnDropFiles = [&](TObject*, const std::vector<std::string>& files) { got = files; };
  // A drop as the shell makes it: DROPFILES followed by the ANSI names, double-terminated.
  const char names[] = "C:\\data\\movie.avi\0C:\\data\\two words.txt\0";
  // GHND gives zeroed memory, so the fields not set below are 0. The size of names counts the
  // written zero and the one the compiler adds, and together they end the list.
  HGLOBAL mem = GlobalAlloc(GHND, sizeof(DROPFILES) + sizeof names);
  auto* df = static_cast<DROPFILES*>(GlobalLock(mem));
  // This is the distance in bytes from the start of the structure to the first name, not a
  // pointer.
  df->pFiles = sizeof(DROPFILES);
  df->fWide = FALSE;
  memcpy(reinterpret_cast<char*>(df) + sizeof(DROPFILES), names, sizeof names);
  GlobalUnlock(mem);
  // The test does not free the block: by the rules of WM_DROPFILES the receiver releases it with
  // DragFinish.
  SendMessageA(form.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(mem), 0);
  EXPECT_EQ(got, (std::vector<std::string>{"C:\\data\\movie.avi", "C:\\data\\two words.txt"}));
}

namespace {
// Renders a control's client area through WM_PRINTCLIENT into a bitmap and reads pixels.
struct Snapshot {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
  Snapshot(HWND w, int width, int height) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // The bitmap is made for the screen's context because a new memory context holds a monochrome
    // bitmap, and one made to match it would lose the colours.
    bmp = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bmp);
    SendMessageA(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  }
  ~Snapshot() {
    // The old bitmap goes back first, since GDI does not delete a bitmap that is still selected
    // into a context.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  // A COLORREF keeps red in the lowest byte: 0x0000FF is red. Outside the bitmap GetPixel returns
  // CLR_INVALID, which the mask turns into white, so coordinates must stay inside.
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y) & 0xFFFFFF; }
};
}  // namespace

TEST_F(FormsTest, TransparentLabelShowsItsParentOpaqueOneItsColour) {
  TPanel panel(&form, 0, 0, 200, 100);
  panel.SetBevelOuter(bvNone);
  panel.SetColor(clRed);
  TLabel clear(&panel, "W", 30, 30);
  clear.SetTransparent(true);
  TLabel opaque(&panel, "W", 60, 30);
  opaque.SetColor(0x00FF00);
  TLabel inherits(&panel, "W", 90, 30);
  Snapshot a(clear.Handle(), clear.Width(), clear.Height());
  Snapshot b(opaque.Handle(), opaque.Width(), opaque.Height());
  Snapshot c(inherits.Handle(), inherits.Width(), inherits.Height());
  int y = clear.Height() - 1;  // below the text
  EXPECT_EQ(a.At(0, y), 0x0000FFu);
  EXPECT_EQ(b.At(0, y), 0x00FF00u);
  EXPECT_EQ(c.At(0, y), 0x0000FFu);  // parent colour
}

TEST_F(FormsTest, PanelDrawsItsBevelsAndCaption) {
  TPanel panel(&form, 0, 0, 60, 30);
  panel.SetColor(clBtnFace);
  // The button colours are system colours and have to be turned into real RGB values before they
  // can be compared with pixels.
  COLORREF face = ColorToRGB(clBtnFace), hi = ColorToRGB(clBtnHighlight),
           sh = ColorToRGB(clBtnShadow);
  // If highlight and shadow were equal, a raised and a lowered bevel would look the same and the
  // cases below would prove nothing.
  ASSERT_NE(hi, sh);
  struct Case {
    TBevelCut cut;
    COLORREF topLeft, bottomRight;
  };
  for (const Case& c :
       {Case{bvNone, face, face}, Case{bvRaised, hi, sh}, Case{bvLowered, sh, hi}}) {
    SCOPED_TRACE(c.cut);
    panel.SetBevelOuter(c.cut);
    Snapshot s(panel.Handle(), 60, 30);
    EXPECT_EQ(s.At(0, 10), c.topLeft);
    EXPECT_EQ(s.At(10, 0), c.topLeft);
    EXPECT_EQ(s.At(59, 10), c.bottomRight);
    EXPECT_EQ(s.At(10, 29), c.bottomRight);
  }
  // A caption in black on the face: some pixels in the middle row differ from the face.
  panel.SetBevelOuter(bvNone);
  panel.SetCaption("Exit");
  Snapshot s(panel.Handle(), 60, 30);
  int dark = 0;
  for (int x = 0; x < 60; ++x)
    for (int y = 8; y < 22; ++y) dark += s.At(x, y) != face;
  EXPECT_GT(dark, 10);
}

TEST_F(FormsTest, ImageCanvasDrawsRotatedTextUpwardIntoItsBitmap) {
  TImage image(&form, 0, 88, 17, 73);
  TCanvas& canvas = image.Canvas();
  canvas.Font().SetName("Arial");
  canvas.Font().SetSize(9);
  std::string caption = " Tessaly";
  int tw = canvas.TextWidth(caption), th = canvas.TextHeight(caption);
  ASSERT_GT(tw, th);
  // Width and height are exchanged because the text will stand upright: a text tw wide and th high
  // needs a bitmap th wide and tw high.
  image.Picture().SetSize(th, tw);
  TCanvas& c2 = image.Canvas();
  c2.Font().SetName("Arial");
  c2.Font().SetSize(9);
  LOGFONTW lf = c2.Font().GetLogFont();
  // Angles are in tenths of a degree, counted counter-clockwise, so 900 turns the text to run
  // upward. That is why it is drawn from (0, tw), the bottom left corner.
  lf.lfEscapement = 900;
  lf.lfOrientation = 900;
  c2.Font().SetLogFont(lf);
  c2.Font().SetColor(clWhite);
  c2.SetBrushColor(clBlack);
  c2.TextOut(0, tw, caption);
  // The text cell filled with the brush covers the bitmap upward: black at the bottom left
  // and near the top, not only in the first row as unrotated text would be.
  HDC dc = c2.Handle();
  EXPECT_EQ(GetPixel(dc, 0, tw - 1) & 0xFFFFFF, 0u);
  EXPECT_EQ(GetPixel(dc, 0, 1) & 0xFFFFFF, 0u);
  int white = 0;
  for (int y = 0; y < tw; ++y)
    for (int x = 0; x < th; ++x) white += (GetPixel(dc, x, y) & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(white, 5);  // the glyphs
  image.SetBounds(5, 10, th, tw);
  Snapshot s(image.Handle(), th, tw);
  EXPECT_EQ(s.At(0, tw - 1), 0u);  // the control shows the bitmap
}

// --- cursors and hints ---

TEST_F(FormsTest, FormsHourglassShowsOverItsControlsUnlessTheyHaveTheirOwn) {
  TPanel panel(&form, 0, 0, 200, 100);
  TLabel plain(&panel, "plain", 1, 1);
  TLabel hand(&panel, "hand", 1, 30);
  hand.SetCursor(crHandPoint);
  form.SetCursor(crHourGlass);
  auto cursorOver = [](TControl& c) {
    // The low word of lParam says that the pointer is over the client area, the high word which
    // mouse message caused the request. No real pointer movement is needed.
    SendMessageA(c.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(c.Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  };
  EXPECT_EQ(cursorOver(plain), LoadCursor(nullptr, IDC_WAIT));
  EXPECT_EQ(cursorOver(hand), LoadCursor(nullptr, IDC_HAND));
  form.SetCursor(crDefault);
  EXPECT_EQ(cursorOver(plain), LoadCursor(nullptr, IDC_ARROW));
}

TEST_F(FormsTest, HintsAreToolsOfTheFormsTooltipWhileShown) {
  TLabel a(&form, "a", 1, 1);
  TEdit b(&form, 1, 30, 50, 19);
  a.SetHint(" open file to split ...");
  a.SetShowHint(true);
  b.SetShowHint(true);  // no text: no tool
  HWND tip = form.TooltipWindow();
  ASSERT_TRUE(tip);
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  char text[80] = {};
  TOOLINFOA ti = {};
  // The V2 size leaves out the structure's last field; older common controls reject the longer
  // size.
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  ti.hwnd = form.Handle();
  // A tool is found by the pair of owner window and id. Here the owner is the form and the id is
  // the label's window handle, so both must match what the library registered.
  ti.uId = reinterpret_cast<UINT_PTR>(a.Handle());
  ti.lpszText = text;
  SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(text, " open file to split ...");
  b.SetHint("x");
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
  a.SetShowHint(false);
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
}

// --- other controls ---

TEST_F(FormsTest, CheckBoxClickFiresOnUserAndCodeChanges) {
  TCheckBox box(&form, "save last 'save path'", 16, 26, 129, 12);
  int clicks = 0;
  box.OnClick = [&](TObject*) { ++clicks; };
  box.SetChecked(true);
  box.SetChecked(true);  // no change
  EXPECT_EQ(clicks, 1);
  SendMessageA(box.Handle(), BM_CLICK, 0, 0);  // as the user
  EXPECT_FALSE(box.Checked());
  EXPECT_EQ(clicks, 2);
}

TEST_F(FormsTest, ScrollBoxShowsAVerticalBarOnlyWhenChildrenReachBelow) {
  TScrollBox box(&form, 88, 20, 229, 97);
  TLabel inside(&box, "", 1, 44);
  inside.SetAutoSize(false);
  inside.SetBounds(1, 44, 208, 53);
  auto barShown = [&] { return (GetWindowLongA(box.Handle(), GWL_STYLE) & WS_VSCROLL) != 0; };
  // The label ends at 44 + 53 = 97, exactly the height of the box, which must not bring up the bar
  // yet. At height 120 it ends at 164 and does.
  EXPECT_FALSE(barShown());
  inside.SetBounds(1, 44, 208, 120);
  EXPECT_TRUE(barShown());
  SendMessageA(box.Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(box.ScrollPosition(), 44 + 120 - box.ClientHeight());
  // Scrolling moves the child itself. With a client height of 97, for example, the position is 164
  // - 97 = 67, Top becomes 44 - 67 = -23, and the lower edge lands at 97.
  EXPECT_EQ(inside.Top() + inside.Height(), box.ClientHeight());
  EXPECT_FALSE(GetWindowLongA(box.Handle(), GWL_STYLE) & WS_HSCROLL);
}

TEST_F(FormsTest, ProgressBarClampsIntoItsRange) {
  TProgressBar bar(&form, 40, 168, 321, 17);
  bar.SetPosition(57);
  EXPECT_EQ(SendMessageA(bar.Handle(), PBM_GETPOS, 0, 0), 57);
  // No range was set, so the default of 0 to 100 applies: 250 becomes 100, both in the object and
  // in the Windows control, and -3 becomes 0.
  bar.SetPosition(250);
  EXPECT_EQ(bar.Position(), 100);
  EXPECT_EQ(SendMessageA(bar.Handle(), PBM_GETPOS, 0, 0), 100);
  bar.SetPosition(-3);
  EXPECT_EQ(bar.Position(), 0);
}

TEST_F(FormsTest, SpeedButtonClicksOnReleaseInsideAndNeverTakesFocus) {
  TEdit edit(&form, 1, 60, 50, 19);
  TSpeedButton button(&form, "ok", 154, 30, 53, 16);
  int clicks = 0;
  button.OnClick = [&](TObject* s) {
    EXPECT_EQ(s, &button);
    ++clicks;
  };
  // The edit box holds the focus before the presses, so a button that took it on a mouse press
  // would be caught at the end.
  edit.SetFocus();
  LeftDown(button.Handle(), 5, 5);
  LeftUp(button.Handle(), 5, 5);
  LeftDown(button.Handle(), 5, 5);
  // The button is 53 pixels wide, so a release at x = 80 is outside it and the second press adds
  // no click.
  LeftUp(button.Handle(), 80, 5);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.Focused());
}
