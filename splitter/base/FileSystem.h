// File-system questions, over the wide functions. Paths are UTF-8 and may be long.
#pragma once

#include <cstdint>
#include <string>

// The size of the file at path (64-bit); -1 when there is no such file (a folder, or a name
// with wildcards, is not a file).
int64_t FileSizeOf(const std::string& path);

// Whether a folder exists at path (with or without a trailing "\").
bool DirectoryExists(const std::string& path);

// Whether a file (not a folder) exists at path.
bool FileExists(const std::string& path);

// Whether two paths name the same file: the same volume serial number and file index, so a
// second drive letter for the same folder, a short 8.3 name, a different case, a junction or
// a hard link all count as the same file. When either cannot be opened (it does not exist),
// the two are the same only if their full paths are equal without regard to case.
bool SameFile(const std::string& a, const std::string& b);
