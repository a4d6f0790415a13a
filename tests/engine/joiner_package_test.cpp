#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crc32.h"
#include "part_set.h"
#include "package_format.h"
#include "splitter/base/Errors.h"
#include "splitter/base/Text.h"
#include "splitter/engine/FileIO.h"
#include "splitter/engine/JoinerPackage.h"
#include "tests/engine/engine_test_util.h"

namespace {

using namespace enginetest;

std::vector<char> StubOf(const std::string& bytes) {
  return std::vector<char>(bytes.begin(), bytes.end());
}

// Parts of one byte each with CRC 0: the record's values do not matter where these are used.
std::vector<PartCheck> Checks(int parts) { return std::vector<PartCheck>(parts, PartCheck{1, 0}); }

// The length of the integrity record (version 4, no recovery parts) of a package of that many
// parts.
size_t RecordSize(int parts) {
  return pkg::kRecordHeaderSize + parts * pkg::kRecordEntrySize + pkg::kRecoveryHeaderSize +
         pkg::kRecordTimeSize + pkg::kRecordFooterSize;
}

pkg::Trailer TrailerOf(const std::string& package) {
  // The trailer ends the file and has a fixed size, so it is found from the end without knowing
  // the stub or list length. The package must hold at least kTrailerSize bytes.
  return pkg::DecodeTrailer(
      reinterpret_cast<const pkg::u8*>(package.data() + package.size() - pkg::kTrailerSize));
}

// Sets the file's last-write time to the given local time.
void SetLocalWriteTime(const std::string& path, WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s) {
  SYSTEMTIME st = {};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  FILETIME local, utc;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &local));
  // SetFileTime takes UTC while the trailer's date is in local time, so the local value is
  // converted first.
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
  HANDLE f = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  ASSERT_TRUE(SetFileTime(f, nullptr, nullptr, &utc));
  CloseHandle(f);
}

// Packs a date as DOS does: years since 1980, month and day in the high 16 bits, hour, minute and
// halved second in the low 16. For 15 June 2021, 13:45:30, the halves are 0x52CF and 0x6DAF.
// Halving drops odd seconds, so the tests use even ones.
int32_t Dos(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s) {
  uint32_t date = ((y - 1980u) << 9) | (mo << 5) | d;
  uint32_t time = (h << 11) | (mi << 5) | (s / 2);
  return (int32_t)((date << 16) | time);
}

TEST(JoinerPackage, LayoutByteForByteForMovieInThreeParts) {
  TempFolder dir;
  const std::string stub = RandomBytes(1000, 21);
  std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, RandomBytes(2500, 22)));
  // Set after the contents, because writing them would move the time to the present.
  SetLocalWriteTime(src, 2021, 6, 15, 13, 45, 30);

  WriteJoinerPackage(src, dir.Path(), 3, StubOf(stub), Checks(3));

  const std::string package = ReadBytes(dir / "movie_.exe");
  const std::string list = "movie.avi|movie.000|movie.001|movie.002|";
  // The source name with its bar takes 10 characters and so does each of the three parts.
  ASSERT_EQ(40u, list.size());
  const size_t listAt = stub.size() + RecordSize(3);
  ASSERT_EQ(listAt + 40 + 12, package.size());  // S + R + L + 12
  EXPECT_TRUE(package.compare(0, stub.size(), stub) == 0) << "the stub is not copied unchanged";
  EXPECT_EQ(list, package.substr(listAt, 40));

  pkg::Trailer t = TrailerOf(package);
  EXPECT_EQ(Dos(2021, 6, 15, 13, 45, 30), t.date);
  EXPECT_EQ(GetFileAttributesA(src.c_str()), t.attributes);
  EXPECT_EQ((int32_t)listAt, t.listOffset);  // = S + R

  // The last 12 bytes in order: date, attributes, list offset, little-endian.
  const auto* end = reinterpret_cast<const unsigned char*>(package.data() + package.size() - 12);
  // Put together by hand so that the check does not lean on DecodeTrailer. The top byte is cast
  // before the shift, since 0x80 or more shifted left by 24 would not fit in an int.
  EXPECT_EQ((uint32_t)t.date, end[0] | end[1] << 8 | end[2] << 16 | (uint32_t)end[3] << 24);
  EXPECT_EQ(listAt & 0xFF, end[8]);
  EXPECT_EQ(listAt >> 8 & 0xFF, end[9]);
  EXPECT_EQ(0x00, end[10]);
  EXPECT_EQ(0x00, end[11]);
}

TEST(JoinerPackage, AttributesOfTheSourceAreStored) {
  TempFolder dir;
  std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, "x"));
  ASSERT_TRUE(SetFileAttributesA(src.c_str(), FILE_ATTRIBUTE_READONLY));
  DWORD attributes = GetFileAttributesA(src.c_str());
  ASSERT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
  WriteJoinerPackage(src, dir.Path(), 2, StubOf("STUB"), Checks(2));
  EXPECT_EQ(attributes, TrailerOf(ReadBytes(dir / "movie_.exe")).attributes);
  // Windows refuses to delete a read-only file, so the flag is dropped before the folder goes out
  // of scope.
  SetFileAttributesA(src.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(JoinerPackage, PathsLongerThan128CharactersKeepTheirTimeStamp) {
  TempFolder dir;
  std::string folder = dir / std::string(100, 'f');
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  std::string src = folder + "\\" + std::string(60, 'n') + ".avi";
  ASSERT_GT(src.size(), 128u);
  ASSERT_TRUE(WriteBytes(src, "data"));
  // A leap day and the day's last even second: the time half is 0xBF7D, whose top bit would spoil
  // the date half if it were sign-extended.
  SetLocalWriteTime(src, 2004, 2, 29, 23, 59, 58);
  WriteJoinerPackage(src, dir.Path(), 2, StubOf("STUB"), Checks(2));
  const std::string package = ReadBytes(dir.Path() + std::string(60, 'n') + "_.exe");
  ASSERT_FALSE(package.empty());
  EXPECT_EQ(Dos(2004, 2, 29, 23, 59, 58), TrailerOf(package).date);
}

TEST(JoinerPackage, UnreadableSourceStillGetsAPackageWithUnknownDateAndAttributes) {
  TempFolder dir;
  // The source does not exist. Its name still serves for the list, while date and attributes fall
  // back to all-ones values instead of raising an error.
  WriteJoinerPackage(dir / "gone.avi", dir.Path(), 2, StubOf("STUB"), Checks(2));
  const std::string package = ReadBytes(dir / "gone_.exe");
  ASSERT_EQ(4 + RecordSize(2) + 27 + 12, package.size());  // "gone.avi|gone.000|gone.001|"
  pkg::Trailer t = TrailerOf(package);
  EXPECT_EQ(-1, t.date);
  EXPECT_EQ(0xFFFFFFFFu, t.attributes);
  EXPECT_EQ((int32_t)(4 + RecordSize(2)), t.listOffset);
}

TEST(JoinerPackage, SecondSplitReplacesThePackageWhole) {
  TempFolder dir;
  std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, "data"));
  WriteJoinerPackage(src, dir.Path(), 200, StubOf(RandomBytes(5000, 23)), Checks(200));
  // 5000 stub bytes and 2010 list bytes already exceed 7000, so the second package is much shorter
  // than the first.
  ASSERT_GT(FileSize(dir / "movie_.exe"), 7000);
  const std::string stub = RandomBytes(300, 24);
  // If the file were not truncated, the first package's tail would stay, and its old trailer would
  // be the one found from the end.
  WriteJoinerPackage(src, dir.Path(), 2, StubOf(stub), Checks(2));
  const std::string package = ReadBytes(dir / "movie_.exe");
  const std::string list = "movie.avi|movie.000|movie.001|";
  const size_t listAt = stub.size() + RecordSize(2);
  ASSERT_EQ(listAt + list.size() + 12, package.size()) << "something of the old package survived";
  EXPECT_EQ(stub, package.substr(0, stub.size()));
  EXPECT_EQ(list, package.substr(listAt, list.size()));
  EXPECT_EQ((int32_t)listAt, TrailerOf(package).listOffset);
}

TEST(JoinerPackage, NamesFollowTheBaseOfTheSourceName) {
  TempFolder dir;
  ASSERT_TRUE(WriteBytes(dir / "README", "r"));
  ASSERT_TRUE(WriteBytes(dir / "a.tar.gz", "t"));
  WriteJoinerPackage(dir / "README", dir.Path(), 2, StubOf("S"), Checks(2));
  WriteJoinerPackage(dir / "a.tar.gz", dir.Path(), 2, StubOf("S"), Checks(2));
  // Only the last extension is cut, so a.tar.gz gives parts and a package named a.tar, while the
  // list's first entry keeps the full name. Both lists have 29 characters: 7 + 2 * 11 and 9 + 2 *
  // 10.
  const size_t listAt = 1 + RecordSize(2);
  EXPECT_EQ("README|README.000|README.001|", ReadBytes(dir / "README_.exe").substr(listAt, 29));
  EXPECT_EQ("a.tar.gz|a.tar.000|a.tar.001|", ReadBytes(dir / "a.tar_.exe").substr(listAt, 29));
}

TEST(JoinerPackage, FullDiskWhileWritingTheStubDeletesThePackage) {
  TempFolder dir;
  std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, "data"));
  ASSERT_TRUE(WriteBytes(dir / "movie_.exe", "older package"));
  // The limit falls inside the 200000-byte stub. The older package is gone afterwards too: a
  // failed write leaves no package, not the former one.
  FullDiskAfter full(70000);
  EXPECT_THROW(
      WriteJoinerPackage(src, dir.Path(), 3, StubOf(RandomBytes(200000, 25)), Checks(3)),
      EOSError);
  EXPECT_FALSE(Exists(dir / "movie_.exe"));
}

TEST(JoinerPackage, FullDiskWhileWritingTheListDeletesThePackage) {
  TempFolder dir;
  std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, "data"));
  const std::string stub = RandomBytes(1000, 26);
  // Leaves room for the stub, the record and the list's first 10 characters, "movie.avi|", so the
  // failure strikes inside the list.
  FullDiskAfter full(1000 + RecordSize(3) + 10);
  try {
    WriteJoinerPackage(src, dir.Path(), 3, StubOf(stub), Checks(3));
    ADD_FAILURE() << "no error raised";
  } catch (const EOSError& e) {
    EXPECT_EQ((DWORD)ERROR_DISK_FULL, e.Code());
    EXPECT_NE(std::string::npos, std::string(e.what()).find("movie_.exe")) << e.what();
  }
  EXPECT_FALSE(Exists(dir / "movie_.exe"));
}

TEST(JoinerPackage, PackageThatCannotBeCreatedRaisesAndTouchesNothing) {
  TempFolder dir;
  std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, "data"));
  // A folder of the package's name makes creating the file fail. Deleting the package, as after a
  // failed write, must not touch this folder.
  ASSERT_TRUE(CreateDirectoryA((dir / "movie_.exe").c_str(), nullptr));
  EXPECT_THROW(WriteJoinerPackage(src, dir.Path(), 3, StubOf("STUB"), Checks(3)), EOSError);
  DWORD a = GetFileAttributesA((dir / "movie_.exe").c_str());
  EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY));
}

TEST(JoinerPackage, StubComesFromTheProgramsResource) {
  // tests/engine/test_stub.bin, embedded in this test program as RCDATA "SPLITJOINER".
  static const char kGiven[] = "STUB-FOR-TESTS\x00\x01\x02\xff\xfeMZ-not-a-program\n";
  // The length is given because the text holds a zero byte, where a C-string constructor would
  // stop; the 1 taken off is the literal's own terminator.
  const std::string given(kGiven, sizeof kGiven - 1);
  const std::vector<char> stub = LoadJoinerStub();
  EXPECT_EQ(given, std::string(stub.begin(), stub.end()));

  TempFolder dir;
  std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, "data"));
  WriteJoinerPackage(src, dir.Path(), 3, stub, Checks(3));
  const std::string package = ReadBytes(dir / "movie_.exe");
  ASSERT_EQ(given.size() + RecordSize(3) + 40 + 12, package.size());
  EXPECT_EQ(given, package.substr(0, given.size()));
  EXPECT_EQ((int32_t)(given.size() + RecordSize(3)), TrailerOf(package).listOffset);
}

TEST(JoinerPackage, MissingStubResourceRaises) {
  // kernel32.dll is loaded in every Windows process and carries no stub resource, so the lookup is
  // what fails.
  EXPECT_THROW(engine::LoadJoinerStubFrom(GetModuleHandleA("kernel32.dll")), EVelkanError);
}

TEST(DosDateTime, UnreadableFileGivesMinusOne) {
  TempFolder dir;
  EXPECT_EQ(-1, engine::ReadDosDateTime(dir / "nothing"));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The integrity record, as the joiner reads it (joiner/Package.h)

TEST(JoinerPackage, RecordSitsBetweenStubAndListAndTheJoinerAcceptsIt) {
  TempFolder dir;
  std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, "data"));
  const std::string stub = RandomBytes(1000, 27);
  const std::vector<PartCheck> checks = {{100000, 0xCBF43926u}, {100000, 0x01020304u}, {7, 0}};

  WriteJoinerPackage(src, dir.Path(), 3, StubOf(stub), checks);

  const std::string package = ReadBytes(dir / "movie_.exe");
  const std::string list = "movie.avi|movie.000|movie.001|movie.002|";
  const size_t record = RecordSize(3);
  ASSERT_EQ(stub.size() + record + list.size() + 12, package.size());
  EXPECT_TRUE(package.compare(0, stub.size(), stub) == 0);
  pkg::Trailer t = TrailerOf(package);
  EXPECT_EQ((int32_t)(stub.size() + record), t.listOffset) << "the list offset points at the list";
  EXPECT_EQ(list, package.substr(t.listOffset, list.size()));

  const auto* bytes = reinterpret_cast<const pkg::u8*>(package.data());
  pkg::RecordFooter footer = {};
  ASSERT_EQ(pset::kRecordOk,
            pset::CheckRecordFooter(bytes + t.listOffset - pkg::kRecordFooterSize, record, 3,
                                     &footer));
  static crc32::Crc32 crc;
  crc.Init();
  pset::RecordInfo info;
  ASSERT_EQ(pset::kRecordOk,
            pset::CheckRecordBody(crc, bytes + stub.size(), footer, bytes + t.listOffset,
                                   (pkg::u32)(package.size() - t.listOffset), 3, &info));
  const pkg::RecordHeader header = info.header;
  EXPECT_EQ(pkg::kFlagUtf8List, header.flags) << "the list is UTF-8";
  EXPECT_EQ(200007u, header.originalSize);
  for (unsigned i = 0; i < 3; ++i) {
    pkg::RecordEntry e = pkg::DecodeRecordEntry(bytes + stub.size() + pkg::kRecordHeaderSize +
                                                i * pkg::kRecordEntrySize);
    EXPECT_EQ(checks[i].size, e.size) << i;
    EXPECT_EQ(checks[i].crc, e.crc) << i;
  }
  // Version 4: no recovery parts, and the source's last-write time in UTC, exactly.
  EXPECT_EQ(pkg::kRecordVersionTime, footer.version);
  EXPECT_EQ(0u, info.recoveryCount);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(WinPath(src).c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ((uint64_t)data.ftLastWriteTime.dwHighDateTime << 32 | data.ftLastWriteTime.dwLowDateTime,
            info.utcTime);
}

TEST(JoinerPackage, ChecksThatDoNotMatchThePartCountAreRefused) {
  TempFolder dir;
  std::string src = dir / "movie.avi";
  ASSERT_TRUE(WriteBytes(src, "data"));
  // Two checks for three parts would give a record that disagrees with the list.
  const std::vector<PartCheck> two = {{1, 0}, {2, 0}};
  EXPECT_THROW(WriteJoinerPackage(src, dir.Path(), 3, StubOf("STUB"), two), EVelkanError);
  EXPECT_FALSE(Exists(dir / "movie_.exe"));
}

TEST(JoinerPackage, ListLongerThanTheJoinerReadsIsRefused) {
  TempFolder dir;
  // Checks gets the same count as the split, because a mismatch raises EVelkanError too and would
  // hide the limit under test. At 205 bytes or more per part the list takes at least 69,700,000
  // bytes, above the 67,108,864 of 64 MiB.
  std::string src = dir / (std::string(200, 'n') + ".avi");
  ASSERT_TRUE(WriteBytes(src, "data"));
  // 200-character names: about 340,000 parts pass 64 MiB.
  EXPECT_THROW(WriteJoinerPackage(src, dir.Path(), 340000, StubOf("STUB"), Checks(340000)),
               EVelkanError);
  EXPECT_FALSE(Exists(dir / (std::string(200, 'n') + "_.exe")));
}
