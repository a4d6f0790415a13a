// The batch-script writer and the check the window makes before a batch split.
#include "splitter/engine/BatchScript.h"

#include <windows.h>

#include "splitter/base/Errors.h"
#include "splitter/base/Text.h"
#include "splitter/engine/FileIO.h"
#include "splitter/engine/Paths.h"

bool ToOemCodePage(const std::string& utf8, std::string& oem) {
  if (utf8.find('\0') != std::string::npos) return false;
  if (utf8.empty()) {
    oem.clear();
    return true;
  }
  const std::wstring wide = Widen(utf8);
  if (Narrow(wide) != utf8) return false;  // not UTF-8
  const int n = static_cast<int>(wide.size());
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

std::string BatchScriptRefusal(const std::string& fileName) {
  return BatchFormRefusal(fileName, ToOemCodePage);
}

bool CheckBatchLineLength(const std::string& fileName, int partCount, std::string* warning) {
  // Every part name is made of the file name's characters: the name decides the form. The
  // length is that of the line the interpreter runs, which for the self-named form is the
  // line with the names written out.
  std::string message = BatchScriptRefusal(fileName);
  if (message.empty() && BatchLineLength(fileName, partCount) > kBatchLineLimit)
    message = kBatchLineWarning;
  if (warning) *warning = message;
  return message.empty();
}

void WriteBatchScript(const std::string& sourcePath, const std::string& saveFolder, int partCount) {
  if (partCount < 1) throw EVelkanError("There are no parts to re-assemble");
  const std::string fileName = ExtractFileName(sourcePath);
  std::string script;
  if (!BuildBatchScript(fileName, partCount, ToOemCodePage, script)) {
    const std::string why = BatchScriptRefusal(fileName);
    throw EVelkanError(why.empty() ? "The batch script cannot be written for \"" + fileName + "\""
                                   : why);
  }
  engine::WriteNewFile(BatchScriptPath(sourcePath, saveFolder), {{script.data(), script.size()}});
}
