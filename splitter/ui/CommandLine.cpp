#include "splitter/ui/CommandLine.h"

#include "splitter/base/Text.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace {

std::wstring FullPath(const wchar_t* path) {
  const std::wstring full = FullPathName(path);
  return full.empty() ? path : full;  // the checks that follow report what is wrong with it
}

}  // namespace

std::vector<std::string> CommandLineFiles(const wchar_t* commandLine) {
  std::vector<std::string> files;
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(commandLine, &count);
  if (!args) return files;
  for (int i = 1; i < count; ++i) files.push_back(NarrowName(FullPath(args[i])));
  LocalFree(args);
  return files;
}

std::vector<std::string> CommandLineFiles() { return CommandLineFiles(GetCommandLineW()); }
