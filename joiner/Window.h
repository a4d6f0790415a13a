// The joiner's window and its resolution (DPI). Part of main.cpp's translation unit (included
// once, after the failure report).
#pragma once

namespace {

// The window: a title, a progress bar and two lines of text. On a timer, a few dozen times a
// second at most, the bar follows the parts done, the title the percentage of the bytes read,
// and the text's second line names the part being copied ("movie.037") or says that lost parts
// are being rebuilt; closing the window cancels the join.

const UINT_PTR kProgressTimer = 1;
LONG g_partsDone;
ULONGLONG g_bytesRead;   // of all parts, as the worker reads them
ULONGLONG g_bytesTotal;  // what the join reads (the original's size)
// The part being copied, counted from 1 (0: none yet); kRebuilding while lost parts are rebuilt.
LONG g_partAt;
const LONG kRebuilding = -1;
// What the window shows: the percentage + 1 and the part (0: nothing shown yet).
unsigned g_shownPercent;
LONG g_shownPart;
wchar_t g_line[kPathChars + 96];

HWND g_children[2];  // the progress bar and the text
HWND& g_progress = g_children[0];
HWND& g_text = g_children[1];
// The resolution of the window's monitor and the system's, in dots per inch: the window's
// figures are given for 96 and scaled.
int g_dpi;
int g_systemDpi;
HFONT g_font;  // the text's font away from 96 DPI, NULL at 96

// A figure for 96 DPI at the window's resolution, rounded to the nearest pixel (out of line: it
// is called at a dozen places).
__attribute__((noinline)) int Scaled(int value) { return (value * g_dpi + 48) / 96; }

// Left, top, width and height at 96 DPI of the progress bar and the text.
const short kPlaces[2][4] = {{10, 10, 280, 15}, {10, 30, 290, 40}};
// The text's outline face away from 96 DPI: bold Arial (on every system) comes closest to the
// bold system font of 96 DPI. The text is about 5 % wider in it (291 against 277 pixels at
// 96 DPI), so its box takes 8 pixels (96 DPI) more of the window's width, up to the client
// area's right edge, to keep it on one line.
const char kOutlineFace[] = "Arial";
const int kOutlineExtraWidth = 8;

// Places the progress bar and the text at the window's resolution. Away from 96 DPI the text
// gets an outline font, bold like the system font and at its height (given for the system's
// resolution) scaled to the window's, at the face's own proportions: the system font itself is a
// bitmap font, drawn at its 96-DPI size whatever its height says, and an average width taken
// from it squeezes the outline font's letters.
void LayOut() {
  HFONT font = NULL;
  int extra = 0;
  if (g_dpi != 96) {
    LOGFONTW face;
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof face, &face);
    face.lfHeight = (face.lfHeight * g_dpi + g_systemDpi / 2) / g_systemDpi;
    face.lfWidth = 0;
    face.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    for (unsigned i = 0; i < sizeof kOutlineFace; ++i) face.lfFaceName[i] = kOutlineFace[i];
    font = CreateFontIndirectW(&face);
    extra = kOutlineExtraWidth;
  }
  const short* p = kPlaces[0];
  for (HWND child : g_children) {
    MoveWindow(child, Scaled(p[0]), Scaled(p[1]), Scaled(p[2] + (child == g_text ? extra : 0)),
               Scaled(p[3]), TRUE);
    p += 4;
  }
  SendMessageW(g_text, WM_SETFONT, (WPARAM)font, TRUE);
  if (g_font != NULL) DeleteObject(g_font);
  g_font = font;
}

// The title and the text from what the worker has done, each set only when it changes.
void ShowProgress() {
  // A whole percent without a 64-bit division (the 32-bit build has none without a support
  // library): both counts shortened until the product fits in 32 bits.
  ULONGLONG total = g_bytesTotal;
  ULONGLONG done = __atomic_load_n(&g_bytesRead, __ATOMIC_RELAXED);
  while (total > 0x28F5C28) {
    total >>= 1;
    done >>= 1;
  }
  unsigned percent = total == 0 ? 0 : (unsigned)done * 100 / (unsigned)total;
  if (percent > 100) percent = 100;
  if (percent + 1 != g_shownPercent) {
    g_shownPercent = percent + 1;
    wchar_t title[40];
    Text(title, 40).AddNumber(percent).AddAscii(" %").Add(g_texts.title);
    SetWindowTextW(g_window, title);
  }
  LONG at = __atomic_load_n(&g_partAt, __ATOMIC_RELAXED);
  if (at == g_shownPart) return;
  g_shownPart = at;
  Text line(g_line, sizeof g_line / sizeof *g_line);
  line.Add(g_texts.wait).AddAscii("\r\n");
  if (at == kRebuilding) {
    line.AddAscii("rebuilding lost parts");
  } else {
    const wchar_t* name = FirstPart();
    for (LONG i = 1; i < at; ++i) name = NextName(name);
    line.Add(name);
  }
  SetWindowTextW(g_text, g_line);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      SendMessageW(g_progress, PBM_SETPOS, (WPARAM)__atomic_load_n(&g_partsDone, __ATOMIC_RELAXED),
                   0);
      ShowProgress();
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
      // The worker sees it between two buffers, or between two checks.
      __atomic_store_n(&g_stop, 1, __ATOMIC_RELAXED);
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

  // The system's resolution (the screen's device context gives that one, not a monitor's): the
  // window starts at it, and takes its monitor's when the system says it differs
  // (WM_DPICHANGED, sent under the per-monitor awareness the manifest asks for).
  HDC screen = GetDC(NULL);
  g_dpi = g_systemDpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(NULL, screen);
  POINT cursor = {(LONG)CW_USEDEFAULT, (LONG)CW_USEDEFAULT};
  GetCursorPos(&cursor);
  g_window = CreateWindowExW(0, g_texts.windowClass, g_texts.title, WS_VISIBLE | WS_BORDER,
                             cursor.x, cursor.y, Scaled(310), Scaled(100), NULL, NULL, instance,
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

}  // namespace
