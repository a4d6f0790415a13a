// The checks before anything is written: the folder of the parts, the parts (and which are
// missing or damaged), the target, the free space, the question before replacing a file that is
// not the original, the temporary file. Part of main.cpp's translation unit (included once,
// after the package is read).
#pragma once

namespace {

// The attributes of a file or folder, INVALID_FILE_ATTRIBUTES when there is none.
DWORD Attributes(const wchar_t* system) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExW(system, GetFileExInfoStandard, &data) ? data.dwFileAttributes
                                                                      : INVALID_FILE_ATTRIBUTES;
}

// True when folder holds a file of some part's name.
bool HoldsAPart(const wchar_t* folder) {
  const wchar_t* name = FirstPart();
  for (pkg::u32 i = 0; i < g_partCount; ++i, name = NextName(name)) {
    DWORD attributes = Attributes(JoinPath(&g_workerPath, folder, name));
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return true;
    }
  }
  return false;
}

// The parts travel with the package: they are looked for in its folder first, and only when
// that holds none of them in the current folder. A part missing from the folder chosen is then
// named with its full path.
void ChooseFolder() {
  wchar_t* folder = g_folder.text;
  Text(folder, kPathChars).Add(g_ownPath.text);
  wchar_t* end = folder;
  for (wchar_t* p = folder; *p != '\0'; ++p) {
    if (*p == '\\' || *p == ':') end = p + 1;
  }
  *end = '\0';
  if (HoldsAPart(folder)) return;
  DWORD n = GetCurrentDirectoryW(kPathChars - 1, g_current);
  if (n == 0 || n >= kPathChars - 1) return;
  if (g_current[n - 1] != '\\') {
    g_current[n] = '\\';
    g_current[n + 1] = '\0';
  }
  if (HoldsAPart(g_current)) Text(folder, kPathChars).Add(g_current);
}

// The path of recovery part `row` in the folder of the parts, in g_workerPath; returns its
// form for the system.
const wchar_t* RecoveryPath(pkg::u32 row) {
  return JoinPath(&g_workerPath, g_folder.text, RecoveryName(row));
}

// Opens a part for the copy (INVALID_HANDLE_VALUE when it cannot be opened).
HANDLE OpenPart(const wchar_t* system) {
  return Open(system, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
}

// The first kHeldParts parts are opened by the check and stay open for the copy: each part is
// opened once (the cost of a small part under Wine). Further parts are checked by their
// attributes and opened by the copy: a handle for each part of a split into hundreds of
// thousands could be more than a process may hold.
const pkg::u32 kHeldParts = 4096;
HANDLE g_heldParts[kHeldParts];

// Files of the set found missing or damaged (parts, and recovery parts as g_partCount + row):
// counted, the first kDamagedShown named one per line with what is wrong; the parts among them,
// as many as the recovery parts could rebuild, kept in g_lost for the repair (Repair.h) and named
// again in g_rebuiltLines for the final box. g_wrongParts counts the parts that are there but
// are not as recorded, g_kinds the kinds seen (kMissing, kDamaged).
LONG g_damaged;
const LONG kDamagedShown = 8;
const unsigned kLinesRoom = (kDamagedShown + 1) * (kPathChars + 32);
wchar_t g_damagedLines[kLinesRoom];
wchar_t g_rebuiltLines[kLinesRoom];
pkg::u32 g_lost[pkg::kMaxRecoveryCount];
pkg::u32 g_lostCount;
pkg::u32 g_wrongParts;
unsigned g_kinds;
const unsigned kMissing = 1, kDamaged = 2;

Text Lines(wchar_t* lines) { return Text(lines, kLinesRoom, Text::Continue()); }

// One line: the path (a recovery part said to be one) and whether it is missing or damaged.
void AddLine(wchar_t* lines, const wchar_t* path, pkg::u32 index, unsigned kind) {
  Text line = Lines(lines);
  line.AddAscii("\r\n");
  if (index >= g_partCount) line.AddAscii("recovery part ");
  line.Add(path).AddAscii(kind == kMissing ? " (missing)" : " (damaged)");
}

void CountDamaged(const wchar_t* path, pkg::u32 index, unsigned kind = kDamaged) {
  if (g_damaged < kDamagedShown) AddLine(g_damagedLines, path, index, kind);
  ++g_damaged;
  g_kinds |= kind;
  if (index < g_partCount && kind == kDamaged) ++g_wrongParts;
  if (index < g_partCount && g_lostCount < pkg::kMaxRecoveryCount) {
    g_lost[g_lostCount++] = index;
    if (g_lostCount <= (pkg::u32)kDamagedShown) AddLine(g_rebuiltLines, path, index, kind);
  }
}

bool IsLost(pkg::u32 index) {
  for (pkg::u32 k = 0; k < g_lostCount; ++k) {
    if (g_lost[k] == index) return true;
  }
  return false;
}

// More files missing or damaged than the recovery parts can replace (without recovery parts:
// any): the join is refused, naming them all. When every part is there and none is as the
// record says, the package is of another split, not the parts.
void RefuseIfTooManyDamaged() {
  if ((pkg::u32)g_damaged <= g_recoveryCount) return;
  if (g_wrongParts == g_partCount) {
    FailWith("The joiner package\r\n%s\r\nis from another split: none of the parts beside it is "
             "as it records.",
             g_ownPath.text);
  }
  Text lines = Lines(g_damagedLines);
  if (g_damaged > kDamagedShown) {
    lines.AddAscii("\r\n... and ").AddNumber(g_damaged - kDamagedShown).AddAscii(" more");
  }
  if (g_recoveryCount != 0) {
    lines.AddAscii("\r\nOnly ").AddNumber(g_recoveryCount).AddAscii(" of them can be rebuilt.");
  }
  // Each line says what is wrong with its file; the heading sums it up.
  bool one = g_damaged == 1;
  FailWith("%a %a; copy %a again:%s", one ? "This part is" : "These parts are",
           g_kinds == kMissing ? "missing" : g_kinds == kDamaged ? "damaged" : "missing or damaged",
           one ? "it" : "them", g_damagedLines);
}

// A part that cannot be opened; a missing one is named with the folder it was looked for in.
[[noreturn]] void FailPart(const wchar_t* name, const wchar_t* path) {
  if (GetLastError() == ERROR_FILE_NOT_FOUND) {
    FailWith("The part \"%s\" is not in the folder\r\n%s\r\nAll parts must be beside the "
             "package.",
             name, g_folder.text);
  }
  FailLastError("Cannot open the part", path);
}

// Every part must be there, a file, and as long as recorded; returns the bytes of the file to
// rebuild. With recovery parts, a part that is missing or has another size is one to rebuild,
// unless there are more such parts than the recovery parts can replace (which are only looked
// at when a part is to be rebuilt, Repair.h).
ULONGLONG CheckParts() {
  ULONGLONG total = 0;
  const wchar_t* name = FirstPart();
  for (pkg::u32 i = 0; i < g_partCount; ++i, name = NextName(name)) {
    StopIfCancelled();
    const wchar_t* system = JoinPath(&g_workerPath, g_folder.text, name);
    const wchar_t* path = g_workerPath.text;
    ULONGLONG size = 0;
    bool found;
    if (i < kHeldParts) {
      HANDLE part = g_heldParts[i] = OpenPart(system);
      LARGE_INTEGER length;
      found = part != INVALID_HANDLE_VALUE && GetFileSizeEx(part, &length);
      if (found) size = length.QuadPart;
    } else {
      WIN32_FILE_ATTRIBUTE_DATA data;
      found = GetFileAttributesExW(system, GetFileExInfoStandard, &data);
      if (found) size = (ULONGLONG)data.nFileSizeHigh << 32 | data.nFileSizeLow;
      // A folder of the part's name is no part (opening it, as above, fails).
      if (found && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        found = false;
        SetLastError(ERROR_ACCESS_DENIED);
      }
    }
    if (!found) {
      // With recovery parts, a part that is not there as a file that can be read (missing, a
      // folder, held by another program) is one to rebuild like a missing one.
      if (g_recoveryCount == 0) FailPart(name, path);
      CountDamaged(path, i, kMissing);
      continue;
    }
    total += size;
    ULONGLONG recorded = g_entries != NULL ? RecordedSize(i) : size;
    if (size != recorded) {
      if (g_recoveryCount == 0) {
        FailWith("The part \"%s\" has %u bytes instead of %u: it is incomplete or not from this "
                 "split.",
                 path, size, recorded);
      }
      CountDamaged(path, i);  // not copied (a part held open stays so until the end)
    }
  }
  RefuseIfTooManyDamaged();
  return g_entries != NULL ? g_originalSize : total;
}

void CheckFreeSpace(ULONGLONG needed) {
  ULARGE_INTEGER available;
  // Without an answer the copy itself still stops safely on a full disk.
  if (!GetDiskFreeSpaceExW(System(&g_outFolder), &available, NULL, NULL)) return;
  if (needed <= available.QuadPart) return;
  FailWith("Not enough free disk space to re-assemble\r\n%s\r\n%u bytes are needed, %u bytes "
           "are free.",
           g_targetPath.text, needed, available.QuadPart);
}

// An existing file of the target's name that is read-only, hidden or system is not replaced,
// nor is a folder of that name.
const DWORD kNotReplaced = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

void CheckTarget() {
  DWORD attributes = Attributes(System(&g_targetPath));
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  const char* why = NULL;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    why = "a folder of that name exists";
  } else if (attributes & kNotReplaced) {
    why = "the existing file is read-only, hidden or system";
  }
  if (why == NULL) return;
  FailWith("Cannot create the file \"%s\":\r\n%a.", g_targetPath.text, why);
}

// A file of the target's name that another program holds open cannot be replaced: found before
// the copy, not at the rename after it (which needs the right to delete the file, and such a
// program may deny it). Checked before the parts are opened, so that a target named like a part
// is not yet held by this program. Folders and protected files are left to CheckTarget.
void CheckTargetNotInUse() {
  DWORD attributes = Attributes(System(&g_targetPath));
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | kNotReplaced))) {
    return;
  }
  HANDLE target = Open(System(&g_targetPath), DELETE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (target == INVALID_HANDLE_VALUE) {
    FailWith("Cannot replace the file \"%s\".\r\n%e\r\nClose the program that holds it.",
             g_targetPath.text, GetLastError());
  }
  CloseHandle(target);
}

// The recorded last-write time in the file system's form (UTC): the record's own UTC time when
// it has one (version 4), else the trailer's DOS date read as local time; false when it is
// unknown.
bool RecordedTime(FILETIME* utc) {
  if (g_utcTime != 0) {
    utc->dwLowDateTime = (DWORD)g_utcTime;
    utc->dwHighDateTime = (DWORD)(g_utcTime >> 32);
    return true;
  }
  FILETIME local;
  return g_date != pkg::kUnknownDate &&
         DosDateTimeToFileTime(HIWORD(g_date), LOWORD(g_date), &local) &&
         LocalFileTimeToFileTime(&local, utc);
}

ULONGLONG Ticks(const FILETIME& time) {
  return (ULONGLONG)time.dwHighDateTime << 32 | time.dwLowDateTime;
}

// With a record, an existing file of the original's name is replaced without a question only
// when it has the original's size and last-write time (which the record keeps to 2 seconds, cut
// down): anything else (a file edited since an earlier join, another file altogether) is the
// user's to give up.
void AskBeforeReplacingAnother() {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (g_entries == NULL ||
      !GetFileAttributesExW(System(&g_targetPath), GetFileExInfoStandard, &data)) {
    return;
  }
  ULONGLONG size = (ULONGLONG)data.nFileSizeHigh << 32 | data.nFileSizeLow;
  FILETIME recorded;
  bool sameTime = RecordedTime(&recorded) &&
                  Ticks(data.ftLastWriteTime) - Ticks(recorded) < 20000000;  // 100 ns units
  if (size == g_originalSize && sameTime) return;
  AskOrStop(g_texts.questionCaption, "The file\r\n%s\r\nalready exists and is not the one this package re-assembles: it "
            "has %u bytes (the original %u) and was last written %a the original.\r\n\r\n"
            "Replace it?",
            g_targetPath.text, size, g_originalSize,
            sameTime ? "at the same time as" : "at another time than");
}

#ifdef ORVIK_TEST_SEAM
LONG g_readOnlyFolder = -1;  // ORVIK_READ_ONLY_FOLDER=1: the parts' folder cannot be written
#endif

// Marks the temporary file for deletion when its handle closes, or takes that back.
void SetDisposition(BOOL deleteFile) {
  FILE_DISPOSITION_INFO disposition = {(BOOLEAN)deleteFile};
  SetFileInformationByHandle(g_temp, FileDispositionInfo, &disposition, sizeof disposition);
}

// A new temporary file beside the target (in g_outFolder): created only if no file has its name,
// so that no existing file is ever truncated; another name is tried while the name is taken.
// False when it cannot be created (GetLastError says why; g_workerPath holds the path tried).
bool CreateTempFile() {
  for (DWORD n = 0; n < 0x10000; ++n) {
    wchar_t name[16];
    Text(name, 16).AddAscii("orv").AddNumber(n).AddAscii(".tmp");
    // Read as well: a part rebuilt from the recovery parts is computed from the others in it.
    HANDLE temp = Open(JoinPath(&g_tempName, g_outFolder.text, name),
                       GENERIC_READ | GENERIC_WRITE | DELETE, 0, CREATE_NEW);
#ifdef ORVIK_TEST_SEAM
    if (g_readOnlyFolder > 0 && temp != INVALID_HANDLE_VALUE &&
        SameName(g_outFolder.text, g_folder.text)) {
      CloseHandle(temp);
      DeleteFileW(System(&g_tempName));
      temp = INVALID_HANDLE_VALUE;
      SetLastError(ERROR_WRITE_PROTECT);
    }
#endif
    if (temp != INVALID_HANDLE_VALUE) {
      g_temp = temp;
      // Deleted by the system when its last handle closes, however the process ends (killed,
      // power lost before anything is on the disk); KeepTempFile takes that back just before
      // the rename.
      SetDisposition(TRUE);
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  Text(g_workerPath.text, kPathChars).Add(g_tempName.text);
  g_tempName.text[0] = '\0';  // not ours: not to be deleted
  return false;
}

// After the temporary file could not be created in g_outFolder: when that is because the folder
// cannot be written (a set on a DVD or a read-only share, a folder without the rights) and it is
// the parts' folder, asks whether to rebuild on the user's Desktop instead, which becomes
// g_outFolder after a Yes. Fails otherwise, and on a No.
void OfferAnotherFolder() {
  DWORD error = GetLastError();
  // The shell's folder function, from System32 by flag: the joiner imports no other DLL.
  typedef HRESULT(WINAPI * FolderPath)(HWND, int, HANDLE, DWORD, LPWSTR);
  HMODULE shell = LoadLibraryExW(L"shell32.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
  FolderPath folderPath =
      shell != NULL ? (FolderPath)(void*)GetProcAddress(shell, "SHGetFolderPathW") : NULL;
  if ((error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT) || folderPath == NULL ||
      !SameName(g_outFolder.text, g_folder.text) ||
      folderPath(NULL, CSIDL_DESKTOPDIRECTORY, NULL, SHGFP_TYPE_CURRENT, g_outFolder.text) != S_OK) {
    FailError("Cannot create the temporary file", g_workerPath.text, error);
  }
  // The Desktop is never a drive's root: its path ends without a "\".
  Text(g_outFolder.text, kPathChars, Text::Continue()).AddAscii("\\");
  AskOrStop(g_texts.folderCaption,
            "The folder\r\n%s\r\ncannot be written to.\r\n\r\nRe-assemble \"%s\" on the "
            "Desktop instead, in\r\n%s ?",
            g_folder.text, TargetName(), g_outFolder.text);
}

}  // namespace
