// The main window: Remembered values, the custom-size, preferences and welcome panels, and the
// chrome.
#include "tests/ui/main_form_fixture.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Remembered values

TEST_F(MainFormTest, RememberedValuesSurviveARestart) {
  WriteBytes(data_ + "a.bin", RandomBytes(300 * KiB, 21));
  const std::string out = root_ + "out\\";
  CreateDirectoryA(out.c_str(), nullptr);
  Start();
  // Preferences ok writes the three keys.
  form_->Button_PrefsClick(nullptr);
  form_->CheckBox_savepath.SetChecked(true);
  form_->CheckBox_sizeused.SetChecked(true);
  form_->CheckBox_dosbatch.SetChecked(true);
  form_->Button_optionClick(&form_->Button_option_ok);
  EXPECT_EQ(IniValue(ini_, "Preferences", "SaveLastPath"), "1");
  EXPECT_EQ(IniValue(ini_, "Preferences", "SaveLastSize"), "1");
  EXPECT_EQ(IniValue(ini_, "Preferences", "OldBatchFile"), "1");
  ChooseFile(data_ + "a.bin");
  ChooseFolder(out);
  form_->menu2_144Mb.Click();
  ASSERT_EQ(form_->Edit_SizeFiles.Text(), "1.38");

  Restart();
  EXPECT_TRUE(form_->CheckBox_savepath.Checked());
  EXPECT_TRUE(form_->CheckBox_sizeused.Checked());
  EXPECT_TRUE(form_->CheckBox_dosbatch.Checked());
  EXPECT_EQ(form_->SaveFolder(), out);
  EXPECT_EQ(form_->Edit_SavePath.Text(), out);
  EXPECT_EQ(form_->Edit_Units.Text(), "Mb");
  EXPECT_EQ(form_->ScrollBar2.Position(), 3);
  EXPECT_EQ(form_->Edit_SizeFiles.Text(), "1.38");
  EXPECT_EQ(form_->SizeModel().UnitDivisor(), 1048576);
  EXPECT_EQ(IniValue(ini_, "Preferences", "Version"), "(v1.0.2.8)");

  // Preferences cancel writes nothing but the boxes rule the running program.
  form_->Button_PrefsClick(nullptr);
  form_->CheckBox_dosbatch.SetChecked(false);
  form_->Button_optionClick(&form_->Button_option_cancel);
  EXPECT_EQ(IniValue(ini_, "Preferences", "OldBatchFile"), "1");
  EXPECT_FALSE(form_->CheckBox_dosbatch.Checked());
}

TEST_F(MainFormTest, SameFolderChoiceIsRememberedAsSuch) {
  WritePrivateProfileStringA("Preferences", "SaveLastPath", "1", ini_.c_str());
  WritePrivateProfileStringA("Directories", "SavePath", kSameFolderText, ini_.c_str());
  Start();
  EXPECT_EQ(form_->Edit_SavePath.Text(), kSameFolderText);
  Restart();
  EXPECT_EQ(form_->Edit_SavePath.Text(), kSameFolderText);
  EXPECT_EQ(IniValue(ini_, "Directories", "SavePath"), kSameFolderText);
}

TEST_F(MainFormTest, FailedSettingsWriteAtCloseIsShownOnceAndTheWindowCloses) {
  Start();
  form_->CheckBox_savepath.SetChecked(true);
  form_->CheckBox_sizeused.SetChecked(true);
  // The settings file's name is taken by a folder: every write is refused.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_.c_str());
  DeleteFileA(ini_.c_str());
  CreateDirectoryA(ini_.c_str(), nullptr);
  rec_.Clear();
  form_->Close();
  Pump();
  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Unable to write to"), std::string::npos) << errors[0];
  EXPECT_FALSE(form_->Visible());
  RemoveDirectoryA(ini_.c_str());
}

// ---------------------------------------------------------------------------------------------
// Custom-size panel

TEST_F(MainFormTest, CustomSizeKeyFilterKeepsOneDecimalNumber) {
  Start();
  form_->menu2_customClick(nullptr);
  ASSERT_TRUE(form_->PanelShown(form_->Panel_size));
  EXPECT_EQ(form_->Panel_size.Left(), 104);
  EXPECT_FALSE(form_->Button_Velkan.Enabled()) << "busy list disabled while the panel shows";
  for (char c : std::string("1.5")) SendMessageA(form_->Edit_customsize.Handle(), WM_CHAR, c, 1);
  EXPECT_EQ(form_->Edit_customsize.Text(), "1.5");
  for (char c : std::string("a-.")) SendMessageA(form_->Edit_customsize.Handle(), WM_CHAR, c, 1);
  SendMessageA(form_->Edit_customsize.Handle(), WM_CHAR, 8, 1);
  EXPECT_EQ(form_->Edit_customsize.Text(), "1.");
  form_->Button_sizeClick(&form_->Button_size_cancel);
  EXPECT_FALSE(form_->PanelShown(form_->Panel_size));
  EXPECT_TRUE(form_->Button_Velkan.Enabled());
  EXPECT_EQ(form_->Edit_SizeFiles.Text(), "0") << "cancel applies nothing";
}

TEST_F(MainFormTest, CustomPanelUnitBarConvertsTheWindowsSizes) {
  WriteBytes(data_ + "a.bin", RandomBytes(1024 * KiB, 22));
  Start();
  ChooseFile(data_ + "a.bin");
  form_->ScrollBar2Enter(nullptr);
  form_->ScrollBar2.SetPosition(3);
  ASSERT_EQ(form_->Edit_Units.Text(), "Mb");
  form_->menu2_customClick(nullptr);
  EXPECT_EQ(form_->Label7.Caption(), "Mb");
  EXPECT_EQ(form_->ScrollBar3.Position(), 3);
  form_->ScrollBar3Enter(nullptr);
  form_->ScrollBar3.SetPosition(1);
  EXPECT_EQ(form_->Label7.Caption(), "b");
  EXPECT_EQ(form_->Edit_Units.Text(), "b");
  EXPECT_EQ(form_->ScrollBar2.Position(), 1);
  EXPECT_EQ(form_->Edit_OldSize.Text(), "1048576");
  EXPECT_EQ(form_->SizeModel().UnitDivisor(), 1);
  // The unit stays changed after cancel.
  form_->Button_sizeClick(&form_->Button_size_cancel);
  EXPECT_EQ(form_->Edit_Units.Text(), "b");
}

TEST_F(MainFormTest, CustomSizeOkAppliesClampsOrRefusesText) {
  WriteBytes(data_ + "a.bin", RandomBytes(1024 * KiB, 23));
  struct Case {
    const char* typed;
    const char* sizeText;  // part-size box afterwards
    const char* count;
    bool error;
  } cases[] = {
      {"2000", "1024", "1", false},  // clamped to the file's size
      {"100", "100", "11", false},
      {"", "128", "8", true},       // unchanged: still the step's 128
      {"1.5", "1.5", "683", false},  // 1,536 bytes
      {"1.5.2", "128", "8", true},   // pasted, not a number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Start();
    ChooseFile(data_ + "a.bin");
    StepUp();
    form_->menu2_customClick(nullptr);
    form_->Edit_customsize.SetText(c.typed);
    rec_.Clear();
    // A conversion error escapes the handler, as any error of the window code does; the
    // application shows it in the standard error box.
    try {
      form_->Button_sizeClick(&form_->Button_size_ok);
    } catch (...) {
      Application.HandleException(std::current_exception());
    }
    EXPECT_EQ(Errors().size(), c.error ? 1u : 0u);
    EXPECT_FALSE(form_->PanelShown(form_->Panel_size));
    EXPECT_TRUE(form_->Button_Velkan.Enabled());
    EXPECT_EQ(form_->Edit_SizeFiles.Text(), c.sizeText);
    EXPECT_EQ(form_->Edit_NumParts.Text(), c.count);
    form_.reset();
  }
}

// ---------------------------------------------------------------------------------------------
// Preferences and welcome panels

TEST_F(MainFormTest, PanelsShowAtTheirLeftAndKeepTheirTop) {
  Start();
  struct Case {
    TPanel* panel;
    std::function<void()> open;
    std::function<void()> close;
    int left;
  } cases[] = {
      {&form_->Panel_size, [this] { form_->menu2_customClick(nullptr); },
       [this] { form_->Button_sizeClick(&form_->Button_size_cancel); }, 104},
      {&form_->Panel_option, [this] { form_->Button_PrefsClick(nullptr); },
       [this] { form_->Button_optionClick(&form_->Button_option_cancel); }, 26},
  };
  for (Case& c : cases) {
    c.open();
    EXPECT_EQ(c.panel->Left(), c.left);
    // Where a drag by the caption leaves it.
    c.panel->SetBounds(60, 33, c.panel->Width(), c.panel->Height());
    c.close();
    EXPECT_EQ(c.panel->Left(), 455);
    EXPECT_EQ(c.panel->Top(), 33);
    c.open();
    EXPECT_EQ(c.panel->Left(), c.left);
    EXPECT_EQ(c.panel->Top(), 33);
    c.close();
  }
}

// Moves the mouse with the left button held and lets go, from a thread of its own while the
// main thread is in the system's move loop. Other programs on the same display (tests run in
// parallel) can take the mouse: the script notes it, and ends a move loop that missed the
// release by posting one, so that the test never hangs.
struct DragScript {
  POINT from;
  int dx, dy;
  HWND window;  // the main window, which must stay in front
  HWND panel;
  volatile LONG loopEnded = 0;
  volatile LONG interfered = 0;

  static DWORD WINAPI Run(LPVOID p) {
    auto* d = static_cast<DragScript*>(p);
    Sleep(300);  // the main thread is in the system's move loop by now
    for (int i = 1; i <= 5; ++i) {
      if (GetForegroundWindow() != d->window) d->interfered = 1;
      MouseInput(MOUSEEVENTF_MOVE, d->from.x + d->dx * i / 5, d->from.y + d->dy * i / 5);
      Sleep(40);
    }
    Sleep(150);
    MouseInput(MOUSEEVENTF_LEFTUP);
    for (int i = 0; i < 100 && !d->loopEnded; ++i) Sleep(20);
    if (!d->loopEnded) {
      d->interfered = 1;
      PostMessageA(d->panel, WM_LBUTTONUP, 0, 0);
      PostMessageA(d->panel, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    return 0;
  }
};

TEST_F(MainFormTest, PanelDraggedByItsCaptionMovesAndKeepsItsTopWhenShownAgain) {
  Start();
  SetForegroundWindow(form_->Handle());
  form_->Button_PrefsClick(nullptr);
  Pump();
  ASSERT_EQ(form_->Panel_option.Top(), 62);
  const POINT press = form_->Label1_option_caption.ClientToScreen({60, 8});
  // The drag starts at the first move with the button held, one pixel right of the press.
  DragScript drag{{press.x + 1, press.y}, 30, -40, form_->Handle(), form_->Panel_option.Handle()};
  MouseInput(MOUSEEVENTF_MOVE, press.x, press.y);
  PumpUntil([] { return false; }, 100);
  MouseInput(MOUSEEVENTF_LEFTDOWN);
  PumpUntil([] { return false; }, 100);
  // Counts the caption's moves with the left button held, as the system delivered them, and
  // notes when the move loop that such a move starts has ended.
  int leftMoves = 0;
  auto dragHandler = form_->Label1_option_caption.OnMouseMove;
  form_->Label1_option_caption.OnMouseMove = [&](TObject* s, TShiftState sh, int x, int y) {
    if (sh & ssLeft) ++leftMoves;
    dragHandler(s, sh, x, y);
    if (sh & ssLeft) drag.loopEnded = 1;
  };
  HANDLE script = CreateThread(nullptr, 0, DragScript::Run, &drag, 0, nullptr);
  ASSERT_NE(script, nullptr);
  MouseInput(MOUSEEVENTF_MOVE, drag.from.x, drag.from.y);
  const bool ended =
      PumpUntil([script] { return WaitForSingleObject(script, 0) == WAIT_OBJECT_0; }, 10000);
  CloseHandle(script);
  PumpUntil([] { return false; }, 200);
  ASSERT_TRUE(ended);
  if (leftMoves == 0 || drag.interfered)
    GTEST_SKIP() << "another window took the mouse (programs sharing the display)";
  EXPECT_EQ(form_->Panel_option.Left(), 26 + 30);
  EXPECT_EQ(form_->Panel_option.Top(), 62 - 40);

  form_->Button_optionClick(&form_->Button_option_cancel);
  EXPECT_EQ(form_->Panel_option.Left(), 455);
  form_->Button_PrefsClick(nullptr);
  EXPECT_EQ(form_->Panel_option.Left(), 26);
  EXPECT_EQ(form_->Panel_option.Top(), 62 - 40);
}

TEST_F(MainFormTest, CaptionDragNeedsTheLeftButtonOverTheCaption) {
  Start();
  form_->Button_PrefsClick(nullptr);
  const POINT before = {form_->Panel_option.Left(), form_->Panel_option.Top()};
  // Without the left button, or below the caption, nothing starts a move.
  form_->PanelCaptionMouseMove(&form_->Label1_option_caption, 0, 10, 5);
  form_->PanelCaptionMouseMove(&form_->Label1_option_caption, ssLeft, 10, 40);
  EXPECT_EQ(form_->Panel_option.Left(), before.x);
  EXPECT_EQ(form_->Panel_option.Top(), before.y);
}

TEST_F(MainFormTest, WelcomeRuleOverStarts) {
  // A first run: no settings at all.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_.c_str());
  DeleteFileA(ini_.c_str());
  Start();
  EXPECT_TRUE(form_->PanelShown(form_->Panel_first));
  EXPECT_EQ(form_->Panel_first.Left(), 38);
  EXPECT_TRUE(form_->Button_Velkan.Enabled()) << "the welcome panel disables nothing";

  // The same version again: not shown.
  Restart();
  EXPECT_FALSE(form_->PanelShown(form_->Panel_first));

  // A new version: shown once more.
  form_->Close();
  Pump();
  form_.reset();
  WritePrivateProfileStringA("Preferences", "Version", "(v1.0.2.7)", ini_.c_str());
  Start();
  EXPECT_TRUE(form_->PanelShown(form_->Panel_first));

  // The donation link: cancelled, nothing happens.
  rec_.dlgAnswers.push_back(mrCancel);
  form_->Label10Click(&form_->Label10);
  ASSERT_EQ(rec_.calls.size(), 1u);
  EXPECT_EQ(rec_.calls[0].type, mtConfirmation);
  EXPECT_EQ(rec_.calls[0].buttons, static_cast<TMsgDlgButtons>(mbOK | mbCancel));
  EXPECT_EQ(rec_.calls[0].text,
            "    Have you really ?   :)         Thank you !\r"
            "    You are truly helping keep this freeware free !");
  EXPECT_TRUE(form_->PanelShown(form_->Panel_first));
  EXPECT_EQ(IniValue(ini_, "Preferences", "Donated"), "<missing>");

  // Confirmed: Donated written and the panel gone, also for the next new version.
  rec_.dlgAnswers.push_back(mrOk);
  form_->Label10Click(&form_->Label10);
  EXPECT_FALSE(form_->PanelShown(form_->Panel_first));
  EXPECT_EQ(IniValue(ini_, "Preferences", "Donated"), "1");
  form_->Close();
  Pump();
  form_.reset();
  WritePrivateProfileStringA("Preferences", "Version", "(v1.0.2.7)", ini_.c_str());
  Start();
  EXPECT_FALSE(form_->PanelShown(form_->Panel_first));
}

TEST_F(MainFormTest, WelcomeButtonsParkThePanelAndDonateOpensThePage) {
  struct Case {
    const char* name;
    bool donate;
    bool shellWorks;
    size_t messages;
  } cases[] = {
      {"no, thanks", false, true, 0},
      {"donate", true, true, 0},
      {"donate, no browser", true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePrivateProfileStringA("Preferences", "Donated", "0", ini_.c_str());
    WritePrivateProfileStringA("Preferences", "Version", "(v0.0.0.1)", ini_.c_str());
    Start();
    ASSERT_TRUE(form_->PanelShown(form_->Panel_first));
    rec_.Clear();
    rec_.shellResult = c.shellWorks;
    if (c.donate)
      form_->SpeedButton4Click(&form_->SpeedButton4);
    else
      form_->SpeedButton3Click(&form_->SpeedButton3);
    EXPECT_FALSE(form_->PanelShown(form_->Panel_first));
    EXPECT_EQ(rec_.Texts(TDialogRecorder::kShellOpen).size(), c.donate ? 1u : 0u);
    EXPECT_EQ(Messages().size(), c.messages);
    EXPECT_EQ(IniValue(ini_, "Preferences", "Donated"), "0");
    form_.reset();
  }
}

// ---------------------------------------------------------------------------------------------
// Chrome

TEST_F(MainFormTest, RightButtonOnTheStripDoesNotMoveTheWindow) {
  Start();
  form_->Label11MouseDown(&form_->Label11, mbRight, ssRight, 5, 50);
  form_->Label11MouseDown(&form_->Label11, mbMiddle, ssMiddle, 5, 50);
  Pump();
  EXPECT_EQ(form_->Left(), 224);
  EXPECT_EQ(form_->Top(), 87);
}

TEST_F(MainFormTest, TitleImageSitsInTheStripAboveTheBottom) {
  Start();
  EXPECT_EQ(form_->Image1.Left(), 5);
  EXPECT_GT(form_->Image1.Height(), form_->Image1.Width()) << "the caption runs upward";
  EXPECT_EQ(form_->Image1.Top() + form_->Image1.Height(), 164 - 6);
  EXPECT_EQ(form_->Label11.Left(), 0);
  EXPECT_EQ(form_->Label11.Height(), 164);
}

}  // namespace
