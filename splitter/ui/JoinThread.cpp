/*
 * Runs a join job on its own thread, relaying progress through OnProgress.
 */
#include "splitter/ui/JoinThread.h"

TJoinThread::TJoinThread(const TJoinRequest& request)
    : TThread(true), job_(request), total_(PartsTotal(request)), bytesLeft_(total_) {
  FreeOnTerminate = true;
}

void TJoinThread::Execute() { result_ = job_.Run(this, TerminateFlag()); }

void TJoinThread::PartDone(int, int64_t bytesLeft) {
  // Set before Synchronize, so the handler's BytesLeft() is already current.
  bytesLeft_ = bytesLeft;
  Synchronize([this] {
    if (OnProgress) OnProgress(this);
  });
}
