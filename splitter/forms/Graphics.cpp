#include "splitter/forms/Graphics.h"

#include <cmath>
#include <cstring>

#include "splitter/base/Text.h"
#include "splitter/forms/Errors.h"

COLORREF ColorToRGB(TColor color) {
  if (static_cast<unsigned>(color) & 0x80000000u)
    return GetSysColor(static_cast<int>(static_cast<unsigned>(color) & 0xFF));
  return static_cast<COLORREF>(color) & 0xFFFFFF;
}

namespace {

int ScreenPixelsPerInch() {
  HDC dc = GetDC(nullptr);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

// Selects a GDI object for the lifetime of the scope and restores the previous one.
class SelectGuard {
 public:
  SelectGuard(HDC dc, HGDIOBJ obj) : dc_(dc), old_(obj ? SelectObject(dc, obj) : nullptr) {}
  ~SelectGuard() {
    if (old_) SelectObject(dc_, old_);
  }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace

// --- TFont ---

TFont::TFont() = default;

TFont::TFont(const TFont& other)
    : name_(other.name_),
      height_(other.height_),
      style_(other.style_),
      color_(other.color_),
      charset_(other.charset_),
      escapement_(other.escapement_),
      orientation_(other.orientation_) {}

TFont& TFont::operator=(const TFont& other) {
  if (this == &other) return *this;
  bool same = name_ == other.name_ && height_ == other.height_ && style_ == other.style_ &&
              color_ == other.color_ && charset_ == other.charset_ &&
              escapement_ == other.escapement_ && orientation_ == other.orientation_;
  name_ = other.name_;
  height_ = other.height_;
  style_ = other.style_;
  color_ = other.color_;
  charset_ = other.charset_;
  escapement_ = other.escapement_;
  orientation_ = other.orientation_;
  if (!same) Changed();
  return *this;
}

void TFont::Changed() {
  handle_.Reset();
  if (OnChange) OnChange();
}

void TFont::SetName(const std::string& name) {
  if (name_ == name) return;
  name_ = name;
  Changed();
}
void TFont::SetHeight(int height) {
  if (height_ == height) return;
  height_ = height;
  Changed();
}
int TFont::Size() const { return -MulDiv(height_, 72, ScreenPixelsPerInch()); }
void TFont::SetSize(int points) { SetHeight(-MulDiv(points, ScreenPixelsPerInch(), 72)); }
void TFont::SetStyle(TFontStyles style) {
  if (style_ == style) return;
  style_ = style;
  Changed();
}
void TFont::SetColor(TColor color) {
  if (color_ == color) return;
  color_ = color;
  Changed();
}
void TFont::SetCharset(BYTE charset) {
  if (charset_ == charset) return;
  charset_ = charset;
  Changed();
}
void TFont::SetEscapement(int tenths) {
  if (escapement_ == tenths) return;
  escapement_ = tenths;
  Changed();
}
void TFont::SetOrientation(int tenths) {
  if (orientation_ == tenths) return;
  orientation_ = tenths;
  Changed();
}

LOGFONTW TFont::GetLogFont() const {
  LOGFONTW lf = {};
  lf.lfHeight = height_;
  lf.lfEscapement = escapement_;
  lf.lfOrientation = orientation_;
  lf.lfWeight = (style_ & fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (style_ & fsItalic) ? TRUE : FALSE;
  lf.lfUnderline = (style_ & fsUnderline) ? TRUE : FALSE;
  lf.lfStrikeOut = (style_ & fsStrikeOut) ? TRUE : FALSE;
  lf.lfCharSet = charset_;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH;
  const std::wstring face = Widen(name_);
  face.copy(lf.lfFaceName, LF_FACESIZE - 1);
  return lf;
}

void TFont::SetLogFont(const LOGFONTW& lf) {
  name_ = Narrow(std::wstring(lf.lfFaceName, wcsnlen(lf.lfFaceName, LF_FACESIZE)));
  height_ = lf.lfHeight;
  style_ = (lf.lfWeight >= FW_BOLD ? 0u + fsBold : 0u) | (lf.lfItalic ? 0u + fsItalic : 0u) |
           (lf.lfUnderline ? 0u + fsUnderline : 0u) | (lf.lfStrikeOut ? 0u + fsStrikeOut : 0u);
  charset_ = lf.lfCharSet;
  escapement_ = lf.lfEscapement;
  orientation_ = lf.lfOrientation;
  Changed();
}

HFONT TFont::Handle() const {
  if (!handle_.Get()) {
    LOGFONTW lf = GetLogFont();
    handle_.Reset(CreateFontIndirectW(&lf));
  }
  return handle_.Get();
}

// --- TCanvas ---

void TCanvas::TextOut(int x, int y, const std::string& text) {
  if (!dc_) return;
  SelectGuard font(dc_, font_.Handle());
  const std::wstring wide = Widen(text);
  bool opaque = brushStyle_ != bsClear;
  if (opaque && font_.Escapement() % 3600 != 0) {
    // Rotated text: fill the turned text cell ourselves and draw the glyphs transparently
    // (some GDI implementations draw nothing for opaque rotated text).
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc_, wide.data(), static_cast<int>(wide.size()), &size);
    double a = font_.Escapement() * 3.14159265358979323846 / 1800.0;
    double dx = cos(a), dy = -sin(a);  // along the text line (y grows downward)
    double nx = sin(a), ny = cos(a);   // from the top of the cell to its bottom
    POINT pts[4] = {
        {x, y},
        {x + static_cast<LONG>(lround(size.cx * dx)), y + static_cast<LONG>(lround(size.cx * dy))},
        {x + static_cast<LONG>(lround(size.cx * dx + size.cy * nx)),
         y + static_cast<LONG>(lround(size.cx * dy + size.cy * ny))},
        {x + static_cast<LONG>(lround(size.cy * nx)), y + static_cast<LONG>(lround(size.cy * ny))}};
    TGdiHandle<HRGN> cell(CreatePolygonRgn(pts, 4, WINDING));
    TGdiHandle<HBRUSH> brush(CreateSolidBrush(ColorToRGB(brushColor_)));
    if (cell.Get() && brush.Get()) FillRgn(dc_, cell.Get(), brush.Get());
    opaque = false;
  }
  COLORREF oldText = SetTextColor(dc_, ColorToRGB(font_.Color()));
  COLORREF oldBk = SetBkColor(dc_, ColorToRGB(brushColor_));
  int oldMode = SetBkMode(dc_, opaque ? OPAQUE : TRANSPARENT);
  ::TextOutW(dc_, x, y, wide.data(), static_cast<int>(wide.size()));
  SetBkMode(dc_, oldMode);
  SetBkColor(dc_, oldBk);
  SetTextColor(dc_, oldText);
}

SIZE TCanvas::TextExtent(const std::string& text) {
  SIZE size = {0, 0};
  HDC dc = dc_ ? dc_ : GetDC(nullptr);
  if (!dc) return size;
  {
    SelectGuard font(dc, font_.Handle());
    const std::wstring wide = Widen(text);
    GetTextExtentPoint32W(dc, wide.data(), static_cast<int>(wide.size()), &size);
  }
  if (!dc_) ReleaseDC(nullptr, dc);
  return size;
}

int TCanvas::TextWidth(const std::string& text) { return TextExtent(text).cx; }
int TCanvas::TextHeight(const std::string& text) { return TextExtent(text).cy; }

void TCanvas::FillRect(const RECT& r) {
  if (!dc_ || brushStyle_ == bsClear) return;
  TGdiHandle<HBRUSH> brush(CreateSolidBrush(ColorToRGB(brushColor_)));
  ::FillRect(dc_, &r, brush.Get());
}

// --- TBitmap ---

TBitmap::~TBitmap() { ReleaseDC(); }

void TBitmap::ReleaseDC() {
  if (memDC_) {
    SelectObject(memDC_, oldBitmap_);
    DeleteDC(memDC_);
    memDC_ = nullptr;
    oldBitmap_ = nullptr;
    canvas_.SetHandle(nullptr);
  }
}

void TBitmap::SetSize(int width, int height) {
  ReleaseDC();
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  HDC screen = GetDC(nullptr);
  HBITMAP bmp = screen
                    ? CreateCompatibleBitmap(screen, width > 0 ? width : 1, height > 0 ? height : 1)
                    : nullptr;
  if (screen) ::ReleaseDC(nullptr, screen);
  if (!bmp) RaiseLastOSError("Cannot create a bitmap");
  bitmap_.Reset(bmp);
  width_ = width;
  height_ = height;
  TCanvas& c = Canvas();
  RECT r = {0, 0, width_ > 0 ? width_ : 1, height_ > 0 ? height_ : 1};
  TGdiHandle<HBRUSH> white(CreateSolidBrush(RGB(255, 255, 255)));
  ::FillRect(c.Handle(), &r, white.Get());
}

void TBitmap::Assign(HBITMAP bitmap) {
  ReleaseDC();
  bitmap_.Reset(bitmap);
  width_ = height_ = 0;
  BITMAP bm = {};
  if (bitmap && GetObjectW(bitmap, sizeof bm, &bm)) {
    width_ = bm.bmWidth;
    height_ = bm.bmHeight;
  }
}

HBITMAP TBitmap::Handle() {
  ReleaseDC();
  return bitmap_.Get();
}

TCanvas& TBitmap::Canvas() {
  if (!memDC_) {
    if (!bitmap_.Get()) return canvas_;  // no picture: a canvas without DC draws nothing
    memDC_ = CreateCompatibleDC(nullptr);
    if (!memDC_) RaiseLastOSError("Cannot create a drawing context");
    oldBitmap_ = SelectObject(memDC_, bitmap_.Get());
    canvas_.SetHandle(memDC_);
  }
  return canvas_;
}
