// The About box: program name and version, the author, and links to mail, donate and other
// programs. Created hidden with the application and shown modally from the main window.
#pragma once

#include <string>

#include "splitter/forms/ExtCtrls.h"
#include "splitter/forms/Forms.h"
#include "splitter/forms/StdCtrls.h"
#include "splitter/ui/Scaling.h"

class TFormAbout : public TForm {
 public:
  // Hidden; caption and client size are computed here. owner: the form it blocks while shown
  // (nullptr: the application's main form).
  explicit TFormAbout(TForm* owner = nullptr);

  // Places the box at the main window's top left + (100, 80), scaled, and shows it modally.
  void ShowAt(int mainLeft, int mainTop);

  TImage Image1;
  TLabel Label3;   // the author
  TLabel Label4;   // "if you like this program, send me a email to:"
  TLabel Label7;   // the author's mail address (link)
  TLabel Label5;   // "or help development, by ... a few $$", with Label8 in its gap
  TLabel Label8;   // "donating" (link)
  TLabel Label9;   // "check my other freeware here: <"
  TLabel Label10;  // "freeware" (link)
  TLabel Label11;  // "> "

  // The close glyph's rectangle in window coordinates (from the window's top left corner): at
  // the right end of the title bar, 11 pixels square at 96 DPI, scaled. Away from 96 DPI the box
  // draws and answers it itself, since not every system scales its small title bar's glyph.
  RECT CloseGlyphRect() const;

  // A click on the surface, the picture or the plain texts closes the box.
  void FormClick(TObject* sender);
  void Label7Click(TObject* sender);   // mail to the author
  void Label8Click(TObject* sender);   // donation page
  void Label10Click(TObject* sender);  // other programs page

 private:
  // Opens a link with the shell; a refusal is told in a plain message naming `shown`.
  void OpenLink(const std::string& target, const std::string& shown);
  // Lays the box out for dpi: texts, fonts, picture and client size scaled from 96 DPI.
  void ApplyDpi(int dpi);
  // Places the links beside the texts around them, as measured at the box's resolution.
  void PlaceLinks();
  // The title bar's close glyph away from 96 DPI: drawn (pressed or not) and tracked.
  bool OwnCloseGlyph() const { return dpi_ != kDesignDpi; }
  void PaintCloseGlyph(bool pressed);
  void TrackCloseGlyph();

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:

  bool surfacePressed_ = false;
  int dpi_ = kDesignDpi;
  TDesignLayout layout_;    // the design figures, as the box was built
  SIZE designClient_ = {};  // the client size its texts gave at 96 DPI
};
