// CRC-32 of the split, with its tables built once, on first use, in zero-initialised storage.
#include "splitter/engine/Crc32.h"

#include "crc32.h"

namespace {

const crc32::Crc32& Tables() {
  static const crc32::Crc32& tables = []() -> const crc32::Crc32& {
    static crc32::Crc32 storage;  // zero-initialised; built here, not stored in the program
    storage.Init();
    return storage;
  }();
  return tables;
}

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
  return Tables().Update(crc, data, size);
}
