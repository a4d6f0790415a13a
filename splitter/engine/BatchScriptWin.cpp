// The batch-script writer and the check the window makes before a batch split.
#include "splitter/engine/BatchScript.h"

#include <windows.h>

#include "splitter/base/Errors.h"
#include "splitter/base/Text.h"
#include "splitter/engine/FileIO.h"
#include "splitter/engine/Paths.h"

bool ToOemCodePage(const std::string& utf8, std::string& oem) {
  return ToCodePage(utf8, CP_OEMCP, oem);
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
