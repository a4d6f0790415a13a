#include "splitter/engine/JoinJob.h"

#include <memory>
#include <new>

#include "splitter/base/Errors.h"
#include "splitter/base/FileSystem.h"
#include "splitter/base/Handles.h"
#include "splitter/base/Text.h"
#include "splitter/engine/CopyLoop.h"
#include "splitter/engine/FileIO.h"

namespace {

// Marks a file opened with DELETE access for deletion when its last handle closes, or takes
// that back. (Not FILE_FLAG_DELETE_ON_CLOSE: a disposition set by that flag cannot be taken
// back on Windows before 10.)
void SetDisposition(HANDLE file, BOOL deleteFile) {
  FILE_DISPOSITION_INFO disposition = {static_cast<BOOLEAN>(deleteFile)};
  SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// A new temporary file beside the target, created only where no file has its name.
HANDLE CreateTemporary(const std::string& folder, std::string& path) {
  for (unsigned n = 0; n < 0x10000; ++n) {
    path = folder + "velkan" + std::to_string(n) + ".tmp";
    HANDLE h = CreateFileW(WinPath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      // Deleted by the system when its handle closes, however the process ends; MoveOver takes
      // that back just before the rename.
      SetDisposition(h, TRUE);
      return h;
    }
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS)
      RaiseOSError(code, "Cannot create the temporary file \"" + path + "\"");
  }
  RaiseOSError(ERROR_FILE_EXISTS, "Cannot create a temporary file in \"" + folder + "\"");
}

// The temporary file: deleted on every way out unless it was moved over the target.
class Temporary {
 public:
  explicit Temporary(const std::string& folder) : file_(CreateTemporary(folder, path_)) {}
  ~Temporary() {
    if (kept_) return;
    file_.Close();
    DeleteFileW(WinPath(path_).c_str());
  }
  HANDLE Get() const { return file_.Get(); }
  const std::string& Path() const { return path_; }
  // Flushed and closed, then moved over target.
  void MoveOver(const std::string& target) {
    if (!FlushFileBuffers(file_.Get()))
      RaiseOSError(GetLastError(), "Cannot write the temporary file \"" + path_ + "\"");
    SetDisposition(file_.Get(), FALSE);
    if (!file_.CloseChecked())
      RaiseOSError(GetLastError(), "Cannot write the temporary file \"" + path_ + "\"");
    if (!MoveFileExW(WinPath(path_).c_str(), WinPath(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      engine::RaiseFileError(GetLastError(), "Cannot create the file", target);
    kept_ = true;
  }

 private:
  std::string path_;
  FileHandle file_;
  bool kept_ = false;
};

void Restore(const TJoinRequest& request, const std::string& target) {
  // The record's UTC time when it has one; the DOS date is local time of the splitting machine.
  FILETIME local, utc;
  utc.dwLowDateTime = static_cast<DWORD>(request.utcTime);
  utc.dwHighDateTime = static_cast<DWORD>(request.utcTime >> 32);
  if (request.utcTime != 0 ||
      (request.dosDate != -1 &&
       DosDateTimeToFileTime(HIWORD(request.dosDate), LOWORD(request.dosDate), &local) &&
       LocalFileTimeToFileTime(&local, &utc))) {
    FileHandle f(CreateFileW(WinPath(target).c_str(), FILE_WRITE_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr));
    if (f.Valid()) SetFileTime(f.Get(), nullptr, nullptr, &utc);
  }
  if (request.attributes != 0xFFFFFFFFu)
    SetFileAttributesW(WinPath(target).c_str(), request.attributes);
}

void RunJoin(const TJoinRequest& request, TSplitProgress* progress,
             const std::atomic<bool>& cancel, TJobMeter* meter, TJoinResult& result) {
  const int64_t total = PartsTotal(request);
  if (total < 0) {
    for (const TJoinPart& part : request.parts)
      if (FileSizeOf(request.folder + part.name) < 0)
        throw EVelkanError("The part \"" + request.folder + part.name + "\" is missing");
  }
  // Parts of unknown lengths that cannot add up to the original: found before anything is
  // copied. (Parts of known lengths are named one by one as they are copied.)
  bool lengthsKnown = false;
  for (const TJoinPart& part : request.parts) lengthsKnown = lengthsKnown || part.size >= 0;
  if (!lengthsKnown && request.originalSize >= 0 && total != request.originalSize)
    throw EVelkanError("The parts hold " + std::to_string(total) + " bytes instead of the " +
                       std::to_string(request.originalSize) + " of the original");
  const std::string target = request.folder + request.targetName;
  Temporary temp(request.folder);
  std::unique_ptr<char[]> buffer(new char[engine::kCopyBuffer]);
  int64_t left = total;
  int done = 0;
  if (meter) meter->Begin(total);
  for (const TJoinPart& part : request.parts) {
    const std::string path = request.folder + part.name;
    if (meter) {
      if (!meter->WaitWhilePaused(cancel)) {
        result.cancelled = true;
        return;
      }
      meter->SetFile(TJobStage::kPart, done, static_cast<int>(request.parts.size()));
    }
    FileHandle file(engine::OpenForReading(path));
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size)) RaiseLastOSError("Cannot read file \"" + path + "\"");
    uint32_t crc = 0;
    // Once a part is damaged nothing more is written; the others are still read and checked,
    // so that all damaged parts are named at once.
    const HANDLE to = result.damaged.empty() ? temp.Get() : nullptr;
    if (!engine::CopyRun(file.Get(), path, to, temp.Path(), size.QuadPart, buffer.get(), &crc,
                         cancel, nullptr, meter)) {
      result.cancelled = true;
      return;
    }
    if ((part.size >= 0 && part.size != size.QuadPart) || (part.hasCrc && part.crc != crc))
      result.damaged.push_back(part.name);
    left -= size.QuadPart;
    if (progress) progress->PartDone(++done, left);
  }
  if (!result.damaged.empty()) {
    result.failed = true;
    result.errorText = result.damaged.size() == 1 ? "This part is damaged; copy it again: "
                                                  : "These parts are damaged; copy them again: ";
    for (size_t i = 0; i < result.damaged.size(); ++i)
      result.errorText += (i ? ", " : "") + result.damaged[i];
    return;
  }
  if (request.originalSize >= 0 && total != request.originalSize)
    throw EVelkanError("The parts hold " + std::to_string(total) + " bytes instead of the " +
                       std::to_string(request.originalSize) + " of the original");
  if (cancel.load(std::memory_order_relaxed) || (meter && !meter->WaitWhilePaused(cancel))) {
    result.cancelled = true;
    return;
  }
  if (meter) meter->SetFile(TJobStage::kFinishing, 0, 0);
  temp.MoveOver(target);
  Restore(request, target);
}

}  // namespace

int64_t PartsTotal(const TJoinRequest& request) {
  int64_t total = 0;
  for (const TJoinPart& part : request.parts) {
    const int64_t size = FileSizeOf(request.folder + part.name);
    if (size < 0) return -1;
    total += size;
  }
  return total;
}

TJoinResult TJoinJob::Run(TSplitProgress* progress, const std::atomic<bool>& cancel,
                          TJobMeter* meter) const {
  TJoinResult result;
  try {
    RunJoin(request_, progress, cancel, meter, result);
  } catch (const std::bad_alloc&) {
    result.failed = true;
    result.errorText = "Out of memory";
  } catch (const std::exception& e) {
    result.failed = true;
    result.errorText = e.what();
  } catch (...) {
    result.failed = true;
    result.errorText = "Unknown error";
  }
  if (meter) meter->SetFile(TJobStage::kEnded, 0, 0);
  return result;
}
