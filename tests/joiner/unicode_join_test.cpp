// The joiner under Wine with names beyond the ANSI code page and paths beyond MAX_PATH: packages
// whose part list is UTF-8 (so marked in their integrity record) in folders with such names and
// in folders whose path passes 300 characters, and packages whose list is in the ANSI code page.
// Names and paths are UTF-8 here.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "package_format.h"
#include "splitter/base/Text.h"
#include "tests/joiner/joiner_harness.h"

namespace {

using namespace joiner_test;

const char kGreek[] = "\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac";  // Ελληνικά
const char kChinese[] = "\xe6\x96\x87\xe4\xbb\xb6";                                  // 文件
const char kEmoji[] = "\xf0\x9f\x98\x80";                                            // U+1F600
const char kCafe[] = "Caf\xc3\xa9 cr\xc3\xa8me";                                     // Café crème

const int32_t kDate = DosDate(2021, 3, 4, 5, 6, 8);
const FILETIME kDateTime = LocalToFileTime(2021, 3, 4, 5, 6, 8);

const std::string& Stub() {
  static const std::string stub = ReadBytes(HostPath(ORVIK_EXE));
  return stub;
}

bool MakeFolder(const std::string& path) {
  return CreateDirectoryW(WinPath(path).c_str(), nullptr) != FALSE;
}

// A split of target in the folder: its parts, and the package with the list stored as given
// (UTF-8 by default) and, unless recordFlags is kNoRecord, an integrity record with those flags.
const uint32_t kNoRecord = 0xFFFFFFFF;

struct Split {
  std::string original;
  std::vector<std::string> parts;  // names, UTF-8
};

Split WriteSplit(const std::string& folder, const std::string& target,
                 const std::vector<size_t>& sizes, const std::string& package,
                 uint32_t recordFlags = pkg::kFlagUtf8List, const std::string& storedList = "") {
  Split split;
  std::vector<std::string> contents;
  for (size_t i = 0; i < sizes.size(); ++i) {
    contents.push_back(RandomBytes(sizes[i], (uint32_t)(i + 21)));
    split.original += contents.back();
    split.parts.push_back(PartName(target, (int)i));
    WriteBytes(folder + split.parts.back(), contents.back());
  }
  std::string list = storedList.empty() ? PartList(target, (int)sizes.size()) : storedList;
  std::string record = recordFlags == kNoRecord ? "" : IntegrityRecord(contents, recordFlags);
  WriteBytes(folder + package,
             BuildPackage(Stub(), list, kDate, FILE_ATTRIBUTE_ARCHIVE, record));
  return split;
}

void ExpectJoined(const JoinRun& run, const std::string& folder, const std::string& target,
                  const Split& split, std::vector<std::string> names) {
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0u);
  if (HaveDisplay()) {
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text, "File fully re-assembled.");
  }
  names.push_back(target);
  EXPECT_EQ(NamesIn(folder), Sorted(names)) << "the exact name, and no temporary file";
  EXPECT_TRUE(ReadBytes(folder + target) == split.original) << "content differs";
  EXPECT_EQ(FileTimeDistance(LastWriteTime(folder + target), kDateTime), 0)
      << "the time stamp was not restored";
}

// ---------------------------------------------------------------------------------------------
// Names beyond the code page

struct NameCase {
  const char* what;
  std::string folder;  // below a scratch folder
  std::string target;
  std::vector<std::string> decoys;  // files that must stay as they are
};

TEST(UnicodeJoin, NamesBeyondTheCodePageAreRebuiltUnderTheirExactNames) {
  const NameCase cases[] = {
      {"Greek", kGreek, std::string(kGreek) + ".bin", {}},
      {"Chinese", kChinese, std::string(kChinese) + ".dat", {}},
      {"an emoji (a surrogate pair)", std::string(kEmoji) + " folder",
       std::string("smile ") + kEmoji + ".txt", {}},
      {"accented Latin", "Dossier \xc3\xa9t\xc3\xa9", std::string(kCafe) + ".avi", {}},
      {"all at once, as in the report",
       std::string(kGreek) + " " + kChinese + " " + kEmoji,
       std::string(kGreek) + " " + kChinese + " " + kEmoji + ".bin", {}},
      // A narrow conversion would take the "closest" characters and join the wrong files.
      {"beside files whose names differ only in a letter's accent", "mixed",
       "\xc4\x80" "bc.bin",  // Ābc.bin
       {"Abc.bin", "Abc.000", "Abc.001"}},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder outer;
    std::string folder = outer / c.folder + "\\";
    ASSERT_TRUE(MakeFolder(folder));
    for (const std::string& decoy : c.decoys) WriteBytes(folder + decoy, "decoy " + decoy);
    Split split = WriteSplit(folder, c.target, {61440 + 3, 100, 5000}, "p_.exe");
    std::vector<std::string> names = NamesIn(folder);

    JoinRun run = RunJoiner(folder + "p_.exe", folder);

    ExpectJoined(run, folder, c.target, split, names);
    for (const std::string& decoy : c.decoys) {
      EXPECT_EQ(ReadBytes(folder + decoy), "decoy " + decoy);
    }
  }
}

TEST(UnicodeJoin, MessagesNameThePartsByTheirRealNames) {
  const std::string target = std::string(kGreek) + " " + kEmoji + ".bin";
  const struct {
    const char* what;
    int part;
    bool remove;  // else one byte is changed
    std::string fragment;
  } cases[] = {
      {"a missing part", 1, true, "\" is not in the folder\r\n"},
      {"a damaged part", 0, false, "This part is damaged; copy it again:\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder outer;
    std::string folder = outer / kChinese + "\\";
    ASSERT_TRUE(MakeFolder(folder));
    Split split = WriteSplit(folder, target, {70000, 70000}, "p_.exe");
    std::string part = folder + split.parts[c.part];
    if (c.remove) {
      ASSERT_TRUE(DeleteFileW(WinPath(part).c_str()));
    } else {
      std::string bytes = ReadBytes(part);
      bytes[1234] ^= 0x20;
      WriteBytes(part, bytes);
    }
    WriteBytes(folder + target, "an older file");
    std::vector<std::string> names = NamesIn(folder);

    JoinRun run = RunJoiner(folder + "p_.exe", folder);

    // A missing part by its name and the folder searched; a damaged one by its path.
    ExpectRefused(run, {c.remove ? "The part \"" + split.parts[c.part] + c.fragment + folder
                                 : c.fragment + part});
    EXPECT_EQ(NamesIn(folder), names);
    EXPECT_EQ(ReadBytes(folder + target), "an older file");
  }
}

// A name the system takes for a device is refused in UTF-16 as in single bytes.
TEST(UnicodeJoin, DeviceNamesWithSuperscriptDigitsAreRefused) {
  const struct {
    const char* what;
    std::string list;
    std::vector<std::string> parts;  // their contents, for the record
  } cases[] = {
      {"a part COM with a superscript one", "movie.avi|movie.000|COM\xc2\xb9|", {"first", ""}},
      {"a target LPT with a superscript two and an extension", "lpt\xc2\xb2.avi|movie.000|",
       {"first"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    WriteBytes(folder / "movie.000", "first");
    WriteBytes(folder / "p_.exe", BuildPackage(Stub(), c.list, kDate, 0,
                                              IntegrityRecord(c.parts, pkg::kFlagUtf8List)));
    std::vector<std::string> names = folder.Names();

    JoinRun run = RunJoiner(folder / "p_.exe", folder.Path());

    ExpectRefused(run, {"which is a device, not a file"});
    EXPECT_EQ(folder.Names(), names);
  }
}

TEST(UnicodeJoin, ListMarkedUtf8ThatIsNotIsADamagedPackage) {
  TempFolder folder;
  // "movi\xe9.avi" is Latin-1, not UTF-8.
  Split split = WriteSplit(folder.Path(), "movie.avi", {100, 100}, "p_.exe", pkg::kFlagUtf8List,
                           "movi\xe9.avi|movie.000|movie.001|");
  std::vector<std::string> names = folder.Names();

  JoinRun run = RunJoiner(folder / "p_.exe", folder.Path());

  ExpectRefused(run, {"is damaged or incomplete: its part list is not in UTF-8"});
  EXPECT_EQ(folder.Names(), names);
}

// ---------------------------------------------------------------------------------------------
// Lists in the ANSI code page: packages without record, and with a record not marking UTF-8

TEST(UnicodeJoin, AnsiListsAreReadInTheAnsiCodePage) {
  const std::string target = std::string(kCafe) + ".txt";
  std::wstring wide = Widen(target);
  BOOL lost = FALSE;
  std::string ansi(wide.size() * 2 + 1, '\0');
  ansi.resize(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), (int)wide.size(),
                                  &ansi[0], (int)ansi.size(), nullptr, &lost));
  if (lost || ansi.empty()) {
    GTEST_SKIP() << "the ANSI code page " << GetACP() << " cannot hold " << target;
  }
  ASSERT_NE(ansi, target) << "the ANSI form must differ from UTF-8 for this test to mean much";
  for (uint32_t flags : {kNoRecord, 0u}) {
    SCOPED_TRACE(flags == kNoRecord ? "without record" : "with a record not marking UTF-8");
    TempFolder folder;
    Split split = WriteSplit(folder.Path(), target, {3000, 4000}, "p_.exe", flags,
                             PartList(ansi, 2));
    std::vector<std::string> names = folder.Names();

    JoinRun run = RunJoiner(folder / "p_.exe", folder.Path());

    ExpectJoined(run, folder.Path(), target, split, names);
  }
}

// ---------------------------------------------------------------------------------------------
// Paths beyond MAX_PATH
//
// The system starts no program from a path longer than MAX_PATH, nor in a current folder that
// long (Wine refuses both, and so does Windows unless long paths are enabled). The folders here
// are as long as a program can still be started from (about 240 characters), and the names in
// them take every part's path and the rebuilt file's past 300 characters.

// A folder below base of about 240 characters, ending in "\" and in a folder with a Greek name.
std::string DeepFolder(const std::string& base) {
  std::string folder = base;
  while (folder.size() < 200) {
    folder += std::string(std::min<size_t>(60, 200 - folder.size()) + 1, 'd') + "\\";
    if (!MakeFolder(folder)) return "";
  }
  folder += std::string(kGreek) + " " + std::string(20, 'g') + "\\";
  return MakeFolder(folder) ? folder : "";
}

// A name of 71 characters: Greek, Chinese and an emoji, repeated.
std::string LongName(const char* extension) {
  std::string unit = std::string(kGreek) + " " + kChinese + " " + kEmoji + " ";  // 14 characters
  return unit + unit + unit + unit + unit + "end" + extension;
}

TEST(UnicodeJoin, PathsPastThreeHundredCharactersBesideThePackage) {
  const struct {
    const char* what;
    bool removeSecondPart;
  } cases[] = {{"joined", false}, {"a missing part named with its long path", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder outer;
    std::string folder = DeepFolder(outer.Path());
    ASSERT_FALSE(folder.empty()) << "cannot create a deep folder";
    const std::string target = LongName(".bin");
    Split split = WriteSplit(folder, target, {61440 * 2, 10, 20000}, "p_.exe");
    ASSERT_GT(Widen(folder + split.parts[0]).size(), 300u);
    if (c.removeSecondPart) {
      WriteBytes(folder + target, "an older file");
      ASSERT_TRUE(DeleteFileW(WinPath(folder + split.parts[1]).c_str()));
    }
    std::vector<std::string> names = NamesIn(folder);
    TempFolder elsewhere;

    // Started from another folder (a shortcut): the parts beside it are joined there.
    JoinRun run = RunJoiner(folder + "p_.exe", elsewhere.Path());

    if (c.removeSecondPart) {
      ExpectRefused(run, {"The part \"" + split.parts[1] + "\" is not in the folder\r\n" + folder});
      EXPECT_EQ(NamesIn(folder), names);
      EXPECT_EQ(ReadBytes(folder + target), "an older file");
    } else {
      ExpectJoined(run, folder, target, split, names);
    }
    EXPECT_TRUE(elsewhere.Names().empty());
  }
}

TEST(UnicodeJoin, PathsPastThreeHundredCharactersInTheCurrentFolder) {
  TempFolder outer;
  std::string folder = DeepFolder(outer.Path());
  ASSERT_FALSE(folder.empty()) << "cannot create a deep folder";
  const std::string target = LongName(".dat");
  Split split = WriteSplit(folder, target, {5000, 6000, 7000}, "p_.exe");
  // The package elsewhere: its own folder holds none of the parts.
  TempFolder packageFolder;
  ASSERT_TRUE(MoveFileExW(WinPath(folder + "p_.exe").c_str(),
                          WinPath(packageFolder / "p_.exe").c_str(), MOVEFILE_COPY_ALLOWED));
  std::vector<std::string> names = NamesIn(folder);

  JoinRun run = RunJoiner(packageFolder / "p_.exe", folder);

  ExpectJoined(run, folder, target, split, names);
  EXPECT_EQ(packageFolder.Names(), std::vector<std::string>{"p_.exe"});
}

}  // namespace
