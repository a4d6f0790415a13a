// The main window: Start, the split checks, and choosing the file and the save folder.
#include "tests/ui/main_form_fixture.h"

#include "splitter/base/FileSystem.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Start

TEST_F(MainFormTest, StartsBorderlessAtItsPlaceWithTheDesignTexts) {
  TForm1& f = Start();
  EXPECT_EQ(f.Left(), 224);
  EXPECT_EQ(f.Top(), 87);
  EXPECT_EQ(f.ClientWidth(), 395);
  EXPECT_EQ(f.ClientHeight(), 164);
  EXPECT_EQ(f.Width(), 395) << "no border";
  EXPECT_EQ(f.Caption(), " Tessaly");
  EXPECT_EQ(f.Edit_SavePath.Text(), kSameFolderText);
  EXPECT_EQ(f.Edit_Units.Text(), "Kb");
  EXPECT_EQ(f.SizeModel().UnitDivisor(), 1024);
  EXPECT_FALSE(f.ScrollBar1.Enabled());
  EXPECT_FALSE(f.Button_Fixed.Enabled());
  EXPECT_TRUE(f.Button_OpenFile.Focused()) << "the first step, where Enter quits nothing";
  // Panels parked beyond the right edge, so the progress bar and panels are out of sight.
  for (TPanel* p : {&f.Panel_size, &f.Panel_option, &f.Panel_first}) {
    EXPECT_EQ(p->Left(), 455);
    EXPECT_FALSE(f.PanelShown(*p));
  }
  EXPECT_GE(f.ProgressBar1.Top(), f.ClientHeight());
}

// ---------------------------------------------------------------------------------------------
// Split checks: each refusal shows its message and leaves everything as it was.

TEST_F(MainFormTest, EverySplitCheckShowsItsMessageAndChangesNothing) {
  // One row of the table. The setup runs on a freshly started window and brings it to the point
  // where only the named check can refuse the split.
  struct Case {
    const char* name;
    std::function<void(MainFormTest&)> setup;
    const char* message;  // plain message, or nullptr when the typed warning is expected
    // When false, the text must still end in " !!", so the part between may hold details that
    // vary.
    bool wholeText;       // the message is exactly this text (else: starts with it)
  };
  const std::vector<Case> cases = {
      {"no file chosen", [](MainFormTest&) {}, "File does not exists !!", true},
      {"chosen file deleted",
       [](MainFormTest& t) {
         // The file has to exist while it is chosen and sized. Deleting it afterwards leaves a
         // window that is ready to split, so the refusal can only come from looking at the disk
         // again on the click.
         WriteBytes(t.data_ + "gone.bin", RandomBytes(300 * KiB, 1));
         t.ChooseFile(t.data_ + "gone.bin");
         t.StepUp();
         DeleteFileA((t.data_ + "gone.bin").c_str());
       },
       "File does not exists !!", true},
      {"save folder removed",
       [](MainFormTest& t) {
         WriteBytes(t.data_ + "a.bin", RandomBytes(300 * KiB, 2));
         t.ChooseFile(t.data_ + "a.bin");
         t.StepUp();
         // The folder is made beside the data folder, not in it, so it never appears in the
         // snapshot of the data folder. It is still empty when it is removed, which
         // RemoveDirectoryA requires.
         CreateDirectoryA((t.root_ + "out").c_str(), nullptr);
         t.ChooseFolder(t.root_ + "out\\");
         RemoveDirectoryA((t.root_ + "out").c_str());
       },
       "Save folder does not exists !!", true},
      {"no size chosen",
       [](MainFormTest& t) {
         // No StepUp here: file and folder are in order, and the part size is the one thing left
         // unset.
         WriteBytes(t.data_ + "a.bin", RandomBytes(300 * KiB, 3));
         t.ChooseFile(t.data_ + "a.bin");
       },
       "Choose a size to split !!", true},
      {"one part only (650 Mb for a 1.5 MB file)",
       [](MainFormTest& t) {
         WriteBytes(t.data_ + "a.bin", RandomBytes(1536 * KiB, 4));
         t.ChooseFile(t.data_ + "a.bin");
         t.form_->menu2_650Mb.Click();
       },
       "No parts to split to !!", true},
      {"batch line too long (12-character name, 150 parts)",
       [](MainFormTest& t) {
         // 150 KiB in parts of 1 Kb gives 150 parts. The counterpart test below uses the same name
         // with 130 parts and is accepted, so the limit lies between the two.
         WriteBytes(t.data_ + "abcdefgh.bin", RandomBytes(150 * KiB, 5));
         t.ChooseFile(t.data_ + "abcdefgh.bin");
         // The length warning concerns the batch script's command line, so the batch method has to
         // be chosen for this check to apply.
         t.form_->CheckBox_dosbatch.SetChecked(true);
         // Parts of 1 Kb: from 128 Kb, in bytes, 127 steps down is not practical; use the
         // custom size: 1 (Kb).
         t.form_->Edit_customsize.SetText("1");
         t.form_->Button_sizeClick(&t.form_->Button_size_ok);
       },
       nullptr, false},
      {"batch script would replace the file to split",
       [](MainFormTest& t) {
         // The script takes the source's base name with .bat, as abcdefgh.bin gives abcdefgh.bat.
         // For run.bat in its own folder, that is the source file itself.
         WriteBytes(t.data_ + "run.bat", RandomBytes(300 * KiB, 6));
         t.ChooseFile(t.data_ + "run.bat");
         t.StepUp();
         t.form_->CheckBox_dosbatch.SetChecked(true);
       },
       "The batch file would overwrite the file to split", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the previous case left, before the new window starts. That case's window is
    // already gone, so nothing refers to the deleted files.
    EmptyData();
    Start();
    // Must follow Start, because the setups work on the form.
    c.setup(*this);
    // Confirms that the custom size took effect. Without it, a wrong part count would show up only
    // as a missing or different message. The comparison goes through std::string to compare the
    // characters, not the pointers.
    if (c.name == std::string("batch line too long (12-character name, 150 parts)")) {
      ASSERT_EQ(form_->Edit_NumParts.Text(), "150");
    }
    // The setup's own file and folder dialogs were recorded too. Clearing them lets the count
    // below stand for the refusal alone.
    rec_.Clear();
    // Taken after the setup, which itself changes the files and the part count.
    const Snapshot before = Snap(data_);
    form_->Button_VelkanClick(&form_->Button_Velkan);
    Pump();
    // Exactly one box: a check that refuses must also stop the later checks from reporting.
    ASSERT_EQ(rec_.calls.size(), 1u);
    const TDialogRecorder::Call& call = rec_.calls[0];
    if (c.message) {
      EXPECT_EQ(call.kind, TDialogRecorder::kMessage);
      if (c.wholeText) {
        EXPECT_EQ(call.text, c.message);
      } else {
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(call.text.rfind(c.message, 0), 0u) << call.text;
        EXPECT_EQ(call.text.substr(call.text.size() - 3), " !!");
      }
    } else {
      EXPECT_EQ(call.kind, TDialogRecorder::kMessageDlg);
      EXPECT_EQ(call.type, mtWarning);
      // The warning offers Cancel alone, so the user cannot choose to go on.
      EXPECT_EQ(call.buttons, static_cast<TMsgDlgButtons>(mbCancel));
      EXPECT_EQ(call.text,
                "Batch file's command line will be larger than Windows\r"
                "itself allows it to be..  You have three options:\r"
                "\r"
                " - Rename the file you want to split to a much shorter name\r"
                " - Split file to a smaller quantity of files\r"
                " - Use the newer 'executable' system instead of the\r"
                "   'DOS batch file' mode to re-assemble the file");
    }
    EXPECT_FALSE(form_->JobRunning());
    // Compares file names, window height, the split button's state and the part count. File
    // contents are not part of the snapshot.
    EXPECT_TRUE(Snap(data_) == before) << "files, height or buttons changed";
    form_.reset();
  }
}

TEST_F(MainFormTest, BatchLineThatFitsIsNotRefused) {
  // 12-character name: 130 parts estimate 1972 characters, which fits.
  WriteBytes(data_ + "abcdefgh.bin", RandomBytes(130 * KiB, 7));
  Start();
  ChooseFile(data_ + "abcdefgh.bin");
  form_->CheckBox_dosbatch.SetChecked(true);
  form_->Edit_customsize.SetText("1");
  form_->Button_sizeClick(&form_->Button_size_ok);
  ASSERT_EQ(form_->Edit_NumParts.Text(), "130");
  // A true result says only that no job is running any more, which also holds after a refusal. The
  // message and the files below prove that the split took place.
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  // Part numbers start at 000, so the last of 130 parts is .129.
  EXPECT_TRUE(Exists(data_ + "abcdefgh.129"));
  EXPECT_TRUE(Exists(data_ + "abcdefgh.bat"));
}

// ---------------------------------------------------------------------------------------------
// Choosing the file and the save folder

TEST_F(MainFormTest, FileAndFolderDialogsAndTheSameFolderRoundTrip) {
  WriteBytes(data_ + "movie.avi", RandomBytes(300 * KiB + 17, 8));
  const std::string other = root_ + "other\\";
  CreateDirectoryA(other.c_str(), nullptr);
  Start();

  ChooseFile(data_ + "movie.avi");
  ASSERT_EQ(rec_.calls.size(), 1u);
  EXPECT_EQ(rec_.calls[0].kind, TDialogRecorder::kOpenDialog);
  EXPECT_EQ(rec_.calls[0].text, " Open file to split...");
  EXPECT_EQ(rec_.calls[0].fileName, "*.*");
  EXPECT_EQ(form_->SourcePath(), data_ + "movie.avi");
  EXPECT_EQ(form_->Edit_OldSize.Text(), "300.02");
  EXPECT_TRUE(form_->ScrollBar1.Enabled());
  EXPECT_TRUE(form_->Button_Fixed.Enabled());
  EXPECT_EQ(IniValue(ini_, "Directories", "OpenPath"), data_);

  // The next open dialog starts in the remembered folder, also when cancelled.
  rec_.Clear();
  form_->Button_OpenFileClick(nullptr);
  EXPECT_EQ(rec_.calls.at(0).initialDir, data_);
  EXPECT_EQ(form_->SourcePath(), data_ + "movie.avi");

  // Another folder.
  rec_.Clear();
  ChooseFolder(other);
  ASSERT_EQ(rec_.calls.size(), 1u);
  EXPECT_EQ(rec_.calls[0].text, " Choose path to save...");
  EXPECT_EQ(rec_.calls[0].fileName, "") << "the folder picker is given no name";
  EXPECT_EQ(rec_.calls[0].initialDir, data_) << "same-folder text: starts at the source's folder";
  EXPECT_EQ(form_->SaveFolder(), other);
  EXPECT_EQ(form_->Edit_SavePath.Text(), other);

  // Back to the source's own folder: the same-folder text again.
  rec_.Clear();
  ChooseFolder(data_);
  EXPECT_EQ(rec_.calls.at(0).initialDir, other) << "starts at the chosen folder";
  EXPECT_EQ(form_->Edit_SavePath.Text(), kSameFolderText);
  EXPECT_EQ(form_->SaveFolder(), kSameFolderText);

  // A cancelled folder dialog changes nothing.
  form_->Button_SavePathClick(nullptr);
  EXPECT_EQ(form_->Edit_SavePath.Text(), kSameFolderText);

  // The split then writes beside the file to split.
  StepUp();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(NamesIn(data_), (std::vector<std::string>{"movie.000", "movie.001", "movie.002",
                                                   "movie.avi", "movie_.exe"}));
  EXPECT_TRUE(NamesIn(other).empty());
}

// What a timer saw of the real open-file dialog while it was shown.
struct DialogSeen {
  std::string title;    // the dialog to look for
  bool accept = false;  // answer with the accept button (else cancel)
  bool found = false;
  std::string acceptText;    // the accept button's caption
  std::string nameLabel;     // the file-name label's text
  int nameShown = 0;         // file-name box visible (edt1 or cmb13)
  int typeShown = 0;         // file-type label and list still visible
  int nameAndTypeFound = 0;
  POINT place = {};
  POINT expected = {};
  int ticks = 0;
};
// A timer callback has no parameter for user data, so the record is passed through this global. It
// must point to a live record whenever the callback runs.
DialogSeen* g_seen = nullptr;

void CALLBACK InspectDialog(HWND, UINT, UINT_PTR id, DWORD) {
  DialogSeen& s = *g_seen;
  HWND dlg = FindWindowA("#32770", s.title.c_str());
  if (!dlg) {
    if (++s.ticks > 200) KillTimer(nullptr, id);
    return;
  }
  RECT r;
  GetWindowRect(dlg, &r);
  // The dialog is moved by a posted message after it has placed itself: wait for it.
  if ((r.left != s.expected.x || r.top != s.expected.y) && ++s.ticks < 40) return;
  KillTimer(nullptr, id);
  s.found = true;
  s.place = {r.left, r.top};
  char text[64] = "";
  GetDlgItemTextA(dlg, IDOK, text, sizeof text);
  s.acceptText = text;
  GetDlgItemTextA(dlg, 1090, text, sizeof text);
  s.nameLabel = text;
  for (int control : {1152, 1148, 1089, 1136}) {
    HWND c = GetDlgItem(dlg, control);
    if (!c) continue;
    ++s.nameAndTypeFound;
    if (IsWindowVisible(c)) ++(control == 1152 || control == 1148 ? s.nameShown : s.typeShown);
  }
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(s.accept ? IDOK : IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dlg, s.accept ? IDOK : IDCANCEL)));
}

TEST_F(MainFormTest, RealDialogIsMovedBesideTheWindowAndBecomesAFolderChooser) {
  WriteBytes(data_ + "movie.avi", RandomBytes(300 * KiB, 24));
  const std::string other = root_ + "other\\";
  CreateDirectoryA(other.c_str(), nullptr);
  Start();
  ChooseFile(data_ + "movie.avi");
  ChooseFolder(other);
  form_->SetBounds(150, 120, form_->Width(), form_->Height());

  IDialogs* recorder = SetDialogs(nullptr);  // the real dialogs for this test
  // The open-file dialog chooses the folder where the system has no folder picker.
  form_->UseFolderPicker = false;
  struct Case {
    const char* name;
    std::function<void()> open;
    const char* title;
    bool folderChooser;
  } cases[] = {
      {"save folder", [this] { form_->Button_SavePathClick(nullptr); }, " Choose path to save...",
       true},
      {"file to split", [this] { form_->Button_OpenFileClick(nullptr); }, " Open file to split...",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogSeen seen;
    seen.title = c.title;
    seen.accept = c.folderChooser;
    seen.expected = {150 + 100, 120 + 60};
    g_seen = &seen;
    SetTimer(nullptr, 0, 50, InspectDialog);
    c.open();
    g_seen = nullptr;
    ASSERT_TRUE(seen.found) << "the dialog was not seen";
    EXPECT_EQ(seen.place.x, seen.expected.x);
    EXPECT_EQ(seen.place.y, seen.expected.y);
    EXPECT_GT(seen.nameAndTypeFound, 0);
    if (c.folderChooser) {
      EXPECT_EQ(seen.acceptText, "Select");
      EXPECT_EQ(seen.nameLabel, "Folder:");
      EXPECT_GT(seen.nameShown, 0) << "a folder path can be typed";
      EXPECT_EQ(seen.typeShown, 0);
      // Accepting the pre-filled name chose the folder the dialog was in.
      EXPECT_EQ(form_->SaveFolder(), other);
      EXPECT_EQ(form_->Edit_SavePath.Text(), other);
    } else {
      EXPECT_NE(seen.acceptText, "Select");
      EXPECT_NE(seen.nameLabel, "Folder:");
      EXPECT_GT(seen.nameShown, 0);
      EXPECT_GT(seen.typeShown, 0);
      EXPECT_EQ(form_->SourcePath(), data_ + "movie.avi") << "cancelled: unchanged";
    }
  }
  SetDialogs(recorder);
}

TEST_F(MainFormTest, LongSourcePathIsShortenedInTheBoxOnly) {
  // A source path of exactly 80 characters.
  std::string dir = data_;
  const size_t nameLength = 10;  // "abcdef.bin"
  ASSERT_LT(dir.size() + nameLength + 1, 80u);
  // Pads the folder so that the whole path has 80 characters. With a 50-character data folder, 19
  // letters and a backslash make 70, and the name adds 10. The assertion above keeps the unsigned
  // subtraction from wrapping.
  dir += std::string(80 - dir.size() - nameLength - 1, 'd') + "\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string path = dir + "abcdef.bin";
  ASSERT_EQ(path.size(), 80u);
  WriteBytes(path, RandomBytes(300 * KiB, 9));
  Start();
  ChooseFile(path);
  // The first 22 characters, a 5-character gap mark and the last 23 make 50 in the box.
  EXPECT_EQ(form_->Edit_SourceFile.Text(), path.substr(0, 22) + " ... " + path.substr(57));
  StepUp();
  ASSERT_TRUE(SplitAndWait());
  // The parts land beside the source under its full path, so the shortened text was not used as a
  // path.
  EXPECT_TRUE(Exists(dir + "abcdef.002"));
  EXPECT_TRUE(Exists(dir + "abcdef_.exe"));
}

}  // namespace

namespace {

// The folder picker for real, answered from a timer in its modal loop with typed keys or the
// accept button, as a user does.
struct PickerRun {
  std::string typed;     // typed into its "Folder:" box, then Enter; empty: the accept button
  bool found = false;
  std::string tree;      // its controls, for a failure's message
  int ticks = 0;
  int step = 0;
  int accepts = 0;  // presses of the accept button
};
PickerRun* g_picker = nullptr;

BOOL CALLBACK DescribeChild(HWND w, LPARAM p) {
  char cls[64] = {}, text[128] = {};
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, text, sizeof text);
  *reinterpret_cast<std::string*>(p) += std::string(cls) + "#" +
                                         std::to_string(GetDlgCtrlID(w)) + "[" + text + "]" +
                                         (IsWindowVisible(w) ? "" : "(hidden)") + " ";
  return TRUE;
}

// The picker's name box: the visible edit control of its file-name combo box or its own.
HWND PickerNameBox(HWND dlg) {
  for (int id : {1148, 1152}) {
    HWND c = GetDlgItem(dlg, id);
    if (!c || !IsWindowVisible(c)) continue;
    char cls[32] = {};
    GetClassNameA(c, cls, sizeof cls);
    if (_stricmp(cls, "Edit") == 0) return c;
    if (HWND edit = FindWindowExA(c, nullptr, "Edit", nullptr)) return edit;
    // The open-file dialog's name box may be a ComboBoxEx: its combo box holds the edit.
    if (HWND combo = FindWindowExA(c, nullptr, "ComboBox", nullptr))
      if (HWND edit = FindWindowExA(combo, nullptr, "Edit", nullptr)) return edit;
  }
  return nullptr;
}

void CALLBACK AnswerPicker(HWND, UINT, UINT_PTR id, DWORD) {
  PickerRun& run = *g_picker;
  HWND dlg = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM out) CALLBACK -> BOOL {
        char cls[32] = {}, title[64] = {};
        GetClassNameA(w, cls, sizeof cls);
        GetWindowTextA(w, title, sizeof title);
        if (std::string(cls) != "#32770" || std::string(title) != " Choose path to save..." ||
            !IsWindowVisible(w))
          return TRUE;
        *reinterpret_cast<HWND*>(out) = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&dlg));
  if (!dlg) {
    if (++run.ticks > 200) KillTimer(nullptr, id);
    return;
  }
  ++run.step;
  if (run.step < 4) return;  // laid out and showing its folder
  if (!run.found) {
    run.found = true;
    EnumChildWindows(dlg, DescribeChild, reinterpret_cast<LPARAM>(&run.tree));
    if (!run.typed.empty()) {
      HWND box = PickerNameBox(dlg);
      if (box) SetWindowTextA(box, run.typed.c_str());  // pasted into the box
    }
  } else if (run.step % 4 != 0) {
    return;
  }
  // The accept button: a typed folder is opened first, then accepted as the folder shown.
  if (++run.accepts > 4) KillTimer(nullptr, id);
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(run.accepts > 4 ? IDCANCEL : IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dlg, run.accepts > 4 ? IDCANCEL : IDOK)));
}

}  // namespace

// The save folder from the system's folder picker: a folder path typed into its box, also that of
// an empty folder (a fresh USB stick); and typed into the open-file dialog that chooses the
// folder where the system has no picker (the typed folder opens, the pre-filled name returns and
// the accept button takes the folder).
TEST_F(MainFormTest, FolderPickerTakesATypedPathAndAnEmptyFolder) {
  REQUIRE_DISPLAY("needs a display to show the folder picker");
  WriteBytes(data_ + "movie.avi", RandomBytes(300 * KiB, 25));
  const std::string typed = root_ + "typed folder\\";
  const std::string empty = root_ + "empty\\";
  const std::string fallback = root_ + "without picker\\";
  CreateDirectoryA(typed.c_str(), nullptr);
  CreateDirectoryA(empty.c_str(), nullptr);
  CreateDirectoryA(fallback.c_str(), nullptr);
  Start();
  ASSERT_TRUE(form_->UseFolderPicker) << "the system has the folder picker";
  ChooseFile(data_ + "movie.avi");
  struct Case {
    const char* name;
    std::string typed;
    std::string chosen;
    bool picker = true;
  } cases[] = {
      {"typed path", ExcludeTrailingDelimiter(typed), typed},
      // An empty folder, as a fresh USB stick is, typed while the picker shows another one.
      // (Accepting the folder shown with an empty box does nothing in Wine's picker, which
      // takes the selected or typed folder only: that case cannot be shown here.)
      {"empty folder, typed", ExcludeTrailingDelimiter(empty), empty},
      {"open-file dialog, typed", ExcludeTrailingDelimiter(fallback), fallback, false},
  };
  IDialogs* recorder = SetDialogs(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_->UseFolderPicker = c.picker;
    PickerRun run;
    run.typed = c.typed;
    g_picker = &run;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, AnswerPicker);
    form_->Button_SavePathClick(&form_->Button_SavePath);
    KillTimer(nullptr, timer);
    g_picker = nullptr;
    EXPECT_LE(run.accepts, 2) << "presses of the accept button";
    ASSERT_TRUE(run.found) << "the picker was not seen";
    EXPECT_TRUE(SameFile(form_->SaveFolder(), c.chosen)) << form_->SaveFolder() << "\n" << run.tree;
    EXPECT_EQ(form_->Edit_SavePath.Text(), ShortenPath(form_->SaveFolder()));
  }
  SetDialogs(recorder);
  form_->UseFolderPicker = true;
  ChooseFolder(empty);
  // The next split writes there.
  StepUp();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_TRUE(Exists(empty + "movie.000"));
  EXPECT_TRUE(Exists(empty + "movie_.exe"));
}
