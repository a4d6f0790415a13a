// Controls: position and size, alignment in the parent, visibility and stacking order.
#include "splitter/forms/Controls.h"

namespace {

// GetWindowRect answers in screen coordinates; for a child window both corners are then mapped
// into the parent's client area. With that area's origin at (100, 50) on the screen, a child at
// (110, 70)-(190, 95) gives (10, 20)-(90, 45), hence Left 10 and Width 80. Without a window all
// values are 0.
RECT BoundsInParent(HWND wnd) {
  RECT r = {0, 0, 0, 0};
  if (!wnd) return r;
  GetWindowRect(wnd, &r);
  // GetParent of a top-level window can return its owner, so the style decides: a form's bounds
  // stay in screen coordinates.
  HWND parent = (GetWindowLongW(wnd, GWL_STYLE) & WS_CHILD) ? GetParent(wnd) : nullptr;
  if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

int TControl::Left() const { return BoundsInParent(handle_).left; }
int TControl::Top() const { return BoundsInParent(handle_).top; }
int TControl::Width() const {
  RECT r = BoundsInParent(handle_);
  return r.right - r.left;
}
int TControl::Height() const {
  RECT r = BoundsInParent(handle_);
  return r.bottom - r.top;
}
// These setters read the other three values back from the window and go through the virtual
// SetBounds, so an override sees them too.
void TControl::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void TControl::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void TControl::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TControl::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void TControl::SetBounds(int left, int top, int width, int height) {
  if (!handle_) return;
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  MoveWindow(handle_, left, top, width, height, TRUE);
  if (parent_) parent_->ChildChanged();
}

int TControl::ClientWidth() const { return ClientRect().right; }
int TControl::ClientHeight() const { return ClientRect().bottom; }

RECT TControl::ClientRect() const {
  RECT r = {0, 0, 0, 0};
  if (handle_) GetClientRect(handle_, &r);
  return r;
}

POINT TControl::ClientToScreen(POINT p) const {
  ::ClientToScreen(handle_, &p);
  return p;
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  if (parent_) parent_->AlignControls();
}

bool TControl::Visible() const {
  // Tests the control's own style bit, so the answer can be true inside a hidden parent, and
  // AlignControls can lay out a form before it is shown.
  return handle_ && (GetWindowLongW(handle_, GWL_STYLE) & WS_VISIBLE);
}

void TControl::SetVisible(bool visible) {
  if (!handle_) return;
  ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
  if (parent_) parent_->ChildChanged();
}

void TControl::BringToFront() {
  if (!handle_) return;
  SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TControl::SendToBack() {
  if (!handle_) return;
  SetWindowPos(handle_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// --- TWinControl ---

void TWinControl::AlignControls() {
  if (!handle_) return;
  RECT r = ClientRect();
  // Each pass cuts its strip off r, so top and bottom take the full width before left and right
  // share what remains. In a 200x100 area, an alTop child 20 high and an alLeft child 50 wide
  // leave alClient (50, 20)-(200, 100). MoveWindow is called directly, not SetBounds, so the
  // layout does not trigger ChildChanged on this parent.
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : controls_) {
      if (c->align_ != pass || !c->Visible()) continue;
      int w = c->Width(), h = c->Height();
      switch (pass) {
        case alTop:
          MoveWindow(c->handle_, r.left, r.top, r.right - r.left, h, TRUE);
          r.top += h;
          break;
        case alBottom:
          MoveWindow(c->handle_, r.left, r.bottom - h, r.right - r.left, h, TRUE);
          r.bottom -= h;
          break;
        case alLeft:
          MoveWindow(c->handle_, r.left, r.top, w, r.bottom - r.top, TRUE);
          r.left += w;
          break;
        case alRight:
          MoveWindow(c->handle_, r.right - w, r.top, w, r.bottom - r.top, TRUE);
          r.right -= w;
          break;
        case alClient:
          MoveWindow(c->handle_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
          break;
        case alNone:
          break;
      }
    }
  }
}
