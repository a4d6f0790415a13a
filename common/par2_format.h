// The packets of PAR 2.0 files, written into the caller's buffers.
//
// Every packet: a 64-byte header (magic "PAR2\0PKT", the packet's length, the MD5 of the packet
// from byte 32 on, the recovery set ID, the packet type) and a body whose length is a multiple
// of 4; all integers little-endian. The recovery set ID is the MD5 of the main packet's body.
//   main                slice size (8), file count (4), the file IDs ascending (16 each)
//   file description    file ID, MD5 of the file, MD5 of its first 16 KiB, length (8), name
//                       (UTF-8, zero-padded to 4)
//   slice checksums     file ID, then per slice its MD5 (16) and CRC-32 (4), of the slice
//                       zero-padded to the slice size
//   recovery slice      exponent (4), the slice's bytes (its data at byte 68 of the packet)
//   creator             the writing program's name, zero-padded to 4
// A file ID is the MD5 of the file's 16 KiB MD5, its length (8) and its name. File IDs sort as
// 16-byte little-endian integers (byte 15 the most significant), as par2cmdline orders them.
//
// Freestanding: no C runtime, no Windows headers, no allocation.
#pragma once

#include "md5.h"

namespace par2 {

typedef unsigned char u8;
typedef unsigned int u32;
typedef unsigned long long u64;
typedef __SIZE_TYPE__ size_type;

const u32 kHeaderBytes = 64;
// Bytes of a file's head that its 16 KiB MD5 covers.
const u32 kHeadBytes = 16384;

enum PacketType { kMain, kFileDescription, kSliceChecksums, kRecoverySlice, kCreator };

inline const u8* TypeName(PacketType type) {
  static const char kNames[5][17] = {"PAR 2.0\0Main\0\0\0\0", "PAR 2.0\0FileDesc",
                                     "PAR 2.0\0IFSC\0\0\0\0", "PAR 2.0\0RecvSlic",
                                     "PAR 2.0\0Creator\0"};
  return (const u8*)kNames[type];
}

inline void Put32(u8* p, u32 v) {
  for (u32 i = 0; i < 4; ++i) p[i] = (u8)(v >> (8 * i));
}
inline void Put64(u8* p, u64 v) {
  for (u32 i = 0; i < 8; ++i) p[i] = (u8)(v >> (8 * i));
}
inline size_type Pad4(size_type n) { return (n + 3) & ~(size_type)3; }

// a < b as PAR2 orders file IDs.
inline bool IdLess(const u8* a, const u8* b) {
  for (u32 i = 16; i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i];
  return false;
}

inline void FileId(const u8 head[16], u64 length, const char* name, size_type nameBytes,
                   u8 out[16]) {
  md5::Md5 m;
  m.Init();
  m.Update(head, 16);
  u8 l[8];
  Put64(l, length);
  m.Update(l, 8);
  m.Update(name, nameBytes);
  m.Final(out);
}

// The header of a packet of `length` bytes whose body the caller has written at out + 64;
// `hash` is the MD5 of bytes 32.. of the packet (PacketHash).
inline void PutHeader(u8* out, u64 length, const u8 setId[16], PacketType type, const u8 hash[16]) {
  __builtin_memcpy(out, "PAR2\0PKT", 8);
  Put64(out + 8, length);
  __builtin_memcpy(out + 16, hash, 16);
  __builtin_memcpy(out + 32, setId, 16);
  __builtin_memcpy(out + 48, TypeName(type), 16);
}

// The MD5 that a packet's header carries, begun: set ID and type; the caller adds the body.
inline void BeginPacketHash(md5::Md5& m, const u8 setId[16], PacketType type) {
  m.Init();
  m.Update(setId, 16);
  m.Update(TypeName(type), 16);
}

// Seals a packet whose whole body lies at out + 64: the header, with the body's hash.
inline void Seal(u8* out, size_type length, const u8 setId[16], PacketType type) {
  md5::Md5 m;
  BeginPacketHash(m, setId, type);
  m.Update(out + kHeaderBytes, length - kHeaderBytes);
  u8 hash[16];
  m.Final(hash);
  PutHeader(out, length, setId, type, hash);
}

inline size_type MainBytes(u32 files) { return kHeaderBytes + 12 + 16 * (size_type)files; }

// The main packet of `files` files (ids ascending, IdLess); setId := the recovery set ID.
inline void WriteMain(u8* out, u64 sliceSize, const u8 (*ids)[16], u32 files, u8 setId[16]) {
  u8* body = out + kHeaderBytes;
  Put64(body, sliceSize);
  Put32(body + 8, files);
  for (u32 i = 0; i < files; ++i) __builtin_memcpy(body + 12 + 16 * (size_type)i, ids[i], 16);
  size_type length = MainBytes(files);
  md5::Hash(body, length - kHeaderBytes, setId);
  Seal(out, length, setId, kMain);
}

struct FileEntry {
  u8 id[16];
  u8 hash[16];    // MD5 of the whole file
  u8 head[16];    // MD5 of its first 16 KiB (of the whole file when shorter)
  u64 length;
  const char* name;  // UTF-8, not terminated
  size_type nameBytes;
};

inline size_type FileDescriptionBytes(size_type nameBytes) {
  return kHeaderBytes + 56 + Pad4(nameBytes);
}

inline void WriteFileDescription(u8* out, const u8 setId[16], const FileEntry& file) {
  u8* body = out + kHeaderBytes;
  __builtin_memcpy(body, file.id, 16);
  __builtin_memcpy(body + 16, file.hash, 16);
  __builtin_memcpy(body + 32, file.head, 16);
  Put64(body + 48, file.length);
  size_type length = FileDescriptionBytes(file.nameBytes);
  __builtin_memset(body + 56, 0, length - kHeaderBytes - 56);
  __builtin_memcpy(body + 56, file.name, file.nameBytes);
  Seal(out, length, setId, kFileDescription);
}

struct SliceCheck {
  u8 hash[16];  // MD5 of the slice, zero-padded to the slice size
  u32 crc;      // its CRC-32, zero-padded as well
};

inline size_type SliceChecksumsBytes(u32 slices) {
  return kHeaderBytes + 16 + 20 * (size_type)slices;
}

inline void WriteSliceChecksums(u8* out, const u8 setId[16], const u8 fileId[16],
                                const SliceCheck* slices, u32 count) {
  u8* body = out + kHeaderBytes;
  __builtin_memcpy(body, fileId, 16);
  for (u32 i = 0; i < count; ++i) {
    __builtin_memcpy(body + 16 + 20 * (size_type)i, slices[i].hash, 16);
    Put32(body + 32 + 20 * (size_type)i, slices[i].crc);
  }
  Seal(out, SliceChecksumsBytes(count), setId, kSliceChecksums);
}

inline size_type CreatorBytes(size_type textBytes) { return kHeaderBytes + Pad4(textBytes); }

inline void WriteCreator(u8* out, const u8 setId[16], const char* text, size_type textBytes) {
  size_type length = CreatorBytes(textBytes);
  __builtin_memset(out + kHeaderBytes, 0, length - kHeaderBytes);
  __builtin_memcpy(out + kHeaderBytes, text, textBytes);
  Seal(out, length, setId, kCreator);
}

// A recovery slice packet: its 68 bytes before the data. The data (sliceSize bytes) is hashed
// by the caller after BeginRecoveryHash, the hash then passed here.
const u32 kRecoveryDataOffset = kHeaderBytes + 4;
inline u64 RecoverySliceBytes(u64 sliceSize) { return kRecoveryDataOffset + sliceSize; }

inline void BeginRecoveryHash(md5::Md5& m, const u8 setId[16], u32 exponent) {
  BeginPacketHash(m, setId, kRecoverySlice);
  u8 e[4];
  Put32(e, exponent);
  m.Update(e, 4);
}

inline void WriteRecoveryHeader(u8* out, const u8 setId[16], u32 exponent, u64 sliceSize,
                                const u8 hash[16]) {
  PutHeader(out, RecoverySliceBytes(sliceSize), setId, kRecoverySlice, hash);
  Put32(out + kHeaderBytes, exponent);
}

}  // namespace par2
