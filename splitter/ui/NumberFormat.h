// Number texts of the splitter's window: sizes in the "0.##" picture, the general number form
// of a stored size, strict parsing with a given decimal separator, the integer texts of the
// settings file and the version text. Pure: no Windows headers.
#pragma once

#include <cstdint>
#include <string>

// Picture "0.##": at least one integer digit, at most two decimals, trailing zeros dropped.
// Rounds the exact value to two decimals, halves away from zero. A value that rounds to zero
// shows "0" (never "-0").
std::string FormatSize(long double value, char separator);

// General number form: at most 15 significant digits, no trailing zeros; fixed notation for
// 1E-5 <= |value| < 1E15, else scientific ("1.5E20", "2E-7"). Readable by StrToFloat.
std::string FloatToStrGeneral(long double value, char separator);

// Reads a decimal number: optional surrounding blanks, optional sign, digits with at most one
// separator (at least one digit), optional exponent ("E" or "e", optional sign, digits).
// Only the given separator is accepted. False for anything else, and for values too large for
// an extended float.
bool TryStrToFloat(const std::string& text, char separator, long double* value);

// As TryStrToFloat; throws EConvertError "'<text>' is not a valid floating point value".
long double StrToFloat(const std::string& text, char separator);

// A plain decimal as typed into the custom-size box: optional blanks, digits with at most one
// decimal separator ("." or `separator`), at least one digit, optional blanks. No sign, no
// exponent. False for anything else.
bool ReadPlainDecimal(const std::string& text, char separator, long double* value);

// A whole number: digits only, optionally surrounded by blanks (at least one digit).
bool IsWholeNumber(const std::string& text);

// Reads a 32-bit integer: optional sign, then decimal digits, or "$", "0x" or "0X" followed by
// hexadecimal digits (up to FFFFFFFF, taken as a 32-bit pattern). Blanks around are allowed.
// False for anything else, for empty text and for decimal values outside the int32 range.
bool TryStrToInt(const std::string& text, int32_t* value);

// Nearest integer, ties to even, exactly; saturates at the int64 range.
int64_t RoundToInt64(long double value);

// "   (v" + "%d.%d.%d.%d" + ")" from a fixed file version's most and least significant halves.
std::string VersionTextOf(uint32_t versionMS, uint32_t versionLS);

// The file version (most and least significant halves) in a version resource as it is stored
// in a program file: the VS_VERSIONINFO block, whose value is the fixed file-info structure.
// False when the block is cut short, is another block or carries no fixed file info.
bool FixedFileVersionOf(const unsigned char* block, size_t size, uint32_t* versionMS,
                        uint32_t* versionLS);

// The text without leading and trailing blanks and control characters.
std::string Trim(const std::string& text);
