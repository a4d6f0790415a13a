// Velkan's calls of shell32 and comdlg32 are bound at their first call, not by the loader when
// the program starts. The system DLLs behind them forward functions to shcore (under Wine; on
// Windows 8 too, where shcore is not yet a KnownDLL), and what the loader binds before WinMain
// is searched in the program's folder first: a shcore.dll planted there would run. By the first
// call WinMain has restricted the search to System32.
//
// This is what the linker's delay-loading does; the delay-import libraries of this toolchain's
// 32-bit dlltool leave their address slots empty, so the program defines the slots itself: each
// import address the code calls through (__imp_Name) holds a function of the same signature
// that binds the system's one once and calls it. Defined in the program's own objects, they come
// before the import libraries, whose entries for these functions are then not linked. Linked
// into Velkan.exe only; the test programs import the functions as usual.
#include <windows.h>
#include <cderr.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shobjidl.h>

#include "splitter/base/DllSearch.h"

namespace {

template <typename Function>
Function Bind(const wchar_t* library, const char* name) {
  HMODULE module = GetModuleHandleW(library);
  if (module == nullptr) module = LoadSystemLibrary(library);
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

#define LATE_BOUND(library, name) \
  static const auto bound = Bind<decltype(&name)>(library, #name)

LPWSTR* WINAPI LateCommandLineToArgvW(LPCWSTR line, int* count) {
  LATE_BOUND(L"shell32.dll", CommandLineToArgvW);
  return bound ? bound(line, count) : nullptr;
}
void WINAPI LateDragAcceptFiles(HWND window, BOOL accept) {
  LATE_BOUND(L"shell32.dll", DragAcceptFiles);
  if (bound) bound(window, accept);
}
void WINAPI LateDragFinish(HDROP drop) {
  LATE_BOUND(L"shell32.dll", DragFinish);
  if (bound) bound(drop);
}
UINT WINAPI LateDragQueryFileW(HDROP drop, UINT index, LPWSTR name, UINT size) {
  LATE_BOUND(L"shell32.dll", DragQueryFileW);
  return bound ? bound(drop, index, name, size) : 0;
}
HINSTANCE WINAPI LateShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                   LPCWSTR folder, INT show) {
  LATE_BOUND(L"shell32.dll", ShellExecuteW);
  return bound ? bound(window, verb, file, parameters, folder, show)
               : reinterpret_cast<HINSTANCE>(SE_ERR_DLLNOTFOUND);
}
HRESULT WINAPI LateSHCreateItemFromParsingName(PCWSTR path, IBindCtx* context, REFIID type,
                                               void** item) {
  LATE_BOUND(L"shell32.dll", SHCreateItemFromParsingName);
  return bound ? bound(path, context, type, item) : E_NOTIMPL;
}
BOOL WINAPI LateGetOpenFileNameW(LPOPENFILENAMEW dialog) {
  LATE_BOUND(L"comdlg32.dll", GetOpenFileNameW);
  return bound ? bound(dialog) : FALSE;
}
DWORD WINAPI LateCommDlgExtendedError() {
  LATE_BOUND(L"comdlg32.dll", CommDlgExtendedError);
  return bound ? bound() : CDERR_INITIALIZATION;
}

}  // namespace

// The import address slots: "__imp_" and the function's name as the compiler spells it (with
// its stdcall decoration in 32-bit).
#ifdef _WIN64
#define IMPORT_SLOT(name, stackBytes) "__imp_" #name
#else
#define IMPORT_SLOT(name, stackBytes) "__imp__" #name "@" #stackBytes
#endif
#define LATE_SLOT(name, stackBytes)                                        \
  extern void* const slot_##name __asm__(IMPORT_SLOT(name, stackBytes)); \
  void* const slot_##name = reinterpret_cast<void*>(&Late##name)

LATE_SLOT(CommandLineToArgvW, 8);
LATE_SLOT(DragAcceptFiles, 8);
LATE_SLOT(DragFinish, 4);
LATE_SLOT(DragQueryFileW, 16);
LATE_SLOT(ShellExecuteW, 24);
LATE_SLOT(SHCreateItemFromParsingName, 16);
LATE_SLOT(GetOpenFileNameW, 4);
LATE_SLOT(CommDlgExtendedError, 0);
