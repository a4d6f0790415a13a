// TForm1's re-assembly: a chosen, dropped or command-line file that belongs to a set of parts is
// offered for re-assembly. The set is joined on the job thread with the window's progress bar,
// through the engine's re-assembly job (splitter/engine/JoinJob.h), which checks every part
// against the set's package or checksum file and replaces nothing until all is right.
#include <memory>
#include <utility>

#include "splitter/base/FileSystem.h"
#include "splitter/base/Text.h"
#include "splitter/engine/PartSet.h"
#include "splitter/engine/Paths.h"
#include "splitter/forms/Dialogs.h"
#include "splitter/ui/JoinThread.h"
#include "splitter/ui/MainForm.h"
#include "splitter/ui/MainFormRules.h"
#include "splitter/ui/MainFormSystem.h"
#include "splitter/ui/Settings.h"

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// How the set will be checked, for the question.
std::string CheckText(const TPartSet& set) {
  switch (set.check) {
    case TSetCheck::kPackage:
      return "each part checked against the joiner package " +
             Quoted(ExtractFileName(set.checkFile));
    case TSetCheck::kChecksumFile:
      return "each part checked against the checksum file " + Quoted(ExtractFileName(set.checkFile));
    case TSetCheck::kSizesOnly:
      break;
  }
  return "nothing beside the parts to check them against";
}

// For a set whose package records recovery parts: what the package can do about its missing or
// damaged parts, as a paragraph after the refusal (empty otherwise). Recovery parts count when
// they are in the folder at their recorded length (the package counts any other as damaged).
std::string RepairParagraph(const TPartSet& set) {
  if (set.recovery.empty()) return std::string();
  std::vector<std::string> recorded, present;
  for (const TJoinPart& rec : set.recovery) {
    recorded.push_back(rec.name);
    const std::string path = set.request.folder + rec.name;
    if (!DirectoryExists(path) && FileSizeOf(path) == rec.size) present.push_back(rec.name);
  }
  return "\r\r" + RepairHint(ExtractFileName(set.checkFile), recorded, present);
}

}  // namespace

bool TForm1::OfferReassembly(const std::string& path) {
  TPartSet set;
  std::string refusal;
  if (JobRunning()) return false;
  if (!FindPartSet(path, set, &refusal)) {
    // A set it cannot take is named with the reason; the file is then offered for splitting.
    if (!refusal.empty()) ShowMessage(refusal);
    return false;
  }
  const TJoinRequest& r = set.request;
  const std::string question =
      Quoted(ExtractFileName(path)) + " belongs to a set of " + std::to_string(r.parts.size()) +
      " parts (" + CheckText(set) + ").\r\rRe-assemble " + Quoted(r.targetName) +
      " from its parts ?\r\rYes: re-assemble it in the parts' folder.\rNo: split " +
      Quoted(ExtractFileName(path)) + " itself, as usual.";
  const TModalResult answer = MessageDlg(question, mtConfirmation, mbYes | mbNo | mbCancel, mbYes);
  if (answer == mrNo) return false;
  if (answer == mrYes) StartJoin(set);
  return true;
}

void TForm1::menu1_reassembleClick(TObject*) {
  if (JobRunning()) return;
  // The open dialog shows only what starts a re-assembly: first parts, checksum files and
  // joiner packages (a set numbered from 1 starts at .001).
  const std::string keptFilter = OpenDialog1.Filter;
  const TOpenOptions keptOptions = OpenDialog1.Options;
  OpenDialog1.FileName.clear();
  OpenDialog1.Filter =
      "Parts, checksum files and joiner packages (*.000, *.001, *.sfv, *_.exe)|"
      "*.000;*.001;*.sfv;*_.exe|All files (*.*)|*.*";
  OpenDialog1.Options = ofHideReadOnly | ofEnableSizing | ofFileMustExist;
  OpenDialog1.InitialDir = IncludeTrailingDelimiter(
      settings_->ReadString(ini::kDirectories, ini::kOpenPath, ProgramFolder()));
  OpenDialog1.Title = " Re-assemble parts...";
  dialogForSavePath_ = false;
  bool accepted = false;
  try {
    accepted = OpenDialog1.Execute();
  } catch (...) {
    OpenDialog1.Filter = keptFilter;
    OpenDialog1.Options = keptOptions;
    throw;
  }
  const std::string path = OpenDialog1.FileName;
  OpenDialog1.Filter = keptFilter;
  OpenDialog1.Options = keptOptions;
  if (!accepted || !AcceptName(path)) return;
  TPartSet set;
  if (!FindPartSet(path, set)) {
    ShowMessage(Quoted(ExtractFileName(path)) +
                " is not the first part, the checksum file or the joiner package of a set of "
                "parts !!");
    return;
  }
  StartJoin(set);
}

void TForm1::StartJoin(const TPartSet& set) {
  const TJoinRequest& r = set.request;
  std::vector<std::string> missing;
  std::vector<int64_t> sizes;
  for (const TJoinPart& part : r.parts) {
    const std::string path = r.folder + part.name;
    const int64_t size = DirectoryExists(path) ? -1 : FileSizeOf(path);
    if (size < 0) missing.push_back(path);
    sizes.push_back(size);
  }
  if (!missing.empty()) {
    ShowMessage((missing.size() == 1 ? "This part is missing from the folder " : "These parts are missing from the folder ") +
                Quoted(r.folder) + ": " + NameList(missing) +
                ". All parts must be in one folder !!" + RepairParagraph(set));
    return;
  }
  if (set.check == TSetCheck::kSizesOnly) {
    if (!SizesFitASet(sizes)) {
      ShowMessage("The parts' sizes do not fit one set (every part as long as the first, the "
                  "last one not longer): they are not all from one split !!");
      return;
    }
    if (MessageDlg("Nothing beside these parts tells what they should hold (no joiner package, "
                   "no checksum file): only their sizes were checked, and damaged parts would "
                   "go unnoticed.\rRe-assemble " + Quoted(r.targetName) + " anyway ?",
                   mtWarning, mbYes | mbNo, mbNo) != mrYes)
      return;
  }
  const std::string target = r.folder + r.targetName;
  if (DirectoryExists(target)) {
    ShowMessage("A folder named " + Quoted(r.targetName) +
                " is in the parts' folder, where the re-assembled file must go: rename or move "
                "it !!");
    return;
  }
  // As the joiner: a read-only, hidden or system file is not replaced.
  const DWORD attributes = GetFileAttributesW(WinPath(target).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) {
    ShowMessage("The file " + Quoted(r.targetName) +
                " in the parts' folder is read-only, hidden or system and is not replaced: move "
                "or rename it first !!");
    return;
  }
  if (FileExists(target) &&
      MessageDlg("This file is already in the parts' folder and will be replaced by the "
                 "re-assembled one: " + r.targetName + ". Replace it ?",
                 mtConfirmation, mbYes | mbNo, mbNo) != mrYes)
    return;

  // The temporary file takes as much as the parts until it replaces the target: the room for it
  // is checked first, as the joiner does.
  int64_t freeBytes = 0, cluster = 0;
  if (VolumeSpace(r.folder, freeBytes, cluster)) {
    const std::string refusal =
        SpaceRefusal("the re-assembly", r.folder, SpaceNeeded({{PartsTotal(r), -1}}, cluster),
                     freeBytes);
    if (!refusal.empty()) {
      ShowMessage(refusal);
      return;
    }
  }

  SetJobGuard(true);
  EnterBusyState();
  TJoinThread* job = nullptr;
  try {
    job = new TJoinThread(r);
  } catch (...) {
    LeaveBusyState();
    SetClientHeight(S(kClientHeight));
    throw;
  }
  job->OnTerminate = [this](TThread* j) { JoinDone(j); };
  job_ = job;
  joining_ = true;
  joinSet_ = std::make_shared<const TPartSet>(set);
  StartJobView(&job->Meter());
  job->Resume();
}

void TForm1::JoinDone(TThread* thread) {
  auto* job = static_cast<TJoinThread*>(thread);
  job_ = nullptr;
  joining_ = false;
  TJoinResult result = job->Result();
  if (result.Done() && job->FatalException()) {
    result.failed = true;
    result.errorText = "Unknown error";
  }
  const std::string target = job->Request().folder + job->Request().targetName;
  StopJobView();
  // A question about stopping it is open: its end is shown once it is answered.
  if (asking_) {
    endedJoin_ = std::make_unique<TJoinResult>(std::move(result));
    endedJoinTarget_ = target;
    return;
  }
  ShowJoinEnd(result, target);
}

void TForm1::ShowJoinEnd(const TJoinResult& result, const std::string& target) {
  const std::shared_ptr<const TPartSet> set = std::move(joinSet_);
  LeaveBusyState();
  ProgressBar1.SetPosition(result.Done() ? 100 : 0);
  Label_progress.SetCaption("");
  if (result.cancelled) {
    if (!quiet_) ShowMessage("The re-assembly was stopped. Nothing was changed !!");
  } else if (!result.Done()) {
    // Parts of the wrong length or contents (not a read error or a full disk) are what the
    // package's recovery parts can rebuild.
    if (!quiet_)
      ShowMessage("The re-assembly failed: " + result.errorText + ". Nothing was changed !!" +
                  (set && !result.damaged.empty() ? RepairParagraph(*set) : std::string()));
  } else {
    ShowMessage("File fully re-assembled: " + target + " !!");
  }
  SetClientHeight(S(kClientHeight));
  Repaint();
}
