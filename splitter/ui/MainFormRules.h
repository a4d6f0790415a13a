// Pure rules of the main window: the shortened path shown in the boxes, the save folder that a
// folder choice gives, the progress position and the welcome rule. No Windows headers: built and
// tested natively.
#pragma once

#include <cstdint>
#include <string>

// The text shown in the save-folder box when the parts go beside the file to split.
extern const char* const kSameFolderText;

// A text longer than 49 characters is shown as its first 22 characters, " ... " and its last 23;
// shorter texts are shown whole. Display only: decisions use the full values.
std::string ShortenPath(const std::string& text);

// The save folder for a name returned by the folder chooser: the folder of that name (ending in
// "\"), or kSameFolderText when it is the folder of the source path (exact comparison).
std::string SaveFolderFromChoice(const std::string& returnedName, const std::string& sourcePath);

// The folder as the split uses it: ends in "\" (appended when missing; empty stays empty).
std::string IncludeTrailingDelimiter(const std::string& folder);

// Progress bar position 0..100 after a part: the whole percent of the bytes written so far.
int ProgressPosition(int64_t totalBytes, int64_t bytesLeft);

// Whether the welcome panel stays shown at start: not when the stored version equals the running
// one (trimmed), nor after a confirmed donation.
bool WelcomePanelShown(const std::string& trimmedVersion, const std::string& storedVersion,
                       bool donated);

// The custom-size box's key filter: digits, backspace (8) and 12 pass; everything else is
// discarded, the full stop included, so custom sizes are whole numbers.
bool CustomSizeKeyPasses(char key);
