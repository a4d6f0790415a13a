// The joiner-package writer and the stub it starts with.
#include "splitter/engine/JoinerPackage.h"

#include "package_format.h"
#include "splitter/base/Errors.h"
#include "splitter/base/Text.h"
#include "splitter/engine/FileIO.h"
#include "splitter/engine/Paths.h"

namespace engine {

std::vector<char> LoadJoinerStubFrom(HMODULE module) {
  HRSRC res = FindResourceW(module, L"SPLITJOINER", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL loaded = res ? LoadResource(module, res) : nullptr;
  const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  const DWORD size = res ? SizeofResource(module, res) : 0;
  if (!data || size == 0)
    throw EVelkanError("The joiner program (resource SPLITJOINER) is missing");
  return std::vector<char>(data, data + size);
}

}  // namespace engine

std::vector<char> LoadJoinerStub() { return engine::LoadJoinerStubFrom(GetModuleHandleW(nullptr)); }

void WriteJoinerPackage(const std::string& sourcePath, const std::string& saveFolder, int partCount,
                        const std::vector<char>& stub, const std::vector<PartCheck>& checks,
                        const std::vector<PartCheck>& recovery) {
  if (partCount < 0) throw EVelkanError("The part count cannot be negative");
  if (checks.size() != static_cast<size_t>(partCount))
    throw EVelkanError("The split job's part checks do not match the part count");
  if (recovery.size() > pkg::kMaxRecoveryCount)
    throw EVelkanError("A joiner package carries at most four recovery parts");

  // Everything after the stub, built first: record, part list, date, attributes, list offset.
  // The list is UTF-8 and the record says so.
  const std::string fileName = ExtractFileName(sourcePath);
  std::string list = BuildPartList(fileName, partCount);
  if (list.size() > pkg::kMaxListLength)
    throw EVelkanError("Too many parts for a joiner package: choose a larger part size");
  std::string record = BuildIntegrityRecord(checks, pkg::kFlagUtf8List, recovery,
                                            engine::ReadUtcFileTime(sourcePath));
  const size_t listOffset = stub.size() + record.size();
  if (listOffset > 0x7FFFFFFFu) throw EVelkanError("The joiner program is too large");
  std::string tail = list;
  pkg::Trailer trailer;
  trailer.date = engine::ReadDosDateTime(sourcePath);
  // INVALID_FILE_ATTRIBUTES (all bits set) when they cannot be read: unknown.
  trailer.attributes = GetFileAttributesW(WinPath(sourcePath).c_str());
  trailer.listOffset = static_cast<pkg::i32>(listOffset);
  pkg::u8 encoded[pkg::kTrailerSize];
  pkg::EncodeTrailer(trailer, encoded);
  tail.append(reinterpret_cast<const char*>(encoded), pkg::kTrailerSize);
  // The record's CRC covers the list and the trailer too.
  SealIntegrityRecord(record, tail);
  tail.insert(0, record);

  // Created anew, so nothing of an older, longer package survives; deleted on a failed write.
  engine::WriteNewFile(JoinerPackagePath(sourcePath, saveFolder),
                       {{stub.data(), stub.size()}, {tail.data(), tail.size()}});
}
