// A small window with a few controls of the form library, to look at (screenshot), not a test.
// Closes itself after the number of seconds given on the command line (default 20).
#include <windows.h>

#include <cstdlib>

#include "splitter/forms/ExtCtrls.h"
#include "splitter/forms/Forms.h"
#include "splitter/forms/StdCtrls.h"

namespace {

class TShowcase : public TForm {
 public:
  TShowcase() {
    SetBorderStyle(bsNone);
    SetBounds(40, 40, 395, 194);
    SetClientSize(395, 194);
    Edit1.SetEnabled(false);
    Edit2.SetText("typed text");
    Bar.SetParams(2, 1, 4);
    Raised.SetBevelOuter(bvRaised);
    Raised.SetCaption("raised");
    Lowered.SetBevelOuter(bvLowered);
    Lowered.SetCaption("lowered");
    Single.SetBevelOuter(bvNone);
    Single.SetBorderStyle(bsSingle);
    Single.SetCaption("single line");
    Bold.Font().SetStyle(fsBold);
    Bold.Font().SetHeight(-13);
    Link.Font().SetName("Arial");
    Link.Font().SetHeight(-9);
    Link.Font().SetColor(clBlue);
    Link.Font().SetStyle(fsUnderline);
    Glyph.Font().SetName("Marlett");
    Glyph.Font().SetCharset(SYMBOL_CHARSET);
    Glyph.Font().SetHeight(-9);
    Glyph.Font().SetStyle(fsBold);
    Check.SetChecked(true);
    Progress.SetPosition(60);
    Strip.SetAutoSize(false);
    Strip.SetColor(clActiveCaption);
    Strip.SetBounds(0, 0, 23, 194);
    Strip.SetAlign(alLeft);
    OnPaint = [this](TObject*) {
      RECT r = ClientRect();
      DrawEdge(Canvas().Handle(), &r, EDGE_RAISED, BF_RECT);
    };
  }

 private:
  TLabel Strip{this, "", 0, 0};
  TLabel Label1{this, "File to split ...", 40, 11};
  TEdit Edit1{this, 40, 24, 297, 19};
  TEdit Edit2{this, 40, 62, 120, 19};
  TScrollBar Bar{this, sbVertical, 170, 63, 17, 17};
  TLabel Bold{this, "Bold -13", 200, 64};
  TPanel Raised{this, 40, 95, 70, 25};
  TPanel Lowered{this, 120, 95, 70, 25};
  TPanel Single{this, 200, 95, 89, 17};
  TLabel Link{this, "underlined Arial -9 link", 40, 130};
  TSpeedButton Glyph{this, "r", 300, 95, 14, 13};
  TSpeedButton Speed{this, "ok", 300, 130, 53, 16};
  TCheckBox Check{this, "check box", 40, 145, 120, 14};
  TProgressBar Progress{this, 40, 168, 321, 17};
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR cmd, int) {
  Application.Initialize();
  TShowcase form;
  int seconds = cmd && *cmd ? std::atoi(cmd) : 20;
  SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000,
           [](HWND, UINT, UINT_PTR, DWORD) CALLBACK { Application.Terminate(); });
  return Application.Run();
}
