// Program entry of the splitter: the application object, the main window and the About box
// (hidden), then the message loop until the main window closes.
#include <windows.h>

#include "splitter/forms/Forms.h"
#include "splitter/ui/FormAbout.h"
#include "splitter/ui/MainForm.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Application.Initialize();
  int code = 0;
  try {
    TForm1 form1;
    TFormAbout formAbout(&form1);
    form1.AboutBox = &formAbout;
    code = Application.Run();
    if (form1.JobRunning()) {
      // Closed during a split: the program ends at once; the job dies with it, leaving the
      // parts written so far and no re-assembler.
      ExitProcess(static_cast<UINT>(code));
    }
  } catch (...) {
    Application.HandleException(std::current_exception());
    return 1;
  }
  return code;
}
