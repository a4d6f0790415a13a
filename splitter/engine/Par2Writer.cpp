#include "splitter/engine/Par2Writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Zeros for the padding of the last slice of a file.
const uint8_t kZeros[4096] = {};

uint32_t Crc32Zeros(const crc32::Crc32& crc, uint32_t c, uint64_t n) {
  for (; n; n -= std::min<uint64_t>(n, sizeof kZeros))
    c = crc.Update(c, kZeros, (size_t)std::min<uint64_t>(n, sizeof kZeros));
  return c;
}

void Md5Zeros(md5::Md5& m, uint64_t n) {
  for (; n; n -= std::min<uint64_t>(n, sizeof kZeros))
    m.Update(kZeros, (size_t)std::min<uint64_t>(n, sizeof kZeros));
}

}  // namespace

TPar2Writer::TPar2Writer(const recovery::Code& code, const crc32::Crc32& crc,
                         std::vector<std::string> names, uint64_t partSize, uint64_t lastSize,
                         uint32_t volumes, uint64_t maxSlice)
    : code_(code), crc_(crc), names_(std::move(names)) {
  shape_.Set((uint32_t)names_.size(), partSize, lastSize, volumes, maxSlice);
  if (names_.empty() || volumes == 0 || volumes > par2::GuaranteedVolumes(shape_, volumes))
    throw std::logic_error("PAR2 volumes beyond what the set's shape guarantees");
  parts_.resize(names_.size());
  for (uint32_t p = 0; p < parts_.size(); ++p) {
    Part& part = parts_[p];
    part.head.Init();
    part.file.Init();
    uint32_t slices = shape_.Slices(p);
    part.crcs.assign(slices, 0);
    part.sliceDone.assign(slices, 0);
    if (shape_.slicesPerPart > 1) {
      part.slices.resize(slices);
      for (md5::Md5& m : part.slices) m.Init();
    }
  }
  lanes_.Init();
}

void TPar2Writer::AddHead(uint32_t part, const void* data, size_t size) {
  Part& p = parts_.at(part);
  size_t n = (size_t)std::min<uint64_t>(size, par2::kHeadBytes - p.headBytes);
  p.head.Update(data, n);
  p.headBytes += n;
}

// Once every head is in: the file IDs, their order, the constants, the main packet and so the
// recovery set ID.
void TPar2Writer::Ordered() {
  const uint32_t n = (uint32_t)parts_.size();
  for (uint32_t i = 0; i < n; ++i) {
    Part& p = parts_[i];
    if (p.headBytes != std::min<uint64_t>(par2::kHeadBytes, shape_.PartLength(i)))
      throw std::logic_error("PAR2 writer: a part's head is missing");
    p.head.Final(p.entry.head);
    p.entry.length = shape_.PartLength(i);
    p.entry.name = names_[i].data();
    p.entry.nameBytes = names_[i].size();
    par2::FileId(p.entry.head, p.entry.length, p.entry.name, p.entry.nameBytes, p.entry.id);
  }
  order_.resize(n);
  for (uint32_t i = 0; i < n; ++i) order_[i] = i;
  std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
    return par2::IdLess(parts_[a].entry.id, parts_[b].entry.id);
  });
  firstLog_.resize(n);
  par2::FirstLogs(shape_, order_.data(), firstLog_.data());

  std::vector<uint8_t> ids(16 * (size_t)n);
  for (uint32_t i = 0; i < n; ++i) std::memcpy(&ids[16 * (size_t)i], parts_[order_[i]].entry.id, 16);
  critical_.assign(par2::MainBytes(n), '\0');
  par2::WriteMain((uint8_t*)&critical_[0], shape_.sliceSize, (const uint8_t(*)[16])ids.data(), n,
                  setId_);
  recoveryHash_.resize(RecoverySlices());
  for (uint32_t a = 0; a < RecoverySlices(); ++a)
    par2::BeginRecoveryHash(recoveryHash_[a], setId_,
                            shape_.Exponent(a / shape_.slicesPerPart, a % shape_.slicesPerPart));
  ordered_ = true;
}

void TPar2Writer::SetWindow(uint64_t start, size_t size, uint8_t* const* buffers) {
  if (!ordered_) Ordered();
  windowStart_ = start;
  windowSize_ = size;
  buffers_.assign(buffers, buffers + RecoverySlices());
}

uint32_t TPar2Writer::AddChecked(uint32_t part, uint64_t offset, const void* data, size_t size) {
  Part& p = parts_.at(part);
  const uint64_t S = shape_.sliceSize;
  uint32_t t = (uint32_t)(offset / S);
  uint64_t at = offset - t * S;
  if (t >= p.crcs.size() || at != p.sliceDone[t] || size > S - at || at < windowStart_ ||
      at + size > windowStart_ + windowSize_)
    throw std::logic_error("PAR2 writer: bytes out of order or outside the window");
  p.crcs[t] = crc_.Update(p.crcs[t], data, size);
  p.sliceDone[t] += size;
  uint32_t log = firstLog_[part];
  for (uint32_t i = 0; i < t; ++i) log = par2::NextLog(log);
  uint8_t* out[par2::kMaxLostSlices];
  for (uint32_t a = 0; a < RecoverySlices(); ++a) out[a] = buffers_[a] + (at - windowStart_);
  par2::AddSlice(code_, shape_, log, data, size, out);
  return t;
}

void TPar2Writer::Add(uint32_t part, uint64_t offset, const void* data, size_t size) {
  const uint8_t* d = (const uint8_t*)data;
  const uint64_t S = shape_.sliceSize;
  while (size) {
    size_t n = (size_t)std::min<uint64_t>(size, S - offset % S);
    uint32_t t = AddChecked(part, offset, d, n);
    SliceHash(part, t).Update(d, n);
    d += n;
    offset += n;
    size -= n;
  }
}

void TPar2Writer::AddMany(const uint32_t* parts, uint32_t count, uint64_t offset,
                          const void* const* data, size_t size) {
  std::vector<md5::Md5*> streams(count);
  for (uint32_t i = 0; i < count; ++i)
    streams[i] = &SliceHash(parts[i], AddChecked(parts[i], offset, data[i], size));
  lanes_.Update(streams.data(), data, count, size);
}

void TPar2Writer::EndWindow() {
  std::vector<md5::Md5*> streams;
  std::vector<const void*> from;
  for (uint32_t a = 0; a < RecoverySlices(); ++a) {
    streams.push_back(&recoveryHash_[a]);
    from.push_back(buffers_[a]);
  }
  lanes_.Update(streams.data(), from.data(), (uint32_t)streams.size(), windowSize_);
}

void TPar2Writer::AddFileBytes(uint32_t part, const void* data, size_t size) {
  parts_.at(part).file.Update(data, size);
}

void TPar2Writer::Finish(const std::string& creator) {
  if (!ordered_) Ordered();
  const uint64_t S = shape_.sliceSize;
  std::string packets;
  for (uint32_t i : order_) {
    Part& p = parts_[i];
    const uint32_t slices = shape_.Slices(i);
    std::vector<par2::SliceCheck> checks(slices);
    for (uint32_t t = 0; t < slices; ++t) {
      uint64_t length = std::min<uint64_t>(S, p.entry.length - t * S);
      if (p.sliceDone[t] != length) throw std::logic_error("PAR2 writer: a slice is incomplete");
      md5::Md5& m = shape_.slicesPerPart == 1 ? p.file : p.slices[t];
      if (shape_.slicesPerPart == 1) {
        md5::Md5 whole = m;
        whole.Final(p.entry.hash);
      }
      Md5Zeros(m, S - length);
      m.Final(checks[t].hash);
      checks[t].crc = Crc32Zeros(crc_, p.crcs[t], S - length);
    }
    if (slices == 0 || shape_.slicesPerPart > 1) p.file.Final(p.entry.hash);
    std::string fd(par2::FileDescriptionBytes(p.entry.nameBytes), '\0');
    par2::WriteFileDescription((uint8_t*)&fd[0], setId_, p.entry);
    std::string ifsc(par2::SliceChecksumsBytes(slices), '\0');
    par2::WriteSliceChecksums((uint8_t*)&ifsc[0], setId_, p.entry.id, checks.data(), slices);
    packets += fd + ifsc;
  }
  std::string c(par2::CreatorBytes(creator.size()), '\0');
  par2::WriteCreator((uint8_t*)&c[0], setId_, creator.data(), creator.size());
  critical_ += packets + c;
  index_ = critical_;
  heads_.clear();
  for (uint32_t a = 0; a < RecoverySlices(); ++a) {
    uint8_t hash[16];
    recoveryHash_[a].Final(hash);
    std::string h(par2::kRecoveryDataOffset, '\0');
    par2::WriteRecoveryHeader((uint8_t*)&h[0], setId_,
                              shape_.Exponent(a / shape_.slicesPerPart, a % shape_.slicesPerPart),
                              S, hash);
    heads_.push_back(h);
  }
}

std::string TPar2Writer::VolumeName(const std::string& base, const par2::Shape& shape,
                                    uint32_t j) {
  return base + ".vol" + std::to_string(shape.Exponent(j, 0)) + "+" +
         std::to_string(shape.slicesPerPart) + ".par2";
}

uint64_t TPar2Writer::VolumeDataOffset(uint32_t t) const {
  return t * par2::RecoverySliceBytes(shape_.sliceSize) + par2::kRecoveryDataOffset;
}

uint64_t TPar2Writer::VolumeTailOffset() const {
  return shape_.slicesPerPart * par2::RecoverySliceBytes(shape_.sliceSize);
}

std::string TPar2Writer::VolumeHead(uint32_t j, uint32_t t) const {
  return heads_.at(j * shape_.slicesPerPart + t);
}
