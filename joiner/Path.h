// The form in which the joiner hands a path to the system. Freestanding, so the native tests
// check it under sanitizers.
#pragma once

namespace orvik {

// Paths of this many characters or more do not fit the plain form (MAX_PATH with its NUL).
const unsigned kPlainPathLimit = 260;

// The path as the system takes it: as it is, or, when it is too long for the plain form, in the
// \\?\ form written to room ("\\?\C:\..." for a drive path, "\\?\UNC\server\share\..." for a
// network path). A path already in that form, or a device path (\\.\), is left as it is. room
// holds the path's length + 7 characters.
template <typename Char>
const Char* SystemForm(const Char* path, Char* room) {
  unsigned n = 0;
  while (path[n] != 0) ++n;
  if (n < kPlainPathLimit ||
      (path[0] == '\\' && path[1] == '\\' && (path[2] == '?' || path[2] == '.'))) {
    return path;
  }
  // "\\?\" before a drive path; "\\?\UNC" before a network path from its second "\".
  unsigned prefix = 4;
  if (path[0] == '\\') {
    prefix = 7;
    ++path;
  }
  for (unsigned i = 0; i < prefix; ++i) room[i] = (Char) "\\\\?\\UNC"[i];
  for (unsigned i = 0; (room[prefix + i] = path[i]) != 0; ++i) {
  }
  return room;
}

}  // namespace orvik
