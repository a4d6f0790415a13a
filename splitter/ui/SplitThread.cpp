/*
 * Runs a split job on a worker thread; each progress call from the job stores its figures first,
 * then waits in Synchronize while the main thread's handler reads them.
 */
#include "splitter/ui/SplitThread.h"

// job_ is declared before recoveryWork_, so the request is complete when RecoveryWorkBytes reads
// it.
TSplitThread::TSplitThread(const std::string& sourcePath, const std::string& saveFolder,
                           int64_t partSize, int64_t totalSize, int recoveryParts)
    : TThread(true),
      job_(TSplitRequest{sourcePath, saveFolder, partSize, totalSize, recoveryParts}),
      totalSize_(totalSize > 0 ? totalSize : 0),
      recoveryWork_(RecoveryWorkBytes(job_.Request())),
      bytesLeft_(totalSize > 0 ? totalSize : 0) {
  FreeOnTerminate = true;
}

void TSplitThread::Execute() { result_ = job_.Run(this, TerminateFlag()); }

void TSplitThread::PartDone(int partsWritten, int64_t bytesLeft) {
  partsWritten_ = partsWritten;
  bytesLeft_ = bytesLeft;
  Synchronize([this] {
    if (OnProgress) OnProgress(this);
  });
}

void TSplitThread::RecoveryDone(int64_t bytesDone) {
  recoveryDone_ = bytesDone;
  Synchronize([this] {
    if (OnProgress) OnProgress(this);
  });
}
