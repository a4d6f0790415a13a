// The batch script (name.bat), the other re-assembler: its name, its one command line, which
// form of it a file name gets, the line's length check, and the writer. The name, the line, its
// form and its length are pure (velkan_engine_core, also native); the OEM conversion, the checks
// with this system's code page and the writer need Windows (velkan_engine). The writer throws EOSError/EVelkanError and leaves no partial file behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

// Exact length of BuildBatchLine(fileName, partCount) in UTF-16 units (the characters the
// command interpreter counts; for ASCII, bytes), computed without building it. fileName is
// UTF-8. For a 12-character name with a three-letter extension and under 1000 parts: 15 N + 22.
int64_t BatchLineLength(const std::string& fileName, int partCount);

// Longest batch line that passes the length check.
const int64_t kBatchLineLimit = 2047;

// The warning for a line that is too long: seven lines joined by single carriage returns.
extern const char* const kBatchLineWarning;

// The bytes a batch script holds: UTF-8 text in this system's OEM code page (ToCodePage of
// splitter/base/Text.h). False when a character has no OEM form. Windows only.
bool ToOemCodePage(const std::string& utf8, std::string& oem);
