// The checksum file name.sfv beside the parts: a plain SFV list (";" comment lines, then one
// line per part: its name, a space and 8 hexadecimal digits of its CRC-32, each line ended by
// CR LF) that common checksum tools read. The values are the CRC-32s the split job computed
// while it wrote the parts. Two comment lines name the original file, its size and last-write
// time, so that Velkan recognises its own file for this very source and re-assembles under the
// original name. Names that are not plain ASCII make the file UTF-8 with a byte-order mark.
//
// Pure code (no Windows headers) but for WriteChecksumFile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// save folder + the source's file name with its extension replaced by ".sfv".
std::string ChecksumFilePath(const std::string& sourcePath, const std::string& saveFolder);

// One line of a checksum file: a bare file name (UTF-8) and its CRC-32.
struct TSfvEntry {
  std::string name;
  uint32_t crc = 0;
};

// What Velkan's comment lines say of the original file (size -1 and date -1 when unknown).
struct TSfvOriginal {
  std::string name;
  int64_t size = -1;
  int32_t dosDate = -1;  // DOS date (high 16 bits) and time, local
  uint64_t utcTime = 0;  // the same time in UTC, FILETIME ticks to the second; 0: not given
  int64_t parts = -1;    // as read: the part count the description gives
};

// The whole file for the parts of `original` (names by the part-name rule, CRC-32s in order):
//   ; Parts of "movie.avi" split by Velkan: 3 parts, 2500 bytes, last written 2025-03-01 14:22:06
//     (2025-03-01 13:22:06 UTC)      [on the same line; the UTC time when it is known]
//   ; Check them with any SFV tool; join them with the joiner package or copy /b
//   movie.000 1A2B3C4D
// A UTF-8 byte-order mark comes first when any name is not plain ASCII.
std::string BuildChecksumFile(const TSfvOriginal& original, const std::vector<uint32_t>& crcs);

// A checksum file as read: its entries in order, and Velkan's description of the original when
// its first line is that comment (original.name empty otherwise). False when the text is not an
// SFV list: a line that is neither a comment, empty, nor "name" + space + 8 hex digits, a name
// that is not a bare file name or is a device's (common/part_set.h), or no entry at all. A
// leading UTF-8 byte-order mark is skipped; lines may end in CR LF or LF. For a name that cannot
// be a file of the list's folder, refusal says which line and why ("Line 3 names "..\x", which
// is not a file name of the list's folder").
struct TSfvContent {
  std::vector<TSfvEntry> entries;
  TSfvOriginal original;
  std::string refusal;
};
bool ParseChecksumFile(const std::string& text, TSfvContent& content);

// The parts (bare names) listed by a checksum file with this content when it is exactly the one
// Velkan writes for a file named sourceName (the name compared without regard to ASCII case);
// empty otherwise. *original receives what it says of the original.
std::vector<std::string> OwnChecksumFileParts(const std::string& content,
                                              const std::string& sourceName,
                                              TSfvOriginal* original);

// Largest checksum file read: a longer file is no list Velkan reads (over a million parts).
const uint32_t kChecksumFileMaxBytes = 64u << 20;

// Writes BuildChecksumFile's text to ChecksumFilePath, replacing an older file; the original's
// size and date are read from the source. A failed write deletes the partial file (EOSError).
// Windows only.
void WriteChecksumFile(const std::string& sourcePath, const std::string& saveFolder,
                       int64_t sourceSize, const std::vector<uint32_t>& crcs);
