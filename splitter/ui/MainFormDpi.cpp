// TForm1 at the display's resolution: the design figures of every control, the fonts, the
// client size, the panels' places, the pictures and the title, scaled from 96 DPI.
#include <algorithm>

#include "splitter/resources/resource.h"
#include "splitter/ui/Chrome.h"
#include "splitter/ui/MainForm.h"

void TForm1::ApplyDpi(int dpi) {
  const int old = dpi_;
  // Where the panels are before the controls go to their design places scaled.
  struct PanelPlace {
    TPanel* panel;
    int showLeft;
    bool shown;
    int top;
  } panels[] = {{&Panel_size, kPanelSizeLeft, PanelShown(Panel_size), Panel_size.Top()},
                {&Panel_option, kPanelOptionLeft, PanelShown(Panel_option), Panel_option.Top()},
                {&Panel_first, kPanelFirstLeft, PanelShown(Panel_first), Panel_first.Top()}};
  dpi_ = dpi;
  layout_.Apply(dpi);
  SetClientSize(S(kClientWidth), S(JobRunning()     ? kBusyClientHeight
                                   : summaryShown_ ? kSummaryClientHeight
                                                   : kClientHeight));
  for (const PanelPlace& p : panels) {
    const RECT design = layout_.Design(*p.panel);
    // A panel dragged away from its top keeps its place, scaled.
    const int top = p.top == Scale(design.top, old) ? S(design.top) : MulDiv(p.top, dpi, old);
    p.panel->SetBounds(p.shown ? S(p.showLeft) : Width() + S(60), top,
                       S(design.right - design.left), S(design.bottom - design.top));
  }
  if (dpi != kDesignDpi) FitWelcomeText();
  // The picture drawn for its new size from the stored one, smoothly.
  if (HBITMAP picture = LoadPicture(GetModuleHandleW(nullptr), IDB_WELCOME, ColorToRGB(clBtnFace),
                                    Image2.Width(), Image2.Height()))
    Image2.Picture().Assign(picture);
  if (!Image1.Picture().Empty()) DrawTitle();
  Repaint();
}

void TForm1::FitWelcomeText() {
  // The texts wrap into more lines than the scaled box holds at some resolutions: then the
  // donation text moves up towards the greeting and, if still too tall, both take the box's
  // whole width, so that it needs no scroll bar.
  const int height = ScrollBox1.Height();
  for (const int width : {S(208), ScrollBox1.Width() - S(1)}) {
    Label8.SetBounds(S(1), S(0), width, Label8.Height());
    Label9.SetBounds(S(1), S(44), width, Label9.Height());
    const int top = std::max(Label8.Top() + Label8.Height() + S(4),
                             std::min(S(44), height - Label9.Height()));
    Label9.SetTop(top);
    if (top + Label9.Height() <= height) break;
  }
  ScrollBox1.UpdateScrollRange();
}
