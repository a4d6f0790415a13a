// The CRC-32 and recovery-code tables the tests compute with, each built once, in zero-initialised
// storage as the programs keep them (the recovery code's tables are 256 KiB).
#pragma once

#include "crc32.h"
#include "recovery_code.h"

namespace testcommon {

inline const crc32::Crc32& Crc() {
  static crc32::Crc32 crc;
  static const bool built = (crc.Init(), true);
  (void)built;
  return crc;
}

inline const recovery::Code& Code() {
  static recovery::Code code;
  static const bool built = (code.Init(), true);
  (void)built;
  return code;
}

}  // namespace testcommon
