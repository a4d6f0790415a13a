#include "splitter/engine/SplitJob.h"

#include <atomic>
#include <memory>
#include <new>

#include "package_format.h"
#include "splitter/base/Errors.h"
#include "splitter/base/Text.h"
#include "splitter/engine/FileIO.h"
#include "splitter/engine/Paths.h"
#include "splitter/engine/Reassembler.h"

namespace {

// Buffers in flight between the reading thread and the writing one: about 1.9 MiB.
const uint32_t kSlots = 32;
const DWORD kBufferSize = pkg::kCopyBufferSize;
// A waiting side spins this many times (some tens of microseconds) before it sleeps.
const unsigned kSpins = 2000;
// A sleeping side looks at its other conditions (a cancel) at least this often.
const DWORD kSleepSliceMs = 20;

// How one thread waits for the other: it spins briefly, then sleeps on an event. The other side
// wakes it only when it sleeps, and only once it has done enough (half the ring, or its end):
// each wake costs a system call, so a sleeper sleeps through many buffers, not one.
class Waiter {
 public:
  Waiter() : event_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    if (!event_.Valid()) RaiseLastOSError("Cannot create an event");
  }

  // Returns once ready() holds. ready() is asked again after the sleep is announced, so a wake
  // given between the two cannot be missed; the event may then stay set, which only makes a
  // later wait look once more.
  template <class Ready>
  void Until(Ready ready) {
    for (unsigned spins = 0; !ready(); ++spins) {
      if (spins < kSpins) {
        YieldProcessor();
        continue;
      }
      sleeping_.store(true, std::memory_order_seq_cst);
      if (!ready()) WaitForSingleObject(event_.Get(), kSleepSliceMs);
      sleeping_.store(false, std::memory_order_seq_cst);
    }
  }

  // Wakes the waiting side when it sleeps (after the caller has published its progress).
  void Wake() {
    if (sleeping_.load(std::memory_order_seq_cst) && sleeping_.exchange(false))
      SetEvent(event_.Get());
  }
  bool Sleeping() const { return sleeping_.load(std::memory_order_seq_cst); }

 private:
  UniqueHandle event_;
  std::atomic<bool> sleeping_{false};
};

// Reads the source strictly in sequence on a thread of its own, into a ring of buffers that the
// job's thread takes in order and writes out (lock-free, one producer and one consumer). The
// buffers follow the parts: each holds min(61,440, bytes left in the part) bytes. The reading
// thread also computes each part's CRC-32 over the buffers as they are handed on (the bytes
// the job writes, unchanged), so that the writing thread, the slower of the two, only writes.
class SourceReader {
 public:
  SourceReader(HANDLE source, const std::string& path, int64_t total, int64_t partSize)
      : source_(source),
        path_(path),
        total_(total),
        partSize_(partSize),
        memory_(new char[kSlots * kBufferSize]) {}

  ~SourceReader() {
    stop_.store(true, std::memory_order_seq_cst);
    readerWaits_.Wake();
    if (thread_) {
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
  }

  SourceReader(const SourceReader&) = delete;
  SourceReader& operator=(const SourceReader&) = delete;

  void Start() {
    thread_ = CreateThread(nullptr, 0, Proc, this, 0, nullptr);
    if (!thread_) RaiseOSError(GetLastError(), "Cannot start the reading thread");
  }

  // The next buffer in sequence (waits for it), with the CRC-32 of its part up to and
  // including it; null when cancel is set while waiting. Once the buffers read before a failure
  // are taken, raises the reader's error.
  const char* Acquire(DWORD& size, uint32_t& partCrc, const std::atomic<bool>& cancel) {
    const uint32_t c = consumed_.load(std::memory_order_relaxed);
    writerWaits_.Until([&] {
      return produced_.load(std::memory_order_seq_cst) != c ||
             done_.load(std::memory_order_acquire) || cancel.load(std::memory_order_relaxed);
    });
    if (produced_.load(std::memory_order_acquire) != c) {
      size = sizes_[c % kSlots];
      partCrc = crcs_[c % kSlots];
      return memory_.get() + (c % kSlots) * kBufferSize;
    }
    if (done_.load(std::memory_order_acquire)) {
      if (failed_) throw EOSError(errorCode_, errorText_);
      throw EOSError(ERROR_HANDLE_EOF,
                     "Cannot read file \"" + path_ + "\". The reading ended early");
    }
    return nullptr;  // cancelled
  }

  // Hands the buffer taken last back to the reader; wakes it once half the ring is free.
  void Release() {
    const uint32_t c = consumed_.load(std::memory_order_relaxed) + 1;
    consumed_.store(c, std::memory_order_seq_cst);
    if (readerWaits_.Sleeping() && produced_.load(std::memory_order_acquire) - c <= kSlots / 2)
      readerWaits_.Wake();
  }

 private:
  static DWORD WINAPI Proc(LPVOID self) {
    static_cast<SourceReader*>(self)->Run();
    return 0;
  }

  void Run() {
    try {
      int64_t left = total_;
      while (left > 0) {
        int64_t chunk = partSize_ < left ? partSize_ : left;
        left -= chunk;
        uint32_t crc = 0;
        while (chunk > 0) {
          const DWORD n = chunk < kBufferSize ? static_cast<DWORD>(chunk) : kBufferSize;
          const uint32_t p = produced_.load(std::memory_order_relaxed);
          readerWaits_.Until([&] {
            return p - consumed_.load(std::memory_order_seq_cst) < kSlots ||
                   stop_.load(std::memory_order_seq_cst);
          });
          if (stop_.load(std::memory_order_relaxed)) return Finish();
          // What was read before a failure is handed on too: the part holds it.
          char* buffer = memory_.get() + (p % kSlots) * kBufferSize;
          DWORD got = 0;
          DWORD error = ReadFully(buffer, n, got);
          if (got > 0) {
            crc = Crc32Update(crc, buffer, got);
            sizes_[p % kSlots] = got;
            crcs_[p % kSlots] = crc;
            produced_.store(p + 1, std::memory_order_seq_cst);
            if (writerWaits_.Sleeping() &&
                p + 1 - consumed_.load(std::memory_order_acquire) >= kSlots / 2)
              writerWaits_.Wake();
          }
          if (error) RaiseOSError(error, "Cannot read file \"" + path_ + "\"");
          chunk -= n;
        }
      }
    } catch (const EOSError& e) {
      errorCode_ = e.Code();
      errorText_ = e.what();
      failed_ = true;
    } catch (const std::exception& e) {
      errorText_ = e.what();
      failed_ = true;
    } catch (...) {
      errorText_ = "Unknown error while reading \"" + path_ + "\"";
      failed_ = true;
    }
    Finish();
  }

  void Finish() {
    done_.store(true, std::memory_order_seq_cst);
    writerWaits_.Wake();
  }

  // Reads size bytes into buffer; got = bytes read. Returns 0, or the error that stopped it
  // (the end of the file before size bytes is ERROR_HANDLE_EOF).
  DWORD ReadFully(char* buffer, DWORD size, DWORD& got) {
    got = 0;
    while (got < size) {
      DWORD done = 0;
      if (!ReadFile(source_, buffer + got, size - got, &done, nullptr)) return GetLastError();
      if (done == 0) return ERROR_HANDLE_EOF;
      got += done;
    }
    return 0;
  }

  HANDLE source_;
  std::string path_;
  int64_t total_;
  int64_t partSize_;
  std::unique_ptr<char[]> memory_;
  DWORD sizes_[kSlots] = {};
  uint32_t crcs_[kSlots] = {};  // the CRC-32 of the buffer's part up to and including it
  HANDLE thread_ = nullptr;
  Waiter readerWaits_;  // the reader, for a free buffer
  Waiter writerWaits_;  // the job's thread, for a full one

  alignas(64) std::atomic<uint32_t> produced_{0};
  alignas(64) std::atomic<uint32_t> consumed_{0};
  alignas(64) std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  // Written by the reader before done_ is set; read by the job after it has seen done_.
  bool failed_ = false;
  DWORD errorCode_ = 0;
  std::string errorText_;
};

// Records the job's failure; the first failure is the one reported.
void Fail(TSplitResult& result, const std::string& text, const std::string& path, DWORD code) {
  if (result.failed) return;
  result.failed = true;
  result.errorText = text;
  result.failedPath = path;
  result.errorCode = code;
}

// The part being written: closed on every way out, and deleted unless it was finished. A part
// cut short by a failure or a cancel is incomplete: left beside the whole ones it would look
// like one of them. Only a part this job created is deleted: when the create fails (a folder
// or a file in use under that name) nothing is touched.
class PartFile {
 public:
  explicit PartFile(const std::string& path) : path_(path), file_(engine::CreateForWriting(path)) {}
  ~PartFile() {
    if (finished_) return;
    file_.Close();
    DeleteFileW(WinPath(path_).c_str());
  }
  HANDLE Get() const { return file_.Get(); }
  // The part is whole: closes it (a late write error is raised, and the part deleted).
  void Finish() {
    if (!file_.CloseChecked()) RaiseOSError(GetLastError(), "Cannot write file \"" + path_ + "\"");
    finished_ = true;
  }

 private:
  std::string path_;
  FileHandle file_;
  bool finished_ = false;
};

void RunJob(const TSplitRequest& request, TSplitProgress* progress, const std::atomic<bool>& cancel,
            TSplitResult& result) {
  if (request.partSize <= 0) {
    Fail(result, "The part size must be positive", std::string(), ERROR_INVALID_PARAMETER);
    return;
  }
  HANDLE sourceHandle;
  try {
    sourceHandle = engine::OpenForReading(request.sourcePath);
  } catch (const EOSError& e) {
    Fail(result, e.what(), request.sourcePath, e.Code());
    return;
  }
  FileHandle source(sourceHandle);
  int64_t bytesLeft = request.totalSize > 0 ? request.totalSize : 0;
  if (bytesLeft == 0) return;
  if (PartCount(bytesLeft, request.partSize) > 0x7FFFFFFF) {
    Fail(result, "Too many parts: choose a larger part size", std::string(),
         ERROR_INVALID_PARAMETER);
    return;
  }

  const std::string name = ExtractFileName(request.sourcePath);
  SourceReader reader(source.Get(), request.sourcePath, bytesLeft, request.partSize);
  reader.Start();  // from here on, leaving this function stops and joins the reader first

  for (int n = 0; bytesLeft > 0; ++n) {
    if (cancel.load(std::memory_order_relaxed)) {
      result.cancelled = true;  // between parts: the next one is not touched
      return;
    }
    const int64_t chunk = request.partSize < bytesLeft ? request.partSize : bytesLeft;
    const std::string partPath = request.saveFolder + PartName(name, n);
    uint32_t crc = 0;
    try {
      PartFile part(partPath);
      for (int64_t left = chunk; left > 0;) {
        if (cancel.load(std::memory_order_relaxed)) {
          result.cancelled = true;
          return;  // the unfinished part is deleted
        }
        DWORD size = 0;
        const char* data;
        try {
          data = reader.Acquire(size, crc, cancel);
        } catch (const EOSError& e) {
          Fail(result, e.what(), request.sourcePath, e.Code());
          return;  // the unfinished part is deleted
        }
        if (!data) continue;  // cancelled while waiting: seen at the top
        engine::CheckedWrite(part.Get(), data, size, partPath);
        reader.Release();
        left -= size;
      }
      part.Finish();
    } catch (const EOSError& e) {
      Fail(result, e.what(), partPath, e.Code());
      return;  // the unfinished part has been deleted
    }
    result.parts.push_back(TPartInfo{chunk, crc});
    bytesLeft -= chunk;
    if (progress) progress->PartDone(n + 1, bytesLeft);
  }
}

}  // namespace

TSplitResult TSplitJob::Run(TSplitProgress* progress, const std::atomic<bool>& cancel) const {
  TSplitResult result;
  try {
    RunJob(request_, progress, cancel, result);
  } catch (const std::bad_alloc&) {
    Fail(result, "Out of memory", request_.sourcePath, ERROR_NOT_ENOUGH_MEMORY);
  } catch (const std::exception& e) {
    Fail(result, e.what(), std::string(), 0);
  } catch (...) {
    Fail(result, "Unknown error", std::string(), 0);
  }
  return result;
}
