// The main window: Keyboard: the focus order, arrows, panels and the focus rectangle.
#include "tests/ui/main_form_fixture.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Keyboard: Tab and Shift+Tab move the focus through the controls in reading order, an open
// panel keeps it, Enter and Space press the focused button, Escape closes a panel as its cancel
// does, Alt+F4 closes the window. Keys are posted as typed ones are queued.

void Key(TForm1& f, WORD key, bool shift = false) { keyinput::Press(f.Handle(), key, shift, Pump); }

// The name of the control that has the focus ("?" for another window, "" for none).
std::string FocusedName(TForm1& f) {
  const std::vector<std::pair<const char*, TControl*>> all = {
      {"Edit_SourceFile", &f.Edit_SourceFile},
      {"Edit_NumParts", &f.Edit_NumParts},
      {"Button_OpenFile", &f.Button_OpenFile},
      {"Button_SavePath", &f.Button_SavePath},
      {"ScrollBar2", &f.ScrollBar2},
      {"ScrollBar1", &f.ScrollBar1},
      {"Button_Fixed", &f.Button_Fixed},
      {"Button_Prefs", &f.Button_Prefs},
      {"Button_About", &f.Button_About},
      {"Button_Exit", &f.Button_Exit},
      {"Button_Velkan", &f.Button_Velkan},
      {"Edit_customsize", &f.Edit_customsize},
      {"ScrollBar3", &f.ScrollBar3},
      {"Button_size_ok", &f.Button_size_ok},
      {"Button_size_cancel", &f.Button_size_cancel},
      {"CheckBox_savepath", &f.CheckBox_savepath},
      {"CheckBox_sizeused", &f.CheckBox_sizeused},
      {"CheckBox_dosbatch", &f.CheckBox_dosbatch},
      {"CheckBox_checksum", &f.CheckBox_checksum},
      {"ScrollBar_recovery", &f.ScrollBar_recovery},
      {"Button_option_ok", &f.Button_option_ok},
      {"Button_option_cancel", &f.Button_option_cancel},
      {"Label10", &f.Label10},
      {"SpeedButton4", &f.SpeedButton4},
      {"SpeedButton3", &f.SpeedButton3}};
  HWND focus = GetFocus();
  if (!focus) return "";
  for (const auto& c : all)
    if (c.second->Handle() == focus) return c.first;
  return "?";
}

// Tab from the first control of `order` goes round it twice; Shift+Tab goes back the same way.
void ExpectTabCycle(TForm1& f, const std::vector<std::string>& order) {
  ASSERT_FALSE(order.empty());
  ASSERT_EQ(FocusedName(f), order[0]);
  const size_t n = order.size();
  for (size_t i = 1; i <= 2 * n; ++i) {
    Key(f, VK_TAB);
    EXPECT_EQ(FocusedName(f), order[i % n]) << "Tab " << i;
  }
  for (size_t i = 1; i <= 2 * n; ++i) {
    Key(f, VK_TAB, true);
    EXPECT_EQ(FocusedName(f), order[(2 * n - i) % n]) << "Shift+Tab " << i;
  }
}

TEST_F(MainFormTest, TabAndShiftTabCycleThroughTheWindowsControls) {
  WriteBytes(data_ + "a.bin", RandomBytes(300 * KiB, 30));
  struct Case {
    const char* name;
    bool fileChosen;
    std::vector<std::string> order;  // from the file chooser, which has the focus at start
  };
  const std::vector<Case> cases = {
      {"no file: the step bar, the fixed sizes and the count are disabled",
       false,
       {"Button_OpenFile", "Button_SavePath", "ScrollBar2", "Button_Prefs", "Button_About",
        "Button_Exit", "Button_Velkan", "Edit_SourceFile"}},
      {"a file chosen",
       true,
       {"Button_OpenFile", "Button_SavePath", "ScrollBar2", "ScrollBar1", "Button_Fixed",
        "Edit_NumParts", "Button_Prefs", "Button_About", "Button_Exit", "Button_Velkan",
        "Edit_SourceFile"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    if (c.fileChosen) ChooseFile(data_ + "a.bin");
    ExpectTabCycle(*form_, c.order);
    form_.reset();
  }
}

TEST_F(MainFormTest, OpenPanelKeepsTheFocusAndEscapeClosesItAsItsCancelDoes) {
  WriteBytes(data_ + "a.bin", RandomBytes(300 * KiB, 31));
  struct Case {
    const char* name;
    std::function<TPanel&(MainFormTest&)> open;
    std::vector<std::string> order;  // from the control that has the focus when it opens
    const char* focusAfter;          // where Escape leaves the focus
  };
  const std::vector<Case> cases = {
      {"custom size",
       [](MainFormTest& t) -> TPanel& {
         t.form_->menu2_customClick(&t.form_->menu2_custom);
         return t.form_->Panel_size;
       },
       {"Edit_customsize", "ScrollBar3", "Button_size_ok", "Button_size_cancel"},
       "Button_Fixed"},
      {"preferences",
       [](MainFormTest& t) -> TPanel& {
         t.form_->Button_PrefsClick(&t.form_->Button_Prefs);
         return t.form_->Panel_option;
       },
       {"CheckBox_savepath", "CheckBox_sizeused", "CheckBox_dosbatch", "CheckBox_checksum",
        "ScrollBar_recovery", "Button_option_ok", "Button_option_cancel"},
       "Button_Prefs"},
      {"welcome, shown at start",
       [](MainFormTest& t) -> TPanel& {
         t.form_.reset();
         WritePrivateProfileStringA("Preferences", "Donated", "0", t.ini_.c_str());
         t.Start();
         return t.form_->Panel_first;
       },
       {"SpeedButton3", "Label10", "SpeedButton4"},
       "Button_OpenFile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePrivateProfileStringA("Preferences", "Donated", "1", ini_.c_str());
    Start();
    ChooseFile(data_ + "a.bin");
    TPanel& panel = c.open(*this);
    const std::string partSize = form_->Edit_SizeFiles.Text();
    ASSERT_TRUE(form_->PanelShown(panel));
    ExpectTabCycle(*form_, c.order);

    // What the user changed in the panel is not applied by Escape, as by its cancel.
    form_->Edit_customsize.SetText("5000");
    Key(*form_, VK_ESCAPE);
    EXPECT_FALSE(form_->PanelShown(panel));
    EXPECT_EQ(FocusedName(*form_), c.focusAfter) << "back where the user was, not on Exit";
    EXPECT_TRUE(form_->Button_Velkan.Enabled()) << "the busy list is enabled again";
    EXPECT_EQ(form_->Edit_SizeFiles.Text(), partSize);
    EXPECT_EQ(IniValue(ini_, "Preferences", "OldBatchFile"), "<missing>");
    form_.reset();
  }
}

// The size and unit arrows from the keyboard: each press changes the value once and the focus
// stays, so the next press works and Enter quits nothing. A click still sends the focus to
// Exit, so that the next click on the unit arrows enters them afresh.
TEST_F(MainFormTest, ArrowKeysChangeTheSizesEachPressAndKeepTheFocus) {
  WriteBytes(data_ + "a.bin", RandomBytes(3000 * KiB, 40));
  struct Case {
    const char* name;
    const char* bar;
    WORD key;
    std::vector<std::string> partSizes;  // after each of two presses
    std::vector<std::string> units;
  };
  const std::vector<Case> cases = {
      {"step arrows up", "ScrollBar1", VK_UP, {"384", "512"}, {"Kb", "Kb"}},
      {"unit arrows down", "ScrollBar2", VK_DOWN, {"0.25", "0"}, {"Mb", "Gb"}},
      {"unit arrows up", "ScrollBar2", VK_UP, {"262144", "262144"}, {"b", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    ChooseFile(data_ + "a.bin");
    StepUp(2);  // 256 Kb
    while (FocusedName(*form_) != c.bar) Key(*form_, VK_TAB);
    for (size_t i = 0; i < 2; ++i) {
      Key(*form_, c.key);
      EXPECT_EQ(form_->Edit_SizeFiles.Text(), c.partSizes[i]) << "press " << i + 1;
      EXPECT_EQ(form_->Edit_Units.Text(), c.units[i]) << "press " << i + 1;
      EXPECT_EQ(FocusedName(*form_), c.bar) << "press " << i + 1;
    }
    EXPECT_EQ(form_->SizeModel().JobSizes().total, 3000 * KiB) << "converted from each unit";
    Key(*form_, VK_RETURN);
    Pump();
    EXPECT_TRUE(form_->Visible()) << "Enter on the arrows does not quit";
    form_.reset();
  }
}

TEST_F(MainFormTest, ArrowClickedWithTheMouseSendsTheFocusToExit) {
  WriteBytes(data_ + "a.bin", RandomBytes(3000 * KiB, 41));
  Start();
  ChooseFile(data_ + "a.bin");
  for (TScrollBar* bar : {&form_->ScrollBar1, &form_->ScrollBar2}) {
    bar->SetFocus();
    // What the bar sends its parent for a click on its upper arrow.
    SendMessageA(form_->Handle(), WM_VSCROLL, SB_LINEUP,
                 reinterpret_cast<LPARAM>(bar->Handle()));
    Pump();
    EXPECT_EQ(FocusedName(*form_), "Button_Exit");
  }
  EXPECT_EQ(form_->Edit_Units.Text(), "b");
}

// The custom-size field: Enter applies it, its text is selected when the panel opens again, so
// that typing replaces it; the focus goes back to the "!" button that opened the panel.
TEST_F(MainFormTest, CustomSizeFieldTakesEnterAndIsSelectedOnReopening) {
  WriteBytes(data_ + "a.bin", RandomBytes(3000 * KiB, 42));
  Start();
  ChooseFile(data_ + "a.bin");
  while (FocusedName(*form_) != "Button_Fixed") Key(*form_, VK_TAB);
  for (const std::string typed : {"1000", "500"}) {
    SCOPED_TRACE(typed);
    form_->menu2_customClick(&form_->menu2_custom);
    ASSERT_EQ(FocusedName(*form_), "Edit_customsize");
    for (char ch : typed) Key(*form_, static_cast<WORD>(ch));
    Key(*form_, VK_RETURN);
    EXPECT_FALSE(form_->PanelShown(form_->Panel_size));
    EXPECT_EQ(form_->Edit_SizeFiles.Text(), typed);
    EXPECT_EQ(form_->Edit_NumParts.Text(), typed == "1000" ? "3" : "6");
    EXPECT_EQ(FocusedName(*form_), "Button_Fixed");
  }
  EXPECT_TRUE(Errors().empty());
}

// After each way of closing a panel the focus is back on the control that opened it, or that had
// it before; a fixed size chosen from the keyboard leaves it on the "!" button.
TEST_F(MainFormTest, ClosingAPanelReturnsTheFocusWhereItWas) {
  WriteBytes(data_ + "a.bin", RandomBytes(3000 * KiB, 43));
  struct Case {
    const char* name;
    const char* focusBefore;
    std::function<void(TForm1&)> open;
    std::function<void(TForm1&)> close;
    const char* focusAfter;
  };
  const std::vector<Case> cases = {
      {"custom size, ok", "Button_Fixed",
       [](TForm1& f) {
         f.menu2_customClick(&f.menu2_custom);
         f.Edit_customsize.SetText("500");
       },
       [](TForm1& f) { f.Button_size_ok.Click(); }, "Button_Fixed"},
      {"custom size, cancel", "Button_Exit",
       [](TForm1& f) { f.menu2_customClick(&f.menu2_custom); },
       [](TForm1& f) { f.Button_size_cancel.Click(); }, "Button_Fixed"},
      {"preferences from its button, ok", "Button_Prefs",
       [](TForm1& f) { f.Button_Prefs.Click(); },
       [](TForm1& f) { f.Button_option_ok.Click(); }, "Button_Prefs"},
      {"preferences from the context menu, cancel", "ScrollBar2",
       [](TForm1& f) { f.menu1_prefs.Click(); },
       [](TForm1& f) { f.Button_option_cancel.Click(); }, "ScrollBar2"},
      {"preferences over the custom size, Escape", "Edit_customsize",
       [](TForm1& f) {
         f.menu2_customClick(&f.menu2_custom);
         f.menu1_prefs.Click();
       },
       [](TForm1& f) { Key(f, VK_ESCAPE); }, "Edit_customsize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    ChooseFile(data_ + "a.bin");
    if (std::string(c.focusBefore) != "Edit_customsize") {
      while (FocusedName(*form_) != c.focusBefore) Key(*form_, VK_TAB);
    }
    c.open(*form_);
    Pump();
    c.close(*form_);
    Pump();
    EXPECT_EQ(FocusedName(*form_), c.focusAfter);
    form_.reset();
  }

  // "no, thanks" on the welcome panel shown at start: the first control, not Exit.
  WritePrivateProfileStringA("Preferences", "Donated", "0", ini_.c_str());
  Start();
  ASSERT_TRUE(form_->PanelShown(form_->Panel_first));
  Key(*form_, VK_RETURN);  // on "no, thanks"
  EXPECT_FALSE(form_->PanelShown(form_->Panel_first));
  EXPECT_EQ(FocusedName(*form_), "Button_OpenFile");
  form_.reset();

  // A fixed size chosen after the keyboard pressed "!".
  WritePrivateProfileStringA("Preferences", "Donated", "1", ini_.c_str());
  Start();
  ChooseFile(data_ + "a.bin");
  while (FocusedName(*form_) != "Button_Fixed") Key(*form_, VK_TAB);
  form_->menu2_650Mb.Click();
  EXPECT_EQ(form_->Edit_Units.Text(), "Mb");
  EXPECT_EQ(FocusedName(*form_), "Button_Fixed");
}

// Space on a focused check box ticks it (the system's own handling stays).
TEST_F(MainFormTest, SpaceTicksTheFocusedCheckBoxAndEscapeWritesNothing) {
  Start();
  form_->Button_PrefsClick(&form_->Button_Prefs);
  Key(*form_, VK_TAB);
  Key(*form_, VK_TAB);
  ASSERT_EQ(FocusedName(*form_), "CheckBox_dosbatch");
  Key(*form_, VK_SPACE);
  EXPECT_TRUE(form_->CheckBox_dosbatch.Checked());
  Key(*form_, VK_ESCAPE);
  EXPECT_EQ(IniValue(ini_, "Preferences", "OldBatchFile"), "<missing>");
}

TEST_F(MainFormTest, EnterOrSpacePressesTheFocusedButton) {
  Start();
  // Enter on "Split file ..." starts the split checks.
  while (FocusedName(*form_) != "Button_Velkan") Key(*form_, VK_TAB);
  rec_.Clear();
  Key(*form_, VK_RETURN);
  EXPECT_EQ(Messages(), std::vector<std::string>{"File does not exists !!"});

  // Space on "prefs.." opens the preferences, Enter on its "ok" closes them and writes them.
  while (FocusedName(*form_) != "Button_Prefs") Key(*form_, VK_TAB);
  Key(*form_, VK_SPACE);
  ASSERT_TRUE(form_->PanelShown(form_->Panel_option));
  while (FocusedName(*form_) != "Button_option_ok") Key(*form_, VK_TAB);
  Key(*form_, VK_RETURN);
  EXPECT_FALSE(form_->PanelShown(form_->Panel_option));
  EXPECT_EQ(IniValue(ini_, "Preferences", "OldBatchFile"), "0");

  // A disabled button is passed over and presses nothing.
  form_->Button_Velkan.SetEnabled(false);
  for (int i = 0; i < 8; ++i) {
    Key(*form_, VK_TAB);
    EXPECT_NE(FocusedName(*form_), "Button_Velkan");
  }
}

// The pixels of a w x h picture that `paint` draws into a memory device context compatible
// with `like`, top row first, 32 bits each.
std::vector<DWORD> PaintedPixels(HDC like, int w, int h, const std::function<void(HDC)>& paint) {
  HDC dc = CreateCompatibleDC(like);
  HBITMAP bmp = CreateCompatibleBitmap(like, w, h);
  HGDIOBJ old = SelectObject(dc, bmp);
  paint(dc);
  SelectObject(dc, old);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<DWORD> pixels(static_cast<size_t>(w) * h);
  GetDIBits(dc, bmp, 0, h, pixels.data(), &bi, DIB_RGB_COLORS);
  DeleteObject(bmp);
  DeleteDC(dc);
  return pixels;
}

// The pixels of a control as it paints itself now.
std::vector<DWORD> Pixels(TControl& c) {
  HDC screen = GetDC(nullptr);
  const std::vector<DWORD> pixels =
      PaintedPixels(screen, c.Width(), c.Height(), [&c](HDC dc) {
        SendMessageA(c.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
      });
  ReleaseDC(nullptr, screen);
  return pixels;
}

TEST_F(MainFormTest, FocusMarkShowsOnlyOnceTheKeyboardIsUsed) {
  Start();
  ASSERT_EQ(FocusedName(*form_), "Button_OpenFile");
  const std::vector<DWORD> focusedByProgram = Pixels(form_->Button_OpenFile);
  form_->Button_SavePath.SetFocus();
  const std::vector<DWORD> unfocused = Pixels(form_->Button_OpenFile);
  EXPECT_EQ(focusedByProgram, unfocused) << "no mark for mouse users";
  Key(*form_, VK_TAB, true);
  ASSERT_EQ(FocusedName(*form_), "Button_OpenFile");
  EXPECT_NE(Pixels(form_->Button_OpenFile), unfocused) << "a focus mark after Shift+Tab";
  Key(*form_, VK_TAB);
  EXPECT_EQ(Pixels(form_->Button_OpenFile), unfocused) << "gone with the focus";
}

// What a window shows: its pixels read back from the window itself, after it has painted.
std::vector<DWORD> WindowPixels(HWND w) {
  UpdateWindow(w);
  RECT r;
  GetClientRect(w, &r);
  const int width = r.right, height = r.bottom;
  HDC window = GetDC(w);
  const std::vector<DWORD> pixels = PaintedPixels(window, width, height, [&](HDC dc) {
    BitBlt(dc, 0, 0, width, height, window, 0, 0, SRCCOPY);
  });
  ReleaseDC(w, window);
  return pixels;
}

// The arrow controls, focused from the keyboard, show a whole focus rectangle as the system's
// buttons do: where the focused bar differs from the unfocused one is a frame of at least half
// the control's size each way, marked along all four of its sides (not one line of it).
TEST_F(MainFormTest, ArrowControlsShowAWholeFocusRectangleFromTheKeyboard) {
  WriteBytes(data_ + "a.bin", RandomBytes(3000 * KiB, 44));
  Start();
  ChooseFile(data_ + "a.bin");
  struct Case {
    const char* name;
    TScrollBar& bar;
    TControl& unfocused;  // a control of the same scope, to compare with the bar unfocused
    bool inPanel;
  } cases[] = {{"ScrollBar2", form_->ScrollBar2, form_->Button_Velkan, false},
               {"ScrollBar1", form_->ScrollBar1, form_->Button_Velkan, false},
               {"ScrollBar3", form_->ScrollBar3, form_->Edit_customsize, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.inPanel) form_->menu2_customClick(&form_->menu2_custom);
    for (int i = 0; i < 20 && FocusedName(*form_) != c.name; ++i) Key(*form_, VK_TAB);
    ASSERT_EQ(FocusedName(*form_), c.name);
    // Used as the user does: one arrow key, which the bar redraws itself for.
    Key(*form_, VK_UP);
    ASSERT_EQ(FocusedName(*form_), c.name);
    Pump();
    Sleep(100);
    const std::vector<DWORD> after = WindowPixels(c.bar.Handle());
    c.unfocused.SetFocus();
    Pump();
    Sleep(100);
    const std::vector<DWORD> before = WindowPixels(c.bar.Handle());
    const int w = c.bar.Width(), h = c.bar.Height();
    ASSERT_EQ(after.size(), static_cast<size_t>(w) * h);
    const auto differs = [&](int x, int y) {
      return (before[static_cast<size_t>(y) * w + x] & 0xFFFFFF) !=
             (after[static_cast<size_t>(y) * w + x] & 0xFFFFFF);
    };
    RECT box = {w, h, -1, -1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (differs(x, y)) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x);
          box.bottom = std::max<LONG>(box.bottom, y);
        }
    ASSERT_GE(box.right, 0) << "no focus mark at all";
    EXPECT_GE(box.right - box.left + 1, w / 2);
    EXPECT_GE(box.bottom - box.top + 1, h / 2);
    // Every side of the frame: a dotted line marks at least a third of its pixels.
    int top = 0, bottom = 0, left = 0, right = 0;
    for (int x = box.left; x <= box.right; ++x) {
      top += differs(x, box.top);
      bottom += differs(x, box.bottom);
    }
    for (int y = box.top; y <= box.bottom; ++y) {
      left += differs(box.left, y);
      right += differs(box.right, y);
    }
    const int across = box.right - box.left + 1, down = box.bottom - box.top + 1;
    EXPECT_GE(top * 3, across) << "top side";
    EXPECT_GE(bottom * 3, across) << "bottom side";
    EXPECT_GE(left * 3, down) << "left side";
    EXPECT_GE(right * 3, down) << "right side";
    if (c.inPanel) Key(*form_, VK_ESCAPE);
  }
}

// The "!" button's tooltip, shown by the pointer resting on it, never lies over the menu the
// button opens, whether clicked or pressed from the keyboard under the resting pointer: while
// the menu is open (checked for a second and a half, longer than the tooltip stays up by
// itself) the tooltip is hidden or clear of the menu.
struct MenuOverTooltip {
  HWND tip = nullptr;
  int ticks = 0;    // while the menu is open
  int covered = 0;  // ticks with the tooltip over the menu
};
MenuOverTooltip* g_menuWatch = nullptr;

TEST_F(MainFormTest, TooltipNeverCoversTheMenuItsButtonOpened) {
  REQUIRE_DISPLAY("real mouse input needs a display");
  WriteBytes(data_ + "a.bin", RandomBytes(3000 * KiB, 45));
  Start();
  ChooseFile(data_ + "a.bin");
  SetForegroundWindow(form_->Handle());
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Enter" : "click");
    MenuOverTooltip watch;
    watch.tip = form_->TooltipWindow();
    ASSERT_NE(watch.tip, nullptr);
    if (byKey) {
      while (FocusedName(*form_) != "Button_Fixed") Key(*form_, VK_TAB);
    }
    RECT button;
    GetWindowRect(form_->Button_Fixed.Handle(), &button);
    const int x = (button.left + button.right) / 2, y = (button.top + button.bottom) / 2;
    MouseInput(MOUSEEVENTF_MOVE, x - 30, y + 30);
    Pump();
    MouseInput(MOUSEEVENTF_MOVE, x, y);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(watch.tip) != FALSE; }, 5000))
        << "the tooltip of the resting pointer";
    g_menuWatch = &watch;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) CALLBACK {
      MenuOverTooltip& w = *g_menuWatch;
      HWND menu = FindWindowW(L"#32768", nullptr);
      if (!menu || !IsWindowVisible(menu) || w.ticks >= 15) return;
      RECT m, t, common;
      GetWindowRect(menu, &m);
      GetWindowRect(w.tip, &t);
      if (IsWindowVisible(w.tip) && IntersectRect(&common, &m, &t)) ++w.covered;
      if (++w.ticks == 15) EndMenu();
    });
    if (byKey) {
      Key(*form_, VK_RETURN);
    } else {
      MouseInput(MOUSEEVENTF_LEFTDOWN);
      Sleep(50);
      MouseInput(MOUSEEVENTF_LEFTUP);
    }
    EXPECT_TRUE(PumpUntil([&] { return watch.ticks >= 15; }, 10000)) << "the menu opened";
    PumpUntil([] { return !IsWindowVisible(FindWindowW(L"#32768", nullptr)); }, 3000);
    KillTimer(nullptr, timer);
    g_menuWatch = nullptr;
    EXPECT_EQ(watch.covered, 0) << "ticks of " << watch.ticks << " with the tooltip over the menu";
  }
  MouseInput(MOUSEEVENTF_MOVE, 0, 0);
}

// After the About box (a modal window) the focus is back where it was, so that the keyboard
// carries on from there.
TEST_F(MainFormTest, FocusReturnsToItsControlAfterTheAboutBox) {
  Start();
  TFormAbout about(form_.get());
  form_->AboutBox = &about;
  static TFormAbout* shown = nullptr;
  shown = &about;
  while (FocusedName(*form_) != "Button_About") Key(*form_, VK_TAB);
  SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) CALLBACK {
    KillTimer(nullptr, id);
    shown->Close();
  });
  Key(*form_, VK_RETURN);  // shows the box modally until the timer closes it
  EXPECT_FALSE(about.Visible());
  Pump();
  EXPECT_EQ(FocusedName(*form_), "Button_About");
  form_->AboutBox = nullptr;
}

// Enter never ends the program unasked: at start the file chooser has the focus (Enter opens its
// dialog), and after a split from the keyboard the focus is back there.
TEST_F(MainFormTest, EnterAtStartAndAfterASplitKeepsVelkanRunning) {
  WriteBytes(data_ + "a.bin", RandomBytes(300 * KiB, 46));
  Start();
  Restart();  // every start after the first: no welcome panel
  ASSERT_FALSE(form_->PanelShown(form_->Panel_first));
  ASSERT_EQ(FocusedName(*form_), "Button_OpenFile");
  rec_.Clear();
  rec_.openAnswers.push_back(data_ + "a.bin");
  Key(*form_, VK_RETURN);
  EXPECT_TRUE(form_->Visible());
  ASSERT_EQ(rec_.Texts(TDialogRecorder::kOpenDialog),
            std::vector<std::string>{" Open file to split..."});
  EXPECT_EQ(form_->SourcePath(), data_ + "a.bin");
  EXPECT_EQ(FocusedName(*form_), "Button_OpenFile");

  // A split from the keyboard: the step arrow, then "Split file ..." by Enter.
  while (FocusedName(*form_) != "ScrollBar1") Key(*form_, VK_TAB);
  Key(*form_, VK_UP);
  while (FocusedName(*form_) != "Button_Velkan") Key(*form_, VK_TAB);
  rec_.Clear();
  Key(*form_, VK_RETURN);
  ASSERT_TRUE(PumpUntil([this] { return !form_->JobRunning(); }));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  EXPECT_TRUE(Exists(data_ + "a_.exe"));
  EXPECT_EQ(FocusedName(*form_), "Button_OpenFile");
  Key(*form_, VK_RETURN);  // the dialog again (cancelled), never the end of the program
  Pump();
  EXPECT_TRUE(form_->Visible());
  EXPECT_EQ(rec_.Texts(TDialogRecorder::kOpenDialog).size(), 1u);
  // Exit stays reachable: Tab to it and Enter.
  while (FocusedName(*form_) != "Button_Exit") Key(*form_, VK_TAB);
  Key(*form_, VK_RETURN);
  EXPECT_TRUE(PumpUntil([this] { return !form_->Visible(); }, 5000));
}

// The file box takes a typed (or pasted) path: clicked into, typed, Enter, as if the file were
// chosen in the dialog. A missing file or a folder is refused with its message.
TEST_F(MainFormTest, PathTypedInTheFileBoxAndEnterIsTaken) {
  REQUIRE_DISPLAY("real mouse input needs a display");
  WriteBytes(data_ + "typed.bin", RandomBytes(300 * KiB, 47));
  Start();
  SetForegroundWindow(form_->Handle());
  Pump();
  testcommon::ClickMiddleOf(form_->Edit_SourceFile.Handle());
  ASSERT_TRUE(PumpUntil([this] { return FocusedName(*form_) == "Edit_SourceFile"; }, 5000));
  struct Case {
    std::string typed;
    std::vector<std::string> messages;
    std::string source;  // the file to split afterwards
  } cases[] = {
      {data_ + "missing.bin", {"File does not exists !!"}, ""},
      {"typed.bin", {"Type the whole path of the file, with its drive (C:\\...) or server (\\\\...) !!"}, ""},
      {data_, {"A folder cannot be split: type the path of a file !!"}, ""},
      {"\"" + data_ + "typed.bin\"", {}, data_ + "typed.bin"},  // as "Copy as path" gives it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    rec_.Clear();
    form_->Edit_SourceFile.Perform(EM_SETSEL, 0, -1);  // typing replaces the text
    for (char ch : c.typed) PostMessageA(GetFocus(), WM_CHAR, static_cast<unsigned char>(ch), 1);
    Pump();
    ASSERT_EQ(form_->Edit_SourceFile.Text(), c.typed);
    Key(*form_, VK_RETURN);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_TRUE(form_->Visible());
    EXPECT_EQ(form_->SourcePath(), c.source);
  }
  EXPECT_EQ(form_->Edit_OldSize.Text(), "300");
  EXPECT_TRUE(form_->Button_Fixed.Enabled());
  EXPECT_EQ(IniValue(ini_, "Directories", "OpenPath"), data_);
  EXPECT_EQ(form_->Edit_SourceFile.Text(), data_ + "typed.bin") << "the whole path while edited";
  Key(*form_, VK_TAB);
  EXPECT_EQ(form_->Edit_SourceFile.Text(), ShortenPath(data_ + "typed.bin"));
}

TEST_F(MainFormTest, AltF4ClosesTheWindowThroughTheCloseSequence) {
  Start();
  ASSERT_EQ(IniValue(ini_, "Preferences", "Version"), "<missing>");
  keyinput::PressWithAlt(form_->Handle(), VK_F4, Pump);
  EXPECT_TRUE(PumpUntil([this] { return !form_->Visible(); }, 5000));
  EXPECT_NE(IniValue(ini_, "Preferences", "Version"), "<missing>") << "the close sequence ran";
}

}  // namespace
