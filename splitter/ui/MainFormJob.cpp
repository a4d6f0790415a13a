// TForm1's running job in view: the bar, the line below it, the application's title and the
// taskbar button, redrawn from the job's meter by a timer; the Cancel button and the questions
// that pause the job while they are open; the summary line after a split; the free-space check
// before one.
#include <memory>
#include <utility>

#include "package_format.h"
#include "splitter/engine/BatchScript.h"
#include "splitter/engine/ChecksumFile.h"
#include "splitter/engine/FileIO.h"
#include "splitter/engine/IntegrityRecord.h"
#include "splitter/engine/JobMeter.h"
#include "splitter/engine/JoinJob.h"
#include "splitter/engine/JoinerPackage.h"
#include "splitter/engine/Paths.h"
#include "splitter/engine/SplitJob.h"
#include "splitter/forms/Dialogs.h"
#include "splitter/ui/MainForm.h"
#include "splitter/ui/MainFormRules.h"
#include "splitter/ui/MainFormSystem.h"
#include "splitter/ui/Taskbar.h"

namespace {

// The title the program has when no job runs, kept while the title shows the percentage.
std::string g_idleTitle;

}  // namespace

bool TForm1::JobPaused() const { return meter_ && meter_->Paused(); }

void TForm1::StartJobView(TJobMeter* meter) {
  meter_ = meter;
  jobStartTick_ = GetTickCount();
  jobActiveMs_ = 0;
  if (g_idleTitle.empty()) g_idleTitle = Application.Title();
  if (!taskbar_) taskbar_ = std::make_unique<TTaskbarProgress>(Handle());
  // Every job starts from zero, whatever an earlier one left in view.
  ProgressBar1.SetPosition(0);
  Label_progress.SetCaption("");
  SetTimer(Handle(), kJobTimer, kJobTimerMs, nullptr);
  UpdateJobView();
}

void TForm1::StopJobView() {
  if (Handle()) KillTimer(Handle(), kJobTimer);
  meter_ = nullptr;
  if (taskbar_) taskbar_->Clear();
  if (!g_idleTitle.empty() && Application.Title() != g_idleTitle) Application.SetTitle(g_idleTitle);
}

void TForm1::UpdateJobView() {
  if (!meter_) return;
  const TJobSnapshot s = meter_->Snapshot();
  TJobView v;
  v.workTotal = s.workTotal;
  v.workDone = s.workDone;
  v.recovery = s.stage == TJobStage::kRecovery;
  v.finishing = s.stage == TJobStage::kFinishing;
  if (s.stage == TJobStage::kPart || s.stage == TJobStage::kRecovery) {
    v.file = s.file;
    v.files = s.files;
  }
  v.paused = meter_->Paused();
  v.activeMs = jobActiveMs_ + (v.paused ? 0 : static_cast<int64_t>(GetTickCount() - jobStartTick_));
  const int percent = JobPercent(v.workTotal, v.workDone);
  if (ProgressBar1.Position() != percent) ProgressBar1.SetPosition(percent);
  const std::string line = JobLineText(v);
  if (Label_progress.Caption() != line) Label_progress.SetCaption(line);
  const std::string title = JobTitle(percent, g_idleTitle);
  if (Application.Title() != title) Application.SetTitle(title);
  if (taskbar_) taskbar_->Show(percent, v.paused);
}

bool TForm1::AskToStopJob(const std::string& question) {
  // Paused while the question is open: nothing more is written until it is answered.
  asking_ = true;
  if (meter_) {
    meter_->SetPaused(true);
    jobActiveMs_ += static_cast<int64_t>(GetTickCount() - jobStartTick_);
  }
  UpdateJobView();
  const bool yes = MessageDlg(question, mtConfirmation, mbYes | mbNo, mbNo) == mrYes;
  asking_ = false;
  // The job ended while the question was open (it was past its last pause, finishing): the
  // question is answered by what happened, which is shown now.
  if (endedSplit_ || endedJoin_) {
    const std::unique_ptr<TSplitResult> split = std::move(endedSplit_);
    const std::unique_ptr<TJoinResult> join = std::move(endedJoin_);
    if (split)
      ShowSplitEnd(*split);
    else
      ShowJoinEnd(*join, endedJoinTarget_);
    return false;
  }
  if (yes && job_) return true;  // the caller stops it, still paused
  if (meter_) {
    jobStartTick_ = GetTickCount();
    meter_->SetPaused(false);
  }
  UpdateJobView();
  return false;
}

void TForm1::CancelJobClick() {
  if (!job_ || asking_) return;
  const char* question = joining_
                             ? "Stop the re-assembly ? Nothing will have changed."
                             : "Stop the split ? What it has written will be removed.";
  if (AskToStopJob(question)) CancelJob();
}

void TForm1::EndSummary() {
  if (!summaryShown_) return;
  summaryShown_ = false;
  Label_progress.SetCaption("");
  ProgressBar1.SetPosition(0);
  if (!JobRunning()) {
    SetClientHeight(S(kClientHeight));
    Repaint();
  }
}

namespace {

// The joiner package's length for a split of fileName into n parts and r recovery parts.
int64_t PackageBytes(const std::string& fileName, int n, int r) {
  const std::vector<PartCheck> checks(static_cast<size_t>(n), PartCheck{0, 0});
  const std::vector<PartCheck> recovery(static_cast<size_t>(r), PartCheck{0, 0});
  return static_cast<int64_t>(LoadJoinerStub().size() +
                              BuildIntegrityRecord(checks, pkg::kFlagUtf8List, recovery).size() +
                              BuildPartList(fileName, n).size() + pkg::kTrailerSize);
}

int64_t ChecksumBytes(const std::string& sourcePath, int n) {
  TSfvOriginal original;
  original.name = ExtractFileName(sourcePath);
  original.size = FileSizeOf(sourcePath);
  original.dosDate = engine::ReadDosDateTime(sourcePath);
  return static_cast<int64_t>(
      BuildChecksumFile(original, std::vector<uint32_t>(static_cast<size_t>(n), 0)).size());
}

int64_t ExistingBytes(const std::string& path) {
  return DirectoryExists(path) ? -1 : FileSizeOf(path);
}

}  // namespace

bool TForm1::SplitFits(const TSplitTargets& targets, int64_t partBytes, int64_t totalBytes,
                       int64_t recoveryBytes, bool batch, bool checksum) {
  int64_t freeBytes = 0, cluster = 0;
  // A volume that does not tell: the job's own checks (a full disk removes what it wrote) stand.
  if (!VolumeSpace(saveFolder_, freeBytes, cluster)) return true;
  const int n = static_cast<int>(targets.parts.size());
  const std::string name = ExtractFileName(sourcePath_);
  std::vector<TSpaceItem> items;
  for (int i = 0; i < n; ++i)
    items.push_back({i + 1 < n ? partBytes : totalBytes - partBytes * (n - 1),
                     ExistingBytes(targets.parts[i])});
  const int r = static_cast<int>(targets.recoveryParts.size());
  for (const std::string& path : targets.recoveryParts)
    items.push_back({recoveryBytes / r, ExistingBytes(path)});
  // A batch script's OEM bytes: at most two per character of its line, and CR LF.
  items.push_back({batch ? BatchLineLength(name, n) * 2 + 2 : PackageBytes(name, n, r),
                   ExistingBytes(targets.reassembler)});
  if (checksum)
    items.push_back({ChecksumBytes(sourcePath_, n), ExistingBytes(targets.checksumFile)});
  const std::string refusal =
      SpaceRefusal("the split", saveFolder_, SpaceNeeded(items, cluster), freeBytes);
  if (refusal.empty()) return true;
  ShowMessage(refusal);
  return false;
}
