// The pure side of the batch script: its line, its form for a name, and the line's length.
#include "splitter/engine/BatchScript.h"

#include "splitter/engine/Paths.h"

const char* const kBatchLineWarning =
    "Batch file's command line will be larger than Windows\r"
    "itself allows it to be..  You have three options:\r"
    "\r"
    " - Rename the file you want to split to a much shorter name\r"
    " - Split file to a smaller quantity of files\r"
    " - Use the newer 'executable' system instead of the\r"
    "   'DOS batch file' mode to re-assemble the file";

namespace {

std::string EscapePercent(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// Length in UTF-16 units of UTF-8 text (the characters the command interpreter counts), with
// every "%" counted twice as EscapePercent writes it: one unit per byte that starts a character,
// two for a character beyond U+FFFF (a four-byte sequence). Ill-formed bytes count as one each.
int64_t EscapedUnits(const std::string& utf8) {
  int64_t units = 0;
  for (char ch : utf8) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if ((b & 0xC0) != 0x80) ++units;  // not a continuation byte
    if (b >= 0xF0) ++units;           // a surrogate pair
    if (ch == '%') ++units;
  }
  return units;
}

std::string NoOemFormMessage(const std::string& fileName, const char* what) {
  return "The name \"" + fileName + "\" cannot be written into a batch file: " + what +
         ".\rRename the file, or use the newer 'executable' system instead of the 'DOS batch "
         "file' mode to re-assemble the file";
}

}  // namespace

std::string BatchScriptPath(const std::string& sourcePath, const std::string& saveFolder) {
  return saveFolder + ChangeFileExt(ExtractFileName(sourcePath), ".bat");
}

std::string BuildSelfNamedBatchLine(const std::string& fileName, int partCount) {
  const std::string self = "%~n0";  // the script's name without ".bat": the source's base name
  std::string line = "Copy /b ";
  for (int i = 0; i < partCount; ++i) {
    if (i > 0) line += '+';
    line += '"' + self + ExtractFileExt(PartName(fileName, i)) + '"';
  }
  line += " \"" + self + EscapePercent(ExtractFileExt(fileName)) + '"';
  return line;
}

TBatchForm BatchFormOf(const std::string& fileName, const TToScriptBytes& toScript) {
  std::string bytes;
  if (toScript(fileName, bytes)) return TBatchForm::kNamed;
  if (ChangeFileExt(fileName, "").find('%') != std::string::npos) return TBatchForm::kRefused;
  return toScript(ExtractFileExt(fileName), bytes) ? TBatchForm::kSelfNamed : TBatchForm::kRefused;
}

std::string BatchFormRefusal(const std::string& fileName, const TToScriptBytes& toScript) {
  if (BatchFormOf(fileName, toScript) != TBatchForm::kRefused) return std::string();
  std::string bytes;
  if (!toScript(ExtractFileExt(fileName), bytes))
    return NoOemFormMessage(fileName,
                            "its extension holds characters that the command interpreter cannot "
                            "read from a batch file (they have no form in its OEM code page)");
  return NoOemFormMessage(fileName,
                          "it holds characters that have no form in the command interpreter's "
                          "OEM code page together with a \"%\" sign");
}

bool BuildBatchScript(const std::string& fileName, int partCount, const TToScriptBytes& toScript,
                      std::string& bytes) {
  switch (BatchFormOf(fileName, toScript)) {
    case TBatchForm::kNamed:
      return toScript(BuildBatchLine(fileName, partCount) + "\r\n", bytes);
    case TBatchForm::kSelfNamed:
      return toScript(BuildSelfNamedBatchLine(fileName, partCount) + "\r\n", bytes);
    case TBatchForm::kRefused:
      break;
  }
  return false;
}

std::string BuildBatchLine(const std::string& fileName, int partCount) {
  std::string line = "Copy /b ";
  for (int i = 0; i < partCount; ++i) {
    if (i > 0) line += '+';
    line += '"' + EscapePercent(PartName(fileName, i)) + '"';
  }
  line += " \"" + EscapePercent(fileName) + '"';
  return line;
}

int64_t BatchLineLength(const std::string& fileName, int partCount) {
  if (partCount < 1) return 8 + 1 + 2 + EscapedUnits(fileName);  // no part: command and target
  // Each part name: escaped base + "." + max(3, digits of i), quoted; N - 1 plus signs between.
  const int64_t base = EscapedUnits(ChangeFileExt(fileName, ""));
  int64_t digitTotal = 0;
  int64_t low = 0;  // the numbers in [low, high) have `digits` digits
  int64_t high = 1000;
  for (int digits = 3; low < partCount; ++digits, low = high, high *= 10)
    digitTotal += ((high < partCount ? high : partCount) - low) * digits;
  const int64_t names = partCount * (base + 1 + 2) + digitTotal;
  const int64_t target = 2 + EscapedUnits(fileName);
  return 8 + names + (partCount - 1) + 1 + target;
}
