// TSplitThread: the split job. Cuts the source into parts of partSize bytes on a worker thread,
// reports progress to the main thread after every part, and keeps what failed for its end
// notification.
//
// Use (main thread):
//   auto* job = new TSplitThread(source, saveFolder, partSize, totalSize);  // suspended
//   job->OnProgress = [](TSplitThread* j) { ... j->BytesLeft() ... };        // after every part
//   job->OnTerminate = [](TThread* t) { auto* j = static_cast<TSplitThread*>(t);
//                                        if (j->Failed()) ... j->ErrorText() ... };
//   job->Resume();
// The job frees itself after OnTerminate (FreeOnTerminate is set): keep no pointer to it after.
//
// The source is opened sharing reads and writes; part n is written to saveFolder + PartName
// (file name of the source, n), created anew or replaced, without sharing. Every part but the
// last holds partSize bytes. A reader thread reads the source strictly in sequence into a few
// 61,440-byte buffers that the job's thread writes out; on any failure both stop, earlier parts
// stay, the part being written stays as far as written, and the end notification carries the
// failure (Failed, ErrorText, FailedPath, ErrorCode).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include <vector>

#include "splitter/engine/Reassembler.h"
#include "splitter/forms/Thread.h"

class TSplitThread : public TThread {
 public:
  // Created suspended, FreeOnTerminate set. saveFolder ends in "\". partSize > 0; 64-bit, so
  // parts of 2^31 bytes and more (a 4 GiB - 1 limit of FAT32) are carried.
  TSplitThread(const std::string& sourcePath, const std::string& saveFolder, int64_t partSize,
               int64_t totalSize);

  // Runs in the main thread after every part, in order, while the job waits (Synchronize).
  std::function<void(TSplitThread* sender)> OnProgress;

  const std::string& SourcePath() const { return sourcePath_; }
  const std::string& SaveFolder() const { return saveFolder_; }
  int64_t PartSize() const { return partSize_; }
  int64_t TotalSize() const { return totalSize_; }

  // Bytes of the file not yet written to a complete part (read it in OnProgress / OnTerminate).
  int64_t BytesLeft() const { return bytesLeft_; }
  // Parts completed so far.
  int PartsWritten() const { return partsWritten_; }
  // Every finished part's size and CRC-32, in order, computed on the data as it was written
  // (for the joiner package's integrity record).
  const std::vector<PartCheck>& PartChecks() const { return partChecks_; }

  // After the end: whether the job stopped on an error, and what failed.
  bool Failed() const { return failed_; }
  // e.g. Cannot create file "C:\parts\movie.001". Access denied   (empty when not failed)
  const std::string& ErrorText() const { return errorText_; }
  // The path of the part or of the source that failed (empty when not failed).
  const std::string& FailedPath() const { return failedPath_; }
  // The system's error code (0 when not failed or not a system error).
  DWORD ErrorCode() const { return errorCode_; }

 protected:
  void Execute() override;

 private:
  void Run();
  void Fail(const std::string& text, const std::string& path, DWORD code);

  std::string sourcePath_;
  std::string saveFolder_;
  int64_t partSize_;
  int64_t totalSize_;
  int64_t bytesLeft_;
  int partsWritten_ = 0;

  bool failed_ = false;
  std::string errorText_;
  std::string failedPath_;
  DWORD errorCode_ = 0;
  std::vector<PartCheck> partChecks_;
};
