// Joiner package format, shared by the writer (splitter) and the reader (joiner).
//
// A package is:  stub | part list | date | attributes | list offset
//   stub         the joiner program, byte for byte (S bytes)
//   part list    "orig|part0|part1|...|partN-1|" in single-byte characters, no terminator (L bytes)
//   date         int32  DOS packed local date (high 16 bits) and time (low 16 bits); -1 = unknown
//   attributes   uint32 Windows file attributes; 0xFFFFFFFF = unknown
//   list offset  int32  S, where the part list starts
// All integers little-endian. Total length S + L + 12.
//
// Freestanding: no C runtime, no Windows headers, so the joiner can use it without a runtime.
#pragma once

namespace pkg {

typedef unsigned char u8;
typedef unsigned int u32;
typedef int i32;

const char kListSeparator = '|';
const u32 kTrailerSize = 12;
// Offsets of the trailer fields, counted back from the end of the package.
const u32 kDateFromEnd = 12;
const u32 kAttributesFromEnd = 8;
const u32 kListOffsetFromEnd = 4;

const i32 kUnknownDate = -1;
const u32 kUnknownAttributes = 0xFFFFFFFFu;

// Largest buffer either program copies file data through.
const u32 kCopyBufferSize = 61440;

inline void PutLE32(u8* p, u32 v) {
  p[0] = (u8)(v & 0xFF);
  p[1] = (u8)((v >> 8) & 0xFF);
  p[2] = (u8)((v >> 16) & 0xFF);
  p[3] = (u8)((v >> 24) & 0xFF);
}

inline u32 GetLE32(const u8* p) {
  return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
}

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

}  // namespace pkg
