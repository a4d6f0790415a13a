// The settings file under Wine: defaults of a first run, present-but-empty keys, integer and
// boolean texts, the stored part size and unit, a refused write, and the version text.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "splitter/base/Text.h"
#include "splitter/forms/Errors.h"
#include "splitter/ui/NumberFormat.h"
#include "splitter/ui/Settings.h"
#include "splitter/ui/SizeModel.h"

namespace {

// Exercises the settings reader and writer on real INI files and checks each result from two
// sides: the values a TIniFile returns and the bytes left on disk. The fixture gives each test its
// own folder and a path at which no file exists yet. A test then fills the file through TIniFile
// or, for exact bytes, through WriteWholeFile. Most writers sit in an inner block, so that the
// object is gone before a new one or ReadWholeFile looks at the result. The size tests add a
// TSizeModel on each side, as at closing and starting the window.
std::string FolderOf(const std::string& path) {
  // The backslash is kept, so a file name can be appended directly. Without any backslash, npos +
  // 1 wraps to 0 and the result is empty.
  return path.substr(0, path.find_last_of('\\') + 1);
}

// A folder of that name does not count as a file.
bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file's bytes; a UTF-16 LE file (with its byte-order mark) is given as UTF-8 text.
std::string ReadWholeFile(const std::string& path) {
  // Binary mode keeps each "\r\n" as stored, which the searches for whole lines rely on. A file
  // that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  // Files without the mark, including those shorter than two bytes, are returned byte for byte.
  if (bytes.compare(0, 2, "\xFF\xFE") != 0) return bytes;
  std::wstring wide;
  // Starts behind the mark and joins two bytes, low one first: B1 03 becomes 0xB1 | 0x03 << 8 =
  // 0x03B1, the Greek alpha. The shift binds tighter than the or. An odd last byte is left out.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    wide += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                 static_cast<unsigned char>(bytes[i + 1]) << 8);
  return Narrow(wide);
}

// Goes round TIniFile to put down exact bytes without a byte-order mark, as needed for empty
// values and single-byte files.
void WriteWholeFile(const std::string& path, const std::string& text) {
  // In text mode the "\r\n" in the literals would be written as "\r\r\n".
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A fresh folder under the temporary folder, removed with its settings file afterwards.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and process id keep tests apart even when several processes run at once.
    // GetTempPathA ends its result with a backslash, so none is added in front.
    folder_ = std::string(temp) + "velkan_settings_" + info->name() + "_" +
              std::to_string(GetCurrentProcessId()) + "\\";
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
    // Only the name is set here; the first-run test depends on the file not existing yet.
    path_ = folder_ + "Velkan.ini";
  }
  void TearDown() override {
    // The profile cache may still hold the file: flush it before removing.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
    DeleteFileA(path_.c_str());
    // Needed by the refused-write test, which puts a folder at this path. Elsewhere the call
    // simply fails, and the result is ignored.
    RemoveDirectoryA(path_.c_str());
    // Must come last, because RemoveDirectoryA removes only empty folders.
    RemoveDirectoryA(folder_.c_str());
  }

  std::string folder_;
  std::string path_;
};

TEST_F(SettingsTest, FirstRunReadsDefaultsAndTheFirstWriteCreatesTheFile) {
  const std::string programFolder = FolderOf(ProgramFileName());
  {
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString(ini::kDirectories, ini::kOpenPath, programFolder), programFolder);
    EXPECT_EQ(ini.ReadString(ini::kDirectories, ini::kSavePath, ini::kDefaultSavePath), "");
    EXPECT_EQ(ini.ReadString(ini::kDirectories, ini::kSaveSize, ini::kDefaultSaveSize), "0");
    EXPECT_EQ(ini.ReadInteger(ini::kPreferences, ini::kSaveUnit, ini::kDefaultSaveUnit), 2);
    for (const char* key : {ini::kSaveLastPath, ini::kSaveLastSize, ini::kOldBatchFile,
                            ini::kDonated}) {
      EXPECT_FALSE(ini.ReadBool(ini::kPreferences, key, false)) << key;
      EXPECT_TRUE(ini.ReadBool(ini::kPreferences, key, true)) << key;
    }
    EXPECT_EQ(ini.ReadString(ini::kPreferences, ini::kVersion, ini::kDefaultVersion), "0.0.0.0");
    EXPECT_FALSE(FileExists(path_)) << "reading created the file";

    ini.WriteString(ini::kPreferences, ini::kVersion, Trim(VersionText()));
    EXPECT_TRUE(FileExists(path_));
  }
  std::string text = ReadWholeFile(path_);
  EXPECT_NE(text.find("[Preferences]"), std::string::npos) << text;
  EXPECT_NE(text.find("Version=(v1.0.2.8)"), std::string::npos) << text;
}

// An empty value and a missing key differ for strings: the first gives "", the second the default.
// For integers and booleans both give the default, as an empty text is no number.
TEST_F(SettingsTest, PresentButEmptyKeys) {
  WriteWholeFile(path_,
                 "[Directories]\r\nOpenPath=\r\nSavePath=\r\nSaveSize=\r\n"
                 "[Preferences]\r\nSaveUnit=\r\nSaveLastPath=\r\nVersion=\r\n");
  TIniFile ini(path_);
  // Strings: empty, not the default.
  EXPECT_EQ(ini.ReadString(ini::kDirectories, ini::kOpenPath, "C:\\prog\\"), "");
  EXPECT_EQ(ini.ReadString(ini::kDirectories, ini::kSavePath, "default"), "");
  EXPECT_EQ(ini.ReadString(ini::kDirectories, ini::kSaveSize, ini::kDefaultSaveSize), "");
  EXPECT_EQ(ini.ReadString(ini::kPreferences, ini::kVersion, ini::kDefaultVersion), "");
  // Integers and booleans: an empty value reads as the default.
  EXPECT_EQ(ini.ReadInteger(ini::kPreferences, ini::kSaveUnit, 2), 2);
  EXPECT_TRUE(ini.ReadBool(ini::kPreferences, ini::kSaveLastPath, true));
  EXPECT_FALSE(ini.ReadBool(ini::kPreferences, ini::kSaveLastPath, false));
  // A key missing from an existing file gives the default.
  EXPECT_EQ(ini.ReadString(ini::kPreferences, ini::kDonated, "missing"), "missing");
}

TEST_F(SettingsTest, IntegerAndBooleanTexts) {
  const struct {
    const char* stored;
    bool isInteger;
    int value;
  } cases[] = {
      {"3", true, 3},     {"-1", true, -1},    {"$3", true, 3},     {"$1F", true, 31},
      {"0x4", true, 4},   {"0X10", true, 16},  {"0", true, 0},      {"3a", false, 0},
      {"abc", false, 0},  {"1.5", false, 0},   {"$", false, 0},     {"0x", false, 0},
      {"true", false, 0}, {"99999999999", false, 0},
  };
  TIniFile ini(path_);
  for (const auto& c : cases) {
    ini.WriteString(ini::kPreferences, ini::kSaveUnit, c.stored);
    ini.WriteString(ini::kPreferences, ini::kOldBatchFile, c.stored);
    if (c.isInteger) {
      // No integer row holds 2, so getting the default back would fail here.
      EXPECT_EQ(ini.ReadInteger(ini::kPreferences, ini::kSaveUnit, 2), c.value) << c.stored;
      // The default passed is the opposite of the expected answer: for "3" it is false and true
      // must come back, for "0" the reverse. Any non-zero number, -1 included, reads as true.
      EXPECT_EQ(ini.ReadBool(ini::kPreferences, ini::kOldBatchFile, c.value == 0), c.value != 0)
          << c.stored;
    } else {
      // Two different defaults show that the caller's value is returned, not some constant.
      EXPECT_EQ(ini.ReadInteger(ini::kPreferences, ini::kSaveUnit, 2), 2) << c.stored;
      EXPECT_EQ(ini.ReadInteger(ini::kPreferences, ini::kSaveUnit, -9), -9) << c.stored;
      EXPECT_TRUE(ini.ReadBool(ini::kPreferences, ini::kOldBatchFile, true)) << c.stored;
      EXPECT_FALSE(ini.ReadBool(ini::kPreferences, ini::kOldBatchFile, false)) << c.stored;
    }
  }
}

// RecoveryParts: 0 when missing; 0..4 as stored; anything else (out of range, no integer) as 0.
TEST_F(SettingsTest, RecoveryPartsReadAsZeroOutsideZeroToFour) {
  TIniFile ini(path_);
  // There is no file at this point, so this is the missing-key case.
  EXPECT_EQ(ReadRecoveryParts(ini), 0);
  // 65537 has 1 in its low byte and low word, so it would pass for a valid 1 if the number were
  // narrowed before the range check.
  const struct {
    const char* stored;
    int value;
  } cases[] = {
      {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3},  {"4", 4},    {"$4", 4},  {"5", 0},
      {"-1", 0}, {"255", 0}, {"65537", 0}, {"", 0}, {"two", 0}, {"1.5", 0},
  };
  for (const auto& c : cases) {
    ini.WriteString(ini::kPreferences, ini::kRecoveryParts, c.stored);
    EXPECT_EQ(ReadRecoveryParts(ini), c.value) << c.stored;
  }
}

TEST_F(SettingsTest, RecoveryPartsWrittenUnderPreferences) {
  // All values go to the same file in turn. 7 follows 4 on purpose: a writer that merely skipped
  // an invalid number would leave the 4 standing, whereas 0 is expected.
  for (int r : {3, 0, 4, 7, -2}) {
    {
      TIniFile ini(path_);
      WriteRecoveryParts(ini, r);
    }
    // The range is enforced on writing as well as on reading, so 7 and -2 reach the file as 0.
    const int stored = r >= 0 && r <= 4 ? r : 0;
    const std::string text = ReadWholeFile(path_);
    const size_t section = text.find("[Preferences]");
    // The line end is part of the search, so a longer number starting with the same digit does not
    // match.
    const size_t key = text.find("RecoveryParts=" + std::to_string(stored) + "\r\n");
    EXPECT_NE(section, std::string::npos) << text;
    EXPECT_NE(key, std::string::npos) << r << ": " << text;
    // In an INI file a key belongs to the header above it, hence the order matters.
    EXPECT_LT(section, key);
    TIniFile ini(path_);
    EXPECT_EQ(ReadRecoveryParts(ini), stored);
  }
}

TEST_F(SettingsTest, WrittenValuesReadBack) {
  // 2504 characters in all, longer than ReadString returns.
  const std::string longFolder = "C:\\" + std::string(2500, 'f') + "\\";
  {
    TIniFile ini(path_);
    ini.WriteInteger(ini::kPreferences, ini::kSaveUnit, 4);
    ini.WriteBool(ini::kPreferences, ini::kSaveLastPath, true);
    ini.WriteBool(ini::kPreferences, ini::kDonated, false);
    ini.WriteString(ini::kDirectories, ini::kSavePath, "(same path of file to split)");
    ini.WriteString(ini::kDirectories, ini::kOpenPath, longFolder);
  }
  std::string text = ReadWholeFile(path_);
  // Only the start is printed on failure, as the long folder would flood the message.
  EXPECT_NE(text.find("SaveUnit=4"), std::string::npos) << text.substr(0, 200);
  // Booleans are stored as the digits 1 and 0, not as words.
  EXPECT_NE(text.find("SaveLastPath=1"), std::string::npos);
  EXPECT_NE(text.find("Donated=0"), std::string::npos);

  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger(ini::kPreferences, ini::kSaveUnit, 2), 4);
  // The defaults here and in the next check are the opposite of what was stored, so only a real
  // read passes.
  EXPECT_TRUE(ini.ReadBool(ini::kPreferences, ini::kSaveLastPath, false));
  EXPECT_FALSE(ini.ReadBool(ini::kPreferences, ini::kDonated, true));
  EXPECT_EQ(ini.ReadString(ini::kDirectories, ini::kSavePath, ""),
            "(same path of file to split)");
  // The value comes back cut to its first 2047 characters without an error, here "C:\" and 2044
  // times f.
  EXPECT_EQ(ini.ReadString(ini::kDirectories, ini::kOpenPath, ""), longFolder.substr(0, 2047));
}

// Folders with any characters come back exactly from a new object (the file, not a cache), and the
// file the first write creates is UTF-16 LE with its byte-order mark.
TEST_F(SettingsTest, FoldersWithAnyCharactersAreStoredExactlyInAUtf16File) {
  // Some literals are split because a hex escape swallows every hex digit after it: "\x80bc" would
  // be one escape. The A-macron row guards against a best-fit conversion to a code page, which
  // could turn both folder names into "Abc". The long row goes past MAX_PATH.
  const struct {
    const char* what;
    std::string folder;
  } cases[] = {
      {"Greek",
       "C:"
       "\\\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC\\"},
      {"Chinese", "D:\\\xE6\x96\x87\xE4\xBB\xB6\\"},
      {"emoji (a surrogate pair)", "C:\\\xF0\x9F\x98\x80 clip\\"},
      {"accented Latin",
       "C:\\\xC4\x80"
       "bc caf\xC3\xA9\\"},
      {"A and A-macron side by side",
       "C:\\\xC4\x80"
       "bc\\Abc\\"},
      {"long", "C:\\" + std::string(300, 'd') + "\\\xCE\xB1\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The first round creates the file and later ones overwrite both keys in it, so the mark is
      // also checked after updates.
      TIniFile ini(path_);
      ini.WriteString(ini::kDirectories, ini::kSavePath, c.folder);
      ini.WriteString(ini::kDirectories, ini::kOpenPath, c.folder);
    }
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString(ini::kDirectories, ini::kSavePath, ""), c.folder);
    EXPECT_EQ(ini.ReadString(ini::kDirectories, ini::kOpenPath, ""), c.folder);
    std::ifstream in(path_, std::ios::binary);
    // Zeroed first, so a missing or too short file compares unequal to the mark.
    char mark[2] = {};
    in.read(mark, 2);
    EXPECT_EQ(std::string(mark, 2), "\xFF\xFE");
    EXPECT_NE(ReadWholeFile(path_).find(std::string("SavePath=") + c.folder), std::string::npos);
  }
}

// A settings file of an earlier version, in the ANSI code page, is read as it is; the first write
// makes it UTF-16 with all it held, so that a folder the code page cannot hold is kept too.
TEST_F(SettingsTest, SingleByteFileIsReadAndKeepsItsValuesWhenMadeUnicode) {
  // The byte E9 written below stands for é in Windows-1252; under another code page it could be a
  // different character and the expected text would be wrong.
  if (GetACP() != 1252)
    GTEST_SKIP() << "the stored bytes are Windows-1252; this system's ANSI code page is "
                 << GetACP();
  const std::string cafe = "C:\\caf\xC3\xA9\\";  // UTF-8; E9 in Windows-1252
  WriteWholeFile(path_,
                 "[Directories]\r\nOpenPath=C:\\caf\xE9\\\r\nSaveSize=1.38\r\n"
                 "[Preferences]\r\nSaveUnit=3\r\nDonated=1\r\n");
  {
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString(ini::kDirectories, ini::kOpenPath, ""), cafe);
    EXPECT_EQ(ini.ReadInteger(ini::kPreferences, ini::kSaveUnit, 2), 3);
  }
  // Reading alone must not convert the file. ReadWholeFile returns unmarked bytes unchanged, so
  // the plain "[D" shows that it is still single-byte.
  ASSERT_EQ(ReadWholeFile(path_).substr(0, 2), "[D") << "still the single-byte file";

  const std::string greek =
      "C:\\\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC\\";
  {
    TIniFile ini(path_);
    // This one write brings in letters that Windows-1252 lacks and so depends on the whole file
    // being converted, not just the new key.
    ini.WriteString(ini::kDirectories, ini::kSavePath, greek);
  }
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString(ini::kDirectories, ini::kSavePath, ""), greek);
  // The old byte E9 must have been decoded by the code page during the conversion; copied over
  // unconverted, it would not give this text.
  EXPECT_EQ(ini.ReadString(ini::kDirectories, ini::kOpenPath, ""), cafe);
  EXPECT_EQ(ini.ReadString(ini::kDirectories, ini::kSaveSize, ""), "1.38");
  EXPECT_EQ(ini.ReadInteger(ini::kPreferences, ini::kSaveUnit, 2), 3);
  EXPECT_TRUE(ini.ReadBool(ini::kPreferences, ini::kDonated, false));
  const std::string text = ReadWholeFile(path_);  // UTF-16 read as UTF-8
  EXPECT_NE(text.find("OpenPath=" + cafe), std::string::npos) << text;
  EXPECT_NE(text.find("SavePath=" + greek), std::string::npos) << text;
}

// What the window stores at close and applies at the next start: the part size keeps the unit
// it was written in.
TEST_F(SettingsTest, SaveSizeAndSaveUnitRoundTrip) {
  const struct {
    char separator;
    int unit;            // unit shown at close
    const char* stored;  // SaveSize in the file
    const char* shown;   // part-size box at the next start
  } cases[] = {
      {'.', 4, "0.63", "0.63"},  // 650 Mb shown in Gb
      {'.', 3, "650", "650"},
      {',', 4, "0,63", "0,63"},
      {'.', 1, "681574400", "681574400"},
  };
  for (const auto& c : cases) {
    {
      TSizeModel closing(c.separator);
      closing.SetFileSize(2LL * 1024 * 1024 * 1024);
      closing.FixedSize(TSizeModel::kSize650Mb);
      // UnitEntered receives the position held before the change and UnitChanged the new one, so
      // the two calls must stay in this order.
      closing.UnitEntered(closing.UnitPosition());
      closing.UnitChanged(c.unit);
      TIniFile ini(path_);
      ini.WriteString(ini::kDirectories, ini::kSaveSize, closing.SaveSizeText());
      ini.WriteInteger(ini::kPreferences, ini::kSaveUnit, closing.UnitPosition());
    }
    // The size is stored with the model's own separator, so the comma row puts "0,63" in the file.
    EXPECT_NE(ReadWholeFile(path_).find(std::string("SaveSize=") + c.stored), std::string::npos)
        << ReadWholeFile(path_);

    TIniFile ini(path_);
    // A new model that has been given no file size: the stored unit and text alone must restore
    // the display.
    TSizeModel starting(c.separator);
    EXPECT_TRUE(starting.ApplyStored(
        ini.ReadInteger(ini::kPreferences, ini::kSaveUnit, ini::kDefaultSaveUnit),
        ini.ReadString(ini::kDirectories, ini::kSaveSize, ini::kDefaultSaveSize)));
    EXPECT_EQ(starting.UnitPosition(), c.unit);
    EXPECT_STREQ(starting.UnitsText().c_str(), TSizeModel::UnitText(c.unit));
    EXPECT_EQ(starting.SizeFilesText(), c.shown);
  }
}

// "1,38" is not a number where the point is the separator. ApplyStored reports this with false,
// and the size stays 0 instead of becoming 1 or 138.
TEST_F(SettingsTest, StoredSizeUnderAnotherSeparatorIsIgnored) {
  {
    TIniFile ini(path_);
    ini.WriteString(ini::kDirectories, ini::kSaveSize, "1,38");
    ini.WriteInteger(ini::kPreferences, ini::kSaveUnit, 3);
  }
  TIniFile ini(path_);
  TSizeModel starting('.');
  EXPECT_FALSE(starting.ApplyStored(ini.ReadInteger(ini::kPreferences, ini::kSaveUnit, 2),
                                    ini.ReadString(ini::kDirectories, ini::kSaveSize, "0")));
  EXPECT_EQ(starting.UnitsText(), "Mb");
  EXPECT_EQ(starting.SizeFilesText(), "0");
  EXPECT_EQ(starting.SaveSizeText(), "0");
}

// As root, Wine writes read-only files anyway; a folder in the file's place refuses the write.
TEST_F(SettingsTest, RefusedWriteRaisesUnableToWrite) {
  ASSERT_TRUE(CreateDirectoryA(path_.c_str(), nullptr));
  TIniFile ini(path_);
  const std::string expected = "Unable to write to " + path_;
  // Caught by hand because the message is checked too; it has to name the full path.
  try {
    ini.WriteString(ini::kDirectories, ini::kSavePath, "C:\\parts\\");
    FAIL() << "the write was not refused";
  } catch (const EVelkanError& e) {
    EXPECT_EQ(e.what(), expected);
  }
  // The integer and boolean writers must report a refusal in the same way as the string writer.
  EXPECT_THROW(ini.WriteInteger(ini::kPreferences, ini::kSaveUnit, 3), EVelkanError);
  EXPECT_THROW(ini.WriteBool(ini::kPreferences, ini::kDonated, true), EVelkanError);
  // Reads still give the defaults.
  EXPECT_EQ(ini.ReadString(ini::kPreferences, ini::kVersion, ini::kDefaultVersion), "0.0.0.0");
  EXPECT_EQ(ini.ReadInteger(ini::kPreferences, ini::kSaveUnit, 2), 2);
}

TEST(VersionText, FromTheVersionResourceOfTheModule) {
  EXPECT_EQ(VersionText(), "   (v1.0.2.8)");
  EXPECT_EQ(VersionText(GetModuleHandleW(nullptr)), "   (v1.0.2.8)");
  // A program file without version information, mapped for its resources only.
  const std::wstring probe = Widen(FolderOf(ProgramFileName()) + NO_VERSION_EXE);
  HMODULE none = LoadLibraryExW(probe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(none, nullptr) << GetLastError();
  EXPECT_EQ(VersionText(none), "");
  FreeLibrary(none);
}

TEST(SettingsFileName, VelkanIniBesideTheProgram) {
  char module[MAX_PATH];
  // On success the returned length leaves out the closing null, so it can serve directly as the
  // string length below.
  DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
  ASSERT_GT(n, 0u);
  std::string self(module, n);
  // The expected path is built from the module name itself, not through ProgramFileName, which
  // keeps the check independent of that function.
  EXPECT_EQ(SettingsFileName(), self.substr(0, self.find_last_of('\\') + 1) + "Velkan.ini");
}

}  // namespace
