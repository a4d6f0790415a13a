/* A DLL of the planted-DLL test, built under the name of a system DLL (shcore, version, uxtheme,
   dwmapi) and put beside the programs: when a process loads it, it leaves "<its file>.loaded"
   beside itself. The version library's copy exports what a program importing that library
   binds to, so that such a program starts with it (and shows the load). */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t path[MAX_PATH + 8];
    DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
      lstrcpyW(path + n, L".loaded");
      HANDLE marker = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
      if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
    }
  }
  return TRUE;
}

#ifdef VERSION_EXPORTS
__declspec(dllexport) DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR name, LPDWORD handle) {
  (void)name, (void)handle;
  return 0;
}
__declspec(dllexport) BOOL WINAPI GetFileVersionInfoW(LPCWSTR name, DWORD handle, DWORD size,
                                                     LPVOID data) {
  (void)name, (void)handle, (void)size, (void)data;
  return FALSE;
}
__declspec(dllexport) BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR key, LPVOID* value,
                                                PUINT length) {
  (void)block, (void)key, (void)value, (void)length;
  return FALSE;
}
#endif
