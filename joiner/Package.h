// How the joiner finds and checks the part list in its own program file.
//
// Freestanding (no C runtime, no Windows headers): the joiner uses it without a run time, and
// the native tests check it under sanitizers.
#pragma once

#include "crc32.h"
#include "package_format.h"

namespace orvik {

typedef long long i64;

enum ListCheck {
  kListOk,
  kNoList,            // the list offset points outside the file: no trailer, or a cut-off file
  kListTooLong,       // longer than any list a writer produces: refused before it is read
  kListUnterminated,  // the list does not end with "|"
  kTooFewNames,       // the list does not name the target and at least one part
  kBadName,           // a name that is not a bare file name of the current folder
  kDeviceName,        // a name the system takes for a device (CON, NUL, COM1, ...)
};

// Shortest sound list: a target name and one part name, each ended by "|".
const pkg::u32 kMinListLength = 4;
// A list longer than this is taken for damage, not for a list of names.
const pkg::u32 kMaxListLength = 0x7FFFFFFF;
static_assert(pkg::kMaxListLength < kMaxListLength, "a writer's list must be readable");

// Where the part list of a package of fileSize bytes lies, given the list offset of its
// trailer. The stub must come first (offset above 0) and the list must end where the
// trailer starts.
inline ListCheck LocateList(i64 fileSize, pkg::i32 listOffset, pkg::u32* listLength) {
  if (fileSize < (i64)pkg::kTrailerSize || listOffset <= 0) return kNoList;
  i64 length = fileSize - (i64)pkg::kTrailerSize - (i64)listOffset;
  if (length < (i64)kMinListLength || length > (i64)kMaxListLength) return kNoList;
  if (length > (i64)pkg::kMaxListLength) return kListTooLong;
  *listLength = (pkg::u32)length;
  return kListOk;
}

// The code of a character: a byte of a single-byte list, or a UTF-16 unit.
template <typename Char>
inline unsigned Code(Char c) {
  return (unsigned)c & (sizeof(Char) == 1 ? 0xFFu : 0xFFFFFFFFu);
}

// True when name[0..length) can only mean a file in the current folder: not empty, no
// folder or drive delimiter, not "." or "..", and no control character (a NUL would cut the
// name short when it is handed to the system).
template <typename Char>
inline bool IsBareFileName(const Char* name, pkg::u32 length) {
  if (length == 0) return false;
  if (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'))) return false;
  for (pkg::u32 i = 0; i < length; ++i) {
    unsigned c = Code(name[i]);
    if (c == '\\' || c == '/' || c == ':' || c < 0x20) return false;
  }
  return true;
}

inline unsigned UpperAscii(unsigned c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// True when the system would open name[0..length) as a device, not as a file: CON, PRN, AUX,
// NUL, COM0-COM9, LPT0-LPT9, CONIN$ and CONOUT$, in any case, with or without an extension,
// and with trailing dots or spaces (NUL.txt, "com1 ", "aux."). In UTF-16 names, COM and LPT
// followed by a superscript 1, 2 or 3 are devices too.
// The device names, seven characters each (NUL-padded): no table of pointers, which a program
// would relocate. "#" stands for a device number.
const char kDeviceNames[] =
    "CON\0\0\0\0PRN\0\0\0\0AUX\0\0\0\0NUL\0\0\0\0CONIN$\0CONOUT$COM#\0\0\0LPT#\0\0\0";

template <typename Char>
inline bool IsDeviceName(const Char* name, pkg::u32 length) {
  pkg::u32 base = 0;
  while (base < length && name[base] != '.') ++base;
  // The system drops trailing spaces and dots, of the whole name and of the base.
  if (base == length) {
    while (base > 0 && (name[base - 1] == ' ' || name[base - 1] == '.')) --base;
  }
  while (base > 0 && name[base - 1] == ' ') --base;
  if (base < 3 || base > 7) return false;
  unsigned b[8] = {};
  for (pkg::u32 i = 0; i < base; ++i) b[i] = UpperAscii(Code(name[i]));
  // The table's entries end before its closing NUL.
  for (const char* n = kDeviceNames; n + 7 < kDeviceNames + sizeof kDeviceNames; n += 7) {
    pkg::u32 k = 0;
    for (; k < 7; ++k) {
      unsigned c = b[k];
      bool number = (c >= '0' && c <= '9') ||
                    (sizeof(Char) > 1 && (c == 0xB9 || c == 0xB2 || c == 0xB3));
      if (n[k] == '#' ? !number : (unsigned char)n[k] != c) break;
    }
    if (k == 7) return true;
  }
  return false;
}

// Checks a part list "target|part0|...|partN-1|" (single bytes or UTF-16). On success
// *nameCount is the number of names (target included). On kBadName or kDeviceName,
// [*badStart, *badStart + *badLength) is that name.
template <typename Char>
inline ListCheck CheckList(const Char* list, pkg::u32 length, pkg::u32* nameCount,
                           pkg::u32* badStart, pkg::u32* badLength) {
  if (length == 0 || list[length - 1] != pkg::kListSeparator) return kListUnterminated;
  pkg::u32 count = 0;
  pkg::u32 start = 0;
  for (pkg::u32 i = 0; i < length; ++i) {
    if (list[i] != pkg::kListSeparator) continue;
    bool bare = IsBareFileName(list + start, i - start);
    if (!bare || IsDeviceName(list + start, i - start)) {
      *badStart = start;
      *badLength = i - start;
      return bare ? kDeviceName : kBadName;
    }
    ++count;
    start = i + 1;
  }
  if (count < 2) return kTooFewNames;
  *nameCount = count;
  return kListOk;
}

// ---------------------------------------------------------------------------------------------
// The integrity record between the stub and the part list (common/package_format.h)

enum RecordCheck {
  kNoRecord,            // no record footer (no signature) where the record must end
  kRecordOk,
  kRecordDamaged,       // a footer, but the record does not fit it, its CRC or the part list
  kRecordOtherVersion,  // a record of another version (footer->version), from another build
};

// Checks the footer read from the last kRecordFooterSize bytes of the recordLength bytes that
// lie between the stub and the part list, for a list naming partCount parts: on kRecordOk, the
// record fills those bytes exactly, and its body is as long as version 2's or longer (version 3:
// CheckRecordBody checks its recovery fields).
inline RecordCheck CheckRecordFooter(const pkg::u8 bytes[pkg::kRecordFooterSize],
                                     pkg::u64 recordLength, pkg::u32 partCount,
                                     pkg::RecordFooter* footer) {
  if (!pkg::DecodeRecordFooter(bytes, footer)) return kNoRecord;
  bool recovery = footer->version == pkg::kRecordVersionRecovery;
  if (footer->version != pkg::kRecordVersion && !recovery) return kRecordOtherVersion;
  pkg::u64 parts = pkg::RecordBodyLength(partCount);
  if (recovery ? footer->bodyLength <= parts : footer->bodyLength != parts) return kRecordDamaged;
  if (recordLength != (pkg::u64)footer->bodyLength + pkg::kRecordFooterSize) return kRecordDamaged;
  return kRecordOk;
}

// Checks the record (body and footer, as CheckRecordFooter accepted it) against its CRC, which
// covers it and the part list and trailer after it (listAndTrailer, length bytes), and against
// the part list: as many entries as parts, and sizes that add up to the original's; a version 3
// record must name the code and hold as many recovery parts (1 to 4) as it says. On kRecordOk,
// *header is the decoded header and *recoveryCount (when given) the number of recovery parts,
// 0 for version 2.
inline RecordCheck CheckRecordBody(const crc32::Crc32& crc, const pkg::u8* record,
                                   const pkg::RecordFooter& footer, const pkg::u8* listAndTrailer,
                                   pkg::u32 length, pkg::u32 partCount,
                                   pkg::RecordHeader* header, pkg::u32* recoveryCount = 0) {
  if (pkg::RecordCrc(crc, record, footer.bodyLength, listAndTrailer, length) != footer.crc) {
    return kRecordDamaged;
  }
  *header = pkg::DecodeRecordHeader(record);
  if (header->partCount != partCount) return kRecordDamaged;
  pkg::u64 total = 0;
  for (pkg::u32 i = 0; i < partCount; ++i) {
    total += pkg::DecodeRecordEntry(record + pkg::kRecordHeaderSize + i * pkg::kRecordEntrySize).size;
  }
  if (total != header->originalSize) return kRecordDamaged;
  pkg::u32 r = 0;
  if (footer.version == pkg::kRecordVersionRecovery) {
    pkg::RecoveryHeader recovery =
        pkg::DecodeRecoveryHeader(record + pkg::RecordBodyLength(partCount));
    r = recovery.count;
    if (recovery.scheme != pkg::kRecoveryScheme || r == 0 || r > pkg::kMaxRecoveryCount ||
        footer.bodyLength != pkg::RecordBodyLength(partCount, r)) {
      return kRecordDamaged;
    }
  }
  if (recoveryCount) *recoveryCount = r;
  return kRecordOk;
}

// The recovery parts' entries of a version 3 record (as many as CheckRecordBody counted).
inline const pkg::u8* RecoveryEntries(const pkg::u8* record, pkg::u32 partCount) {
  return record + pkg::RecordBodyLength(partCount) + pkg::kRecoveryHeaderSize;
}

}  // namespace orvik
