// The main window: Drag and drop, and files on the command line.
#include "tests/ui/main_form_fixture.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Drag and drop

TEST_F(MainFormTest, DroppedFileIsTakenAsIfChosenAndBadDropsAreRefused) {
  WriteBytes(data_ + "a.bin", RandomBytes(300 * KiB, 19));
  WriteBytes(data_ + "b.bin", RandomBytes(200 * KiB, 20));
  struct Case {
    const char* name;
    std::vector<std::string> files;
    bool panelOpen;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"two files", {data_ + "a.bin", data_ + "b.bin"}, false, false},
      {"a folder", {root_ + "data"}, false, false},
      {"a file while a panel is open", {data_ + "a.bin"}, true, false},
      {"one file", {data_ + "a.bin"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    // An open panel makes the window refuse a file that the last case accepts, so the panel alone
    // decides.
    if (c.panelOpen) form_->Button_PrefsClick(nullptr);
    rec_.Clear();
    // Calls the handler directly with the path list; the next test covers the way from the shell's
    // message to this handler.
    form_->FormDropFiles(form_.get(), c.files);
    if (c.accepted) {
      EXPECT_TRUE(Messages().empty());
      EXPECT_EQ(form_->SourcePath(), data_ + "a.bin");
      EXPECT_EQ(form_->Edit_SourceFile.Text(), data_ + "a.bin");
      EXPECT_EQ(form_->Edit_OldSize.Text(), "300");
      EXPECT_TRUE(form_->ScrollBar1.Enabled());
      EXPECT_EQ(IniValue(ini_, "Directories", "OpenPath"), data_);
    } else {
      ASSERT_EQ(Messages().size(), 1u);
      // Only the ending is compared, as the wording differs with the reason for the refusal.
      EXPECT_EQ(Messages()[0].substr(Messages()[0].size() - 3), " !!");
      // Each case has a new window with no file chosen, so a refused drop must leave the path
      // empty.
      EXPECT_EQ(form_->SourcePath(), "");
      EXPECT_EQ(form_->Edit_SourceFile.Text(), "");
    }
    form_.reset();
  }
}

TEST_F(MainFormTest, FileDroppedFromTheShellArrivesThroughTheWindow) {
  WriteBytes(data_ + "a.bin", RandomBytes(300 * KiB, 25));
  Start();
  // What the shell sends: WM_DROPFILES with a DROPFILES block holding the path list.
  const std::string path = data_ + "a.bin";
  // Two extra bytes: one ends the path and one ends the list. GHND zeroes the block, which
  // supplies the second and leaves the wide-character flag off, matching the ANSI path.
  HGLOBAL mem = GlobalAlloc(GHND, sizeof(DROPFILES) + path.size() + 2);
  ASSERT_NE(mem, nullptr);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(mem));
  // The offset of the path list from the start of the block; the list follows the header directly.
  drop->pFiles = sizeof(DROPFILES);
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(), path.size() + 1);
  GlobalUnlock(mem);
  // The block is not freed here, because the receiver of WM_DROPFILES releases it with DragFinish.
  // Being posted, the message is handled only once the loop below pumps.
  PostMessageA(form_->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(mem), 0);
  ASSERT_TRUE(PumpUntil([this] { return !form_->SourcePath().empty(); }, 5000));
  EXPECT_EQ(form_->SourcePath(), path);
  EXPECT_EQ(form_->Edit_OldSize.Text(), "300");
}

// ---------------------------------------------------------------------------------------------
// Command line: what Windows passes for a file dropped on the program's icon, "Open with" or
// Send To. The file is taken as a drop is, with the same messages for what a drop refuses.

std::wstring Wide(const std::string& s) {
  // Widens each char on its own, which is correct only for ASCII.
  return std::wstring(s.begin(), s.end());  // the tests' paths are ASCII
}

TEST_F(MainFormTest, CommandLineFileIsTakenAsADroppedOneIs) {
  WriteBytes(data_ + "movie one.bin", RandomBytes(300 * KiB, 26));
  WriteBytes(data_ + "b.bin", RandomBytes(200 * KiB, 27));
  const std::string movie = data_ + "movie one.bin";
  struct Case {
    const char* name;
    std::wstring arguments;          // after the program's name
    std::vector<std::string> files;  // the same as a drop
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"a quoted path with a space", L"\"" + Wide(movie) + L"\"", {movie}, true},
      {"a folder", L"\"" + Wide(root_ + "data") + L"\"", {root_ + "data"}, false},
      {"a missing file", L"\"" + Wide(data_ + "gone.bin") + L"\"", {data_ + "gone.bin"}, false},
      {"two files",
       L"\"" + Wide(movie) + L"\" " + Wide(data_ + "b.bin"),
       {movie, data_ + "b.bin"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The program's name is quoted and contains a space, so splitting at spaces alone would leave
    // a piece of it among the files.
    const std::vector<std::string> files =
        CommandLineFiles((L"\"C:\\Program Files\\Velkan.exe\" " + c.arguments).c_str());
    // The missing file is listed as well: parsing does not check the disk, and the refusal is left
    // to the window.
    EXPECT_EQ(files, c.files);

    Start();
    rec_.Clear();
    // The reference run: the same files as a drop on a window of their own, whose messages the
    // command line must reproduce.
    form_->FormDropFiles(form_.get(), c.files);
    const std::vector<std::string> dropMessages = Messages();
    form_.reset();

    // A second new window, so that nothing the drop chose can make the command line run pass.
    Start();
    rec_.Clear();
    form_->OpenCommandLineFiles(files);
    EXPECT_EQ(Messages(), dropMessages);
    if (c.accepted) {
      EXPECT_TRUE(Messages().empty());
      EXPECT_EQ(form_->SourcePath(), movie);
      // The temporary folder's path may be long enough to be shortened in the box, so the expected
      // text goes through the same function.
      EXPECT_EQ(form_->Edit_SourceFile.Text(), ShortenPath(movie));
      EXPECT_EQ(form_->Edit_OldSize.Text(), "300");
      EXPECT_TRUE(form_->ScrollBar1.Enabled());
      EXPECT_TRUE(form_->Button_Fixed.Enabled());
      EXPECT_EQ(IniValue(ini_, "Directories", "OpenPath"), data_);
    } else {
      EXPECT_EQ(Messages().size(), 1u);
      EXPECT_EQ(form_->SourcePath(), "");
      EXPECT_EQ(form_->Edit_SourceFile.Text(), "");
    }
    form_.reset();
  }
}

TEST_F(MainFormTest, CommandLineWithoutFileOrWithARelativeOne) {
  WriteBytes(data_ + "a.bin", RandomBytes(200 * KiB, 28));
  EXPECT_TRUE(CommandLineFiles(L"Velkan.exe").empty());
  EXPECT_TRUE(CommandLineFiles(L"\"C:\\My Programs\\Velkan.exe\"  ").empty());
  Start();
  rec_.Clear();
  // An empty list must be silent, since a plain start of the program passes no file.
  form_->OpenCommandLineFiles(CommandLineFiles(L"Velkan.exe"));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(form_->SourcePath(), "");
  form_.reset();

  // A name relative to the current folder (typed in a console) becomes a full path.
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  // The current folder belongs to the whole process, so it is changed only around the call and
  // restored before the check. The result is already a full path by then.
  SetCurrentDirectoryA(data_.c_str());
  const std::vector<std::string> files = CommandLineFiles(L"Velkan.exe a.bin");
  SetCurrentDirectoryA(previous);
  EXPECT_EQ(files, std::vector<std::string>{data_ + "a.bin"});
}

TEST_F(MainFormTest, CommandLineFileWaitsBehindTheWelcomePanel) {
  WriteBytes(data_ + "a.bin", RandomBytes(200 * KiB, 29));
  // Replaces the "1" that SetUp wrote, and must come before Start for the new window to show the
  // panel.
  WritePrivateProfileStringA("Preferences", "Donated", "0", ini_.c_str());
  Start();
  ASSERT_TRUE(form_->PanelShown(form_->Panel_first));
  rec_.Clear();
  // Unlike a drop on an open panel, this is not refused: the path is taken at once, without a
  // message, and the panel stays up.
  form_->OpenCommandLineFiles({data_ + "a.bin"});
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(form_->SourcePath(), data_ + "a.bin");
  EXPECT_TRUE(form_->PanelShown(form_->Panel_first));
  form_->SpeedButton3Click(&form_->SpeedButton3);
  // The size box is checked only after the panel's button was clicked: 200 KiB reads as 200.
  EXPECT_EQ(form_->Edit_OldSize.Text(), "200");
}

}  // namespace
