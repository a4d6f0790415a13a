// TForm1's chrome: the painted frame and caption strip, dragging by the strip, the glyph
// buttons, the vertical title and the Alt/Tab repaint.
#include "splitter/ui/Chrome.h"
#include "splitter/ui/MainForm.h"

void TForm1::FormPaint(TObject*) {
  PaintChrome(Canvas().Handle(), ClientRect(), &frame_, &strip_, SpeedButton1.Width(), dpi_);
}

void TForm1::Label11MouseDown(TObject*, TMouseButton button, TShiftState, int x, int) {
  StartStripDrag(Handle(), static_cast<int>(button), x, strip_);
}

void TForm1::SpeedButton1Click(TObject*) { Close(); }

void TForm1::SpeedButton2Click(TObject*) { Application.Minimize(); }

void TForm1::FormKeyUp(TObject*, WORD& key, TShiftState) {
  if (!AltTabRepaintApplies(key)) return;
  // Push buttons and check boxes lose their focus and accelerator marks after Alt or Tab on
  // these systems unless they repaint. The window's only native ones are the check boxes.
  for (TControl* c : Components())
    if (dynamic_cast<TCheckBox*>(c)) c->Invalidate();
}

void TForm1::DrawTitle() {
  int width = 0;
  int height = 0;
  HBITMAP title = MakeVerticalTitle(Caption(), &width, &height, dpi_);
  Image1.SetTransparent(false);
  Image1.Picture().Assign(title);
  // The strip label keeps its place at the left edge, full height (it is aligned left); the
  // title sits 3 pixels into the strip with its bottom 6 pixels above the window's bottom.
  const int labelLeft = S(2);
  Image1.SetBounds(labelLeft + S(3), Label11.Height() - height - S(6), width, height);
  Image1.BringToFront();
}
