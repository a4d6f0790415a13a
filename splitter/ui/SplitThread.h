// TSplitThread: runs the split job (splitter/engine/SplitJob.h) on a worker thread for the
// window: hands its progress to the main thread after every run of a part the job copies (and
// every window of recovery parts it writes) and ends with the job's result in its end
// notification.
//
// Use (main thread):
//   auto* job = new TSplitThread(source, saveFolder, partSize, totalSize);  // suspended
//   job->OnProgress = [](TSplitThread* j) { ... j->BytesLeft() ... };        // after every part
//   job->OnTerminate = [](TThread* t) { auto* j = static_cast<TSplitThread*>(t);
//                                        ... j->Result() ... };
//   job->Resume();
// The job frees itself after OnTerminate (FreeOnTerminate is set): keep no pointer to it after.
// Terminate() cancels the job: it stops before its next buffer, deletes the part it was
// writing, and its end notification still runs (Result().cancelled).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "splitter/engine/SplitJob.h"
#include "splitter/forms/Thread.h"

class TSplitThread : public TThread, private TSplitProgress {
 public:
  // Created suspended, FreeOnTerminate set. saveFolder ends in "\". partSize > 0; 64-bit, so
  // parts of 2^31 bytes and more (a 4 GiB - 1 limit of FAT32) are carried.
  // recoveryParts: the recovery parts the job writes after the parts (0 to 4).
  TSplitThread(const std::string& sourcePath, const std::string& saveFolder, int64_t partSize,
               int64_t totalSize, int recoveryParts = 0);

  // Runs in the main thread after every part, in order, while the job waits (Synchronize).
  std::function<void(TSplitThread* sender)> OnProgress;

  const std::string& SourcePath() const { return job_.Request().sourcePath; }
  const std::string& SaveFolder() const { return job_.Request().saveFolder; }
  int64_t PartSize() const { return job_.Request().partSize; }
  int64_t TotalSize() const { return job_.Request().totalSize; }

  // Bytes of the file not yet copied to a part (read it in OnProgress / OnTerminate).
  int64_t BytesLeft() const { return bytesLeft_; }
  // Parts finished so far.
  int PartsWritten() const { return partsWritten_; }
  // The whole job's work in bytes, and what is left of it: the file's bytes and the recovery
  // parts' bytes (RecoveryWorkBytes). Without recovery parts: TotalSize() and BytesLeft().
  int64_t WorkTotal() const { return totalSize_ + recoveryWork_; }
  int64_t WorkLeft() const { return bytesLeft_ + recoveryWork_ - recoveryDone_; }

  // After the end: how the job ended (read it in OnTerminate).
  const TSplitResult& Result() const { return result_; }
  bool Failed() const { return result_.failed; }
  const std::string& ErrorText() const { return result_.errorText; }
  const std::string& FailedPath() const { return result_.failedPath; }
  DWORD ErrorCode() const { return result_.errorCode; }

 protected:
  void Execute() override;

 private:
  void PartDone(int partsWritten, int64_t bytesLeft) override;
  void RecoveryDone(int64_t bytesDone) override;

  TSplitJob job_;
  int64_t totalSize_;
  int64_t recoveryWork_;
  int64_t recoveryDone_ = 0;
  int64_t bytesLeft_;
  int partsWritten_ = 0;
  TSplitResult result_;
};
