#include "splitter/ui/SplitThread.h"

TSplitThread::TSplitThread(const TSplitRequest& request) : TThread(true), job_(request) {
  FreeOnTerminate = true;
}

TSplitThread::TSplitThread(const std::string& sourcePath, const std::string& saveFolder,
                           int64_t partSize, int64_t totalSize, int recoveryParts)
    : TSplitThread(TSplitRequest{sourcePath, saveFolder, partSize, totalSize, recoveryParts}) {}

void TSplitThread::Execute() { result_ = job_.Run(nullptr, TerminateFlag(), &meter_); }
