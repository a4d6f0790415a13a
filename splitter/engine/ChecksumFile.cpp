// The checksum file's text: building, reading, recognising Velkan's own (pure side).
#include "splitter/engine/ChecksumFile.h"

#include <cstdio>
#include <cstdlib>

#include "splitter/engine/Paths.h"

namespace {

const char kBom[] = "\xEF\xBB\xBF";
const char kHeadStart[] = "; Parts of \"";
const char kHeadSplit[] = "\" split by Velkan: ";
const char kHeadDate[] = ", last written ";
const char kSecondLine[] =
    "; Check them with any SFV tool; join them with the joiner package or copy /b";

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// "2025-03-01 14:22:06" for a DOS date and time.
std::string DateText(int32_t dosDate) {
  const uint32_t v = static_cast<uint32_t>(dosDate);
  const unsigned date = v >> 16, time = v & 0xFFFF;
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9),
                (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
  return text;
}

// The DOS form of DateText's text; false when it is not one.
bool ParseDate(const std::string& text, int32_t* dosDate) {
  unsigned y, mo, d, h, mi, s;
  char end;
  if (text.size() != 19 ||
      std::sscanf(text.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%c", &y, &mo, &d, &h, &mi, &s, &end) != 6)
    return false;
  if (y < 1980 || y > 2107 || mo > 15 || d > 31 || h > 31 || mi > 63 || s > 62 || s % 2) return false;
  *dosDate = static_cast<int32_t>(((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) |
                                  (mi << 5) | (s / 2));
  return true;
}

bool ParseHead(const std::string& line, TSfvOriginal& original) {
  if (line.compare(0, sizeof kHeadStart - 1, kHeadStart) != 0) return false;
  const size_t nameStart = sizeof kHeadStart - 1;
  const size_t nameEnd = line.find(kHeadSplit, nameStart);
  if (nameEnd == std::string::npos || nameEnd == nameStart) return false;
  size_t at = nameEnd + sizeof kHeadSplit - 1;
  // A decimal number of up to 18 digits followed by `unit`.
  auto number = [&line, &at](const char* unit, int64_t* value) {
    const size_t digits = at;
    *value = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9' && at - digits < 18; ++at)
      *value = *value * 10 + (line[at] - '0');
    const std::string u = unit;
    if (at == digits || line.compare(at, u.size(), u) != 0) return false;
    at += u.size();
    return true;
  };
  int64_t parts = 0, size = 0;
  if (!number(" parts, ", &parts) || !number(" bytes", &size)) return false;
  int32_t date = -1;
  if (at < line.size()) {
    if (line.compare(at, sizeof kHeadDate - 1, kHeadDate) != 0) return false;
    if (!ParseDate(line.substr(at + sizeof kHeadDate - 1), &date)) return false;
  }
  original.name = line.substr(nameStart, nameEnd - nameStart);
  original.size = size;
  original.dosDate = date;
  original.parts = parts;
  return true;
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool BareName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

}  // namespace

std::string ChecksumFilePath(const std::string& sourcePath, const std::string& saveFolder) {
  return saveFolder + ChangeFileExt(ExtractFileName(sourcePath), ".sfv");
}

std::string BuildChecksumFile(const TSfvOriginal& original, const std::vector<uint32_t>& crcs) {
  std::string text = IsAscii(original.name) ? "" : kBom;
  text += kHeadStart + original.name + kHeadSplit + std::to_string(crcs.size()) + " parts, " +
          std::to_string(original.size) + " bytes";
  if (original.dosDate != -1) text += kHeadDate + DateText(original.dosDate);
  text += "\r\n";
  text += kSecondLine;
  text += "\r\n";
  for (size_t i = 0; i < crcs.size(); ++i) {
    char crc[12];
    std::snprintf(crc, sizeof crc, " %08X\r\n", static_cast<unsigned>(crcs[i]));
    text += PartName(original.name, static_cast<int>(i)) + crc;
  }
  return text;
}

bool ParseChecksumFile(const std::string& text, TSfvContent& content) {
  content = TSfvContent();
  size_t at = text.compare(0, 3, kBom) == 0 ? 3 : 0;
  bool first = true;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool wasFirst = first;
    first = false;
    if (line.empty()) continue;
    if (line[0] == ';') {
      if (wasFirst) ParseHead(line, content.original);
      continue;
    }
    const size_t space = line.rfind(' ');
    if (space == std::string::npos || line.size() - space - 1 != 8) return false;
    for (size_t i = space + 1; i < line.size(); ++i)
      if (!IsHex(line[i])) return false;
    TSfvEntry entry;
    entry.name = line.substr(0, space);
    if (!BareName(entry.name)) return false;
    entry.crc = static_cast<uint32_t>(std::strtoul(line.c_str() + space + 1, nullptr, 16));
    content.entries.push_back(entry);
  }
  return !content.entries.empty();
}

std::vector<std::string> OwnChecksumFileParts(const std::string& content,
                                              const std::string& sourceName,
                                              TSfvOriginal* original) {
  if (content.size() > kChecksumFileMaxBytes || sourceName.empty()) return {};
  TSfvContent parsed;
  if (!ParseChecksumFile(content, parsed) || parsed.original.name.empty()) return {};
  if (!SameNameAscii(parsed.original.name, sourceName)) return {};
  std::vector<uint32_t> crcs;
  std::vector<std::string> parts;
  for (const TSfvEntry& e : parsed.entries) {
    crcs.push_back(e.crc);
    parts.push_back(e.name);
  }
  // Exactly the text Velkan writes: the part names, their order, the digits' case, every line.
  if (BuildChecksumFile(parsed.original, crcs) != content) return {};
  if (original) *original = parsed.original;
  return parts;
}
