// TJoinThread: runs the re-assembly job (splitter/engine/JoinJob.h) on a worker thread for the
// window, as TSplitThread runs the split: the window reads its meter at the display's pace, its
// result in the end notification. Frees itself after OnTerminate; Terminate() cancels (the
// temporary file is deleted, nothing else was touched).
#pragma once

#include "splitter/engine/JobMeter.h"
#include "splitter/engine/JoinJob.h"
#include "splitter/forms/Thread.h"

class TJoinThread : public TThread {
 public:
  explicit TJoinThread(const TJoinRequest& request);

  const TJoinRequest& Request() const { return job_.Request(); }
  TJobMeter& Meter() { return meter_; }
  const TJoinResult& Result() const { return result_; }

 protected:
  void Execute() override;

 private:
  TJoinJob job_;
  TJobMeter meter_;
  TJoinResult result_;
};
