#include "splitter/engine/JobMeter.h"

#include <windows.h>

bool TJobMeter::WaitWhilePaused(const std::atomic<bool>& cancel) const {
  // A pause lasts as long as a question is open: a person's time. Looking every 20 ms answers
  // Yes or No at once to the eye and costs nothing while it waits.
  while (paused_.load(std::memory_order_acquire)) {
    if (cancel.load(std::memory_order_relaxed)) return false;
    Sleep(20);
  }
  return !cancel.load(std::memory_order_relaxed);
}

TJobSnapshot TJobMeter::Snapshot() const {
  TJobSnapshot s;
  s.stage = static_cast<TJobStage>(stage_.load(std::memory_order_acquire));
  s.file = file_.load(std::memory_order_relaxed);
  s.files = files_.load(std::memory_order_relaxed);
  s.workTotal = workTotal_.load(std::memory_order_relaxed);
  s.workDone = workDone_.load(std::memory_order_relaxed);
  return s;
}
