#include "splitter/engine/OwnOutputs.h"

#include <algorithm>

#include "crc32.h"
#include "package_format.h"
#include "part_set.h"
#include "splitter/engine/BatchScript.h"
#include "splitter/engine/IntegrityRecord.h"
#include "splitter/engine/Paths.h"

namespace {

std::vector<std::string> PartNames(const std::string& fileName, int64_t count) {
  std::vector<std::string> names;
  for (int64_t i = 0; i < count; ++i) names.push_back(PartName(fileName, static_cast<int>(i)));
  return names;
}

const crc32::Crc32& CrcTables() {
  static const crc32::Crc32& crc = []() -> const crc32::Crc32& {
    static crc32::Crc32 tables;  // zero-initialised, built once here
    tables.Init();
    return tables;
  }();
  return crc;
}

enum class TRecordRead { kNone, kWhole, kDamaged };

// The integrity record between the program and the part list, read as the joiner reads it
// (common/part_set.h): where the program's headers say it ends, nothing (no record) or exactly
// one whole record (its version, its length and CRC-32 over the record, the list and the
// trailer, listAndTrailer, and as many parts as the list names); anything else there is damage,
// a flipped bit in the signature included. A stub whose headers do not say where it ends (no
// program's headers) is taken as the joiner took packages before it knew: a record ends where
// the list starts when its signature is there.
TRecordRead ReadRecord(const TReadAt& read, uint64_t listOffset, int64_t partCount,
                       const std::string& listAndTrailer, TPackageContents& contents,
                       uint32_t* flags) {
  *flags = 0;
  const std::string head = read(0, static_cast<uint32_t>(std::min<uint64_t>(listOffset, 4096)));
  const auto* headers = reinterpret_cast<const pkg::u8*>(head.data());
  const uint64_t programEnd =
      pset::HasProgramHeaders(headers, static_cast<pset::u32>(head.size()))
          ? pset::ProgramEnd(headers)
          : 0;
  if (programEnd > listOffset) return TRecordRead::kDamaged;
  if (programEnd == listOffset) return TRecordRead::kNone;
  const uint64_t recordLength = programEnd != 0 ? listOffset - programEnd : 0;
  if (listOffset < 2 + pkg::kRecordFooterSize)
    return programEnd != 0 ? TRecordRead::kDamaged : TRecordRead::kNone;
  const std::string tail = read(listOffset - pkg::kRecordFooterSize, pkg::kRecordFooterSize);
  if (tail.size() != pkg::kRecordFooterSize) return TRecordRead::kDamaged;
  pkg::RecordFooter footer;
  const auto* footerBytes = reinterpret_cast<const pkg::u8*>(tail.data());
  if (programEnd == 0) {
    if (!pkg::DecodeRecordFooter(footerBytes, &footer)) return TRecordRead::kNone;
    if (footer.bodyLength > listOffset - 2 - pkg::kRecordFooterSize) return TRecordRead::kDamaged;
  }
  const pkg::u32 parts = static_cast<pkg::u32>(partCount);
  const pset::RecordCheck check = pset::CheckRecordFooter(
      footerBytes, programEnd != 0 ? recordLength : footer.bodyLength + pkg::kRecordFooterSize,
      parts, &footer);
  if (check != pset::kRecordOk) return TRecordRead::kDamaged;
  const uint32_t length = footer.bodyLength + pkg::kRecordFooterSize;
  const std::string record = read(listOffset - length, length);
  if (record.size() != length) return TRecordRead::kDamaged;
  pset::RecordInfo info;
  if (pset::CheckRecordBody(CrcTables(), reinterpret_cast<const pkg::u8*>(record.data()), footer,
                            reinterpret_cast<const pkg::u8*>(listAndTrailer.data()),
                            static_cast<pkg::u32>(listAndTrailer.size()), parts,
                            &info) != pset::kRecordOk)
    return TRecordRead::kDamaged;
  *flags = info.header.flags;
  contents.originalSize = static_cast<int64_t>(info.header.originalSize);
  contents.utcTime = info.utcTime;
  for (pkg::u32 i = 0; i < parts; ++i) {
    const pkg::RecordEntry e = pkg::DecodeRecordEntry(info.entries + i * pkg::kRecordEntrySize);
    contents.entries.push_back({e.size, e.crc});
  }
  for (pkg::u32 j = 0; j < info.recoveryCount; ++j) {
    const pkg::RecordEntry e =
        pkg::DecodeRecordEntry(info.recoveryEntries + j * pkg::kRecordEntrySize);
    contents.recovery.push_back({e.size, e.crc});
  }
  return TRecordRead::kWhole;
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

bool ReadOwnPackage(uint64_t fileSize, const TReadAt& read, TPackageContents& contents,
                    bool* damaged) {
  contents = TPackageContents();
  if (damaged) *damaged = false;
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
  // From here on it is a package of Velkan's: what is wrong with it is damage.
  uint32_t flags = 0;
  const TRecordRead record = ReadRecord(read, static_cast<uint64_t>(trailer.listOffset), count,
                                        list + tail, contents, &flags);
  if (record == TRecordRead::kDamaged || (!(flags & pkg::kFlagUtf8List) && !IsAscii(list))) {
    contents = TPackageContents();
    if (damaged) *damaged = true;
    return false;
  }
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
