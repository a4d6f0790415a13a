// The split job: cuts the source into consecutive parts of one size in the save folder, on the
// calling thread, without any window. The caller (a worker thread of the window, a test, the
// benchmark) passes a progress receiver and a cancel flag.
//
// The source is opened sharing reads and writes; part n is written to saveFolder + PartName
// (file name of the source, n), created anew or replaced, without sharing. Every part but the
// last holds partSize bytes. A reader thread reads the source strictly in sequence into a few
// 61,440-byte buffers that the calling thread writes out.
//
// The job ends in one of three ways, told by its result:
//  - done: every part written;
//  - failed (a part cannot be created or written, the source cannot be opened or read): the
//    job stops there; the finished parts stay, the part being written is deleted;
//  - cancelled (the flag was set): the job stops before its next buffer; the finished parts
//    stay, the part being written is deleted (it is incomplete).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Paths are UTF-8; they may be longer than MAX_PATH.
struct TSplitRequest {
  std::string sourcePath;  // the file to split
  std::string saveFolder;  // ends in "\"
  int64_t partSize = 0;    // bytes per part; > 0 (parts of 2^31 bytes and more are carried)
  int64_t totalSize = 0;   // bytes to split (the file's size when it was checked)
};

// A part that was written whole: its length and the CRC-32 (common/crc32.h) of its bytes as
// they were written.
struct TPartInfo {
  int64_t size = 0;
  uint32_t crc = 0;
};

struct TSplitResult {
  std::vector<TPartInfo> parts;  // the finished parts, in order
  bool failed = false;
  bool cancelled = false;
  // What failed: e.g. Cannot create file "C:\parts\movie.001". Access denied
  std::string errorText;
  std::string failedPath;  // the part or the source that failed (may be empty)
  DWORD errorCode = 0;     // the system's error code (0 when not a system error)

  int PartCount() const { return static_cast<int>(parts.size()); }
  bool Done() const { return !failed && !cancelled; }
};

// Told after every finished part, on the job's thread.
class TSplitProgress {
 public:
  virtual ~TSplitProgress() = default;
  // partsWritten parts are finished; bytesLeft bytes of the file are not yet in a finished part.
  virtual void PartDone(int partsWritten, int64_t bytesLeft) = 0;
};

class TSplitJob {
 public:
  explicit TSplitJob(const TSplitRequest& request) : request_(request) {}

  const TSplitRequest& Request() const { return request_; }

  // Runs the split on the calling thread and returns how it ended. progress may be null. The
  // flag is read before every buffer is written; setting it from another thread cancels.
  TSplitResult Run(TSplitProgress* progress, const std::atomic<bool>& cancel) const;

 private:
  TSplitRequest request_;
};
