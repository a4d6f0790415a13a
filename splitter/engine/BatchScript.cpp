// The batch-script writer and the check the window makes before a batch split.
#include <windows.h>

#include "splitter/engine/FileIO.h"
#include "splitter/engine/Paths.h"
#include "splitter/engine/Reassembler.h"
#include "splitter/base/Errors.h"

namespace {

std::string NoOemFormMessage(const std::string& fileName) {
  return "The name \"" + fileName +
         "\" holds characters that a batch file cannot carry (they have no form in the OEM code "
         "page the command interpreter reads).\rRename the file, or use the newer 'executable' "
         "system instead of the 'DOS batch file' mode to re-assemble the file";
}

}  // namespace

bool ToOemCodePage(const std::string& ansi, std::string& oem) {
  if (ansi.find('\0') != std::string::npos) return false;
  if (ansi.empty()) {
    oem.clear();
    return true;
  }
  const DWORD n = static_cast<DWORD>(ansi.size());
  std::string out(ansi.size(), '\0');
  std::string back(ansi.size(), '\0');
  if (!CharToOemBuffA(ansi.data(), &out[0], n) || !OemToCharBuffA(out.data(), &back[0], n))
    return false;
  if (back != ansi) return false;
  oem = out;
  return true;
}

bool CheckBatchLineLength(const std::string& fileName, int partCount, std::string* warning) {
  std::string message;
  std::string oem;
  // Every part name is made of the file name's characters: converting the name decides.
  if (!ToOemCodePage(fileName, oem))
    message = NoOemFormMessage(fileName);
  else if (BatchLineLength(fileName, partCount) > kBatchLineLimit)
    message = kBatchLineWarning;
  if (warning) *warning = message;
  return message.empty();
}

void WriteBatchScript(const std::string& sourcePath, const std::string& saveFolder, int partCount) {
  if (partCount < 1) throw EVelkanError("There are no parts to re-assemble");
  const std::string fileName = ExtractFileName(sourcePath);
  std::string line;
  if (!ToOemCodePage(BuildBatchLine(fileName, partCount) + "\r\n", line))
    throw EVelkanError(NoOemFormMessage(fileName));
  engine::WriteNewFile(BatchScriptPath(sourcePath, saveFolder), {{line.data(), line.size()}});
}
