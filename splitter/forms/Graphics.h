// Colours, fonts, canvases and bitmaps of the form library: thin owners of GDI objects.
#pragma once

#include <windows.h>
// TCanvas::TextOut is a member of the same name in every source, wide-character build or not.
#undef TextOut

#include <functional>
#include <string>

// A colour: an RGB value (0x00BBGGRR), or a system colour (0x80000000 | COLOR_xxx index).
using TColor = int;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGray = 0x808080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clScrollBar = static_cast<int>(0x80000000u | COLOR_SCROLLBAR);
constexpr TColor clActiveCaption = static_cast<int>(0x80000000u | COLOR_ACTIVECAPTION);
constexpr TColor clWindow = static_cast<int>(0x80000000u | COLOR_WINDOW);
constexpr TColor clWindowText = static_cast<int>(0x80000000u | COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = static_cast<int>(0x80000000u | COLOR_CAPTIONTEXT);
constexpr TColor clBtnFace = static_cast<int>(0x80000000u | COLOR_BTNFACE);
constexpr TColor clBtnShadow = static_cast<int>(0x80000000u | COLOR_BTNSHADOW);
constexpr TColor clGrayText = static_cast<int>(0x80000000u | COLOR_GRAYTEXT);
constexpr TColor clBtnText = static_cast<int>(0x80000000u | COLOR_BTNTEXT);
constexpr TColor clBtnHighlight = static_cast<int>(0x80000000u | COLOR_BTNHIGHLIGHT);
constexpr TColor clInfoBk = static_cast<int>(0x80000000u | COLOR_INFOBK);

// The RGB value of a colour (system colours looked up now).
COLORREF ColorToRGB(TColor color);

// Owner of one GDI object (font, brush, bitmap, pen): deleted when replaced or destroyed.
template <class H>
class TGdiHandle {
 public:
  TGdiHandle() = default;
  explicit TGdiHandle(H h) : h_(h) {}
  ~TGdiHandle() { Reset(); }
  TGdiHandle(const TGdiHandle&) = delete;
  TGdiHandle& operator=(const TGdiHandle&) = delete;
  TGdiHandle(TGdiHandle&& o) noexcept : h_(o.Release()) {}
  TGdiHandle& operator=(TGdiHandle&& o) noexcept {
    if (this != &o) Reset(o.Release());
    return *this;
  }
  H Get() const { return h_; }
  H Release() {
    H h = h_;
    h_ = nullptr;
    return h;
  }
  void Reset(H h = nullptr) {
    if (h_) DeleteObject(h_);
    h_ = h;
  }

 private:
  H h_ = nullptr;
};

// Font style flags (combine with |).
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// A font by name and height, with a cached HFONT made on first use after a change.
// Height < 0 is the character height in pixels (as in LOGFONT); Size is in points.
// Every setter calls OnChange (controls use it to re-apply the font and repaint).
class TFont {
 public:
  TFont();
  TFont(const TFont& other);
  TFont& operator=(const TFont& other);  // copies the description, not OnChange
  void Assign(const TFont& other) { *this = other; }

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  int Height() const { return height_; }
  void SetHeight(int height);
  int Size() const;  // points, from Height at the screen's resolution
  void SetSize(int points);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  BYTE Charset() const { return charset_; }
  void SetCharset(BYTE charset);
  // Angle of the text line and of each character, in tenths of a degree (900: upward).
  int Escapement() const { return escapement_; }
  void SetEscapement(int tenths);
  int Orientation() const { return orientation_; }
  void SetOrientation(int tenths);

  // The logical description, and setting every field from one (name, height, weight, italic,
  // underline, strike-out, charset, escapement, orientation).
  LOGFONTW GetLogFont() const;
  void SetLogFont(const LOGFONTW& lf);

  // The HFONT for the current description; owned by this object, valid until the next change.
  HFONT Handle() const;

  std::function<void()> OnChange;

 private:
  void Changed();

  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  TFontStyles style_ = 0;
  TColor color_ = clWindowText;
  BYTE charset_ = DEFAULT_CHARSET;
  int escapement_ = 0;
  int orientation_ = 0;
  mutable TGdiHandle<HFONT> handle_;
};

enum TBrushStyle { bsSolid, bsClear };

// Drawing on an HDC with a font and a brush. The font and brush are selected for each operation
// and the DC's own objects restored afterwards, so the DC is left as it was found.
class TCanvas {
 public:
  TCanvas() = default;
  explicit TCanvas(HDC dc) : dc_(dc) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  HDC Handle() const { return dc_; }
  void SetHandle(HDC dc) { dc_ = dc; }

  TFont& Font() { return font_; }
  TColor BrushColor() const { return brushColor_; }
  void SetBrushColor(TColor c) { brushColor_ = c; }
  TBrushStyle BrushStyle() const { return brushStyle_; }
  void SetBrushStyle(TBrushStyle s) { brushStyle_ = s; }

  // Text at x, y in the canvas font and font colour; with a solid brush the text cell is
  // filled with the brush colour, with a clear brush the background shows through.
  void TextOut(int x, int y, const std::string& text);
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);
  SIZE TextExtent(const std::string& text);
  void FillRect(const RECT& r);  // with the brush colour

 private:
  HDC dc_ = nullptr;
  TFont font_;
  TColor brushColor_ = clWhite;
  TBrushStyle brushStyle_ = bsSolid;
};

// A device-dependent bitmap with a memory-DC canvas to draw into.
class TBitmap {
 public:
  TBitmap() = default;
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  bool Empty() const { return !bitmap_.Get(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Makes a new bitmap of this size filled with white; the old picture is lost.
  void SetSize(int width, int height);
  // Takes ownership of a bitmap (nullptr clears).
  void Assign(HBITMAP bitmap);

  // The bitmap; deselected from the canvas DC first, so it may be drawn from another DC.
  HBITMAP Handle();
  // A canvas on a memory DC holding the bitmap (made on first use).
  TCanvas& Canvas();

 private:
  void ReleaseDC();

  TGdiHandle<HBITMAP> bitmap_;
  int width_ = 0;
  int height_ = 0;
  HDC memDC_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  TCanvas canvas_;
};
