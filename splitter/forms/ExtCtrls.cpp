/*
 * Implements a panel, a speed button, an image, a scrolling container and a progress bar. The
 * first four paint themselves, so their setters store a value and then invalidate or update the
 * window, and Paint reads the fields later. Panel and button share the helpers for frames and
 * centred text, which narrow one rectangle from the edge inwards. The scroll box moves its child
 * windows and keeps the offset in scrollPos_, while the progress bar keeps its own limits and
 * position and sends them to the system control.
 */
#include "splitter/forms/ExtCtrls.h"

#include <commctrl.h>

#include <algorithm>

#include "splitter/base/Text.h"
#include "splitter/forms/Messages.h"

namespace {

// Lines along the top and left in one colour and along the bottom and right in another, width
// pixels deep; r shrinks by the width.
void Frame3D(HDC dc, RECT& r, COLORREF topLeft, COLORREF bottomRight, int width) {
  TGdiHandle<HBRUSH> tl(CreateSolidBrush(topLeft));
  TGdiHandle<HBRUSH> br(CreateSolidBrush(bottomRight));
  // Stops once the rectangle is a pixel wide or high, so a deep bevel on a tiny control cannot
  // turn it inside out.
  for (int i = 0; i < width && r.right - r.left > 1 && r.bottom - r.top > 1; ++i) {
    // The top and left lines end one pixel short, leaving the top-right and bottom-left corners to
    // the other colour. In a 10 by 10 rectangle the top line covers 0 to 8 and the right line
    // takes column 9.
    RECT top = {r.left, r.top, r.right - 1, r.top + 1};
    RECT left = {r.left, r.top, r.left + 1, r.bottom - 1};
    RECT bottom = {r.left, r.bottom - 1, r.right, r.bottom};
    RECT right = {r.right - 1, r.top, r.right, r.bottom};
    FillRect(dc, &top, tl.Get());
    FillRect(dc, &left, tl.Get());
    FillRect(dc, &bottom, br.Get());
    FillRect(dc, &right, br.Get());
    InflateRect(&r, -1, -1);
  }
}

// Shrinks r by the bevel drawn, so a second call draws inside the first; bvNone leaves r as it is.
// Raised and lowered differ just in which side gets the light colour.
void DrawBevel(HDC dc, RECT& r, TBevelCut cut, int width) {
  if (cut == bvNone) return;
  COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
  if (cut == bvRaised)
    Frame3D(dc, r, hi, sh, width);
  else
    Frame3D(dc, r, sh, hi, width);
}

void DrawCentredText(HDC dc, const RECT& r, const std::string& text, const TFont& font,
                     COLORREF color, UINT align) {
  if (text.empty()) return;
  RECT t = r;
  HGDIOBJ old = SelectObject(dc, font.Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  const std::wstring wide = Widen(text);
  // DT_VCENTER works only together with DT_SINGLELINE, so a caption is drawn on one line;
  // DT_NOPREFIX shows an ampersand as it is.
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &t,
            align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // Puts the previous font back, so the DC does not hold on to a font that belongs to the TFont.
  SelectObject(dc, old);
}

void SetStyleBit(HWND wnd, int index, LONG_PTR bit, bool on) {
  LONG_PTR s = GetWindowLongPtrW(wnd, index);
  s = on ? (s | bit) : (s & ~bit);
  SetWindowLongPtrW(wnd, index, s);
  // Moves and resizes nothing: SWP_FRAMECHANGED makes the system work out the frame again, without
  // which a changed border would not show.
  SetWindowPos(wnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}  // namespace

// --- TCustomPanel ---

TCustomPanel::TCustomPanel(TWinControl* parent, int left, int top, int width, int height)
    : TWinControl(parent) {
  capturesClicks_ = true;
  SetColor(clBtnFace);
  CreateParams p;
  // Keeps the background fill in Paint from drawing over the child windows.
  p.style = WS_CLIPCHILDREN;
  p.At(left, top, width, height);
  CreateHandle(p);
}

void TCustomPanel::SetBevelOuter(TBevelCut bevel) {
  if (bevelOuter_ == bevel) return;
  bevelOuter_ = bevel;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut bevel) {
  if (bevelInner_ == bevel) return;
  bevelInner_ = bevel;
  Invalidate();
}

void TCustomPanel::SetBevelWidth(int width) {
  // A width of 0 becomes 1; to have no bevel, set its cut to bvNone.
  bevelWidth_ = std::max(width, 1);
  Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle style) {
  // Any style other than bsNone counts as bsSingle.
  borderStyle_ = style == bsNone ? bsNone : bsSingle;
  SetStyleBit(handle_, GWL_STYLE, WS_BORDER, borderStyle_ == bsSingle);
  Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Invalidate();
}

void TCustomPanel::SetText(const std::string& text) {
  TWinControl::SetText(text);
  Invalidate();
}

// Works from back to front: background, outer bevel, inner bevel, caption in the space left, focus
// mark. OnPaint comes last, so the handler draws over all of these.
void TCustomPanel::Paint(TCanvas& canvas) {
  HDC dc = canvas.Handle();
  RECT r = ClientRect();
  canvas.SetBrushColor(Color());
  canvas.FillRect(r);
  DrawBevel(dc, r, bevelOuter_, bevelWidth_);
  DrawBevel(dc, r, bevelInner_, bevelWidth_);
  UINT align = alignment_ == taCenter ? DT_CENTER : alignment_ == taRightJustify ? DT_RIGHT : 0;
  DrawCentredText(dc, r, Text(), Font(), ColorToRGB(Font().Color()), align);
  RECT mark = r;
  InflateRect(&mark, -1, -1);
  PaintFocusMark(dc, mark);
  if (OnPaint) {
    // Lends the DC of this paint to the canvas the handler uses. The guard below takes it away
    // again even if the handler throws, since the DC is of no use after painting.
    canvas_.SetHandle(dc);
    struct Reset {
      TCanvas& c;
      ~Reset() { c.SetHandle(nullptr); }
    } reset{canvas_};
    OnPaint(this);
  }
}

// --- TSpeedButton ---

TSpeedButton::TSpeedButton(TWinControl* parent, const std::string& caption, int left, int top,
                           int width, int height)
    : TControl(parent) {
  capturesClicks_ = true;
  SetColor(clBtnFace);
  CreateParams p;
  p.text = caption;
  p.At(left, top, width, height);
  CreateHandle(p);
}

void TSpeedButton::SetFlat(bool flat) {
  flat_ = flat;
  Invalidate();
}

void TSpeedButton::SetText(const std::string& text) {
  TControl::SetText(text);
  Invalidate();
}

LRESULT TSpeedButton::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The base class goes first, so the repaint requested below sees the new pressed and hover
  // state.
  LRESULT r = TControl::WndProc(msg, wParam, lParam);
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case VM_MOUSEENTER:
    case VM_MOUSELEAVE:
      Invalidate();  // pressed, released, or the pointer moved on or off while pressed
      break;
  }
  return r;
}

void TSpeedButton::Paint(TCanvas& canvas) {
  HDC dc = canvas.Handle();
  RECT r = ClientRect();
  // Holding the button and dragging off it shows it released; dragging back shows it pressed
  // again.
  bool down = Pressed() && Hovered();
  canvas.SetBrushColor(Color());
  canvas.FillRect(r);
  if (!flat_) {
    // BF_ADJUST shrinks r to the inside of the edge, so the text is centred within it.
    DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
  } else if (Enabled() && (Hovered() || down)) {
    DrawEdge(dc, &r, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  }
  // Shifts caption and focus mark together by a pixel, which makes the button look pushed in.
  if (down) OffsetRect(&r, 1, 1);
  COLORREF color = Enabled() ? ColorToRGB(Font().Color()) : GetSysColor(COLOR_GRAYTEXT);
  DrawCentredText(dc, r, Text(), Font(), color, DT_CENTER);
  InflateRect(&r, -1, -1);
  PaintFocusMark(dc, r);
}

// --- TImage ---

TImage::TImage(TWinControl* parent, int left, int top, int width, int height) : TControl(parent) {
  capturesClicks_ = true;
  CreateParams p;
  p.At(left, top, width, height);
  CreateHandle(p);
}

TCanvas& TImage::Canvas() {
  // The first request for the canvas creates a picture of the control's current size, at least 1
  // by 1; from then on the picture is not empty and keeps its size when the control is resized.
  if (picture_.Empty()) picture_.SetSize(std::max(Width(), 1), std::max(Height(), 1));
  return picture_.Canvas();
}

void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  Invalidate();
}

void TImage::SetTransparent(bool transparent) {
  transparent_ = transparent;
  Invalidate();
}

void TImage::Paint(TCanvas& canvas) {
  HDC dc = canvas.Handle();
  RECT r = ClientRect();
  // The parent's background must be there before a transparent picture is drawn, since it shows
  // through the skipped pixels.
  if (transparent_ || picture_.Empty()) {
    PaintParentBackground(dc, r);
  }
  if (picture_.Empty()) return;
  int bw = picture_.Width(), bh = picture_.Height();
  HBITMAP bmp = picture_.Handle();
  HDC src = CreateCompatibleDC(dc);
  if (!src) return;
  HGDIOBJ old = SelectObject(src, bmp);
  // The client rectangle starts at 0, so right and bottom are its width and height; stretching
  // fills it without keeping the picture's proportions.
  int dw = stretch_ ? r.right : bw, dh = stretch_ ? r.bottom : bh;
  if (transparent_) {
    // The bottom-left pixel names the transparent colour: (0, 15) in a 16 by 16 picture. Pixels of
    // that colour are skipped wherever they are.
    COLORREF key = GetPixel(src, 0, bh - 1);
    GdiTransparentBlt(dc, 0, 0, dw, dh, src, 0, 0, bw, bh, key);
  } else if (stretch_) {
    int mode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, 0, 0, dw, dh, src, 0, 0, bw, bh, SRCCOPY);
    SetStretchBltMode(dc, mode);
  } else {
    BitBlt(dc, 0, 0, bw, bh, src, 0, 0, SRCCOPY);
  }
  // The bitmap belongs to the picture and must leave the DC before the DC is deleted.
  SelectObject(src, old);
  DeleteDC(src);
}

// --- TScrollBox ---

TScrollBox::TScrollBox(TWinControl* parent, int left, int top, int width, int height)
    : TWinControl(parent) {
  CreateParams p;
  p.style = WS_CLIPCHILDREN | WS_VSCROLL;
  p.At(left, top, width, height);
  CreateHandle(p);
  UpdateScrollRange();
}

void TScrollBox::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style == bsNone ? bsNone : bsSingle;
  SetStyleBit(handle_, GWL_STYLE, WS_BORDER, borderStyle_ == bsSingle);
  UpdateScrollRange();
}

void TScrollBox::UpdateScrollRange() {
  if (!handle_) return;
  int bottom = 0;
  // Children sit scrollPos_ pixels above their unscrolled place, so adding it back gives the true
  // extent: Top -30, height 20 and an offset of 50 end at 40. Hidden children do not count.
  for (TControl* c : Controls())
    if (c->Visible()) bottom = std::max(bottom, c->Top() + c->Height() + scrollPos_);
  range_ = bottom;
  int page = ClientHeight();
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // nMax is inclusive. With a range of 300 and a page of 100 it is 299, and the bar's last
  // position is 299 - 100 + 1 = 200, the same as maxPos below.
  si.nMax = range_ > 0 ? range_ - 1 : 0;
  si.nPage = static_cast<UINT>(std::max(page, 0));
  si.nPos = scrollPos_;
  SetScrollInfo(handle_, SB_VERT, &si, TRUE);
  ShowScrollBar(handle_, SB_HORZ, FALSE);
  int maxPos = std::max(range_ - page, 0);
  // When the content shrinks or the box grows, the old offset may lie past the end; this pulls the
  // children back down.
  if (scrollPos_ > maxPos) ScrollTo(maxPos);
}

void TScrollBox::ScrollTo(int pos) {
  int maxPos = std::max(range_ - ClientHeight(), 0);
  // Callers may pass any position; it is clamped here. Content shorter than the box gives a maxPos
  // of 0.
  pos = std::min(std::max(pos, 0), maxPos);
  if (pos == scrollPos_) return;
  // Going from 0 to 40 gives -40, so the children move up.
  int dy = scrollPos_ - pos;
  scrollPos_ = pos;
  // Move the children ourselves: the system's scrolling skips windows not yet shown.
  for (TControl* c : Controls())
    SetWindowPos(c->Handle(), nullptr, c->Left(), c->Top() + dy, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(handle_, nullptr, TRUE);
  SetScrollPos(handle_, SB_VERT, scrollPos_, TRUE);
}

LRESULT TScrollBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A non-zero lParam means a separate scroll bar control sent the message, not the box's own bar.
  if (msg == WM_VSCROLL && lParam == 0) {
    // A page keeps one line in view for context: a box 100 high moves by 92. Very low boxes still
    // move by 8.
    int line = 8, page = std::max(ClientHeight() - line, line);
    switch (LOWORD(wParam)) {
      case SB_LINEUP:
        ScrollTo(scrollPos_ - line);
        break;
      case SB_LINEDOWN:
        ScrollTo(scrollPos_ + line);
        break;
      case SB_PAGEUP:
        ScrollTo(scrollPos_ - page);
        break;
      case SB_PAGEDOWN:
        ScrollTo(scrollPos_ + page);
        break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: {
        SCROLLINFO si = {};
        si.cbSize = sizeof si;
        // The message itself carries just 16 bits of the thumb position; SIF_TRACKPOS gives all
        // 32.
        si.fMask = SIF_TRACKPOS;
        GetScrollInfo(handle_, SB_VERT, &si);
        ScrollTo(si.nTrackPos);
        break;
      }
      case SB_TOP:
        ScrollTo(0);
        break;
      case SB_BOTTOM:
        // Aims past the end on purpose of reaching it: ScrollTo cuts this to the last page.
        ScrollTo(range_);
        break;
    }
    return 0;
  }
  if (msg == WM_MOUSEWHEEL) {
    // One notch towards the user is -120, which gives -1 * 3 * 8 = -24 and moves the view 24
    // pixels down.
    ScrollTo(scrollPos_ - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3 * 8);
    return 0;
  }
  LRESULT r = TWinControl::WndProc(msg, wParam, lParam);
  // Runs after the base class has handled the new size, because the page depends on the client
  // height.
  if (msg == WM_SIZE) UpdateScrollRange();
  return r;
}

void TScrollBox::Paint(TCanvas& canvas) {
  canvas.SetBrushColor(Color());
  canvas.FillRect(ClientRect());
}

// --- TProgressBar ---

TProgressBar::TProgressBar(TWinControl* parent, int left, int top, int width, int height)
    : TControl(parent) {
  // Registers the progress bar's window class, which must exist before CreateHandle asks for it.
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  CreateParams p;
  p.className = PROGRESS_CLASSW;
  p.At(left, top, width, height);
  CreateHandle(p);
  SendMessageW(handle_, PBM_SETRANGE32, static_cast<WPARAM>(min_), max_);
  SendMessageW(handle_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

// Keeps min_ no greater than max_ by taking max_ along: with 0 to 100, SetMin(150) makes both 150,
// and SetPosition then clamps the position to 150.
void TProgressBar::SetMin(int min) {
  min_ = min;
  if (max_ < min_) max_ = min_;
  SendMessageW(handle_, PBM_SETRANGE32, static_cast<WPARAM>(min_), max_);
  SetPosition(position_);
}

// The mirror case: with a minimum of 0, SetMax(-5) lowers min_ to -5 as well.
void TProgressBar::SetMax(int max) {
  max_ = max;
  if (min_ > max_) min_ = max_;
  SendMessageW(handle_, PBM_SETRANGE32, static_cast<WPARAM>(min_), max_);
  SetPosition(position_);
}

void TProgressBar::SetPosition(int position) {
  // The clamp gives a sensible value because both setters keep min_ from exceeding max_.
  position_ = std::min(std::max(position, min_), max_);
  SendMessageW(handle_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}
