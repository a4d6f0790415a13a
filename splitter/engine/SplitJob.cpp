#include "splitter/engine/SplitJob.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "package_format.h"
#include "recovery_code.h"
#include "splitter/base/Errors.h"
#include "splitter/base/Text.h"
#include "splitter/engine/BatchScript.h"
#include "splitter/engine/ChecksumFile.h"
#include "splitter/engine/CopyLoop.h"
#include "splitter/engine/Crc32.h"
#include "splitter/engine/FileIO.h"
#include "splitter/engine/JoinerPackage.h"
#include "splitter/engine/Paths.h"
#include "splitter/engine/Remove.h"

namespace {

// Records the job's failure; the first failure is the one reported.
void Fail(TSplitResult& result, const std::string& text, const std::string& path, DWORD code) {
  if (result.failed) return;
  result.failed = true;
  result.errorText = text;
  result.failedPath = path;
  result.errorCode = code;
}

// One part's file while the job writes a run of its bytes: created at the part's first byte,
// opened again at its end for a later run, closed after the run, and flushed to the disk first
// after its last byte. A run cut short by a failure or a cancel deletes the part: left beside
// the whole ones it would look like one of them. Only a part this job created is deleted: when
// the create fails (a folder or a file in use under that name) nothing is touched.
class PartFile {
 public:
  // A part opened again must hold the `written` bytes the job put there: another program that
  // wrote to it or cut it between two runs would leave a part that the record does not describe.
  PartFile(const std::string& path, bool create, int64_t written)
      : path_(path),
        file_(create ? engine::CreateForWriting(path) : engine::OpenForAppending(path)) {
    LARGE_INTEGER size;
    if (!create && (!GetFileSizeEx(file_.Get(), &size) || size.QuadPart != written))
      RaiseOSError(ERROR_FILE_INVALID, "The part \"" + path +
                                           "\" was changed by another program while the file "
                                           "was split");
  }
  ~PartFile() {
    if (closed_) return;
    file_.Close();
    DeleteFileW(WinPath(path_).c_str());
  }
  HANDLE Get() const { return file_.Get(); }
  // The run is written: closes the part, flushed to the disk first when the part is whole (a
  // late write error is raised, and the part deleted).
  void Close(bool whole) {
    if ((whole && !FlushFileBuffers(file_.Get())) || !file_.CloseChecked())
      RaiseOSError(GetLastError(), "Cannot write file \"" + path_ + "\"");
    closed_ = true;
  }

 private:
  std::string path_;
  FileHandle file_;
  bool closed_ = false;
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
  if (request.recoveryParts <= 0) return size;
  if (request.recoveryWindow <= 0) return RecoveryWindowBytes(request.recoveryParts, size);
  const int64_t w = (request.recoveryWindow + 1) & ~int64_t{1};
  return w < size ? w : size;
}

// The recovery windows: r buffers of W bytes and the range they hold.
class RecoveryWork {
 public:
  RecoveryWork(int rows, const recovery::Layout& layout, int64_t window)
      : rows_(static_cast<recovery::u32>(rows)),
        layout_(layout),
        window_(window),
        memory_(new uint8_t[static_cast<size_t>(window_) * rows_]()) {
    for (recovery::u32 j = 0; j < rows_; ++j) {
      rowIds_[j] = j;
      buffers_[j] = memory_.get() + static_cast<size_t>(window_) * j;
    }
  }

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
  const recovery::Layout& layout_;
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

// One run of the job. The recovery offsets (recovery_code.h) are taken window by window: for
// each window [s, s + W), every part's bytes at those offsets are copied from the source into
// the part (and added to the recovery window on the way), then the window is written to the
// recovery parts. So each byte of the source is read once and written once, and the recovery
// parts need no second pass over the parts, whatever the part size; the memory is r windows.
// Without recovery parts, or when one window holds every offset (parts no longer than W), there
// is one window: the parts whole, one after the other, the source read strictly in sequence.
// With several windows the source is read in runs of W bytes, each part written run by run.
class SplitRun {
 public:
  SplitRun(const TSplitRequest& request, TSplitProgress* progress,
           const std::atomic<bool>& cancel, TJobMeter* meter, TSplitResult& result)
      : request_(request),
        progress_(progress),
        cancel_(cancel),
        meter_(meter),
        result_(result),
        name_(ExtractFileName(request.sourcePath)) {}

  // Parts on the disk that this job created (the first ones, in order), and recovery parts it
  // created (finished or not): what is deleted when the job does not finish.
  int PartsCreated() const { return partsCreated_; }
  // Parts whose file this run created (the last one may be unfinished, and deleted already):
  // none of the earlier set's files is under these names any more.
  int PartsOpened() const { return partsOpened_; }
  int RecoveryCreated() const { return recoveryCreated_; }

  void Run();
  // Closes the files the run holds open; an unfinished recovery part is deleted.
  void CloseFiles() {
    recoveryFiles_.clear();
    source_.Close();
  }

 private:
  bool CopyWindow(int64_t start, int64_t end);
  bool CopyPartRun(recovery::u32 part, int64_t from, int64_t to);
  void WriteRecoveryWindow();
  void FinishRecoveryParts();

  const TSplitRequest& request_;
  TSplitProgress* progress_;
  const std::atomic<bool>& cancel_;
  TJobMeter* meter_;
  TSplitResult& result_;
  const std::string name_;
  FileHandle source_;
  int64_t sourceAt_ = 0;
  int64_t copied_ = 0;
  std::unique_ptr<char[]> buffer_;
  recovery::Layout layout_;
  std::unique_ptr<RecoveryWork> recovery_;
  // With several windows: every part's CRC-32 so far (result.parts is then as long as the
  // parts, an entry set when its part is finished: a shorter last part ends in an earlier
  // window than the others).
  std::vector<uint32_t> crcs_;
  int partsFinished_ = 0;
  int partsCreated_ = 0;
  int partsOpened_ = 0;
  std::vector<std::unique_ptr<PartFile>> recoveryFiles_;
  std::vector<std::string> recoveryPaths_;
  std::vector<uint32_t> recoveryCrcs_;
  int recoveryCreated_ = 0;
  int64_t recoveryWritten_ = 0;
};

void SplitRun::Run() {
  if (request_.partSize <= 0) {
    Fail(result_, "The part size must be positive", std::string(), ERROR_INVALID_PARAMETER);
    return;
  }
  if (request_.recoveryParts < 0 || request_.recoveryParts > kMaxSplitRecoveryParts) {
    Fail(result_, "The number of recovery parts must be 0 to 4", std::string(),
         ERROR_INVALID_PARAMETER);
    return;
  }
  try {
    source_.Reset(engine::OpenForReading(request_.sourcePath));
  } catch (const EOSError& e) {
    Fail(result_, e.what(), request_.sourcePath, e.Code());
    return;
  }
  // A size other than the one planned means the file changed since it was chosen.
  if (!ReadFileStamp(source_.Get(), result_.sourceStamp) ||
      result_.sourceStamp.size != request_.totalSize) {
    Fail(result_, SourceChangedText(request_.sourcePath), request_.sourcePath,
         ERROR_FILE_INVALID);
    result_.sourceChanged = true;
    return;
  }
  if (request_.totalSize <= 0) return;
  const int64_t n = PartCount(request_.totalSize, request_.partSize);
  if (n > 0x7FFFFFFF) {
    Fail(result_, "Too many parts: choose a larger part size", std::string(),
         ERROR_INVALID_PARAMETER);
    return;
  }

  layout_ = RecoveryLayout(request_);
  if (meter_) meter_->Begin(request_.totalSize + RecoveryWorkBytes(request_));
  const int64_t size = static_cast<int64_t>(layout_.recoverySize);
  const int64_t window = WindowFor(request_, layout_);
  buffer_.reset(new char[engine::kCopyBuffer]);
  // The recovery windows' memory is taken before the first part: a split that cannot have it
  // fails before it writes anything.
  if (request_.recoveryParts > 0)
    recovery_.reset(new RecoveryWork(request_.recoveryParts, layout_, window));
  if (window < size) {
    crcs_.assign(static_cast<size_t>(n), 0);
    result_.parts.resize(static_cast<size_t>(n));
  }

  for (int64_t start = 0; start < size; start += window) {
    if (recovery_) recovery_->Begin(start);
    if (!CopyWindow(start, start + window < size ? start + window : size)) return;
    if (recovery_) {
      WriteRecoveryWindow();
      if (!result_.Done()) return;
    }
  }

  // Written to meanwhile: the parts hold a mix of old and new bytes, or a prefix.
  TFileStamp after;
  if (!ReadFileStamp(source_.Get(), after) || after != result_.sourceStamp) {
    Fail(result_, SourceChangedText(request_.sourcePath), request_.sourcePath,
         ERROR_FILE_INVALID);
    result_.sourceChanged = true;
    return;
  }
  if (recovery_) FinishRecoveryParts();
}

// Copies every part's bytes at recovery offsets [start, end), round by round; false when the job
// stopped (failed or cancelled).
bool SplitRun::CopyWindow(int64_t start, int64_t end) {
  for (recovery::u32 t = 0; t < layout_.rounds; ++t) {
    const int64_t base = static_cast<int64_t>(t) * static_cast<int64_t>(layout_.stride);
    if (base >= end) break;
    const recovery::u32 first = t * layout_.columns;
    const recovery::u32 last =
        layout_.parts - first < layout_.columns ? layout_.parts : first + layout_.columns;
    for (recovery::u32 i = first; i < last; ++i) {
      const int64_t length = static_cast<int64_t>(layout_.PartLength(i));
      const int64_t lo = base > start ? base : start;
      const int64_t hi = base + length < end ? base + length : end;
      if (lo < hi && !CopyPartRun(i, lo - base, hi - base)) return false;
    }
  }
  return true;
}

// Copies bytes [from, to) of part `part` from the source into it (from > 0: the part holds the
// bytes before); false when the job stopped.
bool SplitRun::CopyPartRun(recovery::u32 part, int64_t from, int64_t to) {
  const std::string partPath = request_.saveFolder + PartName(name_, static_cast<int>(part));
  const int64_t length = static_cast<int64_t>(layout_.PartLength(part));
  const int64_t at = static_cast<int64_t>(part) * request_.partSize + from;
  const bool whole = to == length;
  uint32_t crc = crcs_.empty() ? 0 : crcs_[part];
  // Between runs: a pause holds the job here, before the next part is touched; a cancel stops it.
  if (cancel_.load(std::memory_order_relaxed) ||
      (meter_ && !meter_->WaitWhilePaused(cancel_))) {
    result_.cancelled = true;
    return false;
  }
  if (meter_) meter_->SetFile(TJobStage::kPart, static_cast<int>(part), static_cast<int>(layout_.parts));
  try {
    PartFile file(partPath, from == 0, from);
    if (from == 0) partsOpened_ = static_cast<int>(part) + 1;
    try {
      if (at != sourceAt_) {
        LARGE_INTEGER position;
        position.QuadPart = at;
        if (!SetFilePointerEx(source_.Get(), position, nullptr, FILE_BEGIN)) {
          const DWORD code = GetLastError();
          throw engine::ECopyReadError(code, "Cannot read file \"" + request_.sourcePath +
                                                 "\". " + SysErrorMessage(code));
        }
        sourceAt_ = at;
      }
      RecoveryFeed feed(recovery_.get(), static_cast<int>(part), from);
      if (!engine::CopyRun(source_.Get(), request_.sourcePath, file.Get(), partPath, to - from,
                           buffer_.get(), &crc, cancel_, recovery_ ? &feed : nullptr, meter_)) {
        result_.cancelled = true;
        return false;  // the unfinished part is deleted
      }
      sourceAt_ += to - from;
    } catch (const engine::ECopyReadError& e) {
      Fail(result_, e.what(), request_.sourcePath, e.Code());
      return false;  // the unfinished part is deleted
    }
    file.Close(whole);
  } catch (const EOSError& e) {
    Fail(result_, e.what(), partPath, e.Code());
    return false;  // the unfinished part has been deleted
  }
  if (from == 0) partsCreated_ = static_cast<int>(part) + 1;
  copied_ += to - from;
  if (crcs_.empty()) {
    result_.parts.push_back(TPartInfo{static_cast<uint64_t>(length), crc});
  } else {
    crcs_[part] = crc;
    if (whole) result_.parts[part] = TPartInfo{static_cast<uint64_t>(length), crc};
  }
  if (whole) ++partsFinished_;
  if (progress_) progress_->PartDone(partsFinished_, request_.totalSize - copied_);
  return true;
}

// Writes the window just computed to the recovery parts, created at the first window (after the
// first run of every part, so that a part that cannot be created fails the split first).
void SplitRun::WriteRecoveryWindow() {
  const int r = recovery_->Rows();
  std::string current;  // the file an EOSError names
  try {
    for (int j = recoveryCreated_; j < r; ++j) {
      recoveryPaths_.push_back(request_.saveFolder + RecoveryPartName(name_, j));
      current = recoveryPaths_.back();
      recoveryFiles_.emplace_back(new PartFile(current, true, 0));
      recoveryCrcs_.push_back(0);
      recoveryCreated_ = j + 1;
    }
    for (int j = 0; j < r; ++j) {
      if (meter_) {
        if (!meter_->WaitWhilePaused(cancel_)) {
          result_.cancelled = true;
          return;  // the unfinished recovery parts are deleted
        }
        meter_->SetFile(TJobStage::kRecovery, j, r);
      }
      current = recoveryPaths_[j];
      const uint8_t* bytes = recovery_->Buffer(j);
      const DWORD size = static_cast<DWORD>(recovery_->Size());
      engine::CheckedWrite(recoveryFiles_[j]->Get(), bytes, size, current);
      recoveryCrcs_[j] = Crc32Update(recoveryCrcs_[j], bytes, size);
      if (meter_) meter_->Add(size);
    }
  } catch (const EOSError& e) {
    Fail(result_, e.what(), current, e.Code());
    return;  // the unfinished recovery parts are deleted
  }
  recoveryWritten_ += recovery_->Size() * r;
  if (progress_) progress_->RecoveryDone(recoveryWritten_);
}

// Each recovery part is finished (flushed, closed) after the last window and only then listed
// in result.recovery; one that is not is deleted on the way out.
void SplitRun::FinishRecoveryParts() {
  const int64_t size = static_cast<int64_t>(layout_.recoverySize);
  for (int j = 0; j < recovery_->Rows(); ++j) {
    try {
      recoveryFiles_[j]->Close(true);
    } catch (const EOSError& e) {
      Fail(result_, e.what(), recoveryPaths_[j], e.Code());
      return;
    }
    result_.recovery.push_back(TPartInfo{static_cast<uint64_t>(size), recoveryCrcs_[j]});
  }
}

// The paths of the parts and recovery parts a run created, in order.
std::vector<std::string> CreatedPaths(const TSplitRequest& request, int parts, int recovery) {
  const std::string name = ExtractFileName(request.sourcePath);
  std::vector<std::string> paths;
  for (int n = 0; n < parts; ++n) paths.push_back(request.saveFolder + PartName(name, n));
  for (int j = 0; j < recovery; ++j) paths.push_back(request.saveFolder + RecoveryPartName(name, j));
  return paths;
}

// Paths among `older` that are not among `ours` (by name, case ignored): the earlier set's parts
// that this split's files did not take the place of.
std::vector<std::string> NotOurs(const std::vector<std::string>& older,
                                 const std::vector<std::string>& ours) {
  std::vector<std::string> left;
  for (const std::string& path : older)
    if (std::none_of(ours.begin(), ours.end(),
                     [&](const std::string& o) { return SamePathName(o, path); }))
      left.push_back(path);
  return left;
}

// After the last part: the earlier set's surplus removed, then the re-assembler and the checksum
// file written from the CRC-32s the job computed. A failure is recorded in result (what was
// written of these is deleted again: a package without its checksum file is not a finished set).
void FinishSet(const TSplitRequest& request, const std::atomic<bool>& cancel, TJobMeter* meter,
               const std::vector<std::string>& written, TSplitResult& result) {
  if (meter) {
    if (!meter->WaitWhilePaused(cancel)) {
      result.cancelled = true;
      return;
    }
    meter->SetFile(TJobStage::kFinishing, 0, 0);
  } else if (cancel.load(std::memory_order_relaxed)) {
    result.cancelled = true;
    return;
  }
  TRemoval surplus;
  RemoveFiles(NotOurs(request.olderSetParts, written), surplus);
  result.olderRemoved = surplus.removed;
  result.olderNotRemoved = surplus.kept;

  const int partCount = result.PartCount();
  std::string current;
  try {
    if (request.reassembler == TReassembler::kPackage) {
      current = JoinerPackagePath(request.sourcePath, request.saveFolder);
      WriteJoinerPackage(request.sourcePath, request.saveFolder, partCount, LoadJoinerStub(),
                         result.parts, result.recovery);
      result.reassemblerPath = current;
    } else if (request.reassembler == TReassembler::kBatch) {
      current = BatchScriptPath(request.sourcePath, request.saveFolder);
      WriteBatchScript(request.sourcePath, request.saveFolder, partCount);
      result.reassemblerPath = current;
    }
    if (request.checksumFile) {
      current = ChecksumFilePath(request.sourcePath, request.saveFolder);
      std::vector<uint32_t> crcs;
      for (const TPartInfo& part : result.parts) crcs.push_back(part.crc);
      WriteChecksumFile(request.sourcePath, request.saveFolder, request.totalSize, crcs);
      result.checksumPath = current;
    }
  } catch (const EOSError& e) {
    Fail(result, e.what(), current, e.Code());
  } catch (const std::bad_alloc&) {
    Fail(result, "Out of memory", current, ERROR_NOT_ENOUGH_MEMORY);
  } catch (const std::exception& e) {
    Fail(result, e.what(), current, 0);
  }
  if (result.failed && !result.reassemblerPath.empty()) {
    TRemoval again;
    RemoveFiles({result.reassemblerPath}, again);
    result.reassemblerPath.clear();
  }
}

}  // namespace

TSplitResult TSplitJob::Run(TSplitProgress* progress, const std::atomic<bool>& cancel,
                            TJobMeter* meter) const {
  TSplitResult result;
  // An earlier split's re-assembler left beside new parts would rebuild a wrong file if this
  // split fails: it goes first, or nothing is written.
  TRemoval first;
  RemoveFiles(request_.removeFirst, first);
  if (!first.kept.empty()) {
    Fail(result,
         "Cannot delete the old re-assembler \"" + first.kept[0] + "\". " +
             SysErrorMessage(first.firstError),
         first.kept[0], first.firstError);
    return result;
  }
  SplitRun run(request_, progress, cancel, meter, result);
  try {
    run.Run();
  } catch (const std::bad_alloc&) {
    Fail(result, "Out of memory", request_.sourcePath, ERROR_NOT_ENOUGH_MEMORY);
  } catch (const std::exception& e) {
    Fail(result, e.what(), std::string(), 0);
  } catch (...) {
    Fail(result, "Unknown error", std::string(), 0);
  }
  run.CloseFiles();
  const std::vector<std::string> created =
      CreatedPaths(request_, run.PartsCreated(), run.RecoveryCreated());
  if (result.Done()) FinishSet(request_, cancel, meter, created, result);
  if (!result.Done()) {
    // Every file this job created, finished or not (an unfinished one is gone already and
    // counts as removed), then what is left of the earlier set.
    TRemoval ours;
    RemoveFiles(created, ours);
    result.removed = ours.removed;
    result.notRemoved = ours.kept;
    TRemoval older;
    RemoveFiles(NotOurs(NotOurs(request_.olderSetParts,
                                CreatedPaths(request_, run.PartsOpened(), run.RecoveryCreated())),
                        result.olderRemoved),
                older);
    result.olderRemoved.insert(result.olderRemoved.end(), older.removed.begin(),
                               older.removed.end());
    result.olderNotRemoved = older.kept;
    // Only the parts finished in order from the first are left in the list.
    size_t whole = 0;
    while (whole < result.parts.size() && result.parts[whole].size > 0) ++whole;
    result.parts.resize(whole);
  }
  if (meter) meter->SetFile(TJobStage::kEnded, 0, 0);
  return result;
}

int64_t RecoveryWindowBytes(int recoveryParts, int64_t recoverySize) {
  if (recoveryParts <= 0 || recoverySize <= 0) return 0;
  const int64_t even = (recoverySize + 1) & ~int64_t{1};
  return even < kRecoveryWindow ? even : kRecoveryWindow;
}

int64_t RecoveryWorkBytes(const TSplitRequest& request) {
  if (request.recoveryParts <= 0 || request.recoveryParts > kMaxSplitRecoveryParts ||
      request.partSize <= 0 || request.totalSize <= 0 ||
      PartCount(request.totalSize, request.partSize) > 0x7FFFFFFF)
    return 0;
  return static_cast<int64_t>(RecoveryLayout(request).recoverySize) * request.recoveryParts;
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
