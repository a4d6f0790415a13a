// Drives one split job as the splitter's window would (TSplitThread, progress and end
// notification in the main thread) and reports on standard output:
//   ok <milliseconds inside the program> <parts> <peak working set in bytes>
//   failed <milliseconds> <error text>
// Usage: split_bench SOURCE SAVE_FOLDER\ PART_SIZE
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "splitter/ui/SplitThread.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::printf("usage: split_bench SOURCE SAVE_FOLDER\\ PART_SIZE\n");
    return 2;
  }
  const std::string source = argv[1];
  const std::string folder = argv[2];
  const long long partSize = std::atoll(argv[3]);

  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExA(source.c_str(), GetFileExInfoStandard, &d)) {
    std::printf("failed 0 cannot read the size of %s\n", source.c_str());
    return 1;
  }
  const long long total = (static_cast<long long>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;

  LARGE_INTEGER freq, start, stop;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&start);

  bool ended = false, failed = false;
  long long parts = 0, progressCalls = 0;
  std::string error;
  auto* job = new TSplitThread(source, folder, partSize, total);
  job->OnProgress = [&](TSplitThread*) { ++progressCalls; };
  job->OnTerminate = [&](TThread* t) {
    auto* j = static_cast<TSplitThread*>(t);
    ended = true;
    failed = j->Failed();
    error = j->ErrorText();
    parts = j->PartsWritten();
  };
  job->Resume();
  while (!ended) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  QueryPerformanceCounter(&stop);
  const double ms = (stop.QuadPart - start.QuadPart) * 1000.0 / freq.QuadPart;

  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);

  if (failed) {
    std::printf("failed %.1f %s\n", ms, error.c_str());
    return 1;
  }
  std::printf("ok %.1f %lld %llu\n", ms, parts,
              static_cast<unsigned long long>(pmc.PeakWorkingSetSize));
  return progressCalls == parts ? 0 : 1;
}
