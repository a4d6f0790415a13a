// The joiner's copy of the parts into the temporary file, and its test seam. Part of main.cpp's
// translation unit (included once, after the checks).
#pragma once

namespace {

// Test seam. Only the test build (ORVIK_TEST_SEAM) has it: ORVIK_FAIL_WRITE=k or
// ORVIK_FAIL_READ=k makes the k-th write or read of the copy fail as a full disk or a bad
// sector would (a failed read reports 0 bytes, as ReadFile does), and ORVIK_FAIL_FLUSH=1 the
// flush of the finished file as a disk that reports a lost write only then, which cannot be
// provoked for real in the tests; ORVIK_READ_DELAY=ms makes every read take that long, and
// ORVIK_REPAIR_DELAY=ms every window of a repair (Repair.h), so that a small join or repair
// lasts long enough to be closed. ORVIK_READ_ONLY_FOLDER=1 refuses the temporary file in the
// parts' folder as a read-only medium does (Checks.h), where the tests run as a user who may
// write everywhere.

#ifdef ORVIK_TEST_SEAM
LONG g_writesLeft = -1;
LONG g_readsLeft = -1;
LONG g_readDelay = -1;
LONG g_repairDelay = -1;
LONG g_flushesLeft = -1;

LONG SeamCount(const wchar_t* variable) {
  wchar_t value[16];
  DWORD n = GetEnvironmentVariableW(variable, value, 16);
  if (n == 0 || n >= 16) return -1;
  LONG k = 0;
  for (DWORD i = 0; i < n; ++i) k = k * 10 + (value[i] - '0');
  return k;
}

bool SeamFails(LONG* left, DWORD code) {
  if (*left < 0 || --*left != 0) return false;
  SetLastError(code);
  return true;
}
#endif

// 0, or why the write failed (a short write means a full disk).
DWORD CopyWrite(HANDLE file, const void* data, DWORD size) {
#ifdef ORVIK_TEST_SEAM
  if (SeamFails(&g_writesLeft, ERROR_DISK_FULL)) return ERROR_DISK_FULL;
#endif
  DWORD written = 0;
  if (!WriteFile(file, data, size, &written, NULL)) return GetLastError();
  return written == size ? 0 : ERROR_DISK_FULL;
}

// 0, or why the file's data could not be put on the disk.
DWORD Flush(HANDLE file) {
#ifdef ORVIK_TEST_SEAM
  if (SeamFails(&g_flushesLeft, ERROR_IO_DEVICE)) return ERROR_IO_DEVICE;
#endif
  return FlushFileBuffers(file) ? 0 : GetLastError();
}

BOOL CopyRead(HANDLE file, void* data, DWORD size, DWORD* got) {
#ifdef ORVIK_TEST_SEAM
  if (g_readDelay > 0) Sleep(g_readDelay);
  if (SeamFails(&g_readsLeft, ERROR_CRC)) {
    *got = 0;
    return FALSE;
  }
#endif
  return ReadFile(file, data, size, got, NULL);
}

// The copy: the worker reads each part in list order into one buffer, adds the buffer to the
// part's CRC and writes it to the temporary file, buffer by buffer, on its one thread. The bytes
// stay in one processor's cache; the system's read-ahead (sequential scan) and write-behind
// already overlap the disk's work with this loop.

pkg::u8 g_buffer[pkg::kCopyBufferSize];

// Reads an opened part (or recovery part) at path to its end and, when `write` is set, copies it
// into the temporary file; true when its length or CRC differs from its record entry (none
// without a record). Once more parts were found damaged than the recovery parts can replace
// nothing more is written, but the parts are still read and checked. The window's close is seen
// between two buffers.
bool CopyPart(HANDLE part, const pkg::u8* entry, const wchar_t* path, bool write) {
  pkg::u32 crc = 0;
  ULONGLONG length = 0;
  for (;;) {
    StopIfCancelled();
    DWORD got = 0;
    if (!CopyRead(part, g_buffer, sizeof g_buffer, &got)) FailLastError("Cannot read the part", path);
    if (got == 0) break;
    crc = g_crc.Update(crc, g_buffer, got);
    length += got;
    __atomic_store_n(&g_bytesRead, g_bytesRead + got, __ATOMIC_RELAXED);
    DWORD error = write && (pkg::u32)g_damaged <= g_recoveryCount
                      ? CopyWrite(g_temp, g_buffer, got)
                      : 0;
    if (error != 0) FailError("Cannot write the temporary file", g_tempName.text, error);
  }
  if (entry == NULL) return false;
  pkg::RecordEntry recorded = pkg::DecodeRecordEntry(entry);
  return length != recorded.size || crc != recorded.crc;
}

// Leaves a lost part's place in the temporary file to the repair.
void SkipLostPart(pkg::u32 part) {
  LARGE_INTEGER skip;
  skip.QuadPart = RecordedSize(part);
  SetFilePointerEx(g_temp, skip, NULL, FILE_CURRENT);
}

// Copies every part into the temporary file. The damaged ones are all named in one message
// once every part has been checked. The parts the check did not keep open are opened here. A
// part already known to be lost (missing, or of another size) leaves its place in the file to
// the repair.
void CopyParts() {
  const wchar_t* name = FirstPart();
  for (pkg::u32 i = 0; i < g_partCount; ++i, name = NextName(name)) {
    __atomic_store_n(&g_partAt, (LONG)i + 1, __ATOMIC_RELAXED);
    if (IsLost(i)) {
      SkipLostPart(i);
    } else {
      const wchar_t* system = JoinPath(&g_workerPath, g_folder.text, name);
      const wchar_t* path = g_workerPath.text;
      HANDLE part = i < kHeldParts ? g_heldParts[i] : OpenPart(system);
      if (part == INVALID_HANDLE_VALUE) {
        // Held by another program since the check: lost, as at the check.
        if (g_recoveryCount == 0) FailLastError("Cannot open the part", path);
        CountDamaged(path, i, kMissing);
        RefuseIfTooManyDamaged();
      }
      if (IsLost(i)) {
        SkipLostPart(i);
      } else {
        if (GetFileType(part) != FILE_TYPE_DISK) {
          FailWith("The part \"%s\" is not a file on a disk.", path);
        }
        bool damaged = CopyPart(part, g_entries != NULL ? Entry(i) : NULL, path, true);
        CloseHandle(part);
        if (damaged) CountDamaged(path, i);
      }
    }
    __atomic_store_n(&g_partsDone, i + 1, __ATOMIC_RELAXED);
  }
  RefuseIfTooManyDamaged();
}

}  // namespace
