// Recognising what an earlier split wrote: a joiner package or a batch script that Velkan made
// for a file of a given name, and the parts it lists. A split may replace such files without
// asking; anything else under the same names belongs to the user.
//
// Pure code (no Windows headers): the caller supplies the file's bytes (and, for the script, the
// conversion to the code page it was written in).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "splitter/engine/BatchScript.h"
#include "splitter/engine/IntegrityRecord.h"

// Reads up to `length` bytes at `offset` of the file being recognised; fewer (or none) when the
// file cannot be read there.
using TReadAt = std::function<std::string(uint64_t offset, uint32_t length)>;

// The part names listed by a joiner package of fileSize bytes, read through `read`, when it is
// one that Velkan wrote for a file named sourceName: it starts as a program does ("MZ"), its
// trailer's list offset points inside it, its part list is exactly the one written for that
// name (the name compared without regard to ASCII case) with one or more parts, and the
// integrity record before the list, when there is one (any version common/part_set.h reads), is
// whole and counts those parts. Names are UTF-8: a list with other than ASCII characters counts
// only when the record marks it as UTF-8 (a single-byte list holds other bytes for the same
// name). Empty otherwise.
std::vector<std::string> OwnPackageParts(uint64_t fileSize, const TReadAt& read,
                                         const std::string& sourceName);

// OwnPackageParts with what the package says of the original: the integrity record's original
// size (-1 without a record) and the trailer's DOS date. Together they tell a package of this
// very file from one of another file of the same name.
struct TPackageListing {
  std::vector<std::string> parts;  // empty: not recognised (as OwnPackageParts)
  // The recovery parts its record counts (version 3), ".rec1" first: files of the same set.
  std::vector<std::string> recoveryParts;
  int64_t originalSize = -1;
  int32_t dosDate = -1;
};
TPackageListing ReadPackageListing(uint64_t fileSize, const TReadAt& read,
                                   const std::string& sourceName);

// Everything a package that Velkan wrote says, whatever file it was written for (the rules of
// OwnPackageParts but for the name): the original's name, the parts, the integrity record's
// entries (empty without a record), the recovery parts' entries (version 3 only), the original
// size (-1 without a record), the trailer's date and attributes. False when it is not such a
// package. A version 3 record is read in full; using the recovery parts is the package's own job.
// *damaged (when given) is set when the file is a package of Velkan's by its list whose record
// is damaged (between the program's end and the list lies anything but one whole record, a
// damaged signature included): what the joiner refuses as damaged.
struct TPackageContents {
  std::string originalName;
  std::vector<std::string> parts;
  std::vector<PartCheck> entries;
  std::vector<PartCheck> recovery;
  int64_t originalSize = -1;
  int32_t dosDate = -1;
  uint64_t utcTime = 0;  // the record's UTC last-write time (version 4); 0: none
  uint32_t attributes = 0xFFFFFFFFu;
};
bool ReadOwnPackage(uint64_t fileSize, const TReadAt& read, TPackageContents& contents,
                    bool* damaged = nullptr);

// The part names listed by a batch script with this content when it is exactly the one Velkan
// writes for a file named sourceName (BuildBatchScript: the re-assembly line of two or more
// parts, with the names written out or, for a name without an OEM form, through the script's
// own name, and CR LF, as converted by toScript). Empty otherwise.
std::vector<std::string> OwnBatchScriptParts(const std::string& content,
                                             const std::string& sourceName,
                                             const TToScriptBytes& toScript);

// Largest script read for recognition: a longer file cannot be one Velkan wrote.
const uint32_t kOwnScriptMaxBytes = 64 * 1024;
// Largest part list read from a package for recognition.
const uint32_t kOwnPartListMaxBytes = 64 * 1024 * 1024;
