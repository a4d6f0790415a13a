/* A small program whose headers or imports pe_headers_test.sh expects pe_check to refuse: built
   with one fault each (see CMakeLists.txt). */
#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show) {
  (void)instance, (void)previous, (void)command, (void)show;
#ifdef IMPORT_VERSION
  GetFileVersionInfoSizeW(L"", NULL);
#endif
#ifdef IMPORT_COMCTL32
  InitCommonControls();
#endif
#ifdef IMPORT_UXTHEME
  IsThemeActive();
#endif
  return 0;
}
