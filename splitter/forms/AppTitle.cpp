#include "splitter/forms/AppTitle.h"

namespace {

std::string AsciiLower(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The length in bytes of the UTF-8 character that starts text (0 for empty text).
size_t FirstCharacterLength(const std::string& text) {
  if (text.empty()) return 0;
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A cut-off or broken sequence: only its continuation bytes belong to it.
  size_t n = 1;
  while (n < length && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

std::string TitleFromExeName(const std::string& exePath, TLowerCaseRule lower) {
  if (!lower) lower = AsciiLower;
  // "\", "/", ":" and "." never occur inside a UTF-8 sequence, so the cuts are safe.
  std::string name = exePath.substr(exePath.find_last_of("\\/:") + 1);  // npos + 1 == 0
  name = name.substr(0, name.find('.'));
  const size_t first = FirstCharacterLength(name);
  return name.substr(0, first) + lower(name.substr(first));
}
