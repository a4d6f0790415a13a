// The windows at the display's resolution. At 96 DPI every figure of the layout is exact. The
// test then sets Wine's resolution (HKCU\Control Panel\Desktop LogPixels, which a program reads
// when it starts) to 120, 144 and 192 DPI, runs its layout checks again in a new process at each,
// and puts the setting back as it was. The program carries Velkan's resources and manifest.
#include "splitter/ui/Dpi.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "splitter/forms/Dialogs.h"
#include "splitter/forms/Thread.h"
#include "splitter/ui/Chrome.h"
#include "splitter/ui/FormAbout.h"
#include "splitter/ui/MainForm.h"
#include "tests/common/log_pixels.h"
#include "tests/common/dialog_recorder.h"
#include "tests/common/pump.h"
#include "tests/ui/about_text.h"

namespace {

const char kExpectedDpiVariable[] = "VELKAN_TEST_EXPECTED_DPI";

int ScreenDpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi;
}

struct Figure {
  const char* name;
  TControl* control;
  int left, top, width, height;  // width 0: an auto-sized label, only its place is given
};

// The layout of the main window at 96 DPI; the panels' controls lie within their panels.
std::vector<Figure> MainWindowFigures(TForm1& f) {
  return {
      {"Label1", &f.Label1, 40, 11, 0, 0},
      {"Edit_SourceFile", &f.Edit_SourceFile, 40, 24, 297, 19},
      {"Button_OpenFile", &f.Button_OpenFile, 336, 24, 25, 19},
      {"Label6", &f.Label6, 40, 49, 0, 0},
      {"Edit_SavePath", &f.Edit_SavePath, 40, 62, 297, 19},
      {"Button_SavePath", &f.Button_SavePath, 336, 62, 25, 19},
      {"Label3", &f.Label3, 40, 90, 0, 0},
      {"Edit_OldSize", &f.Edit_OldSize, 40, 103, 81, 19},
      {"Edit_Units", &f.Edit_Units, 128, 103, 41, 19},
      {"ScrollBar2", &f.ScrollBar2, 151, 104, 17, 17},
      {"Label2", &f.Label2, 176, 90, 0, 0},
      {"Edit_SizeFiles", &f.Edit_SizeFiles, 176, 103, 94, 19},
      {"ScrollBar1", &f.ScrollBar1, 252, 104, 17, 17},
      {"Button_Fixed", &f.Button_Fixed, 271, 104, 15, 17},
      {"Label5", &f.Label5, 296, 90, 0, 0},
      {"Edit_NumParts", &f.Edit_NumParts, 296, 103, 65, 19},
      {"Button_Prefs", &f.Button_Prefs, 48, 134, 41, 17},
      {"Button_About", &f.Button_About, 96, 134, 15, 17},
      {"Button_Exit", &f.Button_Exit, 128, 134, 89, 17},
      {"Button_Velkan", &f.Button_Velkan, 224, 134, 129, 17},
      {"ProgressBar1", &f.ProgressBar1, 40, 168, 321, 17},
      {"SpeedButton1", &f.SpeedButton1, 4, 5, 14, 13},
      {"SpeedButton2", &f.SpeedButton2, 4, 19, 14, 13},
      {"Label11", &f.Label11, 0, 0, 23, 164},
      // Custom-size panel.
      {"Label_size_caption", &f.Label_size_caption, 3, 3, 268, 17},
      {"Label4", &f.Label4, 8, 32, 0, 0},
      {"Edit_customsize", &f.Edit_customsize, 38, 28, 67, 18},
      {"Label7", &f.Label7, 108, 32, 17, 13},  // wide enough for "Mb" and "Gb"
      {"ScrollBar3", &f.ScrollBar3, 125, 29, 17, 18},
      {"Button_size_ok", &f.Button_size_ok, 154, 30, 53, 16},
      {"Button_size_cancel", &f.Button_size_cancel, 210, 30, 53, 16},
      // Preferences panel.
      {"Label1_option_caption", &f.Label1_option_caption, 3, 3, 260, 17},
      {"CheckBox_savepath", &f.CheckBox_savepath, 16, 26, 129, 12},
      {"CheckBox_sizeused", &f.CheckBox_sizeused, 16, 42, 121, 12},
      {"CheckBox_dosbatch", &f.CheckBox_dosbatch, 16, 58, 217, 12},
      {"Label_recovery", &f.Label_recovery, 146, 26, 0, 0},
      {"Edit_recovery", &f.Edit_recovery, 224, 23, 33, 16},
      {"Button_option_ok", &f.Button_option_ok, 148, 42, 53, 16},
      {"Button_option_cancel", &f.Button_option_cancel, 204, 42, 53, 16},
      // Welcome panel.
      {"Label_first_caption", &f.Label_first_caption, 3, 3, 318, 14},
      {"Image2", &f.Image2, 8, 16, 71, 57},
      {"Label10", &f.Label10, 8, 76, 71, 38},
      {"ScrollBox1", &f.ScrollBox1, 88, 20, 229, 97},
      {"SpeedButton4", &f.SpeedButton4, 8, 123, 209, 16},
      {"SpeedButton3", &f.SpeedButton3, 224, 123, 93, 16},
  };
}

std::vector<Figure> AboutBoxFigures(TFormAbout& a) {
  return {
      {"Image1", &a.Image1, 8, -4, 73, 57},   {"Label3", &a.Label3, 141, 22, 0, 0},
      {"Label4", &a.Label4, 8, 47, 0, 0},     {"Label7", &a.Label7, 46, 60, 0, 0},
      {"Label5", &a.Label5, 6, 76, 0, 0},     {"Label8", &a.Label8, 125, 76, 0, 0},
      {"Label9", &a.Label9, 6, 91, 0, 0},     {"Label10", &a.Label10, 160, 90, 0, 0},
      {"Label11", &a.Label11, 204, 91, 0, 0},
  };
}

// Every figure at dpi, to a pixel (rounding may differ by one where sums are scaled).
void ExpectFigures(const std::vector<Figure>& figures, int dpi) {
  const int tolerance = dpi == kDesignDpi ? 0 : 1;
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.name);
    EXPECT_NEAR(f.control->Left(), Scale(f.left, dpi), tolerance);
    EXPECT_NEAR(f.control->Top(), Scale(f.top, dpi), tolerance);
    if (f.width == 0) continue;
    EXPECT_NEAR(f.control->Width(), Scale(f.width, dpi), tolerance);
    EXPECT_NEAR(f.control->Height(), Scale(f.height, dpi), tolerance);
  }
}

// The panels: size and top from their table, parked beyond the right edge.
void ExpectPanels(TForm1& f, int dpi) {
  const int tolerance = dpi == kDesignDpi ? 0 : 1;
  const struct {
    const char* name;
    TPanel* panel;
    int width, height, top;
  } panels[] = {{"Panel_size", &f.Panel_size, 273, 55, 70},
                {"Panel_option", &f.Panel_option, 265, 91, 62},
                {"Panel_first", &f.Panel_first, 324, 146, 10}};
  for (const auto& p : panels) {
    SCOPED_TRACE(p.name);
    EXPECT_NEAR(p.panel->Width(), Scale(p.width, dpi), tolerance);
    EXPECT_NEAR(p.panel->Height(), Scale(p.height, dpi), tolerance);
    EXPECT_NEAR(p.panel->Top(), Scale(p.top, dpi), tolerance);
    EXPECT_NEAR(p.panel->Left(), Scale(395 + 60, dpi), tolerance) << "parked";
  }
  f.Button_PrefsClick(&f.Button_Prefs);
  EXPECT_NEAR(f.Panel_option.Left(), Scale(26, dpi), tolerance) << "shown";
  f.Button_optionClick(&f.Button_option_cancel);
}

// The About box's client area follows its texts: Label5's right end + 6 by Label9's bottom + 4,
// the texts measured in their design font ("MS Sans Serif", height -11) and scaled.
SIZE AboutClientAtDesign(TFormAbout& a) {
  const AboutTextSizes texts = AboutTextsAtDesign(a);
  return {6 + texts.label5.cx + 6, 91 + texts.label9.cy + 4};
}

int TextWidthIn(TControl& c, const std::string& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, c.Font().Handle());
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

RECT Bounds(TControl& c) { return {c.Left(), c.Top(), c.Left() + c.Width(), c.Top() + c.Height()}; }

bool Overlap(const RECT& a, const RECT& b) {
  RECT common;
  return IntersectRect(&common, &a, &b) != 0;
}

// The About box's links lie clear of the text around them: "donating" in the gap of Label5
// (between the words before and after it), "freeware" between Label9 and Label11; every text
// inside the client area.
void ExpectAboutTextsClear(TFormAbout& a) {
  const std::string text5 = a.Label5.Caption();
  const size_t gapAt = text5.find("  ");
  const size_t after = text5.find_first_not_of(' ', gapAt);
  ASSERT_NE(after, std::string::npos);
  const RECT l5 = Bounds(a.Label5);
  const RECT before = {l5.left, l5.top, l5.left + TextWidthIn(a.Label5, text5.substr(0, gapAt)),
                       l5.bottom};
  const RECT rest = {l5.left + TextWidthIn(a.Label5, text5.substr(0, after)), l5.top, l5.right,
                     l5.bottom};
  // Not even touching: "bydonating" reads as one word.
  EXPECT_LT(before.right, a.Label8.Left()) << "\"donating\" against \"by\"";
  EXPECT_LT(a.Label8.Left() + a.Label8.Width(), rest.left) << "\"donating\" against \"a few\"";
  EXPECT_FALSE(Overlap(Bounds(a.Label10), Bounds(a.Label9))) << "\"freeware\" over \"<\"";
  EXPECT_FALSE(Overlap(Bounds(a.Label10), Bounds(a.Label11))) << "\"freeware\" over \">\"";
  for (TLabel* l : {&a.Label3, &a.Label4, &a.Label5, &a.Label7, &a.Label8, &a.Label9, &a.Label10,
                    &a.Label11}) {
    SCOPED_TRACE(l->Caption());
    EXPECT_LE(l->Left() + l->Width(), a.ClientWidth());
    EXPECT_LE(l->Top() + l->Height(), a.ClientHeight());
  }
}

// The welcome texts fit their box: one below the other, within its width and height, so that
// it shows no scroll bar.
void ExpectWelcomeTextFits(TForm1& f) {
  const RECT greeting = Bounds(f.Label8), donate = Bounds(f.Label9);
  EXPECT_LE(greeting.bottom, donate.top);
  EXPECT_LE(donate.bottom, f.ScrollBox1.ClientHeight());
  EXPECT_LE(donate.right, f.ScrollBox1.ClientWidth());
  EXPECT_LE(greeting.right, f.ScrollBox1.ClientWidth());
  SCROLLINFO si = {sizeof si, SIF_ALL};
  GetScrollInfo(f.ScrollBox1.Handle(), SB_VERT, &si);
  EXPECT_LE(si.nMax - si.nMin + 1, static_cast<int>(si.nPage)) << "no scrolling needed";
  // The unit beside the custom-size field, for its widest texts.
  for (const char* unit : {"Mb", "Gb", "Kb"}) {
    EXPECT_LE(TextWidthIn(f.Label7, unit), f.Label7.Width()) << unit;
  }
}

// Every control of the preferences panel has its whole frame: inside the panel, below the
// caption band, clear of the others (the recovery bar lies inside its box), and the recovery
// box tall enough for its digit in its font.
void ExpectPreferencesWhole(TForm1& f) {
  const RECT caption = Bounds(f.Label1_option_caption);
  const std::vector<std::pair<const char*, TControl*>> controls = {
      {"CheckBox_savepath", &f.CheckBox_savepath},   {"CheckBox_sizeused", &f.CheckBox_sizeused},
      {"CheckBox_dosbatch", &f.CheckBox_dosbatch},   {"CheckBox_checksum", &f.CheckBox_checksum},
      {"Label_recovery", &f.Label_recovery},         {"Edit_recovery", &f.Edit_recovery},
      {"Button_option_ok", &f.Button_option_ok},     {"Button_option_cancel", &f.Button_option_cancel}};
  for (size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(controls[i].first);
    const RECT r = Bounds(*controls[i].second);
    EXPECT_GE(r.top, caption.bottom) << "below the caption band";
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, f.Panel_option.ClientWidth());
    EXPECT_LE(r.bottom, f.Panel_option.ClientHeight());
    for (size_t j = i + 1; j < controls.size(); ++j)
      EXPECT_FALSE(Overlap(r, Bounds(*controls[j].second)))
          << "over " << controls[j].first << ": " << r.left << "," << r.top << "-" << r.right
          << "," << r.bottom << " and " << controls[j].second->Left() << ","
          << controls[j].second->Top();
  }
  RECT box = Bounds(f.Edit_recovery), bar = Bounds(f.ScrollBar_recovery), inside;
  EXPECT_TRUE(IntersectRect(&inside, &box, &bar) && EqualRect(&inside, &bar)) << "bar in its box";
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, f.Edit_recovery.Font().Handle());
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  EXPECT_GE(f.Edit_recovery.Height(), tm.tmHeight + 2) << "the digit whole inside the border";
}

class DpiTest : public ::testing::Test {
 public:
  void SetUp() override {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    ini_ = std::string(base) + "vk_dpi_" + std::to_string(GetCurrentProcessId()) + ".ini";
    WritePrivateProfileStringA("Preferences", "Donated", "1", ini_.c_str());
  }
  void TearDown() override {
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_.c_str());
    DeleteFileA(ini_.c_str());
  }
  std::string ini_;
  TDialogRecorder rec_;
};

// At the resolution the program started with.
TEST_F(DpiTest, LayoutAtTheDisplaysResolution) {
  const int dpi = ScreenDpi();
  if (const char* expected = std::getenv(kExpectedDpiVariable)) {
    ASSERT_EQ(dpi, std::atoi(expected)) << "the resolution set for this run";
  }
  TForm1 form(ini_);
  form.Show();
  testcommon::PumpMessages();
  EXPECT_NEAR(form.ClientWidth(), Scale(395, dpi), dpi == kDesignDpi ? 0 : 1);
  EXPECT_NEAR(form.ClientHeight(), Scale(164, dpi), dpi == kDesignDpi ? 0 : 1);
  ExpectFigures(MainWindowFigures(form), dpi);
  ExpectPanels(form, dpi);
  {
    SCOPED_TRACE("welcome text");
    ExpectWelcomeTextFits(form);
  }
  {
    SCOPED_TRACE("preferences panel");
    ExpectPreferencesWhole(form);
  }

  // The chrome's close and minimise glyphs grow with their buttons.
  EXPECT_EQ(form.SpeedButton1.Font().Height(), Scale(StripGlyphs().height, dpi));
  EXPECT_EQ(form.SpeedButton2.Font().Height(), Scale(StripGlyphs().height, dpi));

  TFormAbout about(&form);
  {
    SCOPED_TRACE("About box");
    ExpectAboutTextsClear(about);
  }
  {
    // Its close glyph: 11 pixels square at 96 DPI, scaled, at the right end of the title bar,
    // and answered there as the close box.
    SCOPED_TRACE("About box's close glyph");
    const RECT glyph = about.CloseGlyphRect();
    EXPECT_EQ(glyph.right - glyph.left, Scale(11, dpi));
    EXPECT_EQ(glyph.bottom - glyph.top, Scale(11, dpi));
    RECT window;
    GetWindowRect(about.Handle(), &window);
    POINT client = {0, 0};
    ClientToScreen(about.Handle(), &client);
    EXPECT_GE(glyph.top, 0);
    EXPECT_LE(glyph.bottom, client.y - window.top) << "within the title bar";
    EXPECT_LE(glyph.right, window.right - window.left);
    EXPECT_GE(glyph.right, window.right - window.left - Scale(6, dpi)) << "at its right end";
    if (dpi != kDesignDpi) {
      const LPARAM middle = MAKELPARAM(window.left + (glyph.left + glyph.right) / 2,
                                       window.top + (glyph.top + glyph.bottom) / 2);
      EXPECT_EQ(SendMessageA(about.Handle(), WM_NCHITTEST, 0, middle), HTCLOSE);
      // Pressed there, it closes the box when released there, not when released elsewhere.
      for (const bool releasedOnIt : {false, true}) {
        SCOPED_TRACE(releasedOnIt ? "released on it" : "released beside it");
        about.Show();
        testcommon::PumpMessages();
        SetCursorPos(releasedOnIt ? GET_X_LPARAM(middle) : window.left - 20, GET_Y_LPARAM(middle));
        PostMessageA(about.Handle(), WM_LBUTTONUP, 0, 0);
        SendMessageA(about.Handle(), WM_NCLBUTTONDOWN, HTCLOSE, middle);
        testcommon::PumpMessages();
        EXPECT_EQ(about.Visible(), !releasedOnIt);
      }
    }
  }
  // The design layout, exactly at 96 DPI; elsewhere the texts scaled and the links (Label8,
  // Label10, Label11) and the client size following the measured texts.
  std::vector<Figure> figures = AboutBoxFigures(about);
  if (dpi != kDesignDpi) {
    figures.erase(std::remove_if(figures.begin(), figures.end(),
                                 [&about](const Figure& f) {
                                   return f.control == &about.Label8 ||
                                          f.control == &about.Label10 ||
                                          f.control == &about.Label11;
                                 }),
                  figures.end());
  }
  ExpectFigures(figures, dpi);
  if (dpi == kDesignDpi) {
    const SIZE design = AboutClientAtDesign(about);
    EXPECT_EQ(about.ClientWidth(), design.cx);
    EXPECT_EQ(about.ClientHeight(), design.cy);
  }
}

// A window moved to a monitor of another resolution is told so and lays itself out again; back
// at 96 DPI every figure is exact again.
TEST_F(DpiTest, WindowMovedToAnotherResolutionRescales) {
  if (ScreenDpi() != kDesignDpi) GTEST_SKIP() << "run at 96 DPI";
  TForm1 form(ini_);
  form.Show();
  testcommon::PumpMessages();
  for (int dpi : {144, 192, 96}) {
    SCOPED_TRACE(dpi);
    RECT suggested = {300, 200, 300 + Scale(395, dpi), 200 + Scale(164, dpi)};
    SendMessageA(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(form.Left(), 300);
    EXPECT_EQ(form.Top(), 200);
    EXPECT_NEAR(form.ClientWidth(), Scale(395, dpi), dpi == kDesignDpi ? 0 : 1);
    EXPECT_NEAR(form.ClientHeight(), Scale(164, dpi), dpi == kDesignDpi ? 0 : 1);
    ExpectFigures(MainWindowFigures(form), dpi);
    ExpectPanels(form, dpi);
  }
}

using testcommon::LogPixelsSetting;

TEST_F(DpiTest, AtOneAndAHalfAndTwiceTheResolution) {
  if (std::getenv(kExpectedDpiVariable)) GTEST_SKIP() << "a run at a set resolution";
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string output = ini_ + ".out.txt";
  LogPixelsSetting setting;
  for (int dpi : {120, 144, 192}) {
    SCOPED_TRACE(dpi);
    setting.Set(static_cast<DWORD>(dpi));
    SetEnvironmentVariableA(kExpectedDpiVariable, std::to_string(dpi).c_str());
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = out;
    std::string line =
        std::string("\"") + self + "\" --gtest_filter=DpiTest.LayoutAtTheDisplaysResolution";
    PROCESS_INFORMATION child = {};
    ASSERT_TRUE(CreateProcessA(self, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &child));
    CloseHandle(out);
    CloseHandle(child.hThread);
    const bool ended = WaitForSingleObject(child.hProcess, 90000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(child.hProcess, 99);
    DWORD code = 99;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    SetEnvironmentVariableA(kExpectedDpiVariable, nullptr);
    std::ifstream f(output);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    f.close();
    DeleteFileA(output.c_str());
    EXPECT_TRUE(ended);
    EXPECT_EQ(code, 0u) << text;
    EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
  }
}

}  // namespace
