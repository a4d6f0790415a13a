// CRC-32 of the split's parts: the values of common/crc32.h, which the joiner checks.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of the bytes given so far (crc, 0 for none) followed by data: the folding method
// where the processor has carry-less multiplication, else the tables.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);
