// The About box: program name and version, the author, and links to mail, donate and other
// programs. Created hidden with the application and shown modally from the main window.
#pragma once

class TFormAbout {
 public:
  TFormAbout();  // hidden; caption and client size computed here
  ~TFormAbout();
  TFormAbout(const TFormAbout&) = delete;
  TFormAbout& operator=(const TFormAbout&) = delete;

  // Places the box at the main window's top left + (100, 80) and shows it modally.
  void ShowAt(int mainLeft, int mainTop);
};
