// The joiner package (name_.exe: the joiner program, its integrity record, the part list and
// the trailer): its name, the joiner program it starts with, and the writer. The name is pure
// (velkan_engine_core, also native); the rest needs Windows (velkan_engine). The record and the
// part list are built by IntegrityRecord.h.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>
#include <vector>

#include "splitter/engine/IntegrityRecord.h"

// save folder + base + "_.exe", base = the source's file name without its extension
// (movie.avi -> movie_.exe, README -> README_.exe, a.tar.gz -> a.tar_.exe).
std::string JoinerPackagePath(const std::string& sourcePath, const std::string& saveFolder);

#ifdef _WIN32

// The joiner program carried as RCDATA "SPLITJOINER" by the running program; throws if missing.
std::vector<char> LoadJoinerStub();

// Writes stub | integrity record | part list | date | attributes | list offset
// (common/package_format.h) to JoinerPackagePath, replacing an older package whole. The record
// holds the original size and every part's size and CRC-32 from `checks`, one entry per part
// (a count other than partCount is refused); its flags say that the part list is UTF-8
// (pkg::kFlagUtf8List), so any name reaches the joiner exactly (plain ASCII gives the same bytes
// as a single-byte list). The date is the source's last-write time in local DOS form (-1 when
// unreadable), the attributes GetFileAttributesW's (all bits set when unreadable); both still
// give a package. A part list longer than the joiner reads (pkg::kMaxListLength) is refused. On
// a failed write the partial package is deleted. Throws EOSError/EVelkanError. `recovery`: the
// recovery parts the split wrote, none to four, ".rec1" first. The record (version 4) carries
// them and the source's last-write time in UTC, which the joiner restores exactly in any zone.
void WriteJoinerPackage(const std::string& sourcePath, const std::string& saveFolder, int partCount,
                        const std::vector<char>& stub, const std::vector<PartCheck>& checks,
                        const std::vector<PartCheck>& recovery = {});

namespace engine {

// The raw-data resource "SPLITJOINER" of module, copied (LoadJoinerStub reads the running
// program's). Raises EVelkanError when it is missing or empty.
std::vector<char> LoadJoinerStubFrom(HMODULE module);

}  // namespace engine
#endif  // _WIN32
