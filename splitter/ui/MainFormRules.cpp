#include "splitter/ui/MainFormRules.h"

#include <climits>

#include "splitter/engine/Paths.h"
#include "splitter/engine/Reassembler.h"

const char* const kSameFolderText = "(same path of file to split)";

namespace {

const char kMsgNoFile[] = "File does not exists !!";
const char kMsgNoFolder[] = "Save folder does not exists !!";
const char kMsgNoSize[] = "Choose a size to split !!";
const char kMsgNoParts[] = "No parts to split to !!";
const char kMsgTooManyParts[] = "Too many parts to split to: choose a larger size per part !!";
const char kMsgBatchOverSource[] =
    "The batch file would overwrite the file to split (it has the same name) "
    "!!\r"
    "Use the 'executable' re-assembly (preferences) or save the parts to "
    "another folder !!";

// Names shown in the question before "and N more".
const size_t kQuestionNames = 5;

}  // namespace

std::string ShortenPath(const std::string& text) {
  // Characters, not bytes: the byte offset where each character of the UTF-8 text starts.
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() <= 49) return text;
  return text.substr(0, starts[22]) + " ... " + text.substr(starts[starts.size() - 23]);
}

std::string IncludeTrailingDelimiter(const std::string& folder) {
  if (folder.empty() || folder.back() == '\\') return folder;
  return folder + "\\";
}

std::string SaveFolderFromChoice(const std::string& returnedName, const std::string& sourcePath) {
  const std::string chosen = ExtractFileDir(returnedName);
  if (!sourcePath.empty() && chosen == ExtractFileDir(sourcePath)) return kSameFolderText;
  return IncludeTrailingDelimiter(chosen);
}

std::string SplitFailedMessage(const std::string& failure, int partsWritten, int64_t partsPlanned) {
  std::string text = "The split failed: " + failure;
  if (!text.empty() && text.back() != '.') text += '.';
  return text + "\rParts written: " + std::to_string(partsWritten) + " of " +
         std::to_string(partsPlanned) + ", no re-assembler !!";
}

int ProgressPosition(int64_t totalBytes, int64_t bytesLeft) {
  if (totalBytes <= 0) return 0;
  if (bytesLeft <= 0) return 100;
  if (bytesLeft >= totalBytes) return 0;
  const long double done = static_cast<long double>(totalBytes - bytesLeft);
  return static_cast<int>(done * 100.0L / static_cast<long double>(totalBytes));
}

bool WelcomePanelShown(const std::string& trimmedVersion, const std::string& storedVersion,
                       bool donated) {
  return !donated && trimmedVersion != storedVersion;
}

bool CustomSizeKeyPasses(wchar_t key) {
  return key == 8 || key == 12 || (key >= L'0' && key <= L'9');
}

TSplitCheck CheckSplit(const TSplitInputs& in, ISplitProbe& probe) {
  TSplitCheck check;
  check.saveFolder = in.saveFolder;
  auto stop = [&check](TSplitCheck::Outcome outcome, const std::string& text) {
    check.outcome = outcome;
    check.text = text;
    return check;
  };
  if (in.sourcePath.empty() || in.fileSize < 0) return stop(TSplitCheck::kMessage, kMsgNoFile);
  if (in.sameFolder) check.saveFolder = IncludeTrailingDelimiter(ExtractFilePath(in.sourcePath));
  if (!probe.DirectoryExists(check.saveFolder)) return stop(TSplitCheck::kMessage, kMsgNoFolder);
  if (in.partSize <= 0) return stop(TSplitCheck::kMessage, kMsgNoSize);
  if (in.partCount <= 1) return stop(TSplitCheck::kMessage, kMsgNoParts);
  if (in.partCount > INT_MAX) return stop(TSplitCheck::kMessage, kMsgTooManyParts);
  if (in.batch) {
    if (probe.SameFile(BatchScriptPath(in.sourcePath, check.saveFolder), in.sourcePath))
      return stop(TSplitCheck::kMessage, kMsgBatchOverSource);
    std::string warning;
    if (!probe.BatchLineFits(ExtractFileName(in.sourcePath), static_cast<int>(in.partCount),
                             warning))
      return stop(TSplitCheck::kWarning, warning);
  }
  return check;
}

TSplitTargets SplitTargets(const std::string& sourcePath, const std::string& saveFolder,
                           int partCount, bool batch) {
  TSplitTargets t;
  const std::string name = ExtractFileName(sourcePath);
  for (int i = 0; i < partCount; ++i) t.parts.push_back(saveFolder + PartName(name, i));
  const std::string package = JoinerPackagePath(sourcePath, saveFolder);
  const std::string script = BatchScriptPath(sourcePath, saveFolder);
  t.reassembler = batch ? script : package;
  t.otherReassembler = batch ? package : script;
  return t;
}

TSplitPlan PlanSplit(const std::string& sourcePath, const std::string& saveFolder, int partCount,
                     bool batch, ISplitProbe& probe) {
  TSplitPlan plan;
  plan.targets = SplitTargets(sourcePath, saveFolder, partCount, batch);
  const TSplitTargets& t = plan.targets;
  auto isSource = [&](const std::string& path) {
    return probe.FileExists(path) && probe.SameFile(path, sourcePath);
  };

  // The source under one of the names the split writes: refused before anything is touched.
  for (const std::string& part : t.parts) {
    if (!isSource(part)) continue;
    plan.refusal = "The file to split has the name of one of its own parts (" +
                   ExtractFileName(part) + "): rename it, or save the parts to another folder !!";
    return plan;
  }
  if (isSource(t.reassembler)) {
    plan.refusal = "The file to split has the name of its own re-assembler (" +
                   ExtractFileName(t.reassembler) +
                   "): rename it, or save the parts to another folder !!";
    return plan;
  }

  // Re-assemblers: an earlier split's of this file go (with the parts they list counted as
  // Velkan's); the chosen method's name held by anything else is the user's file; the other
  // method's, when not recognised, is left alone. The source is never removed.
  const std::string sourceName = ExtractFileName(sourcePath);
  std::vector<std::string> ownParts;
  bool chosenIsUsers = false;
  for (const std::string* re : {&t.reassembler, &t.otherReassembler}) {
    if (!probe.FileExists(*re) || probe.SameFile(*re, sourcePath)) continue;
    const bool script = *re == BatchScriptPath(sourcePath, saveFolder);
    const std::vector<std::string> listed = script ? probe.OwnBatchScriptParts(*re, sourceName)
                                                   : probe.OwnPackageParts(*re, sourceName);
    if (!listed.empty()) {
      plan.removeFirst.push_back(*re);
      ownParts.insert(ownParts.end(), listed.begin(), listed.end());
    } else if (re == &t.reassembler) {
      chosenIsUsers = true;
    }
  }

  auto listedByOwn = [&ownParts](const std::string& path) {
    const std::string name = ExtractFileName(path);
    for (const std::string& own : ownParts)
      if (SameNameAscii(own, name)) return true;
    return false;
  };
  for (const std::string& part : t.parts)
    if (probe.FileExists(part) && !listedByOwn(part)) plan.usersFiles.push_back(part);
  if (chosenIsUsers) plan.usersFiles.push_back(t.reassembler);
  return plan;
}

std::string ReplaceQuestion(const std::vector<std::string>& paths) {
  if (paths.empty()) return std::string();
  const bool one = paths.size() == 1;
  std::string text = one ? "This file is already in the save folder and will be replaced: "
                         : "These files are already in the save folder and will be replaced: ";
  const size_t shown = paths.size() < kQuestionNames ? paths.size() : kQuestionNames;
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) text += ", ";
    text += ExtractFileName(paths[i]);
  }
  if (paths.size() > shown) text += " and " + std::to_string(paths.size() - shown) + " more";
  text += one ? ". Replace it ?" : ". Replace them ?";
  return text;
}

std::string NormalizeSaveFolder(const std::string& folder) {
  if (folder.empty() || folder == kSameFolderText) return folder;
  return IncludeTrailingDelimiter(folder);
}
