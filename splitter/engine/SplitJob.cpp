#include "splitter/engine/SplitJob.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "package_format.h"
#include "recovery_code.h"
#include "splitter/base/Errors.h"
#include "splitter/base/Text.h"
#include "splitter/engine/CopyLoop.h"
#include "splitter/engine/FileIO.h"
#include "splitter/engine/Paths.h"
#include "splitter/engine/Crc32.h"

namespace {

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
  // The part is whole: flushes it to the disk and closes it (a late write error is raised, and
  // the part deleted).
  void Finish() {
    if (!FlushFileBuffers(file_.Get()) || !file_.CloseChecked())
      RaiseOSError(GetLastError(), "Cannot write file \"" + path_ + "\"");
    finished_ = true;
  }

 private:
  std::string path_;
  FileHandle file_;
  bool finished_ = false;
};

// The code's tables, built once in zero-initialised storage (256 KiB, not on any stack).
const recovery::Code& RecoveryCode() {
  static recovery::Code code;
  static const bool built = (code.Init(), true);
  (void)built;
  return code;
}

// Where the parts of a split by this request lie in the recovery code. totalSize > 0,
// partSize > 0, and no more parts than a u32 counts.
recovery::Layout RecoveryLayout(const TSplitRequest& request) {
  const int64_t n = PartCount(request.totalSize, request.partSize);
  recovery::Layout layout;
  layout.Set(static_cast<recovery::u32>(n), static_cast<recovery::u64>(request.partSize),
             static_cast<recovery::u64>(request.totalSize - (n - 1) * request.partSize));
  return layout;
}

int64_t WindowFor(const TSplitRequest& request, const recovery::Layout& layout) {
  const int64_t size = static_cast<int64_t>(layout.recoverySize);
  if (request.recoveryWindow <= 0) return RecoveryWindowBytes(request.recoveryParts, size);
  const int64_t w = (request.recoveryWindow + 1) & ~int64_t{1};
  return w < size ? w : size;
}

// The recovery windows: r buffers of W bytes and the range they hold.
class RecoveryWork {
 public:
  explicit RecoveryWork(const TSplitRequest& request)
      : rows_(request.recoveryParts),
        layout_(RecoveryLayout(request)),
        window_(WindowFor(request, layout_)),
        memory_(new uint8_t[static_cast<size_t>(window_) * rows_]()) {
    for (recovery::u32 j = 0; j < rows_; ++j) {
      rowIds_[j] = j;
      buffers_[j] = memory_.get() + static_cast<size_t>(window_) * j;
    }
    Begin(0);
  }

  const recovery::Layout& Layout() const { return layout_; }
  int64_t Window() const { return window_; }
  int Rows() const { return static_cast<int>(rows_); }
  const uint8_t* Buffer(int row) const { return buffers_[row]; }
  // Bytes of the current window (the last one may be shorter).
  int64_t Size() const { return size_; }

  // Sets the window that starts at `start` (a multiple of W), its buffers empty (the first one's
  // are from their allocation).
  void Begin(int64_t start) {
    const int64_t left = static_cast<int64_t>(layout_.recoverySize) - start;
    size_ = left < window_ ? left : window_;
    if (start > 0)
      for (recovery::u32 j = 0; j < rows_; ++j) std::fill(buffers_[j], buffers_[j] + size_, 0);
    range_.Set(static_cast<recovery::u64>(start), static_cast<recovery::size_type>(size_),
                      rowIds_, rows_, buffers_);
  }

  // Adds bytes [offset, offset + size) of part `part` (offset even); those outside the window
  // are skipped.
  void Add(int part, int64_t offset, const void* data, size_t size) const {
    range_.AddPart(RecoveryCode(), layout_, static_cast<recovery::u32>(part),
                   static_cast<recovery::u64>(offset), data, size);
  }

 private:
  recovery::u32 rows_;
  recovery::Layout layout_;
  int64_t window_;
  std::unique_ptr<uint8_t[]> memory_;
  recovery::u32 rowIds_[recovery::kMaxRecoveryParts];
  uint8_t* buffers_[recovery::kMaxRecoveryParts];
  int64_t size_ = 0;
  recovery::RecoveryWindow range_;
};

// Feeds every buffer the copy loop reads of one part to the recovery window.
class RecoveryFeed : public engine::ICopyObserver {
 public:
  RecoveryFeed(const RecoveryWork* work, int part, int64_t offset)
      : work_(work), part_(part), offset_(offset) {}
  void Copied(const char* data, DWORD size) override {
    work_->Add(part_, offset_, data, size);
    offset_ += size;
  }

 private:
  const RecoveryWork* work_;
  int part_;
  int64_t offset_;
};

// After the last part: writes the recovery window [0, W) that the copy filled, then every later
// window from the same range of the parts read back. Each recovery part is finished (flushed,
// closed) after the last window and only then listed in result.recovery; one that is not is
// deleted on the way out. *created counts the recovery parts created.
void WriteRecoveryParts(const TSplitRequest& request, RecoveryWork& work, char* buffer,
                        TSplitProgress* progress, const std::atomic<bool>& cancel,
                        TSplitResult& result, int* created) {
  const std::string name = ExtractFileName(request.sourcePath);
  const int r = work.Rows();
  const recovery::Layout& layout = work.Layout();
  std::vector<std::string> paths;
  std::vector<std::unique_ptr<PartFile>> files;
  std::vector<uint32_t> crcs(r, 0);
  int64_t done = 0;
  std::string current;  // the file an EOSError names
  try {
    for (int j = 0; j < r; ++j) {
      paths.push_back(request.saveFolder + RecoveryPartName(name, j));
      current = paths.back();
      files.emplace_back(new PartFile(current));
      *created = j + 1;
    }
    for (int64_t start = 0; start < static_cast<int64_t>(layout.recoverySize);
         start += work.Window()) {
      if (cancel.load(std::memory_order_relaxed)) {
        result.cancelled = true;
        return;  // the unfinished recovery parts are deleted
      }
      if (start > 0) {
        work.Begin(start);
        const int64_t end = start + work.Size();
        for (recovery::u32 i = 0; i < layout.parts; ++i) {
          const int64_t base = static_cast<int64_t>(layout.Base(i));
          const int64_t length = static_cast<int64_t>(layout.PartLength(i));
          const int64_t lo = base > start ? base : start;
          const int64_t hi = base + length < end ? base + length : end;
          if (lo >= hi) continue;
          const std::string partPath = request.saveFolder + PartName(name, static_cast<int>(i));
          current = partPath;
          FileHandle part(engine::OpenForReading(partPath));
          LARGE_INTEGER at;
          at.QuadPart = lo - base;
          if (!SetFilePointerEx(part.Get(), at, nullptr, FILE_BEGIN))
            RaiseOSError(GetLastError(), "Cannot read file \"" + partPath + "\"");
          RecoveryFeed feed(&work, static_cast<int>(i), lo - base);
          if (!engine::CopyRun(part.Get(), partPath, nullptr, std::string(), hi - lo, buffer,
                               nullptr, cancel, &feed)) {
            result.cancelled = true;
            return;
          }
          done += hi - lo;
        }
      }
      for (int j = 0; j < r; ++j) {
        current = paths[j];
        const uint8_t* bytes = work.Buffer(j);
        for (int64_t at = 0; at < work.Size();) {
          const int64_t left = work.Size() - at;
          const DWORD size = left < (int64_t{1} << 24) ? static_cast<DWORD>(left) : DWORD{1} << 24;
          engine::CheckedWrite(files[j]->Get(), bytes + at, size, current);
          crcs[j] = Crc32Update(crcs[j], bytes + at, size);
          at += size;
        }
      }
      done += work.Size() * r;
      if (progress) progress->RecoveryDone(done);
    }
    for (int j = 0; j < r; ++j) {
      current = paths[j];
      files[j]->Finish();
      result.recovery.push_back(TPartInfo{static_cast<int64_t>(layout.recoverySize), crcs[j]});
    }
  } catch (const EOSError& e) {
    Fail(result, e.what(), current, e.Code());
  }
}

// *recoveryCreated: the recovery parts the job created (finished or not).
void RunJob(const TSplitRequest& request, TSplitProgress* progress, const std::atomic<bool>& cancel,
            TSplitResult& result, int* recoveryCreated) {
  if (request.partSize <= 0) {
    Fail(result, "The part size must be positive", std::string(), ERROR_INVALID_PARAMETER);
    return;
  }
  if (request.recoveryParts < 0 || request.recoveryParts > kMaxSplitRecoveryParts) {
    Fail(result, "The number of recovery parts must be 0 to 4", std::string(),
         ERROR_INVALID_PARAMETER);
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
  // A size other than the one planned means the file changed since it was chosen.
  if (!ReadFileStamp(source.Get(), result.sourceStamp) ||
      result.sourceStamp.size != request.totalSize) {
    Fail(result, SourceChangedText(request.sourcePath), request.sourcePath, ERROR_FILE_INVALID);
    result.sourceChanged = true;
    return;
  }
  if (bytesLeft == 0) return;
  if (PartCount(bytesLeft, request.partSize) > 0x7FFFFFFF) {
    Fail(result, "Too many parts: choose a larger part size", std::string(),
         ERROR_INVALID_PARAMETER);
    return;
  }

  const std::string name = ExtractFileName(request.sourcePath);
  std::unique_ptr<char[]> buffer(new char[engine::kCopyBuffer]);
  // The recovery windows' memory is taken before the first part: a split that cannot have it
  // fails before it writes anything.
  std::unique_ptr<RecoveryWork> recovery;
  if (request.recoveryParts > 0) recovery.reset(new RecoveryWork(request));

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
      try {
        RecoveryFeed feed(recovery.get(), n, 0);
        if (!engine::CopyRun(source.Get(), request.sourcePath, part.Get(), partPath, chunk,
                             buffer.get(), &crc, cancel, recovery ? &feed : nullptr)) {
          result.cancelled = true;
          return;  // the unfinished part is deleted
        }
      } catch (const engine::ECopyReadError& e) {
        Fail(result, e.what(), request.sourcePath, e.Code());
        return;  // the unfinished part is deleted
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

  // Written to meanwhile: the parts hold a mix of old and new bytes, or a prefix.
  TFileStamp after;
  if (!ReadFileStamp(source.Get(), after) || after != result.sourceStamp) {
    Fail(result, SourceChangedText(request.sourcePath), request.sourcePath, ERROR_FILE_INVALID);
    result.sourceChanged = true;
    return;
  }
  if (recovery)
    WriteRecoveryParts(request, *recovery, buffer.get(), progress, cancel, result,
                       recoveryCreated);
}

// Deletes the parts and recovery parts a job that did not finish wrote, recording what went and
// what stayed. The recovery parts it created are all listed: an unfinished one has been deleted
// already (and is listed as removed unless that failed).
void RemoveWrittenParts(const TSplitRequest& request, int recoveryCreated, TSplitResult& result) {
  const std::string name = ExtractFileName(request.sourcePath);
  std::vector<std::string> paths;
  for (size_t n = 0; n < result.parts.size(); ++n)
    paths.push_back(request.saveFolder + PartName(name, static_cast<int>(n)));
  for (int j = 0; j < recoveryCreated; ++j)
    paths.push_back(request.saveFolder + RecoveryPartName(name, static_cast<int>(j)));
  for (const std::string& path : paths) {
    if (DeleteFileW(WinPath(path).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND)
      result.removed.push_back(path);
    else
      result.notRemoved.push_back(path);
  }
}

}  // namespace

TSplitResult TSplitJob::Run(TSplitProgress* progress, const std::atomic<bool>& cancel) const {
  TSplitResult result;
  int recoveryCreated = 0;
  try {
    RunJob(request_, progress, cancel, result, &recoveryCreated);
  } catch (const std::bad_alloc&) {
    Fail(result, "Out of memory", request_.sourcePath, ERROR_NOT_ENOUGH_MEMORY);
  } catch (const std::exception& e) {
    Fail(result, e.what(), std::string(), 0);
  } catch (...) {
    Fail(result, "Unknown error", std::string(), 0);
  }
  if (!result.Done()) RemoveWrittenParts(request_, recoveryCreated, result);
  return result;
}

int64_t RecoveryWindowBytes(int recoveryParts, int64_t recoverySize) {
  if (recoveryParts <= 0 || recoverySize <= 0) return 0;
  const int64_t cap = (kRecoveryMemory / recoveryParts) & ~int64_t{1};
  const int64_t even = (recoverySize + 1) & ~int64_t{1};
  return even < cap ? even : cap;
}

int64_t RecoveryWorkBytes(const TSplitRequest& request) {
  if (request.recoveryParts <= 0 || request.recoveryParts > kMaxSplitRecoveryParts ||
      request.partSize <= 0 || request.totalSize <= 0 ||
      PartCount(request.totalSize, request.partSize) > 0x7FFFFFFF)
    return 0;
  const recovery::Layout layout = RecoveryLayout(request);
  const int64_t w = WindowFor(request, layout);
  // The parts' bytes at recovery offsets from W on, read back: round by round, its full parts
  // alike, then the last part.
  auto beyond = [w](int64_t base, int64_t length) {
    const int64_t from = base > w ? base : w;
    return base + length > from ? base + length - from : 0;
  };
  int64_t readBack = 0;
  for (recovery::u32 t = 0; t < layout.rounds; ++t) {
    const int64_t first = static_cast<int64_t>(t) * layout.columns;
    const int64_t end = std::min<int64_t>(first + layout.columns, layout.parts);
    const int64_t base = static_cast<int64_t>(t) * static_cast<int64_t>(layout.stride);
    const int64_t full = end == layout.parts ? end - first - 1 : end - first;
    readBack += full * beyond(base, static_cast<int64_t>(layout.partSize));
  }
  readBack += beyond(static_cast<int64_t>(layout.Base(layout.parts - 1)),
                     static_cast<int64_t>(layout.lastSize));
  return readBack + static_cast<int64_t>(layout.recoverySize) * request.recoveryParts;
}

bool ReadFileStamp(HANDLE file, TFileStamp& stamp) {
  // Size and time only: GetFileInformationByHandle would also ask the volume for its serial
  // number, a round trip to the volume manager that the stamp does not need (and that 32-bit
  // Wine emulated by qemu-user can hang in when the process has a second thread).
  LARGE_INTEGER size;
  FILETIME lastWrite;
  if (!GetFileSizeEx(file, &size) || !GetFileTime(file, nullptr, nullptr, &lastWrite))
    return false;
  stamp.size = size.QuadPart;
  stamp.lastWrite =
      (static_cast<uint64_t>(lastWrite.dwHighDateTime) << 32) | lastWrite.dwLowDateTime;
  return true;
}

bool ReadFileStamp(const std::string& path, TFileStamp& stamp) {
  FileHandle file(CreateFileW(WinPath(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  return file.Valid() && ReadFileStamp(file.Get(), stamp);
}

std::string SourceChangedText(const std::string& sourcePath) {
  return "The file \"" + sourcePath +
         "\" changed while it was split (another program wrote to it): its parts would not "
         "rebuild it. Split it again once nothing is writing to it";
}
