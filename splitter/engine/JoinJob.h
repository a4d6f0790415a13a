// The re-assembly job: joins the parts of a set, in order, into the original file in their
// folder, on the calling thread, through the split job's copy loop (CopyLoop.h). Every part is
// checked as it is copied: its length and CRC-32 against what the set's package or checksum file
// says of it, where it says something. The parts go into a new temporary file beside them; only
// when every part was whole (and the result as long as the original) is it moved over the
// target's name, and the package's time stamp and attributes are given to it. On any failure,
// and on a cancel, the temporary file is deleted and nothing else has been touched.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "splitter/engine/SplitJob.h"

// One part: its bare name and what is known of it.
struct TJoinPart {
  std::string name;
  int64_t size = -1;  // its length; -1: not known
  bool hasCrc = false;
  uint32_t crc = 0;
};

struct TJoinRequest {
  std::string folder;      // the parts' folder, where the target is written; ends in "\"
  std::string targetName;  // bare
  std::vector<TJoinPart> parts;
  int64_t originalSize = -1;               // -1: not known
  int32_t dosDate = -1;                    // -1: not restored
  uint64_t utcTime = 0;                    // FILETIME ticks, restored before dosDate; 0: none
  uint32_t attributes = 0xFFFFFFFFu;       // all bits: not restored
};

struct TJoinResult {
  bool failed = false;
  bool cancelled = false;
  std::string errorText;             // what failed (empty when done or cancelled)
  std::vector<std::string> damaged;  // parts (bare names) whose length or CRC-32 differ
  bool Done() const { return !failed && !cancelled; }
};

// The bytes of the parts as they are on disk; -1 when a part cannot be found.
int64_t PartsTotal(const TJoinRequest& request);

class TJoinJob {
 public:
  explicit TJoinJob(const TJoinRequest& request) : request_(request) {}
  const TJoinRequest& Request() const { return request_; }
  // Runs the join; progress (may be null) is told after every part, with the bytes not yet
  // copied. The flag is read before every buffer. meter, when given, counts the bytes copied
  // and names the part being copied; a pause set on it holds the job before its next buffer.
  TJoinResult Run(TSplitProgress* progress, const std::atomic<bool>& cancel,
                  TJobMeter* meter = nullptr) const;

 private:
  TJoinRequest request_;
};
