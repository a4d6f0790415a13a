// Orvik, the joiner. It reads the part list, the original file's time stamp and attributes and,
// when the package has one, its integrity record (every part's size and CRC-32) from the end of
// its own program file. It joins the parts found beside it (or, when none is there, in the
// current folder): checks every part's size first, copies the parts in list order into a new
// temporary file while checking each part's CRC, checks the result's length, moves it over the
// original name, restores time and attributes and reports. Every failure shows one error box and
// exits with code 1 before any file of the user is changed; closing the window cancels the join
// the same way, without a box.
//
// Threads: the main thread runs the window's messages; a worker thread checks and writes; a
// reader thread reads the parts into a ring of buffers and computes their CRCs, so that each of
// the two has about half of the work when the data comes from the system's cache. Waiting
// threads spin briefly, then block on an event that the other side sets only when the waiter
// sleeps and half of the ring is ready for it (or the reader has ended): each wake costs system
// calls, so a sleeper sleeps through many buffers, not one.
//
// File names are UTF-16 throughout and go to the wide (...W) functions; a path too long for the
// plain form goes to the system in the \\?\ form. The part list is stored in UTF-8 when the
// integrity record says so, otherwise in the ANSI code page.
//
// No C runtime: the entry point is Entry, which ends in ExitProcess. Big buffers live in static
// storage so that no stack frame needs probing.

#define UNICODE
#include <windows.h>
#include <commctrl.h>

#include "Package.h"
#include "Path.h"
#include "Text.h"
#include "crc32.h"
#include "package_format.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;  // this program's module, placed by the linker

namespace {

typedef orvik::BasicTextBuffer<wchar_t> Text;

// The fixed texts of the window and the boxes, stored as single bytes and widened once at
// start-up into g_texts (UTF-16 literals would take twice the room in every package).
#define ORVIK_FIXED_TEXTS(X)                                      \
  X(windowClass, "GenericMain")                                   \
  X(title, " Re-assembling...")                                   \
  X(progressClass, PROGRESS_CLASSA)                               \
  X(staticClass, "STATIC")                                        \
  X(wait, "Please wait :: re-assembling partial files ...")       \
  X(none, "")                                                     \
  X(errorCaption, "Application Error")                            \
  X(done, "File fully re-assembled.")                             \
  X(doneCaption, " Finished ok")

template <typename Char>
struct FixedTexts {
#define ORVIK_FIELD(name, text) Char name[sizeof text];
  ORVIK_FIXED_TEXTS(ORVIK_FIELD)
#undef ORVIK_FIELD
};
const FixedTexts<char> kTexts = {
#define ORVIK_TEXT(name, text) text,
    ORVIK_FIXED_TEXTS(ORVIK_TEXT)
#undef ORVIK_TEXT
};
FixedTexts<wchar_t> g_texts;
static_assert(sizeof g_texts == 2 * sizeof kTexts, "the texts are widened character by character");

void WidenTexts() {
  for (unsigned i = 0; i < sizeof kTexts; ++i) {
    ((wchar_t*)&g_texts)[i] = ((const char*)&kTexts)[i];
  }
}

const char kNothingChanged[] = "\r\n\r\nNothing was re-assembled; no file was changed.";

// The longest path the system takes, in characters with its NUL.
const unsigned kPathChars = 32768;

// A path as the user sees it, and room for the form in which it is handed to the system.
struct Path {
  wchar_t text[kPathChars];
  wchar_t system[kPathChars + 8];
};

Path g_ownPath;
Path g_folder;      // where the parts are and the file is rebuilt, ending in "\"
Path g_targetPath;
Path g_workerPath;  // paths built by the worker thread
Path g_readerPath;  // paths built by the reader thread
Path g_tempName;
wchar_t g_current[kPathChars];
wchar_t g_reason[1024];
// Room for the longest paths: a message is never cut.
wchar_t g_message[16 * kPathChars];

// The path in the form the system takes (see SystemForm).
const wchar_t* System(Path* path) { return orvik::SystemForm(path->text, path->system); }

HWND g_window;
HWND g_children[2];  // the progress bar and the text
HWND& g_progress = g_children[0];
HWND& g_text = g_children[1];
// The resolution of the window's monitor and the system's, in dots per inch: the window's
// figures are given for 96 and scaled.
int g_dpi;
int g_systemDpi;
HFONT g_font;  // the text's font away from 96 DPI, NULL at 96

crc32::Crc32 g_crc;  // its tables are built at start-up

// What a failure has to undo (NULL when there is nothing): the package file while it is read,
// the reader thread and the temporary file while the parts are copied. Zero-initialised on
// purpose: a .data section would cost the program file 512 bytes.
HANDLE g_package;
HANDLE g_reader;
HANDLE g_temp;
// Set when the window is closed (the worker then ends) or the worker gives up (the reader then
// ends): only the worker itself gives up, so when it sees the flag the window was closed.
LONG g_stop;

// ---------------------------------------------------------------------------------------------
// Waiting: spin briefly, then sleep on an auto-reset event. The other side, after publishing
// its progress, sets the event only when the waiter said it sleeps (both sides use sequentially
// consistent operations, so one of them always sees the other) and it has done enough for the
// waiter.

struct Waiter {
  HANDLE event;
  LONG sleeping;
};
Waiter g_readerWait;  // the reader waits for a free buffer
Waiter g_writerWait;  // the worker waits for a full buffer

void WaitUntil(Waiter* w, bool (*ready)()) {
  // Some tens of microseconds of polling before the cost of a kernel wait: the other side often
  // needs only the time of one system read or write. No yielding: each yield is a system call.
  for (unsigned spins = 0; spins < 2048; ++spins) {
    if (ready()) return;
    __asm__ __volatile__("pause");
  }
  for (;;) {
    __atomic_store_n(&w->sleeping, 1, __ATOMIC_SEQ_CST);
    if (ready()) break;
    WaitForSingleObject(w->event, INFINITE);
  }
  __atomic_store_n(&w->sleeping, 0, __ATOMIC_SEQ_CST);
}

void Wake(Waiter* w) {
  if (__atomic_exchange_n(&w->sleeping, 0, __ATOMIC_SEQ_CST)) SetEvent(w->event);
}

bool Flag(LONG* flag) { return __atomic_load_n(flag, __ATOMIC_SEQ_CST) != 0; }

// ---------------------------------------------------------------------------------------------
// Error reports

// Stops the reader and deletes the temporary file.
void Undo() {
  if (g_package != NULL) CloseHandle(g_package);
  if (g_reader != NULL) {
    __atomic_store_n(&g_stop, 1, __ATOMIC_SEQ_CST);
    SetEvent(g_readerWait.event);
    WaitForSingleObject(g_reader, INFINITE);
  }
  if (g_temp != NULL) CloseHandle(g_temp);
  if (g_tempName.text[0] != '\0') DeleteFileW(System(&g_tempName));
}

// Undoes what was started, shows the error box (g_message) and ends with exit code 1. The box
// is modal to the window (which goes on answering on the main thread while the worker waits
// here), or has no owner before the window exists.
[[noreturn]] void Fail() {
  Undo();
  MessageBoxW(g_window, g_message, g_texts.errorCaption, MB_OK | MB_ICONERROR | MB_TASKMODAL);
  ExitProcess(1);
}

// Ends the program quietly, with exit code 1, when the window was closed.
void StopIfCancelled() {
  if (!Flag(&g_stop)) return;
  Undo();
  ExitProcess(1);
}

// Fails with the message pattern (ASCII), each "%s" replaced by the next text (UTF-16), "%a" by
// the next ASCII text, "%u" by the next number (64-bit) and "%e" by the system's text for the
// next error code, followed by the note that nothing changed.
[[noreturn]] void FailWith(const char* pattern, ...) {
  __builtin_va_list args;
  __builtin_va_start(args, pattern);
  Text text(g_message, sizeof g_message / sizeof *g_message);
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '%') {
      wchar_t c = (unsigned char)*p;
      text.Add(&c, 1);
    } else if (*++p == 's') {
      text.Add(__builtin_va_arg(args, const wchar_t*));
    } else if (*p == 'a') {
      text.AddAscii(__builtin_va_arg(args, const char*));
    } else if (*p == 'u') {
      text.AddNumber(__builtin_va_arg(args, unsigned long long));
    } else {
      DWORD code = __builtin_va_arg(args, DWORD);
      DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                   FORMAT_MESSAGE_MAX_WIDTH_MASK,
                               NULL, code, 0, g_reason, sizeof g_reason / sizeof *g_reason,
                               NULL);
      while (n > 0 && g_reason[n - 1] <= ' ') --n;
      if (n == 0) {
        text.AddAscii("System error ").AddNumber(code).AddAscii(".");
      } else {
        text.Add(g_reason, n);
      }
    }
  }
  __builtin_va_end(args);
  text.AddAscii(kNothingChanged);
  Fail();
}

// "<what> "<path>".<CR LF><the system's reason for error>".
[[noreturn]] void FailError(const char* what, const wchar_t* path, DWORD error) {
  FailWith("%a \"%s\".\r\n%e", what, path, error);
}

[[noreturn]] void FailLastError(const char* what, const wchar_t* path) {
  FailError(what, path, GetLastError());
}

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
// Test seam. Only the test build (ORVIK_TEST_SEAM) has it: ORVIK_FAIL_WRITE=k or
// ORVIK_FAIL_READ=k makes the k-th write or read of the copy fail as a full disk or a bad
// sector would (a failed read reports 0 bytes, as ReadFile does), which cannot be provoked for
// real in the tests; ORVIK_READ_DELAY=ms makes every read take that long, so that a small join
// lasts long enough to be closed.

#ifdef ORVIK_TEST_SEAM
LONG g_writesLeft = -1;
LONG g_readsLeft = -1;
LONG g_readDelay = -1;

LONG SeamCount(const wchar_t* variable) {
  wchar_t value[16];
  DWORD n = GetEnvironmentVariableW(variable, value, 16);
  if (n == 0 || n >= 16) return -1;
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

// 0, or why the write failed (a short write means a full disk).
DWORD CopyWrite(HANDLE file, const void* data, DWORD size) {
#ifdef ORVIK_TEST_SEAM
  if (SeamFails(&g_writesLeft, ERROR_DISK_FULL)) return ERROR_DISK_FULL;
#endif
  DWORD written = 0;
  if (!WriteFile(file, data, size, &written, NULL)) return GetLastError();
  return written == size ? 0 : ERROR_DISK_FULL;
}

BOOL CopyRead(HANDLE file, void* data, DWORD size, DWORD* got) {
#ifdef ORVIK_TEST_SEAM
  if (g_readDelay > 0) Sleep(g_readDelay);
  if (SeamFails(&g_readsLeft, ERROR_CRC)) {
    *got = 0;
    return FALSE;
  }
#endif
  return ReadFile(file, data, size, got, NULL);
}

// ---------------------------------------------------------------------------------------------
// The package: integrity record, part list and trailer at the end of the program's own file.

wchar_t* g_list;           // the part list in UTF-16, its "|" replaced by NULs
pkg::u32 g_partCount;      // names in the list after the target
pkg::i32 g_date;           // DOS date and time, local; -1: unknown
pkg::u32 g_attributes;     // 0xFFFFFFFF: unknown
const pkg::u8* g_entries;  // the record's entries, NULL without a record
pkg::u64 g_originalSize;   // from the record

pkg::RecordEntry Recorded(pkg::u32 part) {
  return pkg::DecodeRecordEntry(g_entries + (pkg::u64)part * pkg::kRecordEntrySize);
}

// Reads exactly size bytes at offset of the package (a disk file gives all it has at once).
void ReadPackageAt(LONGLONG offset, void* data, DWORD size) {
  OVERLAPPED at = {};
  at.Offset = (DWORD)offset;
  at.OffsetHigh = (DWORD)(offset >> 32);
  DWORD got = 0;
  BOOL read = ReadFile(g_package, data, size, &got, &at);
  if (!read || got != size) {
    FailError("Cannot read the joiner package", g_ownPath.text,
              read ? ERROR_HANDLE_EOF : GetLastError());
  }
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
  switch (orvik::LocateList(size.QuadPart, trailer.listOffset, &listLength)) {
    case orvik::kListOk:
      break;
    case orvik::kListTooLong:
      FailPackage("its part list is too long");
    default:
      FailPackage("it carries no part list");
  }
  char* bytes = (char*)Allocate(listLength);
  ReadPackageAt(trailer.listOffset, bytes, listLength);
  pkg::u32 separators = 0;
  for (pkg::u32 i = 0; i < listLength; ++i) separators += bytes[i] == pkg::kListSeparator;
  g_date = trailer.date;
  g_attributes = trailer.attributes;

  // The integrity record, when the bytes before the list end in its footer. It says how the
  // names are stored.
  pkg::RecordHeader header = {};
  if (separators >= 2 && trailer.listOffset > (pkg::i32)pkg::kRecordFooterSize) {
    pkg::u8 footerBytes[pkg::kRecordFooterSize];
    ReadPackageAt(trailer.listOffset - pkg::kRecordFooterSize, footerBytes, sizeof footerBytes);
    pkg::RecordFooter footer;
    orvik::RecordCheck check =
        orvik::CheckRecordFooter(footerBytes, trailer.listOffset, separators - 1, &footer);
    if (check == orvik::kRecordOk) {
      DWORD length = footer.bodyLength + pkg::kRecordFooterSize;
      pkg::u8* record = (pkg::u8*)Allocate(length);
      ReadPackageAt(trailer.listOffset - length, record, length);
      check = orvik::CheckRecordBody(g_crc, record, footer, separators - 1, &header);
      g_entries = record + pkg::kRecordHeaderSize;
      g_originalSize = header.originalSize;
    }
    if (check == orvik::kRecordDamaged) FailPackage("its integrity record is damaged");
  }

  // The names in UTF-16: never longer than in bytes.
  g_list = (wchar_t*)Allocate(listLength * 2);
  bool utf8 = (header.flags & pkg::kFlagUtf8List) != 0;
  int length = MultiByteToWideChar(utf8 ? CP_UTF8 : CP_ACP, utf8 ? MB_ERR_INVALID_CHARS : 0,
                                   bytes, listLength, g_list, listLength);
  if (length <= 0) FailPackage("its part list is not in UTF-8");

  pkg::u32 names = 0, badStart = 0, badLength = 0;
  orvik::ListCheck check = orvik::CheckList(g_list, length, &names, &badStart, &badLength);
  switch (check) {
    case orvik::kListOk:
      break;
    case orvik::kListUnterminated:
      FailPackage("its part list does not end with \"|\"");
    case orvik::kTooFewNames:
      FailPackage("its part list names no part");
    default:
      // The name ends at its "|" (or, when it holds a NUL, earlier).
      g_list[badStart + badLength] = '\0';
      FailWith("The joiner package\r\n%s\r\nis damaged or incomplete: its part list names "
               "\"%s\", %a.",
               g_ownPath.text, g_list + badStart,
               check == orvik::kDeviceName ? "which is a device, not a file"
                                           : "which is not a file name of this folder");
  }
  // A record counts the parts as the list does.
  if (g_entries != NULL && names - 1 != header.partCount) {
    FailPackage("its integrity record is damaged");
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

// ---------------------------------------------------------------------------------------------
// The window: a title, a progress bar and one line of text. The progress bar follows the parts
// done on a timer, a few dozen times a second at most; closing the window cancels the join.

const UINT_PTR kProgressTimer = 1;
LONG g_partsDone;

// A figure for 96 DPI at the window's resolution, rounded to the nearest pixel (out of line: it
// is called at a dozen places).
__attribute__((noinline)) int Scaled(int value) { return (value * g_dpi + 48) / 96; }

// Left, top, width and height at 96 DPI of the progress bar and the text.
const short kPlaces[2][4] = {{10, 10, 280, 15}, {10, 30, 290, 40}};

// Places the progress bar and the text at the window's resolution. Away from 96 DPI the text
// gets an outline font of the system font's kind, at the system font's height (given for the
// system's resolution) scaled to the window's: the system font itself is a bitmap font, drawn
// at its 96-DPI size whatever its height says.
void LayOut() {
  const short* p = kPlaces[0];
  for (HWND child : g_children) {
    MoveWindow(child, Scaled(p[0]), Scaled(p[1]), Scaled(p[2]), Scaled(p[3]), TRUE);
    p += 4;
  }
  HFONT font = NULL;
  if (g_dpi != 96) {
    LOGFONTW face;
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof face, &face);
    // Height and average width, so that the text keeps the system font's proportions.
    face.lfHeight = (face.lfHeight * g_dpi + g_systemDpi / 2) / g_systemDpi;
    face.lfWidth = (face.lfWidth * g_dpi + g_systemDpi / 2) / g_systemDpi;
    face.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    face.lfFaceName[0] = 0;
    font = CreateFontIndirectW(&face);
  }
  SendMessageW(g_text, WM_SETFONT, (WPARAM)font, TRUE);
  if (g_font != NULL) DeleteObject(g_font);
  g_font = font;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      SendMessageW(g_progress, PBM_SETPOS, (WPARAM)__atomic_load_n(&g_partsDone, __ATOMIC_RELAXED),
                   0);
      return 0;
    case WM_DPICHANGED: {
      // Moved to a monitor of another resolution: the place the system suggests, everything
      // rescaled.
      g_dpi = LOWORD(wParam);
      const RECT* r = (const RECT*)lParam;
      MoveWindow(window, r->left, r->top, r->right - r->left, r->bottom - r->top, TRUE);
      LayOut();
      return 0;
    }
    case WM_CLOSE:
      __atomic_store_n(&g_stop, 1, __ATOMIC_SEQ_CST);
      SetEvent(g_readerWait.event);
      SetEvent(g_writerWait.event);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A child of the main window, placed by LayOut.
HWND CreateChild(const wchar_t* windowClass, const wchar_t* text) {
  return CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, g_window, NULL,
                         NULL, NULL);
}

// Without a display the window cannot be created; the join goes on without it. It is created
// where the mouse pointer is. Its class has no icon of its own: the system shows its default
// application icon. The window is never destroyed before the program ends.
void CreateMainWindow() {
  HINSTANCE instance = (HINSTANCE)&__ImageBase;
  WNDCLASSW windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(NULL, IDC_ARROW);
  windowClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = g_texts.windowClass;
  RegisterClassW(&windowClass);

  // The resolution the system gives the program: with per-monitor awareness (the manifest asks
  // for it) the window's monitor's.
  HDC screen = GetDC(NULL);
  g_dpi = g_systemDpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(NULL, screen);
  POINT cursor = {(LONG)CW_USEDEFAULT, (LONG)CW_USEDEFAULT};
  GetCursorPos(&cursor);
  g_window = CreateWindowExW(0, g_texts.windowClass, g_texts.title, WS_VISIBLE | WS_BORDER,
                             cursor.x, cursor.y, Scaled(310), Scaled(80), NULL, NULL, instance,
                             NULL);
  if (g_window == NULL) return;
  InitCommonControls();
  g_progress = CreateChild(g_texts.progressClass, g_texts.none);
  g_text = CreateChild(g_texts.staticClass, g_texts.wait);
  LayOut();
  ShowWindow(g_window, SW_SHOWDEFAULT);
  // The range is set whole (32 bits), so that more than 65,535 parts still fill the bar.
  SendMessageW(g_progress, PBM_SETRANGE32, 0, (LPARAM)g_partCount);
  SetTimer(g_window, kProgressTimer, 40, NULL);
}

// ---------------------------------------------------------------------------------------------
// Checks before anything is written.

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

// Opens a part for the copy (INVALID_HANDLE_VALUE when it cannot be opened).
HANDLE OpenPart(const wchar_t* system) {
  return Open(system, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
}

// The first kHeldParts parts are opened by the check and stay open for the reader: each part is
// opened once, and the copy does not wait for the system to open files (the cost of a small
// part under Wine). Further parts are checked by their attributes and opened by the reader: a
// handle for each part of a split into hundreds of thousands could be more than a process may
// hold.
const pkg::u32 kHeldParts = 4096;
HANDLE g_heldParts[kHeldParts];

// Every part must be there, a file, and as long as recorded; returns the sum of their sizes.
ULONGLONG CheckParts() {
  ULONGLONG total = 0;
  const wchar_t* name = FirstPart();
  for (pkg::u32 i = 0; i < g_partCount; ++i, name = NextName(name)) {
    StopIfCancelled();
    const wchar_t* system = JoinPath(&g_workerPath, g_folder.text, name);
    const wchar_t* path = g_workerPath.text;
    ULONGLONG size;
    if (i < kHeldParts) {
      HANDLE part = g_heldParts[i] = OpenPart(system);
      LARGE_INTEGER length;
      if (part == INVALID_HANDLE_VALUE || !GetFileSizeEx(part, &length)) {
        FailLastError("Cannot open the part", path);
      }
      size = length.QuadPart;
    } else {
      WIN32_FILE_ATTRIBUTE_DATA data;
      if (!GetFileAttributesExW(system, GetFileExInfoStandard, &data)) {
        FailLastError("Cannot open the part", path);
      }
      size = (ULONGLONG)data.nFileSizeHigh << 32 | data.nFileSizeLow;
    }
    total += size;
    ULONGLONG recorded = g_entries != NULL ? Recorded(i).size : size;
    if (size != recorded) {
      FailWith("The part \"%s\" has %u bytes instead of %u: it is incomplete or not from this "
               "split.",
               path, size, recorded);
    }
  }
  // The parts have their recorded sizes: these must add up to the original's.
  if (g_entries != NULL && total != g_originalSize) FailPackage("its integrity record is damaged");
  return total;
}

void CheckFreeSpace(ULONGLONG needed) {
  ULARGE_INTEGER available;
  // Without an answer the copy itself still stops safely on a full disk.
  if (!GetDiskFreeSpaceExW(System(&g_folder), &available, NULL, NULL)) return;
  if (needed <= available.QuadPart) return;
  FailWith("Not enough free disk space to re-assemble\r\n%s\r\n%u bytes are needed, %u bytes "
           "are free.",
           g_targetPath.text, needed, available.QuadPart);
}

// An existing file of the target's name that is read-only, hidden or system is not replaced,
// nor is a folder of that name.
void CheckTarget() {
  DWORD attributes = Attributes(System(&g_targetPath));
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  const char* why = NULL;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    why = "a folder of that name exists";
  } else if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                           FILE_ATTRIBUTE_SYSTEM)) {
    why = "the existing file is read-only, hidden or system";
  }
  if (why == NULL) return;
  FailWith("Cannot create the file \"%s\":\r\n%a.", g_targetPath.text, why);
}

// A new temporary file beside the target: created only if no file has its name, so that no
// existing file is ever truncated; another name is tried while the name is taken.
void CreateTempFile() {
  for (DWORD n = 0; n < 0x10000; ++n) {
    wchar_t name[16];
    Text(name, 16).AddAscii("orv").AddNumber(n).AddAscii(".tmp");
    HANDLE temp = Open(JoinPath(&g_tempName, g_folder.text, name), GENERIC_WRITE, 0, CREATE_NEW);
    if (temp != INVALID_HANDLE_VALUE) {
      g_temp = temp;
      return;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  Text(g_workerPath.text, kPathChars).Add(g_tempName.text);
  g_tempName.text[0] = '\0';  // not ours: not to be deleted
  FailLastError("Cannot create the temporary file", g_workerPath.text);
}

// ---------------------------------------------------------------------------------------------
// The copy: the reader thread fills a ring of buffers with the parts in list order and checks
// each part's length and CRC as it reads; the worker writes the buffers to the temporary file.
// One producer, one consumer, no lock: each side publishes its count, the other reads it.

enum SlotKind : DWORD { kData, kPartEnd, kOpenFailed, kNotAFile, kReadFailed, kAllRead };

// Enough to go on writing while the reader opens the next part.
const unsigned kSlots = 32;
struct Slot {
  DWORD kind;
  DWORD size;
};
pkg::u8 g_buffers[kSlots][pkg::kCopyBufferSize];
Slot g_slots[kSlots];
DWORD g_produced;          // slots filled, written by the reader
DWORD g_consumed;          // slots emptied, written by the worker
// The part the reader failed on is g_readerPath; why:
DWORD g_readError;
LONG g_damaged;            // parts whose CRC or length is not the recorded one (worker)
const LONG kDamagedShown = 8;
ULONGLONG g_bytesRead;     // by the worker, of all parts

// Waits for a free slot; false when the copy is given up.
bool SlotFreeOrStop() {
  return Flag(&g_stop) || g_produced - __atomic_load_n(&g_consumed, __ATOMIC_SEQ_CST) < kSlots;
}

bool FreeSlot() {
  WaitUntil(&g_readerWait, SlotFreeOrStop);
  return !Flag(&g_stop);
}

// Hands a slot to the worker; it is woken when half of the ring is full or the reader ends.
void Publish(DWORD kind, DWORD size) {
  DWORD at = g_produced % kSlots;
  g_slots[at].kind = kind;
  g_slots[at].size = size;
  __atomic_store_n(&g_produced, g_produced + 1, __ATOMIC_SEQ_CST);
  if (kind >= kOpenFailed ||
      g_produced - __atomic_load_n(&g_consumed, __ATOMIC_SEQ_CST) >= kSlots / 2) {
    Wake(&g_writerWait);
  }
}

// The damaged parts, one per line, as far as they are shown.
wchar_t g_damagedLines[(kDamagedShown + 1) * kPathChars];

Text DamagedLines() {
  return Text(g_damagedLines, sizeof g_damagedLines / sizeof *g_damagedLines, Text::Continue());
}

// Reads an opened part (number index) into the ring. Returns kPartEnd, or kReadFailed with the
// system's error in g_readError, or kAllRead when told to stop. At the part's end *damaged says
// whether its length or CRC differs from the recorded ones.
DWORD ReadPart(HANDLE part, pkg::u32 index, DWORD* damaged) {
  pkg::u32 crc = 0;
  ULONGLONG length = 0;
  for (;;) {
    if (!FreeSlot()) return kAllRead;
    pkg::u8* buffer = g_buffers[g_produced % kSlots];
    DWORD got = 0;
    if (!CopyRead(part, buffer, pkg::kCopyBufferSize, &got)) {
      g_readError = GetLastError();
      return kReadFailed;
    }
    if (got == 0) break;
    crc = g_crc.Update(crc, buffer, got);
    length += got;
    Publish(kData, got);
  }
  *damaged = g_entries != NULL && (length != Recorded(index).size || crc != Recorded(index).crc);
  return kPartEnd;
}

// Reads every part in list order into the ring; ends after a failure or when told to stop. The
// parts the check did not keep open are opened here.
DWORD WINAPI ReaderMain(LPVOID) {
  DWORD kind = kPartEnd;
  const wchar_t* name = FirstPart();
  for (pkg::u32 i = 0; kind == kPartEnd && i < g_partCount; ++i, name = NextName(name)) {
    // Cannot fail here: the worker built every part's path before starting this thread.
    const wchar_t* system = JoinPath(&g_readerPath, g_folder.text, name);
    HANDLE part = i < kHeldParts ? g_heldParts[i] : OpenPart(system);
    if (part == INVALID_HANDLE_VALUE) {
      g_readError = GetLastError();
      kind = kOpenFailed;
      break;
    }
    DWORD damaged = 0;
    kind = GetFileType(part) == FILE_TYPE_DISK ? ReadPart(part, i, &damaged) : kNotAFile;
    CloseHandle(part);
    if (kind == kPartEnd && FreeSlot()) Publish(kPartEnd, damaged);
  }
  if (kind == kPartEnd) kind = kAllRead;
  if (FreeSlot()) Publish(kind, 0);
  return 0;
}

bool SlotFullOrCancel() {
  return Flag(&g_stop) || __atomic_load_n(&g_produced, __ATOMIC_SEQ_CST) != g_consumed;
}

// Copies every part into the temporary file. Once the reader has found a part damaged nothing
// more is written, but the remaining parts are still checked, so that one message names them
// all.
void CopyParts() {
  g_reader = CreateThread(NULL, 0, ReaderMain, NULL, 0, NULL);
  if (g_reader == NULL) FailLastError("Cannot start re-assembling", g_ownPath.text);
  pkg::u32 part = 0;
  const wchar_t* name = FirstPart();
  for (;;) {
    WaitUntil(&g_writerWait, SlotFullOrCancel);
    StopIfCancelled();
    DWORD at = g_consumed % kSlots;
    DWORD kind = g_slots[at].kind;
    DWORD size = g_slots[at].size;
    if (kind == kAllRead) break;
    if (kind == kOpenFailed || kind == kReadFailed) {
      FailWith("Cannot %a the part \"%s\".\r\n%e", kind == kOpenFailed ? "open" : "read",
               g_readerPath.text, g_readError);
    }
    if (kind == kNotAFile) FailWith("The part \"%s\" is not a file on a disk.", g_readerPath.text);
    if (kind == kData) {
      g_bytesRead += size;
      DWORD error = g_damaged == 0 ? CopyWrite(g_temp, g_buffers[at], size) : 0;
      if (error != 0) FailError("Cannot write the temporary file", g_tempName.text, error);
    } else {  // kPartEnd; its size says whether the part is damaged
      if (size != 0) {
        if (g_damaged < kDamagedShown) DamagedLines().AddAscii("\r\n").Add(g_folder.text).Add(name);
        ++g_damaged;
      }
      name = NextName(name);
      __atomic_store_n(&g_partsDone, ++part, __ATOMIC_RELAXED);
    }
    __atomic_store_n(&g_consumed, g_consumed + 1, __ATOMIC_SEQ_CST);
    // The reader, sleeping on a full ring, is woken when half of it is free.
    if (__atomic_load_n(&g_produced, __ATOMIC_SEQ_CST) - g_consumed <= kSlots / 2) {
      Wake(&g_readerWait);
    }
  }
  WaitForSingleObject(g_reader, INFINITE);
  CloseHandle(g_reader);
  g_reader = NULL;
  if (g_damaged != 0) {
    if (g_damaged > kDamagedShown) {
      DamagedLines().AddAscii("\r\n... and ").AddNumber(g_damaged - kDamagedShown).AddAscii(" more");
    }
    FailWith("These parts are damaged; copy them again:%s", g_damagedLines);
  }
}

// ---------------------------------------------------------------------------------------------
// Time stamp and attributes of the rebuilt file, time first so that a read-only attribute
// cannot block it. Their results are not checked: the file itself is complete by now.

void RestoreTimeAndAttributes() {
  FILETIME local, utc;
  if (g_date != pkg::kUnknownDate &&
      DosDateTimeToFileTime(HIWORD(g_date), LOWORD(g_date), &local) &&
      LocalFileTimeToFileTime(&local, &utc)) {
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
  JoinPath(&g_targetPath, g_folder.text, TargetName());
  ULONGLONG total = CheckParts();
  CheckTarget();
  CheckFreeSpace(total);

  CreateTempFile();
  CopyParts();
  // Before it replaces anything, the file must be exactly as long as the original was.
  ULONGLONG expected = g_entries != NULL ? g_originalSize : g_bytesRead;
  LARGE_INTEGER length = {};
  if (!GetFileSizeEx(g_temp, &length) || (ULONGLONG)length.QuadPart != expected) {
    FailWith("The re-assembled file \"%s\" has %u bytes instead of %u.", g_tempName.text,
             length.QuadPart, expected);
  }
  BOOL closed = CloseHandle(g_temp);
  g_temp = NULL;
  if (!closed) FailLastError("Cannot write the temporary file", g_tempName.text);
  StopIfCancelled();
  if (!MoveFileExW(System(&g_tempName), System(&g_targetPath), MOVEFILE_REPLACE_EXISTING)) {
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
#endif
  ReadPackage();
  g_readerWait.event = CreateEventW(NULL, FALSE, FALSE, NULL);
  g_writerWait.event = CreateEventW(NULL, FALSE, FALSE, NULL);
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
  SendMessageW(g_progress, PBM_SETPOS, g_partCount, 0);
  MessageBoxW(NULL, g_texts.done, g_texts.doneCaption, MB_OK | MB_ICONINFORMATION);
  return 0;
}

}  // namespace

extern "C" void WINAPI Entry() { ExitProcess(Run()); }
