// The joiner package's part list and integrity record, built before the package is written.
#include "splitter/engine/IntegrityRecord.h"

#include "package_format.h"
#include "splitter/engine/Crc32.h"
#include "splitter/engine/Paths.h"

std::string BuildPartList(const std::string& fileName, int partCount) {
  std::string list = fileName + pkg::kListSeparator;
  for (int i = 0; i < partCount; ++i) list += PartName(fileName, i) + pkg::kListSeparator;
  return list;
}

std::string BuildIntegrityRecord(const std::vector<PartCheck>& checks, uint32_t flags,
                                 const std::vector<PartCheck>& recovery, uint64_t utcTime,
                                 uint32_t version) {
  pkg::RecordHeader header;
  header.flags = flags;
  header.originalSize = 0;
  header.partCount = static_cast<pkg::u32>(checks.size());
  for (const PartCheck& c : checks) header.originalSize += c.size;
  const pkg::u32 r = static_cast<pkg::u32>(recovery.size());
  const bool time = version == pkg::kRecordVersionTime;
  std::string record(static_cast<size_t>(pkg::RecordBodyLength(header.partCount, r, time)), '\0');
  pkg::u8* at = reinterpret_cast<pkg::u8*>(&record[0]);
  pkg::EncodeRecordHeader(header, at);
  at += pkg::kRecordHeaderSize;
  for (const PartCheck& c : checks) {
    pkg::EncodeRecordEntry({c.size, c.crc}, at);
    at += pkg::kRecordEntrySize;
  }
  if (r != 0 || time) {
    pkg::EncodeRecoveryHeader({pkg::kRecoveryScheme, r}, at);
    at += pkg::kRecoveryHeaderSize;
    for (const PartCheck& c : recovery) {
      pkg::EncodeRecordEntry({c.size, c.crc}, at);
      at += pkg::kRecordEntrySize;
    }
  }
  if (time) pkg::PutLE64(at, utcTime);
  const pkg::u32 bodyLength = static_cast<pkg::u32>(record.size());
  pkg::u8 footer[pkg::kRecordFooterSize];
  // Its CRC comes with the list and trailer.
  pkg::EncodeRecordFooter(bodyLength, 0, footer, version);
  record.append(reinterpret_cast<const char*>(footer), sizeof footer);
  return record;
}

void SealIntegrityRecord(std::string& record, const std::string& listAndTrailer) {
  struct {
    uint32_t Update(uint32_t crc, const void* data, size_t size) const {
      return Crc32Update(crc, data, size);
    }
  } crc;
  if (record.size() < pkg::kRecordFooterSize) return;
  auto* at = reinterpret_cast<pkg::u8*>(&record[0]);
  const pkg::u32 bodyLength = pkg::GetLE32(at + record.size() - pkg::kRecordFooterSize);
  if (bodyLength != record.size() - pkg::kRecordFooterSize) return;
  pkg::PutLE32(at + pkg::RecordCrcOffset(bodyLength),
               pkg::RecordCrc(crc, at, bodyLength,
                              reinterpret_cast<const pkg::u8*>(listAndTrailer.data()),
                              static_cast<pkg::u32>(listAndTrailer.size())));
}
