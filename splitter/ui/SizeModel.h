// The size model of the main window: the size of the file to split and the maximum size of a
// part, both in one display unit (b, Kb, Mb, Gb), and the number of parts that follows.
//
// The window drives it with one call per control event and then copies the four texts into
// its disabled boxes: OldSizeText -> Edit_OldSize, SizeFilesText -> Edit_SizeFiles,
// UnitsText -> Edit_Units, NumPartsText -> Edit_NumParts. Focus moves and scroll-bar positions
// stay with the window. Pure: no Windows headers.
//
// The unit divisor follows from the unit: 1024 to the power (position - 1), a 64-bit power of
// two. A unit change converts both sizes from the unit they are in to the new one, so any
// number of changes in a row (the unit arrow held down, with no focus entry between them)
// keeps the byte counts. The window still records the position of ScrollBar2 (UnitEntered)
// whenever a unit bar gets the focus. FixedSize and ApplyStored move the unit themselves: the
// window then sets ScrollBar2 to UnitPosition(), and the UnitChanged that this may cause
// changes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "splitter/ui/ConvertError.h"

// Byte counts that start a split job.
struct TJobSizes {
  int64_t total;  // bytes of the file
  int64_t part;   // bytes per part (may be 2^31 or more)
};

class TSizeModel {
 public:
  // Part sizes of the fixed-size menu, in megabytes ("1.44 Mb" sets 1.38 Mb on purpose).
  static constexpr long double kSize144Mb = 1.38L;
  static constexpr long double kSize650Mb = 650.0L;
  static constexpr long double kSize230Mb = 230.0L;

  // Starts at 0 / 0 in kilobytes (unit position 2, divisor 1024). The separator is the user's
  // decimal separator, used for every size text shown, read or stored.
  explicit TSizeModel(char decimalSeparator = '.');

  void SetDecimalSeparator(char separator) { separator_ = separator; }
  char DecimalSeparator() const { return separator_; }

  // A file was chosen: its byte count (-1 for a missing file shows as "0"). The count is
  // recomputed unless the part-size text is "0".
  void SetFileSize(int64_t bytes);

  // A unit bar got the focus: position is that of ScrollBar2 (1..4).
  void UnitEntered(int position);

  // ScrollBar2 moved to position (1..4): the unit text changes and, when it did, both sizes
  // are converted to the new unit. The count is not touched.
  void UnitChanged(int position);

  // ScrollBar1 moved to s (-256 = one step up, +256 = one step down, 0 = at rest):
  // part size -= s * 512 / divisor, clamped to [0, original size]; count "0" when the
  // part-size text is "0".
  void Step(int s);

  // A fixed size of the menu, in megabytes: switches to Mb (from the current unit), sets the
  // part size without clamping and recomputes the count.
  void FixedSize(long double megabytes);

  // "ok" on the custom-size panel with the typed text: digits with at most one decimal
  // separator ("." or the user's), blanks around allowed. The part size becomes that value in
  // the current unit rounded down to whole bytes ("4.5" in Mb: 4,718,592 bytes), then Step(0)
  // applies (clamp, texts, count). Any other text (empty, letters, a sign, an exponent) throws
  // EConvertError and changes nothing.
  void CustomSizeAccepted(const std::string& text);

  // A fixed size given in bytes (the media and limits of the "!" menu): switches to bytes, so
  // that the box shows the exact figure, sets the part size without clamping and recomputes
  // the count.
  void FixedBytes(int64_t bytes);

  // The smallest part size in bytes that cuts the file into exactly `parts` parts, the last no
  // larger than the others: ceil(total / parts). 0 when there is none: parts < 1, more parts
  // than bytes, or a count no size gives (6 parts of a 10-byte file: 2 bytes give 5, 1 gives 10).
  int64_t EqualPartBytes(int64_t parts) const;
  // The part size set to `bytes`, shown in the current unit (no clamp), and the count.
  void SetPartBytes(int64_t bytes);

  // Start-up with "save last 'size' used": the stored unit (clamped to 1..4) is applied from
  // the current unit position, then the stored part-size text. A text that is not a number is
  // ignored (part size and its box keep their values) and false is returned.
  bool ApplyStored(int storedUnit, const std::string& storedSize);

  // The value stored as SaveSize at close: the part-size text read as a number, written back in
  // the general number form. Throws EConvertError when the text is not a number.
  std::string SaveSizeText() const;

  // Number of parts for the current sizes (ceil(total / part) when part bytes >= 1, else 0).
  int64_t PartCount() const;
  // Byte counts for the split job: sizes times divisor, rounded to nearest, ties to even.
  TJobSizes JobSizes() const;

  const std::string& OldSizeText() const { return oldSizeText_; }
  const std::string& SizeFilesText() const { return sizeFilesText_; }
  const std::string& UnitsText() const { return unitsText_; }
  const std::string& NumPartsText() const { return numPartsText_; }

  int UnitPosition() const { return unitPosition_; }
  int PreviousUnitPosition() const { return previousUnitPosition_; }
  // Bytes per unit: 1, 1024, 1048576 or 1073741824.
  int64_t UnitDivisor() const { return int64_t(1) << (10 * (unitPosition_ - 1)); }
  long double OriginalSize() const { return originalSize_; }
  long double PartSize() const { return partSize_; }

  // Unit text of a unit position: 1 "b", 2 "Kb", 3 "Mb", 4 "Gb" (clamped to 1..4).
  static const char* UnitText(int position);

 private:
  void ShowCount();

  char separator_;
  long double originalSize_ = 0;
  long double partSize_ = 0;
  int previousUnitPosition_ = 0;
  int unitPosition_ = 2;
  std::string oldSizeText_ = "0";
  std::string sizeFilesText_ = "0";
  std::string unitsText_ = "Kb";
  std::string numPartsText_ = "0";
};
