#include "splitter/engine/OwnOutputs.h"

#include "crc32.h"
#include "package_format.h"
#include "splitter/engine/BatchScript.h"
#include "splitter/engine/IntegrityRecord.h"
#include "splitter/engine/Paths.h"

namespace {

std::vector<std::string> PartNames(const std::string& fileName, int64_t count) {
  std::vector<std::string> names;
  for (int64_t i = 0; i < count; ++i) names.push_back(PartName(fileName, static_cast<int>(i)));
  return names;
}

// An integrity record before the part list, when there is one (its footer's signature ends
// where the list starts), must be whole: its version, its length and CRC-32 (over the record,
// the list and the trailer, listAndTrailer), and as many parts as the list names. *flags
// receives the record's flags (0 without a record), *originalSize its original size (-1
// without a record). A version 3 record also counts one to four recovery parts of the one scheme
// Velkan writes: *recovery receives their entries.
bool RecordWholeWhenPresent(const TReadAt& read, uint64_t listOffset, int64_t partCount,
                            const std::string& listAndTrailer, uint32_t* flags,
                            int64_t* originalSize, std::vector<PartCheck>* entries,
                            std::vector<PartCheck>* recovery) {
  *flags = 0;
  *originalSize = -1;
  if (listOffset < 2 + pkg::kRecordFooterSize) return true;  // no room for one after "MZ"
  const std::string tail = read(listOffset - pkg::kRecordFooterSize, pkg::kRecordFooterSize);
  if (tail.size() != pkg::kRecordFooterSize) return false;
  pkg::RecordFooter footer;
  if (!pkg::DecodeRecordFooter(reinterpret_cast<const pkg::u8*>(tail.data()), &footer)) return true;
  // The recovery parts a version 3 body of this length holds (none for version 2).
  const uint64_t partsOnly = pkg::RecordBodyLength(static_cast<pkg::u32>(partCount));
  uint32_t r = 0;
  if (footer.version == pkg::kRecordVersionRecovery) {
    if (footer.bodyLength < partsOnly + pkg::kRecoveryHeaderSize) return false;
    r = static_cast<uint32_t>((footer.bodyLength - partsOnly - pkg::kRecoveryHeaderSize) /
                              pkg::kRecordEntrySize);
    if (r < 1 || r > pkg::kMaxRecoveryCount) return false;
  } else if (footer.version != pkg::kRecordVersion) {
    return false;
  }
  if (footer.bodyLength != pkg::RecordBodyLength(static_cast<pkg::u32>(partCount), r)) return false;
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
  *originalSize = static_cast<int64_t>(header.originalSize);
  if (header.partCount != static_cast<pkg::u32>(partCount)) return false;
  const pkg::u8* at = reinterpret_cast<const pkg::u8*>(covered.data()) + pkg::kRecordHeaderSize;
  for (int64_t i = 0; i < partCount; ++i, at += pkg::kRecordEntrySize) {
    const pkg::RecordEntry e = pkg::DecodeRecordEntry(at);
    entries->push_back({e.size, e.crc});
  }
  if (r == 0) return true;
  const pkg::RecoveryHeader h = pkg::DecodeRecoveryHeader(at);
  if (h.scheme != pkg::kRecoveryScheme || h.count != r) return false;
  at += pkg::kRecoveryHeaderSize;
  for (uint32_t j = 0; j < r; ++j, at += pkg::kRecordEntrySize) {
    const pkg::RecordEntry e = pkg::DecodeRecordEntry(at);
    recovery->push_back({e.size, e.crc});
  }
  return true;
}

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::vector<std::string> OwnPackageParts(uint64_t fileSize, const TReadAt& read,
                                         const std::string& sourceName) {
  return ReadPackageListing(fileSize, read, sourceName).parts;
}

TPackageListing ReadPackageListing(uint64_t fileSize, const TReadAt& read,
                                   const std::string& sourceName) {
  if (sourceName.empty()) return {};
  TPackageContents contents;
  if (!ReadOwnPackage(fileSize, read, contents) || !SameNameAscii(contents.originalName, sourceName))
    return {};
  TPackageListing listing;
  listing.parts = contents.parts;
  listing.originalSize = contents.originalSize;
  listing.dosDate = contents.dosDate;
  for (size_t j = 0; j < contents.recovery.size(); ++j)
    listing.recoveryParts.push_back(RecoveryPartName(contents.originalName, static_cast<int>(j)));
  return listing;
}

bool ReadOwnPackage(uint64_t fileSize, const TReadAt& read, TPackageContents& contents) {
  contents = TPackageContents();
  if (fileSize < 2 + pkg::kTrailerSize) return false;
  if (read(0, 2) != "MZ") return false;
  const std::string tail = read(fileSize - pkg::kTrailerSize, pkg::kTrailerSize);
  if (tail.size() != pkg::kTrailerSize) return false;
  const pkg::Trailer trailer = pkg::DecodeTrailer(reinterpret_cast<const pkg::u8*>(tail.data()));
  const uint64_t listEnd = fileSize - pkg::kTrailerSize;
  if (trailer.listOffset < 2 || static_cast<uint64_t>(trailer.listOffset) >= listEnd) return false;
  const uint64_t listSize = listEnd - static_cast<uint64_t>(trailer.listOffset);
  if (listSize > kOwnPartListMaxBytes) return false;
  const std::string list =
      read(static_cast<uint64_t>(trailer.listOffset), static_cast<uint32_t>(listSize));
  if (list.size() != listSize) return false;

  // "name|part0|...|partN-1|": the listed name first, then exactly its part names in order.
  const std::string::size_type first = list.find(pkg::kListSeparator);
  if (first == std::string::npos) return false;
  const std::string listed = list.substr(0, first);
  int64_t count = 0;
  for (char c : list) count += c == pkg::kListSeparator;
  --count;  // the first separator ends the listed name
  if (count < 1 || count > 0x7FFFFFFF) return false;
  if (list != BuildPartList(listed, static_cast<int>(count))) return false;
  uint32_t flags = 0;
  if (!RecordWholeWhenPresent(read, static_cast<uint64_t>(trailer.listOffset), count, list + tail,
                              &flags, &contents.originalSize, &contents.entries,
                              &contents.recovery))
    return false;
  if (!(flags & pkg::kFlagUtf8List) && !IsAscii(list)) return false;
  contents.originalName = listed;
  contents.parts = PartNames(listed, count);
  contents.dosDate = trailer.date;
  contents.attributes = trailer.attributes;
  return true;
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
