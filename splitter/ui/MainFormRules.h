// Pure rules of the main window: the shortened path shown in the boxes, the save folder that a
// folder choice gives, the progress position, the welcome rule, and the split's checks and plan
// (over a probe of the file system). No Windows headers: built and tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text shown in the save-folder box when the parts go beside the file to split.
extern const char* const kSameFolderText;

// A text longer than 49 characters is shown as its first 22 characters, " ... " and its last 23;
// shorter texts are shown whole. The text is UTF-8 and a character is whole (a Greek letter, an
// emoji), never cut inside. Display only: decisions use the full values.
std::string ShortenPath(const std::string& text);

// The save folder for a name returned by the folder chooser: the folder of that name (ending in
// "\"), or kSameFolderText when it is the folder of the source path (exact comparison).
std::string SaveFolderFromChoice(const std::string& returnedName, const std::string& sourcePath);

// The folder as the split uses it: ends in "\" (appended when missing; empty stays empty).
std::string IncludeTrailingDelimiter(const std::string& folder);

// What a split that did not finish (it failed, was stopped, or its source changed) removed
// again, and what it could not remove; full paths.
struct TSplitCleanup {
  std::vector<std::string> written;    // this split's parts
  std::vector<std::string> olderSet;   // parts left of the older set of this file it replaced
  std::vector<std::string> notRemoved;
};

// The message after a split that did not finish: what happened (the failure's text, or empty
// when the user stopped it), then what was removed, naming the first files of each kind:
//   The split failed: Cannot create file "C:\d\a.001". Access denied.
//   Removed: the part it had written (a.000) and 2 parts left of the older set of this file
//   (a.002, a.003). No re-assembler was written !!
std::string SplitEndedMessage(const std::string& failure, const TSplitCleanup& cleanup);

// Bare names of paths: the first five, then "and N more".
std::string NameList(const std::vector<std::string>& paths);

// The message refusing a path that cannot be taken exactly (it is not UTF-8: it came from a
// UTF-16 name holding an unpaired surrogate, see NarrowName). The characters without a form
// show as U+FFFD.
std::string InexactNameMessage(const std::string& path);

// A DOS date and time (date in the high 16 bits) as "2025-03-01 14:22"; empty for -1.
std::string DosDateText(int32_t dosDate);

// Progress bar position 0..100 after a part: the whole percent of the bytes written so far.
int ProgressPosition(int64_t totalBytes, int64_t bytesLeft);

// Whether the welcome panel stays shown at start: not when the stored version equals the running
// one (trimmed), nor after a confirmed donation.
bool WelcomePanelShown(const std::string& trimmedVersion, const std::string& storedVersion,
                       bool donated);

// The custom-size box's key filter: digits, backspace (8) and 12 pass, and one decimal
// separator ("." or the user's `separator`) when `rest` (the box's text without the selection
// the key replaces) has none yet; everything else is refused (the window gives the system's
// feedback). key is a UTF-16 unit: a character beyond ASCII never passes as the digit its low
// byte would be.
bool CustomSizeKeyPasses(wchar_t key, const std::string& rest = std::string(),
                         char separator = '.');

// The part-count box's key filter: digits, backspace (8) and 12.
bool PartCountKeyPasses(wchar_t key);

// ---- The "!" menu's sizes of today's media and limits, in bytes ----
struct TFixedBytes {
  const char* caption;  // the menu entry
  int64_t bytes;
};
// CD, FAT32, DVD, DVD DL, BD, mail (in that order), each with the source of its figure.
extern const TFixedBytes kFixedBytes[6];

// ---- N equal parts ----

// The most parts a joiner package can list for a file named fileName (its part list is at most
// pkg::kMaxListLength bytes), and at most INT_MAX (the part-name rule's numbers).
int64_t MaxPartsInPackage(const std::string& fileName);

// Why `parts` equal parts of a file of `total` bytes cannot be had (empty when they can):
// fewer than two parts, more parts than bytes, more than maxParts, or a count no part size
// gives, with the nearest counts that one does.
std::string EqualPartsRefusal(int64_t total, int64_t parts, int64_t maxParts);

// ---- The split: its checks and what it will touch ----

// An existing re-assembler as an earlier split's output.
struct TEarlierOutput {
  // The part names (bare) it lists when Velkan wrote it for a file of the source's name; empty
  // when it is anything else (the user's file).
  std::vector<std::string> parts;
  // Written for this very file: a package whose integrity record names the source's size and
  // last-write time; a script whose parts add up to the source's size and are not older than it.
  // Otherwise the set is of another file of the same name (an earlier version, say): the user's.
  bool ofThisFile = false;
  // What the set is of, for the question: the original's size and DOS date (-1: unknown).
  int64_t originalSize = -1;
  int32_t dosDate = -1;
  // The recovery parts (bare names) a package's record counts: files of the same set.
  std::vector<std::string> recoveryParts;
};

// File-system questions that the split's checks and plan ask. The window answers them through
// the system (MainFormSystem.h); tests answer them from a table.
class ISplitProbe {
 public:
  virtual ~ISplitProbe() = default;
  // Whether a folder exists at path (with or without a trailing "\").
  virtual bool DirectoryExists(const std::string& path) = 0;
  // Whether a file (not a folder) exists at path.
  virtual bool FileExists(const std::string& path) = 0;
  // Whether two paths name the same file.
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  // Whether the batch line for fileName in partCount parts can be written; when not, warning
  // holds the text to show.
  virtual bool BatchLineFits(const std::string& fileName, int partCount, std::string& warning) = 0;
  // What the joiner package or batch script at path is: an earlier output of Velkan for a
  // file of the source's name (its parts listed), and whether for this very file.
  virtual TEarlierOutput EarlierPackage(const std::string& path, const std::string& sourcePath) = 0;
  virtual TEarlierOutput EarlierBatchScript(const std::string& path,
                                            const std::string& sourcePath) = 0;
  // The same for a checksum file (name.sfv): Velkan's own for a file of the source's name, and
  // whether it names this very file's size and last-write time.
  virtual TEarlierOutput EarlierChecksumFile(const std::string& path,
                                             const std::string& sourcePath) {
    (void)path;
    (void)sourcePath;
    return {};
  }
  // The longest file name (in UTF-16 units) the file system of folder takes.
  virtual int MaxNameLength(const std::string& folder) = 0;
};

// What "Split file ..." starts from.
struct TSplitInputs {
  std::string sourcePath;
  int64_t fileSize = -1;     // the source's size as read at the click; -1: no such file
  bool sameFolder = false;   // the save-folder box shows kSameFolderText
  std::string saveFolder;    // the save folder value
  long double partSize = 0;  // the size model's part size (display unit)
  long long partCount = 0;   // the number in the part-count box
  bool batch = false;        // re-assembly by batch script
};

// The checks' answer. kGo: split; kMessage: show text in a plain message box and stop;
// kWarning: show text in the typed warning dialog (Cancel only) and stop.
struct TSplitCheck {
  enum Outcome { kGo, kMessage, kWarning } outcome = kGo;
  std::string text;
  // The save folder value afterwards: the source's folder when the box shows the same-folder
  // text and the file exists.
  std::string saveFolder;
};

// The checks before a split, in this order, the first failing one answering:
//   no file at the source ("File does not exists !!"); the same-folder text becomes the
//   source's folder; no such folder ("Save folder does not exists !!"); part size <= 0
//   ("Choose a size to split !!"); count <= 1 ("No parts to split to !!"); count beyond a
//   32-bit count; with the batch method, a script that would replace the source, then a line
//   that cannot be written (its warning).
TSplitCheck CheckSplit(const TSplitInputs& in, ISplitProbe& probe);

// Every name a split writes or removes, as full paths in the save folder.
struct TSplitTargets {
  std::vector<std::string> parts;  // part 0 .. N-1
  std::vector<std::string> recoveryParts;  // .rec1 .. .rec<r>
  std::string reassembler;         // the chosen method's: name_.exe or name.bat
  std::string otherReassembler;    // the other method's, an earlier split's left-over
  std::string checksumFile;        // name.sfv (written only when asked for)
};
TSplitTargets SplitTargets(const std::string& sourcePath, const std::string& saveFolder,
                           int partCount, bool batch, int recoveryParts = 0);

// The recovery parts a split writes for the preference r: none with the batch method (only the
// joiner package uses them; a script would leave them beside the parts for nothing).
int RecoveryPartsWritten(int preference, bool batch);

// The count of files in the part-count box: the parts, and the recovery parts after a plus
// ("12 + 1") when there are parts and recovery parts. partsText is the size model's count.
std::string PartCountText(const std::string& partsText, int recoveryParts);

// The sentence that follows a refused re-assembly (parts missing or damaged) of a set whose
// joiner package records recovery parts (recorded: their bare names, ".rec1" first): the package
// rebuilds up to as many missing or damaged parts as there are recovery parts in the folder
// (present, as named in recorded) when it is started there, as in
//   The joiner package "movie_.exe" can rebuild up to 2 missing or damaged parts from the
//   recovery parts (movie.rec1, movie.rec2): start it in the parts' folder.
// With none of them in the folder it says they must be copied there first. Empty when the
// package records none.
std::string RepairHint(const std::string& packageName, const std::vector<std::string>& recorded,
                       const std::vector<std::string>& present);

// Asked before a batch split when recovery parts are chosen (Yes splits without them).
extern const char* const kBatchRecoveryQuestion;

// What a split that passed its checks will do to existing files.
struct TSplitPlan {
  TSplitTargets targets;
  // Non-empty: the split is refused with this message (the source is one of its own outputs).
  std::string refusal;
  // Re-assemblers that an earlier split of this file wrote: removed before the job, so that none
  // is left beside parts it does not describe.
  std::vector<std::string> removeFirst;
  // The parts those re-assemblers list that exist (never the source): once their re-assembler
  // is gone they are Velkan's to remove, those the new set does not overwrite after a split
  // into fewer parts, all that are left after a split that does not finish.
  std::vector<std::string> olderSetParts;
  // Sets of another file of the source's name whose files the split would replace: what they
  // are of, for the question.
  std::vector<TEarlierOutput> otherSets;
  // Existing files under the split's names that Velkan did not write for this file: replaced
  // only after the user says yes. Parts first, in order, then the recovery parts, then the
  // re-assembler.
  std::vector<std::string> usersFiles;
};

// Plans a split of sourcePath into partCount parts in saveFolder (ending in "\"). Every name
// the split writes is checked first: a name the file system cannot take (too long, reserved for
// a device, characters it refuses) or held by a folder refuses the split, naming the file and
// the reason. Files listed by a recognised earlier re-assembler of this file (its parts, and the
// recovery parts a package counts) are replaced silently; another method's re-assembler that is
// not recognised is left alone; the source itself is never touched. recoveryParts: the recovery
// parts the split writes (RecoveryPartsWritten), named and checked like the parts.
// With `checksum` the split also writes the checksum file name.sfv: an existing one is replaced
// silently when it is Velkan's own for this very file (its comment names this file's size and
// last-write time, and the rest is exactly what Velkan writes), and counts among the user's
// files otherwise. Without `checksum` an own one of this file still goes (it would describe
// parts that are no longer there) and any other is left alone.
TSplitPlan PlanSplit(const std::string& sourcePath, const std::string& saveFolder, int partCount,
                     bool batch, ISplitProbe& probe, bool checksum = false,
                     int recoveryParts = 0);

// The question before replacing the user's files, naming the first five (bare names) and how
// many more, and what a set of another file of the same name among them is of:
//   These files are already in the save folder and will be replaced: a.001, a.002. Replace them ?
//   ... a.000, a.001, a_.exe. Among them is the split of another file named a.avi (1,234 bytes,
//   dated 2025-03-01 14:22), not of this one. Replace them ?
std::string ReplaceQuestion(const std::vector<std::string>& paths,
                            const std::vector<TEarlierOutput>& otherSets = {},
                            const std::string& sourceName = std::string());

// Paths among `older` whose names (ASCII case aside) are not among `kept`.
std::vector<std::string> NotAmong(const std::vector<std::string>& older,
                                  const std::vector<std::string>& kept);

// A folder as it enters from the settings file, the folder chooser or a drop: the same-folder
// text and an empty value stay as they are, any other folder ends in "\".
std::string NormalizeSaveFolder(const std::string& folder);

// ---- A job in view: its line, the summary after a split, the free-space check ----

// A byte count in readable units, as the window names sizes: "512 bytes", "12.3 Kb",
// "230 Mb", "4.00 Gb" (three significant figures from Kb on; 1 Kb = 1,024 bytes).
std::string ReadableSize(int64_t bytes);

// A duration in whole seconds as "45 s", "2 min 05 s", "1 h 07 min".
std::string DurationText(int64_t seconds);

// What the window's line says while a job runs.
struct TJobView {
  int64_t workTotal = 0;  // bytes of the whole job
  int64_t workDone = 0;
  bool recovery = false;  // writing a recovery part (else a part, or the rebuilt file)
  bool finishing = false; // writing the re-assembler and checksum file, or putting the file in place
  int file = 0;           // the part or recovery part being written, from 0
  int files = 0;          // of that kind in all (0: not yet known)
  int64_t activeMs = 0;   // time the job has been running, pauses not counted
  bool paused = false;
};

// The line: percentage, the file being written and its number of all, the speed and, after
// two seconds, the time left:
//   37 %   part 76 of 205   24.1 Mb/s   1 min 12 s left
//   96 %   recovery part 1 of 2   30.2 Mb/s   3 s left
// Paused: "37 %   part 76 of 205   paused". The re-assembly says "part 3 of 12" for the part
// being copied into the rebuilt file.
std::string JobLineText(const TJobView& view);

// The percentage for the bar, the title and the taskbar: whole percent of the work done.
int JobPercent(int64_t workTotal, int64_t workDone);

// The application's title while a job runs: "37 % - Velkan".
std::string JobTitle(int percent, const std::string& title);

// The line after a split, until the next action:
//   12 parts of 100 Mb + 2 recovery parts, movie_.exe and movie.sfv in D:\Backup\ (folder)
// partSizeText: the part size as the window shows it ("100 Mb"); reassembler and checksumFile
// are full paths (empty: not written); the folder is shortened as the boxes show paths.
std::string SplitSummaryText(int parts, const std::string& partSizeText, int recoveryParts,
                             const std::string& reassembler, const std::string& checksumFile,
                             const std::string& folder);

// A file a split writes: its new length, and the length of the file it replaces under the same
// name (-1: none), which is freed when it is replaced.
struct TSpaceItem {
  int64_t bytes = 0;
  int64_t replaces = -1;
};

// The bytes a split's files take on a volume with clusters of clusterBytes (each file rounded up
// to whole clusters; 0 or less: not rounded), less what the files they replace free.
int64_t SpaceNeeded(const std::vector<TSpaceItem>& items, int64_t clusterBytes);

// The refusal of a split or re-assembly that does not fit (empty when needed <= free):
//   There is not enough free space in "D:\Backup\": the split needs 30.0 Mb, the volume has
//   20.0 Mb free. Nothing was written !!
// `what`: "the split" or "the re-assembly".
std::string SpaceRefusal(const std::string& what, const std::string& folder, int64_t needed,
                         int64_t freeBytes);
