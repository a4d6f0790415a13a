// The main window's own chrome: it has no system border or title bar, so it paints a raised
// frame and a caption strip, carries a vertical title picture, moves when the strip is dragged
// and repaints its buttons after Alt/Tab on systems that leave them stale.
// Plain Win32 helpers: the window that uses them keeps its controls and handlers.
#pragma once

#include <windows.h>

#include <string>

// Mouse buttons as the form library numbers them (left, right, middle).
enum TStripMouseButton { kStripButtonLeft = 0, kStripButtonRight = 1, kStripButtonMiddle = 2 };

// Paints the raised edge along `client` and fills the caption strip with the active-caption
// colour. `frame` receives the rectangle inside the edge; `strip` the frame with its right edge
// at stripButtonWidth + 6 (the gap scaled to dpi). Either pointer may be null.
void PaintChrome(HDC dc, const RECT& client, RECT* frame, RECT* strip, int stripButtonWidth,
                 int dpi = 96);

// Mouse down on the strip: with the left button at an x left of strip.right, releases the
// capture and hands the window to the system's move loop (WM_SYSCOMMAND SC_MOVE|HTCAPTION;
// returns when the user lets go) and returns true. Any other button or place: false, nothing
// done. `x` is in the main window's client coordinates.
bool StartStripDrag(HWND wnd, int button, int x, const RECT& strip);

// The window's caption drawn upward on an opaque bitmap: "Arial" 9 pt, white on the active-
// caption colour, starting at the bottom. *width receives the text height and *height the text
// width (in that font). The caller owns the bitmap (DeleteObject). An empty caption gives null
// and a height of 0. The points are taken at dpi (0: the screen's resolution).
HBITMAP MakeVerticalTitle(const std::string& caption, int* width, int* height, int dpi = 0);

// Key-up of Tab (9) or Alt (18) on an NT system of major version 6 or later: push buttons and
// check boxes must be invalidated, as those systems hide their focus and accelerator marks
// until the keyboard is used and do not always repaint them. The system's version comes from
// ntdll's RtlGetVersion, which reports the true version whatever the program's manifest says.
bool AltTabRepaintApplies(WORD key);
// The same rule for a given system: `ntFamily` false for the 9x family.
bool AltTabRepaintApplies(WORD key, bool ntFamily, DWORD majorVersion);

// Whether the system has the "Marlett" symbol font that draws the strip's glyphs.
bool MarlettAvailable();

// How to caption the strip's close and minimise buttons. With Marlett: "r" and "0" in
// "Marlett", symbol character set, height -9, bold. Without it: plain "x" and "-" in bold
// "Arial" of height -11, which read as close and minimise at that size (an underscore would
// sit too low for the 13-pixel button).
struct TStripGlyphs {
  const char* fontName;
  BYTE charset;
  int height;
  bool bold;
  const char* closeCaption;
  const char* minimiseCaption;
};
TStripGlyphs StripGlyphs(bool marlett);
TStripGlyphs StripGlyphs();  // for this system (MarlettAvailable())

// Loads one of the program's pictures (a 32-bit BITMAP resource with alpha, see
// splitter/resources/resource.h) blended onto `background`, as an opaque bitmap the caller
// owns. Bitmaps without alpha come back as stored; a missing resource gives null. Given a
// width and height, the picture is scaled to them smoothly (bilinear), as it is drawn at a
// higher resolution.
HBITMAP LoadPicture(HINSTANCE instance, int id, COLORREF background, int width = 0, int height = 0);
