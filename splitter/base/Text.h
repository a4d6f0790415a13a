// Text at the Windows boundary. Inside the program text is UTF-8 in std::string; the wide
// (...W) functions of Windows take UTF-16. These are the only conversions between the two.
//
// Widen and Narrow are pure code (no Windows headers) and build natively too, where a
// std::wstring holds UTF-16 code units as well (one unit per wchar_t, surrogates as pairs).
#pragma once

#include <string>

// UTF-8 -> UTF-16. A byte sequence that is not UTF-8 (a stray continuation byte, an overlong or
// cut-off sequence, an encoded surrogate, a value above U+10FFFF) becomes U+FFFD, one for each
// maximal ill-formed subpart; never throws for bad input.
std::wstring Widen(const std::string& utf8);

// UTF-16 -> UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Narrow(const std::wstring& utf16);
std::string Narrow(const wchar_t* utf16);  // null gives ""

// UTF-16 -> UTF-8 for a name taken from the system (a path, a dropped file): as Narrow, but an
// unpaired surrogate (legal in NTFS names) becomes the three bytes of its generalised UTF-8
// form, which are not UTF-8. IsUtf8 then tells such a name apart: it has no exact UTF-8 form and
// is refused, instead of being taken for the other name that U+FFFD would give.
std::string NarrowName(const std::wstring& utf16);

// Whether text is well-formed UTF-8 (Widen converts it without U+FFFD replacements).
bool IsUtf8(const std::string& text);

// The \\?\ form of a full path, which the file functions accept beyond MAX_PATH characters:
// "C:\a\b" -> "\\?\C:\a\b", "\\server\share\a" -> "\\?\UNC\server\share\a". A path already in
// that form or a device path ("\\.\") is returned unchanged, as is a path that is not full
// (relative, or drive-relative "C:a"), which the form cannot carry. Pure.
std::wstring LongPathForm(const std::wstring& fullPath);

// Paths at least this long get the \\?\ form from WinPath: a folder must leave room for an 8.3
// name below MAX_PATH (260), so 248 is where CreateDirectory starts refusing.
const size_t kLongPathFrom = 248;

#ifdef _WIN32
// A UTF-8 path for the wide file functions: UTF-16, made full (GetFullPathNameW: "/" becomes
// "\", "." and ".." are resolved, a relative path is taken from the current folder) and given
// the \\?\ form when it is kLongPathFrom characters or more. Shorter paths pass unchanged.
std::wstring WinPath(const std::string& utf8path);

// The full form of a path (GetFullPathNameW, whatever its length: the buffer grows to what the
// system asks for); empty when the system refuses the path.
std::wstring FullPathName(const std::wstring& path);

// Converts UTF-8 text to a code page (CP_OEMCP, CP_ACP or a number; not CP_UTF7 or CP_UTF8,
// which take no default character).
// False, with `bytes` unchanged, when the text is not UTF-8, holds a NUL, or has a character
// without an exact form there: no "closest" characters, and the bytes must convert back to the
// same text.
bool ToCodePage(const std::string& utf8, unsigned codePage, std::string& bytes);
#endif
