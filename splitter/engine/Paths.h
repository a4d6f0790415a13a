// Path helpers and the part-name rule, shared by the split job, the writers and the window.
// Pure code over UTF-8 strings (no Windows headers): builds and is tested natively. No byte of
// a multi-byte UTF-8 character equals "\", ":" or ".", so the delimiters are found byte by byte.
// Delimiters: "\" between folders, ":" after a drive letter.
#pragma once

#include <cstdint>
#include <string>

// Text after the last "\" or ":" (the whole path when it has neither).
std::string ExtractFileName(const std::string& path);

// Text up to and including the last "\" or ":" (empty when there is none).
std::string ExtractFilePath(const std::string& path);

// The folder without its trailing "\"; a drive root ("C:\") and a lone "\" keep it.
std::string ExcludeTrailingDelimiter(const std::string& folder);

// The folder of a path without its trailing delimiter: "C:\a\b.txt" -> "C:\a", "C:\b.txt" -> "C:\".
std::string ExtractFileDir(const std::string& path);

// Text from the last "." that follows the last "\" or ":"; empty when there is none.
std::string ExtractFileExt(const std::string& name);

// Replaces the extension by ext (which carries its own "."), or appends ext when there is none.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// Part n of the file named fileName: its extension changed to "." + n zero-padded to at least
// three digits: movie.avi -> movie.000 ... movie.999, movie.1000; README -> README.000.
std::string PartName(const std::string& fileName, int n);

// Recovery part `row` (0-based, below recovery::kMaxRecoveryParts) of the file named fileName:
// its extension changed to ".rec1" ... ".rec4" (why these names: common/recovery_code.h).
std::string RecoveryPartName(const std::string& fileName, int row);

// What a name can be in a set's folder, by the one rule both programs use (common/part_set.h):
// a bare file name (no folder or drive delimiter, none of * ? < > " |, no control character,
// no trailing dot or space), which is not a device's name (CON, nul.txt, COM1, COM¹, CONIN$...).
// Text that is not UTF-8 is not bare.
enum class TNameCheck { kBare, kNotBare, kDevice };
TNameCheck CheckFileName(const std::string& name);
bool IsBareFileName(const std::string& name);  // kBare

// Number of parts a split writes: ceil(total / partSize) for total > 0, else 0 (partSize > 0).
int64_t PartCount(int64_t totalSize, int64_t partSize);

// Whether two file names are equal when ASCII letters are compared without regard to case (as
// Windows compares the names Velkan writes; other characters must match exactly).
bool SameNameAscii(const std::string& a, const std::string& b);
