// The joiner package's part list and its integrity record (common/package_format.h), built
// before the package is written (JoinerPackage.h) and rebuilt to recognise one (OwnOutputs.h).
// Pure code: builds and is tested natively too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the split job learnt of one part while writing it: its length and its CRC-32
// (common/crc32.h), for the package's integrity record.
struct PartCheck {
  uint64_t size;
  uint32_t crc;
};

// The package's part list: fileName "|" part 0 "|" ... part N-1 "|", no terminator.
// movie.avi in 3 parts: "movie.avi|movie.000|movie.001|movie.002|" (40 bytes).
std::string BuildPartList(const std::string& fileName, int partCount);

// The integrity record (body and footer) for the given parts; flags as pkg::kFlagUtf8List. Its
// CRC-32 also covers the part list and trailer that follow it in the package, so it is left 0
// here: SealIntegrityRecord fills it in once those are known. It is version 4: after the
// entries the recovery parts' scheme, count, sizes and CRC-32s (a count of 0 without them), then
// utcTime, the original's last-write time as a FILETIME (0: unknown). `version` 2 (no recovery
// parts, no time) or 3 (recovery parts, no time) writes a record as earlier builds did, which
// readers still take.
std::string BuildIntegrityRecord(const std::vector<PartCheck>& checks, uint32_t flags,
                                 const std::vector<PartCheck>& recovery = {},
                                 uint64_t utcTime = 0, uint32_t version = 4);
// Writes the CRC-32 of a record from BuildIntegrityRecord followed in the package by
// listAndTrailer (the part list and the 12 trailer bytes) into the record's footer.
void SealIntegrityRecord(std::string& record, const std::string& listAndTrailer);
