#include "splitter/engine/Remove.h"

#include <windows.h>

#include "splitter/base/Text.h"

void RemoveFiles(const std::vector<std::string>& paths, TRemoval& into) {
  for (const std::string& path : paths) {
    if (DeleteFileW(WinPath(path).c_str())) {
      into.removed.push_back(path);
      continue;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
      into.removed.push_back(path);
    else {
      if (into.kept.empty()) into.firstError = code;
      into.kept.push_back(path);
    }
  }
}

bool SamePathName(const std::string& a, const std::string& b) {
  const std::wstring wa = Widen(a), wb = Widen(b);
  return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}
