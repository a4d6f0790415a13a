#include "splitter/ui/JoinThread.h"

TJoinThread::TJoinThread(const TJoinRequest& request) : TThread(true), job_(request) {
  FreeOnTerminate = true;
}

void TJoinThread::Execute() { result_ = job_.Run(nullptr, TerminateFlag(), &meter_); }
