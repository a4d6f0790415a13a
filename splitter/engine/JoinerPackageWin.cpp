// The joiner-package writer and the stub it starts with.
#include "splitter/engine/JoinerPackage.h"

#include "package_format.h"
#include "splitter/base/Errors.h"
#include "splitter/base/Text.h"
#include "splitter/engine/FileIO.h"
#include "splitter/engine/Paths.h"

namespace {

// The part list in the ANSI code page, for a package without a record (its joiner reads the
// list as single-byte text); false when a character has no exact form there.
bool ToAnsiCodePage(const std::string& utf8, std::string& ansi) {
  const std::wstring wide = Widen(utf8);
  if (Narrow(wide) != utf8) return false;  // not UTF-8
  if (wide.empty()) {
    ansi.clear();
    return true;
  }
  const int n = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
  const int m = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0,
                                    nullptr, &usedDefault);
  if (m <= 0 || usedDefault) return false;
  std::string out(m, '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), n, &out[0], m, nullptr,
                      &usedDefault);
  std::wstring back(n, L'\0');
  if (usedDefault || MultiByteToWideChar(CP_ACP, 0, out.data(), m, &back[0], n) != n ||
      back != wide)
    return false;
  ansi = out;
  return true;
}

}  // namespace

namespace engine {

std::vector<char> LoadJoinerStubFrom(HMODULE module) {
  HRSRC res = FindResourceW(module, L"SPLITJOINER", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL loaded = res ? LoadResource(module, res) : nullptr;
  const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  const DWORD size = res ? SizeofResource(module, res) : 0;
  if (!data || size == 0)
    throw EVelkanError("The joiner program (resource SPLITJOINER) is missing");
  return std::vector<char>(data, data + size);
}

}  // namespace engine

std::vector<char> LoadJoinerStub() { return engine::LoadJoinerStubFrom(GetModuleHandleW(nullptr)); }

void WriteJoinerPackage(const std::string& sourcePath, const std::string& saveFolder, int partCount,
                        const std::vector<char>& stub, const std::vector<PartCheck>* checks) {
  if (partCount < 0) throw EVelkanError("The part count cannot be negative");
  if (checks && checks->size() != static_cast<size_t>(partCount))
    throw EVelkanError("The split job's part checks do not match the part count");

  // Everything after the stub, built first: record, part list, date, attributes, list offset.
  // With a record the list is UTF-8 and the record says so; without one it is single-byte.
  const std::string fileName = ExtractFileName(sourcePath);
  std::string list = BuildPartList(fileName, partCount);
  if (!checks && !ToAnsiCodePage(std::string(list), list))
    throw EVelkanError("The name \"" + fileName +
                       "\" has characters that a joiner package without its integrity record "
                       "cannot carry");
  if (list.size() > pkg::kMaxListLength)
    throw EVelkanError("Too many parts for a joiner package: choose a larger part size");
  std::string record = checks ? BuildIntegrityRecord(*checks, pkg::kFlagUtf8List) : std::string();
  const size_t listOffset = stub.size() + record.size();
  if (listOffset > 0x7FFFFFFFu) throw EVelkanError("The joiner program is too large");
  std::string tail = list;
  pkg::Trailer trailer;
  trailer.date = engine::ReadDosDateTime(sourcePath);
  // INVALID_FILE_ATTRIBUTES (all bits set) when they cannot be read: unknown.
  trailer.attributes = GetFileAttributesW(WinPath(sourcePath).c_str());
  trailer.listOffset = static_cast<pkg::i32>(listOffset);
  pkg::u8 encoded[pkg::kTrailerSize];
  pkg::EncodeTrailer(trailer, encoded);
  tail.append(reinterpret_cast<const char*>(encoded), pkg::kTrailerSize);
  // The record's CRC covers the list and the trailer too.
  SealIntegrityRecord(record, tail);
  tail.insert(0, record);

  // Created anew, so nothing of an older, longer package survives; deleted on a failed write.
  engine::WriteNewFile(JoinerPackagePath(sourcePath, saveFolder),
                       {{stub.data(), stub.size()}, {tail.data(), tail.size()}});
}
