// TJoinThread: runs the re-assembly job (splitter/engine/JoinJob.h) on a worker thread for the
// window, as TSplitThread runs the split: its progress is handed to the main thread after every
// part, its result read in the end notification. Frees itself after OnTerminate; Terminate()
// cancels (the temporary file is deleted, nothing else was touched).
#pragma once

#include <cstdint>
#include <functional>

#include "splitter/engine/JoinJob.h"
#include "splitter/forms/Thread.h"

class TJoinThread : public TThread, private TSplitProgress {
 public:
  explicit TJoinThread(const TJoinRequest& request);

  // Runs in the main thread after every part, while the job waits.
  std::function<void(TJoinThread* sender)> OnProgress;

  const TJoinRequest& Request() const { return job_.Request(); }
  int64_t TotalBytes() const { return total_; }
  int64_t BytesLeft() const { return bytesLeft_; }
  const TJoinResult& Result() const { return result_; }

 protected:
  void Execute() override;

 private:
  void PartDone(int partsDone, int64_t bytesLeft) override;

  TJoinJob job_;
  int64_t total_;
  int64_t bytesLeft_;
  TJoinResult result_;
};
