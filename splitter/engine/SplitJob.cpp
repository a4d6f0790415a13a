#include "splitter/engine/SplitJob.h"

#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "package_format.h"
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
        if (!engine::CopyRun(source.Get(), request.sourcePath, part.Get(), partPath, chunk,
                             buffer.get(), &crc, cancel)) {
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
  }
}

// Deletes the parts a job that did not finish wrote, recording what went and what stayed.
void RemoveWrittenParts(const TSplitRequest& request, TSplitResult& result) {
  const std::string name = ExtractFileName(request.sourcePath);
  for (size_t n = 0; n < result.parts.size(); ++n) {
    const std::string path = request.saveFolder + PartName(name, static_cast<int>(n));
    if (DeleteFileW(WinPath(path).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND)
      result.removed.push_back(path);
    else
      result.notRemoved.push_back(path);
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
  if (!result.Done()) RemoveWrittenParts(request_, result);
  return result;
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
