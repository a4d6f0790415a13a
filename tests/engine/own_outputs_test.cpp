#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "package_format.h"
#include "splitter/engine/BatchScript.h"
#include "splitter/engine/IntegrityRecord.h"
#include "splitter/engine/OwnOutputs.h"
#include "splitter/engine/Paths.h"

namespace {

using Names = std::vector<std::string>;

// A package as the writer lays it out: stub (and record), part list, date, attributes, list
// offset. A record from BuildIntegrityRecord at the end of beforeList is sealed as the writer
// seals it (its CRC over the list and trailer too).
std::string Package(const std::string& beforeList, const std::string& list) {
  pkg::Trailer t;
  t.date = 0x5A2B1C3D;
  t.attributes = 0x20;
  t.listOffset = static_cast<pkg::i32>(beforeList.size());
  pkg::u8 trailer[pkg::kTrailerSize];
  pkg::EncodeTrailer(t, trailer);
  const std::string listAndTrailer =
      list + std::string(reinterpret_cast<const char*>(trailer), pkg::kTrailerSize);
  std::string head = beforeList;
  // Where a footer would start if there is a record. A head shorter than a footer gives 0 instead
  // of wrapping round below zero.
  const size_t footer = head.size() - std::min(head.size(), size_t{pkg::kRecordFooterSize});
  pkg::RecordFooter f;
  // A record is assumed when there are enough bytes for a footer, the footer decodes and its body
  // length fits before it. Otherwise the head goes out unchanged, as a plain stub.
  if (head.size() >= pkg::kRecordFooterSize &&
      pkg::DecodeRecordFooter(reinterpret_cast<const pkg::u8*>(head.data() + footer), &f) &&
      f.bodyLength <= footer) {
    // The body length counts back from the footer to the record's first byte, so this takes body
    // and footer together. The list and trailer must be final by now, because the seal covers
    // them.
    std::string record = head.substr(footer - f.bodyLength);
    SealIntegrityRecord(record, listAndTrailer);
    head.replace(footer - f.bodyLength, record.size(), record);
  }
  return head + listAndTrailer;
}

std::string WithListOffset(std::string package, pkg::i32 offset) {
  // The offset is the trailer's last field, hence the last four bytes. A negative value keeps its
  // bit pattern: -5 is stored as FB FF FF FF. No CRC is renewed; the callers pass packages without
  // a record.
  pkg::u8 field[4];
  pkg::PutLE32(field, static_cast<pkg::u32>(offset));
  package.replace(package.size() - 4, 4, reinterpret_cast<const char*>(field), 4);
  return package;
}

Names Recognise(const std::string& bytes, const std::string& sourceName) {
  // The callback behaves like a file: past the end it gives nothing, across the end what is left.
  // The offset is tested first because substr throws when it exceeds the size.
  return OwnPackageParts(
      bytes.size(),
      [&bytes](uint64_t offset, uint32_t length) {
        return offset >= bytes.size() ? std::string() : bytes.substr(offset, length);
      },
      sourceName);
}

TEST(OwnPackageParts, OnlyAPackageWrittenForThisNameIsRecognised) {
  const std::string stub = "MZ" + std::string(300, '\x90');
  const std::string good = Package(stub, BuildPartList("movie.avi", 3));
  const Names three = {"movie.000", "movie.001", "movie.002"};
  // Equal part names are not enough: movie.mkv would have the same parts, but the list opens with
  // movie.avi. The offset cases put the list at the end of the file, 6 bytes into the 12-byte
  // trailer, below zero, and at 100 in the 302-byte stub, where the text starts with filler
  // instead of the name.
  struct Case {
    const char* name;
    std::string bytes;
    const char* source;
    Names expected;
  } cases[] = {
      {"written for this name", good, "movie.avi", three},
      {"name in another ASCII case", good, "MOVIE.AVI", three},
      {"one part", Package(stub, BuildPartList("README", 1)), "README", {"README.000"}},
      {"written for another file of the same base name", good, "movie.mkv", {}},
      {"no parts", Package(stub, "movie.avi|"), "movie.avi", {}},
      {"parts out of order",
       Package(stub, "movie.avi|movie.001|movie.000|movie.002|"),
       "movie.avi",
       {}},
      {"a part of another name", Package(stub, "movie.avi|movie.000|other.001|"), "movie.avi", {}},
      {"list without its final separator",
       Package(stub, "movie.avi|movie.000|movie.001"),
       "movie.avi",
       {}},
      {"not a program",
       Package("XX" + stub.substr(2), BuildPartList("movie.avi", 3)),
       "movie.avi",
       {}},
      {"list offset beyond the list",
       WithListOffset(good, static_cast<pkg::i32>(good.size())),
       "movie.avi",
       {}},
      {"list offset into the trailer",
       WithListOffset(good, static_cast<pkg::i32>(good.size() - 6)),
       "movie.avi",
       {}},
      {"negative list offset", WithListOffset(good, -5), "movie.avi", {}},
      {"list offset inside the stub", WithListOffset(good, 100), "movie.avi", {}},
      {"shorter than a trailer", "MZ" + std::string(5, '\0'), "movie.avi", {}},
      {"empty file", "", "movie.avi", {}},
      {"an archive's volume", "7z\xBC\xAF\x27\x1C" + std::string(500, 'v'), "movie.avi", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Recognise(c.bytes, c.source), c.expected) << c.name;
}

TEST(OwnPackageParts, AnIntegrityRecordMustBeWholeAndCountTheListedParts) {
  const std::string stub = "MZ" + std::string(300, '\x90');
  const std::string list = BuildPartList("movie.avi", 3);
  const std::vector<PartCheck> three = {{131072, 0x11111111}, {131072, 0x22222222}, {5, 0x3}};
  const std::string record = BuildIntegrityRecord(three, 0);
  std::string otherVersion = record;
  // The version field starts 4 bytes into the footer. Flipping this bit turns 2 into 0; flipping
  // the lowest one would give 3, a version that is also read.
  otherVersion[otherVersion.size() - pkg::kRecordFooterSize + 4] ^= 0x02;
  const Names parts = {"movie.000", "movie.001", "movie.002"};
  // The 40 bytes of list and 12 of trailer behind the record. Adding record.size() - 20 reaches
  // byte 20 of the record, which lies in the first entry because the header takes 16 bytes.
  const size_t afterRecord = list.size() + pkg::kTrailerSize;
  // The two-part record is sealed like a good one, so its CRC fits and the count gives it away. In
  // the last case MZ replaces the record's first two bytes: the file starts like a program, yet
  // the record begins at offset 0 and leaves no stub.
  struct Case {
    const char* name;
    std::string beforeList;  // stub and record
    size_t flipFromEnd;      // a byte changed after the record was sealed, counted from the end
    Names expected;
  } cases[] = {
      {"whole record", stub + record, 0, parts},
      {"whole record of a UTF-8 list", stub + BuildIntegrityRecord(three, pkg::kFlagUtf8List), 0,
       parts},
      {"no record", stub, 0, parts},
      {"a part's size changed", stub + record, afterRecord + record.size() - 20, {}},
      {"the date changed", stub + record, pkg::kDateFromEnd, {}},
      {"the attributes changed", stub + record, pkg::kAttributesFromEnd - 1, {}},
      {"another record version", stub + otherVersion, 0, {}},
      {"record of two parts for a list of three",
       stub + BuildIntegrityRecord({three[0], three[1]}, 0), 0, {}},
      {"record with no stub before it", "MZ" + record.substr(2), 0, {}},
  };
  for (const Case& c : cases) {
    std::string package = Package(c.beforeList, list);
    // Zero stands for no change; it could not be a position, since counting back 0 from the end
    // gives one past the last byte.
    if (c.flipFromEnd != 0) package[package.size() - c.flipFromEnd] ^= 0x01;
    EXPECT_EQ(Recognise(package, "movie.avi"), c.expected) << c.name;
  }
}

// The smallest program file whose headers say where it ends: DOS header, PE signature, file
// header, optional header (its SizeOfHeaders 0x200) and one section of 0x200 bytes at 0x200.
std::string ProgramOf1024Bytes() {
  std::string p(0x400, '\0');
  auto put32 = [&p](size_t at, pkg::u32 v) { pkg::PutLE32(reinterpret_cast<pkg::u8*>(&p[at]), v); };
  p[0] = 'M';
  p[1] = 'Z';
  put32(0x3C, 0x40);
  put32(0x40, 0x4550);                  // "PE\0\0"
  put32(0x40 + 4, 0x8664u | 1u << 16);  // machine, one section
  put32(0x40 + 20, 0xF0);               // SizeOfOptionalHeader
  put32(0x40 + 24 + 60, 0x200);         // SizeOfHeaders
  const size_t section = 0x40 + 24 + 0xF0;
  put32(section + 16, 0x200);  // SizeOfRawData
  put32(section + 20, 0x200);  // PointerToRawData
  return p;
}

// As the joiner reads it: where the program's headers say it ends, nothing or exactly one whole
// record lies before the list. A damaged signature, stray bytes or a list offset moved is a
// damaged package (ReadOwnPackage's `damaged`), not one without a record. A stand-in stub
// without such headers is read as before, by the signature alone.
TEST(ReadOwnPackage, BetweenTheProgramAndTheListLiesNothingOrOneWholeRecord) {
  const std::string program = ProgramOf1024Bytes();
  const std::string list = BuildPartList("movie.avi", 3);
  const std::vector<PartCheck> three = {{131072, 0x11111111}, {131072, 0x22222222}, {5, 0x3}};
  const std::string record = BuildIntegrityRecord(three, 0, {}, 133326864012345678ULL);
  const size_t signatureFromEnd = list.size() + pkg::kTrailerSize + 3;
  const struct {
    const char* name;
    std::string beforeList;
    size_t flipFromEnd;
    bool read, damaged;
    size_t entries;
  } cases[] = {
      {"a whole record", program + record, 0, true, false, 3},
      {"no record", program, 0, true, false, 0},
      {"a bit of the signature", program + record, signatureFromEnd, false, true, 0},
      {"7 stray bytes before the record", program + std::string(7, 'x') + record, 0, false, true,
       0},
      {"7 stray bytes and no record", program + std::string(7, 'x'), 0, false, true, 0},
      {"a stand-in stub, the signature damaged: read as without a record",
       "MZ" + std::string(300, '\x90') + record, signatureFromEnd, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string package = Package(c.beforeList, list);
    if (c.flipFromEnd != 0) package[package.size() - c.flipFromEnd] ^= 0x01;
    TPackageContents contents;
    bool damaged = !c.damaged;
    EXPECT_EQ(ReadOwnPackage(
                  package.size(),
                  [&package](uint64_t offset, uint32_t length) {
                    return offset >= package.size() ? std::string() : package.substr(offset, length);
                  },
                  contents, &damaged),
              c.read);
    EXPECT_EQ(damaged, c.damaged);
    EXPECT_EQ(contents.entries.size(), c.entries);
    if (c.entries != 0) {
      EXPECT_EQ(contents.utcTime, 133326864012345678ULL) << "the record's UTC time";
    }
  }
}

TEST(ReadPackageListing, TellsTheOriginalsSizeFromTheRecordAndItsDateFromTheTrailer) {
  // What tells a package of this very file from one of another file of the same name.
  const std::string stub = "MZ" + std::string(300, '\x90');
  const std::string list = BuildPartList("movie.avi", 3);
  const std::vector<PartCheck> three = {{131072, 0x11111111}, {131072, 0x22222222}, {5, 0x3}};
  auto read = [](const std::string& bytes) {
    // The reader holds its own copy of the bytes, so it does not depend on how long the argument
    // lives.
    return [bytes](uint64_t offset, uint32_t length) {
      return offset >= bytes.size() ? std::string() : bytes.substr(offset, length);
    };
  };
  const std::string withRecord = Package(stub + BuildIntegrityRecord(three, 0), list);
  TPackageListing l = ReadPackageListing(withRecord.size(), read(withRecord), "movie.avi");
  EXPECT_EQ(l.parts, (Names{"movie.000", "movie.001", "movie.002"}));
  // The sum of the record's three part sizes, 2 * 131072 + 5.
  EXPECT_EQ(l.originalSize, 262149);
  EXPECT_EQ(l.dosDate, 0x5A2B1C3D);

  const std::string noRecord = Package(stub, list);
  l = ReadPackageListing(noRecord.size(), read(noRecord), "movie.avi");
  EXPECT_EQ(l.parts.size(), 3u);
  EXPECT_EQ(l.originalSize, -1) << "no record: the size is unknown";
  EXPECT_EQ(l.dosDate, 0x5A2B1C3D);

  // For a name the package was not written for, the size must be unknown as well, or it could be
  // taken for that file's.
  l = ReadPackageListing(withRecord.size(), read(withRecord), "other.avi");
  EXPECT_TRUE(l.parts.empty());
  EXPECT_EQ(l.originalSize, -1);
}

TEST(ReadOwnPackage, AVersion3RecordIsReadWithItsRecoveryPartsAndMustBeWholeToo) {
  // The recovery fields follow the 3 entries: scheme at 52, count at 56, then their entries.
  const std::string stub = "MZ" + std::string(300, '\x90');
  const std::string list = BuildPartList("movie.avi", 3);
  const std::vector<PartCheck> three = {{131072, 0x11111111}, {131072, 0x22222222}, {5, 0x3}};
  const std::vector<PartCheck> rec = {{131072, 0xAAAAAAAA}, {131072, 0xBBBBBBBB},
                                      {131072, 0xCCCCCCCC}, {131072, 0xDDDDDDDD}};
  // Keeps the first r recovery entries. With r = 0 the record has no recovery fields and stays at
  // version 2.
  auto record = [&](size_t r) {
    return BuildIntegrityRecord(three, pkg::kFlagUtf8List,
                                std::vector<PartCheck>(rec.begin(), rec.begin() + r));
  };
  auto changed = [](std::string bytes, size_t at, pkg::u32 value) {
    pkg::PutLE32(reinterpret_cast<pkg::u8*>(&bytes[at]), value);
    return bytes;
  };
  const size_t versionAt = record(2).size() - pkg::kRecordFooterSize + 4;
  std::string five = record(4);
  // The new entry is a copy of the fourth, which starts at 16 + 36 + 8 + 36 = 96. It goes in at
  // 108, where the footer began.
  five.insert(16 + 36 + 8 + 48, five.substr(16 + 36 + 8 + 36, 12));  // a fifth entry
  const pkg::u32 fiveBody = static_cast<pkg::u32>(five.size() - pkg::kRecordFooterSize);
  // Count and body length are brought in line with the longer body of 108 + 12 = 120 bytes. The
  // body length is the footer's first field, so its position equals its value. Package needs it to
  // find the record's start and seal it, which leaves the count of five as the reason for refusal.
  five = changed(changed(five, 56, 5), fiveBody, fiveBody);
  struct Case {
    const char* name;
    std::string record;
    size_t recovery;  // recovery parts read; (size_t)-1: not recognised
  } cases[] = {
      {"one recovery part", record(1), 1},
      {"four recovery parts", record(4), 4},
      {"version 2 has none", record(0), 0},
      {"another scheme", changed(record(2), 52, pkg::kRecoveryScheme + 1), size_t(-1)},
      {"a count other than the body holds", changed(record(2), 56, 3), size_t(-1)},
      {"recovery fields under version 2", changed(record(2), versionAt, pkg::kRecordVersion),
       size_t(-1)},
      {"version 3 without recovery fields",
       changed(record(0), record(0).size() - pkg::kRecordFooterSize + 4, 3), size_t(-1)},
      {"five recovery parts", five, size_t(-1)},
  };
  for (const Case& c : cases) {
    const std::string package = Package(stub + c.record, list);
    TPackageContents contents;
    // No source name is passed: the contents are read for whatever original the package names.
    // Matching a name is up to ReadPackageListing below.
    const bool read = ReadOwnPackage(
        package.size(),
        [&package](uint64_t offset, uint32_t length) {
          return offset >= package.size() ? std::string() : package.substr(offset, length);
        },
        contents);
    if (c.recovery == size_t(-1)) {
      EXPECT_FALSE(read) << c.name;
      continue;
    }
    ASSERT_TRUE(read) << c.name;
    EXPECT_EQ(contents.parts, (Names{"movie.000", "movie.001", "movie.002"})) << c.name;
    ASSERT_EQ(contents.entries.size(), 3u) << c.name;
    EXPECT_EQ(contents.entries[2].size, 5u) << c.name;
    EXPECT_EQ(contents.entries[2].crc, 0x3u) << c.name;
    ASSERT_EQ(contents.recovery.size(), c.recovery) << c.name;
    for (size_t j = 0; j < c.recovery; ++j) {
      EXPECT_EQ(contents.recovery[j].size, rec[j].size) << c.name;
      EXPECT_EQ(contents.recovery[j].crc, rec[j].crc) << c.name;
    }
    // Recovery parts do not count towards the original: with four more of 131072 bytes the size is
    // still 2 * 131072 + 5.
    EXPECT_EQ(contents.originalSize, 262149) << c.name;
    // The listing gives recovery parts by name, numbered from 0 in the record's order. Without
    // recovery parts both lists are empty.
    Names recoveryNames;
    for (size_t j = 0; j < c.recovery; ++j)
      recoveryNames.push_back(RecoveryPartName("movie.avi", static_cast<int>(j)));
    auto read2 = [&package](uint64_t offset, uint32_t length) {
      return offset >= package.size() ? std::string() : package.substr(offset, length);
    };
    EXPECT_EQ(ReadPackageListing(package.size(), read2, "movie.avi").recoveryParts, recoveryNames)
        << c.name;
  }
}

TEST(OwnPackageParts, ANameBeyondAsciiCountsOnlyInAListMarkedUtf8) {
  // The writer keeps every name in UTF-8 and marks the list so in the record; a list without
  // the mark is single-byte text, whose bytes name another file.
  const std::string stub = "MZ" + std::string(300, '\x90');
  const std::string greek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.bin";
  const std::vector<PartCheck> two = {{131072, 0x11111111}, {5, 0x3}};
  const Names greekParts = {PartName(greek, 0), PartName(greek, 1)};
  // ASCII bytes read the same in UTF-8 and in a single-byte code page, so movie.avi is recognised
  // with or without the mark. The Greek name needs the mark, and a package without a record has
  // nowhere to carry it.
  struct Case {
    const char* name;
    std::string beforeList;
    std::string source;
    Names expected;
  } cases[] = {
      {"UTF-8 list, marked", stub + BuildIntegrityRecord(two, pkg::kFlagUtf8List), greek,
       greekParts},
      {"the same bytes, unmarked", stub + BuildIntegrityRecord(two, 0), greek, {}},
      {"the same bytes, no record", stub, greek, {}},
      {"ASCII, marked", stub + BuildIntegrityRecord(two, pkg::kFlagUtf8List), "movie.avi",
       {"movie.000", "movie.001"}},
      {"ASCII, unmarked", stub + BuildIntegrityRecord(two, 0), "movie.avi",
       {"movie.000", "movie.001"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Recognise(Package(c.beforeList, BuildPartList(c.source, 2)), c.source), c.expected)
        << c.name;
}

TEST(OwnPackageParts, AFileThatCannotBeReadIsNotRecognised) {
  const std::string good = Package("MZ" + std::string(64, 'x'), BuildPartList("a.bin", 2));
  // The trailer reads, the list does not.
  const Names names = OwnPackageParts(
      good.size(),
      [&good](uint64_t offset, uint32_t length) {
        // The file has 66 bytes of stub, 18 of list and 12 of trailer. Reads that start at 0 or
        // end at 96 succeed; the list alone, from 66 to 84, does neither and comes back empty,
        // like a failed read.
        return offset + length == good.size() || offset == 0 ? good.substr(offset, length)
                                                             : std::string();
      },
      "a.bin");
  EXPECT_TRUE(names.empty());
}

// The simplest conversion callback: the script holds the line byte for byte. Returning true says
// that the line can be expressed in the script's code page.
bool AsWritten(const std::string& line, std::string& bytes) {
  bytes = line;
  return true;
}

TEST(OwnBatchScriptParts, OnlyTheExactLineForThisNameIsRecognised) {
  const std::string line3 = BuildBatchLine("movie.avi", 3) + "\r\n";
  const Names three = {"movie.000", "movie.001", "movie.002"};
  // The whole content must equal the line with its CR LF, so a missing line end, a bare LF or a
  // further command is enough to refuse it. Letter case counts here, unlike in a package. A
  // percent sign is doubled in the script because the command interpreter treats a single one
  // specially, but the names returned have it once.
  struct Case {
    const char* name;
    std::string content;
    const char* source;
    Names expected;
  } cases[] = {
      {"the line for this name", line3, "movie.avi", three},
      {"two parts",
       BuildBatchLine("movie.avi", 2) + "\r\n",
       "movie.avi",
       {"movie.000", "movie.001"}},
      {"percent signs doubled",
       BuildBatchLine("100%.txt", 2) + "\r\n",
       "100%.txt",
       {"100%.000", "100%.001"}},
      {"names with plus signs",
       BuildBatchLine("a+b.c", 2) + "\r\n",
       "a+b.c",
       {"a+b.000", "a+b.001"}},
      {"another file's line", line3, "movie.mkv", {}},
      {"name in another case", line3, "Movie.avi", {}},
      {"without CR LF", BuildBatchLine("movie.avi", 3), "movie.avi", {}},
      {"LF only", BuildBatchLine("movie.avi", 3) + "\n", "movie.avi", {}},
      {"a second command", line3 + "del *.*\r\n", "movie.avi", {}},
      {"a user's build script", "@echo off\r\ng++ -o build.exe build.cpp\r\n", "build.cpp", {}},
      {"one part only", BuildBatchLine("movie.avi", 1) + "\r\n", "movie.avi", {}},
      {"empty", "", "movie.avi", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OwnBatchScriptParts(c.content, c.source, AsWritten), c.expected) << c.name;
}

TEST(OwnBatchScriptParts, ComparesWithTheLineAsConvertedForTheScript) {
  // The script holds the line in the code page it was written in, not the line as built.
  auto upper = [](const std::string& line, std::string& bytes) {
    bytes = line;
    for (char& c : bytes)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return true;
  };
  const std::string written = "COPY /B \"MOVIE.000\"+\"MOVIE.001\" \"MOVIE.AVI\"\r\n";
  // The names come from the source name and not from the script's text, so they stay in lower
  // case.
  EXPECT_EQ(OwnBatchScriptParts(written, "movie.avi", upper), (Names{"movie.000", "movie.001"}));
  EXPECT_TRUE(
      OwnBatchScriptParts(BuildBatchLine("movie.avi", 2) + "\r\n", "movie.avi", upper).empty());
  // A conversion that returns false means the line has no form in the script's code page, so not
  // even the line as built is recognised.
  auto noForm = [](const std::string&, std::string&) { return false; };
  EXPECT_TRUE(
      OwnBatchScriptParts(BuildBatchLine("movie.avi", 2) + "\r\n", "movie.avi", noForm).empty());
}

TEST(OwnBatchScriptParts, TheScriptThatNamesThePartsThroughItsOwnNameIsRecognised) {
  // Stand-in OEM conversion: ASCII only. A name beyond it gets the self-named script, whose
  // text is the same for every such name of one extension: the script's own name, which is
  // the source's base name, completes it.
  auto ascii = [](const std::string& text, std::string& bytes) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // as ASCII.
    for (char c : text)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    bytes = text;
    return true;
  };
  const std::string greek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.bin";
  // In a batch file %~n0 stands for the script's own name without folder and extension. The text
  // therefore fixes the number of parts and the extension, here three and .bin, but not the base
  // name.
  const std::string selfNamed = "Copy /b \"%~n0.000\"+\"%~n0.001\"+\"%~n0.002\" \"%~n0.bin\"\r\n";
  // The self-named form counts for names the conversion cannot express. An ASCII name has a
  // written-out line instead, so the self-named text is not accepted for it. The last name goes
  // beyond ASCII but also holds a percent sign, and stays unrecognised.
  struct Case {
    const char* name;
    std::string content;
    std::string source;
    Names expected;
  } cases[] = {
      {"self-named script of a Greek name", selfNamed, greek,
       {PartName(greek, 0), PartName(greek, 1), PartName(greek, 2)}},
      {"self-named script for another extension", selfNamed,
       ChangeFileExt(greek, ".txt"), {}},
      {"self-named script for an ASCII name (written out for it)", selfNamed, "movie.bin", {}},
      {"the written-out line for a Greek name (never written)",
       BuildBatchLine(greek, 3) + "\r\n", greek, {}},
      {"self-named script for a refused name", selfNamed, "\xE2\x82\xAC 50%.bin", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OwnBatchScriptParts(c.content, c.source, ascii), c.expected) << c.name;
}

}  // namespace
