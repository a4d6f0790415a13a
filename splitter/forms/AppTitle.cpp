#include "splitter/forms/AppTitle.h"

namespace {
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string TitleFromExeName(const std::string& exePath, char (*lower)(char)) {
  if (!lower) lower = AsciiLower;
  std::string name = exePath.substr(exePath.find_last_of("\\/:") + 1);  // npos + 1 == 0
  name = name.substr(0, name.find('.'));
  for (size_t i = 1; i < name.size(); ++i) name[i] = lower(name[i]);
  return name;
}
