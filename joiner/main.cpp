// Orvik, the joiner. It reads the part list, the original file's time stamp and attributes and,
// when the package has one, its integrity record (every part's size and CRC-32) from the end of
// its own program file. It joins the parts found beside it (or, when none is there, in the
// current folder): checks every part's size first, copies the parts in list order into a new
// temporary file while checking each part's CRC, checks the result's length, moves it over the
// original name, restores time and attributes and reports. Every failure shows one error box and
// exits with code 1 before any file of the user is changed; closing the window cancels the join
// the same way, without a box, and so does a No to the question asked before an existing file
// that the record does not describe is replaced.
//
// Threads: the main thread runs the window's messages; a worker thread checks, then copies
// (Copy.h), rebuilds lost parts when there are recovery parts (Repair.h), and looks between two
// buffers whether the window was closed.
//
// File names are UTF-16 throughout and go to the wide (...W) functions; a path too long for the
// plain form goes to the system in the \\?\ form. The part list is stored in UTF-8 when the
// integrity record says so, otherwise in the ANSI code page.
//
// No C runtime: the entry point is Entry, which ends in ExitProcess. Big buffers live in static
// storage so that no stack frame needs probing.
//
// The program is one translation unit (the compiler sees all of it at once, which keeps it
// small); its concerns are in headers included once each, in this order: Report.h (the texts and
// the failure report), Window.h (the window and its resolution), Checks.h (the checks before
// the copy), Copy.h (the copy), Repair.h (parts rebuilt from the recovery parts). This file
// reads the package and runs the steps in order.

#define UNICODE
// The joiner carries the recovery code's SSSE3 method and its plain portable one (not the AVX2
// method nor the portable method's table): plain parity (the repair of one lost part while the
// first recovery part is intact) runs eight bytes a step, the repairs that multiply 16 symbols a
// step where the processor has SSSE3 (symbol by symbol they took 4.8 x an intact join, with
// SSSE3 1.6 x; the method costs 512 bytes of the 32-bit program, 1,024 of the 64-bit one).
#define RECOVERY_COMPACT
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include "Path.h"
#include "Text.h"
#include "crc32.h"
#include "package_format.h"
#include "part_set.h"
#include "recovery_code.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;  // this program's module, placed by the linker

namespace {

typedef orvik::BasicTextBuffer<wchar_t> Text;

// The longest path the system takes, in characters with its NUL.
const unsigned kPathChars = 32768;

// A path as the user sees it, and room for the form in which it is handed to the system.
struct Path {
  wchar_t text[kPathChars];
  wchar_t system[kPathChars + 8];
};

Path g_ownPath;
Path g_folder;      // where the parts are, ending in "\"
Path g_outFolder;   // where the file is rebuilt: g_folder, unless it cannot be written
Path g_targetPath;
Path g_workerPath;  // paths built by the worker thread
Path g_tempName;
wchar_t g_current[kPathChars];

// The path in the form the system takes (see SystemForm).
const wchar_t* System(Path* path) { return orvik::SystemForm(path->text, path->system); }

HWND g_window;  // NULL until it exists (and without a display)

crc32::Crc32 g_crc;  // its tables are built at start-up

// What a failure has to undo (NULL when there is nothing): the package file while it is read,
// the temporary file while the parts are copied. Zero-initialised on purpose: a .data section
// would cost the program file 512 bytes.
HANDLE g_package;
HANDLE g_temp;
// Set when the window is closed; the worker then ends.
LONG g_stop;

}  // namespace

#include "Report.h"

namespace {

// out := folder + name, in the form for the system; a path longer than any the system takes
// is refused.
const wchar_t* JoinPath(Path* out, const wchar_t* folder, const wchar_t* name) {
  Text path(out->text, kPathChars);
  if (path.Add(folder).Add(name).Length() + 1 >= kPathChars) {
    FailWith("The path\r\n%s%s\r\nis too long.", folder, name);
  }
  return System(out);
}

// Opens or creates a file (INVALID_HANDLE_VALUE on failure). The one call of CreateFileW, kept
// out of line: its seven arguments cost more code at each call than a call of this.
__attribute__((noinline)) HANDLE Open(const wchar_t* system, DWORD access, DWORD share,
                                      DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileW(system, access, share, NULL, disposition, flags, NULL);
}

// ---------------------------------------------------------------------------------------------
// The package: integrity record, part list and trailer at the end of the program's own file.

wchar_t* g_list;           // the part list in UTF-16, its "|" replaced by NULs
pkg::u32 g_partCount;      // names in the list after the target
pkg::i32 g_date;           // DOS date and time, local; -1: unknown
pkg::u64 g_utcTime;        // from a version 4 record (FILETIME ticks); 0: not recorded
pkg::u32 g_attributes;     // 0xFFFFFFFF: unknown
const pkg::u8* g_entries;  // the record's entries, NULL without a record
pkg::u64 g_originalSize;   // from the record
// Recovery parts (a version 3 record): how many (0 without), and their entries.
pkg::u32 g_recoveryCount;
const pkg::u8* g_recoveryEntries;

// The recorded size of a part (its CRC-32 follows it).
const pkg::u8* Entry(pkg::u32 part) { return g_entries + (pkg::u64)part * pkg::kRecordEntrySize; }
pkg::u64 RecordedSize(pkg::u32 part) { return pkg::GetLE64(Entry(part)); }

// Reads exactly size bytes at offset of a file (a disk file gives all it has at once): 0, or
// why not.
DWORD ReadAt(HANDLE file, LONGLONG offset, void* data, DWORD size) {
  OVERLAPPED at = {};
  at.Offset = (DWORD)offset;
  at.OffsetHigh = (DWORD)(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(file, data, size, &got, &at)) return GetLastError();
  return got == size ? 0 : ERROR_HANDLE_EOF;
}

void ReadPackageAt(LONGLONG offset, void* data, DWORD size) {
  DWORD error = ReadAt(g_package, offset, data, size);
  if (error != 0) FailError("Cannot read the joiner package", g_ownPath.text, error);
}

// Where this program's own file ends (pset::ProgramEnd), from its headers as mapped with it.
LONGLONG ProgramEnd() {
  // Through a pointer the compiler cannot follow: the headers lie past the DOS header it was
  // declared as.
  const pkg::u8* image = (const pkg::u8*)&__ImageBase;
  __asm__("" : "+r"(image));
  return pset::ProgramEnd(image);
}

// The part list names name, which it must not (why says so).
[[noreturn]] void FailListName(const wchar_t* name, const char* why) {
  FailWith("The joiner package\r\n%s\r\nis damaged or incomplete: its part list names \"%s\", %a.",
           g_ownPath.text, name, why);
}

[[noreturn]] void FailPackage(const char* detail) {
  FailWith("The joiner package\r\n%s\r\nis damaged or incomplete: %a.", g_ownPath.text, detail);
}

void* Allocate(pkg::u32 size) {
  void* p = VirtualAlloc(NULL, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (p == NULL) FailPackage("its part list is too long");
  return p;
}

void ReadPackage() {
  DWORD n = GetModuleFileNameW(NULL, g_ownPath.text, kPathChars);
  if (n == 0 || n >= kPathChars) FailLastError("Cannot open the joiner package", g_ownPath.text);
  HANDLE package = Open(System(&g_ownPath), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (package == INVALID_HANDLE_VALUE) {
    FailLastError("Cannot open the joiner package", g_ownPath.text);
  }
  g_package = package;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(g_package, &size)) {
    FailLastError("Cannot read the joiner package", g_ownPath.text);
  }
  pkg::u8 tail[pkg::kTrailerSize];
  pkg::Trailer trailer = {};
  if (size.QuadPart >= (LONGLONG)pkg::kTrailerSize) {
    ReadPackageAt(size.QuadPart - pkg::kTrailerSize, tail, sizeof tail);
    trailer = pkg::DecodeTrailer(tail);
  }
  pkg::u32 listLength = 0;
  switch (pset::LocateList(size.QuadPart, trailer.listOffset, &listLength)) {
    case pset::kListOk:
      break;
    case pset::kListTooLong:
      FailPackage("its part list is too long");
    default:
      FailPackage("it carries no part list");
  }
  // The list and the trailer after it, over which the record's CRC runs too.
  pkg::u32 tailLength = listLength + pkg::kTrailerSize;
  char* bytes = (char*)Allocate(tailLength);
  ReadPackageAt(trailer.listOffset, bytes, tailLength);
  pkg::u32 separators = 0;
  for (pkg::u32 i = 0; i < listLength; ++i) separators += bytes[i] == pkg::kListSeparator;
  g_date = trailer.date;
  g_attributes = trailer.attributes;

  // Between the end of this program and the list lies nothing (a package without a record) or
  // exactly one record, which says how the names are stored. Anything else (a damaged
  // signature, a list offset moved, bytes added) is damage, not a package without a record.
  pset::RecordInfo info = {};
  LONGLONG recordLength = (LONGLONG)trailer.listOffset - ProgramEnd();
  if (recordLength != 0) {
    pkg::RecordFooter footer;
    pset::RecordCheck check = pset::kNoRecord;
    if (recordLength >= (LONGLONG)pkg::kRecordFooterSize && separators >= 2) {
      pkg::u8 footerBytes[pkg::kRecordFooterSize];
      ReadPackageAt(trailer.listOffset - pkg::kRecordFooterSize, footerBytes, sizeof footerBytes);
      check = pset::CheckRecordFooter(footerBytes, recordLength, separators - 1, &footer);
    }
    if (check == pset::kRecordOtherVersion) {
      FailPackage("its integrity record is of another version, from an older or newer build");
    }
    if (check != pset::kRecordOk) FailPackage("its integrity record is damaged");
    pkg::u8* record = (pkg::u8*)Allocate((pkg::u32)recordLength);
    ReadPackageAt(trailer.listOffset - recordLength, record, (DWORD)recordLength);
    if (pset::CheckRecordBody(g_crc, record, footer, (const pkg::u8*)bytes, tailLength,
                              separators - 1, &info) != pset::kRecordOk) {
      FailPackage("its integrity record is damaged");
    }
    g_entries = info.entries;
    g_originalSize = info.header.originalSize;
    g_recoveryCount = info.recoveryCount;
    g_recoveryEntries = info.recoveryEntries;
    g_utcTime = info.utcTime;
  }

  // The names in UTF-16: never longer than in bytes.
  g_list = (wchar_t*)Allocate(listLength * 2);
  bool utf8 = (info.header.flags & pkg::kFlagUtf8List) != 0;
  int length = MultiByteToWideChar(utf8 ? CP_UTF8 : CP_ACP, utf8 ? MB_ERR_INVALID_CHARS : 0,
                                   bytes, listLength, g_list, listLength);
  if (length <= 0) FailPackage("its part list is not in UTF-8");

  pkg::u32 names = 0, badStart = 0, badLength = 0;
  pset::ListCheck check = pset::CheckList(g_list, length, &names, &badStart, &badLength);
  switch (check) {
    case pset::kListOk:
      break;
    case pset::kListUnterminated:
      FailPackage("its part list does not end with \"|\"");
    case pset::kTooFewNames:
      FailPackage("its part list names no part");
    default:
      // The name ends at its "|" (or, when it holds a NUL, earlier).
      g_list[badStart + badLength] = '\0';
      FailListName(g_list + badStart,
                   check == pset::kDeviceName     ? "which is a device, not a file"
                   : check == pset::kNotNumbered ? "which is not the part of its place"
                                                  : "which is not a file name of this folder");
  }
  for (int i = 0; i < length; ++i) {
    if (g_list[i] == pkg::kListSeparator) g_list[i] = '\0';
  }
  g_partCount = names - 1;
  CloseHandle(g_package);
  g_package = NULL;
}

const wchar_t* NextName(const wchar_t* name) {
  while (*name != '\0') ++name;
  return name + 1;
}

const wchar_t* TargetName() { return g_list; }
const wchar_t* FirstPart() { return NextName(g_list); }

// The name of recovery part `row` (0-based) by the part-name rule the splitter names it with:
// the original's name with its extension changed to ".rec1" ... ".rec4", which is the first
// part's name (the list holds it as the rule makes it: that extension changed to ".000") with
// "rec" + the row's digit in place of "000".
wchar_t g_recoveryName[kPathChars + 8];

const wchar_t* RecoveryName(pkg::u32 row) {
  wchar_t* p = Text(g_recoveryName, kPathChars).Add(FirstPart()).Length() + g_recoveryName - 3;
  for (int i = 1; i < 4; ++i) *p++ = recovery::kRecoveryExtension[i];
  p[0] = (wchar_t)('1' + row);
  p[1] = '\0';
  return g_recoveryName;
}

// The number of characters of a file name that count: the system drops trailing dots and
// spaces.
int SignificantLength(const wchar_t* name) {
  int length = 0;
  for (int i = 0; name[i] != '\0'; ++i) {
    if (name[i] != '.' && name[i] != ' ') length = i + 1;
  }
  return length;
}

// True when two names of files in one folder name the same file: the file system ignores case,
// and trailing dots and spaces.
bool SameName(const wchar_t* a, const wchar_t* b) {
  return CompareStringOrdinal(a, SignificantLength(a), b, SignificantLength(b), TRUE) ==
         CSTR_EQUAL;
}

const char kOwnPart[] = "one of its parts, as the file to re-assemble";

// The file to rebuild is never one of the package's own files: replacing a part or the package
// would destroy what the join reads (only a damaged or hostile list names one).
void CheckOwnFiles() {
  const wchar_t* name = FirstPart();
  for (pkg::u32 i = 0; i < g_partCount; ++i, name = NextName(name)) {
    if (SameName(TargetName(), name)) {
      FailListName(TargetName(), kOwnPart);
    }
  }
  for (pkg::u32 row = 0; row < g_recoveryCount; ++row) {
    if (SameName(TargetName(), RecoveryName(row))) FailListName(TargetName(), kOwnPart);
  }
  const wchar_t* own = g_ownPath.text;
  for (const wchar_t* p = own; *p != '\0'; ++p) {
    if (*p == '\\' || *p == ':') own = p + 1;
  }
  if (SameName(TargetName(), own)) {
    FailListName(TargetName(), "the package itself, as the file to re-assemble");
  }
}

}  // namespace

#include "Window.h"
#include "Checks.h"
#include "Copy.h"
#include "Repair.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Time stamp and attributes of the rebuilt file, time first so that a read-only attribute
// cannot block it. Their results are not checked: the file itself is complete by now.

void RestoreTimeAndAttributes() {
  FILETIME utc;
  if (RecordedTime(&utc)) {
    HANDLE file = Open(System(&g_targetPath), FILE_WRITE_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (file != INVALID_HANDLE_VALUE) {
      SetFileTime(file, NULL, NULL, &utc);
      CloseHandle(file);
    }
  }
  if (g_attributes != pkg::kUnknownAttributes) {
    SetFileAttributesW(System(&g_targetPath), g_attributes);
  }
}

// The worker: checks, copies, and moves the result over the target.
DWORD WINAPI JoinMain(LPVOID) {
  ChooseFolder();
  // The file goes beside the parts; when that folder cannot be written, to the one the user
  // accepts instead, after the same checks there.
  Text(g_outFolder.text, kPathChars).Add(g_folder.text);
  for (bool first = true;; first = false) {
    JoinPath(&g_targetPath, g_outFolder.text, TargetName());
    CheckTargetNotInUse();
    if (first) g_bytesTotal = CheckParts();
    CheckTarget();
    AskBeforeReplacingAnother();
    if (CreateTempFile()) break;
    OfferAnotherFolder();
  }
  // After the temporary file: a read-only disc has no free space, and is not where it goes.
  CheckFreeSpace(g_bytesTotal);

  CopyParts();
  RebuildLostParts();
  // Before it replaces anything, the file must be exactly as long as the original was.
  ULONGLONG expected = g_entries != NULL ? g_originalSize : g_bytesRead;
  LARGE_INTEGER length = {};
  if (!GetFileSizeEx(g_temp, &length) || (ULONGLONG)length.QuadPart != expected) {
    FailWith("The re-assembled file \"%s\" has %u bytes instead of %u.", g_tempName.text,
             length.QuadPart, expected);
  }
  // On the disk before it replaces anything, and the new name on the disk before the box says
  // so: after a power cut the target is the older file or the whole new one.
  DWORD error = Flush(g_temp);
  StopIfCancelled();
  // Kept from here on: it is about to become the target.
  SetDisposition(FALSE);
  if (!CloseHandle(g_temp) && error == 0) error = GetLastError();
  g_temp = NULL;
  if (error != 0) FailError("Cannot write the temporary file", g_tempName.text, error);
  if (!MoveFileExW(System(&g_tempName), System(&g_targetPath),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    FailLastError("Cannot create the file", g_targetPath.text);
  }
  g_tempName.text[0] = '\0';
  RestoreTimeAndAttributes();
  return 0;
}

UINT Run() {
  WidenTexts();
  g_crc.Init();
#ifdef ORVIK_TEST_SEAM
  g_writesLeft = SeamCount(L"ORVIK_FAIL_WRITE");
  g_readsLeft = SeamCount(L"ORVIK_FAIL_READ");
  g_readDelay = SeamCount(L"ORVIK_READ_DELAY");
  g_repairDelay = SeamCount(L"ORVIK_REPAIR_DELAY");
  g_flushesLeft = SeamCount(L"ORVIK_FAIL_FLUSH");
  g_readOnlyFolder = SeamCount(L"ORVIK_READ_ONLY_FOLDER");
#endif
  ReadPackage();
  CheckOwnFiles();
  CreateMainWindow();

  HANDLE worker = CreateThread(NULL, 0, JoinMain, NULL, 0, NULL);
  if (worker == NULL) FailLastError("Cannot start re-assembling", g_ownPath.text);
  // The window answers while the worker runs.
  while (MsgWaitForMultipleObjects(1, &worker, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG message;
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  // Every part is done (the timer, still running, shows the same).
  __atomic_store_n(&g_partsDone, g_partCount, __ATOMIC_RELAXED);
  __atomic_store_n(&g_bytesRead, g_bytesTotal, __ATOMIC_RELAXED);
  SendMessageW(g_progress, PBM_SETPOS, g_partCount, 0);
  ShowProgress();
  MessageBoxW(NULL, DoneText(), g_texts.doneCaption, MB_OK | MB_ICONINFORMATION);
  return 0;
}

// Every DLL loaded by name from here on, by this program or by system code on its behalf (the
// theme, text services, the sound of a message box), comes from System32 only: never from the
// folder the package was started in, a Downloads folder with whatever else was downloaded. The
// function is looked up: Windows 7 without its 2011 loader update lacks it, and there the
// current folder at least leaves the search.
void RestrictDllSearch() {
  typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
  SetDefaultDllDirectoriesFn restrict = (SetDefaultDllDirectoriesFn)(void*)GetProcAddress(
      GetModuleHandleW(L"kernel32"), "SetDefaultDllDirectories");
  if (restrict == NULL || !restrict(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}

}  // namespace

extern "C" void WINAPI Entry() {
  RestrictDllSearch();
  ExitProcess(Run());
}
