// The joiner's reading rules for its own package: where the part list lies, and which lists are
// refused. Pure code, run natively under sanitizers and in the Windows build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "joiner/Path.h"
#include "joiner/Text.h"
#include "package_format.h"
#include "part_set.h"
#include "tests/common/tables.h"

namespace {

using pset::ListCheck;

// Hands lists, records, names and paths made in memory to the joiner's checking functions and
// compares verdicts and returned values with tables of cases. A part list is first located from
// the file size and stored offset, then judged name by name. For integrity records, Record builds
// and seals the bytes and Check runs the footer check before the body check, which needs the
// footer decoded by the first. Bytes changed after sealing must fail the CRC, while a record built
// with wrong fields has a right CRC and must fail on the fields themselves. The remaining tests
// cover message building and the long form of paths.
struct LocateCase {
  const char* what;
  long long fileSize;
  int listOffset;
  ListCheck expected;
  unsigned listLength;  // when expected is kListOk
};

TEST(JoinerPackage, LocateListAcceptsOnlyAListBetweenStubAndTrailer) {
  const LocateCase cases[] = {
      {"stub 1000, list 40", 1000 + 40 + 12, 1000, pset::kListOk, 40},
      {"shortest list a|b|", 1000 + 4 + 12, 1000, pset::kListOk, 4},
      {"list of 3 bytes", 1000 + 3 + 12, 1000, pset::kNoList, 0},
      {"offset at the trailer", 1000 + 12, 1000, pset::kNoList, 0},
      {"offset inside the trailer", 1000 + 12, 1004, pset::kNoList, 0},
      {"offset past the end", 1052, 5000, pset::kNoList, 0},
      {"offset zero (stub alone ends in zero padding)", 1052, 0, pset::kNoList, 0},
      {"negative offset", 1052, -40, pset::kNoList, 0},
      {"file shorter than a trailer", 8, 1, pset::kNoList, 0},
      {"empty file", 0, 1, pset::kNoList, 0},
      {"list over 2 GiB", 100 + 0x80000000LL + 12, 100, pset::kNoList, 0},
      {"large file, list at its end", 0x100000000LL + 40 + 12, 0x7FFFFFFF, pset::kNoList, 0},
      {"list of the longest length a writer makes", 1000 + (64 << 20) + 12, 1000, pset::kListOk,
       64u << 20},
      {"list one byte longer: refused unread", 1000 + (64 << 20) + 1 + 12, 1000,
       pset::kListTooLong, 0},
      {"list claimed 1.5 GB long", 1000 + 1500000000LL + 12, 1000, pset::kListTooLong, 0},
  };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned length = 12345;
    EXPECT_EQ(pset::LocateList(c.fileSize, c.listOffset, &length), c.expected);
    if (c.expected == pset::kListOk) {
      EXPECT_EQ(length, c.listLength);
    }
  }
}

// A list and what the joiner's check finds in it.
template <class Char>
struct ListCase {
  // May hold zero bytes, so its length comes from size() and not from a terminator.
  std::basic_string<Char> list;
  ListCheck expected;
  unsigned names;                   // when expected is kListOk
  std::basic_string<Char> badName;  // when expected is kBadName or kDeviceName
};

// Checks one list as the joiner does: the verdict, the count of names of an accepted list and the
// name a refused one is refused for (where the case names it).
template <class Char>
void ExpectCheckList(const ListCase<Char>& c) {
  unsigned names = 0, badStart = 0, badLength = 0;
  EXPECT_EQ(pset::CheckList(c.list.data(), (unsigned)c.list.size(), &names, &badStart, &badLength),
            c.expected);
  if (c.expected == pset::kListOk) {
    EXPECT_EQ(names, c.names);
  } else if (!c.badName.empty()) {
    EXPECT_EQ(c.list.substr(badStart, badLength), c.badName);
  }
}

struct NameCase {
  std::string name;
  pset::NameCheck expected;
};

TEST(SetNames, OnlyBareFileNamesThatAreNoDeviceAreTaken) {
  const NameCase cases[] = {
      {"movie.000", pset::kNameOk},
      {"name with spaces.txt", pset::kNameOk},
      {"%odd%.001", pset::kNameOk},
      {"..a", pset::kNameOk},
      {".bashrc", pset::kNameOk},
      {"", pset::kNameNotBare},
      {"..\\evil.exe", pset::kNameNotBare},
      {"sub/movie.000", pset::kNameNotBare},
      {"C:movie.avi", pset::kNameNotBare},
      {"\\\\server\\share\\f", pset::kNameNotBare},
      {"..", pset::kNameNotBare},
      {".", pset::kNameNotBare},
      {"...", pset::kNameNotBare},
      {std::string("movie.000\0..\\x", 14), pset::kNameNotBare},
      {"movie\t.000", pset::kNameNotBare},
      {"movie\x7f.000", pset::kNameNotBare},
      // Characters the file system refuses, and the trailing dot or space it drops (two names
      // for one file).
      {"a*.000", pset::kNameNotBare},
      {"a?.000", pset::kNameNotBare},
      {"a<b", pset::kNameNotBare},
      {"a>b", pset::kNameNotBare},
      {"a\"b", pset::kNameNotBare},
      {"a|b", pset::kNameNotBare},
      {"movie.", pset::kNameNotBare},
      {"movie ", pset::kNameNotBare},
      {"con.", pset::kNameNotBare},
      {"com9 ", pset::kNameNotBare},
      {"aux...", pset::kNameNotBare},
      // Names the system opens as devices.
      {"COM1", pset::kNameDevice},
      {"AUX", pset::kNameDevice},
      {"nul.txt", pset::kNameDevice},
      {"COM0", pset::kNameDevice},
      {"Lpt0.tar.gz", pset::kNameDevice},
      {"prn .txt", pset::kNameDevice},
      {"CONIN$", pset::kNameDevice},
      {"conout$.log", pset::kNameDevice},
      // Near misses are ordinary file names.
      {"console", pset::kNameOk},
      {"com10", pset::kNameOk},
      {"lpt", pset::kNameOk},
      {"nul2", pset::kNameOk},
      {"auxiliary.txt", pset::kNameOk},
      {"xcon", pset::kNameOk},
      {"com.1", pset::kNameOk},
      {"conin", pset::kNameOk},
      // A number is a digit; in a single-byte name a superscript is not one.
      {"com#", pset::kNameOk},
      {"lpt\xb9", pset::kNameOk},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pset::CheckName(c.name.data(), (pkg::u32)c.name.size()), c.expected);
  }
}

TEST(JoinerPackage, CheckListTakesOnlyBareNamesNumberedByThePartNameRule) {
  const ListCase<char> cases[] = {
      {"movie.avi|movie.000|movie.001|movie.002|", pset::kListOk, 4, ""},
      {"a|a.000|", pset::kListOk, 2, ""},
      {"a.tar.gz|a.tar.000|a.tar.001|", pset::kListOk, 3, ""},
      {".bashrc|.000|.001|", pset::kListOk, 3, ""},
      {"name with spaces.txt|name with spaces.000|name with spaces.001|", pset::kListOk, 3, ""},
      // The rule names part 0 of "x.000" "x.000": the joiner refuses that target by itself.
      {"x.000|x.000|x.001|", pset::kListOk, 3, ""},
      {"movie.avi|movie.000|movie.001", pset::kListUnterminated, 0, ""},
      {std::string("movie.avi|movie.000|\0\0\0\0", 24), pset::kListUnterminated, 0, ""},
      {"movie.avi|", pset::kTooFewNames, 0, ""},
      {"|", pset::kBadName, 0, ""},
      {"movie.avi||", pset::kBadName, 0, ""},
      {"..\\evil.exe|movie.000|", pset::kBadName, 0, "..\\evil.exe"},
      {"movie.avi|..\\movie.000|", pset::kBadName, 0, "..\\movie.000"},
      {"COM1|COM1.000|", pset::kDeviceName, 0, "COM1"},
      {"movie.avi|movie.000|nul.txt|", pset::kDeviceName, 0, "nul.txt"},
      // Parts out of their place: a gap, another number first, another name, another case, a
      // number written with another width.
      {"movie.avi|movie.000|movie.002|", pset::kNotNumbered, 0, "movie.002"},
      {"movie.avi|movie.001|movie.002|", pset::kNotNumbered, 0, "movie.001"},
      {"movie.avi|movie.001|movie.000|", pset::kNotNumbered, 0, "movie.001"},
      {"movie.avi|movie.000|movie.000|", pset::kNotNumbered, 0, "movie.000"},
      {"movie.avi|movie.000|other.001|", pset::kNotNumbered, 0, "other.001"},
      {"movie.avi|MOVIE.000|", pset::kNotNumbered, 0, "MOVIE.000"},
      {"movie.avi|movie.0000|", pset::kNotNumbered, 0, "movie.0000"},
      {"movie.avi|movie.00|", pset::kNotNumbered, 0, "movie.00"},
      {"movie.avi|movie.avi.000|", pset::kNotNumbered, 0, "movie.avi.000"},
  };
  for (const ListCase<char>& c : cases) {
    SCOPED_TRACE(c.list);
    ExpectCheckList(c);
  }
}

TEST(SetNames, PartNamesAreWrittenReadAndNumberedByOneRule) {
  struct Case {
    std::string name;
    unsigned n, row;
    std::string expected;
  } cases[] = {
      {"movie.avi", 0, 0, "movie.000"},    {"movie.avi", 12, 0, "movie.012"},
      {"movie.avi", 999, 0, "movie.999"},  {"movie.avi", 1000, 0, "movie.1000"},
      {"movie.avi", 65539, 0, "movie.65539"}, {"README", 1, 0, "README.001"},
      {"a.tar.gz", 2, 0, "a.tar.002"},     {".bashrc", 0, 0, ".000"},
      {"movie.avi", 0, 1, "movie.rec1"},   {".bashrc", 0, 4, ".rec4"},
      {"README", 0, 2, "README.rec2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    char out[64];
    pkg::u32 n = pset::WritePartName(c.name.data(), (pkg::u32)c.name.size(), c.n, out, c.row);
    EXPECT_EQ(std::string(out, n), c.expected);
    if (c.row != 0) continue;
    EXPECT_TRUE(pset::IsPartName(out, n, c.name.data(), (pkg::u32)c.name.size(), c.n));
    EXPECT_FALSE(pset::IsPartName(out, n, c.name.data(), (pkg::u32)c.name.size(), c.n + 1));
    pkg::u32 base = 0, number = 0;
    ASSERT_TRUE(pset::ParsePartNumber(out, n, &base, &number));
    EXPECT_EQ(number, c.n);
    EXPECT_EQ(std::string(out, base), c.expected.substr(0, c.expected.rfind('.')));
  }
  // Names that are no part's: no number, fewer than three digits, a zero before a fourth.
  for (const char* name : {"movie", "movie.avi", "movie.01", "movie.0123", "movie.12a", "movie.",
                           "movie.1234567890"}) {
    SCOPED_TRACE(name);
    pkg::u32 base = 0, number = 0;
    EXPECT_FALSE(pset::ParsePartNumber(name, (pkg::u32)std::string(name).size(), &base, &number));
  }
}

TEST(SetNames, DecodeUtf8TakesOnlyWellFormedText) {
  pkg::u32 out[16];
  EXPECT_EQ(pset::DecodeUtf8("a\xce\xb1\xe6\x96\x87\xf0\x9f\x98\x80", 10, out), 4);
  EXPECT_EQ(out[1], 0x3B1u);
  EXPECT_EQ(out[2], 0x6587u);
  EXPECT_EQ(out[3], 0x1F600u);
  for (const char* bad : {"\x80", "\xc0\xaf", "\xce", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                          "\xe0\x80\xaf", "\xf0\x80\x80\xaf", "\xff"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(bad)));
    EXPECT_EQ(pset::DecodeUtf8(bad, (pkg::u32)std::string(bad).size(), out), -1);
  }
}

// ---------------------------------------------------------------------------------------------
// The integrity record

using testcommon::Crc;

// What follows the record in the packages of these tests: a part list and a trailer.
const std::string kListAndTrailer = std::string("movie.avi|movie.000|movie.001|movie.002|") +
                                    std::string("\x3d\x1c\x2b\x5a\x20\0\0\0\xe8\x03\0\0", 12);

// The recovery fields of a version 3 record: the sizes of its recovery parts, and the scheme and
// count it states (the count of sizes unless given).
struct RecoveryFields {
  std::vector<pkg::u64> sizes;
  // A case that sets another value gets a record whose CRC is right but whose scheme the check
  // must refuse.
  pkg::u32 scheme = pkg::kRecoveryScheme;
  // Negative means the number of sizes. Another value lets the header contradict the entries that
  // follow it.
  long long count = -1;
};

// A record (body and footer) for the given part sizes, with CRCs 1, 2, 3, ..., sealed for
// kListAndTrailer after it. The header's part count is that of sizes unless count is given.
// With recovery fields the record is of version 3 (unless version says otherwise).
std::string Record(const std::vector<pkg::u64>& sizes, pkg::u64 original, pkg::u32 flags = 0,
                   long long count = -1, const RecoveryFields* recovery = nullptr,
                   pkg::u32 version = 0, const pkg::u64* time = nullptr) {
  std::string body(pkg::kRecordHeaderSize, '\0');
  pkg::u32 n = count < 0 ? (pkg::u32)sizes.size() : (pkg::u32)count;
  pkg::EncodeRecordHeader({flags, original, n}, (pkg::u8*)&body[0]);
  for (size_t i = 0; i < sizes.size(); ++i) {
    pkg::u8 entry[pkg::kRecordEntrySize];
    pkg::EncodeRecordEntry({sizes[i], (pkg::u32)i + 1}, entry);
    body.append((const char*)entry, sizeof entry);
  }
  if (recovery) {
    pkg::u8 header[pkg::kRecoveryHeaderSize];
    pkg::u32 r = recovery->count < 0 ? (pkg::u32)recovery->sizes.size() : (pkg::u32)recovery->count;
    pkg::EncodeRecoveryHeader({recovery->scheme, r}, header);
    body.append((const char*)header, sizeof header);
    for (size_t j = 0; j < recovery->sizes.size(); ++j) {
      pkg::u8 entry[pkg::kRecordEntrySize];
      pkg::EncodeRecordEntry({recovery->sizes[j], (pkg::u32)j + 100}, entry);
      body.append((const char*)entry, sizeof entry);
    }
  }
  if (time) {
    pkg::u8 field[pkg::kRecordTimeSize];
    pkg::PutLE64(field, *time);
    body.append((const char*)field, sizeof field);
  }
  if (version == 0) version = recovery ? pkg::kRecordVersionRecovery : pkg::kRecordVersion;
  pkg::u8 footer[pkg::kRecordFooterSize];
  pkg::EncodeRecordFooter((pkg::u32)body.size(), 0, footer, version);
  std::string record = body + std::string((const char*)footer, sizeof footer);
  pkg::PutLE32((pkg::u8*)&record[pkg::RecordCrcOffset((pkg::u32)body.size())],
               pkg::RecordCrc(Crc(), (const pkg::u8*)record.data(), (pkg::u32)body.size(),
                              (const pkg::u8*)kListAndTrailer.data(),
                              (pkg::u32)kListAndTrailer.size()));
  return record;
}

// Checks a record that fills the bytes between the stub and a list of listParts parts, followed
// by listAndTrailer.
pset::RecordCheck Check(const std::string& record, pkg::u32 listParts, pkg::RecordHeader* header,
                         const std::string& listAndTrailer = kListAndTrailer,
                         pkg::u32* recoveryCount = nullptr) {
  const pkg::u8* bytes = (const pkg::u8*)record.data();
  pkg::RecordFooter footer;
  pset::RecordCheck got = pset::CheckRecordFooter(
      bytes + record.size() - pkg::kRecordFooterSize, record.size(), listParts, &footer);
  if (got != pset::kRecordOk) return got;
  pset::RecordInfo info;
  got = pset::CheckRecordBody(Crc(), bytes, footer, (const pkg::u8*)listAndTrailer.data(),
                              (pkg::u32)listAndTrailer.size(), listParts, &info);
  if (got == pset::kRecordOk) {
    *header = info.header;
    if (recoveryCount) *recoveryCount = info.recoveryCount;
  }
  return got;
}

// Every name of the device table (each number for "#"), in both widths, and names led by NULs,
// which match the table's padding: under the sanitizers a look past the table's end fails.
TEST(JoinerPackage, IsDeviceNameKnowsEveryDeviceAndReadsOnlyItsTable) {
  std::vector<std::string> devices;
  for (size_t at = 0; at + 7 < sizeof pset::kDeviceNames; at += 7) {
    std::string entry(pset::kDeviceNames + at, 7);
    entry.resize(entry.find_last_not_of('\0') + 1);
    size_t number = entry.find('#');
    if (number == std::string::npos) {
      devices.push_back(entry);
      continue;
    }
    for (char digit = '0'; digit <= '9'; ++digit) {
      devices.push_back(entry);
      devices.back()[number] = digit;
    }
  }
  ASSERT_EQ(4u + 2u + 20u, devices.size());
  for (const std::string& device : devices) {
    for (const std::string& name : {device, device + ".txt", device + " "}) {
      std::wstring wide(name.begin(), name.end());
      EXPECT_TRUE(pset::IsDeviceName(name.data(), (pkg::u32)name.size())) << name;
      EXPECT_TRUE(pset::IsDeviceName(wide.data(), (pkg::u32)wide.size())) << name;
    }
  }
  for (pkg::u32 length = 3; length <= 8; ++length) {
    const std::string nuls(length, '\0');
    const std::wstring wideNuls(length, L'\0');
    EXPECT_FALSE(pset::IsDeviceName(nuls.data(), length)) << length << " NULs";
    EXPECT_FALSE(pset::IsDeviceName(wideNuls.data(), length)) << length << " NULs";
    std::string led = std::string(1, '\0') + std::string("CONOUT$").substr(0, length - 1);
    EXPECT_FALSE(pset::IsDeviceName(led.data(), length)) << "NUL and " << led.substr(1);
  }
}

TEST(JoinerRecord, EncodesLittleEndianFieldsAndSignature) {
  std::string r = Record({0x0102030405ULL}, 0x0102030405ULL, pkg::kFlagUtf8List);
  const unsigned char expected[] = {
      1, 0, 0, 0,                    // flags: UTF-8 list
      5, 4, 3, 2, 1, 0, 0, 0,        // original size
      1, 0, 0, 0,                    // part count
      5, 4, 3, 2, 1, 0, 0, 0,        // part 0: size
      1, 0, 0, 0,                    //         CRC
      28, 0, 0, 0,                   // body length
      2, 0, 0, 0,                    // version
  };
  ASSERT_EQ(r.size(), sizeof expected + 4 + 8);
  for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ((unsigned char)r[i], expected[i]) << i;
  EXPECT_EQ(r.substr(r.size() - 8), "OrvikCRC");
  pkg::RecordHeader h;
  ASSERT_EQ(Check(r, 1, &h), pset::kRecordOk);
  EXPECT_EQ(h.flags, pkg::kFlagUtf8List);
  EXPECT_EQ(h.originalSize, 0x0102030405ULL);
}

TEST(JoinerRecord, RefusesRecordsThatDoNotFitTheirFooterOrWhatFollows) {
  const std::string good = Record({100, 0, 50}, 150);
  auto changed = [](std::string bytes, size_t at, char value) {
    bytes[at] = value;
    return bytes;
  };
  const size_t footer = good.size() - pkg::kRecordFooterSize;
  const size_t trailer = kListAndTrailer.size() - pkg::kTrailerSize;
  const struct {
    const char* what;
    std::string record;
    pkg::u32 listParts;
    pset::RecordCheck expected;
    std::string listAndTrailer;
  } cases[] = {
      {"intact", good, 3, pset::kRecordOk, kListAndTrailer},
      {"one part of size 0", Record({0}, 0), 1, pset::kRecordOk, kListAndTrailer},
      {"no signature", changed(good, good.size() - 1, 'x'), 3, pset::kNoRecord, kListAndTrailer},
      {"a byte of a part's size changed", changed(good, 16, 101), 3, pset::kRecordDamaged,
       kListAndTrailer},
      {"a byte of a CRC changed", changed(good, 16 + 8, 9), 3, pset::kRecordDamaged,
       kListAndTrailer},
      {"the flags changed", changed(good, 0, 1), 3, pset::kRecordDamaged, kListAndTrailer},
      {"the footer's CRC changed", changed(good, footer + 8, 0), 3, pset::kRecordDamaged,
       kListAndTrailer},
      {"a byte of the original's name changed", good, 3, pset::kRecordDamaged,
       changed(kListAndTrailer, 2, 'V')},
      {"a byte of a part's name changed", good, 3, pset::kRecordDamaged,
       changed(kListAndTrailer, 15, '1')},
      {"the date changed", good, 3, pset::kRecordDamaged,
       changed(kListAndTrailer, trailer + 1, 0x1d)},
      {"the attributes changed", good, 3, pset::kRecordDamaged,
       changed(kListAndTrailer, trailer + 4, 0x26)},
      {"the list offset changed", good, 3, pset::kRecordDamaged,
       changed(kListAndTrailer, trailer + 8, (char)0xe9)},
      {"version 1 (an older build)", changed(good, footer + 4, 1), 3, pset::kRecordOtherVersion,
       kListAndTrailer},
      {"version 99 (a newer build)", changed(good, footer + 4, 99), 3, pset::kRecordOtherVersion,
       kListAndTrailer},
      {"version 3 without recovery fields", Record({100, 0, 50}, 150, 0, -1, nullptr, 3), 3,
       pset::kRecordDamaged, kListAndTrailer},
      {"body length not that of the list's parts", good, 4, pset::kRecordDamaged,
       kListAndTrailer},
      {"header counting other parts than the list, CRC right", Record({1, 2}, 3, 0, 3), 2,
       pset::kRecordDamaged, kListAndTrailer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pkg::RecordHeader h;
    EXPECT_EQ(Check(c.record, c.listParts, &h, c.listAndTrailer), c.expected);
  }
}

// Version 3 adds the recovery parts: one to four, of the code the scheme names, as many as the
// body holds; the version says whether the fields are there.
TEST(JoinerRecord, VersionThreeCarriesOneToFourRecoveryParts) {
  for (pkg::u32 r = 1; r <= 4; ++r) {
    RecoveryFields fields;
    fields.sizes.assign(r, 100);
    pkg::RecordHeader h;
    pkg::u32 count = 99;
    ASSERT_EQ(Check(Record({100, 100, 50}, 250, 0, -1, &fields), 3, &h, kListAndTrailer, &count),
              pset::kRecordOk)
        << r;
    EXPECT_EQ(count, r);
    const std::string record = Record({100, 100, 50}, 250, 0, -1, &fields);
    EXPECT_EQ(record.size(), pkg::RecordBodyLength(3, r) + pkg::kRecordFooterSize);
    // The recovery entries follow the part entries, after scheme and count.
    const pkg::u8* entries = (const pkg::u8*)record.data() + pkg::RecordBodyLength(3) + pkg::kRecoveryHeaderSize;
    EXPECT_EQ(pkg::DecodeRecordEntry(entries + (r - 1) * pkg::kRecordEntrySize).crc, 100 + r - 1);
  }
  pkg::u32 count = 99;
  pkg::RecordHeader h;
  EXPECT_EQ(Check(Record({100, 100, 50}, 250), 3, &h, kListAndTrailer, &count), pset::kRecordOk);
  EXPECT_EQ(count, 0u) << "version 2 has no recovery parts";

  RecoveryFields otherScheme{{100}, 2};
  RecoveryFields countAboveEntries{{100, 100}, pkg::kRecoveryScheme, 3};
  RecoveryFields none{{}, pkg::kRecoveryScheme, 0};
  RecoveryFields five{{100, 100, 100, 100, 100}};
  RecoveryFields one{{100}};
  const struct {
    const char* what;
    std::string record;
  } refused[] = {
      {"another scheme", Record({100, 100, 50}, 250, 0, -1, &otherScheme)},
      {"a count that the entries do not fill", Record({100, 100, 50}, 250, 0, -1,
                                                      &countAboveEntries)},
      {"no recovery part", Record({100, 100, 50}, 250, 0, -1, &none)},
      {"five recovery parts", Record({100, 100, 50}, 250, 0, -1, &five)},
      {"recovery fields in a version 2 record", Record({100, 100, 50}, 250, 0, -1, &one, 2)},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Check(c.record, 3, &h), pset::kRecordDamaged);
  }
}

// The record must fill what lies between the stub and the list exactly: a list offset moved
// either way, or bytes before the record, are damage.
// Version 4: the recovery fields (0 to 4 recovery parts) and then the original's UTC time.
TEST(JoinerRecord, VersionFourCarriesTheUtcTimeAfterTheRecoveryFields) {
  const pkg::u64 time = 0x01DB8A1234567890ULL;
  const RecoveryFields none{{}};
  const RecoveryFields two{{100, 100}};
  const RecoveryFields countTwoOfOne{{100}, pkg::kRecoveryScheme, 2};
  const RecoveryFields five{{1, 1, 1, 1, 1}};
  struct Case {
    const char* what;
    std::string record;
    pset::RecordCheck expected;
    pkg::u32 recoveryCount;
  } cases[] = {
      {"no recovery parts", Record({100, 0, 50}, 150, 0, -1, &none, 4, &time), pset::kRecordOk, 0},
      {"two recovery parts", Record({100, 0, 50}, 150, 0, -1, &two, 4, &time), pset::kRecordOk, 2},
      {"no time", Record({100, 0, 50}, 150, 0, -1, &two, 4), pset::kRecordDamaged, 0},
      {"no recovery fields", Record({100, 0, 50}, 150, 0, -1, nullptr, 4, &time),
       pset::kRecordDamaged, 0},
      {"a recovery count the entries do not fill",
       Record({100, 0, 50}, 150, 0, -1, &countTwoOfOne, 4, &time),
       pset::kRecordDamaged, 0},
      {"five recovery parts",
       Record({100, 0, 50}, 150, 0, -1, &five, 4, &time),
       pset::kRecordDamaged, 0},
      {"version 3 with a time after its fields", Record({100, 0, 50}, 150, 0, -1, &two, 3, &time),
       pset::kRecordDamaged, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pkg::u8* bytes = (const pkg::u8*)c.record.data();
    pkg::RecordFooter footer;
    pset::RecordCheck got = pset::CheckRecordFooter(
        bytes + c.record.size() - pkg::kRecordFooterSize, c.record.size(), 3, &footer);
    pset::RecordInfo info = {};
    if (got == pset::kRecordOk) {
      got = pset::CheckRecordBody(Crc(), bytes, footer, (const pkg::u8*)kListAndTrailer.data(),
                                  (pkg::u32)kListAndTrailer.size(), 3, &info);
    }
    EXPECT_EQ(got, c.expected);
    if (c.expected != pset::kRecordOk) continue;
    EXPECT_EQ(info.utcTime, time);
    EXPECT_EQ(info.recoveryCount, c.recoveryCount);
    EXPECT_EQ(info.header.originalSize, 150u);
  }
}

TEST(JoinerRecord, RecordMustFillTheBytesBetweenStubAndList) {
  const std::string r = Record({10, 20}, 30);
  const pkg::u8* footerBytes = (const pkg::u8*)r.data() + r.size() - pkg::kRecordFooterSize;
  pkg::RecordFooter f;
  EXPECT_EQ(pset::CheckRecordFooter(footerBytes, r.size(), 2, &f), pset::kRecordOk);
  for (long long by : {-3, -1, 1, 4}) {
    EXPECT_EQ(pset::CheckRecordFooter(footerBytes, r.size() + by, 2, &f), pset::kRecordDamaged)
        << by;
  }
}

TEST(JoinerText, BuildsMessagesAndCutsWhatDoesNotFit) {
  char buffer[64];
  orvik::TextBuffer text(buffer, sizeof buffer);
  // The two ends of the range: 0 must still give one digit, and the largest 64-bit value gives 20.
  text.Add("needed ").AddNumber(0).Add(" ").AddNumber(18446744073709551615ULL).Add(" ");
  // The length argument stops after "abc". The number is 2 to the 40th power, which a 32-bit
  // conversion would turn into 0.
  text.Add("abcdef", 3).AddNumber(1099511627776ULL);
  EXPECT_STREQ(text.Text(), "needed 0 18446744073709551615 abc1099511627776");

  // Room for seven characters and the terminator. The text is cut at "0123456", and the number
  // added to the full buffer leaves it unchanged.
  char small[8];
  orvik::TextBuffer cut(small, sizeof small);
  cut.Add("0123456789").AddNumber(42);
  EXPECT_STREQ(cut.Text(), "0123456");
  EXPECT_EQ(cut.Length(), 7u);
}

// ---------------------------------------------------------------------------------------------
// UTF-16 lists, as the joiner checks them after reading the stored list

struct WideListCase {
  // Names the case in a failure, since the UTF-16 list is not put into the trace.
  const char* what;
  ListCase<char16_t> check;
};

TEST(JoinerPackage, CheckListJudgesUtf16NamesByTheirCharactersNotTheirLowBytes) {
  const WideListCase cases[] = {
      {"Greek, Chinese, an emoji, accents",
       {u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u6587\u4ef6 \U0001F600.bin|"
        u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u6587\u4ef6 \U0001F600.000|"
        u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u6587\u4ef6 \U0001F600.001|",
        pset::kListOk, 3, u""}},
      // U+015C, U+FF3C and U+012F have the low bytes of "\\", and U+017C that of "|".
      {"characters whose low byte is a delimiter",
       {u"\u015c\uff3c\u012f\u017c.bin|\u015c\uff3c\u012f\u017c.000|", pset::kListOk, 2, u""}},
      // U+0143 has the low byte of "C": "\u0143ON" is no console.
      {"a device name's low bytes", {u"\u0143ON|\u0143ON.000|", pset::kListOk, 2, u""}},
      {"a backslash", {u"x|sub\\x.000|", pset::kBadName, 0, u"sub\\x.000"}},
      {"a control character", {u"x|a\u0001b|", pset::kBadName, 0, u"a\u0001b"}},
      {"a C1 control character", {u"x\u0085|x\u0085.000|", pset::kBadName, 0, u"x\u0085"}},
      {"COM with a superscript one", {u"x|COM\u00b9|", pset::kDeviceName, 0, u"COM\u00b9"}},
      {"lpt with a superscript two and an extension",
       {u"x|lpt\u00b2.txt|", pset::kDeviceName, 0, u"lpt\u00b2.txt"}},
      {"COM with a superscript three as target",
       {u"Com\u00b3 .avi|x.000|", pset::kDeviceName, 0, u"Com\u00b3 .avi"}},
      {"a superscript four is not a device number",
       {u"COM\u2074|COM\u2074.000|", pset::kListOk, 2, u""}},
      {"plain device names", {u"x|x.000|nul.txt|", pset::kDeviceName, 0, u"nul.txt"}},
      {"a part of another name", {u"\u00e9.bin|e.000|", pset::kNotNumbered, 0, u"e.000"}},
  };
  for (const WideListCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectCheckList(c.check);
  }
}

TEST(JoinerText, BuildsUtf16MessagesFromAsciiPatternsNamesAndNumbers) {
  char16_t buffer[64];
  // The size is given in characters, not bytes, so sizeof would claim twice the room there is.
  orvik::BasicTextBuffer<char16_t> text(buffer, 64);
  text.AddAscii("part \"").Add(u"\u6587\u4ef6 \U0001F600.000").AddAscii("\" has ").AddNumber(99000);
  const std::u16string expected = u"part \"\u6587\u4ef6 \U0001F600.000\" has 99000";
  EXPECT_TRUE(std::u16string(text.Text()) == expected);
  // Length counts UTF-16 units, so the emoji counts as two and the whole message as 26.
  EXPECT_EQ(text.Length(), expected.size());

  char16_t small[6];
  orvik::BasicTextBuffer<char16_t> cut(small, 6);
  // Six units hold "ab", three of the four accented letters and the terminator.
  cut.AddAscii("ab").Add(u"\u00e9\u00e8\u00ea\u00eb");
  EXPECT_TRUE(std::u16string(cut.Text()) == u"ab\u00e9\u00e8\u00ea");

  char16_t more[32] = u"first";
  // The Continue argument makes the buffer append to the text already in it instead of starting
  // empty, so the array must hold a terminated string beforehand.
  orvik::BasicTextBuffer<char16_t> next(more, 32, orvik::BasicTextBuffer<char16_t>::Continue());
  next.AddAscii(", then ").AddNumber(2);
  EXPECT_TRUE(std::u16string(next.Text()) == u"first, then 2");
}

// ---------------------------------------------------------------------------------------------
// The form of a path handed to the system

TEST(JoinerPath, LongPathsGetTheExtendedFormAndShortOnesStayAsTheyAre) {
  // 3 + 254 + 2 = 259 characters, the longest that fits the system's plain limit of 260 with the
  // terminator. One character more in the next case tips it into the extended form.
  const std::u16string folder259 = u"C:\\" + std::u16string(254, u'a') + u"\\b";  // 259
  const std::u16string long300 = u"C:\\" + std::u16string(297, u'\u00e9');        // 300
  // 15 + 260 = 275 characters. A network path does not just get a prefix: its two leading
  // backslashes give way to "\\?\UNC\".
  const std::u16string share = u"\\\\server\\share\\" + std::u16string(260, u'x');
  const struct {
    const char* what;
    std::u16string path, expected;
  } cases[] = {
      {"short drive path", u"C:\\folder\\movie.000", u"C:\\folder\\movie.000"},
      {"259 characters: still plain", folder259, folder259},
      {"260 characters", folder259 + u"c", u"\\\\?\\" + folder259 + u"c"},
      {"300 characters", long300, u"\\\\?\\" + long300},
      {"long network path", share, u"\\\\?\\UNC\\server\\share\\" + std::u16string(260, u'x')},
      {"short network path", u"\\\\server\\share\\a", u"\\\\server\\share\\a"},
      {"already extended", u"\\\\?\\" + long300, u"\\\\?\\" + long300},
      {"device path", u"\\\\.\\" + long300, u"\\\\.\\" + long300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The network form grows by 6 characters and needs a terminator, the drive form by 4 and one,
    // so 8 spare characters are enough. The filling of "#" would show in the result if the
    // terminator were not written.
    std::u16string room(c.path.size() + 8, u'#');
    const char16_t* got = orvik::SystemForm(c.path.c_str(), &room[0]);
    EXPECT_TRUE(std::u16string(got) == c.expected) << std::u16string(got).size();
    // An unchanged path comes back as the very pointer passed in, with nothing copied to room, so
    // the result lasts only as long as whichever of the two it points into.
    EXPECT_EQ(got == c.path.c_str(), c.expected == c.path) << "a plain path is handed on as it is";
  }
}

}  // namespace
