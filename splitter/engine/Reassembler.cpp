// The pure side of the re-assemblers: output names, the part list, the batch line and its length.
#include "splitter/engine/Reassembler.h"

#include "crc32.h"
#include "package_format.h"
#include "splitter/engine/Paths.h"

const char* const kBatchLineWarning =
    "Batch file's command line will be larger than Windows\r"
    "itself allows it to be..  You have three options:\r"
    "\r"
    " - Rename the file you want to split to a much shorter name\r"
    " - Split file to a smaller quantity of files\r"
    " - Use the newer 'executable' system instead of the\r"
    "   'DOS batch file' mode to re-assemble the file";

namespace {

std::string EscapePercent(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

}  // namespace

std::string JoinerPackagePath(const std::string& sourcePath, const std::string& saveFolder) {
  return saveFolder + ChangeFileExt(ExtractFileName(sourcePath), "") + "_.exe";
}

std::string BatchScriptPath(const std::string& sourcePath, const std::string& saveFolder) {
  return saveFolder + ChangeFileExt(ExtractFileName(sourcePath), ".bat");
}

std::string BuildPartList(const std::string& fileName, int partCount) {
  std::string list = fileName + pkg::kListSeparator;
  for (int i = 0; i < partCount; ++i) list += PartName(fileName, i) + pkg::kListSeparator;
  return list;
}

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
  static const crc32::Crc32& method = []() -> const crc32::Crc32& {
    static crc32::Crc32 tables;  // zero-initialised; built here, not stored in the program
    tables.Init();
    return tables;
  }();
  return method.Update(crc, data, size);
}

std::string BuildIntegrityRecord(const std::vector<PartCheck>& checks, uint32_t flags) {
  pkg::RecordHeader header;
  header.flags = flags;
  header.originalSize = 0;
  header.partCount = static_cast<pkg::u32>(checks.size());
  for (const PartCheck& c : checks) header.originalSize += c.size;
  std::string record(pkg::kRecordHeaderSize + checks.size() * pkg::kRecordEntrySize, '\0');
  pkg::u8* at = reinterpret_cast<pkg::u8*>(&record[0]);
  pkg::EncodeRecordHeader(header, at);
  at += pkg::kRecordHeaderSize;
  for (const PartCheck& c : checks) {
    pkg::EncodeRecordEntry({c.size, c.crc}, at);
    at += pkg::kRecordEntrySize;
  }
  const pkg::u32 bodyLength = static_cast<pkg::u32>(record.size());
  pkg::u8 head[8];
  pkg::EncodeRecordFooterHead(bodyLength, head);
  const pkg::u32 sum = Crc32Update(Crc32Update(0, record.data(), record.size()), head, sizeof head);
  pkg::u8 footer[pkg::kRecordFooterSize];
  pkg::EncodeRecordFooter(bodyLength, sum, footer);
  record.append(reinterpret_cast<const char*>(footer), sizeof footer);
  return record;
}

std::string BuildBatchLine(const std::string& fileName, int partCount) {
  std::string line = "Copy /b ";
  for (int i = 0; i < partCount; ++i) {
    if (i > 0) line += '+';
    line += '"' + EscapePercent(PartName(fileName, i)) + '"';
  }
  line += " \"" + EscapePercent(fileName) + '"';
  return line;
}

int64_t BatchLineLength(const std::string& fileName, int partCount) {
  if (partCount < 1) return static_cast<int64_t>(BuildBatchLine(fileName, partCount).size());
  // Each part name: escaped base + "." + max(3, digits of i), quoted; N - 1 plus signs between.
  const int64_t base = static_cast<int64_t>(EscapePercent(ChangeFileExt(fileName, "")).size());
  int64_t digitTotal = 0;
  int64_t low = 0;  // the numbers in [low, high) have `digits` digits
  int64_t high = 1000;
  for (int digits = 3; low < partCount; ++digits, low = high, high *= 10)
    digitTotal += ((high < partCount ? high : partCount) - low) * digits;
  const int64_t names = partCount * (base + 1 + 2) + digitTotal;
  const int64_t target = 2 + static_cast<int64_t>(EscapePercent(fileName).size());
  return 8 + names + (partCount - 1) + 1 + target;
}
