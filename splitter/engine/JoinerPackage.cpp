// The pure side of the joiner package: its name.
#include "splitter/engine/JoinerPackage.h"

#include "splitter/engine/Paths.h"

std::string JoinerPackagePath(const std::string& sourcePath, const std::string& saveFolder) {
  return saveFolder + ChangeFileExt(ExtractFileName(sourcePath), "") + "_.exe";
}
