// Writing the checksum file (the Windows side of ChecksumFile.h).
#include "splitter/engine/ChecksumFile.h"
#include "splitter/engine/FileIO.h"
#include "splitter/engine/Paths.h"

void WriteChecksumFile(const std::string& sourcePath, const std::string& saveFolder,
                       int64_t sourceSize, const std::vector<uint32_t>& crcs) {
  TSfvOriginal original;
  original.name = ExtractFileName(sourcePath);
  original.size = sourceSize;
  original.dosDate = engine::ReadDosDateTime(sourcePath);
  original.utcTime = engine::ReadUtcFileTime(sourcePath) / 10000000 * 10000000;
  const std::string text = BuildChecksumFile(original, crcs);
  engine::WriteNewFile(ChecksumFilePath(sourcePath, saveFolder), {{text.data(), text.size()}});
}
