#include "tests/joiner/joiner_harness.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "crc32.h"
#include "package_format.h"
#include "splitter/base/Text.h"
#include "tests/common/tables.h"

namespace joiner_test {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

void ExpectRefused(const JoinRun& run, const std::vector<std::string>& fragments) {
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1u);
  if (!HaveDisplay()) return;
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].caption, "Application Error");
  for (const std::string& f : fragments) {
    EXPECT_TRUE(Contains(run.boxes[0].text, f)) << "missing \"" << f << "\" in:\n"
                                                << run.boxes[0].text;
  }
  EXPECT_TRUE(Contains(run.boxes[0].text, "no file was changed")) << run.boxes[0].text;
}

std::string HostPath(const std::string& unixPath) {
  std::string p = "Z:" + unixPath;
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

std::vector<char> StubOf(const char* unixPath) {
  std::string bytes = ReadBytes(HostPath(unixPath));
  return std::vector<char>(bytes.begin(), bytes.end());
}

namespace {

using testcommon::Crc;

}  // namespace

std::string BuildPackage(const std::string& stub, const std::string& list, int32_t date,
                         uint32_t attributes, const std::string& record) {
  pkg::Trailer trailer;
  trailer.date = date;
  trailer.attributes = attributes;
  trailer.listOffset = (int32_t)(stub.size() + record.size());
  pkg::u8 tail[pkg::kTrailerSize];
  pkg::EncodeTrailer(trailer, tail);
  const std::string listAndTrailer = list + std::string((const char*)tail, sizeof tail);
  std::string sealed = record;
  if (sealed.size() >= pkg::kRecordFooterSize) {
    pkg::u8* at = (pkg::u8*)&sealed[0];
    const pkg::u32 body = (pkg::u32)(sealed.size() - pkg::kRecordFooterSize);
    pkg::PutLE32(at + pkg::RecordCrcOffset(body),
                 pkg::RecordCrc(Crc(), at, body, (const pkg::u8*)listAndTrailer.data(),
                                (pkg::u32)listAndTrailer.size()));
  }
  return stub + sealed + listAndTrailer;
}

std::string IntegrityRecord(const std::vector<std::string>& parts, uint32_t flags) {
  std::string body(pkg::kRecordHeaderSize, '\0');
  uint64_t original = 0;
  for (const std::string& part : parts) original += part.size();
  pkg::EncodeRecordHeader({flags, original, (pkg::u32)parts.size()}, (pkg::u8*)&body[0]);
  for (const std::string& part : parts) {
    pkg::u8 entry[pkg::kRecordEntrySize];
    pkg::EncodeRecordEntry({part.size(), Crc().Update(0, part.data(), part.size())}, entry);
    body.append((const char*)entry, sizeof entry);
  }
  pkg::u8 footer[pkg::kRecordFooterSize];
  pkg::EncodeRecordFooter((pkg::u32)body.size(), 0, footer);  // sealed by BuildPackage
  return body + std::string((const char*)footer, sizeof footer);
}

std::string PartName(const std::string& fileName, int n) {
  size_t dot = fileName.rfind('.');
  char number[16];
  snprintf(number, sizeof number, ".%.3d", n);
  return (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + number;
}

std::string PartList(const std::string& fileName, int n) {
  std::string list = fileName + "|";
  for (int i = 0; i < n; ++i) list += PartName(fileName, i) + "|";
  return list;
}

int32_t DosDate(int year, int month, int day, int hour, int minute, int second) {
  uint32_t date = (uint32_t)((year - 1980) << 9 | month << 5 | day);
  uint32_t time = (uint32_t)(hour << 11 | minute << 5 | second / 2);
  return (int32_t)(date << 16 | time);
}

FILETIME LocalToFileTime(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME st = {};
  st.wYear = (WORD)year;
  st.wMonth = (WORD)month;
  st.wDay = (WORD)day;
  st.wHour = (WORD)hour;
  st.wMinute = (WORD)minute;
  st.wSecond = (WORD)second;
  FILETIME local, utc;
  SystemTimeToFileTime(&st, &local);
  LocalFileTimeToFileTime(&local, &utc);
  return utc;
}

FILETIME LastWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(WinPath(path).c_str(), GetFileExInfoStandard, &data)) {
    throw std::runtime_error("cannot read the time of " + path);
  }
  return data.ftLastWriteTime;
}

int64_t FileTimeDistance(const FILETIME& a, const FILETIME& b) {
  int64_t x = (int64_t)((uint64_t)a.dwHighDateTime << 32 | a.dwLowDateTime);
  int64_t y = (int64_t)((uint64_t)b.dwHighDateTime << 32 | b.dwLowDateTime);
  return x > y ? x - y : y - x;
}

std::string WindowClass(HWND window) {
  char name[256] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string WindowText(HWND window) {
  std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
  text.resize(GetWindowTextW(window, &text[0], (int)text.size()));
  return Narrow(text);
}

namespace {

struct Scan {
  DWORD processId;
  JoinerWindows* windows;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
  Scan* scan = (Scan*)param;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != scan->processId) return TRUE;
  std::string cls = WindowClass(window);
  if (cls == "#32770" && IsWindowVisible(window)) scan->windows->boxes.push_back(window);
  if (cls == "GenericMain") scan->windows->main = window;
  return TRUE;
}

BOOL CALLBACK FindBoxText(HWND child, LPARAM param) {
  std::string* text = (std::string*)param;
  if (_stricmp(WindowClass(child).c_str(), "Static") == 0) {
    std::string t = WindowText(child);
    if (!t.empty()) {
      *text = t;
      return FALSE;
    }
  }
  return TRUE;
}

RECT ClientRectOf(HWND child, HWND parent) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, parent, (POINT*)&r, 2);
  return r;
}

BOOL CALLBACK ReadChildren(HWND child, LPARAM param) {
  WindowState* w = (WindowState*)param;
  std::string cls = WindowClass(child);
  HWND parent = GetParent(child);
  if (_stricmp(cls.c_str(), "msctls_progress32") == 0) {
    w->progressClass = cls;
    w->progressRect = ClientRectOf(child, parent);
    DWORD_PTR low = 0, high = 0, pos = 0;
    SendMessageTimeoutA(child, PBM_GETRANGE, TRUE, 0, SMTO_ABORTIFHUNG, 2000, &low);
    SendMessageTimeoutA(child, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 2000, &high);
    SendMessageTimeoutA(child, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 2000, &pos);
    w->progressLow = (int)low;
    w->progressHigh = (int)high;
    w->progressPos = (int)pos;
  } else if (_stricmp(cls.c_str(), "Static") == 0) {
    w->textClass = cls;
    w->text = WindowText(child);
    w->textRect = ClientRectOf(child, parent);
  }
  return TRUE;
}

WindowState ReadWindow(HWND main) {
  WindowState w;
  w.found = true;
  w.visible = IsWindowVisible(main) != 0;
  w.className = WindowClass(main);
  w.caption = WindowText(main);
  GetWindowRect(main, &w.rect);
  GetCursorPos(&w.cursor);
  EnumChildWindows(main, ReadChildren, (LPARAM)&w);
  return w;
}

}  // namespace

JoinerWindows FindJoinerWindows(DWORD processId) {
  JoinerWindows windows;
  Scan scan = {processId, &windows};
  EnumWindows(CollectTopLevel, (LPARAM)&scan);
  return windows;
}

namespace {

// Starts the program at exePath with folder as its current folder and the extra environment
// entries added to ours; its thread handle is closed.
PROCESS_INFORMATION StartJoiner(const std::string& exePath, const std::string& folder,
                                const std::vector<std::string>& extraEnvironment) {
  std::wstring environment;
  wchar_t* current = GetEnvironmentStringsW();
  for (const wchar_t* p = current; *p != L'\0'; p += wcslen(p) + 1) {
    environment.append(p).push_back(L'\0');
  }
  FreeEnvironmentStringsW(current);
  for (const std::string& e : extraEnvironment) environment.append(Widen(e)).push_back(L'\0');
  environment.push_back(L'\0');

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::wstring commandLine = L"\"" + Widen(exePath) + L"\"";
  if (!CreateProcessW(Widen(exePath).c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, &environment[0], Widen(folder).c_str(),
                      &startup, &process)) {
    throw std::runtime_error("cannot start " + exePath + " in " + folder + ": error " +
                             std::to_string(GetLastError()));
  }
  CloseHandle(process.hThread);
  return process;
}

bool HasTemporaryFile(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\orv*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

}  // namespace

ClosedJoin CloseWhileJoining(const std::string& exePath, const std::string& folder,
                             const std::vector<std::string>& extraEnvironment, DWORD waitMs) {
  ClosedJoin closed;
  PROCESS_INFORMATION process = StartJoiner(exePath, folder, extraEnvironment);
  HWND window = nullptr;
  for (int i = 0; i < 500 && (window == nullptr || !HasTemporaryFile(folder)); ++i) {
    Sleep(20);
    const JoinerWindows scan = FindJoinerWindows(process.dwProcessId);
    window = scan.main;
    for (HWND box : scan.boxes) {  // "replace the older file?": yes
      if (GetDlgItem(box, IDYES) != nullptr)
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
    }
  }
  closed.started = window != nullptr && HasTemporaryFile(folder);
  if (closed.started) {
    Sleep(waitMs);
    DWORD_PTR answer = 0;
    closed.running = WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT &&
                     SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 500, &answer) &&
                     !IsHungAppWindow(window);
    SetForegroundWindow(window);
    Sleep(200);
    INPUT keys[4] = {};
    for (INPUT& k : keys) k.type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_MENU;
    keys[1].ki.wVk = VK_F4;
    keys[2].ki.wVk = VK_F4;
    keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
    keys[3].ki.wVk = VK_MENU;
    keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, keys, sizeof(INPUT));
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT &&
           GetTickCount() - start < 10000) {
      closed.boxSeen = closed.boxSeen || !FindJoinerWindows(process.dwProcessId).boxes.empty();
    }
    closed.endMs = GetTickCount() - start;
  }
  closed.ended = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
  if (!closed.ended) {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 5000);
  }
  GetExitCodeProcess(process.hProcess, &closed.exitCode);
  CloseHandle(process.hProcess);
  return closed;
}

KilledJoin KillWhileJoining(const std::string& exePath, const std::string& folder,
                            const std::vector<std::string>& extraEnvironment) {
  KilledJoin killed;
  PROCESS_INFORMATION process = StartJoiner(exePath, folder, extraEnvironment);
  for (int i = 0; i < 500 && !HasTemporaryFile(folder); ++i) {
    if (WaitForSingleObject(process.hProcess, 20) != WAIT_TIMEOUT) break;
  }
  killed.started = HasTemporaryFile(folder);
  killed.running = WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
  TerminateProcess(process.hProcess, 99);
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hProcess);
  // The system removes what it was told to when the process's handles are closed.
  for (int i = 0; i < 100 && HasTemporaryFile(folder); ++i) Sleep(50);
  killed.temporaryLeft = HasTemporaryFile(folder);
  return killed;
}

JoinRun RunJoiner(const std::string& exePath, const std::string& folder,
                  const std::vector<std::string>& extraEnvironment, int answer) {
  PROCESS_INFORMATION process = StartJoiner(exePath, folder, extraEnvironment);

  JoinRun run;
  std::vector<HWND> answered;
  DWORD start = GetTickCount();
  for (;;) {
    if (WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) break;
    if (GetTickCount() - start > 60000) {
      TerminateProcess(process.hProcess, 99);
      WaitForSingleObject(process.hProcess, 5000);
      run.timedOut = true;
      break;
    }
    const JoinerWindows scan = FindJoinerWindows(process.dwProcessId);
    for (HWND box : scan.boxes) {
      if (std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
      Box b;
      b.caption = WindowText(box);
      EnumChildWindows(box, FindBoxText, (LPARAM)&b.text);
      if (b.text.empty()) continue;  // not filled in yet
      const bool question = GetDlgItem(box, IDYES) != nullptr;
      if (scan.main != nullptr) {
        b.mainWindowEnabled = IsWindowEnabled(scan.main) != FALSE;
        if (!question && !run.window.found) run.window = ReadWindow(scan.main);
      }
      (question ? run.questions : run.boxes).push_back(b);
      answered.push_back(box);
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(question ? answer : IDOK, BN_CLICKED), 0);
    }
  }
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hProcess);
  return run;
}

std::string ResourceOf(const std::string& exe, LPCSTR type, LPCSTR name) {
  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return std::string();
  std::string bytes;
  HRSRC found = FindResourceA(module, name, type);
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const char* data = loaded != nullptr ? (const char*)LockResource(loaded) : nullptr;
  if (data != nullptr) bytes.assign(data, SizeofResource(module, found));
  FreeLibrary(module);
  return bytes;
}

}  // namespace joiner_test
