// Runs one split job of the engine (the job the window's worker thread runs, without the window:
// no USER32, so Wine's start-up of this program is that of a console program) and reports on
// standard output:
//   ok <milliseconds inside the program> <parts> <peak working set in bytes>
//   failed <milliseconds> <error text>
// Usage: split_bench SOURCE SAVE_FOLDER\ PART_SIZE [RECOVERY_PARTS [RECOVERY_WINDOW]]
// (RECOVERY_WINDOW: bytes of recovery offsets computed at a time, 0 or none: the job's own)
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "splitter/engine/SplitJob.h"

namespace {

// Counts the progress reports, as the window's receiver would take them.
class CountingProgress : public TSplitProgress {
 public:
  void PartDone(int partsWritten, int64_t) override { reports = partsWritten; }
  int reports = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    std::printf("usage: split_bench SOURCE SAVE_FOLDER\\ PART_SIZE [RECOVERY_PARTS [RECOVERY_WINDOW]]\n");
    return 2;
  }
  const std::string source = argv[1];
  const std::string folder = argv[2];
  const long long partSize = std::atoll(argv[3]);
  const int recoveryParts = argc >= 5 ? std::atoi(argv[4]) : 0;
  const long long window = argc == 6 ? std::atoll(argv[5]) : 0;

  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExA(source.c_str(), GetFileExInfoStandard, &d)) {
    std::printf("failed 0 cannot read the size of %s\n", source.c_str());
    return 1;
  }
  const long long total = (static_cast<long long>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;

  LARGE_INTEGER freq, start, stop;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&start);
  CountingProgress progress;
  const std::atomic<bool> cancel{false};
  TSplitRequest request{source, folder, partSize, total, recoveryParts};
  request.recoveryWindow = window;
  // With the meter the window reads, as a split from the window runs.
  TJobMeter meter;
  const TSplitResult result = TSplitJob(request).Run(&progress, cancel, &meter);
  QueryPerformanceCounter(&stop);
  const double ms = (stop.QuadPart - start.QuadPart) * 1000.0 / freq.QuadPart;

  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);

  if (!result.Done()) {
    std::printf("failed %.1f %s\n", ms, result.errorText.c_str());
    return 1;
  }
  std::printf("ok %.1f %d %llu\n", ms, result.PartCount(),
              static_cast<unsigned long long>(pmc.PeakWorkingSetSize));
  return progress.reports == result.PartCount() && meter.Snapshot().workDone == meter.Snapshot().workTotal &&
                 result.recovery.size() == static_cast<size_t>(recoveryParts)
             ? 0
             : 1;
}
