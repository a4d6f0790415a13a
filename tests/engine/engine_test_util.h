// Helpers of the engine's Windows tests: a temporary folder under GetTempPathW that is removed
// afterwards, whole-file reads and writes, test data, a failing-write seam.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "splitter/base/Text.h"
#include "splitter/engine/FileIO.h"
#include "tests/common/random_bytes.h"

namespace enginetest {

// Paths are UTF-8, as in the program; the helpers use the wide functions through WinPath.
inline void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW(WinPath(dir + "\\*").c_str(), &fd);
  if (f != INVALID_HANDLE_VALUE) {
    do {
      std::string name = Narrow(fd.cFileName);
      if (name == "." || name == "..") continue;
      std::string path = dir + "\\" + name;
      SetFileAttributesW(WinPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
      else
        DeleteFileW(WinPath(path).c_str());
    } while (FindNextFileW(f, &fd));
    FindClose(f);
  }
  RemoveDirectoryW(WinPath(dir).c_str());
}

// A fresh folder under the system's temporary folder; Path() ends in "\".
class TempDir {
 public:
  TempDir() {
    wchar_t tmp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, tmp);
    static int counter = 0;
    for (;;) {
      dir_ = Narrow(tmp) + "velkan_engine_" + std::to_string(GetCurrentProcessId()) + "_" +
             std::to_string(++counter);
      if (CreateDirectoryW(WinPath(dir_).c_str(), nullptr)) break;
    }
  }
  ~TempDir() { RemoveTree(dir_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path() const { return dir_ + "\\"; }
  std::string operator/(const std::string& name) const { return dir_ + "\\" + name; }

 private:
  std::string dir_;
};

inline bool MakeFolder(const std::string& path) {
  return CreateDirectoryW(WinPath(path).c_str(), nullptr) != 0;
}

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(WinPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  bool ok = bytes.empty() || (WriteFile(h, bytes.data(), (DWORD)bytes.size(), &done, nullptr) &&
                              done == bytes.size());
  CloseHandle(h);
  return ok;
}

inline std::string ReadBytes(const std::string& path) {
  HANDLE h = CreateFileW(WinPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return out;
}

inline bool Exists(const std::string& path) {
  return GetFileAttributesW(WinPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline bool IsFile(const std::string& path) {
  DWORD a = GetFileAttributesW(WinPath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

inline bool IsFolder(const std::string& path) {
  DWORD a = GetFileAttributesW(WinPath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

inline int64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExW(WinPath(path).c_str(), GetFileExInfoStandard, &d)) return -1;
  return ((int64_t)d.nFileSizeHigh << 32) | d.nFileSizeLow;
}

// Write seam that lets `budget` more bytes through, then fails as a full disk does.
inline std::atomic<int64_t>& WriteBudget() {
  static std::atomic<int64_t> budget{0};
  return budget;
}

inline BOOL WINAPI FailingWrite(HANDLE h, LPCVOID p, DWORD n, LPDWORD done, LPOVERLAPPED o) {
  int64_t left = WriteBudget().load();
  if (left <= 0) {
    if (done) *done = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  DWORD allowed = (int64_t)n < left ? n : (DWORD)left;
  WriteBudget() -= allowed;
  return WriteFile(h, p, allowed, done, o);
}

// Installs FailingWrite with a budget for the guard's life.
class FullDiskAfter {
 public:
  explicit FullDiskAfter(int64_t bytes) {
    WriteBudget() = bytes;
    engine::SetWriteFileSeam(FailingWrite);
  }
  ~FullDiskAfter() { engine::SetWriteFileSeam(nullptr); }
};

}  // namespace enginetest
