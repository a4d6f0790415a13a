// The one copy loop of the engine: reads a run of bytes from one file into a buffer, adds them
// to a CRC-32 and writes them to another, buffer by buffer, on the calling thread. The split job
// copies the source into each part through it, the re-assembly job each part into the rebuilt
// file.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "splitter/base/Errors.h"
#include "splitter/engine/JobMeter.h"

namespace engine {

// Bytes per buffer (the last piece of a run shorter), and the most one write passes to the
// system: 1 MiB.
extern const DWORD kCopyBuffer;

// A read of the copy's source side failed (the write side raises a plain EOSError).
class ECopyReadError : public EOSError {
 public:
  using EOSError::EOSError;
};

// Sees every buffer the loop reads, in order, before it is written (the split job computes its
// recovery parts from them).
class ICopyObserver {
 public:
  virtual ~ICopyObserver() = default;
  virtual void Copied(const char* data, DWORD size) = 0;
};

// Copies `count` bytes from `from` (read strictly in sequence from its position) to `to`
// through buffer (kCopyBuffer bytes), adding them to *crc (common/crc32.h). With `to` null the
// bytes are only read and added; with crc null no CRC is computed. observer, when given, sees
// every buffer. cancel is read before every buffer: false when it was set (the rest not
// copied). meter, when given, counts every buffer copied, and a pause set on it holds the loop
// before its next buffer. A failed read, or the file's end before count bytes, raises ECopyReadError
// "Cannot read file "<fromPath>". <reason>"; a failed write EOSError naming toPath.
bool CopyRun(HANDLE from, const std::string& fromPath, HANDLE to, const std::string& toPath,
             int64_t count, char* buffer, uint32_t* crc, const std::atomic<bool>& cancel,
             ICopyObserver* observer = nullptr, TJobMeter* meter = nullptr);

}  // namespace engine
