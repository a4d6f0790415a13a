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
  const int size = static_cast<int>(ansi.size());
  const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), size, nullptr, 0);
  if (n <= 0) return false;
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), size, &wide[0], n);
  // No "closest" characters: a character without an OEM form fails the conversion.
  BOOL usedDefault = FALSE;
  const int m = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0,
                                    nullptr, &usedDefault);
  if (m <= 0 || usedDefault) return false;
  std::string out(m, '\0');
  WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), n, &out[0], m, nullptr,
                      &usedDefault);
  if (usedDefault) return false;
  // And back to the same text.
  std::wstring back(n, L'\0');
  if (MultiByteToWideChar(CP_OEMCP, 0, out.data(), m, &back[0], n) != n || back != wide)
    return false;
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
