// The engine's one remover of the files a split wrote or replaced: the parts and recovery parts
// of a job that did not finish, the re-assemblers and checksum file of an earlier split of the
// same file, and what is left of that earlier set. One rule for all: a file that is not there
// (any more) counts as removed, since what is asked for is that it be gone.
#pragma once

#include <string>
#include <vector>

// What a removal achieved: full paths, in the order asked.
struct TRemoval {
  std::vector<std::string> removed;  // gone (deleted now, or not there)
  std::vector<std::string> kept;     // still there: in use, read-only, no rights
  unsigned long firstError = 0;      // the system's reason for the first one kept
};

// Deletes the files at paths (UTF-8, any length), appending each path to `into`.
void RemoveFiles(const std::vector<std::string>& paths, TRemoval& into);

// Whether two full paths name the same file by name (ordinal comparison, case ignored as the
// file system does).
bool SamePathName(const std::string& a, const std::string& b);
