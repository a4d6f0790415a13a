#include "splitter/engine/CopyLoop.h"

#include "splitter/engine/FileIO.h"
#include "splitter/engine/Crc32.h"

namespace engine {

// One thread keeps the bytes in one processor's cache; the system's read-ahead and write-behind
// already overlap the disk's work with the loop. 1 MiB buffers split a file about 15 % faster
// than 61,440-byte ones (bench/split.sh, interleaved rounds); 256 KiB and 4 MiB were no faster.
const DWORD kCopyBuffer = DWORD{1} << 20;

namespace {

// Reads size bytes into buffer; a failed read or the end of the file raises ECopyReadError.
void ReadFully(HANDLE from, char* buffer, DWORD size, const std::string& path) {
  for (DWORD got = 0; got < size;) {
    DWORD done = 0;
    if (!ReadFile(from, buffer + got, size - got, &done, nullptr)) {
      const DWORD code = GetLastError();
      throw ECopyReadError(code, "Cannot read file \"" + path + "\". " + SysErrorMessage(code));
    }
    if (done == 0)
      throw ECopyReadError(ERROR_HANDLE_EOF, "Cannot read file \"" + path + "\". " +
                                                 SysErrorMessage(ERROR_HANDLE_EOF));
    got += done;
  }
}

}  // namespace

bool CopyRun(HANDLE from, const std::string& fromPath, HANDLE to, const std::string& toPath,
             int64_t count, char* buffer, uint32_t* crc, const std::atomic<bool>& cancel,
             ICopyObserver* observer, TJobMeter* meter) {
  for (int64_t left = count; left > 0;) {
    if (cancel.load(std::memory_order_relaxed)) return false;
    if (meter && meter->Paused() && !meter->WaitWhilePaused(cancel)) return false;
    const DWORD size = left < kCopyBuffer ? static_cast<DWORD>(left) : kCopyBuffer;
    ReadFully(from, buffer, size, fromPath);
    if (crc) *crc = Crc32Update(*crc, buffer, size);
    if (observer) observer->Copied(buffer, size);
    if (to) CheckedWrite(to, buffer, size, toPath);
    if (meter) meter->Add(size);
    left -= size;
  }
  return true;
}

}  // namespace engine
