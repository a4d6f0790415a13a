// The base library's Windows side, under Wine: the system's messages in errors, the handle
// owners, WinPath and the full path with files beyond MAX_PATH and names outside any code page,
// and the conversion to a code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "splitter/base/Errors.h"
#include "splitter/base/FileSystem.h"
#include "splitter/base/Handles.h"
#include "splitter/base/Text.h"
#include "tests/common/files.h"

namespace {

// Whether h is still an open handle of this process.
bool IsOpen(HANDLE h) {
  DWORD flags = 0;
  // The call fails for a closed handle, so its success is the whole answer and the flags are
  // ignored. Ask before another handle is opened, because the system may reuse the value.
  return GetHandleInformation(h, &flags) != 0;
}

// An unnamed event gives a real kernel handle without a file to create or remove.
HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

TEST(Errors, CarryTheSystemsMessageAndCode) {
  const std::string message = SysErrorMessage(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(message.empty());
  // The system's own texts usually end in a full stop and a line break; both must be gone so that
  // the message can close a longer sentence.
  EXPECT_NE('.', message.back());
  EXPECT_NE('\n', message.back());
  // These words begin the fallback for codes without a text, so their absence shows that a real
  // message was found.
  EXPECT_EQ(std::string::npos, message.find("System error")) << message;

  try {
    RaiseOSError(ERROR_FILE_NOT_FOUND, "Cannot open file \"x\"");
    FAIL() << "nothing raised";
  } catch (const EOSError& e) {
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), e.Code());
    // The expected text is built from SysErrorMessage, which keeps the test independent of the
    // system's language.
    EXPECT_EQ("Cannot open file \"x\". " + message, std::string(e.what()));
  }

  // The code travels through the thread's last-error value, so no other system call may come
  // between this line and RaiseLastOSError.
  SetLastError(ERROR_ACCESS_DENIED);
  try {
    RaiseLastOSError("Cannot write");
    FAIL() << "nothing raised";
  } catch (const EVelkanError& e) {
    // The error is caught as the base type on purpose: the cast proves that it still carries the
    // system code.
    const EOSError* os = dynamic_cast<const EOSError*>(&e);
    ASSERT_NE(nullptr, os);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), os->Code());
    EXPECT_EQ("Cannot write. " + SysErrorMessage(ERROR_ACCESS_DENIED), std::string(e.what()));
  }
}

// Relies on 987654 being a number for which the system has no message.
TEST(Errors, ACodeWithoutTextIsNamedByNumber) {
  EXPECT_EQ("System error, code 987654", SysErrorMessage(987654));
}

TEST(Handles, ClosedWhenTheOwnerEndsAndNotWhenGivenUp) {
  HANDLE a = NewEvent();
  ASSERT_TRUE(IsOpen(a));
  { UniqueHandle owner(a); }
  // Checked before b is created, since the new event could be given the value of the closed handle
  // and make it look open.
  EXPECT_FALSE(IsOpen(a)) << "the owner did not close its handle";

  HANDLE b = NewEvent();
  {
    UniqueHandle owner(b);
    EXPECT_EQ(b, owner.Release());
    EXPECT_FALSE(owner.Valid());
  }
  EXPECT_TRUE(IsOpen(b)) << "a released handle was closed";
  // After Release no owner is left to close b, so the test does it.
  CloseHandle(b);
}

TEST(Handles, MoveHandsOverAndResetClosesTheOldOne) {
  HANDLE a = NewEvent();
  HANDLE b = NewEvent();
  {
    UniqueHandle first(a);
    UniqueHandle second(std::move(first));
    // The moved-from owner is inspected on purpose: if it still held a, two destructors would
    // close the same handle.
    EXPECT_FALSE(first.Valid());
    EXPECT_EQ(a, second.Get());
    UniqueHandle third(b);
    third = std::move(second);  // b is closed, a is owned by third
    EXPECT_FALSE(IsOpen(b));
    EXPECT_TRUE(IsOpen(a));
    // An explicit close reports its result and leaves the owner empty, so the destructor at the
    // end of the block has nothing left to close.
    EXPECT_TRUE(third.CloseChecked());
    EXPECT_FALSE(IsOpen(a));
    EXPECT_FALSE(third.Valid());
  }
}

// An owner given nothing and one given null, which CreateEventW returns on failure, both count as
// empty. Closing an empty owner reports success.
TEST(Handles, EmptyOwnersOfBothFailureValues) {
  UniqueHandle none;
  UniqueHandle null(nullptr);
  EXPECT_FALSE(none.Valid());
  EXPECT_FALSE(null.Valid());
  EXPECT_TRUE(none.CloseChecked());
}

// A search handle must be ended with FindClose, not CloseHandle, hence an owner type of its own.
TEST(Handles, FindHandleClosesItsSearch) {
  wchar_t windows[MAX_PATH];
  ASSERT_NE(0u, GetWindowsDirectoryW(windows, MAX_PATH));
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW((std::wstring(windows) + L"\\*").c_str(), &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  { FindHandle find(h); }
  // The listing has further entries after the first, so a search that was still open would return
  // one here.
  EXPECT_FALSE(FindNextFileW(h, &data)) << "the search is still open";
}

// A fresh folder under the temporary folder (UTF-8, without its final "\"), removed with its
// contents afterwards, long paths included.
class TempTree {
 public:
  std::string Dir() const { return folder_.Path().substr(0, folder_.Path().size() - 1); }

 private:
  testcommon::TempFolder folder_;
};

// Creates or overwrites the file. A short write counts as failure, and the handle is closed on
// return so that the file can be opened again at once.
bool CreateFileWith(const std::wstring& path, const std::string& bytes) {
  FileHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.Valid()) return false;
  DWORD done = 0;
  return WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
         done == bytes.size();
}

// One read of at most 256 bytes, enough for the short contents used here. A failure comes back as
// a marker text, which then shows up in the failed comparison.
std::string ReadWhole(const std::wstring& path) {
  FileHandle f(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f.Valid()) return "<cannot open>";
  char buffer[256];
  DWORD got = 0;
  if (!ReadFile(f.Get(), buffer, sizeof buffer, &got, nullptr)) return "<cannot read>";
  return std::string(buffer, got);
}

// Below the length limit the result is a plain widening: no prefix is added, a relative path stays
// relative and Greek letters are kept.
TEST(WinPath, ShortPathsPassUnchanged) {
  for (const std::string& p : {std::string("C:\\a\\b.txt"), std::string("relative\\x"),
                               std::string("\xCE\x95\xCE\xBB.bin")})
    EXPECT_EQ(Widen(p), WinPath(p)) << p;
}

TEST(WinPath, FolderAndFileBeyondMaxPathCanBeCreatedAndRead) {
  TempTree tree;
  // Nested folders of 60 characters until the file's path passes 300 characters.
  std::string folder = tree.Dir();
  const std::string level(60, 'd');
  // Each turn adds 61 characters: from a start of 40, five turns give 345. Each single name stays
  // well under the file system's limit, so only the total length is tested.
  while (folder.size() < 300) {
    folder += "\\" + level;
    ASSERT_TRUE(CreateDirectoryW(WinPath(folder).c_str(), nullptr))
        << folder.size() << ": " << GetLastError();
  }
  // The name mixes Greek, a Chinese character and an emoji, which takes two UTF-16 units.
  const std::string file =
      folder + "\\\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD \xE6\x96\x87 \xF0\x9F\x98\x80.bin";
  ASSERT_GT(file.size(), 300u);
  const std::wstring wide = WinPath(file);
  // Position 0 means that the path starts with the long-path prefix.
  EXPECT_EQ(0u, wide.find(L"\\\\?\\")) << Narrow(wide);
  ASSERT_TRUE(CreateFileWith(wide, "long and Unicode")) << GetLastError();
  EXPECT_EQ("long and Unicode", ReadWhole(WinPath(file)));

  // The name comes back exactly from the folder listing.
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW((WinPath(folder) + L"\\*.bin").c_str(), &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  FindHandle find(h);
  // This is the only .bin file in the folder, so the first match is the one; the + 1 skips the
  // separator.
  EXPECT_EQ(file.substr(folder.size() + 1), Narrow(data.cFileName));
}

TEST(WinPath, LongPathsAreMadeFullAndNormal) {
  TempTree tree;
  const std::string sub = tree.Dir() + "\\" + std::string(200, 's');
  ASSERT_TRUE(CreateDirectoryW(WinPath(sub).c_str(), nullptr)) << GetLastError();
  const std::string name = std::string(100, 'n') + ".txt";
  ASSERT_TRUE(CreateFileWith(WinPath(sub + "\\" + name), "normal"));

  // Forward slashes and "." / ".." parts, which the \\?\ form would take literally.
  std::string odd = sub + "/./" + std::string(200, 's').substr(0, 5) + "x\\..\\" + name;
  // The path must be long enough to take the long form, or the test would prove nothing. The
  // folder "sssssx" does not exist, so its ".." has to be resolved as text before the file is
  // opened.
  ASSERT_GE(odd.size(), kLongPathFrom);
  EXPECT_EQ("normal", ReadWhole(WinPath(odd)));

  // Relative to the current folder.
  wchar_t saved[MAX_PATH + 1];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, saved);
  // On success the length excludes the final null; a larger value would mean that the buffer was
  // too small.
  ASSERT_TRUE(n > 0 && n <= MAX_PATH);
  ASSERT_TRUE(SetCurrentDirectoryW(Widen(tree.Dir()).c_str()));
  const std::string relative = ".\\" + std::string(200, 's') + "\\" + name;
  // The relative path has 2 + 200 + 1 + 104 = 307 characters.
  ASSERT_GE(relative.size(), kLongPathFrom);
  const std::string read = ReadWhole(WinPath(relative));
  // The current folder belongs to the whole process and cannot be removed while in use, so it is
  // restored before the result is checked and the tree is deleted.
  SetCurrentDirectoryW(saved);
  EXPECT_EQ("normal", read);
}

TEST(FullPathName, MadeFullAndNormalAtAnyLength) {
  wchar_t current[MAX_PATH + 1];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, current);
  ASSERT_TRUE(n > 0 && n <= MAX_PATH);
  std::wstring here(current, n);
  // A drive root already ends in a backslash; other folders do not.
  if (here.back() != L'\\') here += L'\\';
  // This is 3 + 600 + 6 = 609 characters. No such file exists, so the cases test work on the text
  // of the path alone.
  const std::wstring deep = L"C:\\" + std::wstring(600, L'd') + L"\\x.bin";  // beyond MAX_PATH
  const struct {
    std::wstring path, full;
  } cases[] = {
      {L"C:\\a\\.\\b\\..\\c.txt", L"C:\\a\\c.txt"},
      {L"C:/a/b", L"C:\\a\\b"},
      {L"rel\\x.bin", here + L"rel\\x.bin"},
      {L"C:\\" + std::wstring(600, L'd') + L"\\y\\..\\x.bin", deep},
      {L"", L""},  // refused by the system
  };
  for (const auto& c : cases) EXPECT_EQ(Narrow(c.full), Narrow(FullPathName(c.path)));
}

TEST(ToCodePage, ExactFormsOnlyAndTheSameTextBack) {
  // Two Greek letters of two bytes each in UTF-8; page 1253 has a single byte for each, page 1252
  // has neither.
  const char kGreek[] = "\xCE\x95\xCE\xBB.bin";
  const struct {
    const char* what;
    std::string text;
    unsigned codePage;
    bool converted;
    std::string bytes;
  } cases[] = {
      {"ASCII", "movie.avi", 1252, true, "movie.avi"},
      {"e acute, Western", "caf\xC3\xA9", 1252, true, "caf\xE9"},
      {"e acute, DOS", "caf\xC3\xA9", 437, true, "caf\x82"},
      {"empty", "", 437, true, ""},
      {"Greek in a Western page", kGreek, 1252, false, "unchanged"},
      {"Greek in the Greek page", kGreek, 1253, true, "\xC5\xEB.bin"},
      {"A macron, whose closest form is A", "\xC4\x80", 1252, false, "unchanged"},
      {"an emoji", "\xF0\x9F\x98\x80", 1252, false, "unchanged"},
      {"a NUL inside", std::string("a\0b", 3), 1252, false, "unchanged"},
      {"not UTF-8", "caf\xE9", 1252, false, "unchanged"},
  };
  for (const auto& c : cases) {
    // Preset so that a refused conversion can be seen to leave the output argument alone.
    std::string bytes = "unchanged";
    EXPECT_EQ(c.converted, ToCodePage(c.text, c.codePage, bytes)) << c.what;
    EXPECT_EQ(c.bytes, bytes) << c.what;
  }
}

// ---- File-system helpers ----

TEST(FileSystem, SizesAndKindsOfPaths) {
  TempTree tree;
  const std::string dir = tree.Dir();
  ASSERT_TRUE(CreateFileWith(WinPath(dir + "\\five.bin"), "12345"));
  // An empty file must give 0, distinct from the -1 for a path that is no file.
  ASSERT_TRUE(CreateFileWith(WinPath(dir + "\\empty.bin"), ""));
  const std::string unicode = dir + "\\\xCE\x95\xCE\xBB \xE6\x96\x87 \xF0\x9F\x98\x80.bin";
  ASSERT_TRUE(CreateFileWith(WinPath(unicode), "1234567"));
  std::string deep = dir;
  while (deep.size() < 300) {
    deep += "\\" + std::string(50, 'x');
    ASSERT_TRUE(CreateDirectoryW(WinPath(deep).c_str(), nullptr));
  }
  ASSERT_TRUE(CreateFileWith(WinPath(deep + "\\deep.bin"), "123"));

  // Folders are tried with and without a final backslash. The wildcard rows must find nothing
  // although five.bin would match them, so a pattern is not taken for a file.
  const struct {
    std::string path;
    int64_t size;
    bool file, folder;
  } cases[] = {
      {dir + "\\five.bin", 5, true, false},
      {dir + "\\empty.bin", 0, true, false},
      {unicode, 7, true, false},
      {deep + "\\deep.bin", 3, true, false},
      {dir, -1, false, true},
      {dir + "\\", -1, false, true},
      {deep, -1, false, true},
      {deep + "\\", -1, false, true},
      {dir + "\\missing.bin", -1, false, false},
      {dir + "\\*.bin", -1, false, false},
      {dir + "\\fiv?.bin", -1, false, false},
      {"", -1, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.size, FileSizeOf(c.path)) << c.path;
    EXPECT_EQ(c.file, FileExists(c.path)) << c.path;
    EXPECT_EQ(c.folder, DirectoryExists(c.path)) << c.path;
  }
}

// The same folder under a second drive letter: DefineDosDevice where the system maps it for
// files (Windows), else the drive Wine maps to the host's root. Empty when neither exists.
std::string SecondPathOf(const std::string& folder, wchar_t& definedDrive) {
  // Stays 0 on the Wine route, which tells the caller that there is no drive definition to remove.
  definedDrive = 0;
  for (wchar_t drive = L'Q'; drive <= L'Y'; ++drive) {
    const wchar_t name[] = {drive, L':', 0};
    // Letters already in use are passed over, so an existing drive is not hidden by the new
    // definition.
    if (GetDriveTypeW((std::wstring(name) + L"\\").c_str()) != DRIVE_NO_ROOT_DIR) continue;
    if (!DefineDosDeviceW(0, name, Widen(folder).c_str())) break;
    const std::string mapped = Narrow(name);
    // The definition can succeed without files being reachable through it; it is then withdrawn
    // and the other route tried.
    if (DirectoryExists(mapped + "\\")) {
      definedDrive = drive;
      return mapped;
    }
    DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, name,
                     Widen(folder).c_str());
    break;
  }
  using UnixName = char*(__cdecl*)(const wchar_t*);
  // Wine's kernel32 exports this function and Windows' does not, so a null result ends the search
  // for a second path.
  const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName || !DirectoryExists("Z:\\")) return std::string();
  char* host = unixName(Widen(folder).c_str());
  if (!host) return std::string();
  // A host path such as /tmp/x becomes Z:/tmp/x here and Z:\tmp\x after the loop.
  std::string z = std::string("Z:") + host;
  HeapFree(GetProcessHeap(), 0, host);
  for (char& c : z)
    if (c == '/') c = '\\';
  return DirectoryExists(z) ? z : std::string();
}

TEST(FileSystem, SameFileByIdentityThroughDifferentPaths) {
  TempTree tree;
  const std::string dir = tree.Dir();
  const std::string file = dir + "\\A Long Name For The Source.bat";
  ASSERT_TRUE(CreateFileWith(WinPath(file), "same bytes"));
  // Equal contents in a different file: a comparison by bytes would wrongly call the two the same.
  ASSERT_TRUE(CreateFileWith(WinPath(dir + "\\other.bat"), "same bytes"));
  ASSERT_TRUE(CreateDirectoryW(WinPath(dir + "\\sub").c_str(), nullptr));

  wchar_t shortName[MAX_PATH];
  const DWORD n = GetShortPathNameW(WinPath(file).c_str(), shortName, MAX_PATH);
  ASSERT_TRUE(n > 0 && n < MAX_PATH);
  const std::string shortPath = Narrow(shortName);
  // Without a separate short name the case below would compare the path with itself, so the test
  // stops here.
  ASSERT_NE(file, shortPath);

  // Changes ASCII letters only, in the folder part as well as the name; the bytes of other UTF-8
  // characters stay as they are.
  std::string upper = file;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');

  // Missing names have no identity on disk to compare, yet two spellings of one path must still
  // match, whatever their case or ".." parts.
  const struct {
    const char* what;
    std::string a, b;
    bool same;
  } cases[] = {
      {"the same path", file, file, true},
      {"another case", file, upper, true},
      {"the short 8.3 name", file, shortPath, true},
      {"through a \"..\"", file, dir + "\\sub\\..\\A Long Name For The Source.bat", true},
      {"another file with the same bytes", file, dir + "\\other.bat", false},
      {"a missing name beside it", file, dir + "\\missing.bat", false},
      {"a missing name in two spellings", dir + "\\missing.bat", dir + "\\SUB\\..\\MISSING.BAT",
       true},
      {"two different missing names", dir + "\\missing.bat", dir + "\\gone.bat", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.same, SameFile(c.a, c.b)) << c.what << ": " << c.a << " / " << c.b;
    // The answer must not depend on the order of the arguments.
    EXPECT_EQ(c.same, SameFile(c.b, c.a)) << c.what << " (swapped)";
  }
}

TEST(FileSystem, SameFileThroughASecondDriveLetter) {
  TempTree tree;
  const std::string file = tree.Dir() + "\\movie.bat";
  ASSERT_TRUE(CreateFileWith(WinPath(file), "script"));
  wchar_t defined = 0;
  const std::string second = SecondPathOf(tree.Dir(), defined);
  if (second.empty()) GTEST_SKIP() << "no second drive letter maps this folder here";
  const std::string other = second + "\\movie.bat";
  // Shows that the second path really reaches the file before SameFile is asked about it.
  EXPECT_EQ("script", ReadWhole(WinPath(other))) << other;
  EXPECT_TRUE(SameFile(file, other)) << other;
  ASSERT_TRUE(CreateFileWith(WinPath(tree.Dir() + "\\movie.avi"), "source"));
  // A different file in the same folder, so sharing a folder through two drive letters is not
  // enough.
  EXPECT_FALSE(SameFile(tree.Dir() + "\\movie.avi", other));
  // The drive definition would outlast this test, so it is removed with the same letter and folder
  // it was made with.
  if (defined) {
    const wchar_t name[] = {defined, L':', 0};
    DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, name,
                     Widen(tree.Dir()).c_str());
  }
}

// Two names in one folder lead to one file, which a comparison of paths cannot discover.
TEST(FileSystem, AHardLinkIsTheSameFile) {
  TempTree tree;
  const std::string file = tree.Dir() + "\\movie.avi";
  ASSERT_TRUE(CreateFileWith(WinPath(file), "data"));
  const std::string link = tree.Dir() + "\\link.bat";
  // Not every volume supports hard links, so a refusal skips the test.
  if (!CreateHardLinkW(WinPath(link).c_str(), WinPath(file).c_str(), nullptr))
    GTEST_SKIP() << "hard links are not available here (" << GetLastError() << ")";
  EXPECT_TRUE(SameFile(file, link));
}

}  // namespace
