// The About box.
#include "splitter/ui/FormAbout.h"

#include <initializer_list>

#include "splitter/forms/Dialogs.h"
#include "splitter/resources/resource.h"
#include "splitter/ui/Chrome.h"
#include "splitter/ui/Links.h"
#include "splitter/ui/Settings.h"

namespace {

void SetLabelFont(TLabel& label, TColor color, TFontStyles style) {
  label.Font().SetName("MS Sans Serif");
  label.Font().SetHeight(-11);
  label.Font().SetColor(color);
  label.Font().SetStyle(style);
}

void MakeLink(TLabel& label) {
  SetLabelFont(label, clBlue, fsUnderline);
  label.SetCursor(crHandPoint);
  label.BringToFront();  // above the plain text whose gap it fills
}

}  // namespace

TFormAbout::TFormAbout(TForm* owner)
    : TForm(owner),
      Image1(this, 8, -4, 73, 57),
      Label3(this, links::kAuthorName, 141, 22),
      Label4(this, "if you like this program, send me a email to:", 8, 47),
      Label7(this, links::kAuthorMail, 46, 60),
      Label5(this, "or help development, by                 a few $$", 6, 76),
      Label8(this, "donating", 125, 76),
      Label9(this, "check my other freeware here: <", 6, 91),
      Label10(this, "freeware", 160, 90),
      Label11(this, "> ", 204, 91) {
  SetBorderStyle(bsToolWindow);
  SetColor(clBtnFace);
  Font().SetName("Arial");
  Font().SetHeight(-11);
  SetBounds(185, 201, Width(), Height());
  SetText(" About...");

  HBITMAP picture = LoadPicture(GetModuleHandleW(nullptr), IDB_ABOUT, ColorToRGB(clBtnFace));
  if (picture) Image1.Picture().Assign(picture);
  Image1.SetStretch(true);
  Image1.SendToBack();  // it reaches into the first line of text, which stays readable

  for (TLabel* plain : {&Label3, &Label4, &Label5}) SetLabelFont(*plain, clBlack, 0);
  SetLabelFont(Label9, clWindowText, 0);
  MakeLink(Label7);
  MakeLink(Label8);
  MakeLink(Label10);
  // Label11 keeps the window's font.

  // The form gives no click event of its own: a left press and release on its surface is one.
  OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int, int) {
    surfacePressed_ = b == mbLeft;
  };
  OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState, int x, int y) {
    bool pressed = surfacePressed_ && b == mbLeft;
    surfacePressed_ = false;
    if (pressed && x >= 0 && y >= 0 && x < ClientWidth() && y < ClientHeight()) FormClick(s);
  };
  for (TControl* closer : std::initializer_list<TControl*>{&Image1, &Label3, &Label4, &Label5}) {
    closer->OnClick = [this](TObject* s) { FormClick(s); };
  }
  // Escape closes it too, as users expect of an About box, whichever link has the focus; Tab
  // moves through the links, Enter or Space opens the focused one.
  SetKeyPreview(true);
  for (TLabel* link : {&Label7, &Label8, &Label10}) link->SetTabStop(true);
  OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_ESCAPE) Close();
  };
  Label7.OnClick = [this](TObject* s) { Label7Click(s); };
  Label8.OnClick = [this](TObject* s) { Label8Click(s); };
  Label10.OnClick = [this](TObject* s) { Label10Click(s); };

  // The program's title and the untrimmed version text of its file (the title alone when the
  // file has no version information); the size from the auto-sized texts.
  SetText(Application.Title() + VersionText(Application.ExeName()));
  SetClientSize(Label5.Left() + Label5.Width() + 6, Label9.Top() + Label9.Height() + 4);

  // Built with the design figures; at another resolution they are scaled, the client size too
  // (from the texts as measured in their design fonts, so that it grows as the layout does).
  designClient_ = {ClientWidth(), ClientHeight()};
  layout_.Record(*this);
  const int dpi = WindowDpi(Handle());
  if (dpi != kDesignDpi) ApplyDpi(dpi);
  OnMessage = [this](UINT msg, WPARAM w, LPARAM l, LRESULT& result) {
    if (msg != WM_DPICHANGED) return false;
    ApplyDpi(LOWORD(w));
    MoveToSuggestedPlace(Handle(), l);
    result = 0;
    return true;
  };
}

void TFormAbout::ApplyDpi(int dpi) {
  dpi_ = dpi;
  layout_.Apply(dpi);
  SetClientSize(Scale(designClient_.cx, dpi), Scale(designClient_.cy, dpi));
  if (HBITMAP picture = LoadPicture(GetModuleHandleW(nullptr), IDB_ABOUT, ColorToRGB(clBtnFace),
                                    Image1.Width(), Image1.Height()))
    Image1.Picture().Assign(picture);
  Invalidate();
}

void TFormAbout::ShowAt(int mainLeft, int mainTop) {
  SetLeft(mainLeft + Scale(100, dpi_));
  SetTop(mainTop + Scale(80, dpi_));
  ShowModal();
}

void TFormAbout::FormClick(TObject*) { Close(); }

void TFormAbout::Label7Click(TObject*) { OpenLink(links::MailLink(), links::kAuthorMail); }

void TFormAbout::Label8Click(TObject*) { OpenLink(links::kDonatePage, links::kDonatePage); }

void TFormAbout::Label10Click(TObject*) {
  OpenLink(links::kOtherProgramsPage, links::kOtherProgramsPage);
}

void TFormAbout::OpenLink(const std::string& target, const std::string& shown) {
  // Without a browser or mail client the shell refuses; say so rather than do nothing.
  if (!ShellOpen(target)) ShowMessage("Could not open " + shown + " !!");
}
