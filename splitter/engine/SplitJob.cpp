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

const uint32_t kSlots = 8;
const DWORD kBufferSize = pkg::kCopyBufferSize;

// Waiting for the other thread: spin briefly, then yield the processor, and only after a long
// wait (the other side is blocked, e.g. in the progress hand-off) sleep.
void Backoff(unsigned& spins) {
  if (spins < 64) {
    YieldProcessor();
  } else if (spins < 64 + 20000) {
    SwitchToThread();
  } else {
    Sleep(1);
  }
  ++spins;
}

// Reads the source strictly in sequence on a thread of its own, into a ring of a few buffers
// that the job's thread takes in order (lock-free, one producer and one consumer). The buffers
// follow the parts: each holds min(61,440, bytes left in the part) bytes.
class SourceReader {
 public:
  SourceReader(HANDLE source, const std::string& path, int64_t total, int64_t partSize)
      : source_(source),
        path_(path),
        total_(total),
        partSize_(partSize),
        memory_(new char[kSlots * kBufferSize]) {}

  ~SourceReader() {
    stop_.store(true, std::memory_order_relaxed);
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

  // The next buffer in sequence (waits for it); null when cancel is set while waiting. Once the
  // buffers read before a failure are taken, raises the reader's error.
  const char* Acquire(DWORD& size, const std::atomic<bool>& cancel) {
    const uint32_t c = consumed_.load(std::memory_order_relaxed);
    unsigned spins = 0;
    for (;;) {
      if (produced_.load(std::memory_order_acquire) != c) {
        size = sizes_[c % kSlots];
        return memory_.get() + (c % kSlots) * kBufferSize;
      }
      if (done_.load(std::memory_order_acquire)) {
        if (produced_.load(std::memory_order_acquire) != c) continue;
        if (failed_) throw EOSError(errorCode_, errorText_);
        throw EOSError(ERROR_HANDLE_EOF,
                       "Cannot read file \"" + path_ + "\". The reading ended early");
      }
      if (cancel.load(std::memory_order_relaxed)) return nullptr;
      Backoff(spins);
    }
  }

  // Hands the buffer taken last back to the reader.
  void Release() {
    consumed_.store(consumed_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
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
        while (chunk > 0) {
          const DWORD n = chunk < kBufferSize ? static_cast<DWORD>(chunk) : kBufferSize;
          const uint32_t p = produced_.load(std::memory_order_relaxed);
          unsigned spins = 0;
          while (p - consumed_.load(std::memory_order_acquire) == kSlots) {
            if (stop_.load(std::memory_order_relaxed)) return Finish();
            Backoff(spins);
          }
          if (stop_.load(std::memory_order_relaxed)) return Finish();
          // What was read before a failure is handed on too: the part holds it.
          char* buffer = memory_.get() + (p % kSlots) * kBufferSize;
          DWORD got = 0;
          DWORD error = ReadFully(buffer, n, got);
          if (got > 0) {
            sizes_[p % kSlots] = got;
            produced_.store(p + 1, std::memory_order_release);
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

  void Finish() { done_.store(true, std::memory_order_release); }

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
  HANDLE thread_ = nullptr;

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
          data = reader.Acquire(size, cancel);
        } catch (const EOSError& e) {
          Fail(result, e.what(), request.sourcePath, e.Code());
          return;  // the unfinished part is deleted
        }
        if (!data) continue;  // cancelled while waiting: seen at the top
        engine::CheckedWrite(part.Get(), data, size, partPath);
        crc = Crc32Update(crc, data, size);  // on the data as written, read once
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
