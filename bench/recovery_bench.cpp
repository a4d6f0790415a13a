// Encoding throughput of the recovery code (common/recovery_code.h), natively, against plain
// baselines in the same run: what the split job does with every copy buffer when it writes r
// recovery parts. Every method streams the same data (parts of kPartBytes fed in 61,440-byte
// buffers) into a window of recovery offsets of at most 64 MiB in all:
//   copy      memcpy of every buffer into a 61,440-byte buffer (a split's own data handling)
//   xor       a plain loop XOR-ing every buffer into one window (the least r = 1 can cost)
//   r1        the code with one recovery part (plain parity)
//   r4        the code with four recovery parts, its best method here (AVX2, else SSSE3)
//   r4-ssse3  the same without AVX2
//   r4-port   the code with four recovery parts, portable method
//   r4-cache  as r4 into a window of 256 KiB that stays in the processor's cache: the
//             arithmetic alone, without the memory traffic of a 64 MiB window
// Rounds are interleaved; every round is printed, then medians, spreads and each method's time
// over the copy baseline.
//   recovery_bench [ROUNDS] [MiB]   (default 5 rounds of 1024 MiB)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "recovery_code.h"

namespace {

const size_t kBuffer = 61440;
const size_t kPartBytes = 100u << 20;
const size_t kWindowBudget = 64u << 20;

recovery::Code g_code;
recovery::Code g_ssse3;
recovery::Code g_portable;

struct Stream {
  std::vector<uint8_t> source;  // 8 MiB of random bytes, read round and round
  size_t total;
};

// Calls f(part, offsetInPart, data, size) for every buffer of the stream.
template <class F>
void ForEachBuffer(const Stream& s, F f) {
  size_t done = 0, at = 0;
  uint32_t part = 0;
  uint64_t offset = 0;
  while (done < s.total) {
    size_t n = std::min(kBuffer, s.total - done);
    n = std::min<size_t>(n, kPartBytes - offset);
    if (at + n > s.source.size()) at = 0;
    f(part, offset, s.source.data() + at, n);
    at += n;
    done += n;
    offset += n;
    if (offset == kPartBytes) {
      offset = 0;
      ++part;
    }
  }
}

volatile uint8_t g_sink;

double Copy(const Stream& s) {
  std::vector<uint8_t> out(kBuffer);
  auto t0 = std::chrono::steady_clock::now();
  ForEachBuffer(s, [&](uint32_t, uint64_t, const uint8_t* d, size_t n) {
    std::memcpy(out.data(), d, n);
    g_sink = out[n / 2];
  });
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Xor(const Stream& s) {
  std::vector<uint64_t> window(kWindowBudget / 8);
  auto t0 = std::chrono::steady_clock::now();
  ForEachBuffer(s, [&](uint32_t, uint64_t offset, const uint8_t* d, size_t n) {
    const size_t at = offset % kWindowBudget;
    uint64_t* w = window.data() + at / 8;
    n = std::min(n, kWindowBudget - at);  // as the window clips
    for (size_t i = 0; i < n / 8; ++i) {
      uint64_t v;
      std::memcpy(&v, d + 8 * i, 8);
      w[i] ^= v;
    }
  });
  g_sink = static_cast<uint8_t>(window[12345]);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Encode(const Stream& s, const recovery::Code& code, uint32_t r,
              size_t budget = kWindowBudget) {
  const size_t windowSize = budget / r;
  std::vector<std::vector<uint8_t>> buffers(r, std::vector<uint8_t>(windowSize));
  uint8_t* ptr[4];
  for (uint32_t j = 0; j < r; ++j) ptr[j] = buffers[j].data();
  const uint32_t rows[4] = {0, 1, 2, 3};
  recovery::Layout layout;
  layout.Set(static_cast<uint32_t>((s.total + kPartBytes - 1) / kPartBytes), kPartBytes,
             kPartBytes);
  recovery::RecoveryWindow window;
  window.Set(0, windowSize, rows, r, ptr);
  auto t0 = std::chrono::steady_clock::now();
  // The window covers offsets [0, windowSize) of each part; offsets beyond are folded onto it so
  // that every byte is encoded once, as over all the windows of a split.
  ForEachBuffer(s, [&](uint32_t part, uint64_t offset, const uint8_t* d, size_t n) {
    window.AddPart(code, layout, part, offset % windowSize, d, n);
  });
  g_sink = buffers[r - 1][777];
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const size_t mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1024;
  g_code.Init();
  g_ssse3.Init();
  g_ssse3.DisableAvx2();
  g_portable.Init();
  g_portable.DisableSsse3();
  Stream s;
  s.total = mib << 20;
  s.source.resize(8u << 20);
  uint32_t x = 12345;
  for (auto& b : s.source) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x >> 24);
  }
  struct Method {
    const char* name;
    double (*run)(const Stream&);
    std::vector<double> times;
  };
  std::vector<Method> methods = {
      {"copy", [](const Stream& st) { return Copy(st); }, {}},
      {"xor", [](const Stream& st) { return Xor(st); }, {}},
      {"r1", [](const Stream& st) { return Encode(st, g_code, 1); }, {}},
      {"r4", [](const Stream& st) { return Encode(st, g_code, 4); }, {}},
      {"r4-ssse3", [](const Stream& st) { return Encode(st, g_ssse3, 4); }, {}},
      {"r4-port", [](const Stream& st) { return Encode(st, g_portable, 4); }, {}},
      {"r4-cache", [](const Stream& st) { return Encode(st, g_code, 4, 256u << 10); }, {}},
  };
  std::printf("%zu MiB in parts of %zu MiB, %zu-byte buffers, AVX2 %s, SSSE3 %s\n", mib,
              kPartBytes >> 20, kBuffer, g_code.HasAvx2() ? "yes" : "no",
              g_code.HasSsse3() ? "yes" : "no (r4 is the portable method)");
  for (int round = 1; round <= rounds; ++round) {
    std::printf("round %d:", round);
    for (Method& m : methods) {
      double t = m.run(s);
      m.times.push_back(t);
      std::printf("  %s %.3f s", m.name, t);
    }
    std::printf("\n");
  }
  const double base = Median(methods[0].times);
  std::printf("%-8s %9s %9s %9s %10s %9s\n", "method", "median s", "min s", "max s", "MB/s",
              "x copy");
  for (const Method& m : methods) {
    double med = Median(m.times);
    std::printf("%-8s %9.3f %9.3f %9.3f %10.0f %9.2f\n", m.name, med,
                *std::min_element(m.times.begin(), m.times.end()),
                *std::max_element(m.times.begin(), m.times.end()), s.total / med / 1e6,
                med / base);
  }
  return 0;
}
