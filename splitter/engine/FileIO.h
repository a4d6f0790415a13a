// File plumbing shared by the engine's jobs and writers (Windows only): opening, reading at an
// offset and checked writes that raise EOSError naming the file, a file's DOS and UTC time stamps,
// and the one function through which every engine write passes. Paths are UTF-8 and go to the
// wide functions through WinPath, so names in any script and paths beyond MAX_PATH work.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "splitter/base/Handles.h"

namespace engine {

// Opens an existing file for reading, sharing reads and writes with others.
// Fails with EOSError: Cannot open file "<path>". <reason>; for a file another program holds:
// "<path>" is open in another program; close it and try again
HANDLE OpenForReading(const std::string& path);

// Raises EOSError for a failure on the file at path: `what` "<path>". <reason>; or, when another
// program holds the file (a sharing or lock violation), "<path>" is open in another program;
// close it and try again.
[[noreturn]] void RaiseFileError(DWORD code, const std::string& what, const std::string& path);

// Opens an existing file for reading, sharing everything (reads, writes and deletion), to look
// at what it holds; an invalid handle when it cannot be opened.
HANDLE OpenToInspect(const std::string& path);

// Up to length bytes at offset of an open file: fewer at its end or on a failed read.
std::string ReadAt(HANDLE file, uint64_t offset, uint32_t length);

// Creates (or replaces, with normal attributes) a file for reading and writing, without sharing.
// Fails with EOSError: Cannot create file "<path>". <reason>
HANDLE CreateForWriting(const std::string& path);

// Opens an existing file for reading and writing, without sharing, at its end (to write more
// of it). Fails with EOSError: Cannot open file "<path>". <reason>
HANDLE OpenForAppending(const std::string& path);

// Writes all size bytes, at most kCopyBuffer (CopyLoop.h) per system call, or raises EOSError:
// Cannot write file "<path>". <reason>  (a short write reports the disk as full).
void CheckedWrite(HANDLE h, const void* data, DWORD size, const std::string& path);

// A run of bytes to write.
struct ByteRun {
  const void* data;
  size_t size;
};

// Creates (or replaces) the file at path, writes the runs in order, every write checked, and
// flushes it to the disk; on any failure the partial file is deleted and the error raised
// (EOSError naming the file).
void WriteNewFile(const std::string& path, std::initializer_list<ByteRun> runs);

// The file's last-write time, in local time, packed as DOS date (high 16 bits) and time
// (low 16 bits); -1 when it cannot be read. Opens the file through CreateFileW (no path limit
// of OpenFile), sharing read, write and delete.
int32_t ReadDosDateTime(const std::string& path);

// The file's last-write time in UTC, as FILETIME ticks (100 ns since 1601); 0 when it cannot be
// read. Opened as ReadDosDateTime opens it.
uint64_t ReadUtcFileTime(const std::string& path);

// Every write of the engine: WriteFile (synchronous, no OVERLAPPED). Defined alone in
// EngineWrite.cpp, so that a test program can link a definition of its own in its place (one
// that fails as a full disk does: tests/common/write_seam.h) while the programs get the
// system's.
BOOL EngineWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD done);

}  // namespace engine
