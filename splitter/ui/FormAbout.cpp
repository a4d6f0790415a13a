// The About box.
#include "splitter/ui/FormAbout.h"

#include <windowsx.h>

#include <algorithm>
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

// The width of text in a font; a design font (a height in pixels) gives the 96-DPI width.
int TextWidth(HFONT font, const std::string& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

// The design font of the About box's labels, "MS Sans Serif" at height -11, as at 96 DPI.
class DesignFont {
 public:
  DesignFont() {
    LOGFONTA lf = {};
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpyA(lf.lfFaceName, "MS Sans Serif");
    font_ = CreateFontIndirectA(&lf);
  }
  ~DesignFont() { DeleteObject(font_); }
  DesignFont(const DesignFont&) = delete;
  DesignFont& operator=(const DesignFont&) = delete;
  int Width(const std::string& text) const { return TextWidth(font_, text); }

 private:
  HFONT font_;
};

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
  SetText(Application.Title() + VersionText());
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
  PlaceLinks();
  // Wide and high enough for every text as measured now (at 96 DPI: the design figures).
  const int right = std::max({Label5.Left() + Label5.Width() + Scale(6, dpi),
                              Label11.Left() + Label11.Width(),
                              Label4.Left() + Label4.Width() + Scale(6, dpi),
                              Scale(designClient_.cx, dpi)});
  const int bottom = std::max({Label9.Top() + Label9.Height() + Scale(4, dpi),
                               Label10.Top() + Label10.Height() + Scale(3, dpi),
                               Scale(designClient_.cy, dpi)});
  if (dpi == kDesignDpi)
    SetClientSize(designClient_.cx, designClient_.cy);
  else
    SetClientSize(right, bottom);
  if (HBITMAP picture = LoadPicture(GetModuleHandleW(nullptr), IDB_ABOUT, ColorToRGB(clBtnFace),
                                    Image1.Width(), Image1.Height()))
    Image1.Picture().Assign(picture);
  Invalidate();
}

void TFormAbout::PlaceLinks() {
  // Away from 96 DPI the texts do not grow exactly with the resolution, so the links are placed
  // by the measured text around them: "donating" in the gap of Label5; "freeware" after Label9
  // and "> " after it, at their design gaps, scaled.
  const DesignFont design;
  const std::string text5 = Label5.Caption();
  const size_t gapAt = text5.find("  ");
  const size_t gapEnd = text5.find_first_not_of(' ', gapAt);
  if (gapAt != std::string::npos && gapEnd != std::string::npos) {
    const HFONT font = Label5.Font().Handle();
    const int start = TextWidth(font, text5.substr(0, gapAt));
    const int room = TextWidth(font, text5.substr(0, gapEnd)) - start - Label8.Width();
    const int start96 = design.Width(text5.substr(0, gapAt));
    const RECT link = layout_.Design(Label8);
    const RECT plain = layout_.Design(Label5);
    // At 96 DPI the design place; elsewhere the middle of the gap, clear of the words on
    // both sides.
    int into = link.left - plain.left - start96;
    if (dpi_ != kDesignDpi) into = std::max(room, 0) / 2;
    Label8.SetLeft(Label5.Left() + start + into);
  }
  const RECT label9 = layout_.Design(Label9);
  const RECT label10 = layout_.Design(Label10);
  const RECT label11 = layout_.Design(Label11);
  const int after9 = label10.left - (label9.left + design.Width(Label9.Caption()));
  const int after10 = label11.left - (label10.left + design.Width(Label10.Caption()));
  // At 96 DPI exactly the design places; elsewhere never over the text before them.
  const auto gap = [this](int design) {
    return dpi_ == kDesignDpi ? design : std::max(0, Scale(design, dpi_));
  };
  Label10.SetLeft(Label9.Left() + Label9.Width() + gap(after9));
  Label11.SetLeft(Label10.Left() + Label10.Width() + gap(after10));
}

RECT TFormAbout::CloseGlyphRect() const {
  // The title bar lies between the window's top border (as wide as its left one) and the client
  // area.
  RECT window;
  GetWindowRect(Handle(), &window);
  POINT client = {0, 0};
  ::ClientToScreen(Handle(), &client);
  const int border = client.x - window.left;
  const int barTop = border, barBottom = client.y - window.top;
  const int side = Scale(11, dpi_);
  const int right = window.right - window.left - border - Scale(2, dpi_);
  const int top = barTop + std::max(0, (barBottom - barTop - side) / 2);
  return {right - side, top, right, top + side};
}

void TFormAbout::PaintCloseGlyph(bool pressed) {
  RECT r = CloseGlyphRect();
  HDC dc = GetWindowDC(Handle());
  DrawFrameControl(dc, &r, DFC_CAPTION, DFCS_CAPTIONCLOSE | (pressed ? DFCS_PUSHED : 0));
  ReleaseDC(Handle(), dc);
}

void TFormAbout::TrackCloseGlyph() {
  // Pressed while the pointer stays on it; the box closes when the button is released there.
  HWND wnd = Handle();
  RECT window;
  GetWindowRect(wnd, &window);
  const RECT glyph = CloseGlyphRect();
  const auto inside = [&] {
    POINT at;
    GetCursorPos(&at);
    at.x -= window.left;
    at.y -= window.top;
    return PtInRect(&glyph, at) != FALSE;
  };
  bool pressed = true;
  PaintCloseGlyph(true);
  SetCapture(wnd);
  MSG m;
  while (GetCapture() == wnd) {
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));  // for the loop that ends the program
      break;
    }
    if (m.message == WM_LBUTTONUP) break;
    if (m.message == WM_MOUSEMOVE) {
      if (inside() != pressed) PaintCloseGlyph(pressed = !pressed);
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  if (GetCapture() == wnd) ReleaseCapture();
  PaintCloseGlyph(false);
  if (inside()) Close();
}

LRESULT TFormAbout::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (OwnCloseGlyph()) {
    switch (msg) {
      case WM_NCPAINT:
      case WM_NCACTIVATE:
      case WM_SETTEXT: {
        // The system's title bar first, then the glyph over its own.
        const LRESULT r = TForm::WndProc(msg, wParam, lParam);
        if (IsWindowVisible(Handle())) PaintCloseGlyph(false);
        return r;
      }
      case WM_NCHITTEST: {
        RECT window;
        GetWindowRect(Handle(), &window);
        const RECT glyph = CloseGlyphRect();
        const POINT at = {GET_X_LPARAM(lParam) - window.left, GET_Y_LPARAM(lParam) - window.top};
        if (PtInRect(&glyph, at)) return HTCLOSE;
        break;
      }
      case WM_NCLBUTTONDOWN:
      case WM_NCLBUTTONDBLCLK:
        if (wParam == HTCLOSE) {
          TrackCloseGlyph();
          return 0;
        }
        break;
    }
  }
  return TForm::WndProc(msg, wParam, lParam);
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
