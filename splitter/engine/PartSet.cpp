#include "splitter/engine/PartSet.h"

#include <cstdio>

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

bool ReadPackage(const std::string& path, TPackageContents& contents) {
  FileHandle file(OpenToInspect(path));
  LARGE_INTEGER size;
  if (!file.Valid() || !GetFileSizeEx(file.Get(), &size)) return false;
  const HANDLE h = file.Get();
  return ReadOwnPackage(static_cast<uint64_t>(size.QuadPart),
                        [h](uint64_t offset, uint32_t length) { return ReadAt(h, offset, length); },
                        contents);
}

bool ReadSfv(const std::string& path, TSfvContent& content) {
  FileHandle file(OpenToInspect(path));
  LARGE_INTEGER size;
  if (!file.Valid() || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > kChecksumFileMaxBytes)
    return false;
  return ParseChecksumFile(ReadAt(file.Get(), 0, static_cast<uint32_t>(size.QuadPart)), content);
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

// A package beside the parts (base_.exe) that lists `firstPart` first.
bool PackageBeside(const std::string& folder, const std::string& base, const std::string& firstPart,
                   TPackageContents& p) {
  const std::string path = folder + base + "_.exe";
  return FileExists(path) && ReadPackage(path, p) && !p.parts.empty() &&
         SameNameAscii(p.parts[0], firstPart);
}

std::string Numbered(const std::string& base, int n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, ".%03d", n);
  return base + digits;
}

// A name that can only mean a file in the parts' folder: not empty, no folder or drive
// delimiter, not "." or "..", no control character, and not a device's name (CON, NUL.txt,
// COM1, ...). A package or list naming anything else is not taken (the joiner refuses it too).
bool IsBareFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
  for (char& c : stem)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
      stem == "CONOUT$")
    return false;
  return !(stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '0' && stem[3] <= '9');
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

bool FindSet(const std::string& path, TPartSet& set) {
  set = TPartSet();
  const std::string folder = ExtractFilePath(path);
  const std::string name = ExtractFileName(path);
  const std::string ext = ExtractFileExt(name);
  set.request.folder = folder;

  if (EndsWithAscii(name, "_.exe")) {
    TPackageContents p;
    if (!ReadPackage(path, p)) return false;
    FromPackage(path, p, set);
    return true;
  }
  if (SameNameAscii(ext, ".sfv")) {
    TSfvContent sfv;
    if (!ReadSfv(path, sfv)) return false;
    // The package of the same set, when it is there, checks more (lengths, the whole size).
    TPackageContents p;
    if (PackageBeside(folder, ChangeFileExt(name, ""), sfv.entries[0].name, p) &&
        p.parts.size() == sfv.entries.size() && !p.entries.empty()) {
      FromPackage(folder + ChangeFileExt(name, "") + "_.exe", p, set);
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
  if (PackageBeside(folder, base, name, p)) {
    FromPackage(folder + base + "_.exe", p, set);
    return true;
  }
  TSfvContent sfv;
  const std::string sfvPath = folder + base + ".sfv";
  if (FileExists(sfvPath) && ReadSfv(sfvPath, sfv) && SameNameAscii(sfv.entries[0].name, name)) {
    FromSfv(sfvPath, sfv, set);
    return true;
  }
  // The numbered parts that follow one another from this one.
  const int first = ext == ".000" ? 0 : 1;
  for (int n = first;; ++n) {
    const std::string part = n == first ? name : Numbered(base, n);
    if (FileSizeOf(folder + part) < 0 || DirectoryExists(folder + part)) break;
    TJoinPart joinPart;
    joinPart.name = part;
    set.request.parts.push_back(joinPart);
  }
  if (set.request.parts.size() < 2) return false;
  set.check = TSetCheck::kSizesOnly;
  set.request.targetName = base;
  return true;
}

}  // namespace

bool FindPartSet(const std::string& path, TPartSet& set) {
  if (FindSet(path, set) && NamesAreBare(set.request) && TargetIsNoneOfItsOwnFiles(set))
    return true;
  set = TPartSet();
  return false;
}
