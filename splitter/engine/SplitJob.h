// The split job: cuts the source into consecutive parts of one size in the save folder and
// finishes the set there (recovery parts, the re-assembler, the checksum file), on the calling
// thread, without any window. The caller (a worker thread of the window, a test, the benchmark)
// passes a progress receiver, a cancel flag and, to show its progress at the display's pace, a
// meter (JobMeter.h).
//
// The source is opened sharing reads and writes; part n is written to saveFolder + PartName
// (file name of the source, n), created anew or replaced, without sharing. Every part but the
// last holds partSize bytes. The source is read through the engine's one copy loop (CopyLoop.h),
// which the re-assembly job shares.
//
// The source's size and last-write time are read when it is opened and again after the last
// part: a file that another program wrote meanwhile (a download still running, a document being
// saved) would give parts of a file that never existed, so the job fails instead. Every part is
// flushed to the disk before it counts as finished.
//
// With recoveryParts r > 0 the job also writes r recovery parts (common/recovery_code.h) beside
// the parts, named by RecoveryPartName, in the same one pass over the source. The recovery
// offsets are computed a window [kW, (k+1)W) at a time: every part's bytes at those offsets are
// copied from the source (and added to the window on the way), then the window is written to the
// recovery parts. Each source byte is read once and written once. The windows take r * W bytes
// of memory (RecoveryWindowBytes). Parts no longer than W are copied whole, one after the other,
// the source read strictly in sequence, as without recovery parts; longer parts are written in
// runs of W bytes, window after window, the source read in runs of W bytes (and a part opened
// again for its next run must still hold exactly what the job wrote). Each recovery part is
// flushed to the disk before it counts as finished.
//
// The set is finished by the job too, in this order: the re-assemblers of an earlier split that
// the request names are removed before the first part (one that cannot be removed fails the job
// with nothing written); after the last part and recovery part, the parts of the earlier set that
// this one does not overwrite are removed, then the re-assembler (joiner package or batch script)
// and the checksum file are written, each flushed to the disk.
//
// The job ends in one of three ways, told by its result:
//  - done: every file of the set written;
//  - failed (a file cannot be created or written, the source cannot be opened or read, the
//    source changed): the job stops there;
//  - cancelled (the flag was set): the job stops before its next buffer or file.
// When it is not done, every file it wrote is deleted again, and so is what is left of the
// earlier set whose re-assembler it removed (its parts no longer fit together), so that no set
// of parts is left that looks whole but is not. All removals go through one remover (Remove.h).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "splitter/engine/IntegrityRecord.h"
#include "splitter/engine/JobMeter.h"

// The re-assembler a split writes beside its parts.
enum class TReassembler { kNone, kPackage, kBatch };

// Paths are UTF-8; they may be longer than MAX_PATH.
struct TSplitRequest {
  std::string sourcePath;  // the file to split
  std::string saveFolder;  // ends in "\"
  int64_t partSize = 0;    // bytes per part; > 0 (parts of 2^31 bytes and more are carried)
  int64_t totalSize = 0;   // bytes to split (the file's size when it was checked)
  int recoveryParts = 0;   // recovery parts to write: 0 (none) to kMaxSplitRecoveryParts
  // Bytes of recovery offsets computed at a time; 0: the default (RecoveryWindowBytes). Tests
  // set a small even value to go through several windows with small files.
  int64_t recoveryWindow = 0;
  // The set's other files: the re-assembler (none: the parts alone, as tests and benchmarks of
  // the copy ask) and the checksum file name.sfv.
  TReassembler reassembler = TReassembler::kNone;
  bool checksumFile = false;
  // Files of an earlier split of this file, full paths: its re-assemblers (and checksum file),
  // removed before the first part; its parts, removed when this split no longer overwrites them
  // (surplus after a split into fewer parts, and all that are left after one that does not
  // finish). The source is never among them.
  std::vector<std::string> removeFirst = {};
  std::vector<std::string> olderSetParts = {};
};

const int kMaxSplitRecoveryParts = 4;
// Recovery offsets computed at a time at most: parts longer than this are written, and the
// source read, in runs of this length, long enough for a disk's seeks between them to cost
// little. The windows of 4 recovery parts take 64 MiB, whatever the part size.
const int64_t kRecoveryWindow = int64_t{16} << 20;

// The window the job computes recovery offsets in for r recovery parts of recoverySize bytes:
// recoverySize (even), at most kRecoveryWindow.
int64_t RecoveryWindowBytes(int recoveryParts, int64_t recoverySize);

// The bytes of recovery parts a split by this request writes (0 with r = 0), the recovery work
// that TSplitProgress::RecoveryDone counts.
int64_t RecoveryWorkBytes(const TSplitRequest& request);

// A part that was written whole: its length and the CRC-32 (common/crc32.h) of its bytes as
// they were written. The same type goes into the joiner package's record.
using TPartInfo = PartCheck;

// A file's size and last-write time (FILETIME as a 64-bit count), as a change detector.
struct TFileStamp {
  int64_t size = -1;
  uint64_t lastWrite = 0;
  bool operator==(const TFileStamp& o) const { return size == o.size && lastWrite == o.lastWrite; }
  bool operator!=(const TFileStamp& o) const { return !(*this == o); }
};

// The stamp of an open file, or of the file at path (opened sharing everything); false when it
// cannot be read.
bool ReadFileStamp(HANDLE file, TFileStamp& stamp);
bool ReadFileStamp(const std::string& path, TFileStamp& stamp);

// The failure text of a source that changed while it was split.
std::string SourceChangedText(const std::string& sourcePath);

struct TSplitResult {
  std::vector<TPartInfo> parts;  // the parts finished, in order (deleted again when not done)
  // The recovery parts finished, ".rec1" first (deleted again when not done); all r or none.
  std::vector<TPartInfo> recovery;
  bool failed = false;
  bool cancelled = false;
  bool sourceChanged = false;  // failed because the source changed while it was split
  TFileStamp sourceStamp;      // the source's stamp when the job opened it
  // When not done: the parts and recovery parts deleted again, and those that could not be
  // (full paths).
  std::vector<std::string> removed;
  std::vector<std::string> notRemoved;
  // What failed: e.g. Cannot create file "C:\parts\movie.001". Access denied
  std::string errorText;
  std::string failedPath;  // the part or the source that failed (may be empty)
  DWORD errorCode = 0;     // the system's error code (0 when not a system error)
  // When done: the re-assembler and the checksum file written (full paths; empty when none).
  std::string reassemblerPath;
  std::string checksumPath;
  // Parts of the earlier set removed (its surplus when done, all that were left when not), and
  // those that could not be.
  std::vector<std::string> olderRemoved;
  std::vector<std::string> olderNotRemoved;

  int PartCount() const { return static_cast<int>(parts.size()); }
  bool Done() const { return !failed && !cancelled; }
};

// Told after every run of a part copied (a whole part, unless parts are longer than the recovery
// window), on the job's thread.
class TSplitProgress {
 public:
  virtual ~TSplitProgress() = default;
  // partsWritten parts are finished; bytesLeft bytes of the file are not yet copied to a part.
  virtual void PartDone(int partsWritten, int64_t bytesLeft) = 0;
  // With recovery parts: bytesDone of RecoveryWorkBytes(request) are written. Told after every
  // window.
  virtual void RecoveryDone(int64_t bytesDone) { (void)bytesDone; }
};

class TSplitJob {
 public:
  explicit TSplitJob(const TSplitRequest& request) : request_(request) {}

  const TSplitRequest& Request() const { return request_; }

  // Runs the split on the calling thread and returns how it ended. progress may be null. The
  // flag is read before every buffer is written; setting it from another thread cancels.
  // meter, when given, counts the work (the file's bytes, then the recovery parts' bytes, as
  // totalSize + RecoveryWorkBytes) and names the file being written; a pause set on it holds the job before its
  // next buffer or file.
  TSplitResult Run(TSplitProgress* progress, const std::atomic<bool>& cancel,
                   TJobMeter* meter = nullptr) const;

 private:
  TSplitRequest request_;
};
