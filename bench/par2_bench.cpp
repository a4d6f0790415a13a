// PAR2 recovery volumes of a split's parts, natively: Velkan's writer (splitter/engine/Par2Writer)
// fed as the split feeds it (the parts' heads, then 16 MiB windows of every part at the same
// offsets, read from the part files; "in lanes": each window read 1 MiB of every part at a time,
// their MD5s hashed together in vector lanes) against `par2 create` of the same recovery from the same
// files (one volume per recovery slice, exponents from 0, the same slice size), in the same
// run, and a plain read of the parts as the floor. The writer's figure is its hashing and
// encoding work with the reads; in a split the reads are the copy's own, so a split adds the
// writer's time less the read.
//   par2_bench DIR ROUNDS R...   (DIR holds movie.000 ... of equal size but the last)
//   par2_bench DIR write R       writes ours.par2 and its R volumes once, and times it
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "splitter/engine/Par2Writer.h"

namespace {

const size_t kWindow = 16u << 20;
const size_t kChunk = 1u << 20;  // the split's copy buffer

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double ChildCpu() {
  rusage u;
  getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::vector<std::string> g_names;
std::vector<uint64_t> g_sizes;
std::string g_dir;

void ReadAt(int fd, uint64_t at, void* p, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t k = pread(fd, (char*)p + done, n - done, (off_t)(at + done));
    if (k <= 0) {
      std::perror("pread");
      std::exit(1);
    }
    done += (size_t)k;
  }
}

double PlainRead() {
  double t0 = Now();
  std::vector<char> buffer(kWindow);
  for (size_t p = 0; p < g_names.size(); ++p) {
    int fd = open((g_dir + "/" + g_names[p]).c_str(), O_RDONLY);
    for (uint64_t at = 0; at < g_sizes[p]; at += kWindow)
      ReadAt(fd, at, buffer.data(), (size_t)std::min<uint64_t>(kWindow, g_sizes[p] - at));
    close(fd);
  }
  return Now() - t0;
}

double Ours(uint32_t r, bool together, const recovery::Code& code, const crc32::Crc32& crc) {
  double t0 = Now();
  TPar2Writer w(code, crc, g_names, g_sizes[0], g_sizes.back(), r);
  const par2::Shape& s = w.Shape();
  std::vector<int> fds;
  std::vector<char> buffer(kWindow);
  std::vector<std::vector<char>> chunks(together ? g_names.size() : 0, std::vector<char>(kChunk));
  for (size_t p = 0; p < g_names.size(); ++p) {
    fds.push_back(open((g_dir + "/" + g_names[p]).c_str(), O_RDONLY));
    size_t n = (size_t)std::min<uint64_t>(16384, g_sizes[p]);
    ReadAt(fds[p], 0, buffer.data(), n);
    w.AddHead((uint32_t)p, buffer.data(), n);
  }
  std::vector<int> volumes;
  for (uint32_t j = 0; j < r; ++j)
    volumes.push_back(open((g_dir + "/" + TPar2Writer::VolumeName("ours", s, j)).c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC, 0644));
  std::vector<std::vector<uint8_t>> windows(w.RecoverySlices(), std::vector<uint8_t>(kWindow));
  for (uint64_t start = 0; start < s.sliceSize; start += kWindow) {
    size_t size = (size_t)std::min<uint64_t>(kWindow, s.sliceSize - start);
    std::vector<uint8_t*> out;
    for (auto& b : windows) {
      std::fill(b.begin(), b.begin() + size, 0);
      out.push_back(b.data());
    }
    w.SetWindow(start, size, out.data());
    if (!together) {
      for (size_t p = 0; p < g_names.size(); ++p)
        for (uint32_t t = 0; t < s.Slices((uint32_t)p); ++t) {
          uint64_t from = t * s.sliceSize + start;
          if (from >= g_sizes[p]) continue;
          size_t n = (size_t)std::min<uint64_t>(size, g_sizes[p] - from);
          ReadAt(fds[p], from, buffer.data(), n);
          w.Add((uint32_t)p, from, buffer.data(), n);
        }
    } else {
      // A chunk of every part at the same offsets, their MD5s in lanes together.
      for (uint32_t t = 0; t < s.slicesPerPart; ++t)
        for (size_t at = 0; at < size; at += kChunk) {
          uint64_t from = t * s.sliceSize + start + at;
          size_t n = std::min(kChunk, size - at);
          std::vector<uint32_t> many;
          std::vector<const void*> data;
          for (size_t p = 0; p < g_names.size(); ++p) {
            if (from >= g_sizes[p]) continue;
            size_t len = (size_t)std::min<uint64_t>(n, g_sizes[p] - from);
            ReadAt(fds[p], from, chunks[p].data(), len);
            if (len == n) {
              many.push_back((uint32_t)p);
              data.push_back(chunks[p].data());
            } else {
              w.Add((uint32_t)p, from, chunks[p].data(), len);
            }
          }
          if (!many.empty()) w.AddMany(many.data(), (uint32_t)many.size(), from, data.data(), n);
        }
    }
    w.EndWindow();
    for (uint32_t a = 0; a < w.RecoverySlices(); ++a)
      if (pwrite(volumes[a / s.slicesPerPart], out[a], size,
                 (off_t)(w.VolumeDataOffset(a % s.slicesPerPart) + start)) != (ssize_t)size)
        std::exit(1);
  }
  // Several slices a part: the whole-file MD5 needs each part in order, a second read.
  if (s.slicesPerPart > 1)
    for (size_t p = 0; p < g_names.size(); ++p)
      for (uint64_t at = 0; at < g_sizes[p]; at += kWindow) {
        size_t n = (size_t)std::min<uint64_t>(kWindow, g_sizes[p] - at);
        ReadAt(fds[p], at, buffer.data(), n);
        w.AddFileBytes((uint32_t)p, buffer.data(), n);
      }
  w.Finish("Velkan bench");
  for (uint32_t j = 0; j < r; ++j) {
    for (uint32_t t = 0; t < s.slicesPerPart; ++t) {
      std::string h = w.VolumeHead(j, t);
      if (pwrite(volumes[j], h.data(), h.size(), (off_t)w.VolumeHeadOffset(t)) < 0) std::exit(1);
    }
    if (pwrite(volumes[j], w.Tail().data(), w.Tail().size(), (off_t)w.VolumeTailOffset()) < 0)
      std::exit(1);
    close(volumes[j]);
  }
  int index = open((g_dir + "/ours.par2").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (write(index, w.Index().data(), w.Index().size()) < 0) std::exit(1);
  close(index);
  for (int fd : fds) close(fd);
  return Now() - t0;
}

double Theirs(uint32_t r, uint64_t slice, double* cpu) {
  std::string list;
  for (const std::string& n : g_names) list += " " + n;
  std::string cmd = "cd '" + g_dir + "' && rm -f theirs*.par2 && par2 create -q -q -s" +
                    std::to_string(slice) + " -c" + std::to_string(r) + " -n" +
                    std::to_string(r) + " -f0 theirs.par2" + list + " >/dev/null";
  double c0 = ChildCpu(), t0 = Now();
  if (std::system(cmd.c_str()) != 0) std::exit(1);
  *cpu = ChildCpu() - c0;
  return Now() - t0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  g_dir = argv[1];
  const bool writeOnly = std::string(argv[2]) == "write";
  int rounds = writeOnly ? 0 : std::atoi(argv[2]);
  std::vector<uint32_t> rs;
  for (int i = 3; i < argc; ++i) rs.push_back((uint32_t)std::atoi(argv[i]));
  for (int i = 0;; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "movie.%03d", i);
    FILE* f = std::fopen((g_dir + "/" + name).c_str(), "rb");
    if (!f) break;
    std::fseek(f, 0, SEEK_END);
    g_sizes.push_back((uint64_t)std::ftell(f));
    std::fclose(f);
    g_names.push_back(name);
  }
  static recovery::Code code;
  code.Init();
  crc32::Crc32 crc;
  crc.Init();
  par2::Shape shape;
  shape.Set((uint32_t)g_names.size(), g_sizes[0], g_sizes.back(), 1);
  std::printf("%zu parts of %llu bytes, slice %llu; %u hardware threads (par2 uses them all)\n",
              g_names.size(), (unsigned long long)g_sizes[0],
              (unsigned long long)shape.sliceSize, (unsigned)sysconf(_SC_NPROCESSORS_ONLN));
  if (writeOnly) {
    std::printf("slices a part %u; written in %.3f s\n", shape.slicesPerPart,
                Ours(rs[0], true, code, crc));
    return 0;
  }
  std::vector<double> plain;
  std::vector<std::vector<double>> ours(rs.size()), lanes(rs.size()), theirs(rs.size()),
      cpu(rs.size());
  for (int round = 0; round < rounds; ++round) {
    plain.push_back(PlainRead());
    std::printf("round %d: read %.3f s", round + 1, plain.back());
    for (size_t i = 0; i < rs.size(); ++i) {
      ours[i].push_back(Ours(rs[i], false, code, crc));
      double c;
      theirs[i].push_back(Theirs(rs[i], shape.sliceSize, &c));
      cpu[i].push_back(c);
      lanes[i].push_back(Ours(rs[i], true, code, crc));
      std::printf("  r=%u ours %.3f s, in lanes %.3f s, par2 create %.3f s (cpu %.1f s)", rs[i],
                  ours[i].back(), lanes[i].back(), theirs[i].back(), c);
    }
    std::printf("\n");
  }
  std::printf("\nread of the parts: median %.3f s (%.3f-%.3f)\n", Median(plain),
              *std::min_element(plain.begin(), plain.end()),
              *std::max_element(plain.begin(), plain.end()));
  for (size_t i = 0; i < rs.size(); ++i) {
    double o = Median(ours[i]), l = Median(lanes[i]), t = Median(theirs[i]);
    std::printf("r=%u: ours %.3f s (%.3f-%.3f), in lanes %.3f s (%.3f-%.3f), par2 create %.3f s "
                "(%.3f-%.3f, cpu %.1f s); ours / par2 create %.2f, in lanes %.2f\n",
                rs[i], o, *std::min_element(ours[i].begin(), ours[i].end()),
                *std::max_element(ours[i].begin(), ours[i].end()), l,
                *std::min_element(lanes[i].begin(), lanes[i].end()),
                *std::max_element(lanes[i].begin(), lanes[i].end()), t,
                *std::min_element(theirs[i].begin(), theirs[i].end()),
                *std::max_element(theirs[i].begin(), theirs[i].end()), Median(cpu[i]), o / t,
                l / t);
  }
  return 0;
}
