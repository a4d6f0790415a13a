#include "splitter/engine/PartSet.h"

#include <map>

#include "part_set.h"

#include "splitter/base/FileSystem.h"
#include "splitter/base/Handles.h"
#include "splitter/base/Text.h"
#include "splitter/engine/ChecksumFile.h"
#include "splitter/engine/FileIO.h"
#include "splitter/engine/OwnOutputs.h"
#include "splitter/engine/Paths.h"

namespace {

using engine::OpenToInspect;
using engine::ReadAt;

// A package of Velkan's at path; *damaged when it is one whose record is damaged.
bool ReadPackage(const std::string& path, TPackageContents& contents, bool* damaged) {
  *damaged = false;
  FileHandle file(OpenToInspect(path));
  LARGE_INTEGER size;
  if (!file.Valid() || !GetFileSizeEx(file.Get(), &size)) return false;
  const HANDLE h = file.Get();
  return ReadOwnPackage(static_cast<uint64_t>(size.QuadPart),
                        [h](uint64_t offset, uint32_t length) { return ReadAt(h, offset, length); },
                        contents, damaged);
}

bool ReadSfv(const std::string& path, TSfvContent& content) {
  FileHandle file(OpenToInspect(path));
  LARGE_INTEGER size;
  if (!file.Valid() || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > kChecksumFileMaxBytes)
    return false;
  return ParseChecksumFile(ReadAt(file.Get(), 0, static_cast<uint32_t>(size.QuadPart)), content);
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string DamagedPackage(const std::string& path) {
  return "The joiner package " + Quoted(ExtractFileName(path)) +
         " is damaged: its integrity record does not match it, so it cannot tell whether the "
         "parts are right. Nothing was re-assembled; copy the package again !!";
}

// A file or folder whose name has the form of a part of `base` (base + "." + its number).
struct TNumbered {
  std::string name;
  bool folder = false;
};

// The files and folders in folder named like parts of base (its case aside), by number.
std::map<uint32_t, TNumbered> NumberedNames(const std::string& folder, const std::string& base) {
  std::map<uint32_t, TNumbered> found;
  WIN32_FIND_DATAW data;
  FindHandle find(FindFirstFileW(WinPath(folder + "*").c_str(), &data));
  if (!find.Valid()) return found;
  do {
    const std::string name = Narrow(data.cFileName);
    uint32_t baseLength = 0, number = 0;
    if (!pset::ParsePartNumber(name.data(), static_cast<uint32_t>(name.size()), &baseLength,
                               &number) ||
        !SameNameAscii(name.substr(0, baseLength), base))
      continue;
    TNumbered entry;
    entry.name = name;
    entry.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    found[number] = entry;
  } while (FindNextFileW(find.Get(), &data));
  return found;
}

// The numbered set of base from number `first`: every number up to the highest found must be a
// file. Its names in order; on a gap or a folder, refusal names it and what follows it.
bool WholeNumberedSet(const std::map<uint32_t, TNumbered>& found, const std::string& base,
                      uint32_t first, std::vector<std::string>& names, std::string& refusal) {
  names.clear();
  uint32_t highest = 0;
  bool any = false;
  for (const auto& f : found) {
    if (f.second.folder || f.first < first) continue;
    highest = f.first;
    any = true;
  }
  if (!any) return false;
  for (uint32_t n = first; n <= highest; ++n) {
    const auto at = found.find(n);
    if (at == found.end() || at->second.folder) {
      const std::string missing = at == found.end() ? PartName(base + ".x", static_cast<int>(n))
                                                    : at->second.name;
      auto next = found.upper_bound(n);
      while (next->second.folder) ++next;  // a file follows: n is below the highest
      size_t after = 0;
      for (auto i = next; i != found.end(); ++i) after += !i->second.folder;
      refusal = Quoted(missing) + " is missing" +
                (at != found.end() ? std::string(" (a folder has its name)") : std::string()) +
                "; " + Quoted(next->second.name) +
                (after == 1   ? std::string(" follows it")
                 : after == 2 ? std::string(" and 1 more part follow it")
                              : " and " + std::to_string(after - 1) + " more parts follow it") +
                ". The set is not whole: nothing was re-assembled. Copy the missing part into "
                "the folder first !!";
      return false;
    }
    names.push_back(at->second.name);
  }
  return names.size() >= 2;
}

// The entries of a checksum file as the numbered set they must be: the parts of one name,
// numbered from 0 or 1 without a gap, each once, put in the order of their numbers whatever the
// order of the lines; every part of that name in the folder listed; for Velkan's own file, the
// part names and count its comment gives. False with refusal saying why.
bool OrderSfv(const std::string& folder, const std::string& sfvName, TSfvContent& sfv,
              std::string& refusal) {
  const std::string shown = "The checksum file " + Quoted(sfvName);
  std::map<uint32_t, TSfvEntry> byNumber;
  std::string base;
  for (const TSfvEntry& e : sfv.entries) {
    uint32_t baseLength = 0, number = 0;
    if (!pset::ParsePartNumber(e.name.data(), static_cast<uint32_t>(e.name.size()), &baseLength,
                               &number) ||
        (!byNumber.empty() && !SameNameAscii(e.name.substr(0, baseLength), base))) {
      refusal = shown + " lists " + Quoted(e.name) +
                ", which is not a numbered part of the same set as the others. Nothing was "
                "re-assembled !!";
      return false;
    }
    if (DirectoryExists(folder + e.name)) {
      refusal = shown + " lists " + Quoted(e.name) + ", which is a folder, not a part. Nothing "
                "was re-assembled !!";
      return false;
    }
    if (byNumber.empty()) base = e.name.substr(0, baseLength);
    if (!byNumber.emplace(number, e).second) {
      refusal = shown + " lists part " + Quoted(e.name) + " twice. Nothing was re-assembled !!";
      return false;
    }
  }
  const uint32_t first = byNumber.begin()->first;
  if (first > 1 || byNumber.rbegin()->first - first + 1 != byNumber.size()) {
    uint32_t n = first > 1 ? 0 : first;
    while (byNumber.count(n)) ++n;
    refusal = shown + " does not list " + Quoted(PartName(base + ".x", static_cast<int>(n))) +
              ": the set it lists is not whole. Nothing was re-assembled !!";
    return false;
  }
  for (const auto& f : NumberedNames(folder, base)) {
    if (f.first >= first && !byNumber.count(f.first) && !f.second.folder) {
      refusal = shown + " does not list the part " + Quoted(f.second.name) +
                ", which is in the folder. Nothing was re-assembled !!";
      return false;
    }
  }
  sfv.entries.clear();
  for (const auto& e : byNumber) sfv.entries.push_back(e.second);
  if (!sfv.original.name.empty()) {
    bool named = sfv.original.parts == static_cast<int64_t>(sfv.entries.size()) && first == 0;
    for (size_t i = 0; named && i < sfv.entries.size(); ++i)
      named = SameNameAscii(sfv.entries[i].name, PartName(sfv.original.name, static_cast<int>(i)));
    if (!named) {
      refusal = shown + " says " + Quoted(sfv.original.name) + " was split into " +
                std::to_string(sfv.original.parts) + " parts but lists " +
                std::to_string(sfv.entries.size()) + " other ones. Nothing was re-assembled !!";
      return false;
    }
  }
  return true;
}

bool EndsWithAscii(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && SameNameAscii(text.substr(text.size() - end.size()), end);
}

void FromPackage(const std::string& path, const TPackageContents& p, TPartSet& set) {
  set.checkFile = path;
  set.check = p.entries.empty() ? TSetCheck::kSizesOnly : TSetCheck::kPackage;
  set.request.targetName = p.originalName;
  set.request.originalSize = p.originalSize;
  set.request.dosDate = p.dosDate;
  set.request.utcTime = p.utcTime;
  set.request.attributes = p.attributes;
  for (size_t i = 0; i < p.parts.size(); ++i) {
    TJoinPart part;
    part.name = p.parts[i];
    if (!p.entries.empty()) {
      part.size = static_cast<int64_t>(p.entries[i].size);
      part.hasCrc = true;
      part.crc = p.entries[i].crc;
    }
    set.request.parts.push_back(part);
  }
  // Named as the package looks for them: after its first part.
  for (size_t j = 0; j < p.recovery.size() && !p.parts.empty(); ++j) {
    TJoinPart rec;
    rec.name = RecoveryPartName(p.parts[0], static_cast<int>(j));
    rec.size = static_cast<int64_t>(p.recovery[j].size);
    rec.hasCrc = true;
    rec.crc = p.recovery[j].crc;
    set.recovery.push_back(rec);
  }
}

// The original's name for parts named like name.000 or name.ext.001: the name without the
// part's number.
std::string TargetOfPart(const std::string& partName) { return ChangeFileExt(partName, ""); }

void FromSfv(const std::string& path, const TSfvContent& sfv, TPartSet& set) {
  set.checkFile = path;
  set.check = TSetCheck::kChecksumFile;
  set.request.targetName =
      sfv.original.name.empty() ? TargetOfPart(sfv.entries[0].name) : sfv.original.name;
  if (!sfv.original.name.empty()) set.request.originalSize = sfv.original.size;
  for (const TSfvEntry& e : sfv.entries) {
    TJoinPart part;
    part.name = e.name;
    part.hasCrc = true;
    part.crc = e.crc;
    set.request.parts.push_back(part);
  }
}

// A package beside the parts (base_.exe) that lists `firstPart` first; *damaged when a
// package of Velkan's is there whose record is damaged.
bool PackageBeside(const std::string& folder, const std::string& base, const std::string& firstPart,
                   TPackageContents& p, bool* damaged) {
  *damaged = false;
  const std::string path = folder + base + "_.exe";
  return FileExists(path) && ReadPackage(path, p, damaged) && !p.parts.empty() &&
         SameNameAscii(p.parts[0], firstPart);
}

// A package without a record checks nothing: the checksum file beside it, when it lists exactly
// its parts, gives their CRC-32s.
void UseSfvBeside(const std::string& folder, const std::string& base, TPartSet& set) {
  if (set.check != TSetCheck::kSizesOnly) return;
  const std::string path = folder + base + ".sfv";
  TSfvContent sfv;
  std::string refusal;
  if (!FileExists(path) || !ReadSfv(path, sfv) || !OrderSfv(folder, base + ".sfv", sfv, refusal) ||
      sfv.entries.size() != set.request.parts.size())
    return;
  for (size_t i = 0; i < sfv.entries.size(); ++i)
    if (!SameNameAscii(sfv.entries[i].name, set.request.parts[i].name)) return;
  for (size_t i = 0; i < sfv.entries.size(); ++i) {
    set.request.parts[i].hasCrc = true;
    set.request.parts[i].crc = sfv.entries[i].crc;
  }
  set.check = TSetCheck::kChecksumFile;
  set.checkFile = path;
}

bool NamesAreBare(const TJoinRequest& r) {
  if (!IsBareFileName(r.targetName)) return false;
  for (const TJoinPart& part : r.parts)
    if (!IsBareFileName(part.name)) return false;
  return true;
}

// The file rebuilt is never one of the set's own files: a list naming one of its parts, or the
// package or checksum file itself, as the original would have it replaced by the whole.
bool TargetIsNoneOfItsOwnFiles(const TPartSet& set) {
  const std::string& target = set.request.targetName;
  if (!set.checkFile.empty() && SameNameAscii(ExtractFileName(set.checkFile), target))
    return false;
  for (const TJoinPart& part : set.request.parts)
    if (SameNameAscii(part.name, target)) return false;
  return true;
}

}  // namespace

bool SizesFitASet(const std::vector<int64_t>& sizes) {
  if (sizes.size() < 2 || sizes[0] <= 0) return false;
  for (size_t i = 1; i + 1 < sizes.size(); ++i)
    if (sizes[i] != sizes[0]) return false;
  return sizes.back() > 0 && sizes.back() <= sizes[0];
}

namespace {

bool FindSet(const std::string& path, TPartSet& set, std::string& refusal) {
  set = TPartSet();
  const std::string folder = ExtractFilePath(path);
  const std::string name = ExtractFileName(path);
  const std::string ext = ExtractFileExt(name);
  set.request.folder = folder;
  bool damaged = false;

  if (EndsWithAscii(name, "_.exe")) {
    TPackageContents p;
    if (!ReadPackage(path, p, &damaged)) {
      if (damaged) refusal = DamagedPackage(path);
      return false;
    }
    FromPackage(path, p, set);
    UseSfvBeside(folder, name.substr(0, name.size() - 5), set);
    return true;
  }
  if (SameNameAscii(ext, ".sfv")) {
    TSfvContent sfv;
    if (!ReadSfv(path, sfv)) {
      if (!sfv.refusal.empty())
        refusal = "The checksum file " + Quoted(name) + " cannot describe a set of parts: " +
                  sfv.refusal + ". It is offered for splitting instead !!";
      return false;
    }
    if (!OrderSfv(folder, name, sfv, refusal)) return false;
    // The package of the same set, when it is there, checks more (lengths, the whole size).
    TPackageContents p;
    const std::string base = ChangeFileExt(name, "");
    const bool package = PackageBeside(folder, base, sfv.entries[0].name, p, &damaged);
    if (damaged) {
      refusal = DamagedPackage(folder + base + "_.exe");
      return false;
    }
    if (package && p.parts.size() == sfv.entries.size() && !p.entries.empty()) {
      FromPackage(folder + base + "_.exe", p, set);
      return true;
    }
    FromSfv(path, sfv, set);
    return true;
  }
  if (ext != ".000" && ext != ".001") return false;
  const std::string base = ChangeFileExt(name, "");
  // A .001 after a .000 is the second part of a set, not its first.
  if (ext == ".001" && FileExists(folder + base + ".000")) return false;
  TPackageContents p;
  if (PackageBeside(folder, base, name, p, &damaged)) {
    FromPackage(folder + base + "_.exe", p, set);
    UseSfvBeside(folder, base, set);
    return true;
  }
  if (damaged) {
    refusal = DamagedPackage(folder + base + "_.exe");
    return false;
  }
  TSfvContent sfv;
  const std::string sfvPath = folder + base + ".sfv";
  if (FileExists(sfvPath) && ReadSfv(sfvPath, sfv)) {
    std::string sfvRefusal;
    if (OrderSfv(folder, base + ".sfv", sfv, sfvRefusal) &&
        SameNameAscii(sfv.entries[0].name, name)) {
      FromSfv(sfvPath, sfv, set);
      return true;
    }
  }
  // The numbered parts from this one: every number up to the highest present must be a file.
  std::vector<std::string> names;
  if (!WholeNumberedSet(NumberedNames(folder, base), base, ext == ".000" ? 0 : 1, names, refusal))
    return false;
  for (const std::string& part : names) {
    TJoinPart joinPart;
    joinPart.name = part;
    set.request.parts.push_back(joinPart);
  }
  set.check = TSetCheck::kSizesOnly;
  set.request.targetName = base;
  return true;
}

}  // namespace

bool FindPartSet(const std::string& path, TPartSet& set, std::string* refusal) {
  std::string why;
  if (FindSet(path, set, why) && NamesAreBare(set.request) && TargetIsNoneOfItsOwnFiles(set))
    return true;
  set = TPartSet();
  if (refusal) *refusal = why;
  return false;
}
