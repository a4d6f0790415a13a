#include "splitter/engine/OwnOutputs.h"

#include "crc32.h"
#include "package_format.h"
#include "splitter/engine/Paths.h"
#include "splitter/engine/Reassembler.h"

namespace {

std::vector<std::string> PartNames(const std::string& fileName, int64_t count) {
  std::vector<std::string> names;
  for (int64_t i = 0; i < count; ++i) names.push_back(PartName(fileName, static_cast<int>(i)));
  return names;
}

// An integrity record before the part list, when there is one (its footer's signature ends
// where the list starts), must be whole: its version, its length and CRC-32 (over the record,
// the list and the trailer, listAndTrailer), and as many parts as the list names. *flags
// receives the record's flags (0 without a record).
bool RecordWholeWhenPresent(const TReadAt& read, uint64_t listOffset, int64_t partCount,
                            const std::string& listAndTrailer, uint32_t* flags) {
  *flags = 0;
  if (listOffset < 2 + pkg::kRecordFooterSize) return true;  // no room for one after "MZ"
  const std::string tail = read(listOffset - pkg::kRecordFooterSize, pkg::kRecordFooterSize);
  if (tail.size() != pkg::kRecordFooterSize) return false;
  pkg::RecordFooter footer;
  if (!pkg::DecodeRecordFooter(reinterpret_cast<const pkg::u8*>(tail.data()), &footer)) return true;
  if (footer.version != pkg::kRecordVersion) return false;
  if (footer.bodyLength != pkg::RecordBodyLength(static_cast<pkg::u32>(partCount))) return false;
  if (listOffset < 2 + pkg::kRecordFooterSize + static_cast<uint64_t>(footer.bodyLength))
    return false;
  // The body and the footer's length and version, over which the footer's CRC runs first.
  const std::string covered =
      read(listOffset - pkg::kRecordFooterSize - footer.bodyLength, footer.bodyLength + 8);
  if (covered.size() != footer.bodyLength + 8u) return false;
  static const crc32::Crc32& crc = []() -> const crc32::Crc32& {
    static crc32::Crc32 tables;  // zero-initialised, built once here
    tables.Init();
    return tables;
  }();
  if (pkg::RecordCrc(crc, reinterpret_cast<const pkg::u8*>(covered.data()), footer.bodyLength,
                     reinterpret_cast<const pkg::u8*>(listAndTrailer.data()),
                     static_cast<pkg::u32>(listAndTrailer.size())) != footer.crc)
    return false;
  const pkg::RecordHeader header =
      pkg::DecodeRecordHeader(reinterpret_cast<const pkg::u8*>(covered.data()));
  *flags = header.flags;
  return header.partCount == static_cast<pkg::u32>(partCount);
}

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::vector<std::string> OwnPackageParts(uint64_t fileSize, const TReadAt& read,
                                         const std::string& sourceName) {
  if (fileSize < 2 + pkg::kTrailerSize || sourceName.empty()) return {};
  if (read(0, 2) != "MZ") return {};
  const std::string tail = read(fileSize - pkg::kTrailerSize, pkg::kTrailerSize);
  if (tail.size() != pkg::kTrailerSize) return {};
  const pkg::Trailer trailer = pkg::DecodeTrailer(reinterpret_cast<const pkg::u8*>(tail.data()));
  const uint64_t listEnd = fileSize - pkg::kTrailerSize;
  if (trailer.listOffset < 2 || static_cast<uint64_t>(trailer.listOffset) >= listEnd) return {};
  const uint64_t listSize = listEnd - static_cast<uint64_t>(trailer.listOffset);
  if (listSize > kOwnPartListMaxBytes) return {};
  const std::string list =
      read(static_cast<uint64_t>(trailer.listOffset), static_cast<uint32_t>(listSize));
  if (list.size() != listSize) return {};

  // "name|part0|...|partN-1|": the listed name first, then exactly its part names in order.
  const std::string::size_type first = list.find(pkg::kListSeparator);
  if (first == std::string::npos) return {};
  const std::string listed = list.substr(0, first);
  if (!SameNameAscii(listed, sourceName)) return {};
  int64_t count = 0;
  for (char c : list) count += c == pkg::kListSeparator;
  --count;  // the first separator ends the listed name
  if (count < 1 || count > 0x7FFFFFFF) return {};
  if (list != BuildPartList(listed, static_cast<int>(count))) return {};
  uint32_t flags = 0;
  if (!RecordWholeWhenPresent(read, static_cast<uint64_t>(trailer.listOffset), count, list + tail,
                              &flags))
    return {};
  if (!(flags & pkg::kFlagUtf8List) && !IsAscii(list)) return {};
  return PartNames(listed, count);
}

std::vector<std::string> OwnBatchScriptParts(const std::string& content,
                                             const std::string& sourceName,
                                             const TToScriptBytes& toScript) {
  if (content.size() > kOwnScriptMaxBytes || sourceName.empty()) return {};
  // The plus signs between quoted part names count the parts; names cannot hold a quote.
  int64_t count = 1;
  for (std::string::size_type at = content.find("\"+\""); at != std::string::npos;
       at = content.find("\"+\"", at + 3))
    ++count;
  if (count < 2) return {};
  std::string expected;
  if (!BuildBatchScript(sourceName, static_cast<int>(count), toScript, expected)) return {};
  if (content != expected) return {};
  return PartNames(sourceName, count);
}
