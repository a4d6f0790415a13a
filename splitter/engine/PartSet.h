// Which set of parts a chosen file belongs to, for re-assembly: a joiner package (name_.exe)
// that Velkan wrote, a checksum file (name.sfv), or the first part of a numbered set (name.000,
// or name.001 when there is no name.000, as other splitters and archivers number them). The set
// is checked against its package's integrity record when there is a package beside it, else
// against its checksum file, else by the parts' sizes only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "splitter/engine/JoinJob.h"

enum class TSetCheck {
  kPackage,       // the package's integrity record: every part's length and CRC-32
  kChecksumFile,  // the checksum file: every part's CRC-32
  kSizesOnly      // nothing to check the contents against
};

struct TPartSet {
  TSetCheck check = TSetCheck::kSizesOnly;
  std::string checkFile;  // the package or checksum file that describes the set (full path)
  TJoinRequest request;   // the parts, the target and what is known of them
  // The recovery parts the package's integrity record counts, ".rec1" first, with their
  // recorded lengths and CRC-32: the package (not Velkan) rebuilds missing or damaged parts from
  // them. None for a package without them, a checksum file or a set of sizes only.
  std::vector<TJoinPart> recovery;
};

// The set the file at path belongs to; false when it is none of the three kinds (a package
// Velkan did not write, a text that is no SFV list, a part with no part after it, a .001 that
// follows a .000), or when it names a target or part that is not a bare file name of the
// folder (a folder delimiter, "..", a device such as CON), or a target named like one of its
// parts or like the package or checksum file itself. Files that cannot be read count as not
// there. A numbered set is whole or refused: every number from the first part to the highest
// numbered file present must be a file. A checksum file's lines are put in the order of the
// parts' numbers; it must list every numbered part in the folder, each once, without a gap, and
// Velkan's own must list the parts its comment counts. A package of Velkan's whose integrity
// record is damaged refuses the set; a package without a record takes its parts' CRC-32s from a
// checksum file beside it that lists them. When a set was found but is refused, *refusal (when
// given) says why, as a message for the user (it is empty when the file is simply no set).
bool FindPartSet(const std::string& path, TPartSet& set, std::string* refusal = nullptr);

// The sizes of a numbered set without anything to check them against: every part as long as
// the first, the last one not longer and not empty. Pure.
bool SizesFitASet(const std::vector<int64_t>& sizes);
