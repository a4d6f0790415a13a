#include "splitter/ui/SizeModel.h"

#include <algorithm>
#include <cmath>

#include "splitter/engine/Paths.h"
#include "splitter/ui/NumberFormat.h"

namespace {
int ClampUnit(int position) { return std::min(4, std::max(1, position)); }
}  // namespace

TSizeModel::TSizeModel(char decimalSeparator) : separator_(decimalSeparator) {}

const char* TSizeModel::UnitText(int position) {
  static const char* const kTexts[] = {"b", "Kb", "Mb", "Gb"};
  return kTexts[ClampUnit(position) - 1];
}

void TSizeModel::SetFileSize(int64_t bytes) {
  originalSize_ = static_cast<long double>(bytes) / UnitDivisor();
  oldSizeText_ = FormatSize(originalSize_, separator_);
  if (sizeFilesText_ != "0") ShowCount();
}

void TSizeModel::UnitEntered(int position) { previousUnitPosition_ = ClampUnit(position); }

void TSizeModel::UnitChanged(int position) {
  position = ClampUnit(position);
  const int from = unitPosition_;  // the unit both sizes are in
  unitPosition_ = position;
  std::string text = UnitText(position);
  if (text == unitsText_) return;  // the conversion follows a change of the unit text only
  unitsText_ = text;
  // By a power of two: exact in an extended float.
  const int exponent = 10 * (from - position);
  // From Kb (2) to Mb (3) the exponent is 10 * (2 - 3) = -10, so 1536 becomes 1.5.
  partSize_ = std::ldexp(partSize_, exponent);
  originalSize_ = std::ldexp(originalSize_, exponent);
  sizeFilesText_ = FormatSize(partSize_, separator_);
  oldSizeText_ = FormatSize(originalSize_, separator_);
}

void TSizeModel::Step(int s) {
  // A step of -256 adds 256 * 512 = 131072 bytes, which is 128 in Kb or 0.125 in Mb.
  partSize_ -= static_cast<long double>(s * 512) / UnitDivisor();
  if (partSize_ < 0) partSize_ = 0;
  if (partSize_ > originalSize_) partSize_ = originalSize_;
  sizeFilesText_ = FormatSize(partSize_, separator_);
  if (sizeFilesText_ == "0") {
    numPartsText_ = "0";
  } else {
    ShowCount();
  }
}

void TSizeModel::FixedSize(long double megabytes) {
  UnitEntered(unitPosition_);
  // The switch comes before the assignment: it converts the file size too, and would rescale a
  // part size set earlier.
  UnitChanged(3);
  partSize_ = megabytes;
  sizeFilesText_ = FormatSize(partSize_, separator_);
  ShowCount();
}

void TSizeModel::CustomSizeAccepted(const std::string& text) {
  long double value = 0;
  if (!ReadPlainDecimal(text, separator_, &value))
    throw EConvertError("'" + text + "' is not a valid floating point value");
  // Whole bytes, rounded down: a part never exceeds the size typed. A decimal whose bytes are a
  // whole number is exact in a binary float (its value is k / 2^m), so nothing is lost.
  const long double divisor = static_cast<long double>(UnitDivisor());
  partSize_ = std::floor(value * divisor) / divisor;
  Step(0);
}

void TSizeModel::FixedBytes(int64_t bytes) {
  UnitEntered(unitPosition_);
  UnitChanged(1);
  partSize_ = static_cast<long double>(bytes);
  sizeFilesText_ = FormatSize(partSize_, separator_);
  ShowCount();
}

int64_t TSizeModel::EqualPartBytes(int64_t parts) const {
  const int64_t total = JobSizes().total;
  if (parts < 1 || parts > total) return 0;
  const int64_t bytes = total / parts + (total % parts != 0);
  return ::PartCount(total, bytes) == parts ? bytes : 0;
}

void TSizeModel::SetPartBytes(int64_t bytes) {
  partSize_ = static_cast<long double>(bytes) / UnitDivisor();  // exact: a power of two
  sizeFilesText_ = FormatSize(partSize_, separator_);
  ShowCount();
}

bool TSizeModel::ApplyStored(int storedUnit, const std::string& storedSize) {
  UnitEntered(unitPosition_);
  UnitChanged(storedUnit);
  long double value = 0;
  // The unit change above stands even when this text is refused.
  if (!TryStrToFloat(storedSize, separator_, &value)) return false;
  sizeFilesText_ = storedSize;
  partSize_ = value;
  return true;
}

std::string TSizeModel::SaveSizeText() const {
  return FloatToStrGeneral(StrToFloat(sizeFilesText_, separator_), separator_);
}

TJobSizes TSizeModel::JobSizes() const {
  const long double divisor = static_cast<long double>(UnitDivisor());
  // For example, 1.38 Mb is 1447034.88 bytes and becomes 1447035.
  return {RoundToInt64(originalSize_ * divisor), RoundToInt64(partSize_ * divisor)};
}

int64_t TSizeModel::PartCount() const {
  TJobSizes sizes = JobSizes();
  return ::PartCount(sizes.total, sizes.part);  // the split job's own rule
}

void TSizeModel::ShowCount() { numPartsText_ = std::to_string(PartCount()); }
