#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "splitter/ui/Dpi.h"
#include "splitter/ui/MainFormRules.h"
#include "splitter/engine/IntegrityRecord.h"
#include "package_format.h"
#include "splitter/engine/Paths.h"

namespace {

TEST(ShortenPath, KeepsUpTo49AndCutsLongerTo22PlusTail23) {
  const std::string s49(49, 'a');
  EXPECT_EQ(ShortenPath(s49), s49);
  EXPECT_EQ(ShortenPath(""), "");

  // 80 characters: characters 1..22, " ... ", characters 58..80.
  std::string s80;
  for (int i = 0; i < 80; ++i) s80 += static_cast<char>('!' + i);
  const std::string shown = ShortenPath(s80);
  EXPECT_EQ(shown, s80.substr(0, 22) + " ... " + s80.substr(57));
  EXPECT_EQ(shown.size(), 50u);

  const std::string s50 = "C:\\" + std::string(47, 'x');
  EXPECT_EQ(ShortenPath(s50), s50.substr(0, 22) + " ... " + s50.substr(27));
}

TEST(ShortenPath, CountsCharactersOfAnyScriptNotBytes) {
  // Characters of two, three and four bytes in UTF-8 (an emoji is a surrogate pair in UTF-16).
  for (const std::string ch : {"\xCE\xB1", "\xE6\x96\x87", "\xF0\x9F\x98\x80"}) {
    SCOPED_TRACE(ch);
    std::string s49;
    for (int i = 0; i < 49; ++i) s49 += ch;
    EXPECT_EQ(ShortenPath(s49), s49);
    // 80 characters: "C:\" and 77 of them; shown: "C:\" and 19 (22 in all), " ... ", the last 23.
    std::string s80 = "C:\\", head = "C:\\", tail;
    for (int i = 0; i < 77; ++i) s80 += ch;
    for (int i = 0; i < 19; ++i) head += ch;
    for (int i = 0; i < 23; ++i) tail += ch;
    EXPECT_EQ(ShortenPath(s80), head + " ... " + tail);
  }
}

TEST(SaveFolderFromChoice, SourceFolderGivesSameFolderTextOthersGetDelimiter) {
  struct Case {
    const char* returned;
    const char* source;
    std::string expected;
  } cases[] = {
      {"C:\\parts\\Select Directory", "C:\\data\\movie.avi", "C:\\parts\\"},
      {"C:\\data\\Select Directory", "C:\\data\\movie.avi", kSameFolderText},
      // Exact comparison, as the folder names are compared as typed.
      {"C:\\DATA\\Select Directory", "C:\\data\\movie.avi", "C:\\DATA\\"},
      {"C:\\Select Directory", "C:\\data\\movie.avi", "C:\\"},
      {"C:\\Select Directory", "C:\\movie.avi", kSameFolderText},
      {"D:\\x\\y\\Select Directory", "", "D:\\x\\y\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SaveFolderFromChoice(c.returned, c.source), c.expected) << c.returned;
  }
}

TEST(SplitEndedMessage, SaysWhatHappenedAndNamesWhatWasRemoved) {
  const std::string d = "C:\\d\\";
  const struct {
    const char* name;
    std::string failure;
    TSplitCleanup cleanup;
    std::string message;
  } cases[] = {
      {"failure, one part of its own",
       "Cannot create file \"C:\\d\\a.001\". Access denied",
       {{d + "a.000"}, {}, {}},
       "The split failed: Cannot create file \"C:\\d\\a.001\". Access denied.\r"
       "Removed: the part it had written (a.000). No re-assembler was written !!"},
      {"stopped, with the older set's remnants",
       "",
       {{d + "a.000", d + "a.001"}, {d + "a.002", d + "a.003"}, {}},
       "The split was stopped.\rRemoved: 2 parts it had written (a.000, a.001) and 2 parts left "
       "of the older set of this file (a.002, a.003). No re-assembler was written !!"},
      {"nothing written yet", "Out of memory.", {},
       "The split failed: Out of memory.\rNo part had been written. No re-assembler was "
       "written !!"},
      {"a part held by another program",
       "The file changed",
       {{d + "a.000"}, {}, {d + "a.001"}},
       "The split failed: The file changed.\rRemoved: the part it had written (a.000).\r"
       "Could not remove (another program may hold them): a.001. No re-assembler was "
       "written !!"},
      {"many parts: the first five named",
       "",
       {{d + "a.000", d + "a.001", d + "a.002", d + "a.003", d + "a.004", d + "a.005", d + "a.006"},
        {d + "a.007"},
        {}},
       "The split was stopped.\rRemoved: 7 parts it had written (a.000, a.001, a.002, a.003, "
       "a.004 and 2 more) and a part left of the older set of this file (a.007). No "
       "re-assembler was written !!"},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitEndedMessage(c.failure, c.cleanup), c.message) << c.name;
}

TEST(DosDateText, DateAndTimeOfThePackedForm) {
  // 2025-03-01 14:22:30: date (45 << 9 | 3 << 5 | 1), time (14 << 11 | 22 << 5 | 15).
  const int32_t packed = static_cast<int32_t>(((45u << 9 | 3u << 5 | 1u) << 16) |
                                              (14u << 11 | 22u << 5 | 15u));
  EXPECT_EQ(DosDateText(packed), "2025-03-01 14:22");
  EXPECT_EQ(DosDateText(-1), "");
}

TEST(ProgressPosition, WholePercentOfBytesWritten) {
  struct Case {
    int64_t total, left;
    int expected;
  } cases[] = {
      {2500, 2500, 0},
      {2500, 1500, 40},
      {2500, 500, 80},
      {2500, 0, 100},
      {3, 2, 33},
      {3, 1, 66},
      {1000, 999, 0},
      {1000, 1, 99},
      // Large files: no overflow of the 64-bit product.
      {int64_t(1) << 62, int64_t(1) << 61, 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressPosition(c.total, c.left), c.expected) << c.total << " " << c.left;
  }
}

TEST(WelcomePanelShown, NewVersionWithoutDonationOnly) {
  EXPECT_TRUE(WelcomePanelShown("(v1.0.2.8)", "0.0.0.0", false));
  EXPECT_TRUE(WelcomePanelShown("(v1.0.2.8)", "(v1.0.2.7)", false));
  EXPECT_FALSE(WelcomePanelShown("(v1.0.2.8)", "(v1.0.2.8)", false));
  EXPECT_FALSE(WelcomePanelShown("(v1.0.2.8)", "0.0.0.0", true));
}

TEST(CustomSizeKeyFilter, DigitsBackspace12AndOneDecimalSeparator) {
  for (char c = '0'; c <= '9'; ++c) EXPECT_TRUE(CustomSizeKeyPasses(c)) << c;
  EXPECT_TRUE(CustomSizeKeyPasses(8));
  EXPECT_TRUE(CustomSizeKeyPasses(12));
  for (char c : std::string(",-+ eE\t\r/:a")) EXPECT_FALSE(CustomSizeKeyPasses(c)) << int(c);
  // Characters whose low byte is a digit, backspace or 12 (U+0130, U+0131, U+0239, U+0108, U+010C)
  // and other scripts' digits are not taken as digits.
  for (wchar_t c : std::wstring(L"\x0130\x0131\x0239\x0108\x010C\xFF11\x0660\x012E"))
    EXPECT_FALSE(CustomSizeKeyPasses(c)) << int(c);
  struct Case {
    wchar_t key;
    const char* rest;  // the text the key leaves standing
    char separator;
    bool passes;
  } cases[] = {
      {'.', "4", '.', true},   {'.', "", '.', true},    {'.', "4.", '.', false},
      {'.', "4.5", '.', false}, {',', "4", ',', true},  {'.', "4", ',', true},
      {',', "4.", ',', false}, {'.', "4,", ',', false}, {',', "4", '.', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + " after '" + c.rest + "' with '" +
                 c.separator + "'");
    EXPECT_EQ(CustomSizeKeyPasses(c.key, c.rest, c.separator), c.passes);
  }
}

// The mail entry's parts fit a 25,000,000-byte mail once base64 (57 bytes to a 78-byte line)
// and 64 KiB of headers are added, and a part one line longer would not; the others are what
// their media hold.
TEST(FixedBytes, EachFigureIsItsMediumsCapacity) {
  std::map<std::string, int64_t> sizes;
  for (const TFixedBytes& f : kFixedBytes) sizes[f.caption] = f.bytes;
  EXPECT_EQ(sizes.at("CD 700 Mb"), 737280000);
  EXPECT_EQ(sizes.at("FAT32 (4 GB - 1 byte)"), 4294967295LL);
  EXPECT_EQ(sizes.at("DVD 4.7 GB"), 4700372992LL);
  EXPECT_EQ(sizes.at("DVD DL 8.5 GB"), 8543666176LL);
  EXPECT_EQ(sizes.at("BD 25 GB"), 25025314816LL);
  const int64_t mail = sizes.at("Mail attachment (25 MB)");
  auto sent = [](int64_t bytes) { return (bytes + 56) / 57 * 78 + 65536; };
  EXPECT_LE(sent(mail), 25000000);
  EXPECT_GT(sent(mail + 57), 25000000);
  EXPECT_EQ(mail % 57, 0) << "whole lines of base64";
}

// The most parts a package lists is what its part list holds, and no more.
TEST(MaxPartsInPackage, ThePartListFitsAndOneMoreWouldNot) {
  for (const std::string name : {std::string(200, 'n') + ".bin", std::string(2000, 'x')}) {
    SCOPED_TRACE(name.size());
    const int64_t most = MaxPartsInPackage(name);
    ASSERT_GT(most, 1000);
    EXPECT_LE(BuildPartList(name, static_cast<int>(most)).size(), pkg::kMaxListLength);
    EXPECT_GT(BuildPartList(name, static_cast<int>(most + 1)).size(), pkg::kMaxListLength);
  }
  EXPECT_GT(MaxPartsInPackage("a.bin"), 2000000);
}

TEST(EqualPartsRefusal, SaysWhyAndWhatCountsCan) {
  struct Case {
    int64_t total, parts, most;
    const char* text;  // empty: the parts can be had
  } cases[] = {
      {1000003, 7, 100000, ""},
      {1000003, 1, 100000, "Type a number of parts of at least 2 !!"},
      {10, 11, 100000, "A file of 10 bytes cannot be cut into 11 parts: at most one part per byte !!"},
      {1000003, 100001, 100000,
       "Too many parts: the joiner package lists at most 100000 parts of this file !!"},
      {10, 6, 100000,
       "A file of 10 bytes cannot be cut into 6 parts of one size (the last no larger): 5 or 10 "
       "parts can !!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts);
    EXPECT_EQ(EqualPartsRefusal(c.total, c.parts, c.most), c.text);
  }
}

// Every figure of the layout goes through one rounding: to the nearest pixel, halves away from
// zero, so that a font height (negative) scales as its size does and 96 DPI changes nothing.
TEST(Scale, RoundsEveryFigureTheSameWay) {
  const struct {
    int value, dpi, scaled;
  } cases[] = {{395, 96, 395},  {164, 96, 164},  {-11, 96, -11},  {395, 144, 593},
               {164, 144, 246}, {17, 144, 26},   {-11, 144, -17}, {11, 144, 17},
               {-9, 144, -14},  {395, 192, 790}, {-13, 192, -26}, {1, 120, 1},
               {3, 120, 4},     {0, 144, 0},     {-4, 144, -6},   {7, 168, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(c.dpi));
    EXPECT_EQ(Scale(c.value, c.dpi), c.scaled);
    EXPECT_EQ(Scale(-c.value, c.dpi), -c.scaled) << "symmetric";
  }
}

TEST(Scale, TheBitmapFaceGivesWayToItsScalableTwinAwayFrom96Dpi) {
  EXPECT_EQ(FaceForDpi("MS Sans Serif", 96), "MS Sans Serif");
  EXPECT_EQ(FaceForDpi("MS Sans Serif", 144), "Microsoft Sans Serif");
  EXPECT_EQ(FaceForDpi("Arial", 144), "Arial");
  EXPECT_EQ(FaceForDpi("Marlett", 192), "Marlett");
}

}  // namespace

namespace {

// A folder tree held as a table: files (with the recognised earlier outputs among them) and
// folders. Names compare as typed.
class FakeProbe : public ISplitProbe {
 public:
  std::set<std::string> folders;
  std::set<std::string> files;
  // Path -> parts, for the files that are recognised earlier outputs of the named source.
  std::map<std::string, std::pair<std::string, std::vector<std::string>>> ownOutputs;
  // Paths that name the same file as another path (e.g. through another folder spelling).
  std::map<std::string, std::string> aliases;
  bool lineFits = true;
  std::vector<std::string> asked;  // what was asked, in order

  bool DirectoryExists(const std::string& path) override {
    asked.push_back("folder " + path);
    return folders.count(path) > 0;
  }
  bool FileExists(const std::string& path) override { return files.count(Real(path)) > 0; }
  bool SameFile(const std::string& a, const std::string& b) override {
    asked.push_back("same " + a);
    return Real(a) == Real(b);
  }
  bool BatchLineFits(const std::string& fileName, int partCount, std::string& warning) override {
    asked.push_back("line " + fileName + " " + std::to_string(partCount));
    warning = lineFits ? "" : "too long";
    return lineFits;
  }
  // Path -> an earlier split of another file of the same name.
  std::map<std::string, TEarlierOutput> otherFileOutputs;
  // Path of a recognised package -> the recovery parts its record counts.
  std::map<std::string, std::vector<std::string>> ownRecovery;
  int maxNameLength = 255;

  TEarlierOutput EarlierPackage(const std::string& path, const std::string& sourcePath) override {
    return Earlier(path, ExtractFileName(sourcePath));
  }
  TEarlierOutput EarlierBatchScript(const std::string& path,
                                    const std::string& sourcePath) override {
    return Earlier(path, ExtractFileName(sourcePath));
  }
  TEarlierOutput EarlierChecksumFile(const std::string& path,
                                     const std::string& sourcePath) override {
    return Earlier(path, ExtractFileName(sourcePath));
  }
  int MaxNameLength(const std::string& folder) override {
    asked.push_back("name length " + folder);
    return maxNameLength;
  }

 private:
  std::string Real(const std::string& path) const {
    auto it = aliases.find(path);
    return it == aliases.end() ? path : it->second;
  }
  TEarlierOutput Earlier(const std::string& path, const std::string& sourceName) {
    auto other = otherFileOutputs.find(path);
    if (other != otherFileOutputs.end()) return other->second;
    TEarlierOutput earlier;
    auto it = ownOutputs.find(path);
    if (it == ownOutputs.end() || it->second.first != sourceName) return earlier;
    earlier.parts = it->second.second;
    earlier.ofThisFile = true;
    auto rec = ownRecovery.find(path);
    if (rec != ownRecovery.end()) earlier.recoveryParts = rec->second;
    return earlier;
  }
};

TEST(CheckSplit, ChecksInTheirOrderAndTheFirstFailureAnswers) {
  const std::string src = "C:\\data\\movie.avi";
  struct Case {
    const char* name;
    std::function<void(TSplitInputs&, FakeProbe&)> change;
    TSplitCheck::Outcome outcome;
    std::string text;
    std::string saveFolder;
  };
  const std::string tooMany = "Too many parts to split to: choose a larger size per part !!";
  const std::vector<Case> cases = {
      {"all well", [](TSplitInputs&, FakeProbe&) {}, TSplitCheck::kGo, "", "D:\\out\\"},
      {"no file chosen", [](TSplitInputs& in, FakeProbe&) { in.sourcePath = ""; },
       TSplitCheck::kMessage, "File does not exists !!", "D:\\out\\"},
      {"file gone (and nothing else right either)",
       [](TSplitInputs& in, FakeProbe& p) {
         in.fileSize = -1;
         in.partSize = 0;
         in.sameFolder = true;
         p.folders.clear();
       },
       TSplitCheck::kMessage, "File does not exists !!", "D:\\out\\"},
      {"same-folder text: beside the source",
       [](TSplitInputs& in, FakeProbe&) {
         in.sameFolder = true;
         in.saveFolder = kSameFolderText;
       },
       TSplitCheck::kGo, "", "C:\\data\\"},
      {"save folder missing (size missing too)",
       [](TSplitInputs& in, FakeProbe& p) {
         p.folders.erase("D:\\out\\");
         in.partSize = 0;
       },
       TSplitCheck::kMessage, "Save folder does not exists !!", "D:\\out\\"},
      {"source's folder missing keeps the folder taken from it",
       [](TSplitInputs& in, FakeProbe&) {
         in.sameFolder = true;
         in.sourcePath = "E:\\gone\\movie.avi";
       },
       TSplitCheck::kMessage, "Save folder does not exists !!", "E:\\gone\\"},
      {"no size (and one part)",
       [](TSplitInputs& in, FakeProbe&) {
         in.partSize = 0;
         in.partCount = 1;
       },
       TSplitCheck::kMessage, "Choose a size to split !!", "D:\\out\\"},
      {"negative size", [](TSplitInputs& in, FakeProbe&) { in.partSize = -0.5L; },
       TSplitCheck::kMessage, "Choose a size to split !!", "D:\\out\\"},
      {"one part", [](TSplitInputs& in, FakeProbe&) { in.partCount = 1; }, TSplitCheck::kMessage,
       "No parts to split to !!", "D:\\out\\"},
      {"no count", [](TSplitInputs& in, FakeProbe&) { in.partCount = 0; }, TSplitCheck::kMessage,
       "No parts to split to !!", "D:\\out\\"},
      {"more parts than a 32-bit count",
       [](TSplitInputs& in, FakeProbe&) { in.partCount = 2147483648LL; }, TSplitCheck::kMessage,
       tooMany, "D:\\out\\"},
      {"exactly the largest 32-bit count",
       [](TSplitInputs& in, FakeProbe&) { in.partCount = 2147483647LL; }, TSplitCheck::kGo, "",
       "D:\\out\\"},
      {"batch script would replace the source",
       [](TSplitInputs& in, FakeProbe& p) {
         in.batch = true;
         in.sourcePath = "C:\\data\\run.bat";
         in.sameFolder = true;
         p.lineFits = false;
       },
       TSplitCheck::kMessage,
       "The batch file would overwrite the file to split (it has the same "
       "name) !!\r"
       "Use the 'executable' re-assembly (preferences) or save the parts to "
       "another folder !!",
       "C:\\data\\"},
      {"batch line too long",
       [](TSplitInputs& in, FakeProbe& p) {
         in.batch = true;
         p.lineFits = false;
       },
       TSplitCheck::kWarning, "too long", "D:\\out\\"},
      {"line length not asked without the batch method",
       [](TSplitInputs&, FakeProbe& p) { p.lineFits = false; }, TSplitCheck::kGo, "", "D:\\out\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSplitInputs in;
    in.sourcePath = src;
    in.fileSize = 300000;
    in.saveFolder = "D:\\out\\";
    in.partSize = 128;
    in.partCount = 3;
    FakeProbe probe;
    probe.folders = {"C:\\data\\", "D:\\out\\"};
    probe.files = {src, "C:\\data\\run.bat"};
    c.change(in, probe);
    const TSplitCheck check = CheckSplit(in, probe);
    EXPECT_EQ(check.outcome, c.outcome);
    EXPECT_EQ(check.text, c.text);
    EXPECT_EQ(check.saveFolder, c.saveFolder);
  }
}

TEST(CheckSplit, AsksTheSystemOnlyWhatItsOrderReaches) {
  TSplitInputs in;
  in.sourcePath = "C:\\data\\a.bin";
  in.fileSize = -1;
  FakeProbe probe;
  CheckSplit(in, probe);
  EXPECT_TRUE(probe.asked.empty()) << "a missing file stops before any folder question";

  in.fileSize = 10;
  in.saveFolder = "D:\\out\\";
  in.partSize = 1;
  in.partCount = 10;
  in.batch = true;
  probe.folders = {"D:\\out\\"};
  CheckSplit(in, probe);
  EXPECT_EQ(probe.asked,
            (std::vector<std::string>{"folder D:\\out\\", "same D:\\out\\a.bat", "line a.bin 10"}));
}

TEST(SplitTargets, PartsAndBothReassemblersInTheSaveFolder) {
  const TSplitTargets exe = SplitTargets("C:\\data\\vol.7z.003", "D:\\out\\", 3, false);
  EXPECT_EQ(exe.parts, (std::vector<std::string>{"D:\\out\\vol.7z.000", "D:\\out\\vol.7z.001",
                                                 "D:\\out\\vol.7z.002"}));
  EXPECT_EQ(exe.reassembler, "D:\\out\\vol.7z_.exe");
  EXPECT_EQ(exe.otherReassembler, "D:\\out\\vol.7z.bat");
  const TSplitTargets bat = SplitTargets("C:\\data\\build.cpp", "C:\\data\\", 2, true);
  EXPECT_EQ(bat.parts, (std::vector<std::string>{"C:\\data\\build.000", "C:\\data\\build.001"}));
  EXPECT_EQ(bat.reassembler, "C:\\data\\build.bat");
  EXPECT_EQ(bat.otherReassembler, "C:\\data\\build_.exe");
}

TEST(PlanSplit, WhatIsReplacedSilentlyAskedAboutLeftAloneOrRefused) {
  using Names = std::vector<std::string>;
  const std::string d = "C:\\d\\";
  struct Case {
    const char* name;
    std::string source;
    int parts;
    bool batch;
    Names files;  // in the folder besides the source
    std::map<std::string, std::pair<std::string, Names>> own;
    std::string refusal;
    Names removeFirst;
    Names usersFiles;
    Names folders = {};  // in the folder
  };
  const std::vector<Case> cases = {
      {"empty folder", d + "movie.avi", 3, false, {}, {}, "", {}, {}},
      {"archive volumes named like the parts",
       d + "vol.7z.003",
       3,
       false,
       {d + "vol.7z.001", d + "vol.7z.002"},
       {},
       "",
       {},
       {d + "vol.7z.001", d + "vol.7z.002"}},
      {"the same file split again: its set is replaced silently",
       d + "movie.avi",
       3,
       false,
       {d + "movie.000", d + "movie.001", d + "movie.002", d + "movie_.exe"},
       {{d + "movie_.exe", {"movie.avi", {"movie.000", "movie.001", "movie.002"}}}},
       "",
       {d + "movie_.exe"},
       {}},
      {"more parts than the earlier set listed",
       d + "movie.avi",
       4,
       false,
       {d + "movie.000", d + "movie.001", d + "movie.002", d + "movie.003", d + "movie_.exe"},
       {{d + "movie_.exe", {"movie.avi", {"movie.000", "movie.001"}}}},
       "",
       {d + "movie_.exe"},
       {d + "movie.002", d + "movie.003"}},
      {"parts listed in another ASCII case",
       d + "movie.avi",
       2,
       false,
       {d + "movie.000", d + "movie.001", d + "movie_.exe"},
       {{d + "movie_.exe", {"movie.avi", {"MOVIE.000", "MOVIE.001"}}}},
       "",
       {d + "movie_.exe"},
       {}},
      {"earlier set made with the other method",
       d + "movie.avi",
       2,
       false,
       {d + "movie.000", d + "movie.001", d + "movie.bat"},
       {{d + "movie.bat", {"movie.avi", {"movie.000", "movie.001"}}}},
       "",
       {d + "movie.bat"},
       {}},
      {"a package of another file with the same base name is the user's",
       d + "movie.avi",
       2,
       false,
       {d + "movie.000", d + "movie_.exe"},
       {{d + "movie_.exe", {"movie.mkv", {"movie.000", "movie.001"}}}},
       "",
       {},
       {d + "movie.000", d + "movie_.exe"}},
      {"user's build.bat, program method: left alone",
       d + "build.cpp",
       2,
       false,
       {d + "build.bat"},
       {},
       "",
       {},
       {}},
      {"user's build.bat, batch method: asked",
       d + "build.cpp",
       2,
       true,
       {d + "build.bat"},
       {},
       "",
       {},
       {d + "build.bat"}},
      {"user's build_.exe, program method: asked",
       d + "build.cpp",
       2,
       false,
       {d + "build_.exe"},
       {},
       "",
       {},
       {d + "build_.exe"}},
      {"user's file named like the package, batch method: left alone",
       d + "build.cpp",
       2,
       true,
       {d + "build_.exe"},
       {},
       "",
       {},
       {}},
      {"source named like a part beside an earlier set",
       d + "x.001",
       3,
       false,
       {d + "x.000", d + "x.002", d + "x_.exe"},
       {{d + "x_.exe", {"x.bin", {"x.000", "x.001", "x.002"}}}},
       "The file to split has the name of one of its own parts (x.001): rename "
       "it, or save the "
       "parts to another folder !!",
       {},
       {}},
      {"source named like a later part",
       d + "x.005",
       6,
       true,
       {},
       {},
       "The file to split has the name of one of its own parts (x.005): rename "
       "it, or save the "
       "parts to another folder !!",
       {},
       {}},
      {"source named like a part but more parts are not reached",
       d + "x.005",
       5,
       false,
       {},
       {},
       "",
       {},
       {}},
      {"source with the other method's name is never removed",
       d + "run.bat",
       2,
       false,
       {d + "run_.exe"},
       {{d + "run.bat", {"run.bat", {"run.000", "run.001"}}},
        {d + "run_.exe", {"run.bat", {"run.000", "run.001"}}}},
       "",
       {d + "run_.exe"},
       {}},
      {"a folder named like a part refuses the split before anything is asked",
       d + "movie.avi",
       2,
       false,
       {d + "movie.000"},
       {},
       "A folder named \"movie.001\" is in the save folder, where the split must write a file "
       "of that name: rename or move it, or save the parts to another folder !!",
       {},
       {},
       {d + "movie.001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProbe probe;
    probe.files.insert(c.files.begin(), c.files.end());
    probe.files.insert(c.source);
    probe.folders = {d};
    probe.folders.insert(c.folders.begin(), c.folders.end());
    probe.ownOutputs = c.own;
    const TSplitPlan plan = PlanSplit(c.source, d, c.parts, c.batch, probe);
    EXPECT_EQ(plan.refusal, c.refusal);
    EXPECT_EQ(plan.removeFirst, c.removeFirst);
    EXPECT_EQ(plan.usersFiles, c.usersFiles);
    EXPECT_EQ(plan.targets.parts.size(), static_cast<size_t>(c.parts));
  }
}

TEST(PlanSplit, EveryNameItWritesIsCheckedBeforeAnythingElse) {
  const std::string d = "C:\\d\\";
  const std::string name255(255, 'a');  // parts get 259 characters, the package 260
  struct Case {
    const char* name;
    std::string source;
    bool batch;
    int maxNameLength;
    std::string folder;  // a folder in the save folder
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"a 255-character name: its parts' names are too long", d + name255, false, 255, "",
       "The name \"" + ShortenPath(name255 + ".000") +
           "\" is too long for the file system (259 characters, at most 255): rename the file to "
           "split to a shorter name !!"},
      {"a 255-character name whose parts fit but whose package does not",
       d + std::string(251, 'b') + ".txt", false, 255, "",
       "The name \"" + ShortenPath(std::string(251, 'b') + "_.exe") +
           "\" is too long for the file system (256 characters, at most 255): rename the file to "
           "split to a shorter name !!"},
      {"a file system of short names", d + "averylongname.bin", true, 12, "",
       "The name \"averylongname.000\" is too long for the file system (17 characters, at most "
       "12): rename the file to split to a shorter name !!"},
      {"a name Windows keeps for a device", d + "con.avi", false, 255, "",
       "The name \"con.000\" is reserved by Windows for a device and cannot be a file: rename "
       "the file to split !!"},
      {"a printer port too, whatever the case", d + "Lpt1.txt", true, 255, "",
       "The name \"Lpt1.000\" is reserved by Windows for a device and cannot be a file: rename "
       "the file to split !!"},
      {"a port numbered with a superscript, as the joiner knows it", d + "COM\xc2\xb9.avi", false,
       255, "",
       "The name \"COM\xc2\xb9.000\" is reserved by Windows for a device and cannot be a file: "
       "rename the file to split !!"},
      {"a name that only starts like a device is a file", d + "console.avi", false, 255, "", ""},
      {"a folder named like the package", d + "movie.avi", false, 255, d + "movie_.exe",
       "A folder named \"movie_.exe\" is in the save folder, where the split must write a file "
       "of that name: rename or move it, or save the parts to another folder !!"},
      {"a folder named like the script", d + "movie.avi", true, 255, d + "movie.bat",
       "A folder named \"movie.bat\" is in the save folder, where the split must write a file "
       "of that name: rename or move it, or save the parts to another folder !!"},
      {"a folder named like the other method's re-assembler is no matter", d + "movie.avi", true,
       255, d + "movie_.exe", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProbe probe;
    probe.files = {c.source, d + "movie.000", d + "averylongname.001"};  // users' files too
    probe.folders = {d};
    if (!c.folder.empty()) probe.folders.insert(c.folder);
    probe.maxNameLength = c.maxNameLength;
    const TSplitPlan plan = PlanSplit(c.source, d, 3, c.batch, probe);
    EXPECT_EQ(plan.refusal, c.refusal);
    if (!c.refusal.empty()) EXPECT_TRUE(plan.usersFiles.empty()) << "asked before refusing";
  }
}

TEST(PlanSplit, APathBeyondWhatWindowsTakesIsRefused) {
  std::string folder = "C:\\";
  while (folder.size() < 32760) folder += std::string(200, 'f') + "\\";
  FakeProbe probe;
  probe.files = {folder + "movie.avi"};
  const TSplitPlan plan = PlanSplit(folder + "movie.avi", folder, 2, false, probe);
  EXPECT_NE(plan.refusal.find("\"movie.000\" is too long for Windows"), std::string::npos)
      << plan.refusal;
}

TEST(PlanSplit, TheSetOfAnotherFileOfTheSameNameIsTheUsersAndTheQuestionSaysWhatItIs) {
  // movie_.exe and movie.000-002 were written for another movie.avi (an earlier version): its
  // record names another size and time.
  const std::string d = "C:\\d\\";
  FakeProbe probe;
  probe.folders = {d};
  probe.files = {d + "movie.avi", d + "movie.000", d + "movie.001", d + "movie.002",
                 d + "movie_.exe"};
  TEarlierOutput other;
  other.parts = {"movie.000", "movie.001", "movie.002"};
  other.originalSize = 1234567;
  other.dosDate = static_cast<int32_t>(((45u << 9 | 3u << 5 | 1u) << 16) | (14u << 11 | 22u << 5));
  probe.otherFileOutputs[d + "movie_.exe"] = other;
  const TSplitPlan plan = PlanSplit(d + "movie.avi", d, 2, false, probe);
  EXPECT_EQ(plan.refusal, "");
  EXPECT_TRUE(plan.removeFirst.empty()) << "another file's package is not Velkan's to remove";
  EXPECT_TRUE(plan.olderSetParts.empty());
  EXPECT_EQ(plan.usersFiles,
            (std::vector<std::string>{d + "movie.000", d + "movie.001", d + "movie_.exe"}));
  ASSERT_EQ(plan.otherSets.size(), 1u);
  EXPECT_EQ(ReplaceQuestion(plan.usersFiles, plan.otherSets, "movie.avi"),
            "These files are already in the save folder and will be replaced: movie.000, "
            "movie.001, movie_.exe. Among them is the split of another file named movie.avi "
            "(1,234,567 bytes, dated 2025-03-01 14:22), not of this one. Replace them ?");

  // Without a record the size is unknown; the date is still told.
  probe.otherFileOutputs[d + "movie_.exe"].originalSize = -1;
  const TSplitPlan noRecord = PlanSplit(d + "movie.avi", d, 2, false, probe);
  EXPECT_EQ(ReplaceQuestion(noRecord.usersFiles, noRecord.otherSets, "movie.avi"),
            "These files are already in the save folder and will be replaced: movie.000, "
            "movie.001, movie_.exe. Among them is the split of another file named movie.avi "
            "(dated 2025-03-01 14:22), not of this one. Replace them ?");
}

TEST(PlanSplit, TheOlderSetOfThisFileIsKnownPartByPartAndItsSurplusFound) {
  const std::string d = "C:\\d\\";
  FakeProbe probe;
  probe.folders = {d};
  probe.files = {d + "movie.avi", d + "movie.000", d + "movie.001", d + "movie.002",
                 d + "movie.004", d + "movie_.exe"};  // movie.003 is missing
  probe.ownOutputs[d + "movie_.exe"] = {
      "movie.avi", {"movie.000", "movie.001", "movie.002", "movie.003", "movie.004"}};
  const TSplitPlan plan = PlanSplit(d + "movie.avi", d, 2, false, probe);
  EXPECT_TRUE(plan.usersFiles.empty());
  EXPECT_EQ(plan.removeFirst, std::vector<std::string>{d + "movie_.exe"});
  EXPECT_EQ(plan.olderSetParts, (std::vector<std::string>{d + "movie.000", d + "movie.001",
                                                          d + "movie.002", d + "movie.004"}));
  EXPECT_EQ(NotAmong(plan.olderSetParts, plan.targets.parts),
            (std::vector<std::string>{d + "movie.002", d + "movie.004"}));
  // Names compare as Windows compares them (ASCII case aside).
  EXPECT_EQ(NotAmong({d + "MOVIE.001", d + "movie.007"}, plan.targets.parts),
            std::vector<std::string>{d + "movie.007"});
}

TEST(PlanSplit, RecoveryPartsAreNamedCheckedAndThoseOfTheOlderSetGoWhenNotWrittenAgain) {
  // The older split of this file wrote 3 parts and 3 recovery parts; a stray movie.rec4 is the
  // user's. Each case splits into 2 parts with r recovery parts.
  const std::string d = "C:\\d\\";
  using Paths = std::vector<std::string>;
  const struct {
    int r;
    Paths surplus;  // removed after the split
    Paths users;    // asked about first
  } cases[] = {
      {0, {d + "movie.002", d + "movie.rec1", d + "movie.rec2", d + "movie.rec3"}, {}},
      {1, {d + "movie.002", d + "movie.rec2", d + "movie.rec3"}, {}},
      {3, {d + "movie.002"}, {}},
      {4, {d + "movie.002"}, {d + "movie.rec4"}},
  };
  for (const auto& c : cases) {
    FakeProbe probe;
    probe.folders = {d};
    probe.files = {d + "movie.avi",  d + "movie.000",  d + "movie.001",  d + "movie.002",
                   d + "movie.rec1", d + "movie.rec2", d + "movie.rec3", d + "movie.rec4",
                   d + "movie_.exe"};
    probe.ownOutputs[d + "movie_.exe"] = {"movie.avi", {"movie.000", "movie.001", "movie.002"}};
    probe.ownRecovery[d + "movie_.exe"] = {"movie.rec1", "movie.rec2", "movie.rec3"};
    const TSplitPlan plan = PlanSplit(d + "movie.avi", d, 2, false, probe, false, c.r);
    ASSERT_EQ(plan.refusal, "") << c.r;
    EXPECT_EQ(plan.targets.recoveryParts.size(), static_cast<size_t>(c.r));
    if (c.r > 0) EXPECT_EQ(plan.targets.recoveryParts[0], d + "movie.rec1");
    Paths kept = plan.targets.parts;
    kept.insert(kept.end(), plan.targets.recoveryParts.begin(), plan.targets.recoveryParts.end());
    EXPECT_EQ(NotAmong(plan.olderSetParts, kept), c.surplus) << c.r;
    EXPECT_EQ(plan.usersFiles, c.users) << c.r;
  }

  // A recovery part's name is checked like a part's: the source under it, a folder under it.
  FakeProbe self;
  self.folders = {d};
  self.files = {d + "movie.rec1"};
  EXPECT_NE(PlanSplit(d + "movie.rec1", d, 2, false, self, false, 1).refusal.find("(movie.rec1)"),
            std::string::npos);
  EXPECT_EQ(PlanSplit(d + "movie.rec1", d, 2, false, self, false, 0).refusal, "");
  FakeProbe folder;
  folder.folders = {d, d + "movie.rec2"};
  folder.files = {d + "movie.avi"};
  EXPECT_NE(PlanSplit(d + "movie.avi", d, 2, false, folder, false, 2).refusal.find("movie.rec2"),
            std::string::npos);
  EXPECT_EQ(PlanSplit(d + "movie.avi", d, 2, false, folder, false, 1).refusal, "");
}

TEST(PartCountText, ShowsTheRecoveryPartsAfterThePartsAndNoneForABatchSplit) {
  const struct {
    const char* parts;
    int preference;
    bool batch;
    const char* text;
  } cases[] = {
      {"12", 0, false, "12"},      {"12", 1, false, "12 + 1"}, {"3", 4, false, "3 + 4"},
      {"12", 2, true, "12"},       {"0", 2, false, "0"},       {"", 2, false, ""},
      {"1,234", 3, false, "1,234 + 3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PartCountText(c.parts, RecoveryPartsWritten(c.preference, c.batch)), c.text)
        << c.parts << " " << c.preference << " " << c.batch;
}

// What the package can rebuild is counted by the recovery parts in the folder, which are named;
// with none there, the recorded ones are named and to be copied in first.
TEST(RepairHint, CountsAndNamesTheRecoveryPartsInTheFolder) {
  using Names = std::vector<std::string>;
  const struct {
    Names recorded, present;
    std::string hint;
  } cases[] = {
      {{}, {}, ""},
      {{"m.rec1", "m.rec2"},
       {"m.rec1", "m.rec2"},
       "The joiner package \"m_.exe\" can rebuild up to 2 missing or damaged parts from the "
       "recovery parts (m.rec1, m.rec2): start it in the parts' folder."},
      {{"m.rec1", "m.rec2", "m.rec3"},
       {"m.rec2"},
       "The joiner package \"m_.exe\" can rebuild up to 1 missing or damaged part from the "
       "recovery part (m.rec2): start it in the parts' folder."},
      {{"m.rec1"},
       {},
       "The joiner package \"m_.exe\" can rebuild up to 1 missing or damaged part from its "
       "recovery part (m.rec1), but it is not in the parts' folder: copy it there, then start "
       "the package in that folder."},
      {{"m.rec1", "m.rec2"},
       {},
       "The joiner package \"m_.exe\" can rebuild up to 2 missing or damaged parts from its "
       "recovery parts (m.rec1, m.rec2), but none of them is in the parts' folder: copy them "
       "there, then start the package in that folder."},
  };
  for (const auto& c : cases) EXPECT_EQ(RepairHint("m_.exe", c.recorded, c.present), c.hint);
}

TEST(PlanSplit, TheSourceIsFoundUnderAnotherSpellingOfItsPath) {
  // The save folder is the source's folder spelled another way (e.g. a second drive letter).
  FakeProbe probe;
  probe.files = {"C:\\d\\x.001", "C:\\d\\x.000"};
  probe.aliases = {{"S:\\x.001", "C:\\d\\x.001"}, {"S:\\x.000", "C:\\d\\x.000"}};
  const TSplitPlan plan = PlanSplit("C:\\d\\x.001", "S:\\", 2, false, probe);
  EXPECT_NE(plan.refusal.find("(x.001)"), std::string::npos) << plan.refusal;
}

TEST(PlanSplit, TheChecksumFileIsReplacedWhenThisFilesAskedAboutOtherwiseAndNeverTheSource) {
  using Names = std::vector<std::string>;
  const std::string d = "C:\\d\\";
  const Names parts = {"movie.000", "movie.001"};
  TEarlierOutput other;  // Velkan's checksum file of another movie.avi
  other.parts = parts;
  other.originalSize = 99;
  struct Case {
    const char* name;
    bool checksum;
    Names files;
    bool own;          // the .sfv is this file's own
    bool othersFile;   // the .sfv is Velkan's, of another file of the name
    Names removeFirst;
    Names usersFiles;
    Names olderSetParts;
  };
  const std::vector<Case> cases = {
      {"none there", true, {}, false, false, {}, {}, {}},
      {"this file's own: replaced silently, its parts this file's",
       true, {d + "movie.sfv", d + "movie.000", d + "movie.001"}, true, false,
       {d + "movie.sfv"}, {}, {d + "movie.000", d + "movie.001"}},
      {"the user's own list: asked about", true, {d + "movie.sfv"}, false, false, {},
       {d + "movie.sfv"}, {}},
      {"another file's: asked about", true, {d + "movie.sfv"}, false, true, {},
       {d + "movie.sfv"}, {}},
      {"not written: this file's own goes still", false, {d + "movie.sfv"}, true, false,
       {d + "movie.sfv"}, {}, {}},
      {"not written: the user's stays untouched", false, {d + "movie.sfv"}, false, false, {}, {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProbe probe;
    probe.folders = {d};
    probe.files = {d + "movie.avi"};
    probe.files.insert(c.files.begin(), c.files.end());
    if (c.own) probe.ownOutputs[d + "movie.sfv"] = {"movie.avi", parts};
    if (c.othersFile) probe.otherFileOutputs[d + "movie.sfv"] = other;
    const TSplitPlan plan = PlanSplit(d + "movie.avi", d, 2, false, probe, c.checksum);
    EXPECT_EQ(plan.refusal, "");
    EXPECT_EQ(plan.removeFirst, c.removeFirst);
    EXPECT_EQ(plan.usersFiles, c.usersFiles);
    EXPECT_EQ(plan.olderSetParts, c.olderSetParts);
    EXPECT_EQ(plan.otherSets.size(), c.othersFile ? 1u : 0u);
  }
  // A package and a checksum file of this file name the same parts: each counted once.
  FakeProbe probe;
  probe.folders = {d};
  probe.files = {d + "movie.avi", d + "movie.sfv", d + "movie_.exe", d + "movie.000",
                 d + "movie.001"};
  probe.ownOutputs[d + "movie.sfv"] = {"movie.avi", parts};
  probe.ownOutputs[d + "movie_.exe"] = {"movie.avi", parts};
  const TSplitPlan both = PlanSplit(d + "movie.avi", d, 2, false, probe, true);
  EXPECT_EQ(both.removeFirst, (Names{d + "movie_.exe", d + "movie.sfv"}));
  EXPECT_EQ(both.olderSetParts, (Names{d + "movie.000", d + "movie.001"}));
  // The source named as its own checksum file, and a checksum-file name the system refuses.
  FakeProbe self;
  self.folders = {d};
  self.files = {d + "list.sfv"};
  EXPECT_NE(PlanSplit(d + "list.sfv", d, 2, false, self, true).refusal.find("checksum file"),
            std::string::npos);
  EXPECT_EQ(PlanSplit(d + "list.sfv", d, 2, false, self, false).refusal, "");
  FakeProbe folder;
  folder.folders = {d, d + "movie.sfv"};
  folder.files = {d + "movie.avi"};
  EXPECT_NE(PlanSplit(d + "movie.avi", d, 2, false, folder, true).refusal.find("movie.sfv"),
            std::string::npos);
}

TEST(ReplaceQuestion, NamesTheFirstFiveAndCountsTheRest) {
  const std::string d = "C:\\d\\";
  struct Case {
    std::vector<std::string> paths;
    std::string expected;
  } cases[] = {
      {{d + "vol.7z.001", d + "vol.7z.002"},
       "These files are already in the save folder and will be replaced: "
       "vol.7z.001, "
       "vol.7z.002. Replace them ?"},
      {{d + "build.bat"},
       "This file is already in the save folder and will be replaced: "
       "build.bat. Replace it ?"},
      {{d + "a.000", d + "a.001", d + "a.002", d + "a.003", d + "a.004"},
       "These files are already in the save folder and will be replaced: "
       "a.000, a.001, a.002, "
       "a.003, a.004. Replace them ?"},
      {{d + "a.000", d + "a.001", d + "a.002", d + "a.003", d + "a.004", d + "a.005", d + "a_.exe"},
       "These files are already in the save folder and will be replaced: "
       "a.000, a.001, a.002, "
       "a.003, a.004 and 2 more. Replace them ?"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceQuestion(c.paths), c.expected);
}

TEST(NormalizeSaveFolder, AFolderAlwaysEndsInItsDelimiter) {
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"C:\\data\\out", "C:\\data\\out\\"},
      {"C:\\data\\out\\", "C:\\data\\out\\"},
      {"C:\\", "C:\\"},
      {"\\\\server\\share", "\\\\server\\share\\"},
      {"", ""},
      {"(same path of file to split)", kSameFolderText},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeSaveFolder(c.in), c.out) << c.in;
}

// ---- A job in view ----

TEST(ReadableSize, ThreeFiguresNeverLargerThanTheSize) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {1023, "1023 bytes"},
      {1024, "1.00 Kb"},
      {1536, "1.50 Kb"},
      {999 * 1024 + 1023, "999 Kb"},  // not rounded up to 1000
      {1000 * 1024, "0.97 Mb"},
      {30 * 1024 * 1024, "30.0 Mb"},
      {int64_t{4} << 30, "4.00 Gb"},
      {(int64_t{4} << 30) - 1, "3.99 Gb"},
      {int64_t{230} << 20, "230 Mb"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadableSize(c.first), c.second) << c.first;
}

TEST(DurationText, SecondsMinutesHours) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 s"}, {59, "59 s"}, {60, "1 min 00 s"}, {125, "2 min 05 s"},
      {3599, "59 min 59 s"}, {3600, "1 h 00 min"}, {4020, "1 h 07 min"}, {-5, "0 s"}};
  for (const auto& c : cases) EXPECT_EQ(DurationText(c.first), c.second) << c.first;
}

TEST(JobLineText, PercentFileSpeedAndTimeLeftOnceItCanBeEstimated) {
  const int64_t MiB = 1 << 20;
  struct Case {
    const char* name;
    TJobView view;
    std::string line;
  } cases[] = {
      {"before anything is written", {1000 * MiB, 0, false, false, 0, 0, 0, false}, "0 %"},
      {"first part, under two seconds: no time left yet",
       {4096 * MiB, 20 * MiB, false, false, 0, 205, 1000, false},
       "0 %   part 1 of 205   20.0 Mb/s"},
      {"after two seconds the time left",
       {4096 * MiB, 1516 * MiB, false, false, 75, 205, 60000, false},
       "37 %   part 76 of 205   25.2 Mb/s   1 min 43 s left"},
      {"a recovery part",
       {300 * MiB, 290 * MiB, true, false, 0, 2, 10000, false},
       "96 %   recovery part 1 of 2   29.0 Mb/s   1 s left"},
      {"paused: no speed, no time",
       {4096 * MiB, 1516 * MiB, false, false, 75, 205, 60000, true},
       "37 %   part 76 of 205   paused"},
      {"finishing the set", {100 * MiB, 100 * MiB, false, true, 0, 0, 5000, false},
       "100 %   finishing   20.0 Mb/s"},
  };
  for (const Case& c : cases) EXPECT_EQ(JobLineText(c.view), c.line) << c.name;
  EXPECT_EQ(JobTitle(37, "Velkan"), "37 % - Velkan");
}

TEST(SplitSummaryText, WhatWasWrittenAndWhere) {
  struct Case {
    int parts;
    int recovery;
    std::string reassembler, sfv, line;
  } cases[] = {
      {12, 2, "D:\\Backup\\movie_.exe", "D:\\Backup\\movie.sfv",
       "12 parts of 100 Mb + 2 recovery parts, movie_.exe and movie.sfv in D:\\Backup\\"},
      {1, 1, "D:\\Backup\\movie_.exe", "", "1 part of 100 Mb + 1 recovery part, movie_.exe in D:\\Backup\\"},
      {3, 0, "D:\\Backup\\movie.bat", "D:\\Backup\\movie.sfv",
       "3 parts of 100 Mb, movie.bat and movie.sfv in D:\\Backup\\"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitSummaryText(c.parts, "100 Mb", c.recovery, c.reassembler, c.sfv, "D:\\Backup\\"),
              c.line);
  // A long folder is shortened as the boxes show it.
  const std::string folder = "C:\\Users\\someone\\Documents\\a rather long folder name\\backups\\2025\\";
  EXPECT_EQ(SplitSummaryText(2, "1.44 Mb", 0, "", "", folder), "2 parts of 1.44 Mb in " + ShortenPath(folder));
}

TEST(SpaceNeeded, FilesInWholeClustersLessWhatTheyReplace) {
  struct Case {
    const char* name;
    std::vector<TSpaceItem> items;
    int64_t cluster;
    int64_t needed;
  } cases[] = {
      {"no rounding", {{1000, -1}, {500, -1}}, 0, 1500},
      {"each file rounded up", {{1000, -1}, {500, -1}, {4096, -1}}, 4096, 3 * 4096},
      {"an empty file takes no cluster", {{0, -1}}, 4096, 0},
      {"replaced files free their clusters", {{10000, 9000}, {10000, -1}}, 4096, 3 * 4096},
      {"more freed than written: nothing needed", {{100, 100000}}, 4096, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SpaceNeeded(c.items, c.cluster), c.needed) << c.name;
}

TEST(SpaceRefusal, NamesTheFolderTheNeededAndTheFreeSizes) {
  EXPECT_EQ(SpaceRefusal("the split", "E:\\", 50 << 20, 50 << 20), "");
  EXPECT_EQ(SpaceRefusal("the split", "E:\\", 50 << 20, 20 << 20),
            "There is not enough free space in \"E:\\\": the split needs 50.0 Mb, the volume "
            "has 20.0 Mb free. Nothing was written !!");
}

}  // namespace
