// Writers of the two re-assemblers: the joiner package (name_.exe) and the batch script (name.bat).
// Agreed interface (the window and the end-to-end tests code against it).
// Writers throw EOSError/EVelkanError and leave no partial file behind.
//
// Names, the part list and the batch line are pure (velkan_engine_core, also native); loading
// the stub, the OEM check and the writers need Windows (velkan_engine).
#pragma once

#include <cstdint>
#include <functional>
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
// part; its flags say that the part list is UTF-8 (pkg::kFlagUtf8List), so any name reaches the
// joiner exactly (plain ASCII gives the same bytes as a single-byte list). Without `checks` the
// package has no record, its joiner joins without checks and reads the list in the ANSI code
// page: a name that page cannot hold is refused (EVelkanError) before anything is written. The
// date is the source's last-write time in local DOS form (-1 when unreadable), the attributes
// GetFileAttributesW's (all bits set when unreadable); both still give a package. A part list
// longer than the joiner reads (pkg::kMaxListLength) is refused. On a failed write the partial
// package is deleted.
void WriteJoinerPackage(const std::string& sourcePath, const std::string& saveFolder, int partCount,
                        const std::vector<char>& stub,
                        const std::vector<PartCheck>* checks = nullptr);

// The integrity record (body and footer) for the given parts; flags as pkg::kFlagUtf8List. Its
// CRC-32 also covers the part list and trailer that follow it in the package, so it is left 0
// here: SealIntegrityRecord fills it in once those are known.
std::string BuildIntegrityRecord(const std::vector<PartCheck>& checks, uint32_t flags);
// Writes the CRC-32 of a record from BuildIntegrityRecord followed in the package by
// listAndTrailer (the part list and the 12 trailer bytes) into the record's footer.
void SealIntegrityRecord(std::string& record, const std::string& listAndTrailer);

// save folder + the source's file name with its extension replaced by ".bat".
std::string BatchScriptPath(const std::string& sourcePath, const std::string& saveFolder);
// The one command line (without CR LF) that concatenates the parts into fileName:
//   Copy /b "movie.000"+"movie.001"+"movie.002" "movie.avi"
// with every "%" of the names doubled (the command interpreter expands "%" in batch files even
// between quotes). partCount >= 1.
std::string BuildBatchLine(const std::string& fileName, int partCount);
// The line for a name that the OEM code page cannot hold: the parts and the target are named
// through the script's own name (%~n0, which the command interpreter holds in Unicode), since
// the script is saved as base + ".bat" beside the parts; only the extensions are written out:
//   Copy /b "%~n0.000"+"%~n0.001" "%~n0.txt"
// When run, it expands to BuildBatchLine's line for the same name.
std::string BuildSelfNamedBatchLine(const std::string& fileName, int partCount);

// Converts text to the bytes a batch script holds (the OEM code page); false when the text has
// no such form.
using TToScriptBytes = std::function<bool(const std::string& text, std::string& bytes)>;

// Which script a file name gets.
enum class TBatchForm {
  kNamed,      // BuildBatchLine: the whole name has an OEM form
  kSelfNamed,  // BuildSelfNamedBatchLine: the name has none, its extension has one, and the
               // base name holds no "%" (a "%" that %~n0 yields is expanded again by some
               // command interpreters, so the line would name other files)
  kRefused     // neither: the window refuses the batch method before splitting
};
TBatchForm BatchFormOf(const std::string& fileName, const TToScriptBytes& toScript);

// Why a batch script cannot carry fileName (TBatchForm::kRefused): a message naming the file
// and suggesting the 'executable' method; empty when a script can be written.
std::string BatchFormRefusal(const std::string& fileName, const TToScriptBytes& toScript);

// The whole script for fileName in partCount parts (the line of its form and CR LF) as converted
// by toScript; false when the name is refused.
bool BuildBatchScript(const std::string& fileName, int partCount, const TToScriptBytes& toScript,
                      std::string& bytes);

// BatchFormRefusal with the OEM code page of this system: the check the window makes on the
// file name before a batch split (CheckBatchLineLength makes it too). Windows only.
std::string BatchScriptRefusal(const std::string& fileName);

// False, with the message, when the batch method cannot be used: the name cannot be carried
// (BatchScriptRefusal's text), or the line would be too long (kBatchLineWarning). The length is
// the exact length, in characters (UTF-16 units, as the command interpreter counts), of the line
// it runs; exactly kBatchLineLimit passes. `warning` may be null; it is cleared when the line
// fits. Windows only.
bool CheckBatchLineLength(const std::string& fileName, int partCount, std::string* warning);
// Writes BuildBatchScript's bytes (in the OEM code page) to BatchScriptPath, replacing an older
// script. A refused name writes nothing (EVelkanError with BatchScriptRefusal's text); a failed
// write deletes the partial script.
void WriteBatchScript(const std::string& sourcePath, const std::string& saveFolder, int partCount);

// ---- Further pieces of the same rules (used by the writers and their tests) ----

// The package's part list: fileName "|" part 0 "|" ... part N-1 "|", no terminator.
// movie.avi in 3 parts: "movie.avi|movie.000|movie.001|movie.002|" (40 bytes).
std::string BuildPartList(const std::string& fileName, int partCount);

// Exact length of BuildBatchLine(fileName, partCount) in UTF-16 units (the characters the
// command interpreter counts; for ASCII, bytes), computed without building it. fileName is
// UTF-8. For a 12-character name with a three-letter extension and under 1000 parts: 15 N + 22.
int64_t BatchLineLength(const std::string& fileName, int partCount);

// Longest batch line that passes the length check.
const int64_t kBatchLineLimit = 2047;

// The warning for a line that is too long: seven lines joined by single carriage returns.
extern const char* const kBatchLineWarning;

// Converts UTF-8 text to the OEM code page. False when a character has no OEM form (the
// conversion does not come back to the same text). Windows only.
bool ToOemCodePage(const std::string& utf8, std::string& oem);
