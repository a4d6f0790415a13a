// What a set of parts is, read the same way by both programs: the joiner reads its own package
// with it, Velkan the package, checksum file or numbered files it is given. The names a set may
// hold (bare file names of one folder, no device), the part-name rule and its numbering, where a
// package's part list lies and what it must name, the integrity record (its footer, its body,
// its CRC-32, its versions, its recovery entries and time), and the lines of a checksum file.
//
// Freestanding (no C runtime, no Windows headers): the joiner uses it without a run time, and
// the native tests and the fuzz target check it under sanitizers. Names are sequences of
// characters: UTF-16 units in the joiner, code points (DecodeUtf8) in Velkan; single bytes are
// taken as their codes, which the tests use for ASCII lists.
#pragma once

#include "crc32.h"
#include "package_format.h"
#include "recovery_code.h"

namespace pset {

using pkg::i32;
using pkg::u32;
using pkg::u64;
using pkg::u8;
typedef long long i64;

// The code of a character: a byte, a UTF-16 unit or a code point.
template <typename Char>
inline u32 Code(Char c) {
  return sizeof(Char) == 1 ? (u32)(u8)c : (u32)c;
}

// ---------------------------------------------------------------------------------------------
// Names

// True when name[0..length) can only mean one file in the set's folder, by one name: not
// empty, no folder or drive delimiter, none of the characters the file system refuses
// (* ? < > " |, controls 0x00-0x1F and 0x7F-0x9F: a NUL would cut the name short), and no
// trailing dot or space (the system drops them, so "a." and "a" would be one file; "." and ".."
// end in a dot too).
template <typename Char>
inline bool IsBareFileName(const Char* name, u32 length) {
  if (length == 0) return false;
  u32 last = Code(name[length - 1]);
  if (last == '.' || last == ' ') return false;
  for (u32 i = 0; i < length; ++i) {
    u32 c = Code(name[i]);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    for (const char* bad = "\\/:*?<>\"|"; *bad != '\0'; ++bad) {
      if (c == (u32)*bad) return false;
    }
  }
  return true;
}

inline u32 UpperAscii(u32 c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// The device names, seven characters each (NUL-padded): no table of pointers, which a program
// would relocate. "#" stands for a device number.
const char kDeviceNames[] =
    "CON\0\0\0\0PRN\0\0\0\0AUX\0\0\0\0NUL\0\0\0\0CONIN$\0CONOUT$COM#\0\0\0LPT#\0\0\0";

// True when the system would open name[0..length) as a device, not as a file: CON, PRN, AUX,
// NUL, COM0-COM9, LPT0-LPT9, CONIN$ and CONOUT$, in any case, with or without an extension,
// and with trailing dots or spaces (NUL.txt, "com1 ", "aux."). COM and LPT followed by a
// superscript 1, 2 or 3 are devices too.
template <typename Char>
inline bool IsDeviceName(const Char* name, u32 length) {
  u32 base = 0;
  while (base < length && Code(name[base]) != '.') ++base;
  // The system drops trailing spaces and dots, of the whole name and of the base.
  if (base == length) {
    while (base > 0 && (Code(name[base - 1]) == ' ' || Code(name[base - 1]) == '.')) --base;
  }
  while (base > 0 && Code(name[base - 1]) == ' ') --base;
  if (base < 3 || base > 7) return false;
  u32 b[8] = {};
  for (u32 i = 0; i < base; ++i) b[i] = UpperAscii(Code(name[i]));
  // The table's entries end before its closing NUL.
  for (const char* n = kDeviceNames; n + 7 < kDeviceNames + sizeof kDeviceNames; n += 7) {
    u32 k = 0;
    for (; k < 7; ++k) {
      u32 c = b[k];
      bool number =
          (c >= '0' && c <= '9') || (sizeof(Char) > 1 && (c == 0xB9 || c == 0xB2 || c == 0xB3));
      if (n[k] == '#' ? !number : (u8)n[k] != c) break;
    }
    if (k == 7) return true;
  }
  return false;
}

enum NameCheck {
  kNameOk,
  kNameNotBare,  // not a file name of the set's folder (see IsBareFileName)
  kNameDevice,   // a name the system takes for a device
};

template <typename Char>
inline NameCheck CheckName(const Char* name, u32 length) {
  if (!IsBareFileName(name, length)) return kNameNotBare;
  return IsDeviceName(name, length) ? kNameDevice : kNameOk;
}

// Code points of UTF-8 text into out (room for length of them); the count, or -1 when the text
// is not UTF-8 (a stray or missing continuation byte, an overlong form, a surrogate, a value
// past U+10FFFF).
inline i32 DecodeUtf8(const char* text, u32 length, u32* out) {
  u32 n = 0;
  for (u32 i = 0; i < length;) {
    u32 c = (u8)text[i++];
    u32 more = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 4;
    if (more == 4 || c > 0xF4) return -1;
    if (more != 0) c &= 0x3F >> more;
    for (u32 k = 0; k < more; ++k, ++i) {
      if (i >= length || ((u8)text[i] & 0xC0) != 0x80) return -1;
      c = c << 6 | ((u8)text[i] & 0x3F);
    }
    if ((more == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
        (more == 3 && (c < 0x10000 || c > 0x10FFFF))) {
      return -1;
    }
    out[n++] = c;
  }
  return (i32)n;
}

// ---------------------------------------------------------------------------------------------
// The part-name rule: part n of a file named F is F with its extension (the text from its last
// ".", the whole name for ".bashrc") changed to "." + n in decimal, at least three digits
// (movie.avi: movie.000 ... movie.999, movie.1000). Recovery part k (1 to 4) is F with its
// extension changed to ".rec" + k. Writer and readers build and compare names with these only.

// Where the extension of name[0..length) starts (length when it has none).
template <typename Char>
inline u32 ExtensionStart(const Char* name, u32 length) {
  for (u32 i = length; i > 0; --i) {
    if (Code(name[i - 1]) == '.') return i - 1;
  }
  return length;
}

// The digits of n, at least three, into digits; their count.
inline u32 PartDigits(u32 n, char digits[10]) {
  char reversed[10];
  u32 count = 0;
  do {
    // Division by the constant 10 compiles to a multiplication (no support library).
    reversed[count++] = (char)('0' + n % 10);
    n /= 10;
  } while (n != 0 || count < 3);
  for (u32 i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
  return count;
}

// Writes part n's name (or, with row >= 1, recovery part row's) of the file named
// name[0..length) to out, which holds length + 12 characters; its length.
template <typename Char>
inline u32 WritePartName(const Char* name, u32 length, u32 n, Char* out, u32 row = 0) {
  u32 at = ExtensionStart(name, length);
  for (u32 i = 0; i < at; ++i) out[i] = name[i];
  char digits[10];
  u32 count = 1;
  if (row != 0) {
    digits[0] = (char)('0' + row);
  } else {
    count = PartDigits(n, digits);
  }
  out[at++] = '.';
  if (row != 0) {
    for (u32 i = 0; i < 3; ++i) out[at++] = (Char)recovery::kRecoveryExtension[1 + i];
  }
  for (u32 i = 0; i < count; ++i) out[at++] = (Char)digits[i];
  return at;
}

// The number of a part name (anything + "." + at least three digits, written as the rule
// writes them: no zero before a fourth digit); *baseLength is where its "." is. False for any
// other name.
template <typename Char>
inline bool ParsePartNumber(const Char* name, u32 length, u32* baseLength, u32* number) {
  u32 at = ExtensionStart(name, length);
  u32 count = length - at - (at < length ? 1 : 0);
  if (at == length || count < 3 || count > 9) return false;
  if (count > 3 && Code(name[at + 1]) == '0') return false;
  u32 n = 0;
  for (u32 i = at + 1; i < length; ++i) {
    u32 c = Code(name[i]);
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *baseLength = at;
  *number = n;
  return true;
}

// True when part[0..partLength) is part n's name of the file named name[0..length), character
// for character. (Read as a number, not written and compared: the joiner checks every part.)
template <typename Char>
inline bool IsPartName(const Char* part, u32 partLength, const Char* name, u32 length, u32 n) {
  u32 at = ExtensionStart(name, length), base = 0, number = 0;
  if (!ParsePartNumber(part, partLength, &base, &number) || base != at || number != n) {
    return false;
  }
  for (u32 i = 0; i < at; ++i) {
    if (part[i] != name[i]) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The part list: "target|part0|...|partN-1|" between the record (or the stub) and the trailer

enum ListCheck {
  kListOk,
  kNoList,            // the list offset points outside the file: no trailer, or a cut-off file
  kListTooLong,       // longer than any list a writer produces: refused before it is read
  kListUnterminated,  // the list does not end with "|"
  kTooFewNames,       // the list does not name the target and at least one part
  kBadName,           // a name that is not a bare file name of the current folder
  kDeviceName,        // a name the system takes for a device (CON, NUL, COM1, ...)
  kNotNumbered,       // a part not named by the part-name rule for the target and its place
};

// Shortest sound list: a target name and one part name, each ended by "|".
const u32 kMinListLength = 4;
// A list longer than this is taken for damage, not for a list of names.
const u32 kMaxReadableListLength = 0x7FFFFFFF;
static_assert(pkg::kMaxListLength < kMaxReadableListLength, "a writer's list must be readable");

// Where the part list of a package of fileSize bytes lies, given the list offset of its
// trailer. The stub must come first (offset above 0) and the list must end where the
// trailer starts.
inline ListCheck LocateList(i64 fileSize, i32 listOffset, u32* listLength) {
  if (fileSize < (i64)pkg::kTrailerSize || listOffset <= 0) return kNoList;
  i64 length = fileSize - (i64)pkg::kTrailerSize - (i64)listOffset;
  if (length < (i64)kMinListLength || length > (i64)kMaxReadableListLength) return kNoList;
  if (length > (i64)pkg::kMaxListLength) return kListTooLong;
  *listLength = (u32)length;
  return kListOk;
}

// Checks a part list "target|part0|...|partN-1|": every name bare and no device, and part i
// named as the part-name rule names part i of the target (so the names are distinct, the
// numbering contiguous from 0). On success *nameCount is the number of names (target
// included). On kBadName, kDeviceName or kNotNumbered, [*badStart, *badStart + *badLength) is
// that name.
template <typename Char>
inline ListCheck CheckList(const Char* list, u32 length, u32* nameCount, u32* badStart,
                           u32* badLength) {
  if (length == 0 || Code(list[length - 1]) != (u32)pkg::kListSeparator) return kListUnterminated;
  u32 count = 0;
  u32 start = 0;
  u32 targetLength = 0;
  for (u32 i = 0; i < length; ++i) {
    if (Code(list[i]) != (u32)pkg::kListSeparator) continue;
    NameCheck name = CheckName(list + start, i - start);
    ListCheck bad = name == kNameNotBare ? kBadName : name == kNameDevice ? kDeviceName : kListOk;
    if (bad == kListOk && count != 0 &&
        !IsPartName(list + start, i - start, list, targetLength, count - 1)) {
      bad = kNotNumbered;
    }
    if (bad != kListOk) {
      *badStart = start;
      *badLength = i - start;
      return bad;
    }
    if (count == 0) targetLength = i;
    ++count;
    start = i + 1;
  }
  if (count < 2) return kTooFewNames;
  *nameCount = count;
  return kListOk;
}

// ---------------------------------------------------------------------------------------------
// Where the joiner program ends in a package: at the end of its furthest section's raw data, as
// its headers say (the headers of a program file, as read from its start or as mapped with it).
// Between that end and the list offset lies nothing or exactly one integrity record.

// True when the first `available` bytes of a file hold a program's headers, whole.
inline bool HasProgramHeaders(const u8* image, u32 available) {
  if (available < 0x40 || image[0] != 'M' || image[1] != 'Z') return false;
  u32 pe = pkg::GetLE32(image + 0x3C);
  if (pe > available || available - pe < 24 || pkg::GetLE32(image + pe) != 0x4550) return false;
  u32 sections = pkg::GetLE32(image + pe + 4) >> 16;
  u32 optional = pkg::GetLE32(image + pe + 20) & 0xFFFF;
  u32 table = pe + 24 + optional;
  return optional >= 64 && table <= available && (available - table) / 40 >= sections;
}

// The end, from headers that HasProgramHeaders accepts (the joiner reads its own, as mapped).
inline u32 ProgramEnd(const u8* image) {
  const u8* pe = image + pkg::GetLE32(image + 0x3C);
  u32 sections = pkg::GetLE32(pe + 4) >> 16;
  const u8* section = pe + 24 + (pkg::GetLE32(pe + 20) & 0xFFFF);
  u32 end = pkg::GetLE32(pe + 24 + 60);  // SizeOfHeaders
  for (; sections != 0; --sections, section += 40) {
    u32 size = pkg::GetLE32(section + 16);
    u32 sectionEnd = pkg::GetLE32(section + 20) + size;
    if (size != 0 && sectionEnd > end) end = sectionEnd;
  }
  return end;
}

// ---------------------------------------------------------------------------------------------
// The integrity record between the stub and the part list (common/package_format.h)

enum RecordCheck {
  kNoRecord,            // no record footer (no signature) where the record must end
  kRecordOk,
  kRecordDamaged,       // a footer, but the record does not fit it, its CRC or the part list
  kRecordOtherVersion,  // a record of another version (footer->version), from another build
};

// The shortest body a record of this version can have for partCount parts; 0 for a version
// this build does not read. The one place that knows which fields each version has.
inline u64 ShortestBody(u32 version, u32 partCount) {
  u64 parts = pkg::RecordBodyLength(partCount);
  switch (version) {
    case pkg::kRecordVersion:
      return parts;
    case pkg::kRecordVersionRecovery:
      return parts + pkg::kRecoveryHeaderSize + pkg::kRecordEntrySize;
    case pkg::kRecordVersionTime:
      return parts + pkg::kRecoveryHeaderSize + pkg::kRecordTimeSize;
  }
  return 0;
}

// Checks the footer read from the last kRecordFooterSize bytes of the recordLength bytes that
// lie between the stub and the part list, for a list naming partCount parts: on kRecordOk, the
// record fills those bytes exactly and its body is as long as its version's shortest or longer
// (CheckRecordBody checks the rest).
inline RecordCheck CheckRecordFooter(const u8 bytes[pkg::kRecordFooterSize], u64 recordLength,
                                     u32 partCount, pkg::RecordFooter* footer) {
  if (!pkg::DecodeRecordFooter(bytes, footer)) return kNoRecord;
  u64 shortest = ShortestBody(footer->version, partCount);
  if (shortest == 0) return kRecordOtherVersion;
  if (footer->bodyLength < shortest) return kRecordDamaged;
  if (footer->version == pkg::kRecordVersion && footer->bodyLength != shortest) {
    return kRecordDamaged;
  }
  if (recordLength != (u64)footer->bodyLength + pkg::kRecordFooterSize) return kRecordDamaged;
  return kRecordOk;
}

// What an accepted record says.
struct RecordInfo {
  pkg::RecordHeader header;
  const u8* entries;          // the N part entries (size, CRC-32)
  u32 recoveryCount;          // 0 to 4
  const u8* recoveryEntries;  // their entries, ".rec1" first
  u64 utcTime;                // the original's last write (FILETIME ticks); 0: not recorded
};

// Checks the record (body and footer, as CheckRecordFooter accepted it) against its CRC, which
// covers it and the part list and trailer after it (listAndTrailer, length bytes), and against
// the part list: as many entries as parts, and sizes that add up to the original's; recovery
// fields must name the code and hold as many recovery parts (1 to 4; 0 too from version 4) as
// the body's length says. On kRecordOk, *info says what the record holds.
inline RecordCheck CheckRecordBody(const crc32::Crc32& crc, const u8* record,
                                   const pkg::RecordFooter& footer, const u8* listAndTrailer,
                                   u32 length, u32 partCount, RecordInfo* info) {
  if (pkg::RecordCrc(crc, record, footer.bodyLength, listAndTrailer, length) != footer.crc) {
    return kRecordDamaged;
  }
  info->header = pkg::DecodeRecordHeader(record);
  if (info->header.partCount != partCount) return kRecordDamaged;
  info->entries = record + pkg::kRecordHeaderSize;
  u64 total = 0;
  for (u32 i = 0; i < partCount; ++i) {
    total += pkg::DecodeRecordEntry(info->entries + i * pkg::kRecordEntrySize).size;
  }
  if (total != info->header.originalSize) return kRecordDamaged;
  u64 at = pkg::RecordBodyLength(partCount);
  info->recoveryCount = 0;
  info->recoveryEntries = record + at;
  info->utcTime = 0;
  if (footer.version != pkg::kRecordVersion) {
    pkg::RecoveryHeader recovery = pkg::DecodeRecoveryHeader(record + at);
    u32 r = recovery.count;
    bool timed = footer.version == pkg::kRecordVersionTime;
    if (recovery.scheme != pkg::kRecoveryScheme || r > pkg::kMaxRecoveryCount ||
        (r == 0 && !timed)) {
      return kRecordDamaged;
    }
    at += pkg::kRecoveryHeaderSize;
    info->recoveryCount = r;
    info->recoveryEntries = record + at;
    at += (u64)pkg::kRecordEntrySize * r;
    if (timed) {
      info->utcTime = pkg::GetLE64(record + at);
      at += pkg::kRecordTimeSize;
    }
  }
  return footer.bodyLength == at ? kRecordOk : kRecordDamaged;
}

// ---------------------------------------------------------------------------------------------
// Checksum files (SFV): ";" comment lines, empty lines, and entry lines "name" + " " + 8
// hexadecimal digits of the file's CRC-32.

enum SfvLine {
  kSfvEmpty,
  kSfvComment,
  kSfvEntry,
  kSfvNotALine,  // neither: the text is no SFV list
};

// Reads one line (without its line end): on kSfvEntry, *nameLength is the length of the name
// that starts it and *crc the value of its digits.
inline SfvLine ReadSfvLine(const char* line, u32 length, u32* nameLength, u32* crc) {
  if (length == 0) return kSfvEmpty;
  if (line[0] == ';') return kSfvComment;
  if (length < 10 || line[length - 9] != ' ') return kSfvNotALine;
  u32 value = 0;
  for (u32 i = length - 8; i < length; ++i) {
    u32 c = (u8)line[i];
    u32 digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : 16;
    if (digit == 16) return kSfvNotALine;
    value = value << 4 | digit;
  }
  *nameLength = length - 9;
  *crc = value;
  return kSfvEntry;
}

}  // namespace pset
