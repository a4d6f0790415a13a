// Program entry of the splitter: DLLs from System32 only, then the application object, the main
// window and the About box (hidden); a file named on the command line is taken as a dropped one
// once the window shows; then the message loop until the main window closes.
#include <windows.h>

#include "splitter/base/DllSearch.h"
#include "splitter/forms/Forms.h"
#include "splitter/ui/CommandLine.h"
#include "splitter/ui/FormAbout.h"
#include "splitter/ui/MainForm.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  RestrictDllSearchToSystem32();
  Application.Initialize();
  int code = 0;
  try {
    TForm1 form1;
    TFormAbout formAbout(&form1);
    form1.AboutBox = &formAbout;
    form1.Show();  // the command line's messages appear over the window
    try {
      form1.OpenCommandLineFiles(CommandLineFiles());
    } catch (...) {
      Application.HandleException(std::current_exception());  // as a drop's error would be
    }
    // Closing the window during a split stops the job first (TForm1::FormClose).
    code = Application.Run();
  } catch (...) {
    Application.HandleException(std::current_exception());
    return 1;
  }
  return code;
}
