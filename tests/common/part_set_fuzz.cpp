// libFuzzer target of the reader of a set (common/part_set.h), as both programs use it.
//
// An input is one of:
//   'P' + uint32 S + tail   a package whose program ends at S: the bytes after the program (record,
//                           part list, trailer) as the joiner reads them from its own file
//   'S' + text              a checksum file, line by line, as Velkan reads it
// Every input the reader accepts is checked against what it promises, independently of how it
// decided: names bare, no device, distinct, numbered without a gap from 0; the record filling
// exactly the room between the program and the list, its sizes adding up to the original's, its
// version's fields whole, at most four recovery parts; an SFV entry that reads back as written.
// A broken promise aborts (a finding), as does any fault the sanitizers see.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "part_set.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

const crc32::Crc32& Crc() {
  static crc32::Crc32* tables = [] {
    auto* t = new crc32::Crc32();
    t->Init();
    return t;
  }();
  return *tables;
}

// The names of an accepted list, as [start, end) pairs.
struct Name {
  pset::u32 start, end;
};

template <typename Char>
void CheckAcceptedList(const Char* list, pset::u32 length, pset::u32 count) {
  std::vector<Name> names;
  pset::u32 start = 0;
  for (pset::u32 i = 0; i < length; ++i) {
    if (pset::Code(list[i]) == (pset::u32)pkg::kListSeparator) {
      names.push_back({start, i});
      start = i + 1;
    }
  }
  Require(start == length, "the list ends with its separator");
  Require(names.size() == count && count >= 2, "the count is the names'");
  const Name target = names[0];
  const pset::u32 base = pset::ExtensionStart(list + target.start, target.end - target.start);
  for (pset::u32 k = 0; k < count; ++k) {
    const Char* name = list + names[k].start;
    const pset::u32 n = names[k].end - names[k].start;
    Require(n > 0, "no empty name");
    Require(pset::Code(name[n - 1]) != '.' && pset::Code(name[n - 1]) != ' ',
            "no trailing dot or space");
    for (pset::u32 i = 0; i < n; ++i) {
      const pset::u32 c = pset::Code(name[i]);
      Require(c >= 0x20 && !(c >= 0x7F && c <= 0x9F), "no control character");
      Require(c >= 0x80 || std::strchr("\\/:*?<>\"|", (int)c) == nullptr, "no refused character");
    }
    Require(!pset::IsDeviceName(name, n), "no device");
    if (k == 0) continue;
    // Part k - 1: the target's base, ".", at least three digits, the number k - 1.
    pset::u32 at = 0, number = 0;
    Require(pset::ParsePartNumber(name, n, &at, &number), "a part has a number");
    Require(number == k - 1, "numbered without a gap from 0");
    Require(at == base, "the part's base is the target's");
    for (pset::u32 i = 0; i < at; ++i) Require(name[i] == list[target.start + i], "same base");
  }
  // Distinct: parts differ in their numbers; the target may only be named as a part's number
  // would name it (the joiner refuses that target by itself).
  if (count <= 64) {
    for (pset::u32 a = 1; a < count; ++a) {
      for (pset::u32 b = a + 1; b < count; ++b) {
        const bool same = names[a].end - names[a].start == names[b].end - names[b].start &&
                          std::memcmp(list + names[a].start, list + names[b].start,
                                      (names[a].end - names[a].start) * sizeof(Char)) == 0;
        Require(!same, "parts are distinct");
      }
    }
  }
}

void FuzzPackage(const uint8_t* data, size_t size) {
  if (size < 4) return;
  const pset::u32 programEnd = pkg::GetLE32(data);
  const uint8_t* tail = data + 4;
  const pset::u64 tailLength = size - 4;
  const pset::i64 fileSize = (pset::i64)programEnd + (pset::i64)tailLength;
  if (tailLength < pkg::kTrailerSize) return;
  const pkg::Trailer trailer = pkg::DecodeTrailer(tail + tailLength - pkg::kTrailerSize);
  pset::u32 listLength = 0;
  if (pset::LocateList(fileSize, trailer.listOffset, &listLength) != pset::kListOk) return;
  Require((pset::i64)trailer.listOffset + listLength + pkg::kTrailerSize == fileSize,
          "the list ends where the trailer starts");
  if ((pset::u32)trailer.listOffset < programEnd) return;  // the list inside the program
  const uint8_t* list = tail + ((pset::u32)trailer.listOffset - programEnd);
  pset::u32 separators = 0;
  for (pset::u32 i = 0; i < listLength; ++i) separators += list[i] == pkg::kListSeparator;

  const pset::u64 room = (pset::u32)trailer.listOffset - programEnd;
  if (room != 0 && room >= pkg::kRecordFooterSize && separators >= 2) {
    pkg::RecordFooter footer;
    const uint8_t* footerBytes = list - pkg::kRecordFooterSize;
    if (pset::CheckRecordFooter(footerBytes, room, separators - 1, &footer) == pset::kRecordOk) {
      Require(footer.bodyLength + (pset::u64)pkg::kRecordFooterSize == room,
              "the record fills its room");
      pset::RecordInfo info;
      const uint8_t* record = list - room;
      if (pset::CheckRecordBody(Crc(), record, footer, list, listLength + pkg::kTrailerSize,
                                separators - 1, &info) == pset::kRecordOk) {
        const pset::u32 n = separators - 1;
        Require(info.header.partCount == n, "an entry per part");
        pset::u64 total = 0;
        for (pset::u32 i = 0; i < n; ++i) {
          total += pkg::DecodeRecordEntry(info.entries + i * pkg::kRecordEntrySize).size;
        }
        Require(total == info.header.originalSize, "the sizes add up to the original's");
        Require(info.recoveryCount <= pkg::kMaxRecoveryCount, "at most four recovery parts");
        pset::u64 body = 16 + 12ull * n;
        if (footer.version >= 3) body += 8 + 12ull * info.recoveryCount;
        if (footer.version == 4) body += 8;
        Require(footer.version >= 2 && footer.version <= 4, "a version this build reads");
        Require(footer.version != 3 || info.recoveryCount >= 1, "version 3 has recovery parts");
        Require(body == footer.bodyLength, "the body holds exactly its version's fields");
        Require(info.recoveryEntries + 12ull * info.recoveryCount <= record + footer.bodyLength,
                "the recovery entries lie in the body");
        Require(pkg::RecordCrc(Crc(), record, footer.bodyLength, list,
                               listLength + pkg::kTrailerSize) == footer.crc,
                "the CRC covers record, list and trailer");
      }
    }
  }

  // The list as single bytes, and (when it is UTF-8) as the code points Velkan reads.
  pset::u32 count = 0, badStart = 0, badLength = 0;
  const pset::ListCheck check =
      pset::CheckList((const char*)list, listLength, &count, &badStart, &badLength);
  if (check == pset::kListOk) {
    CheckAcceptedList((const char*)list, listLength, count);
  } else if (check == pset::kBadName || check == pset::kDeviceName ||
             check == pset::kNotNumbered) {
    Require(badStart <= listLength && badLength <= listLength - badStart,
            "a refused name lies in the list");
  }
  std::vector<pset::u32> codes(listLength + 1);
  const pset::i32 decoded = pset::DecodeUtf8((const char*)list, listLength, codes.data());
  Require(decoded <= (pset::i32)listLength, "no more characters than bytes");
  if (decoded > 0 &&
      pset::CheckList(codes.data(), (pset::u32)decoded, &count, &badStart, &badLength) ==
          pset::kListOk) {
    CheckAcceptedList(codes.data(), (pset::u32)decoded, count);
    for (pset::i32 i = 0; i < decoded; ++i) {
      Require(codes[i] <= 0x10FFFF && !(codes[i] >= 0xD800 && codes[i] <= 0xDFFF),
              "code points are characters");
    }
  }
  // The program's headers, when the tail starts with some.
  if (pset::HasProgramHeaders(tail, (pset::u32)(tailLength < 4096 ? tailLength : 4096))) {
    (void)pset::ProgramEnd(tail);
  }
}

void FuzzChecksumFile(const uint8_t* data, size_t size) {
  const char* text = (const char*)data;
  size_t at = 0;
  while (at < size) {
    const void* newline = std::memchr(text + at, '\n', size - at);
    size_t end = newline ? (size_t)((const char*)newline - text) : size;
    size_t length = end - at;
    if (length > 0 && text[at + length - 1] == '\r') --length;
    pset::u32 nameLength = 0, crc = 0;
    const pset::SfvLine kind = pset::ReadSfvLine(text + at, (pset::u32)length, &nameLength, &crc);
    if (kind == pset::kSfvEntry) {
      Require(nameLength + 9 == length && text[at + nameLength] == ' ', "name, space, digits");
      char digits[9];
      std::snprintf(digits, sizeof digits, "%08X", crc);
      for (int i = 0; i < 8; ++i) {
        char c = text[at + nameLength + 1 + i];
        if (c >= 'a' && c <= 'f') c = (char)(c - 'a' + 'A');
        Require(c == digits[i], "the CRC reads back as written");
      }
      std::vector<pset::u32> codes(nameLength + 1);
      const pset::i32 n = pset::DecodeUtf8(text + at, nameLength, codes.data());
      if (n >= 0) (void)pset::CheckName(codes.data(), (pset::u32)n);
    } else if (kind == pset::kSfvEmpty) {
      Require(length == 0, "an empty line is empty");
    } else if (kind == pset::kSfvComment) {
      Require(text[at] == ';', "a comment starts with ;");
    }
    at = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] == 'P') FuzzPackage(data + 1, size - 1);
  if (data[0] == 'S') FuzzChecksumFile(data + 1, size - 1);
  return 0;
}
