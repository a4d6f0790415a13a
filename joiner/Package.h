// How the joiner finds and checks the part list in its own program file.
//
// Freestanding (no C runtime, no Windows headers): the joiner uses it without a run time, and
// the native tests check it under sanitizers.
#pragma once

#include "package_format.h"

namespace orvik {

typedef long long i64;

enum ListCheck {
  kListOk,
  kNoList,            // the list offset points outside the file: no trailer, or a cut-off file
  kListUnterminated,  // the list does not end with "|"
  kTooFewNames,       // the list does not name the target and at least one part
  kBadName,           // a name that is not a bare file name of the current folder
};

// Shortest sound list: a target name and one part name, each ended by "|".
const pkg::u32 kMinListLength = 4;
// A list longer than this is taken for damage, not for a list of names.
const pkg::u32 kMaxListLength = 0x7FFFFFFF;

// Where the part list of a package of fileSize bytes lies, given the list offset of its
// trailer. The stub must come first (offset above 0) and the list must end where the
// trailer starts.
inline ListCheck LocateList(i64 fileSize, pkg::i32 listOffset, pkg::u32* listLength) {
  if (fileSize < (i64)pkg::kTrailerSize || listOffset <= 0) return kNoList;
  i64 length = fileSize - (i64)pkg::kTrailerSize - (i64)listOffset;
  if (length < (i64)kMinListLength || length > (i64)kMaxListLength) return kNoList;
  *listLength = (pkg::u32)length;
  return kListOk;
}

// True when name[0..length) can only mean a file in the current folder: not empty, no
// folder or drive delimiter, not "." or "..", and no control character (a NUL would cut the
// name short when it is handed to the system).
inline bool IsBareFileName(const char* name, pkg::u32 length) {
  if (length == 0) return false;
  if (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'))) return false;
  for (pkg::u32 i = 0; i < length; ++i) {
    unsigned char c = (unsigned char)name[i];
    if (c == '\\' || c == '/' || c == ':' || c < 0x20) return false;
  }
  return true;
}

// Checks a part list "target|part0|...|partN-1|". On success *nameCount is the number of
// names (target included). On kBadName, [*badStart, *badStart + *badLength) is that name.
inline ListCheck CheckList(const char* list, pkg::u32 length, pkg::u32* nameCount,
                           pkg::u32* badStart, pkg::u32* badLength) {
  if (length == 0 || list[length - 1] != pkg::kListSeparator) return kListUnterminated;
  pkg::u32 count = 0;
  pkg::u32 start = 0;
  for (pkg::u32 i = 0; i < length; ++i) {
    if (list[i] != pkg::kListSeparator) continue;
    if (!IsBareFileName(list + start, i - start)) {
      *badStart = start;
      *badLength = i - start;
      return kBadName;
    }
    ++count;
    start = i + 1;
  }
  if (count < 2) return kTooFewNames;
  *nameCount = count;
  return kListOk;
}

}  // namespace orvik
