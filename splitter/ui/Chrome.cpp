// The main window's own chrome: frame, caption strip, strip drag, vertical title, Alt/Tab rule.
#include "splitter/ui/Chrome.h"

#include <cstring>
#include <vector>

#include "splitter/base/Text.h"
#include "splitter/ui/Dpi.h"

namespace {

// Owns a GDI object (font, bitmap, brush).
class GdiObject {
 public:
  explicit GdiObject(HGDIOBJ h) : h_(h) {}
  ~GdiObject() {
    if (h_) DeleteObject(h_);
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  HGDIOBJ get() const { return h_; }
  // Deletes the held object before taking the new one, so h must not be the handle already held,
  // and the old one must not be selected into a device context at that moment.
  void reset(HGDIOBJ h) {
    if (h_) DeleteObject(h_);
    h_ = h;
  }
  // Gives up ownership: the destructor then finds null and deletes nothing, and the caller must
  // delete the handle.
  HGDIOBJ release() {
    HGDIOBJ h = h_;
    h_ = nullptr;
    return h;
  }

 private:
  HGDIOBJ h_;
};

// A memory device context compatible with the screen; restores what was selected into it.
class MemoryDC {
 public:
  MemoryDC() : dc_(CreateCompatibleDC(nullptr)) {}
  // GDI does not delete an object properly while it is selected into a device context, so the
  // original font and bitmap go back in before the context is deleted.
  ~MemoryDC() {
    if (!dc_) return;
    if (oldFont_) SelectObject(dc_, oldFont_);
    if (oldBitmap_) SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  HDC get() const { return dc_; }
  void SelectFont(HGDIOBJ font) {
    HGDIOBJ old = SelectObject(dc_, font);
    // Keeps just the first font replaced, the context's own. MakeVerticalTitle selects two fonts
    // in turn, and the second call gets back the first of these, which must not be taken for the
    // original.
    if (!oldFont_) oldFont_ = old;
  }
  void SelectBitmap(HGDIOBJ bitmap) {
    HGDIOBJ old = SelectObject(dc_, bitmap);
    if (!oldBitmap_) oldBitmap_ = old;
  }

 private:
  HDC dc_;
  HGDIOBJ oldFont_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
};

// The screen's device context for a scope.
class ScreenDC {
 public:
  ScreenDC() : dc_(GetDC(nullptr)) {}
  ~ScreenDC() {
    if (dc_) ReleaseDC(nullptr, dc_);
  }
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// MarlettAvailable passes the address of its bool through the LPARAM; being called at all proves
// that the font exists.
int CALLBACK NoteFontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;  // one is enough
}

}  // namespace

void PaintChrome(HDC dc, const RECT& client, RECT* frame, RECT* strip, int stripButtonWidth,
                 int dpi) {
  RECT inner = client;
  DrawEdge(dc, &inner, EDGE_RAISED, BF_RECT | BF_ADJUST);
  RECT bar = inner;
  // The right edge is a client coordinate, not a width counted from inner.left. With a button
  // width of 13 it lies at 19 at 96 DPI and at 22 at 144 DPI, where the gap of 6 becomes 9.
  bar.right = stripButtonWidth + Scale(6, dpi);
  FillRect(dc, &bar, GetSysColorBrush(COLOR_ACTIVECAPTION));
  if (frame) *frame = inner;
  if (strip) *strip = bar;
}

bool StartStripDrag(HWND wnd, int button, int x, const RECT& strip) {
  if (button != kStripButtonLeft || x >= strip.right) return false;
  // The button press may have given a window the mouse capture; the system's move loop needs the
  // mouse for itself, so the capture is dropped first.
  ReleaseCapture();
  SendMessageW(wnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
  return true;
}

// Works in two passes: a horizontal font measures the caption, then a turned one draws it into a
// bitmap with the two measures swapped. A text 80 wide and 15 high gives a bitmap 15 wide and 80
// high.
HBITMAP MakeVerticalTitle(const std::string& caption, int* width, int* height, int dpi) {
  *width = 0;
  *height = 0;
  // The GDI objects outlive the memory DC, which deselects them when it goes.
  GdiObject plain(nullptr), upward(nullptr), bitmap(nullptr);
  ScreenDC screen;
  MemoryDC dc;
  if (!screen.get() || !dc.get()) return nullptr;

  // "Arial", 9 points at the window's (or else the screen's) resolution.
  LOGFONTW lf = {};
  // A negative height asks for the character height without internal leading. Nine points give -12
  // at 96 DPI and -18 at 144 DPI.
  lf.lfHeight = -MulDiv(9, dpi > 0 ? dpi : GetDeviceCaps(screen.get(), LOGPIXELSY), 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy(lf.lfFaceName, L"Arial");
  plain.reset(CreateFontIndirectW(&lf));
  if (!plain.get()) return nullptr;
  dc.SelectFont(plain.get());
  SIZE text = {};
  const std::wstring wide = Widen(caption);
  GetTextExtentPoint32W(dc.get(), wide.c_str(), static_cast<int>(wide.size()), &text);
  *width = text.cy;
  *height = text.cx;
  // Both outputs are already set here, so an empty caption still reports the measured text height
  // along with its null result.
  if (text.cx <= 0 || text.cy <= 0) return nullptr;

  // The same font turned to run upward.
  lf.lfEscapement = 900;
  lf.lfOrientation = 400;
  upward.reset(CreateFontIndirectW(&lf));
  // Made from the screen's context because a new memory context holds a monochrome bitmap, and a
  // bitmap compatible with that would lose the caption colour.
  bitmap.reset(CreateCompatibleBitmap(screen.get(), text.cy, text.cx));
  if (!upward.get() || !bitmap.get()) return nullptr;
  dc.SelectBitmap(bitmap.get());
  dc.SelectFont(upward.get());

  RECT all = {0, 0, text.cy, text.cx};
  FillRect(dc.get(), &all, GetSysColorBrush(COLOR_ACTIVECAPTION));
  SetBkMode(dc.get(), OPAQUE);
  SetBkColor(dc.get(), GetSysColor(COLOR_ACTIVECAPTION));
  SetTextColor(dc.get(), RGB(255, 255, 255));
  // The text cell of an upward font extends up and to the right of its reference point.
  TextOutW(dc.get(), 0, text.cx, wide.c_str(), static_cast<int>(wide.size()));
  // GDI may batch drawing calls; this completes them before the bitmap is handed out.
  GdiFlush();
  return static_cast<HBITMAP>(bitmap.release());
}

bool AltTabRepaintApplies(WORD key, bool ntFamily, DWORD majorVersion) {
  return (key == VK_TAB || key == VK_MENU) && ntFamily && majorVersion >= 6;
}

// Tests the key first, so other keys cost no version lookup. If the version cannot be read, the
// answer is false, as for a system outside the NT family.
bool AltTabRepaintApplies(WORD key) {
  if (key != VK_TAB && key != VK_MENU) return false;
  // RtlGetVersion exists only on the NT family and is not subject to manifest-based lying.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto getVersion = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                                reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                          : nullptr;
  if (!getVersion) return AltTabRepaintApplies(key, false, 0);
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  if (getVersion(&info) != 0) return AltTabRepaintApplies(key, false, 0);
  return AltTabRepaintApplies(key, info.dwPlatformId == VER_PLATFORM_WIN32_NT,
                              info.dwMajorVersion);
}

// Enumerates by face name instead of creating the font, because CreateFontIndirect silently
// substitutes another face when the requested one is absent. DEFAULT_CHARSET lets the search match
// any character set.
bool MarlettAvailable() {
  ScreenDC screen;
  if (!screen.get()) return false;
  LOGFONTW lf = {};
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy(lf.lfFaceName, L"Marlett");
  bool found = false;
  EnumFontFamiliesExW(screen.get(), &lf, NoteFontFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

TStripGlyphs StripGlyphs(bool marlett) {
  if (marlett) return {"Marlett", SYMBOL_CHARSET, -9, true, "r", "0"};
  return {"Arial", DEFAULT_CHARSET, -11, true, "x", "-"};
}

TStripGlyphs StripGlyphs() { return StripGlyphs(MarlettAvailable()); }

namespace {

// A 32-bit picture scaled to width x height by bilinear interpolation, as a new top-down DIB
// section; null when the source is not a 32-bit DIB section.
HBITMAP ScaleSmoothly(HBITMAP source, int width, int height) {
  DIBSECTION dib = {};
  // For a bitmap that is not a DIB section GetObject fills in just the smaller BITMAP part and
  // returns that size, so the size comparison detects it.
  if (GetObjectW(source, sizeof(dib), &dib) != sizeof(dib) || dib.dsBm.bmBitsPixel != 32 ||
      !dib.dsBm.bmBits)
    return nullptr;
  const int sw = dib.dsBm.bmWidth, sh = dib.dsBm.bmHeight;
  const bool bottomUp = dib.dsBmih.biHeight > 0;
  const auto* src = static_cast<const BYTE*>(dib.dsBm.bmBits);
  auto pixel = [&](int x, int y) {
    // A positive biHeight means the bottom row is stored first, so y, counted from the top, is
    // mirrored.
    const int row = bottomUp ? sh - 1 - y : y;
    return src + static_cast<size_t>(row) * dib.dsBm.bmWidthBytes + static_cast<size_t>(x) * 4;
  };
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width;
  // The negative height makes the result top-down, so row y starts at y * width * 4; 32-bit rows
  // need no padding.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP out = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!out) return nullptr;
  GdiFlush();
  auto* dst = static_cast<BYTE*>(bits);
  for (int y = 0; y < height; ++y) {
    // Maps pixel centres to pixel centres. Scaling 57 rows to 114, y = 1 gives 0.25, a quarter of
    // the way from row 0 to row 1. Row 0 gives -0.25 and is clamped to 0; the last gives 56.25,
    // where y1 stays at 56 to remain inside the source.
    double fy = (y + 0.5) * sh / height - 0.5;
    if (fy < 0) fy = 0;
    const int y0 = static_cast<int>(fy), y1 = y0 + 1 < sh ? y0 + 1 : y0;
    const double wy = fy - y0;
    for (int x = 0; x < width; ++x) {
      double fx = (x + 0.5) * sw / width - 0.5;
      if (fx < 0) fx = 0;
      const int x0 = static_cast<int>(fx), x1 = x0 + 1 < sw ? x0 + 1 : x0;
      const double wx = fx - x0;
      BYTE* d = dst + (static_cast<size_t>(y) * width + x) * 4;
      for (int k = 0; k < 4; ++k) {
        const double top = pixel(x0, y0)[k] * (1 - wx) + pixel(x1, y0)[k] * wx;
        const double bottom = pixel(x0, y1)[k] * (1 - wx) + pixel(x1, y1)[k] * wx;
        // The weights add up to 1, so the sum stays within 0 to 255, and adding 0.5 rounds to
        // nearest without overflowing the byte.
        d[k] = static_cast<BYTE>(top * (1 - wy) + bottom * wy + 0.5);
      }
    }
  }
  return out;
}

}  // namespace

HBITMAP LoadPicture(HINSTANCE instance, int id, COLORREF background, int width, int height) {
  // LR_CREATEDIBSECTION keeps the stored pixel format and gives direct access to the bits, which
  // the blending below needs to read the alpha bytes.
  GdiObject picture(
      LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!picture.get()) return nullptr;
  DIBSECTION dib = {};
  if (GetObjectW(picture.get(), sizeof(dib), &dib) == sizeof(dib) && dib.dsBm.bmBitsPixel == 32 &&
      dib.dsBm.bmBits) {
    GdiFlush();
    // Blue, green, red: the byte order of a 32-bit DIB pixel, so back[k] matches p[k].
    const unsigned back[3] = {GetBValue(background), GetGValue(background),
                              GetRValue(background)};
    auto* rows = static_cast<BYTE*>(dib.dsBm.bmBits);
    for (LONG y = 0; y < dib.dsBm.bmHeight; ++y) {
      BYTE* p = rows + static_cast<size_t>(y) * dib.dsBm.bmWidthBytes;
      for (LONG x = 0; x < dib.dsBm.bmWidth; ++x, p += 4) {
        unsigned a = p[3];
        for (int k = 0; k < 3; ++k) {
          // Alpha 0 gives the background and 255 the picture. A value of 200 at alpha 128 over 100
          // gives (25600 + 12700) / 255, cut to 150.
          p[k] = static_cast<BYTE>((p[k] * a + back[k] * (255 - a)) / 255);
        }
        p[3] = 255;
      }
    }
  }
  // Scaling comes after blending, so it mixes finished opaque colours. If it fails, the picture is
  // returned at its stored size, and callers cannot count on the size they asked for.
  if (width > 0 && height > 0 && (width != dib.dsBm.bmWidth || height != dib.dsBm.bmHeight)) {
    if (HBITMAP scaled = ScaleSmoothly(static_cast<HBITMAP>(picture.get()), width, height))
      return scaled;  // the unscaled one goes with `picture`
  }
  return static_cast<HBITMAP>(picture.release());
}
