// Joiner package format, shared by the writer (splitter) and the reader (joiner).
//
// A package is:  stub | [integrity record] | part list | date | attributes | list offset
//   stub         the joiner program, byte for byte; it ends where its furthest section's raw
//                data ends (its PE headers say where)
//   record       optional: the original size and every part's size and CRC-32 (below)
//   part list    "orig|part0|part1|...|partN-1|", no terminator (L bytes); single-byte
//                characters, or UTF-8 when the record says so
//   date         int32  DOS packed local date (high 16 bits) and time (low 16 bits); -1 = unknown
//   attributes   uint32 Windows file attributes; 0xFFFFFFFF = unknown
//   list offset  int32  where the part list starts (after the record, when there is one)
// All integers little-endian. The trailer is always the last 12 bytes.
//
// Between the end of the stub and the list offset lies either nothing (a package without a
// record, joined without checks) or exactly one integrity record, which ends where the list
// starts; anything else there is damage. A reader finds the record from the list offset
// backwards by its footer:
//   flags          uint32  kFlagUtf8List, others 0
//   original size  uint64  bytes of the original file
//   part count     uint32  N, as many as the part list names
//   N entries      uint64 size, uint32 CRC-32 (common/crc32.h) of each part, in list order
//   footer         uint32 body length (the bytes above: 16 + 12 N, plus version 3's fields),
//                  uint32 format version (2, or 3 below),
//                  uint32 CRC-32, 8-byte signature
// The CRC-32 (RecordCrc) runs over the body, the footer's length and version, the part list and
// the trailer: everything after the stub but the CRC field itself and the signature, so damage
// to a name, the date, the attributes or the list offset is found as well as damage to the
// record. (Version 1, which no release wrote, covered the record alone.)
//
// Extending the record: a later version keeps every field above where it is and adds its own
// after the N entries, counted in the body length; the footer stays last, so its signature still
// ends at the list offset and the body still starts at list offset - 20 - body length. The
// version tells a reader which fields follow the entries; a reader refuses a version it does not
// know (a record from a newer build) rather than guess.
//
// Version 3: a split with recovery parts (common/recovery_code.h). After the N entries:
//   scheme         uint32  kRecoveryScheme: the GF(2^16) Cauchy code of recovery_code.h
//   count          uint32  r, 1 to 4
//   r entries      uint64 size, uint32 CRC-32 of each recovery part (".rec1" first), as above
// so the body length is 16 + 12 N + 8 + 12 r.
//
// Version 4, what a split writes now: version 3's fields, with r from 0 to 4 (0: no recovery
// parts, the scheme still kRecoveryScheme), then
//   time           uint64  the original's last-write time in UTC, as a FILETIME (100 ns since
//                          1601); 0 when it could not be read
// so the body length is 16 + 12 N + 8 + 12 r + 8. The trailer's date, local time without a zone,
// stays for readers of the earlier versions; a reader of this one restores the UTC time.
// Which fields each version has is known in one place: common/part_set.h, ShortestBody and
// CheckRecordBody.
//
// Freestanding: no C runtime, no Windows headers, so the joiner can use it without a runtime.
#pragma once

namespace pkg {

typedef unsigned char u8;
typedef unsigned int u32;
typedef int i32;
typedef unsigned long long u64;

const char kListSeparator = '|';
const u32 kTrailerSize = 12;
// Offsets of the trailer fields, counted back from the end of the package.
const u32 kDateFromEnd = 12;
const u32 kAttributesFromEnd = 8;
const u32 kListOffsetFromEnd = 4;

const i32 kUnknownDate = -1;
const u32 kUnknownAttributes = 0xFFFFFFFFu;

// The joiner's copy buffer (the split engine sizes its own: splitter/engine/CopyLoop.cpp).
const u32 kCopyBufferSize = 61440;

// On a little-endian machine a plain unaligned load or store (one instruction, and in the
// joiner's size budget every byte counts); elsewhere byte by byte.
inline void PutLE32(u8* p, u32 v) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  __builtin_memcpy(p, &v, 4);
#else
  p[0] = (u8)(v & 0xFF);
  p[1] = (u8)((v >> 8) & 0xFF);
  p[2] = (u8)((v >> 16) & 0xFF);
  p[3] = (u8)((v >> 24) & 0xFF);
#endif
}

inline u32 GetLE32(const u8* p) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  u32 v;
  __builtin_memcpy(&v, p, 4);
  return v;
#else
  return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
#endif
}

inline void PutLE64(u8* p, u64 v) {
  PutLE32(p, (u32)v);
  PutLE32(p + 4, (u32)(v >> 32));
}

inline u64 GetLE64(const u8* p) { return (u64)GetLE32(p) | ((u64)GetLE32(p + 4) << 32); }

struct Trailer {
  i32 date;
  u32 attributes;
  i32 listOffset;
};

// Writes the 12 trailer bytes: date, attributes, list offset.
inline void EncodeTrailer(const Trailer& t, u8 out[kTrailerSize]) {
  PutLE32(out + 0, (u32)t.date);
  PutLE32(out + 4, t.attributes);
  PutLE32(out + 8, (u32)t.listOffset);
}

// Reads the trailer from the last 12 bytes of a package.
inline Trailer DecodeTrailer(const u8 in[kTrailerSize]) {
  Trailer t;
  t.date = (i32)GetLE32(in + 0);
  t.attributes = GetLE32(in + 4);
  t.listOffset = (i32)GetLE32(in + 8);
  return t;
}

// ---------------------------------------------------------------------------------------------
// Integrity record

const u8 kRecordSignature[8] = {'O', 'r', 'v', 'i', 'k', 'C', 'R', 'C'};
const u32 kRecordVersion = 2;          // parts only
const u32 kRecordVersionRecovery = 3;  // parts and recovery parts
const u32 kRecordVersionTime = 4;      // parts, recovery parts (0 to 4) and the UTC time
const u32 kRecordTimeSize = 8;
const u32 kRecordHeaderSize = 16;  // flags, original size, part count
const u32 kRecordEntrySize = 12;   // size, CRC-32
const u32 kRecordFooterSize = 20;  // body length, version, CRC-32, signature
// Bit 0 of the flags: the part list holds UTF-8. Without it (or without a record) the list is
// in the single-byte code page.
const u32 kFlagUtf8List = 1u << 0;

// The longest part list a writer produces: a longer one is refused before it is read.
// 64 MiB holds over two million part names of 30 bytes.
const u32 kMaxListLength = 64u << 20;

struct RecordHeader {
  u32 flags;
  u64 originalSize;
  u32 partCount;
};

struct RecordEntry {
  u64 size;
  u32 crc;
};

struct RecordFooter {
  u32 bodyLength;
  u32 version;
  u32 crc;
};

const u32 kRecoveryHeaderSize = 8;  // scheme, count
const u32 kRecoveryScheme = 1;
const u32 kMaxRecoveryCount = 4;

// Length of the record body for n parts: the header and entries alone (version 2's body), or
// with the recovery fields for r recovery parts (version 3, r >= 1) and, with `time`, the time
// after them (version 4).
inline u64 RecordBodyLength(u32 partCount, u32 recoveryCount = 0, bool time = false) {
  u64 length = kRecordHeaderSize + (u64)kRecordEntrySize * partCount;
  if (recoveryCount != 0 || time) {
    length += kRecoveryHeaderSize + (u64)kRecordEntrySize * recoveryCount;
  }
  if (time) length += kRecordTimeSize;
  return length;
}

// The recovery fields of a version 3 record (after the N entries).
struct RecoveryHeader {
  u32 scheme;
  u32 count;
};

inline void EncodeRecoveryHeader(const RecoveryHeader& h, u8 out[kRecoveryHeaderSize]) {
  PutLE32(out, h.scheme);
  PutLE32(out + 4, h.count);
}

inline RecoveryHeader DecodeRecoveryHeader(const u8 in[kRecoveryHeaderSize]) {
  RecoveryHeader h;
  h.scheme = GetLE32(in);
  h.count = GetLE32(in + 4);
  return h;
}

inline void EncodeRecordHeader(const RecordHeader& h, u8 out[kRecordHeaderSize]) {
  PutLE32(out, h.flags);
  PutLE64(out + 4, h.originalSize);
  PutLE32(out + 12, h.partCount);
}

inline RecordHeader DecodeRecordHeader(const u8 in[kRecordHeaderSize]) {
  RecordHeader h;
  h.flags = GetLE32(in);
  h.originalSize = GetLE64(in + 4);
  h.partCount = GetLE32(in + 12);
  return h;
}

inline void EncodeRecordEntry(const RecordEntry& e, u8 out[kRecordEntrySize]) {
  PutLE64(out, e.size);
  PutLE32(out + 8, e.crc);
}

inline RecordEntry DecodeRecordEntry(const u8 in[kRecordEntrySize]) {
  RecordEntry e;
  e.size = GetLE64(in);
  e.crc = GetLE32(in + 8);
  return e;
}

// The footer's first 8 bytes (body length, version), over which, after the body, its CRC runs.
inline void EncodeRecordFooterHead(u32 bodyLength, u8 out[8], u32 version = kRecordVersion) {
  PutLE32(out, bodyLength);
  PutLE32(out + 4, version);
}

// The whole footer; crc as RecordCrc gives it.
inline void EncodeRecordFooter(u32 bodyLength, u32 crc, u8 out[kRecordFooterSize],
                               u32 version = kRecordVersion) {
  EncodeRecordFooterHead(bodyLength, out, version);
  PutLE32(out + 8, crc);
  for (int i = 0; i < 8; ++i) out[12 + i] = kRecordSignature[i];
}

// False when the bytes carry no record footer (no signature).
inline bool DecodeRecordFooter(const u8 in[kRecordFooterSize], RecordFooter* f) {
  for (int i = 0; i < 8; ++i) {
    if (in[12 + i] != kRecordSignature[i]) return false;
  }
  f->bodyLength = GetLE32(in);
  f->version = GetLE32(in + 4);
  f->crc = GetLE32(in + 8);
  return true;
}

// Where the CRC field lies in a record of the given body length (from the record's start).
inline u32 RecordCrcOffset(u32 bodyLength) { return bodyLength + 8; }

// The record's CRC-32: over the body and the footer's length and version (record, the
// RecordCrcOffset(bodyLength) bytes at its start), then over the part list and the trailer
// (listAndTrailer, the package's last length bytes). crc is anything with the CRC-32 update of
// common/crc32.h: u32 Update(u32 crc, const void* data, size).
template <typename Crc>
inline u32 RecordCrc(const Crc& crc, const u8* record, u32 bodyLength, const u8* listAndTrailer,
                     u32 length) {
  return crc.Update(crc.Update(0, record, RecordCrcOffset(bodyLength)), listAndTrailer, length);
}

}  // namespace pkg
