#include "splitter/engine/Paths.h"

#include <vector>

#include "part_set.h"

namespace {

// Index of the last "\" or ":", or npos.
std::string::size_type LastDelimiter(const std::string& path) { return path.find_last_of("\\:"); }

// Index of the "." that starts the extension, or npos.
std::string::size_type ExtensionStart(const std::string& path) {
  std::string::size_type i = path.find_last_of(".\\:");
  return i != std::string::npos && path[i] == '.' ? i : std::string::npos;
}

}  // namespace

std::string ExtractFileName(const std::string& path) {
  std::string::size_type i = LastDelimiter(path);
  return i == std::string::npos ? path : path.substr(i + 1);
}

std::string ExtractFilePath(const std::string& path) {
  std::string::size_type i = LastDelimiter(path);
  return i == std::string::npos ? std::string() : path.substr(0, i + 1);
}

std::string ExcludeTrailingDelimiter(const std::string& folder) {
  const std::string::size_type n = folder.size();
  // Kept after a drive (":"), after another "\" (the start of "\\server") and when alone.
  if (n >= 2 && folder[n - 1] == '\\' && folder[n - 2] != ':' && folder[n - 2] != '\\')
    return folder.substr(0, n - 1);
  return folder;
}

std::string ExtractFileDir(const std::string& path) {
  return ExcludeTrailingDelimiter(ExtractFilePath(path));
}

std::string ExtractFileExt(const std::string& name) {
  std::string::size_type i = ExtensionStart(name);
  return i == std::string::npos ? std::string() : name.substr(i);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  std::string::size_type i = ExtensionStart(path);
  return (i == std::string::npos ? path : path.substr(0, i)) + ext;
}

namespace {

// The part-name rule of common/part_set.h over the name of path (its folder kept as it is).
std::string RuleName(const std::string& path, uint32_t n, uint32_t row) {
  const std::string folder = ExtractFilePath(path);
  const std::string name = path.substr(folder.size());
  std::string out(name.size() + 12, '\0');
  out.resize(pset::WritePartName(name.data(), static_cast<pset::u32>(name.size()), n, &out[0], row));
  return folder + out;
}

}  // namespace

std::string PartName(const std::string& fileName, int n) {
  return RuleName(fileName, static_cast<uint32_t>(n), 0);
}

std::string RecoveryPartName(const std::string& fileName, int row) {
  return RuleName(fileName, 0, static_cast<uint32_t>(row) + 1);
}

TNameCheck CheckFileName(const std::string& name) {
  std::vector<pset::u32> codes(name.size() + 1);
  const pset::i32 n =
      pset::DecodeUtf8(name.data(), static_cast<pset::u32>(name.size()), codes.data());
  if (n < 0) return TNameCheck::kNotBare;
  switch (pset::CheckName(codes.data(), static_cast<pset::u32>(n))) {
    case pset::kNameOk:
      return TNameCheck::kBare;
    case pset::kNameDevice:
      return TNameCheck::kDevice;
    case pset::kNameNotBare:
      break;
  }
  return TNameCheck::kNotBare;
}

bool IsBareFileName(const std::string& name) { return CheckFileName(name) == TNameCheck::kBare; }

int64_t PartCount(int64_t totalSize, int64_t partSize) {
  if (totalSize <= 0 || partSize <= 0) return 0;
  return totalSize / partSize + (totalSize % partSize != 0 ? 1 : 0);
}

bool SameNameAscii(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}
