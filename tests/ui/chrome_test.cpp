// The main window's chrome: frame and strip painting, the strip drag, the vertical title, the
// Alt/Tab rule and the strip glyph font. Under Wine, with a display.
#include "splitter/ui/Chrome.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// A 32-bit top-down picture read back from a bitmap or drawn into.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<DWORD> px;  // 0x00RRGGBB
  COLORREF At(int x, int y) const {
    DWORD p = px[static_cast<size_t>(y) * width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};

Pixels ReadBitmap(HBITMAP bitmap) {
  BITMAP bm = {};
  GetObjectA(bitmap, sizeof(bm), &bm);
  Pixels out;
  out.width = bm.bmWidth;
  out.height = bm.bmHeight;
  out.px.resize(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = bm.bmWidth;
  bi.bmiHeader.biHeight = -bm.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, bitmap, 0, bm.bmHeight, out.px.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return out;
}

// A memory DC on a 32-bit DIB of the given size, filled with `fill`, for drawing tests.
class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill) : width_(width), height_(height) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    RECT all = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  Pixels Read() {
    GdiFlush();
    return ReadBitmap(bitmap_);
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

HFONT MakeFont(const char* face, int height, bool bold, BYTE charset, int escapement = 0) {
  LOGFONTA lf = {};
  lf.lfHeight = height;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = charset;
  lf.lfEscapement = escapement;
  lf.lfOrientation = escapement;
  std::strcpy(lf.lfFaceName, face);
  return CreateFontIndirectA(&lf);
}

int Arial9Height() {
  HDC screen = GetDC(nullptr);
  int h = -MulDiv(9, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  return h;
}

// Ink: a pixel nearer to `ink` than to `back` (sum of channel distances).
bool IsInk(COLORREF p, COLORREF ink, COLORREF back) {
  auto dist = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
  };
  return dist(p, ink) < dist(p, back);
}

// ---------------------------------------------------------------------------------------------
// A top-level window like the main one (borderless, 395 x 164 at 224,87) that paints the chrome
// and starts the strip drag on mouse-down. With `record` set, it notes the system commands it
// gets instead of letting the system run them. It is never activated, so the window manager
// does not manage it and Wine runs the system's move itself: a window manager moves the windows
// it manages with the device's pointer, which input injected through Windows does not drive.

struct ChromeWindow {
  static constexpr int kStripButtonWidth = 14;
  HWND wnd = nullptr;
  RECT frame = {}, strip = {};
  bool record = false;
  std::vector<WPARAM> sysCommands;
  std::vector<bool> dragResults;

  ChromeWindow() {
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = Proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      wc.lpszClassName = "ChromeTestWindow";
      RegisterClassA(&wc);
      registered = true;
    }
    wnd = CreateWindowExA(0, "ChromeTestWindow", " Tessaly", WS_POPUP, 224, 87, 395, 164, nullptr,
                          nullptr, GetModuleHandleA(nullptr), this);
    ShowWindow(wnd, SW_SHOWNA);
    UpdateWindow(wnd);
  }
  ~ChromeWindow() { DestroyWindow(wnd); }

  RECT WindowRect() const {
    RECT r;
    GetWindowRect(wnd, &r);
    return r;
  }

  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCCREATE) {
      SetWindowLongPtrA(
          h, GWLP_USERDATA,
          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams));
    }
    auto* self = reinterpret_cast<ChromeWindow*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (!self) return DefWindowProcA(h, m, w, l);
    switch (m) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT client;
        GetClientRect(h, &client);
        PaintChrome(dc, client, &self->frame, &self->strip, kStripButtonWidth);
        EndPaint(h, &ps);
        return 0;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN: {
        int button = m == WM_LBUTTONDOWN   ? kStripButtonLeft
                     : m == WM_RBUTTONDOWN ? kStripButtonRight
                                           : kStripButtonMiddle;
        self->dragResults.push_back(
            StartStripDrag(h, button, static_cast<short>(LOWORD(l)), self->strip));
        return 0;
      }
      case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
      case WM_SYSCOMMAND:
        if (self->record) {
          self->sysCommands.push_back(w);
          return 0;
        }
        break;
    }
    return DefWindowProcA(h, m, w, l);
  }
};

void Pump() {
  MSG msg;
  for (int i = 0; i < 5; ++i) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(20);
  }
}

void MouseInput(DWORD flags, int screenX, int screenY) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dx = MulDiv(screenX, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  in.mi.dy = MulDiv(screenY, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  SendInput(1, &in, sizeof(in));
}

// The rest of a drag after the press: moves the mouse by (dx, dy) in steps and lets go. It runs
// on a thread of its own, as a user's hand would: a left press on the strip starts the system's
// move, which holds the window's thread (or, with a window manager, hands the move to it) until
// the button goes up.
struct DragRest {
  POINT from;
  int dx, dy;
  DWORD up;

  static DWORD WINAPI Run(LPVOID p) {
    auto* d = static_cast<DragRest*>(p);
    Sleep(300);  // the press has been handled and the move has started by now
    for (int i = 1; i <= 4; ++i) {
      MouseInput(0, d->from.x + d->dx * i / 4, d->from.y + d->dy * i / 4);
      Sleep(40);
    }
    Sleep(100);
    MouseInput(d->up, d->from.x + d->dx, d->from.y + d->dy);
    return 0;
  }
};

// Presses a button at a screen point, moves the mouse by (dx, dy) in steps and lets go, while
// the window's messages are handled.
void DragWithButton(DWORD down, DWORD up, POINT from, int dx, int dy) {
  MouseInput(0, from.x, from.y);
  Pump();
  MouseInput(down, from.x, from.y);
  DragRest rest{from, dx, dy, up};
  HANDLE thread = CreateThread(nullptr, 0, DragRest::Run, &rest, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  const DWORD start = GetTickCount();
  while (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0 && GetTickCount() - start < 10000) {
    MsgWaitForMultipleObjects(1, &thread, FALSE, 20, QS_ALLINPUT);
    Pump();
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

// ---------------------------------------------------------------------------------------------

TEST(PaintChrome, RaisedEdgeAndCaptionStrip) {
  const COLORREF untouched = RGB(255, 0, 255);
  Canvas canvas(395, 164, untouched);
  RECT client = {0, 0, 395, 164};
  RECT frame = {}, strip = {};
  PaintChrome(canvas.dc(), client, &frame, &strip, 14);

  // The raised edge takes two pixels on each side; the strip is the frame up to x = 14 + 6.
  EXPECT_EQ(frame.left, 2);
  EXPECT_EQ(frame.top, 2);
  EXPECT_EQ(frame.right, 393);
  EXPECT_EQ(frame.bottom, 162);
  EXPECT_EQ(strip.left, 2);
  EXPECT_EQ(strip.top, 2);
  EXPECT_EQ(strip.right, 20);
  EXPECT_EQ(strip.bottom, 162);

  Pixels p = canvas.Read();
  // Light outer and inner lines at the top left, dark ones at the bottom right.
  EXPECT_EQ(p.At(200, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(p.At(200, 1), GetSysColor(COLOR_3DHILIGHT));
  EXPECT_EQ(p.At(200, 163), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(p.At(200, 162), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(p.At(394, 80), GetSysColor(COLOR_3DDKSHADOW));
  // The strip is filled, and only the strip: the frame's inside is left to the window.
  for (POINT in : {POINT{2, 2}, POINT{19, 80}, POINT{10, 161}}) {
    EXPECT_EQ(p.At(in.x, in.y), GetSysColor(COLOR_ACTIVECAPTION)) << in.x << "," << in.y;
  }
  EXPECT_EQ(p.At(20, 80), untouched);
  EXPECT_EQ(p.At(200, 80), untouched);
}

TEST(StartStripDrag, OnlyTheLeftButtonLeftOfTheStripEdgeStartsTheMove) {
  struct Case {
    const char* what;
    int button;
    int x;
    bool starts;
  };
  const Case cases[] = {
      {"left button inside the strip", kStripButtonLeft, 5, true},
      {"left button on the strip's last column", kStripButtonLeft, 19, true},
      {"left button on the strip's right edge", kStripButtonLeft, 20, false},
      {"left button right of the strip", kStripButtonLeft, 200, false},
      {"right button inside the strip", kStripButtonRight, 5, false},
      {"middle button inside the strip", kStripButtonMiddle, 5, false},
  };
  ChromeWindow w;
  w.record = true;
  const RECT strip = {2, 2, 20, 162};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.sysCommands.clear();
    SetCapture(w.wnd);
    EXPECT_EQ(StartStripDrag(w.wnd, c.button, c.x, strip), c.starts);
    if (c.starts) {
      // The system move command with the caption hit-test code, the capture given up for it.
      ASSERT_EQ(w.sysCommands.size(), 1u);
      EXPECT_EQ(w.sysCommands[0], 61458u);
      EXPECT_EQ(GetCapture(), nullptr);
    } else {
      EXPECT_TRUE(w.sysCommands.empty());
      EXPECT_EQ(GetCapture(), w.wnd);
    }
    ReleaseCapture();
  }
}

// Real mouse drags on the strip: only the left button moves the window, by the mouse's motion.
TEST(StartStripDrag, OnlyALeftButtonDragOnTheStripMovesTheWindow) {
  const struct {
    const char* button;
    DWORD down, up;
    bool moves;
  } cases[] = {
      {"right", MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, false},
      {"left", MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    ChromeWindow w;
    Pump();
    RECT before = w.WindowRect();
    POINT onStrip = {before.left + 10, before.top + 100};
    DragWithButton(c.down, c.up, onStrip, 60, 40);
    Pump();
    RECT after = w.WindowRect();
    ASSERT_EQ(w.dragResults.size(), 1u) << "the press did not reach the window";
    EXPECT_EQ(w.dragResults[0], c.moves);
    EXPECT_EQ(after.left - before.left, c.moves ? 60 : 0);
    EXPECT_EQ(after.top - before.top, c.moves ? 40 : 0);
  }
}

TEST(AltTabRepaint, AppliesToTabAndAltOnNtSixAndLater) {
  struct Case {
    WORD key;
    bool ntFamily;
    DWORD major;
    bool applies;
  };
  const Case cases[] = {
      {9, true, 6, true},    {18, true, 6, true},    {9, true, 10, true},  {18, true, 10, true},
      {9, true, 5, false},   {18, true, 5, false},   {9, false, 6, false}, {18, false, 4, false},
      {13, true, 10, false}, {'A', true, 10, false}, {16, true, 6, false}, {17, true, 10, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AltTabRepaintApplies(c.key, c.ntFamily, c.major), c.applies)
        << "key " << c.key << (c.ntFamily ? " NT " : " 9x ") << c.major;
  }
}

TEST(AltTabRepaint, ThisSystemAppliesItForTabAndAltOnly) {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  GetVersionExA(&info);  // without a manifest at least 6.2 on every system that has it
  if (info.dwMajorVersion < 6) GTEST_SKIP() << "this Wine prefix reports an NT 5 system";
  EXPECT_TRUE(AltTabRepaintApplies(VK_TAB));
  EXPECT_TRUE(AltTabRepaintApplies(VK_MENU));
  EXPECT_FALSE(AltTabRepaintApplies(VK_RETURN));
  EXPECT_FALSE(AltTabRepaintApplies(VK_SHIFT));
}

TEST(MakeVerticalTitle, SizeFromTheTextAndWhiteOnTheCaptionColour) {
  const std::string caption = " Tessaly";
  int width = -1, height = -1;
  HBITMAP title = MakeVerticalTitle(caption, &width, &height);
  ASSERT_NE(title, nullptr);

  // Measured on our own with Arial 9 pt: width = text height, height = text width.
  Canvas probe(1, 1, RGB(0, 0, 0));
  HFONT arial = MakeFont("Arial", Arial9Height(), false, DEFAULT_CHARSET);
  HGDIOBJ old = SelectObject(probe.dc(), arial);
  SIZE text = {};
  GetTextExtentPoint32A(probe.dc(), caption.c_str(), static_cast<int>(caption.size()), &text);
  EXPECT_EQ(width, text.cy);
  EXPECT_EQ(height, text.cx);
  EXPECT_GT(height, width);  // a caption of several letters is taller than wide

  Pixels p = ReadBitmap(title);
  ASSERT_EQ(p.width, text.cy);
  ASSERT_EQ(p.height, text.cx);

  // Only the caption colour, white, and blends of the two at the letters' edges.
  const COLORREF back = GetSysColor(COLOR_ACTIVECAPTION);
  int white = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      COLORREF c = p.At(x, y);
      BYTE ch[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
      BYTE bk[3] = {GetRValue(back), GetGValue(back), GetBValue(back)};
      for (int k = 0; k < 3; ++k) ASSERT_GE(ch[k] + 2, bk[k]) << x << "," << y;
      if (ch[0] >= 250 && ch[1] >= 250 && ch[2] >= 250) ++white;
    }
  }
  EXPECT_GT(white, 20);
  // The leading space lies at the bottom: nothing drawn in the bottom two rows.
  for (int x = 0; x < p.width; ++x) {
    EXPECT_EQ(p.At(x, p.height - 1), back);
    EXPECT_EQ(p.At(x, p.height - 2), back);
  }

  SelectObject(probe.dc(), old);
  DeleteObject(arial);
  DeleteObject(title);
}

// A "T" followed by spaces: drawn upward, its ink lies at the bottom and its crossbar, the top
// of the letter, faces left. Drawn downward or unrotated, neither holds.
TEST(MakeVerticalTitle, TextStartsAtTheBottomWithTheLettersTopsToTheLeft) {
  int width = 0, height = 0;
  HBITMAP title = MakeVerticalTitle("T      ", &width, &height);
  ASSERT_NE(title, nullptr);
  Pixels p = ReadBitmap(title);
  DeleteObject(title);
  const COLORREF back = GetSysColor(COLOR_ACTIVECAPTION);
  std::vector<int> perColumn(p.width);
  int top = p.height;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (!IsInk(p.At(x, y), RGB(255, 255, 255), back)) continue;
      ++perColumn[x];
      top = std::min(top, y);
    }
  }
  ASSERT_LT(top, p.height) << "no text drawn";
  EXPECT_GT(top, p.height / 2) << "the text does not start at the bottom";
  int crossbar =
      static_cast<int>(std::max_element(perColumn.begin(), perColumn.end()) - perColumn.begin());
  EXPECT_LT(crossbar, p.width / 2) << "the letters' tops do not face left";
}

TEST(MakeVerticalTitle, EmptyCaptionGivesNoBitmap) {
  int width = -1, height = -1;
  EXPECT_EQ(MakeVerticalTitle("", &width, &height), nullptr);
  EXPECT_EQ(height, 0);
}

// Wine 8 as packaged here does not load its own fonts (Marlett, MS Sans Serif) from its data
// folder, so a fresh prefix may lack them. For the tests that need Marlett's glyphs, Wine's
// copy is loaded for this process when the system has none; false when there is none to load.
bool EnsureMarlett() {
  if (MarlettAvailable()) return true;
  AddFontResourceExA("Z:\\usr\\share\\wine\\fonts\\marlett.ttf", FR_PRIVATE, nullptr);
  return MarlettAvailable();
}

// A caption drawn black on white in a 14 x 13 strip button's face, centred.
Pixels DrawGlyph(const TStripGlyphs& g, const char* text, std::string* face) {
  HFONT font = MakeFont(g.fontName, g.height, g.bold, g.charset);
  Canvas c(14, 13, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(c.dc(), font);
  char name[LF_FACESIZE] = {};
  GetTextFaceA(c.dc(), sizeof(name), name);
  *face = name;
  SetTextColor(c.dc(), RGB(0, 0, 0));
  SetBkMode(c.dc(), TRANSPARENT);
  RECT r = {0, 0, 14, 13};
  DrawTextA(c.dc(), text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(c.dc(), old);
  DeleteObject(font);
  return c.Read();
}

// Glyphs are small and anti-aliased: any clear darkening of the white face counts as ink.
bool GlyphInk(const Pixels& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return false;
  COLORREF c = p.At(x, y);
  return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 200;
}

struct InkBox {
  int count = 0, x0 = 99, y0 = 99, x1 = -1, y1 = -1;
};

InkBox InkOf(const Pixels& p) {
  InkBox b;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (!GlyphInk(p, x, y)) continue;
      ++b.count;
      b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
      b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
    }
  }
  return b;
}

// Both glyph sets must draw a cross for close and a bar for minimise (Marlett's sits low),
// so that the buttons read as such whichever font the system has.
TEST(StripGlyphs, CloseIsACrossAndMinimiseABar) {
  struct Case {
    const char* what;
    bool marlett;
  };
  for (const Case& c : {Case{"Marlett", true}, Case{"plain captions", false}}) {
    SCOPED_TRACE(c.what);
    if (c.marlett && !EnsureMarlett()) {
      GTEST_SKIP() << "no Marlett on this system and no copy of Wine's to load";
    }
    TStripGlyphs g = StripGlyphs(c.marlett);
    std::string face;
    Pixels cross = DrawGlyph(g, g.closeCaption, &face);
    if (c.marlett) {
      EXPECT_EQ(face, "Marlett") << "the system put another font in its place";
    }
    auto ink = [&](int x, int y) { return GlyphInk(cross, x, y); };
    InkBox b = InkOf(cross);
    ASSERT_GT(b.count, 6);
    // Symmetric left to right, with ink at the four ends of the arms.
    int mirrored = 0;
    for (int y = b.y0; y <= b.y1; ++y)
      for (int x = b.x0; x <= b.x1; ++x)
        if (ink(x, y)) {
          int m = b.x0 + b.x1 - x;
          mirrored += ink(m - 1, y) || ink(m, y) || ink(m + 1, y);
        }
    EXPECT_GE(mirrored * 10, b.count * 8);
    EXPECT_TRUE(ink(b.x0, b.y0) || ink(b.x0 + 1, b.y0)) << "top-left arm";
    EXPECT_TRUE(ink(b.x1, b.y0) || ink(b.x1 - 1, b.y0)) << "top-right arm";
    EXPECT_TRUE(ink(b.x0, b.y1) || ink(b.x0 + 1, b.y1)) << "bottom-left arm";
    EXPECT_TRUE(ink(b.x1, b.y1) || ink(b.x1 - 1, b.y1)) << "bottom-right arm";
    EXPECT_GE(b.x1 - b.x0, 4);
    EXPECT_GE(b.y1 - b.y0, 4);

    InkBox bar = InkOf(DrawGlyph(g, g.minimiseCaption, &face));
    ASSERT_GT(bar.count, 0) << "nothing drawn for minimise";
    EXPECT_GT(bar.x1 - bar.x0, 2 * (bar.y1 - bar.y0));
    if (c.marlett) {
      EXPECT_GE(bar.y0, 7);
    } else {
      // Inside the button's face, clear of its 2-pixel edge.
      EXPECT_GE(bar.y0, 2);
      EXPECT_LE(bar.y1, 13 - 3);
    }
  }
}

}  // namespace
