// Any file name, in folders of any length: the split job and both writers with names in Greek,
// Chinese with an emoji, accented Latin letters and ASCII, in folders whose paths pass 300
// characters, and the package's part list read back as the joiner reads it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "crc32.h"
#include "part_set.h"
#include "package_format.h"
#include "splitter/base/Errors.h"
#include "splitter/base/Text.h"
#include "splitter/engine/BatchScript.h"
#include "splitter/engine/JoinerPackage.h"
#include "splitter/engine/Paths.h"
#include "splitter/engine/SplitJob.h"
#include "tests/engine/engine_test_util.h"

namespace {

using namespace enginetest;

const struct {
  const char* what;
  const char* name;
} kNames[] = {
    {"Greek", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.bin"},
    {"Chinese with an emoji", "\xE6\x96\x87\xE4\xBB\xB6 \xF0\x9F\x98\x80.txt"},
    {"accented Latin", "caf\xC3\xA9 \xC3\xA0 la cr\xC3\xA8me.dat"},
    {"ASCII", "movie.avi"},
};

using testcommon::NamesIn;

// A folder under dir, named `first` and then nested 60-letter folders until its full path
// passes 300 characters (UTF-16 units, as the system counts). Ends in "\".
std::string DeepFolder(const TempFolder& dir, const std::string& first, char filler) {
  std::string path = dir / first;
  EXPECT_TRUE(MakeFolder(path));
  while (Widen(path).size() <= 300) EXPECT_TRUE(MakeFolder(path += "\\" + std::string(60, filler)));
  return path + "\\";
}

// What a joiner does with the package at `package`: finds its trailer, its integrity record and
// the part list (UTF-8 when the record says so), and writes the parts it lists, found in the
// package's folder, one after the other into `into` under the listed name. Returns that name;
// *utf8 tells whether the record marked the list as UTF-8.
std::string JoinAsListed(const std::string& package, const std::string& into, bool* utf8) {
  const std::string bytes = ReadBytes(package);
  if (bytes.size() < pkg::kTrailerSize) {
    ADD_FAILURE() << "no package";
    return std::string();
  }
  const auto* at = reinterpret_cast<const pkg::u8*>(bytes.data());
  const pkg::Trailer t = pkg::DecodeTrailer(at + bytes.size() - pkg::kTrailerSize);
  const size_t listEnd = bytes.size() - pkg::kTrailerSize;
  if (t.listOffset < static_cast<pkg::i32>(pkg::kRecordFooterSize) ||
      static_cast<size_t>(t.listOffset) > listEnd) {
    ADD_FAILURE() << "list offset " << t.listOffset;
    return std::string();
  }
  const std::string list = bytes.substr(t.listOffset, listEnd - t.listOffset);
  std::vector<std::string> names;
  for (size_t from = 0, bar; (bar = list.find(pkg::kListSeparator, from)) != std::string::npos;
       from = bar + 1)
    names.push_back(list.substr(from, bar - from));
  if (names.size() < 2) {
    ADD_FAILURE() << "list " << list;
    return std::string();
  }
  pkg::RecordFooter footer{};
  pset::RecordInfo info{};
  static crc32::Crc32 crc;
  crc.Init();
  const pkg::u32 parts = static_cast<pkg::u32>(names.size() - 1);
  // The record fills what lies between the stub (its footer's body length back) and the list.
  const pkg::u8* footerAt = at + t.listOffset - pkg::kRecordFooterSize;
  const pkg::u64 recordLength = pkg::GetLE32(footerAt) + pkg::kRecordFooterSize;
  EXPECT_EQ(pset::kRecordOk, pset::CheckRecordFooter(footerAt, recordLength, parts, &footer));
  EXPECT_EQ(pset::kRecordOk,
            pset::CheckRecordBody(crc, at + t.listOffset - recordLength, footer,
                                   at + t.listOffset,
                                   static_cast<pkg::u32>(bytes.size() - t.listOffset), parts,
                                   &info));
  const pkg::RecordHeader header = info.header;
  *utf8 = (header.flags & pkg::kFlagUtf8List) != 0;
  std::string joined;
  for (size_t i = 1; i < names.size(); ++i)
    joined += ReadBytes(ExtractFilePath(package) + names[i]);
  EXPECT_TRUE(WriteBytes(into + names[0], joined));
  return names[0];
}

TEST(AnyName, SplitPackagedAndRebuiltByteForByteInShortAndDeepFolders) {
  for (const auto& c : kNames) {
    for (bool deep : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (deep ? ", folders beyond 300 characters" : ""));
      const std::string name = c.name;
      TempFolder dir;
      // The source in a Greek folder, the parts in a Chinese one, the rebuilt file in a third.
      const std::string from = deep ? DeepFolder(dir, "\xCE\xB1\xCF\x80\xCF\x8C", 'f')
                                    : dir / "\xCE\xB1\xCF\x80\xCF\x8C\\";
      const std::string to = deep ? DeepFolder(dir, "\xE6\x96\x87\xE4\xBB\xB6", 't')
                                  : dir / "\xE6\x96\x87\xE4\xBB\xB6\\";
      const std::string rebuilt = dir / "rebuilt\\";
      if (!deep) {
        ASSERT_TRUE(MakeFolder(from) && MakeFolder(to));
      }
      ASSERT_TRUE(MakeFolder(rebuilt));
      const std::string data = RandomBytes(3500, static_cast<uint32_t>(name.size()) + deep);
      ASSERT_TRUE(WriteBytes(from + name, data));

      const std::atomic<bool> cancel{false};
      const TSplitResult result = TSplitJob({from + name, to, 1000, 3500}).Run(nullptr, cancel);
      ASSERT_TRUE(result.Done()) << result.errorText;
      ASSERT_EQ(4, result.PartCount());
      std::vector<PartCheck> checks;
      for (const TPartInfo& part : result.parts)
        checks.push_back({static_cast<uint64_t>(part.size), part.crc});
      WriteJoinerPackage(from + name, to, result.PartCount(), std::vector<char>(500, 'S'),
                         checks);
      WriteBatchScript(from + name, to, result.PartCount());

      // Every file under its exact name.
      std::vector<std::string> expected = {PartName(name, 0), PartName(name, 1),
                                           PartName(name, 2), PartName(name, 3),
                                           ExtractFileName(JoinerPackagePath(name, "")),
                                           ExtractFileName(BatchScriptPath(name, ""))};
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(expected, NamesIn(to));
      // The list holds the names in UTF-8, and the record says so.
      bool utf8 = false;
      EXPECT_EQ(name, JoinAsListed(JoinerPackagePath(name, to), rebuilt, &utf8));
      EXPECT_TRUE(utf8);
      EXPECT_EQ(std::vector<std::string>{name}, NamesIn(rebuilt));
      EXPECT_TRUE(ReadBytes(rebuilt + name) == data) << "not rebuilt byte for byte";
      // The package carries the source's attributes, read through its long path too.
      const std::string package = ReadBytes(JoinerPackagePath(name, to));
      EXPECT_EQ(GetFileAttributesW(WinPath(from + name).c_str()),
                pkg::GetLE32(reinterpret_cast<const pkg::u8*>(package.data()) + package.size() -
                             pkg::kAttributesFromEnd));
      // The script is the one this system's OEM code page gives for the name.
      std::string script;
      ASSERT_TRUE(BuildBatchScript(name, 4, ToOemCodePage, script));
      EXPECT_EQ(script, ReadBytes(BatchScriptPath(name, to)));
    }
  }
}

TEST(AnyName, AFolderTheSystemRefusesIsReportedWithItsPath) {
  // A folder name of 300 characters passes what any file system allows for one name.
  TempFolder dir;
  const std::string to = dir / (std::string(300, 'x') + "\\");
  const std::string name = kNames[0].name;
  ASSERT_TRUE(WriteBytes(dir / name, "data"));
  const std::atomic<bool> cancel{false};
  const TSplitResult result = TSplitJob({dir / name, to, 2, 4}).Run(nullptr, cancel);
  EXPECT_TRUE(result.failed);
  EXPECT_EQ(to + PartName(name, 0), result.failedPath);
  EXPECT_NE(std::string::npos, result.errorText.find("\"" + to + PartName(name, 0) + "\""))
      << result.errorText;
  EXPECT_EQ(std::vector<std::string>{name}, NamesIn(dir.Path()));
}

}  // namespace
