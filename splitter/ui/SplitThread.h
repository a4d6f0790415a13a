// TSplitThread: runs the split job (splitter/engine/SplitJob.h) on a worker thread for the
// window. The job writes the whole set (parts, recovery parts, re-assembler, checksum file)
// and its end notification carries the result. Its progress is not handed across: the window
// reads the job's meter (Meter()) at its display's pace, and pauses the job through it.
//
// Use (main thread):
//   auto* job = new TSplitThread(request);                                    // suspended
//   job->OnTerminate = [](TThread* t) { auto* j = static_cast<TSplitThread*>(t);
//                                        ... j->Result() ... };
//   job->Resume();
//   ... a timer reads job->Meter().Snapshot() ...
// The job frees itself after OnTerminate (FreeOnTerminate is set): keep no pointer to it after.
// Terminate() cancels the job: it stops before its next buffer, deletes what it wrote, and its
// end notification still runs (Result().cancelled).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "splitter/engine/JobMeter.h"
#include "splitter/engine/SplitJob.h"
#include "splitter/forms/Thread.h"

class TSplitThread : public TThread {
 public:
  // Created suspended, FreeOnTerminate set. The request's saveFolder ends in "\".
  explicit TSplitThread(const TSplitRequest& request);
  // The parts alone (no re-assembler, no checksum file): partSize > 0, recoveryParts 0 to 4.
  TSplitThread(const std::string& sourcePath, const std::string& saveFolder, int64_t partSize,
               int64_t totalSize, int recoveryParts = 0);

  const TSplitRequest& Request() const { return job_.Request(); }
  // How far the job is; any thread may read it, the window pauses the job through it.
  TJobMeter& Meter() { return meter_; }

  // After the end: how the job ended (read it in OnTerminate).
  const TSplitResult& Result() const { return result_; }

 protected:
  void Execute() override;

 private:
  TSplitJob job_;
  TJobMeter meter_;
  TSplitResult result_;
};
