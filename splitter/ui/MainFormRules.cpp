#include "splitter/ui/MainFormRules.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "package_format.h"
#include "splitter/base/Text.h"
#include "splitter/engine/BatchScript.h"
#include "splitter/engine/ChecksumFile.h"
#include "splitter/engine/JoinerPackage.h"
#include "splitter/engine/Paths.h"

// Doubles as a marker value: SaveFolderFromChoice returns it in place of a folder and
// NormalizeSaveFolder recognises it by its content, so it must stay a text that no real folder
// path can equal.
const char* const kSameFolderText = "(same path of file to split)";

namespace {

// These texts stand in the order in which CheckSplit tries their conditions.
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
// The longest path the wide file functions take in the \\?\ form, with room for that prefix.
const int64_t kMaxPathUnits = 32767 - 8;

// 1234567 -> "1,234,567".
std::string GroupedNumber(int64_t n) {
  // Commas go in from the right, so an insertion never shifts a position still to come: "1234567"
  // has 7 digits, i = 4 gives "1234,567" and i = 1 gives "1,234,567". Three digits or fewer start
  // at i <= 0 and get no comma.
  std::string digits = std::to_string(n);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
  return digits;
}

}  // namespace

// Seven paths give five names and " and 2 more"; exactly five give no tail. An empty list gives an
// empty text, so callers that build a sentence around it test for that first.
std::string NameList(const std::vector<std::string>& paths) {
  std::string text;
  const size_t shown = paths.size() < kQuestionNames ? paths.size() : kQuestionNames;
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) text += ", ";
    text += ExtractFileName(paths[i]);
  }
  if (paths.size() > shown) text += " and " + std::to_string(paths.size() - shown) + " more";
  return text;
}

namespace {

// Length in UTF-16 units of UTF-8 text: one per character, two beyond U+FFFF.
int64_t Utf16Units(const std::string& utf8) {
  int64_t units = 0;
  for (char ch : utf8) {
    const unsigned char b = static_cast<unsigned char>(ch);
    // UTF-8 continuation bytes (10xxxxxx) add nothing, so each character counts once, at its lead
    // byte. A lead byte from 0xF0 up starts a four-byte character, a surrogate pair in UTF-16, and
    // adds a second unit on the next line: "a", "é" and one emoji are 7 bytes but 4 units.
    if ((b & 0xC0) != 0x80) ++units;
    if (b >= 0xF0) ++units;
  }
  return units;
}

// Why the file system cannot take the file at path (its name as given), or empty.
std::string NameRefusal(const std::string& path, int maxNameLength) {
  const std::string name = ExtractFileName(path);
  const std::string shown = "\"" + ShortenPath(name) + "\"";
  const int64_t units = Utf16Units(name);
  if (units > maxNameLength)
    return "The name " + shown + " is too long for the file system (" + std::to_string(units) +
           " characters, at most " + std::to_string(maxNameLength) +
           "): rename the file to split to a shorter name !!";
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || std::string("<>:\"/\\|?*").find(c) != std::string::npos)
      return "The name " + shown +
             " holds characters that file names cannot hold: rename the file to split !!";
  if (!name.empty() && (name.back() == '.' || name.back() == ' '))
    return "The name " + shown +
           " ends in a full stop or a space, which Windows drops from file names: rename the "
           "file to split !!";
  if (CheckFileName(name) == TNameCheck::kDevice)
    return "The name " + shown +
           " is reserved by Windows for a device and cannot be a file: rename the file to "
           "split !!";
  if (Utf16Units(path) > kMaxPathUnits)
    return "The path of " + shown + " is too long for Windows (" +
           std::to_string(Utf16Units(path)) + " characters): save the parts to a shorter "
           "folder !!";
  return std::string();
}

}  // namespace

std::string ShortenPath(const std::string& text) {
  // Characters, not bytes: the byte offset where each character of the UTF-8 text starts.
  std::vector<size_t> starts;
  // Collecting the start offsets lets the cuts below fall between characters. With 60 characters,
  // the head ends before character 22 (from 0) and the tail begins at character 37, so 15
  // characters give way to " ... ". The limit of 49 also guarantees that both indexes exist.
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() <= 49) return text;
  return text.substr(0, starts[22]) + " ... " + text.substr(starts[starts.size() - 23]);
}

std::string IncludeTrailingDelimiter(const std::string& folder) {
  // An empty folder must stay empty: adding the delimiter would make it "\", the root of the
  // current drive. A folder that already ends in "\" is returned unchanged, so repeated calls are
  // harmless.
  if (folder.empty() || folder.back() == '\\') return folder;
  return folder + "\\";
}

std::string SaveFolderFromChoice(const std::string& returnedName, const std::string& sourcePath) {
  // Both sides go through ExtractFileDir, so they are compared in the same form. A folder
  // differing only in letter case is not matched and is returned as an explicit path, which still
  // names the same place.
  const std::string chosen = ExtractFileDir(returnedName);
  if (!sourcePath.empty() && chosen == ExtractFileDir(sourcePath)) return kSameFolderText;
  return IncludeTrailingDelimiter(chosen);
}

std::string SplitEndedMessage(const std::string& failure, const TSplitCleanup& cleanup) {
  std::string text = failure.empty() ? "The split was stopped." : "The split failed: " + failure;
  // A failure text may already end in a full stop; this avoids a second one. text is never empty
  // here, so back() is valid.
  if (text.back() != '.') text += '.';
  auto count = [](size_t n, const char* one, const char* many) {
    return n == 1 ? std::string(one) : std::to_string(n) + " " + many;
  };
  // Holds at most two phrases, this split's parts and the older set's, which is why the sentence
  // below joins only removed[0] and removed[1].
  std::vector<std::string> removed;
  if (!cleanup.written.empty())
    removed.push_back(count(cleanup.written.size(), "the part it had written",
                            "parts it had written") +
                      " (" + NameList(cleanup.written) + ")");
  if (!cleanup.olderSet.empty())
    removed.push_back(count(cleanup.olderSet.size(), "a part", "parts") +
                      " left of the older set of this file (" + NameList(cleanup.olderSet) + ")");
  if (removed.empty())
    text += "\rNo part had been written.";
  else
    text += "\rRemoved: " + removed[0] + (removed.size() > 1 ? " and " + removed[1] : "") + ".";
  if (!cleanup.notRemoved.empty())
    text += "\rCould not remove (another program may hold them): " +
            NameList(cleanup.notRemoved) + ".";
  return text + " No re-assembler was written !!";
}

std::string RepairHint(const std::string& packageName, const std::vector<std::string>& recorded,
                       const std::vector<std::string>& present) {
  if (recorded.empty()) return std::string();
  const std::string package = "The joiner package \"" + packageName + "\" can rebuild up to ";
  const auto parts = [](size_t n) {
    return std::to_string(n) + (n == 1 ? " missing or damaged part" : " missing or damaged parts");
  };
  // The number promised differs by branch. With none in the folder it is what copying all the
  // recorded ones would allow; otherwise only those present count, so 3 recorded and 1 present
  // promises 1 part.
  if (present.empty())
    return package + parts(recorded.size()) + " from its " +
           (recorded.size() == 1 ? "recovery part (" : "recovery parts (") + NameList(recorded) +
           "), but " + (recorded.size() == 1 ? "it is not" : "none of them is") +
           " in the parts' folder: copy " + (recorded.size() == 1 ? "it" : "them") +
           " there, then start the package in that folder.";
  return package + parts(present.size()) + " from the " +
         (present.size() == 1 ? "recovery part (" : "recovery parts (") + NameList(present) +
         "): start it in the parts' folder.";
}

std::string InexactNameMessage(const std::string& path) {
  // Shown with U+FFFD where the character without a form is.
  return "The path \"" + Narrow(Widen(path)) +
         "\" holds a character that is not valid Unicode (a lone half of a UTF-16 surrogate "
         "pair), so it cannot be taken exactly: rename the file or folder !!";
}

// Worked through, 0x5A6172C0 has date 0x5A61: year 1980 + 45, month 3, day 1; and time 0x72C0: 14
// hours, 22 minutes, giving "2025-03-01 14:22". The seconds in the low five bits are left out.
std::string DosDateText(int32_t dosDate) {
  if (dosDate == -1) return std::string();
  // Unsigned, so that the shift brings in zeros: dates from 2044 on set the top bit and are
  // negative as int32_t. Only the exact value -1 means unknown.
  const uint32_t v = static_cast<uint32_t>(dosDate);
  const unsigned date = v >> 16, time = v & 0xFFFF;
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", 1980 + (date >> 9),
                (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63);
  return text;
}

int ProgressPosition(int64_t totalBytes, int64_t bytesLeft) {
  // The total is tested first, so an empty or unknown size gives 0 rather than a division by zero.
  // The next two tests keep the result within 0..100 even when bytesLeft is negative or exceeds
  // the total.
  if (totalBytes <= 0) return 0;
  if (bytesLeft <= 0) return 100;
  if (bytesLeft >= totalBytes) return 0;
  // Floating point keeps the multiplication by 100 from overflowing for very large files. The cast
  // drops the fraction, so 999 of 1000 bytes shows 99, not 100.
  const long double done = static_cast<long double>(totalBytes - bytesLeft);
  return static_cast<int>(done * 100.0L / static_cast<long double>(totalBytes));
}

bool WelcomePanelShown(const std::string& trimmedVersion, const std::string& storedVersion,
                       bool donated) {
  return !donated && trimmedVersion != storedVersion;
}

bool CustomSizeKeyPasses(wchar_t key, const std::string& rest, char separator) {
  if (PartCountKeyPasses(key)) return true;
  if (key != L'.' && key != static_cast<unsigned char>(separator)) return false;
  return rest.find('.') == std::string::npos && rest.find(separator) == std::string::npos;
}

bool PartCountKeyPasses(wchar_t key) {
  return key == 8 || key == 12 || (key >= L'0' && key <= L'9');
}

// Each figure is the exact capacity of the medium or limit that its caption names, in bytes of
// user data (2,048 per sector on every disc).
const TFixedBytes kFixedBytes[6] = {
    // CD-R of 80 minutes: 80 x 60 x 75 = 360,000 sectors (Mode 1): 737,280,000 bytes.
    {"CD 700 Mb", 360000LL * 2048},
    // FAT32 keeps a file's size in 32 bits: 4 GiB - 1 byte is the largest file it holds.
    {"FAT32 (4 GB - 1 byte)", 4294967295LL},
    // DVD+R: 2,295,104 sectors, the smaller of the two single-layer DVDs (DVD-R: 2,298,496).
    {"DVD 4.7 GB", 2295104LL * 2048},
    // DVD-R DL: 4,171,712 sectors, the smaller of the two dual-layer DVDs (DVD+R DL: 4,173,824).
    {"DVD DL 8.5 GB", 4171712LL * 2048},
    // BD-R (and BD-RE) single layer: 12,219,392 sectors, 25,025,314,816 bytes.
    {"BD 25 GB", 12219392LL * 2048},
    // A mail of at most 25,000,000 bytes (the large webmail services' 25 MB, counted on the mail
    // as sent; taken as decimal megabytes, the smaller reading): base64 makes each 57 bytes a
    // line of 76 characters and CR LF (78 bytes), and 64 KiB are left for the headers, the text
    // and the MIME boundaries. (25,000,000 - 65,536) / 78 = 319,672 whole lines of 57 bytes.
    {"Mail attachment (25 MB)", (25000000LL - 65536) / 78 * 57},
};

int64_t MaxPartsInPackage(const std::string& fileName) {
  // The list: fileName "|" then each part name "|"; a part name is the base with its number of
  // at least three digits.
  const int64_t base = static_cast<int64_t>(PartName(fileName, 0).size()) - 3;
  int64_t room = static_cast<int64_t>(pkg::kMaxListLength) -
                 static_cast<int64_t>(fileName.size()) - 1;
  int64_t parts = 0;
  int64_t first = 0, next = 1000;  // numbers of `digits` digits: [first, next)
  for (int digits = 3; digits <= 10 && room > 0; ++digits, first = next, next *= 10) {
    const int64_t each = base + digits + 1;
    const int64_t fit = std::min(next - first, room / each);
    parts += fit;
    room -= fit * each;
    if (fit < next - first) break;
  }
  return std::min<int64_t>(parts, INT_MAX);
}

std::string EqualPartsRefusal(int64_t total, int64_t parts, int64_t maxParts) {
  const std::string n = std::to_string(parts);
  if (parts < 2) return "Type a number of parts of at least 2 !!";
  if (parts > total)
    return "A file of " + std::to_string(total) + " bytes cannot be cut into " + n +
           " parts: at most one part per byte !!";
  if (parts > maxParts)
    return "Too many parts: the joiner package lists at most " + std::to_string(maxParts) +
           " parts of this file !!";
  const int64_t bytes = total / parts + (total % parts != 0);
  if (PartCount(total, bytes) == parts) return std::string();
  // Every part but the last is as long as the first: no length gives this count. The next
  // counts that one does, below and above.
  const int64_t fewer = PartCount(total, bytes);
  const int64_t more = PartCount(total, bytes - 1);
  return "A file of " + std::to_string(total) + " bytes cannot be cut into " + n +
         " parts of one size (the last no larger): " + std::to_string(fewer) + " or " +
         std::to_string(more) + " parts can !!";
}

// The order carries meaning: the source is checked before its folder is derived from it, and the
// count is bounded before it is narrowed to int for the batch line.
TSplitCheck CheckSplit(const TSplitInputs& in, ISplitProbe& probe) {
  TSplitCheck check;
  check.saveFolder = in.saveFolder;
  // Fills in the shared check and returns a copy, so a refusal also carries the save folder as
  // settled up to that point.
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
  // partCount is a long long, while the plan and the probe take an int; without this bound the
  // cast below could change the number.
  if (in.partCount > INT_MAX) return stop(TSplitCheck::kMessage, kMsgTooManyParts);
  if (in.batch) {
    // Asked before the line-length check because this split would destroy its own source. The
    // probe compares the files themselves, so a different spelling of the same path is still
    // caught.
    if (probe.SameFile(BatchScriptPath(in.sourcePath, check.saveFolder), in.sourcePath))
      return stop(TSplitCheck::kMessage, kMsgBatchOverSource);
    std::string warning;
    if (!probe.BatchLineFits(ExtractFileName(in.sourcePath), static_cast<int>(in.partCount),
                             warning))
      return stop(TSplitCheck::kWarning, warning);
  }
  return check;
}

const char* const kBatchRecoveryQuestion =
    "Recovery parts are only used by the joiner package: a split with the DOS batch file writes "
    "none. Split without them ?";

int RecoveryPartsWritten(int preference, bool batch) { return batch ? 0 : preference; }

std::string PartCountText(const std::string& partsText, int recoveryParts) {
  // strtoll reads the leading digits and gives 0 when there are none, so a blank or zero count is
  // returned as it is, without a plus.
  if (recoveryParts <= 0 || std::strtoll(partsText.c_str(), nullptr, 10) <= 0) return partsText;
  return partsText + " + " + std::to_string(recoveryParts);
}

// Names are joined straight onto saveFolder, so it must already end in "\". recoveryParts is taken
// as given even when batch is true; RecoveryPartsWritten is what turns it into 0 for that method.
// A count of zero or less leaves the matching list empty.
TSplitTargets SplitTargets(const std::string& sourcePath, const std::string& saveFolder,
                           int partCount, bool batch, int recoveryParts) {
  TSplitTargets t;
  const std::string name = ExtractFileName(sourcePath);
  for (int i = 0; i < partCount; ++i) t.parts.push_back(saveFolder + PartName(name, i));
  for (int j = 0; j < recoveryParts; ++j)
    t.recoveryParts.push_back(saveFolder + RecoveryPartName(name, j));
  const std::string package = JoinerPackagePath(sourcePath, saveFolder);
  const std::string script = BatchScriptPath(sourcePath, saveFolder);
  t.reassembler = batch ? script : package;
  t.otherReassembler = batch ? package : script;
  // Filled in whether or not a checksum is wanted, because PlanSplit also looks there for an
  // earlier split's file.
  t.checksumFile = ChecksumFilePath(sourcePath, saveFolder);
  return t;
}

// Works in three stages: refuse names that would hit the source, that the file system rejects or
// that a folder holds; recognise earlier output through its re-assemblers and checksum file; then
// count as the user's whatever else stands under the new names. On a refusal the later lists stay
// empty, so refusal must be tested before the rest is used.
TSplitPlan PlanSplit(const std::string& sourcePath, const std::string& saveFolder, int partCount,
                     bool batch, ISplitProbe& probe, bool checksum, int recoveryParts) {
  TSplitPlan plan;
  plan.targets = SplitTargets(sourcePath, saveFolder, partCount, batch, recoveryParts);
  const TSplitTargets& t = plan.targets;
  // Existence is asked first, so SameFile is put only for a path that holds a file.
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
  for (const std::string& rec : t.recoveryParts) {
    if (!isSource(rec)) continue;
    plan.refusal = "The file to split has the name of one of its own recovery parts (" +
                   ExtractFileName(rec) + "): rename it, or save the parts to another folder !!";
    return plan;
  }
  if (isSource(t.reassembler)) {
    plan.refusal = "The file to split has the name of its own re-assembler (" +
                   ExtractFileName(t.reassembler) +
                   "): rename it, or save the parts to another folder !!";
    return plan;
  }
  // Conditional because the name is written only when a checksum is asked for; without one, a
  // source of that name is in no danger.
  if (checksum && isSource(t.checksumFile)) {
    plan.refusal = "The file to split has the name of its own checksum file (" +
                   ExtractFileName(t.checksumFile) +
                   "): rename it, or save the parts to another folder !!";
    return plan;
  }

  // Every name the split writes, before anything is written: one the file system cannot take
  // would otherwise be found after the parts before it (and the user's files) were replaced.
  std::vector<const std::string*> written;
  // Pointers into plan.targets, which must not be changed while this list is in use. The checksum
  // name joins only when it will be written.
  for (const std::string& part : t.parts) written.push_back(&part);
  for (const std::string& rec : t.recoveryParts) written.push_back(&rec);
  written.push_back(&t.reassembler);
  if (checksum) written.push_back(&t.checksumFile);
  const int maxName = probe.MaxNameLength(saveFolder);
  for (const std::string* path : written) {
    // Each pass overwrites refusal, and an acceptable name leaves it empty, so after the loop it
    // is empty unless the function has returned.
    plan.refusal = NameRefusal(*path, maxName);
    if (!plan.refusal.empty()) return plan;
  }
  for (const std::string* path : written) {
    if (!probe.DirectoryExists(*path)) continue;
    plan.refusal = "A folder named \"" + ShortenPath(ExtractFileName(*path)) +
                   "\" is in the save folder, where the split must write a file of that name: "
                   "rename or move it, or save the parts to another folder !!";
    return plan;
  }

  // Re-assemblers: an earlier split's of this file go (with the parts they list counted as
  // Velkan's); the chosen method's name held by anything else is the user's file; the other
  // method's, when not recognised, is left alone. The source is never removed.
  std::vector<std::string> ownParts;
  // Set when the file under the chosen re-assembler's name is not this source's own output. It is
  // kept aside so that the name enters usersFiles after the parts and recovery parts.
  bool chosenIsUsers = false;
  // Looping over addresses lets the body tell the chosen method's file from the other's by
  // comparing pointers. Both are examined, since an earlier split may have used the other method.
  for (const std::string* re : {&t.reassembler, &t.otherReassembler}) {
    if (!probe.FileExists(*re) || probe.SameFile(*re, sourcePath)) continue;
    const bool script = *re == BatchScriptPath(sourcePath, saveFolder);
    const TEarlierOutput earlier = script ? probe.EarlierBatchScript(*re, sourcePath)
                                          : probe.EarlierPackage(*re, sourcePath);
    // Both conditions are needed: an empty parts list means the file was not recognised, and
    // ofThisFile rules out a set made from another file of the same name. Only then may the file
    // be removed and its listed parts be replaced without asking.
    if (!earlier.parts.empty() && earlier.ofThisFile) {
      plan.removeFirst.push_back(*re);
      ownParts.insert(ownParts.end(), earlier.parts.begin(), earlier.parts.end());
      ownParts.insert(ownParts.end(), earlier.recoveryParts.begin(), earlier.recoveryParts.end());
      continue;
    }
    if (re == &t.reassembler) chosenIsUsers = true;
    // Another file's set: told in the question when the split replaces any of its files.
    bool touched = re == &t.reassembler;
    // For the other method's file, the set matters only if a part it lists is also a new part's
    // name and exists. A set listing a.000 to a.004 is touched by a split into a.000 to a.002 when
    // one of those three is there.
    for (const std::string& name : earlier.parts)
      for (size_t i = 0; i < t.parts.size() && !touched; ++i)
        touched = SameNameAscii(name, ExtractFileName(t.parts[i])) && probe.FileExists(t.parts[i]);
    if (!earlier.parts.empty() && touched) plan.otherSets.push_back(earlier);
  }
  // The checksum file: this file's own goes with its re-assembler (its parts are this file's
  // too); another one is the user's when the split writes that name.
  bool checksumIsUsers = false;
  if (probe.FileExists(t.checksumFile) && !probe.SameFile(t.checksumFile, sourcePath)) {
    const TEarlierOutput earlier = probe.EarlierChecksumFile(t.checksumFile, sourcePath);
    if (!earlier.parts.empty() && earlier.ofThisFile) {
      plan.removeFirst.push_back(t.checksumFile);
      // The re-assembler usually lists the same parts already, so names are added only when new,
      // ASCII case aside; otherwise olderSetParts would hold the same path twice.
      for (const std::string& name : earlier.parts) {
        bool listed = false;
        for (const std::string& own : ownParts) listed = listed || SameNameAscii(own, name);
        if (!listed) ownParts.push_back(name);
      }
    } else if (checksum) {
      checksumIsUsers = true;
      // Added only when no other set is known yet, so that one set is not described twice in the
      // question, once from its re-assembler and once from its checksum file.
      if (!earlier.parts.empty() && plan.otherSets.empty()) plan.otherSets.push_back(earlier);
    }
  }
  // The lists come from files on disk and may be out of date, so each name is checked again:
  // missing parts are skipped, and the source is kept out even if a list names it, since these
  // paths may later be deleted.
  for (const std::string& name : ownParts) {
    const std::string path = saveFolder + name;
    if (probe.FileExists(path) && !probe.SameFile(path, sourcePath))
      plan.olderSetParts.push_back(path);
  }

  auto listedByOwn = [&ownParts](const std::string& path) {
    const std::string name = ExtractFileName(path);
    for (const std::string& own : ownParts)
      if (SameNameAscii(own, name)) return true;
    return false;
  };
  // If an earlier own set lists a.000 to a.004 and three parts are now planned, none of a.000 to
  // a.002 lands here. If a.002 is not listed but exists, it does, and needs the user's consent.
  for (const std::string& part : t.parts)
    if (probe.FileExists(part) && !listedByOwn(part)) plan.usersFiles.push_back(part);
  for (const std::string& rec : t.recoveryParts)
    if (probe.FileExists(rec) && !listedByOwn(rec)) plan.usersFiles.push_back(rec);
  if (chosenIsUsers) plan.usersFiles.push_back(t.reassembler);
  if (checksumIsUsers) plan.usersFiles.push_back(t.checksumFile);
  return plan;
}

std::string ReplaceQuestion(const std::vector<std::string>& paths,
                            const std::vector<TEarlierOutput>& otherSets,
                            const std::string& sourceName) {
  // An empty text means there is nothing to ask. otherSets is then ignored, since its sentences
  // only explain files named in paths.
  if (paths.empty()) return std::string();
  const bool one = paths.size() == 1;
  std::string text = one ? "This file is already in the save folder and will be replaced: "
                         : "These files are already in the save folder and will be replaced: ";
  text += NameList(paths) + ".";
  for (const TEarlierOutput& set : otherSets) {
    // Unknown facts are left out one by one: size 1234 with dosDate -1 gives " (1,234 bytes)", and
    // with both unknown there are no brackets at all.
    std::vector<std::string> facts;
    if (set.originalSize >= 0) facts.push_back(GroupedNumber(set.originalSize) + " bytes");
    if (set.dosDate != -1) facts.push_back("dated " + DosDateText(set.dosDate));
    text += " Among them is the split of another file named " + sourceName;
    if (!facts.empty())
      text += " (" + facts[0] + (facts.size() > 1 ? ", " + facts[1] : "") + ")";
    text += ", not of this one.";
  }
  text += one ? " Replace it ?" : " Replace them ?";
  return text;
}

std::vector<std::string> NotAmong(const std::vector<std::string>& older,
                                  const std::vector<std::string>& kept) {
  std::vector<std::string> out;
  for (const std::string& path : older) {
    bool found = false;
    for (const std::string& k : kept)
      if (SameNameAscii(ExtractFileName(path), ExtractFileName(k))) found = true;
    if (!found) out.push_back(path);
  }
  return out;
}

std::string NormalizeSaveFolder(const std::string& folder) {
  // The marker text must pass through unchanged: with a "\" added it would no longer equal
  // kSameFolderText and would be treated as a folder's name.
  if (folder.empty() || folder == kSameFolderText) return folder;
  return IncludeTrailingDelimiter(folder);
}

// ---------------------------------------------------------------------------------------------
// A job in view

std::string ReadableSize(int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static const char* const kUnits[] = {"Kb", "Mb", "Gb", "Tb"};
  long double value = static_cast<long double>(bytes) / 1024.0L;
  int unit = 0;
  while (value >= 1000.0L && unit < 3) {
    value /= 1024.0L;
    ++unit;
  }
  // Three significant figures, rounded down so that a size is never shown larger than it is.
  const int decimals = value >= 100.0L ? 0 : value >= 10.0L ? 1 : 2;
  const long double scale = decimals == 0 ? 1.0L : decimals == 1 ? 10.0L : 100.0L;
  const long double shown = static_cast<long double>(static_cast<int64_t>(value * scale)) / scale;
  char text[32];
  std::snprintf(text, sizeof text, "%.*Lf %s", decimals, shown, kUnits[unit]);
  return text;
}

std::string DurationText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  if (seconds < 60)
    std::snprintf(text, sizeof text, "%d s", static_cast<int>(seconds));
  else if (seconds < 3600)
    std::snprintf(text, sizeof text, "%d min %02d s", static_cast<int>(seconds / 60),
                  static_cast<int>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%lld h %02d min", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds % 3600 / 60));
  return text;
}

int JobPercent(int64_t workTotal, int64_t workDone) {
  return ProgressPosition(workTotal, workTotal - workDone);
}

std::string JobTitle(int percent, const std::string& title) {
  return std::to_string(percent) + " % - " + title;
}

std::string JobLineText(const TJobView& v) {
  const char* gap = "   ";
  std::string line = std::to_string(JobPercent(v.workTotal, v.workDone)) + " %";
  if (v.finishing)
    line += gap + std::string("finishing");
  else if (v.files > 0)
    line += gap + std::string(v.recovery ? "recovery part " : "part ") +
            std::to_string(v.file + 1) + " of " + std::to_string(v.files);
  if (v.paused) return line + gap + "paused";
  if (v.activeMs <= 0 || v.workDone <= 0) return line;
  const long double perSecond =
      static_cast<long double>(v.workDone) * 1000.0L / static_cast<long double>(v.activeMs);
  line += gap + ReadableSize(static_cast<int64_t>(perSecond)) + "/s";
  // The first two seconds say too little of the speed to foretell the end.
  if (v.activeMs >= 2000 && v.workDone < v.workTotal && perSecond > 0) {
    const long double left = static_cast<long double>(v.workTotal - v.workDone) / perSecond;
    line += gap + DurationText(static_cast<int64_t>(left + 0.999L)) + " left";
  }
  return line;
}

std::string SplitSummaryText(int parts, const std::string& partSizeText, int recoveryParts,
                             const std::string& reassembler, const std::string& checksumFile,
                             const std::string& folder) {
  std::string text = std::to_string(parts) + (parts == 1 ? " part of " : " parts of ") +
                     partSizeText;
  if (recoveryParts > 0)
    text += " + " + std::to_string(recoveryParts) +
            (recoveryParts == 1 ? " recovery part" : " recovery parts");
  std::vector<std::string> others;
  if (!reassembler.empty()) others.push_back(ExtractFileName(reassembler));
  if (!checksumFile.empty()) others.push_back(ExtractFileName(checksumFile));
  if (others.size() == 1) text += ", " + others[0];
  if (others.size() == 2) text += ", " + others[0] + " and " + others[1];
  return text + " in " + ShortenPath(folder);
}

int64_t SpaceNeeded(const std::vector<TSpaceItem>& items, int64_t clusterBytes) {
  const auto onDisk = [clusterBytes](int64_t bytes) {
    if (bytes <= 0 || clusterBytes <= 0) return bytes > 0 ? bytes : int64_t{0};
    return (bytes + clusterBytes - 1) / clusterBytes * clusterBytes;
  };
  int64_t needed = 0;
  for (const TSpaceItem& item : items) {
    needed += onDisk(item.bytes);
    if (item.replaces >= 0) needed -= onDisk(item.replaces);
  }
  return needed > 0 ? needed : 0;
}

std::string SpaceRefusal(const std::string& what, const std::string& folder, int64_t needed,
                         int64_t freeBytes) {
  if (needed <= freeBytes) return std::string();
  return "There is not enough free space in \"" + folder + "\": " + what + " needs " +
         ReadableSize(needed) + ", the volume has " + ReadableSize(freeBytes < 0 ? 0 : freeBytes) +
         " free. Nothing was written !!";
}
