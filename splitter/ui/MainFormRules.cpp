#include "splitter/ui/MainFormRules.h"

#include "splitter/engine/Paths.h"

const char* const kSameFolderText = "(same path of file to split)";

std::string ShortenPath(const std::string& text) {
  if (text.size() <= 49) return text;
  return text.substr(0, 22) + " ... " + text.substr(text.size() - 23);
}

std::string IncludeTrailingDelimiter(const std::string& folder) {
  if (folder.empty() || folder.back() == '\\') return folder;
  return folder + "\\";
}

std::string SaveFolderFromChoice(const std::string& returnedName, const std::string& sourcePath) {
  const std::string chosen = ExtractFileDir(returnedName);
  if (!sourcePath.empty() && chosen == ExtractFileDir(sourcePath)) return kSameFolderText;
  return IncludeTrailingDelimiter(chosen);
}

int ProgressPosition(int64_t totalBytes, int64_t bytesLeft) {
  if (totalBytes <= 0) return 0;
  if (bytesLeft <= 0) return 100;
  if (bytesLeft >= totalBytes) return 0;
  const long double done = static_cast<long double>(totalBytes - bytesLeft);
  return static_cast<int>(done * 100.0L / static_cast<long double>(totalBytes));
}

bool WelcomePanelShown(const std::string& trimmedVersion, const std::string& storedVersion,
                       bool donated) {
  return !donated && trimmedVersion != storedVersion;
}

bool CustomSizeKeyPasses(char key) { return key == 8 || key == 12 || (key >= '0' && key <= '9'); }
