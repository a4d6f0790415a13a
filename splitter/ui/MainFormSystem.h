// File-system questions of the main window, over the Windows API.
#pragma once

#include <cstdint>
#include <string>

// The size of the file at path from its directory entry (64-bit); -1 when there is no such file
// (a folder, or a name with wildcards, is not a file).
int64_t FileSizeOf(const std::string& path);

// Whether a folder exists at path (with or without a trailing "\").
bool DirectoryExists(const std::string& path);

// The folder of the program file, ending in "\".
std::string ProgramFolder();

// Whether two paths name the same file, as Windows compares them: full paths, without regard
// to case.
bool SameFile(const std::string& a, const std::string& b);
