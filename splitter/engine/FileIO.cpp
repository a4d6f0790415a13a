#include "splitter/engine/FileIO.h"

#include "splitter/engine/CopyLoop.h"
#include "splitter/base/Errors.h"
#include "splitter/base/Text.h"

namespace engine {

namespace {
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }
}  // namespace

// A file another program holds is named as such, with what to do about it; any other failure
// says what could not be done, with the system's message.
void RaiseFileError(DWORD code, const std::string& what, const std::string& path) {
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
    throw EOSError(code, Quoted(path) + " is open in another program; close it and try again");
  RaiseOSError(code, what + " " + Quoted(path));
}

HANDLE OpenForReading(const std::string& path) {
  HANDLE h = CreateFileW(WinPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) RaiseFileError(GetLastError(), "Cannot open file", path);
  return h;
}

HANDLE OpenToInspect(const std::string& path) {
  return CreateFileW(WinPath(path).c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string ReadAt(HANDLE file, uint64_t offset, uint32_t length) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return std::string();
  std::string bytes(length, '\0');
  uint32_t done = 0;
  while (done < length) {
    DWORD got = 0;
    if (!ReadFile(file, &bytes[done], length - done, &got, nullptr) || got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

HANDLE CreateForWriting(const std::string& path) {
  HANDLE h = CreateFileW(WinPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) RaiseFileError(GetLastError(), "Cannot create file", path);
  return h;
}

HANDLE OpenForAppending(const std::string& path) {
  HANDLE h = CreateFileW(WinPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  if (h != INVALID_HANDLE_VALUE && !SetFilePointerEx(h, zero, nullptr, FILE_END)) {
    const DWORD code = GetLastError();
    CloseHandle(h);
    SetLastError(code);
    h = INVALID_HANDLE_VALUE;
  }
  if (h == INVALID_HANDLE_VALUE) RaiseFileError(GetLastError(), "Cannot open file", path);
  return h;
}

void CheckedWrite(HANDLE h, const void* data, DWORD size, const std::string& path) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD done = 0;
    const DWORD n = size < kCopyBuffer ? size : kCopyBuffer;
    if (!EngineWriteFile(h, p, n, &done))
      RaiseOSError(GetLastError(), "Cannot write file " + Quoted(path));
    if (done == 0) RaiseOSError(ERROR_DISK_FULL, "Cannot write file " + Quoted(path));
    p += done;
    size -= done;
  }
}

void WriteNewFile(const std::string& path, std::initializer_list<ByteRun> runs) {
  FileHandle file(CreateForWriting(path));
  try {
    for (const ByteRun& run : runs) {
      const char* p = static_cast<const char*>(run.data);
      for (size_t left = run.size; left > 0;) {
        const DWORD n = left < 0x40000000u ? static_cast<DWORD>(left) : 0x40000000u;
        CheckedWrite(file.Get(), p, n, path);
        p += n;
        left -= n;
      }
    }
    // On the disk before anyone is told it was written.
    if (!FlushFileBuffers(file.Get()) || !file.CloseChecked())
      RaiseOSError(GetLastError(), "Cannot write file " + Quoted(path));
  } catch (...) {
    file.Close();
    DeleteFileW(WinPath(path).c_str());
    throw;
  }
}

namespace {

bool LastWriteTime(const std::string& path, FILETIME* written) {
  FileHandle f(CreateFileW(WinPath(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return f.Valid() && GetFileTime(f.Get(), nullptr, nullptr, written);
}

}  // namespace

uint64_t ReadUtcFileTime(const std::string& path) {
  FILETIME written;
  if (!LastWriteTime(path, &written)) return 0;
  return static_cast<uint64_t>(written.dwHighDateTime) << 32 | written.dwLowDateTime;
}

int32_t ReadDosDateTime(const std::string& path) {
  FILETIME written, local;
  WORD date = 0, time = 0;
  if (!LastWriteTime(path, &written)) return -1;
  if (!FileTimeToLocalFileTime(&written, &local)) return -1;
  if (!FileTimeToDosDateTime(&local, &date, &time)) return -1;
  return static_cast<int32_t>((static_cast<uint32_t>(date) << 16) | time);
}

}  // namespace engine
