// Writers of the two re-assemblers: the joiner package (name_.exe) and the batch script (name.bat).
// Agreed interface (the window and the end-to-end tests code against it).
// Writers throw EOSError/EVelkanError and leave no partial file behind.
//
// Names, the part list and the batch line are pure (velkan_engine_core, also native); loading
// the stub, the OEM check and the writers need Windows (velkan_engine).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// save folder + base + "_.exe", base = the source's file name without its extension
// (movie.avi -> movie_.exe, README -> README_.exe, a.tar.gz -> a.tar_.exe).
std::string JoinerPackagePath(const std::string& sourcePath, const std::string& saveFolder);
// The joiner program carried as RCDATA "SPLITJOINER" by the running program; throws if missing.
std::vector<char> LoadJoinerStub();

// What the split job learnt of one part while writing it: its length and its CRC-32
// (common/crc32.h), for the package's integrity record.
struct PartCheck {
  uint64_t size;
  uint32_t crc;
};

// Writes stub | integrity record | part list | date | attributes | list offset
// (common/package_format.h) to JoinerPackagePath, replacing an older package whole. The record
// (original size, every part's size and CRC-32) is written when `checks` is given, one entry per
// part; without it the package has no record and its joiner joins without checks. The date is
// the source's last-write time in local DOS form (-1 when unreadable), the attributes
// GetFileAttributesA's (all bits set when unreadable); both still give a package. A part list
// longer than the joiner reads (pkg::kMaxListLength) is refused. On a failed write the partial
// package is deleted.
void WriteJoinerPackage(const std::string& sourcePath, const std::string& saveFolder, int partCount,
                        const std::vector<char>& stub,
                        const std::vector<PartCheck>* checks = nullptr);

// The CRC-32 (common/crc32.h) of the bytes given so far (crc, 0 for none) followed by data.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);

// The integrity record (body and footer) for the given parts; flags as pkg::kFlagUtf8List.
std::string BuildIntegrityRecord(const std::vector<PartCheck>& checks, uint32_t flags);

// save folder + the source's file name with its extension replaced by ".bat".
std::string BatchScriptPath(const std::string& sourcePath, const std::string& saveFolder);
// The one command line (without CR LF) that concatenates the parts into fileName:
//   Copy /b "movie.000"+"movie.001"+"movie.002" "movie.avi"
// with every "%" of the names doubled (the command interpreter expands "%" in batch files even
// between quotes). partCount >= 1.
std::string BuildBatchLine(const std::string& fileName, int partCount);
// False, with the exact warning text, when the line would be too long or has no OEM form.
// The length is the exact length of the line as written; exactly kBatchLineLimit passes.
// `warning` may be null; it is cleared when the line fits.
bool CheckBatchLineLength(const std::string& fileName, int partCount, std::string* warning);
// Writes BuildBatchLine + CR LF in the OEM code page to BatchScriptPath, replacing an older
// script. A name with no OEM form writes nothing; a failed write deletes the partial script.
void WriteBatchScript(const std::string& sourcePath, const std::string& saveFolder, int partCount);

// ---- Further pieces of the same rules (used by the writers and their tests) ----

// The package's part list: fileName "|" part 0 "|" ... part N-1 "|", no terminator.
// movie.avi in 3 parts: "movie.avi|movie.000|movie.001|movie.002|" (40 bytes).
std::string BuildPartList(const std::string& fileName, int partCount);

// Exact length of BuildBatchLine(fileName, partCount), computed without building it.
// For a 12-character name with a three-letter extension and under 1000 parts: 15 N + 22.
int64_t BatchLineLength(const std::string& fileName, int partCount);

// Longest batch line that passes the length check.
const int64_t kBatchLineLimit = 2047;

// The warning for a line that is too long: seven lines joined by single carriage returns.
extern const char* const kBatchLineWarning;

// Converts single-byte ANSI text to the OEM code page, through UTF-16. False when a character
// has no OEM form (the conversion does not come back to the same text). Windows only.
bool ToOemCodePage(const std::string& ansi, std::string& oem);
