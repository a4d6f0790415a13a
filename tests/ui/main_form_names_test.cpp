// The main window: Any file name: names in any script, and folders beyond MAX_PATH.
#include "tests/ui/main_form_fixture.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Any file name: names in any script, and folders beyond MAX_PATH

// Names the ANSI and OEM code pages cannot hold, and a folder whose path passes 300 characters.
struct NamedFile {
  const char* what;
  std::string folder;  // below data_, ending in "\" (empty: data_ itself)
  std::string name;
};
std::vector<NamedFile> NamesOfAnyKind() {
  std::string deep;
  while (deep.size() < 300) deep += std::string(48, 'd') + "\\";
  return {
      {"Greek", "", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.bin"},
      {"Chinese", "", "\xE6\x96\x87\xE4\xBB\xB6.bin"},
      {"an emoji (a surrogate pair)", "", "\xF0\x9F\x98\x80 clip.bin"},
      {"accented Latin", "", "\xC4\x80" "bc caf\xC3\xA9.bin"},
      {"a folder beyond 300 characters", deep, "deep caf\xC3\xA9.bin"},
  };
}

// Makes the folders of path below base (UTF-8, any length).
void MakeFolders(const std::string& base, const std::string& below) {
  std::string folder = base;
  size_t from = 0;
  for (size_t at; (at = below.find('\\', from)) != std::string::npos; from = at + 1) {
    folder = base + below.substr(0, at + 1);
    CreateDirectoryW(WinPath(folder).c_str(), nullptr);
  }
}

// What the shell sends for a dropped file: WM_DROPFILES with a wide DROPFILES list.
void DropOnWindow(HWND window, const std::string& path) {
  const std::wstring wide = Widen(path);
  HGLOBAL mem = GlobalAlloc(GHND, sizeof(DROPFILES) + (wide.size() + 2) * sizeof(wchar_t));
  ASSERT_NE(mem, nullptr);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(mem));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), wide.c_str(),
         (wide.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(mem);
  PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(mem), 0);
}

TEST_F(MainFormTest, AnyFileNameIsShownSplitAndRebuiltByItsPackageUnderItsExactName) {
  REQUIRE_DISPLAY("the package's joiner shows its window");
  int seed = 40;
  for (const NamedFile& f : NamesOfAnyKind()) {
    for (const bool byDrop : {false, true}) {
      SCOPED_TRACE(std::string(f.what) + (byDrop ? ", dropped" : ", chosen in the dialog"));
      RemoveTree(data_);
      CreateDirectoryW(WinPath(data_).c_str(), nullptr);
      MakeFolders(data_, f.folder);
      const std::string folder = data_ + f.folder;
      const std::string path = folder + f.name;
      const std::string data = RandomBytes(300 * KiB + 17, ++seed);
      WriteBytes(path, data);

      Start();
      rec_.Clear();
      if (byDrop) {
        DropOnWindow(form_->Handle(), path);
        ASSERT_TRUE(PumpUntil([this] { return !form_->SourcePath().empty(); }, 5000));
      } else {
        ChooseFile(path);
      }
      EXPECT_TRUE(Messages().empty());
      EXPECT_EQ(form_->SourcePath(), path);
      EXPECT_EQ(form_->Edit_SourceFile.Text(), ShortenPath(path));
      EXPECT_EQ(form_->Edit_OldSize.Text(), "300.02");
      EXPECT_EQ(IniValue(ini_, "Directories", "OpenPath"), folder);

      StepUp();
      ASSERT_EQ(form_->Edit_NumParts.Text(), "3");
      ASSERT_TRUE(SplitAndWait());
      EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
      const std::string base = f.name.substr(0, f.name.size() - 4);
      const std::vector<std::string> parts = {base + ".000", base + ".001", base + ".002"};
      EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{parts[0], parts[1], parts[2], f.name,
                                                        base + "_.exe"}));
      EXPECT_EQ(ReadOrEmpty(folder + parts[1]), data.substr(128 * KiB, 128 * KiB));

      // In another folder the package rebuilds the file under its exact name.
      const std::string into = root_ + "rebuilt\\";
      RemoveTree(into);
      EXPECT_EQ(RebuildWithPackage(folder, base + "_.exe", parts, f.name, into), data);
      EXPECT_EQ(NamesIn(into), (std::vector<std::string>{parts[0], parts[1], parts[2], f.name,
                                                      base + "_.exe"}));
      RemoveTree(into);
      form_.reset();
    }
  }
}

// A name on the command line (the program started with a file dropped on its icon) reaches the
// window as the same UTF-8 path, whatever its script and length.
TEST_F(MainFormTest, CommandLineNamesOfAnyKindArriveUnchanged) {
  int seed = 50;
  for (const NamedFile& f : NamesOfAnyKind()) {
    SCOPED_TRACE(f.what);
    MakeFolders(data_, f.folder);
    const std::string path = data_ + f.folder + f.name;
    WriteBytes(path, RandomBytes(200 * KiB, ++seed));
    const std::vector<std::string> files =
        CommandLineFiles((L"\"C:\\Program Files\\Velkan.exe\" \"" + Widen(path) + L"\"").c_str());
    EXPECT_EQ(files, std::vector<std::string>{path});
    Start();
    rec_.Clear();
    form_->OpenCommandLineFiles(files);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(form_->SourcePath(), path);
    EXPECT_EQ(form_->Edit_OldSize.Text(), "200");
    form_.reset();
  }
}

// Where the file chooser is the system's own dialog: the name typed into it comes back whole.
// Beside "\xC4\x80" "bc.bin" lies "Abc.bin", the name a single-byte conversion would turn it into.
struct TypedInDialog {
  std::wstring path;  // typed into the file-name box, then accepted
  bool found = false;
};
TypedInDialog* g_typed = nullptr;

void CALLBACK TypeIntoOpenDialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dlg = FindWindowW(L"#32770", L" Open file to split...");
  if (!dlg) return;
  KillTimer(nullptr, id);
  HWND name = GetDlgItem(dlg, 1148);  // the file-name combo box, or else its plain edit box
  if (!name) name = GetDlgItem(dlg, 1152);
  g_typed->found = name != nullptr;
  if (name) SetWindowTextW(name, g_typed->path.c_str());
  PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
}

TEST_F(MainFormTest, NameTypedIntoTheRealOpenDialogIsTheFileShownAndSplit) {
  REQUIRE_DISPLAY("the real open-file dialog needs a display");
  const std::string abar = "\xC4\x80" "bc.bin";  // A with macron
  WriteBytes(data_ + "Abc.bin", RandomBytes(220000, 60));
  std::vector<NamedFile> names;
  for (const NamedFile& f : NamesOfAnyKind())
    if (f.folder.empty()) names.push_back(f);  // the dialog takes paths under MAX_PATH only
  names.push_back({"A with macron beside A", "", abar});
  int seed = 61;
  for (const NamedFile& f : names) {
    SCOPED_TRACE(f.what);
    const std::string path = data_ + f.name;
    const std::string data = RandomBytes(300000, ++seed);
    WriteBytes(path, data);
    Start();
    IDialogs* recorder = SetDialogs(nullptr);
    TypedInDialog typed;
    typed.path = Widen(path);
    g_typed = &typed;
    SetTimer(nullptr, 0, 50, TypeIntoOpenDialog);
    form_->Button_OpenFileClick(nullptr);
    g_typed = nullptr;
    SetDialogs(recorder);
    ASSERT_TRUE(typed.found) << "no file-name box in the dialog";
    EXPECT_EQ(form_->SourcePath(), path);
    EXPECT_EQ(form_->Edit_SourceFile.Text(), ShortenPath(path));
    EXPECT_EQ(form_->Edit_OldSize.Text(), "292.97");  // 300,000 bytes, not Abc.bin's 220,000
    StepUp();
    ASSERT_TRUE(SplitAndWait());
    const std::string base = f.name.substr(0, f.name.size() - 4);
    EXPECT_EQ(ReadOrEmpty(data_ + base + ".000"), data.substr(0, 128 * KiB));
    EXPECT_EQ(ReadOrEmpty(data_ + base + ".002"), data.substr(256 * KiB));
    form_.reset();
  }
  EXPECT_EQ(ReadOrEmpty(data_ + "Abc.bin").size(), 220000u) << "the other file is untouched";
  EXPECT_FALSE(Exists(data_ + "Abc.000"));
}

// The batch method for a name the OEM code page cannot hold: the script names the files through
// its own name; a name whose extension has no OEM form is refused before anything is written,
// with the message that suggests the executable method.
TEST_F(MainFormTest, BatchMethodForNamesBeyondTheOemCodePage) {
  const std::string greek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC";
  WriteBytes(data_ + greek + ".bin", RandomBytes(300 * KiB, 70));
  WriteBytes(data_ + "clip." + greek, RandomBytes(300 * KiB, 71));
  Start();
  form_->CheckBox_dosbatch.SetChecked(true);

  ChooseFile(data_ + greek + ".bin");
  StepUp();
  rec_.Clear();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  EXPECT_EQ(ReadOrEmpty(data_ + greek + ".bat"),
            "Copy /b \"%~n0.000\"+\"%~n0.001\"+\"%~n0.002\" \"%~n0.bin\"\r\n");
  EXPECT_TRUE(Exists(data_ + greek + ".002"));

  ChooseFile(data_ + "clip." + greek);
  const std::vector<std::string> before = NamesIn(data_);
  rec_.Clear();
  form_->Button_VelkanClick(&form_->Button_Velkan);
  ASSERT_EQ(rec_.calls.size(), 1u);
  EXPECT_EQ(rec_.calls[0].kind, TDialogRecorder::kMessageDlg);
  EXPECT_EQ(rec_.calls[0].type, mtWarning);
  EXPECT_NE(rec_.calls[0].text.find("executable"), std::string::npos) << rec_.calls[0].text;
  EXPECT_NE(rec_.calls[0].text.find("clip." + greek), std::string::npos) << rec_.calls[0].text;
  EXPECT_FALSE(form_->JobRunning());
  EXPECT_EQ(NamesIn(data_), before) << "nothing written";
}

TEST_F(MainFormTest, FoldersOfAnyNameAreRememberedAcrossARestart) {
  const std::string saveTo = root_ + "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC "
                             "\xE6\x96\x87\xE4\xBB\xB6 \xF0\x9F\x98\x80\\";
  const std::string from = root_ + "\xC4\x80" "bc caf\xC3\xA9\\";
  CreateDirectoryW(WinPath(saveTo).c_str(), nullptr);
  CreateDirectoryW(WinPath(from).c_str(), nullptr);
  WriteBytes(from + "a.bin", RandomBytes(300 * KiB, 72));
  Start();
  form_->Button_PrefsClick(nullptr);
  form_->CheckBox_savepath.SetChecked(true);
  form_->Button_optionClick(&form_->Button_option_ok);
  ChooseFile(from + "a.bin");
  ChooseFolder(saveTo);
  ASSERT_EQ(form_->SaveFolder(), saveTo);

  Restart();
  EXPECT_EQ(form_->SaveFolder(), saveTo);
  EXPECT_EQ(form_->Edit_SavePath.Text(), ShortenPath(saveTo));
  rec_.Clear();
  form_->Button_OpenFileClick(nullptr);
  EXPECT_EQ(rec_.calls.at(0).initialDir, from) << "the open dialog starts where the file was";
  // The settings file became UTF-16 to hold them.
  EXPECT_EQ(ReadOrEmpty(ini_).substr(0, 2), "\xFF\xFE");

  // The split goes into the remembered folder.
  ChooseFile(from + "a.bin");
  StepUp();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(NamesIn(saveTo), (std::vector<std::string>{"a.000", "a.001", "a.002", "a_.exe"}));
}

}  // namespace
