// Orvik, the joiner. Started in the folder that holds the parts, it reads the part list and the
// original file's time stamp and attributes from the end of its own program file, copies the
// parts in list order into a temporary file, moves that file over the original name, restores
// time and attributes and reports. Every failure shows one error box and exits with code 1
// before any file of the user is changed.
//
// No C runtime: the entry point is Entry, which ends in ExitProcess. Big buffers live in static
// storage so that no stack frame needs probing.

#include <windows.h>
#include <commctrl.h>

#include "Package.h"
#include "Text.h"
#include "package_format.h"

namespace {

using orvik::TextBuffer;

const char kErrorCaption[] = "Application Error";
const char kNothingChanged[] = "\r\n\r\nNothing was re-assembled; no file was changed.";

char g_ownPath[MAX_PATH];
char g_fullPath[MAX_PATH];
char g_tempName[MAX_PATH];
char g_reason[512];
char g_message[2048];

HWND g_window;
HWND g_progress;

// What a failure has to undo (NULL when there is nothing): the package file while it is read,
// the reader thread and the temporary file while the parts are copied. Zero-initialised on
// purpose: a .data section would cost the program file 512 bytes.
HANDLE g_package;
HANDLE g_reader;
LONG g_stopReading;  // set when the copy is given up; the reader then ends
HANDLE g_temp;

// ---------------------------------------------------------------------------------------------
// Error reports

// Undoes what was started, shows the error box and ends the program with exit code 1.
[[noreturn]] void Fail(const char* text) {
  if (g_package != NULL) CloseHandle(g_package);
  if (g_reader != NULL) {
    __atomic_store_n(&g_stopReading, 1, __ATOMIC_RELEASE);
    WaitForSingleObject(g_reader, INFINITE);
  }
  if (g_temp != NULL) CloseHandle(g_temp);
  if (g_tempName[0] != '\0') DeleteFileA(g_tempName);
  MessageBoxA(NULL, text, kErrorCaption, MB_OK | MB_ICONERROR | MB_TASKMODAL);
  ExitProcess(1);
}

// The full path of a name in the current folder, for messages.
const char* FullPath(const char* name) {
  DWORD n = GetFullPathNameA(name, sizeof g_fullPath, g_fullPath, NULL);
  return (n > 0 && n < sizeof g_fullPath) ? g_fullPath : name;
}

// "<what> "<full path>".<CR LF><the system's reason>" and the note that nothing changed.
[[noreturn]] void FailFile(const char* what, const char* name, DWORD code) {
  DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                FORMAT_MESSAGE_MAX_WIDTH_MASK;
  DWORD n = FormatMessageA(flags, NULL, code, 0, g_reason, sizeof g_reason, NULL);
  while (n > 0 && (g_reason[n - 1] == ' ' || g_reason[n - 1] == '\r' || g_reason[n - 1] == '\n')) {
    --n;
  }
  g_reason[n] = '\0';
  TextBuffer text(g_message, sizeof g_message);
  text.Add(what).Add(" \"").Add(FullPath(name)).Add("\".\r\n");
  if (n > 0) {
    text.Add(g_reason);
  } else {
    text.Add("System error ").AddNumber(code).Add(".");
  }
  text.Add(kNothingChanged);
  Fail(text.Text());
}

[[noreturn]] void FailLastError(const char* what, const char* name) {
  FailFile(what, name, GetLastError());
}

// ---------------------------------------------------------------------------------------------
// Test seam. Only the test build (ORVIK_TEST_SEAM) has it: ORVIK_FAIL_WRITE=k or
// ORVIK_FAIL_READ=k makes the k-th write or read of the copy fail as a full disk or a bad
// sector would, which cannot be provoked for real in the tests.

#ifdef ORVIK_TEST_SEAM
LONG g_writesLeft = -1;
LONG g_readsLeft = -1;

LONG SeamCount(const char* variable) {
  char value[16];
  DWORD n = GetEnvironmentVariableA(variable, value, sizeof value);
  if (n == 0 || n >= sizeof value) return -1;
  LONG k = 0;
  for (DWORD i = 0; i < n; ++i) k = k * 10 + (value[i] - '0');
  return k;
}

bool SeamFails(LONG* left, DWORD code) {
  if (*left < 0 || InterlockedDecrement(left) != 0) return false;
  SetLastError(code);
  return true;
}
#endif

BOOL CopyWrite(HANDLE file, const void* data, DWORD size) {
#ifdef ORVIK_TEST_SEAM
  if (SeamFails(&g_writesLeft, ERROR_DISK_FULL)) return FALSE;
#endif
  DWORD written = 0;
  if (!WriteFile(file, data, size, &written, NULL)) return FALSE;
  if (written != size) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return TRUE;
}

BOOL CopyRead(HANDLE file, void* data, DWORD size, DWORD* got) {
#ifdef ORVIK_TEST_SEAM
  if (SeamFails(&g_readsLeft, ERROR_CRC)) return FALSE;
#endif
  return ReadFile(file, data, size, got, NULL);
}

// ---------------------------------------------------------------------------------------------
// The package: part list and trailer at the end of the program's own file.

char* g_list;           // the part list, its "|" replaced by NULs
pkg::u32 g_partCount;   // names in the list after the target
pkg::i32 g_date;        // DOS date and time, local; -1: unknown
pkg::u32 g_attributes;  // 0xFFFFFFFF: unknown

// Reads exactly size bytes at offset; false on any shortfall.
bool ReadAt(HANDLE file, LONGLONG offset, void* data, DWORD size) {
  LARGE_INTEGER at;
  at.QuadPart = offset;
  if (!SetFilePointerEx(file, at, NULL, FILE_BEGIN)) return false;
  char* p = (char*)data;
  while (size > 0) {
    DWORD got = 0;
    if (!ReadFile(file, p, size, &got, NULL)) return false;
    if (got == 0) {
      SetLastError(ERROR_HANDLE_EOF);
      return false;
    }
    p += got;
    size -= got;
  }
  return true;
}

[[noreturn]] void FailPackage(const char* detail, const char* name, pkg::u32 nameLength) {
  TextBuffer text(g_message, sizeof g_message);
  text.Add("The joiner package\r\n").Add(g_ownPath).Add("\r\nis damaged or incomplete: ");
  text.Add(detail);
  if (name != NULL) {
    text.Add(" \"").Add(name, nameLength).Add("\", which is not a file name of this folder");
  }
  text.Add(".").Add(kNothingChanged);
  Fail(text.Text());
}

void ReadPackage() {
  DWORD n = GetModuleFileNameA(NULL, g_ownPath, sizeof g_ownPath);
  if (n == 0 || n >= sizeof g_ownPath) Fail("Cannot find the joiner's own program file.");
  HANDLE package = CreateFileA(g_ownPath, GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (package == INVALID_HANDLE_VALUE) FailLastError("Cannot open the joiner package", g_ownPath);
  g_package = package;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(g_package, &size)) FailLastError("Cannot read the joiner package", g_ownPath);
  pkg::u8 tail[pkg::kTrailerSize];
  pkg::Trailer trailer = {};
  if (size.QuadPart >= (LONGLONG)pkg::kTrailerSize) {
    if (!ReadAt(g_package, size.QuadPart - pkg::kTrailerSize, tail, sizeof tail)) {
      FailLastError("Cannot read the joiner package", g_ownPath);
    }
    trailer = pkg::DecodeTrailer(tail);
  }
  pkg::u32 listLength = 0;
  if (orvik::LocateList(size.QuadPart, trailer.listOffset, &listLength) != orvik::kListOk) {
    FailPackage("it carries no part list", NULL, 0);
  }
  g_list = (char*)HeapAlloc(GetProcessHeap(), 0, listLength);
  if (g_list == NULL) FailPackage("its part list is too long to be read", NULL, 0);
  if (!ReadAt(g_package, trailer.listOffset, g_list, listLength)) {
    FailLastError("Cannot read the joiner package", g_ownPath);
  }
  CloseHandle(g_package);
  g_package = NULL;

  pkg::u32 names = 0, badStart = 0, badLength = 0;
  switch (orvik::CheckList(g_list, listLength, &names, &badStart, &badLength)) {
    case orvik::kListOk:
      break;
    case orvik::kListUnterminated:
      FailPackage("its part list does not end with \"|\"", NULL, 0);
    case orvik::kTooFewNames:
      FailPackage("its part list names no part", NULL, 0);
    default:
      FailPackage("its part list names", g_list + badStart, badLength);
  }
  for (pkg::u32 i = 0; i < listLength; ++i) {
    if (g_list[i] == pkg::kListSeparator) g_list[i] = '\0';
  }
  g_partCount = names - 1;
  g_date = trailer.date;
  g_attributes = trailer.attributes;
}

const char* NextName(const char* name) {
  while (*name != '\0') ++name;
  return name + 1;
}

// ---------------------------------------------------------------------------------------------
// The window: a title, a progress bar and one line of text; no message loop.

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void Repaint() {
  if (g_window != NULL) {
    RedrawWindow(g_window, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW |
                                           RDW_ALLCHILDREN);
  }
}

// Without a display the window cannot be created; the join goes on without it.
void CreateMainWindow() {
  HINSTANCE instance = GetModuleHandleA(NULL);
  WNDCLASSA windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(NULL, IDI_APPLICATION);
  windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
  windowClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = "GenericMain";
  RegisterClassA(&windowClass);

  g_window = CreateWindowExA(0, "GenericMain", " Re-assembling...", WS_VISIBLE | WS_BORDER,
                             CW_USEDEFAULT, CW_USEDEFAULT, 310, 80, NULL, NULL, instance, NULL);
  if (g_window == NULL) return;
  InitCommonControls();
  g_progress = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 10, 280, 15,
                               g_window, NULL, instance, NULL);
  CreateWindowExA(0, "STATIC", "Please wait :: re-assembling partial files ...",
                  WS_CHILD | WS_VISIBLE, 10, 30, 290, 40, g_window, NULL, instance, NULL);
  POINT cursor;
  if (GetCursorPos(&cursor)) MoveWindow(g_window, cursor.x, cursor.y, 310, 80, TRUE);
  ShowWindow(g_window, SW_SHOWDEFAULT);
  UpdateWindow(g_window);
  // The range is set whole (32 bits), so that more than 65,535 parts still fill the bar.
  SendMessageA(g_progress, PBM_SETRANGE32, 0, (LPARAM)g_partCount);
}

// ---------------------------------------------------------------------------------------------
// Checks before anything is written.

const char* TargetName() { return g_list; }
const char* FirstPart() { return NextName(g_list); }

// Every part must be there and readable; returns the sum of their sizes.
ULONGLONG CheckParts() {
  ULONGLONG total = 0;
  const char* name = FirstPart();
  for (pkg::u32 i = 0; i < g_partCount; ++i, name = NextName(name)) {
    HANDLE part = CreateFileA(name, GENERIC_READ, 0, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (part == INVALID_HANDLE_VALUE) FailLastError("Cannot open the part", name);
    LARGE_INTEGER size;
    BOOL sized = GetFileSizeEx(part, &size);
    DWORD code = GetLastError();
    CloseHandle(part);
    if (!sized) FailFile("Cannot read the part", name, code);
    total += (ULONGLONG)size.QuadPart;
  }
  return total;
}

void CheckFreeSpace(ULONGLONG needed) {
  ULARGE_INTEGER available;
  // Without an answer the copy itself still stops safely on a full disk.
  if (!GetDiskFreeSpaceExA(".", &available, NULL, NULL)) return;
  if (needed <= available.QuadPart) return;
  TextBuffer text(g_message, sizeof g_message);
  text.Add("Not enough free disk space to re-assemble\r\n").Add(FullPath(TargetName()));
  text.Add("\r\n").AddNumber(needed).Add(" bytes are needed, ");
  text.AddNumber(available.QuadPart).Add(" bytes are free.").Add(kNothingChanged);
  Fail(text.Text());
}

// An existing file of the target's name that is read-only, hidden or system is not replaced,
// nor is a folder of that name.
void CheckTarget() {
  DWORD attributes = GetFileAttributesA(TargetName());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  const char* why = NULL;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    why = "a folder of that name exists";
  } else if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                           FILE_ATTRIBUTE_SYSTEM)) {
    why = "the existing file is read-only, hidden or system";
  }
  if (why == NULL) return;
  TextBuffer text(g_message, sizeof g_message);
  text.Add("Cannot create the file \"").Add(FullPath(TargetName())).Add("\":\r\n").Add(why);
  text.Add(".").Add(kNothingChanged);
  Fail(text.Text());
}

// ---------------------------------------------------------------------------------------------
// The copy: a reader thread fills a ring of buffers with the parts in list order, the main
// thread writes them to the temporary file. One producer, one consumer, no lock: each side
// publishes its count with a release store and reads the other's with an acquire load.

enum SlotKind : DWORD { kData, kPartEnd, kReadFailed, kAllRead };

const unsigned kSlots = 8;
struct Slot {
  DWORD kind;
  DWORD size;
};
pkg::u8 g_buffers[kSlots][pkg::kCopyBufferSize];
Slot g_slots[kSlots];
DWORD g_produced;          // slots filled, written by the reader
DWORD g_consumed;          // slots emptied, written by the writer
const char* g_failedPart;  // the part the reader failed on, and how
DWORD g_readError;
bool g_openFailed;

void Wait(unsigned* spins) {
  if (++*spins < 64) {
    __asm__ __volatile__("pause");
  } else {
    SwitchToThread();
  }
}

void Publish(DWORD kind, DWORD size) {
  DWORD at = g_produced % kSlots;
  g_slots[at].kind = kind;
  g_slots[at].size = size;
  __atomic_store_n(&g_produced, g_produced + 1, __ATOMIC_RELEASE);
}

// Waits for a free slot; false when the writer has given up.
bool FreeSlot() {
  unsigned spins = 0;
  while (g_produced - __atomic_load_n(&g_consumed, __ATOMIC_ACQUIRE) == kSlots) {
    if (__atomic_load_n(&g_stopReading, __ATOMIC_ACQUIRE)) return false;
    Wait(&spins);
  }
  return true;
}

// Reads every part in list order into the ring; ends after a failure or when told to stop.
DWORD WINAPI ReaderMain(LPVOID) {
  const char* name = FirstPart();
  for (pkg::u32 i = 0; i < g_partCount; ++i, name = NextName(name)) {
    HANDLE part = CreateFileA(name, GENERIC_READ, 0, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    g_openFailed = part == INVALID_HANDLE_VALUE;
    DWORD got = 1;
    while (!g_openFailed && got != 0) {
      if (!FreeSlot()) break;
      if (!CopyRead(part, g_buffers[g_produced % kSlots], pkg::kCopyBufferSize, &got)) break;
      if (got != 0) Publish(kData, got);
    }
    if (got != 0) {  // failed to open or read, or stopped
      g_failedPart = name;
      g_readError = GetLastError();
      if (!g_openFailed) CloseHandle(part);
      if (FreeSlot()) Publish(kReadFailed, 0);
      return 0;
    }
    CloseHandle(part);
    if (!FreeSlot()) return 0;
    Publish(kPartEnd, 0);
  }
  if (FreeSlot()) Publish(kAllRead, 0);
  return 0;
}

// Copies every part into the temporary file; the progress bar counts the parts done.
void CopyParts() {
  g_reader = CreateThread(NULL, 0, ReaderMain, NULL, 0, NULL);
  if (g_reader == NULL) FailLastError("Cannot start reading the parts into", g_tempName);
  pkg::u32 partsDone = 0;
  for (;;) {
    unsigned spins = 0;
    while (__atomic_load_n(&g_produced, __ATOMIC_ACQUIRE) == g_consumed) Wait(&spins);
    DWORD at = g_consumed % kSlots;
    DWORD kind = g_slots[at].kind;
    if (kind == kAllRead) break;
    if (kind == kReadFailed) {
      FailFile(g_openFailed ? "Cannot open the part" : "Cannot read the part", g_failedPart,
               g_readError);
    }
    if (kind == kData) {
      if (!CopyWrite(g_temp, g_buffers[at], g_slots[at].size)) {
        FailLastError("Cannot write the temporary file", g_tempName);
      }
    } else {
      ++partsDone;
      if (g_progress != NULL) SendMessageA(g_progress, PBM_SETPOS, partsDone, 0);
      Repaint();
    }
    __atomic_store_n(&g_consumed, g_consumed + 1, __ATOMIC_RELEASE);
  }
  WaitForSingleObject(g_reader, INFINITE);
  CloseHandle(g_reader);
  g_reader = NULL;
}

// ---------------------------------------------------------------------------------------------
// Time stamp and attributes of the rebuilt file, time first so that a read-only attribute
// cannot block it. Their results are not checked: the file itself is complete by now.

void RestoreTimeAndAttributes() {
  const char* target = TargetName();
  FILETIME local, utc;
  if (g_date != pkg::kUnknownDate &&
      DosDateTimeToFileTime(HIWORD(g_date), LOWORD(g_date), &local) &&
      LocalFileTimeToFileTime(&local, &utc)) {
    HANDLE file = CreateFileA(target, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
      SetFileTime(file, NULL, NULL, &utc);
      CloseHandle(file);
    }
  }
  if (g_attributes != pkg::kUnknownAttributes) SetFileAttributesA(target, g_attributes);
}

UINT Run() {
#ifdef ORVIK_TEST_SEAM
  g_writesLeft = SeamCount("ORVIK_FAIL_WRITE");
  g_readsLeft = SeamCount("ORVIK_FAIL_READ");
#endif
  ReadPackage();
  CreateMainWindow();
  Repaint();

  ULONGLONG total = CheckParts();
  CheckTarget();
  CheckFreeSpace(total);

  if (GetTempFileNameA(".", "orv", 0, g_tempName) == 0) {
    g_tempName[0] = '\0';
    FailLastError("Cannot create a temporary file in", ".");
  }
  HANDLE temp = CreateFileA(g_tempName, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (temp == INVALID_HANDLE_VALUE) FailLastError("Cannot create the temporary file", g_tempName);
  g_temp = temp;
  CopyParts();
  BOOL closed = CloseHandle(g_temp);
  g_temp = NULL;
  if (!closed) FailLastError("Cannot write the temporary file", g_tempName);
  if (!MoveFileExA(g_tempName, TargetName(), MOVEFILE_REPLACE_EXISTING)) {
    FailLastError("Cannot create the file", TargetName());
  }
  RestoreTimeAndAttributes();

  MessageBoxA(NULL, "File fully re-assembled.", " Finished ok", MB_OK | MB_ICONINFORMATION);
  return 0;
}

}  // namespace

extern "C" void WINAPI Entry() { ExitProcess(Run()); }
