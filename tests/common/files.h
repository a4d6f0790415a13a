// Files for the Windows tests: a temporary folder of a test's own that is removed with all it
// holds, whole-file reads and writes, names in a folder. Paths are UTF-8, as in the program, and
// go through the wide functions, so any name and any length works. A file that cannot be read or
// written is an error (std::runtime_error naming it), never an empty result.
#pragma once

#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "splitter/base/Text.h"

namespace testcommon {

// Removes a folder (with or without its final "\") and everything in it, read-only or not.
inline void RemoveTree(std::string folder) {
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(WinPath(folder + "\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = Narrow(found.cFileName);
      if (name == "." || name == "..") continue;
      const std::wstring path = WinPath(folder + "\\" + name);
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(folder + "\\" + name);
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  SetFileAttributesW(WinPath(folder).c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(WinPath(folder).c_str());
}

// Names in a folder (path ending with "\"), sorted, without "." and "..".
inline std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(WinPath(folder + "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = Narrow(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// An empty folder of its own under the system's temporary folder (or under base, a path ending
// with "\"), removed with everything in it when the object goes.
class TempFolder {
 public:
  explicit TempFolder(std::string base = std::string()) {
    if (base.empty()) {
      wchar_t temp[MAX_PATH + 1];
      DWORD n = GetTempPathW(MAX_PATH + 1, temp);
      if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
      base = Narrow(temp);
    }
    static int counter = 0;
    for (int tries = 0; tries < 1000; ++tries) {
      path_ = base + "velkan_test_" + std::to_string(GetCurrentProcessId()) + "_" +
              std::to_string(++counter) + "\\";
      if (CreateDirectoryW(WinPath(path_).c_str(), nullptr)) return;
    }
    throw std::runtime_error("cannot create a temporary folder in " + base);
  }
  ~TempFolder() { RemoveTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }  // ends with "\"
  std::string operator/(const std::string& name) const { return path_ + name; }
  std::vector<std::string> Names() const { return NamesIn(path_); }

 private:
  std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
  HANDLE f = CreateFileW(WinPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  std::string bytes;
  std::vector<char> buffer(1 << 16);
  DWORD got = 0;
  BOOL ok;
  while ((ok = ReadFile(f, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) &&
         got > 0)
    bytes.append(buffer.data(), got);
  CloseHandle(f);
  if (!ok) throw std::runtime_error("cannot read " + path);
  return bytes;
}

// Creates or replaces the file with exactly these bytes.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE f = CreateFileW(WinPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path);
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20)), written = 0;
    if (!WriteFile(f, bytes.data() + done, chunk, &written, nullptr) || written != chunk) {
      CloseHandle(f);
      throw std::runtime_error("cannot write " + path);
    }
    done += chunk;
  }
  CloseHandle(f);
}

inline bool Exists(const std::string& path) {
  return GetFileAttributesW(WinPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace testcommon
