// MD5 throughput (common/md5.h) for what a split with PAR2 recovery volumes must hash: every
// part's bytes, fed as the recovery pass walks the parts, window by window at the same offsets.
// Natively, against the CRC-32 that the split computes already, in the same run:
//   crc32     the CRC-32 of every stream (the split's own check; carry-less multiplication)
//   md5       plain MD5, one stream after the other
//   md5-x4    4 streams at once in SSE2 lanes
//   md5-x8    8 streams at once in AVX2 lanes (where the processor has AVX2)
//   md5-2thr  plain MD5 on two threads, each taking half the streams (a machine with two
//             processors could hash beside the copy)
// Each round hashes `streams` windows of `window` bytes, again and again until `MiB` are hashed.
// Rounds are interleaved; every round is printed, then medians, spreads (min-max) and GB/s.
//   md5_bench [ROUNDS] [MiB] [STREAMS]   (default 5 rounds of 1024 MiB, 11 streams)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "crc32.h"
#include "md5.h"

namespace {

const size_t kWindow = 16u << 20;  // the split's recovery window per part

struct Data {
  std::vector<std::vector<uint8_t>> windows;
  size_t total;
};

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

uint32_t g_sink;

double Crc(const Data& d, const crc32::Crc32& crc) {
  auto t0 = std::chrono::steady_clock::now();
  uint32_t x = 0;
  for (size_t done = 0; done < d.total;)
    for (const auto& w : d.windows) {
      x ^= crc.Update(0, w.data(), w.size());
      done += w.size();
    }
  g_sink ^= x;
  return Seconds(t0);
}

void Plain(const Data& d, size_t from, size_t to, size_t total) {
  std::vector<md5::Md5> s(d.windows.size());
  for (auto& m : s) m.Init();
  for (size_t done = 0; done < total;)
    for (size_t i = from; i < to; ++i) {
      s[i].Update(d.windows[i].data(), d.windows[i].size());
      done += d.windows[i].size();
    }
  uint8_t out[16];
  s[from].Final(out);
  g_sink ^= out[0];
}

double Lanes(const Data& d, uint32_t lanes) {
  md5::Md5Lanes method;
  method.Init();
  method.Limit(lanes);
  auto t0 = std::chrono::steady_clock::now();
  const uint32_t n = (uint32_t)d.windows.size();
  std::vector<md5::Md5> s(n);
  std::vector<md5::Md5*> p;
  std::vector<const void*> from;
  for (uint32_t i = 0; i < n; ++i) {
    s[i].Init();
    p.push_back(&s[i]);
    from.push_back(d.windows[i].data());
  }
  for (size_t done = 0; done < d.total; done += n * kWindow) method.Update(p.data(), from.data(), n, kWindow);
  uint8_t out[16];
  s[0].Final(out);
  g_sink ^= out[0];
  return Seconds(t0);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 5;
  size_t mib = argc > 2 ? strtoul(argv[2], nullptr, 10) : 1024;
  uint32_t streams = argc > 3 ? (uint32_t)atoi(argv[3]) : 11;
  Data d;
  d.total = mib << 20;
  uint32_t x = 12345;
  for (uint32_t i = 0; i < streams; ++i) {
    std::vector<uint8_t> w(kWindow);
    for (auto& b : w) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      b = (uint8_t)(x >> 24);
    }
    d.windows.push_back(std::move(w));
  }
  crc32::Crc32 crc;
  crc.Init();
  md5::Md5Lanes probe;
  probe.Init();
  std::vector<std::string> names = {"crc32", "md5", "md5-x4"};
  if (probe.Lanes() >= 8) names.push_back("md5-x8");
  names.push_back("md5-2thr");
  std::vector<std::vector<double>> t(names.size());
  std::printf("%zu MiB a round in %u streams of 16 MiB windows; %u hardware threads\n", mib,
              streams, std::thread::hardware_concurrency());
  for (int r = 0; r < rounds; ++r) {
    std::printf("round %d:", r + 1);
    for (size_t m = 0; m < names.size(); ++m) {
      double s;
      if (names[m] == "crc32") s = Crc(d, crc);
      else if (names[m] == "md5") {
        auto t0 = std::chrono::steady_clock::now();
        Plain(d, 0, streams, d.total);
        s = Seconds(t0);
      } else if (names[m] == "md5-x4") s = Lanes(d, 4);
      else if (names[m] == "md5-x8") s = Lanes(d, 8);
      else {
        auto t0 = std::chrono::steady_clock::now();
        std::thread other([&] { Plain(d, streams / 2, streams, d.total / 2); });
        Plain(d, 0, streams / 2, d.total / 2);
        other.join();
        s = Seconds(t0);
      }
      t[m].push_back(s);
      std::printf("  %s %.3f s", names[m].c_str(), s);
    }
    std::printf("\n");
  }
  double plain = Median(t[1]);
  std::printf("\nmethod     median s  min-max s        GB/s   time / md5\n");
  for (size_t m = 0; m < names.size(); ++m) {
    double med = Median(t[m]);
    std::printf("%-10s %8.3f  %.3f-%.3f  %8.2f   %.2f\n", names[m].c_str(), med,
                *std::min_element(t[m].begin(), t[m].end()),
                *std::max_element(t[m].begin(), t[m].end()), d.total / med / 1e9, med / plain);
  }
  return g_sink == 0x7fffffff;
}
