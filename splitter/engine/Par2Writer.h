// The PAR 2.0 files of a split, computed in the split's one pass over the source: an index file
// (`name.par2`: the main, file-description, slice-checksum and creator packets) and one volume
// per recovery part (`name.vol0+1.par2` ...: its recovery slices, then a copy of the index's
// packets, so that any one volume describes the whole set). The parts themselves are the
// protected files: `par2 verify` / `par2 repair name.par2` in the parts' folder checks and
// rebuilds them. The shape of the code and its limits: common/par2_code.h.
//
// Use, in this order:
//   1. AddHead(part, ...) with the first min(16 KiB, length) bytes of every part: the file IDs,
//      and so the order of the slices and their constants, follow from them.
//   2. For each window of slice offsets [start, start + size) (ascending, even start, the caller
//      owning r * k zeroed buffers of `size` bytes, one per recovery slice): SetWindow, then
//      Add every byte of every slice at those offsets (each byte of every part exactly once,
//      every slice's bytes in ascending order); then EndWindow, after which the buffers hold the
//      recovery slices' bytes of the window, to be written at VolumeDataOffset.
//   3. Finish: the index file's bytes, and each volume's headers and tail (VolumeHead, Tail).
// With one slice a part each byte is hashed once (the file's MD5 is its slice's MD5 before the
// padding). With several, the whole-file MD5 needs the part's bytes in order, which the windows
// do not give: the caller then feeds them again with AddFileBytes (a second read of the part).
//
// Pure: no Windows headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crc32.h"
#include "md5.h"
#include "par2_code.h"
#include "par2_format.h"

class TPar2Writer {
 public:
  // names: the parts' file names (UTF-8, no folder); parts of partSize bytes but the last
  // (lastSize); `volumes` recovery volumes, at most par2::GuaranteedVolumes of the shape.
  TPar2Writer(const recovery::Code& code, const crc32::Crc32& crc, std::vector<std::string> names,
              uint64_t partSize, uint64_t lastSize, uint32_t volumes,
              uint64_t maxSlice = par2::kMaxSliceBytes);

  const par2::Shape& Shape() const { return shape_; }
  uint32_t RecoverySlices() const { return shape_.volumes * shape_.slicesPerPart; }

  void AddHead(uint32_t part, const void* data, size_t size);

  void SetWindow(uint64_t start, size_t size, uint8_t* const* buffers);
  // Bytes [offset, offset + size) of a part (offsets within the part), inside the window's
  // slice offsets.
  void Add(uint32_t part, uint64_t offset, const void* data, size_t size);
  // The same range [offset, offset + size) of `count` parts at once (each holding all of it,
  // within one slice): their MD5s go through the vector lanes together (md5::Md5Lanes).
  void AddMany(const uint32_t* parts, uint32_t count, uint64_t offset, const void* const* data,
               size_t size);
  void EndWindow();

  // Several slices a part: the part's bytes in order, for its whole-file MD5.
  void AddFileBytes(uint32_t part, const void* data, size_t size);

  // After every window: the packets.
  void Finish(const std::string& creator);
  const std::string& Index() const { return index_; }
  // Volume j: bytes [VolumeHeadOffset(j, t), +68) hold the header of its recovery slice t, its
  // data follows at VolumeDataOffset(t); after the last slice, Tail() (the index's packets).
  static std::string VolumeName(const std::string& base, const par2::Shape& shape, uint32_t j);
  uint64_t VolumeHeadOffset(uint32_t t) const { return VolumeDataOffset(t) - par2::kRecoveryDataOffset; }
  uint64_t VolumeDataOffset(uint32_t t) const;
  uint64_t VolumeTailOffset() const;
  std::string VolumeHead(uint32_t j, uint32_t t) const;
  const std::string& Tail() const { return critical_; }

  // The index of a part in the main packet's order, and its first slice's constant exponent
  // (what the package needs to rebuild it).
  uint32_t FirstLog(uint32_t part) const { return firstLog_[part]; }

 private:
  struct Part {
    md5::Md5 head, file;
    std::vector<md5::Md5> slices;  // one per slice; with k = 1 `file` serves
    std::vector<uint32_t> crcs;
    std::vector<uint64_t> sliceDone;  // bytes of each slice hashed
    par2::FileEntry entry;
    uint64_t headBytes = 0;
  };
  void Ordered();
  // Add's work but the MD5: the checks, the CRC and the recovery slices; returns the slice.
  uint32_t AddChecked(uint32_t part, uint64_t offset, const void* data, size_t size);
  md5::Md5& SliceHash(uint32_t part, uint32_t t) {
    return shape_.slicesPerPart == 1 ? parts_[part].file : parts_[part].slices[t];
  }

  const recovery::Code& code_;
  const crc32::Crc32& crc_;
  std::vector<std::string> names_;
  par2::Shape shape_;
  std::vector<Part> parts_;
  std::vector<uint32_t> order_, firstLog_;
  bool ordered_ = false;
  uint64_t windowStart_ = 0;
  size_t windowSize_ = 0;
  std::vector<uint8_t*> buffers_;
  std::vector<md5::Md5> recoveryHash_;
  md5::Md5Lanes lanes_;
  std::vector<std::string> heads_;
  uint8_t setId_[16] = {};
  std::string index_, critical_;
};
