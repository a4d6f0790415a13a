// How far a running job is, read by the window at its display's pace: the job updates a few
// atomic counters as it goes (once per copy buffer, a relaxed store the copy loop does not
// notice), and whoever shows the progress takes a snapshot when it redraws, so the job never
// waits for the display. It also carries the pause: a paused job stops before its next buffer
// (or its next file) and waits until it is resumed or cancelled.
#pragma once

#include <atomic>
#include <cstdint>

// What the job is writing.
enum class TJobStage : int {
  kStarting,    // nothing written yet
  kPart,        // a part (split) or the rebuilt file from a part (re-assembly)
  kRecovery,    // a recovery part
  kFinishing,   // the re-assembler and the checksum file
  kEnded
};

struct TJobSnapshot {
  int64_t workTotal = 0;  // bytes the whole job copies or computes
  int64_t workDone = 0;
  TJobStage stage = TJobStage::kStarting;
  int file = 0;   // the part (or recovery part) being written, from 0
  int files = 0;  // the parts (or recovery parts) of that kind in all
};

class TJobMeter {
 public:
  // The job's side.
  void Begin(int64_t workTotal) {
    workTotal_.store(workTotal, std::memory_order_relaxed);
    workDone_.store(0, std::memory_order_relaxed);
  }
  void Add(int64_t bytes) {
    workDone_.store(workDone_.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
  }
  void SetFile(TJobStage stage, int file, int files) {
    file_.store(file, std::memory_order_relaxed);
    files_.store(files, std::memory_order_relaxed);
    stage_.store(static_cast<int>(stage), std::memory_order_release);
  }
  // While paused: waits, without spinning, until resumed; false when cancel was set meanwhile.
  // Returns at once when not paused.
  bool WaitWhilePaused(const std::atomic<bool>& cancel) const;

  // The window's side.
  TJobSnapshot Snapshot() const;
  void SetPaused(bool paused) { paused_.store(paused, std::memory_order_release); }
  bool Paused() const { return paused_.load(std::memory_order_acquire); }

 private:
  std::atomic<int64_t> workTotal_{0};
  std::atomic<int64_t> workDone_{0};
  std::atomic<int> stage_{static_cast<int>(TJobStage::kStarting)};
  std::atomic<int> file_{0};
  std::atomic<int> files_{0};
  std::atomic<bool> paused_{false};
};
