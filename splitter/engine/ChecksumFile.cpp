// The checksum file's text: building, reading, recognising Velkan's own (pure side).
#include "splitter/engine/ChecksumFile.h"

#include <cstdio>
#include <cstdlib>

#include "part_set.h"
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

// "2025-03-01 13:22:06" for FILETIME ticks (UTC); the calendar from the day count.
std::string UtcText(uint64_t ticks) {
  const uint64_t seconds = ticks / 10000000;
  int64_t days = static_cast<int64_t>(seconds / 86400) - 134774;  // from 1970-01-01
  const unsigned daySeconds = static_cast<unsigned>(seconds % 86400);
  days += 719468;
  const int64_t era = days / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u:%02u", static_cast<long long>(year),
                month, day, daySeconds / 3600, daySeconds / 60 % 60, daySeconds % 60);
  return text;
}

// The FILETIME ticks of UtcText's text, to the second; false when it is not one.
bool ParseUtc(const std::string& text, uint64_t* ticks) {
  unsigned y, mo, d, h, mi, sec;
  char end;
  if (text.size() != 19 ||
      std::sscanf(text.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%c", &y, &mo, &d, &h, &mi, &sec, &end) != 6)
    return false;
  if (y < 1601 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59)
    return false;
  const int64_t yy = static_cast<int64_t>(y) - (mo <= 2 ? 1 : 0);
  const int64_t era = yy / 400;
  const unsigned yoe = static_cast<unsigned>(yy - era * 400);
  const unsigned doy = (153 * (mo > 2 ? mo - 3 : mo + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = era * 146097 + doe - 719468 + 134774;  // from 1601-01-01
  *ticks = (static_cast<uint64_t>(days) * 86400 + h * 3600 + mi * 60 + sec) * 10000000;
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
    at += sizeof kHeadDate - 1;
    if (!ParseDate(line.substr(at, 19), &date)) return false;
    at += 19;
    // Since the UTC time is written too: " (2025-03-01 13:22:06 UTC)", which an earlier build's
    // file does not have.
    if (at < line.size() && (line.size() - at != 2 + 19 + 5 || line.compare(at, 2, " (") != 0 ||
                             line.compare(line.size() - 5, 5, " UTC)") != 0 ||
                             !ParseUtc(line.substr(at + 2, 19), &original.utcTime)))
      return false;
  }
  original.name = line.substr(nameStart, nameEnd - nameStart);
  original.size = size;
  original.dosDate = date;
  original.parts = parts;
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
  if (original.dosDate != -1) {
    text += kHeadDate + DateText(original.dosDate);
    // The DOS date is local time without a zone; the UTC time says when that was everywhere.
    if (original.utcTime != 0) text += " (" + UtcText(original.utcTime) + " UTC)";
  }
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
  int lineNumber = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool wasFirst = first;
    first = false;
    uint32_t nameLength = 0, crc = 0;
    switch (pset::ReadSfvLine(line.data(), static_cast<uint32_t>(line.size()), &nameLength, &crc)) {
      case pset::kSfvEmpty:
        continue;
      case pset::kSfvComment:
        if (wasFirst) ParseHead(line, content.original);
        continue;
      case pset::kSfvNotALine:
        content = TSfvContent();
        return false;
      case pset::kSfvEntry:
        break;
    }
    TSfvEntry entry;
    entry.name = line.substr(0, nameLength);
    entry.crc = crc;
    const TNameCheck name = CheckFileName(entry.name);
    if (name != TNameCheck::kBare) {
      const std::string refusal =
          "Line " + std::to_string(lineNumber) + " names \"" + entry.name + "\", " +
          (name == TNameCheck::kDevice ? "which Windows takes for a device, not a file"
                                       : "which is not a file name of the list's folder");
      content = TSfvContent();
      content.refusal = refusal;
      return false;
    }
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
