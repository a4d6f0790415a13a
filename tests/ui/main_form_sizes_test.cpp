// The main window: the sizes people split for today (the "!" menu's media and limits), a number
// of equal parts, decimal custom sizes, and the context menu's re-assembly.
#include "tests/ui/main_form_fixture.h"

namespace {

void Key(TForm1& f, WORD key, bool shift = false) { keyinput::Press(f.Handle(), key, shift, Pump); }

// Typed characters, as a keyboard's keys reach the focused box.
void Type(const std::string& text) {
  for (char ch : text) PostMessageA(GetFocus(), WM_CHAR, static_cast<unsigned char>(ch), 1);
  Pump();
}

// The sizes of a split's parts, in order (name.000, name.001, ...).
std::vector<int64_t> PartSizes(const std::string& folder, const std::string& base) {
  std::vector<int64_t> sizes;
  for (int i = 0;; ++i) {
    const std::string path = folder + PartName(base, i);
    if (!Exists(path)) break;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WinPath(path).c_str(), GetFileExInfoStandard, &data)) break;
    sizes.push_back((static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  }
  return sizes;
}

// A file of `size` zero bytes that takes no room (its length set, nothing written).
bool WriteSparse(const std::string& path, int64_t size) {
  HANDLE h = CreateFileW(WinPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER at;
  at.QuadPart = size;
  const bool sized = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  CloseHandle(h);
  return sized;
}

// The engine's writes of zeros leave holes: the file grows by the bytes, which read back as the
// zeros they are, without taking room (gigabytes of parts on a test machine's disk).
BOOL WINAPI SparseWrite(HANDLE h, LPCVOID p, DWORD n, LPDWORD done, LPOVERLAPPED o) {
  const char* bytes = static_cast<const char*>(p);
  if (std::all_of(bytes, bytes + n, [](char c) { return c == 0; })) {
    LARGE_INTEGER by, at;
    by.QuadPart = n;
    if (!SetFilePointerEx(h, by, &at, FILE_CURRENT) || !SetEndOfFile(h)) return FALSE;
    *done = n;
    return TRUE;
  }
  return ::WriteFile(h, p, n, done, o);
}

struct SparseWrites {
  SparseWrites() { engine::SetWriteFileSeam(SparseWrite); }
  ~SparseWrites() { engine::SetWriteFileSeam(nullptr); }
};

// Each new entry of the "!" menu splits at exactly its byte size: FAT32's parts of a 10 GiB file
// are 4,294,967,295 bytes and the remainder; each other size splits a file a little larger than
// itself into one part of that size and the rest.
TEST_F(MainFormTest, EachMediaSizeSplitsAtItsExactByteCount) {
  const int64_t GiB = 1024 * 1024 * KiB;
  struct Case {
    TMenuItem& (*item)(TForm1&);
    int64_t fileSize;
    std::vector<int64_t> parts;
  } cases[] = {
      {[](TForm1& f) -> TMenuItem& { return f.menu2_fat32; }, 10 * GiB,
       {4294967295LL, 4294967295LL, 10 * GiB - 2 * 4294967295LL}},
      {[](TForm1& f) -> TMenuItem& { return f.menu2_cd; }, 737280000LL + 1000, {737280000LL, 1000}},
      {[](TForm1& f) -> TMenuItem& { return f.menu2_dvd; }, 4700372992LL + 1000,
       {4700372992LL, 1000}},
      {[](TForm1& f) -> TMenuItem& { return f.menu2_dvddl; }, 8543666176LL + 1000,
       {8543666176LL, 1000}},
      {[](TForm1& f) -> TMenuItem& { return f.menu2_bd; }, 25025314816LL + 1000,
       {25025314816LL, 1000}},
      {[](TForm1& f) -> TMenuItem& { return f.menu2_mail; }, 18221304LL + 1000,
       {18221304LL, 1000}},
  };
  SparseWrites sparse;
  for (const Case& c : cases) {
    EmptyData();
    ASSERT_TRUE(WriteSparse(data_ + "big.img", c.fileSize));
    Start();
    ChooseFile(data_ + "big.img");
    TMenuItem& item = c.item(*form_);
    SCOPED_TRACE(item.Caption());
    item.Click();
    EXPECT_EQ(form_->Edit_Units.Text(), "b");
    EXPECT_EQ(form_->Edit_SizeFiles.Text(), std::to_string(c.parts[0]));
    EXPECT_EQ(form_->Edit_NumParts.Text(), std::to_string(c.parts.size()));
    rec_.Clear();
    ASSERT_TRUE(SplitAndWait());
    EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
    EXPECT_EQ(PartSizes(data_, "big.img"), c.parts);
    EXPECT_TRUE(Exists(data_ + "big_.exe"));
  }
  // Larger than the file: a count of 1, which is no split.
  EmptyData();
  WriteBytes(data_ + "small.bin", RandomBytes(300 * KiB, 60));
  Start();
  ChooseFile(data_ + "small.bin");
  form_->menu2_bd.Click();
  EXPECT_EQ(form_->Edit_NumParts.Text(), "1");
}

// A number of parts typed into "Num.of parts" and Enter: the smallest part size that gives that
// many, the last part no larger than the others; an impossible count is refused and changes
// nothing.
TEST_F(MainFormTest, TypedNumberOfPartsSplitsIntoThatManyEqualParts) {
  const std::string bytes = RandomBytes(1000003, 61);
  WriteBytes(data_ + "seven.bin", bytes);
  Start();
  ChooseFile(data_ + "seven.bin");
  StepUp();
  form_->Edit_NumParts.SetFocus();
  struct Case {
    const char* typed;
    std::string message;  // empty: taken
    const char* count;    // in the box afterwards
  } cases[] = {
      {"1000004", "A file of 1000003 bytes cannot be cut into 1000004 parts: at most one part per byte !!", "8"},
      {"1", "Type a number of parts of at least 2 !!", "8"},
      {"99999999999999999999", "A file of 1000003 bytes cannot be cut into 9223372036854775807 parts: at most one part per byte !!", "8"},
      {"7", "", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    rec_.Clear();
    form_->Edit_NumParts.Perform(EM_SETSEL, 0, -1);
    Type(c.typed);
    ASSERT_EQ(form_->Edit_NumParts.Text(), c.typed);
    Key(*form_, VK_RETURN);
    EXPECT_EQ(Messages(), c.message.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{c.message});
    EXPECT_EQ(form_->Edit_NumParts.Text(), c.count);
    EXPECT_TRUE(form_->Visible());
  }
  EXPECT_EQ(form_->Edit_Units.Text(), "Kb");
  EXPECT_EQ(form_->Edit_SizeFiles.Text(), "139.51");  // 142,858 bytes
  // A letter is refused in the count box too, with feedback, and changes nothing.
  const int refusedBefore = form_->RefusedKeys();
  Type("x");
  EXPECT_EQ(form_->Edit_NumParts.Text(), "7");
  EXPECT_EQ(form_->RefusedKeys(), refusedBefore + 1);
  rec_.Clear();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  EXPECT_EQ(PartSizes(data_, "seven.bin"),
            (std::vector<int64_t>{142858, 142858, 142858, 142858, 142858, 142858, 142855}));
  EXPECT_EQ(RebuildWithPackage(data_, "seven_.exe",
                               {"seven.000", "seven.001", "seven.002", "seven.003", "seven.004",
                                "seven.005", "seven.006"},
                               "seven.bin", root_ + "rebuilt\\"),
            bytes);
}

// The balloon the custom-size box shows for a refused key (the system's feedback).
bool BalloonShown() {
  struct Seen {
    bool shown = false;
  } seen;
  EnumWindows(
      [](HWND w, LPARAM p) CALLBACK -> BOOL {
        char cls[64] = {};
        GetClassNameA(w, cls, sizeof cls);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId() && std::string(cls) == TOOLTIPS_CLASSA &&
            IsWindowVisible(w) && (GetWindowLongA(w, GWL_STYLE) & TTS_BALLOON))
          reinterpret_cast<Seen*>(p)->shown = true;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  return seen.shown;
}

// "4.5" typed in Mb gives parts of 4,718,592 bytes; a key the box refuses (a second separator,
// a letter) shows the system's balloon and leaves the number as it was.
TEST_F(MainFormTest, DecimalCustomSizeSplitsAtItsBytesAndRefusedKeysSayWhy) {
  REQUIRE_DISPLAY("the balloon needs a display");
  const std::string bytes = RandomBytes(10 * 1024 * KiB, 62);
  WriteBytes(data_ + "movie.avi", bytes);
  Start();
  ChooseFile(data_ + "movie.avi");
  form_->ScrollBar2Enter(nullptr);
  form_->ScrollBar2.SetPosition(3);
  ASSERT_EQ(form_->Edit_Units.Text(), "Mb");
  form_->menu2_customClick(&form_->menu2_custom);
  ASSERT_EQ(GetFocus(), form_->Edit_customsize.Handle());
  Type("4.5");
  EXPECT_FALSE(BalloonShown());
  EXPECT_EQ(form_->RefusedKeys(), 0);
  int refused = 0;
  for (const char* key : {".", "x", "-"}) {
    SCOPED_TRACE(key);
    Type(key);
    EXPECT_EQ(form_->Edit_customsize.Text(), "4.5") << "the number unchanged";
    EXPECT_EQ(form_->RefusedKeys(), ++refused) << "the system's feedback";
    // Where the edit control has balloons it shows one; Wine's has none (the message returns
    // FALSE), and there the feedback is the default beep, which a test cannot hear.
    if (form_->LastRefusalBalloon()) {
      EXPECT_TRUE(PumpUntil(BalloonShown, 3000)) << "the balloon";
      SendMessageA(form_->Edit_customsize.Handle(), EM_HIDEBALLOONTIP, 0, 0);
      Pump();
    }
  }
  Key(*form_, VK_RETURN);
  EXPECT_FALSE(form_->PanelShown(form_->Panel_size));
  EXPECT_EQ(form_->Edit_SizeFiles.Text(), "4.5");
  EXPECT_EQ(form_->Edit_NumParts.Text(), "3");
  rec_.Clear();
  ASSERT_TRUE(SplitAndWait());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Done !!"});
  EXPECT_EQ(PartSizes(data_, "movie.avi"),
            (std::vector<int64_t>{4718592, 4718592, 10 * 1024 * KiB - 2 * 4718592}));
  EXPECT_TRUE(Errors().empty());
}

// "&Re-assemble parts ..." in the context menu: an open dialog for parts, checksum files and
// packages, then the re-assembly of the chosen set; a file that starts no set is refused.
TEST_F(MainFormTest, ContextMenuReassembleRebuildsASet) {
  const std::string bytes = RandomBytes(700 * KiB, 63);
  ASSERT_TRUE(SplitNewFile("movie.avi", bytes, false, 2));
  ASSERT_TRUE(DeleteFileA((data_ + "movie.avi").c_str()));
  std::vector<std::string> menu;
  for (const auto& item : form_->PopupMenu1.Items()) menu.push_back(item->Caption());
  EXPECT_EQ(menu, (std::vector<std::string>{"&Open file to split ...",
                                            "&Choose path to save parts to ...",
                                            "&Re-assemble parts ...", "-", "&Preferences ...",
                                            "&About ...", "E&xit"}));
  WriteBytes(data_ + "notes.txt", "no set");
  struct Case {
    std::string chosen;
    std::string message;
  } cases[] = {
      {data_ + "notes.txt", "\"notes.txt\" is not the first part, the checksum file or the "
                            "joiner package of a set of parts !!"},
      {data_ + "movie_.exe", "File fully re-assembled: " + data_ + "movie.avi !!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    rec_.Clear();
    rec_.openAnswers.push_back(c.chosen);
    form_->menu1_reassemble.Click();
    ASSERT_TRUE(PumpUntil([this] { return !form_->JobRunning(); }));
    ASSERT_EQ(rec_.calls.at(0).kind, TDialogRecorder::kOpenDialog);
    EXPECT_EQ(rec_.calls[0].text, " Re-assemble parts...");
    EXPECT_EQ(rec_.calls[0].filter,
              "Parts, checksum files and joiner packages (*.000, *.001, *.sfv, *_.exe)|"
              "*.000;*.001;*.sfv;*_.exe|All files (*.*)|*.*");
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_TRUE(rec_.Texts(TDialogRecorder::kMessageDlg).empty()) << "no question: it was asked for";
  }
  EXPECT_EQ(ReadOrEmpty(data_ + "movie.avi"), bytes);
  // The file dialog for the file to split keeps its form: no filter.
  rec_.Clear();
  form_->Button_OpenFileClick(&form_->Button_OpenFile);
  EXPECT_EQ(rec_.calls.at(0).filter, "");
  EXPECT_EQ(rec_.calls.at(0).fileName, "*.*");
}

// A file another program holds open (no sharing) is named as such: the source in the split's
// message, a part in the re-assembly's; nothing is left behind or changed.
TEST_F(MainFormTest, FileHeldByAnotherProgramIsExplained) {
  struct Hold {
    HANDLE h;
    explicit Hold(const std::string& path)
        : h(CreateFileW(WinPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Hold() {
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
  };
  const std::string held = "\" is open in another program; close it and try again";
  {
    SCOPED_TRACE("split");
    WriteBytes(data_ + "held.bin", RandomBytes(300 * KiB, 64));
    Start();
    ChooseFile(data_ + "held.bin");
    StepUp();
    rec_.Clear();
    bool ended = false;
    {
      Hold hold(data_ + "held.bin");
      ASSERT_NE(hold.h, INVALID_HANDLE_VALUE);
      ended = SplitAndWait();
    }
    ASSERT_TRUE(ended);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("\"" + data_ + "held.bin" + held), std::string::npos)
        << Messages()[0];
    EXPECT_EQ(NamesIn(data_), std::vector<std::string>{"held.bin"}) << "nothing left behind";
  }
  {
    SCOPED_TRACE("re-assembly");
    const std::string bytes = RandomBytes(700 * KiB, 65);
    EmptyData();
    ASSERT_TRUE(SplitNewFile("movie.avi", bytes, false, 2));
    ASSERT_TRUE(DeleteFileA((data_ + "movie.avi").c_str()));
    const std::vector<std::string> before = NamesIn(data_);
    rec_.Clear();
    rec_.openAnswers.push_back(data_ + "movie_.exe");
    {
      Hold hold(data_ + "movie.001");
      ASSERT_NE(hold.h, INVALID_HANDLE_VALUE);
      form_->menu1_reassemble.Click();
      ASSERT_TRUE(PumpUntil([this] { return !form_->JobRunning(); }));
    }
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("\"" + data_ + "movie.001" + held), std::string::npos)
        << Messages()[0];
    EXPECT_EQ(NamesIn(data_), before) << "nothing changed";
  }
}

}  // namespace
