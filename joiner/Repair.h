// The repair: parts found missing or damaged (at most as many as the package has recovery parts,
// Checks.h) are rebuilt in the temporary file from the other parts and the recovery parts
// (common/recovery_code.h), and each rebuilt part is checked against its recorded CRC-32. The
// user's files are only read: the damaged parts stay as they are. Part of main.cpp's translation
// unit (included once, after the copy).
#pragma once

namespace {

// Recovery offsets rebuilt at a time: two buffers of this size for each lost part and one for
// reading, whatever the part size (zero-initialised storage, touched only by a repair). Each file
// is read a window at a time: a rebuild reads every other part of the set again, and with
// windows of one copy buffer the reads alone took twice the copy's time.
const DWORD kRepairWindow = 1u << 20;
pkg::u8 g_repairMemory[2 * pkg::kMaxRecoveryCount + 1][kRepairWindow];

// Where the parts lie in the code (common/recovery_code.h, Layout): part p is column
// p % g_columns of round p / g_columns, whose recovery offsets start at round * the part size
// rounded up to even.
pkg::u32 g_columns;
recovery::Code g_code;  // its tables (zero-initialised storage) are built when a part is lost
HANDLE g_recoveryFiles[pkg::kMaxRecoveryCount];
pkg::u32 g_rows[pkg::kMaxRecoveryCount];  // the recovery parts rebuilt from, one per lost part
pkg::u32 g_rowCount;

// Places a file's pointer at offset; false when it cannot be done.
bool Seek(HANDLE file, ULONGLONG offset) {
  LARGE_INTEGER at;
  at.QuadPart = offset;
  return SetFilePointerEx(file, at, NULL, FILE_BEGIN);
}

// Reads exactly size bytes at offset of a recovery part or the temporary file into data.
void ReadRange(HANDLE file, ULONGLONG offset, DWORD size, pkg::u8* data) {
  DWORD error = ReadAt(file, offset, data, size);
  if (error != 0) FailError("Cannot read the parts in", g_folder.text, error);
}

// Bytes of part `part` in the window [offset, offset + size) of its offsets; 0 when the part
// ends before.
__attribute__((noinline)) DWORD InWindow(pkg::u32 part, ULONGLONG offset, DWORD size) {
  ULONGLONG length = RecordedSize(part);
  if (offset >= length) return 0;
  return length - offset < size ? (DWORD)(length - offset) : size;
}

// Chooses the recovery parts to rebuild from: the first ones, one for each lost part, that can
// be opened and whose bytes match their recorded size and CRC-32 (read whole first: a recovery
// part damaged inside would rebuild wrong bytes). One that does not counts as damaged, which
// may make too many.
void ChooseRecoveryParts() {
  for (pkg::u32 row = 0; row < g_recoveryCount && g_rowCount < g_lostCount; ++row) {
    HANDLE file = OpenPart(RecoveryPath(row));
    const wchar_t* path = g_workerPath.text;
    if (file == INVALID_HANDLE_VALUE) {
      CountDamaged(path, g_partCount + row, kMissing);
    } else if (!CopyPart(file, g_recoveryEntries + row * pkg::kRecordEntrySize, path, false)) {
      g_recoveryFiles[g_rowCount] = file;
      g_rows[g_rowCount++] = row;
      continue;
    } else {
      CountDamaged(path, g_partCount + row);
    }
    RefuseIfTooManyDamaged();
  }
}

// Rebuilds the lost parts of one round of the code (all of them but in a split of more than
// recovery::kMaxColumns parts) window by window: the window's syndromes from the same range of
// every other part of the round (read back from the temporary file, where the copy put them)
// and of the recovery parts, solved for the lost parts, written to their places.
// The round's lost parts, their columns, the solver for them, the window's syndromes and
// rebuilt bytes, and the rebuilt parts' CRCs: in zero-initialised storage rather than in the
// frame, which a 32-bit build then reaches with one-byte offsets.
pkg::u32 g_parts[pkg::kMaxRecoveryCount];
pkg::u32 g_partColumns[pkg::kMaxRecoveryCount];
recovery::Solver g_solver;
pkg::u8* g_syndromes[pkg::kMaxRecoveryCount];
pkg::u8* g_rebuilt[pkg::kMaxRecoveryCount];
pkg::u32 g_rebuiltCrc[pkg::kMaxRecoveryCount];

void RebuildRound(pkg::u32 round) {
  pkg::u32* parts = g_parts;
  pkg::u32* crc = g_rebuiltCrc;
  pkg::u8** syndromes = g_syndromes;
  pkg::u8** rebuilt = g_rebuilt;
  recovery::Solver& solver = g_solver;
  pkg::u32 lost = 0;
  ULONGLONG end = 0;  // the round's recovery offsets that its lost parts cover
  for (pkg::u32 k = 0; k < g_lostCount; ++k) {
    pkg::u32 part = g_lost[k];
    if (part / g_columns != round) continue;
    crc[lost] = 0;
    parts[lost] = part;
    g_partColumns[lost++] = part % g_columns;
    if (RecordedSize(part) > end) end = RecordedSize(part);
  }
  if (lost == 0) return;
  end = (end + 1) & ~1ull;  // the last symbol's two bytes
  // The code makes every such system solvable; only a record unlike any a splitter writes
  // could give one that is not.
  if (!solver.Plan(g_code, g_partColumns, g_rows, lost)) FailPackage("its integrity record is damaged");
  for (pkg::u32 b = 0; b < lost; ++b) {
    syndromes[b] = g_repairMemory[b];
    rebuilt[b] = g_repairMemory[pkg::kMaxRecoveryCount + b];
  }
  // Every part but the last is as long as the first, as a split writes them (a record that
  // says otherwise rebuilds parts that do not match it, and is refused).
  ULONGLONG partSize = RecordedSize(0);
  ULONGLONG base = round * ((partSize + 1) & ~1ull);
  pkg::u32 first = round * g_columns;
  pkg::u32 last = g_partCount - first > g_columns ? first + g_columns : g_partCount;
  for (ULONGLONG offset = 0; offset < end; offset += kRepairWindow) {
#ifdef ORVIK_TEST_SEAM
    if (g_repairDelay > 0) Sleep(g_repairDelay);
#endif
    StopIfCancelled();
    DWORD size = end - offset < kRepairWindow ? (DWORD)(end - offset) : kRepairWindow;
    // The syndromes: the recovery parts' bytes, plus the same range of every other part of the
    // round (from the temporary file, where the copy put them) times its coefficients.
    for (pkg::u32 a = 0; a < lost; ++a) {
      ReadRange(g_recoveryFiles[a], base + offset, size, syndromes[a]);
    }
    for (pkg::u32 k = first; k < last; ++k) {
      DWORD length = InWindow(k, offset, size);
      if (IsLost(k) || length == 0) continue;
      pkg::u8* data = g_repairMemory[2 * pkg::kMaxRecoveryCount];
      ReadRange(g_temp, k * partSize + offset, length, data);
      recovery::u16 coef[pkg::kMaxRecoveryCount];
      for (pkg::u32 a = 0; a < lost; ++a) coef[a] = g_code.Coefficient(g_rows[a], k % g_columns);
      g_code.MulAdd(coef, lost, data, length, syndromes);
    }
    solver.Solve(g_code, syndromes, size, rebuilt);
    for (pkg::u32 b = 0; b < lost; ++b) {
      DWORD count = InWindow(parts[b], offset, size);
      crc[b] = g_crc.Update(crc[b], rebuilt[b], count);
      DWORD error = Seek(g_temp, parts[b] * partSize + offset) ? CopyWrite(g_temp, rebuilt[b], count)
                                                                : GetLastError();
      if (error != 0) FailError("Cannot write the temporary file", g_tempName.text, error);
    }
  }
  // Rebuilt from parts and recovery parts that all match the record, a part that does not
  // match it can only come from a record unlike any a splitter writes.
  for (pkg::u32 b = 0; b < lost; ++b) {
    if (crc[b] != pkg::GetLE32(Entry(parts[b]) + 8)) FailPackage("its integrity record is damaged");
  }
}

// Rebuilds every lost part in the temporary file, each round of the code on its own.
void RebuildLostParts() {
  if (g_lostCount == 0) return;
  __atomic_store_n(&g_partAt, kRebuilding, __ATOMIC_RELAXED);
  g_code.Init();
  g_columns = g_partCount < recovery::kMaxColumns ? g_partCount : recovery::kMaxColumns;
  ChooseRecoveryParts();
  for (pkg::u32 round = 0; round <= (g_partCount - 1) / g_columns; ++round) RebuildRound(round);
}

// The final box's text: how many parts were rebuilt, when any was.
const wchar_t* DoneText() {
  if (g_lostCount == 0) return g_texts.done;
  Text(g_message, sizeof g_message / sizeof *g_message)
      .Add(g_texts.done)
      .AddAscii(" ")
      .AddNumber(g_lostCount)
      .AddAscii(" missing or damaged part")
      .AddAscii(g_lostCount == 1 ? " was" : "s were")
      .AddAscii(" rebuilt from the recovery parts:")
      .Add(g_rebuiltLines);
  return g_message;
}

}  // namespace
