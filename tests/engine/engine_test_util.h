// Helpers of the engine's Windows tests: a temporary folder under GetTempPathW that is removed
// afterwards, whole-file reads and writes, test data, a failing-write seam.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "splitter/base/Text.h"
#include "tests/common/files.h"
#include "tests/common/random_bytes.h"
#include "tests/common/write_seam.h"

namespace enginetest {

// Paths are UTF-8, as in the program: the shared helpers use the wide functions through WinPath.
using testcommon::Exists;
using testcommon::ReadBytes;
using testcommon::RemoveTree;
using testcommon::TempFolder;

inline bool MakeFolder(const std::string& path) {
  return CreateDirectoryW(WinPath(path).c_str(), nullptr) != 0;
}

// Creates or replaces the file with exactly these bytes; false when it cannot.
inline bool WriteBytes(const std::string& path, const std::string& bytes) {
  try {
    testcommon::WriteBytes(path, bytes);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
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

// Runs "cmd /c <script>" in folder (the script's name may hold any characters) and returns its
// exit code.
inline DWORD RunBatch(const std::string& folder, const std::string& script) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
  // The script's name in quotes inside the quotes that /c strips.
  std::wstring line = L"cmd.exe /c \"\"" + Widen(script) + L"\"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(cmd.c_str(), &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      Widen(folder).c_str(), &startup, &process)) {
    ADD_FAILURE() << "cannot start cmd.exe: " << GetLastError();
    return 0xFFFFFFFF;
  }
  CloseHandle(process.hThread);
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    ADD_FAILURE() << "the batch script did not end";
  }
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return code;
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
