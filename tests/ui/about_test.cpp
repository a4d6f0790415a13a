// The About box under Wine: caption, size from its labels, place, clicks that close it, links
// through the dialog seam, and the pictures. Built twice: about_test carries version 1.0.2.8,
// about_test_noversion carries no version information (ABOUT_TEST_HAS_VERSION).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "splitter/forms/Dialogs.h"
#include "splitter/resources/resource.h"
#include "splitter/ui/Chrome.h"
#include "splitter/ui/FormAbout.h"
#include "splitter/ui/Links.h"
#include "tests/common/keyboard_input.h"
#include "tests/common/dialog_recorder.h"
#include "tests/ui/about_text.h"

namespace {

int CALLBACK NoteFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// Whether the system has a font of that name. (Enumerated rather than realised: Wine keeps a
// realised font for later requests of the same description, even after a font is added.)
bool HasFont(const char* name) {
  LOGFONTA lf = {};
  lf.lfCharSet = DEFAULT_CHARSET;
  std::strcpy(lf.lfFaceName, name);
  bool found = false;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExA(dc, &lf, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

// The program's setting: the application, and a main window for the About box to block (the
// first form made is the main form). Wine 8 as packaged here does not load its own fonts from
// its data folder, so a fresh prefix lacks "MS Sans Serif" and puts Liberation Sans in its
// place; the box's size depends on that font, so Wine's copy is loaded for this process (on
// Windows the font is always there).
class AboutEnvironment : public ::testing::Environment {
 public:
  static TForm* main;
  static bool fontLoaded;

  void SetUp() override {
    Application.Initialize();
    main = new TForm();
    main->SetBorderStyle(bsNone);
    main->SetBounds(224, 87, 395, 164);
    main->Show();
    if (!HasFont("MS Sans Serif")) {
      AddFontResourceExA("Z:\\usr\\share\\wine\\fonts\\sserife.fon", FR_PRIVATE, nullptr);
      fontLoaded = true;
    }
  }
  void TearDown() override {
    delete main;
    main = nullptr;
  }
};
TForm* AboutEnvironment::main = nullptr;
bool AboutEnvironment::fontLoaded = false;
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new AboutEnvironment);

std::string WindowText(HWND wnd) {
  char text[256] = {};
  GetWindowTextA(wnd, text, sizeof(text));
  return text;
}

#if ABOUT_TEST_HAS_VERSION

void Pump(int rounds = 5) {
  MSG msg;
  for (int i = 0; i < rounds; ++i) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(20);
  }
}

// Runs `step` inside the box's modal loop (from a timer), then closes the box if the step left
// it open. Returns whether the step left it open.
bool WhileShown(TFormAbout& box, const std::function<void()>& step) {
  static std::function<void()> pending;
  bool leftOpen = false;
  pending = [&] {
    Pump();
    step();
    Pump();
    leftOpen = box.ModalResult() == mrNone;
    if (leftOpen) box.Close();
  };
  SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) CALLBACK {
    KillTimer(nullptr, id);
    pending();
  });
  box.ShowAt(AboutEnvironment::main->Left(), AboutEnvironment::main->Top());
  return leftOpen;
}

void MouseInput(DWORD flags, POINT at) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  in.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  SendInput(1, &in, sizeof(in));
}

// A left click of the user at a point of the box's client area: the system decides which
// window gets it.
void ClickAt(TFormAbout& box, POINT client) {
  POINT screen = box.ClientToScreen(client);
  MouseInput(0, screen);
  MouseInput(MOUSEEVENTF_LEFTDOWN, screen);
  MouseInput(MOUSEEVENTF_LEFTUP, screen);
  Pump();
}

POINT CentreOf(TControl& c) { return {c.Left() + c.Width() / 2, c.Top() + c.Height() / 2}; }

// A point of the box's client area that no control covers.
POINT BareSurface(TFormAbout& box) {
  for (int y = 2; y < box.ClientHeight(); y += 3) {
    for (int x = box.ClientWidth() - 3; x > 0; x -= 3) {
      HWND hit = ChildWindowFromPointEx(box.Handle(), {x, y}, CWP_SKIPINVISIBLE);
      if (hit == box.Handle()) return {x, y};
    }
  }
  ADD_FAILURE() << "no bare surface on the About box";
  return {0, 0};
}

TEST(AboutBox, CaptionIsTheTitleAndTheUntrimmedVersionText) {
  TFormAbout box;
  EXPECT_EQ(WindowText(box.Handle()), "about_test   (v1.0.2.8)");
}

TEST(AboutBox, ToolWindowWithACloseBoxOnly) {
  TFormAbout box;
  LONG style = GetWindowLongA(box.Handle(), GWL_STYLE);
  LONG exStyle = GetWindowLongA(box.Handle(), GWL_EXSTYLE);
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_FALSE(IsWindowVisible(box.Handle())) << "created hidden";
}

TEST(AboutBox, ClientSizeFollowsItsLabels) {
  TFormAbout box;
  RECT client;
  GetClientRect(box.Handle(), &client);
  // Width: Label5's right end + 6; height: Label9's bottom + 4.
  EXPECT_EQ(client.right, box.Label5.Left() + box.Label5.Width() + 6);
  EXPECT_EQ(client.bottom, box.Label9.Top() + box.Label9.Height() + 4);

  // The labels fit their texts in "MS Sans Serif" of height -11.
  const AboutTextSizes texts = AboutTextsAtDesign(box);
  EXPECT_EQ(box.Label5.Width(), texts.label5.cx);
  EXPECT_EQ(box.Label9.Height(), texts.label9.cy);

  RecordProperty("client", std::to_string(client.right) + "x" + std::to_string(client.bottom));
  RecordProperty("wine_font_loaded", AboutEnvironment::fontLoaded ? "yes" : "no");
  if (!HasFont("MS Sans Serif")) GTEST_SKIP() << "no real MS Sans Serif here: the size differs";
  EXPECT_EQ(client.right, 217);
  EXPECT_EQ(client.bottom, 108);
}

TEST(AboutBox, ShownModallyBesideTheMainWindow) {
  TFormAbout box;
  RECT shownAt = {};
  bool mainBlocked = false;
  WhileShown(box, [&] {
    GetWindowRect(box.Handle(), &shownAt);
    mainBlocked = !IsWindowEnabled(AboutEnvironment::main->Handle());
  });
  EXPECT_EQ(shownAt.left, 224 + 100);
  EXPECT_EQ(shownAt.top, 87 + 80);
  EXPECT_TRUE(mainBlocked);
  EXPECT_TRUE(IsWindowEnabled(AboutEnvironment::main->Handle()));
  EXPECT_FALSE(IsWindowVisible(box.Handle()));
}

// Real key presses go to the active window, which the modal box is.
TEST(AboutBox, EscapeClosesItOtherKeysDoNot) {
  const struct {
    WORD key;
    bool closes;
  } cases[] = {{VK_ESCAPE, true}, {VK_SPACE, false}, {'A', false}};
  TFormAbout box;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    bool leftOpen = WhileShown(box, [&] {
      SetForegroundWindow(box.Handle());
      INPUT in[2] = {};
      in[0].type = in[1].type = INPUT_KEYBOARD;
      in[0].ki.wVk = in[1].ki.wVk = c.key;
      in[1].ki.dwFlags = KEYEVENTF_KEYUP;
      SendInput(2, in, sizeof(INPUT));
    });
    EXPECT_EQ(leftOpen, !c.closes);
  }
}

// Tab moves through the three links (and round), Shift+Tab back; Enter or Space opens the
// focused one; Escape closes the box also while a link has the focus.
TEST(AboutBox, TabMovesThroughTheLinksWhichEnterOrSpaceOpen) {
  TFormAbout box;
  TDialogRecorder rec;
  std::vector<HWND> forward, backward;
  bool escapeClosed = false;
  WhileShown(box, [&] {
    auto key = [&](WORD k, bool shift = false) {
      keyinput::Press(box.Handle(), k, shift, [] { Pump(); });
    };
    for (int i = 0; i < 4; ++i) {
      key(VK_TAB);
      forward.push_back(GetFocus());
    }
    for (int i = 0; i < 3; ++i) {
      key(VK_TAB, true);
      backward.push_back(GetFocus());
    }
    key(VK_RETURN);  // on the mail link
    key(VK_TAB);
    key(VK_SPACE);  // on the donation link
    key(VK_ESCAPE);
    escapeClosed = box.ModalResult() != mrNone;
  });
  const std::vector<HWND> links = {box.Label7.Handle(), box.Label8.Handle(), box.Label10.Handle()};
  EXPECT_EQ(forward, (std::vector<HWND>{links[0], links[1], links[2], links[0]}));
  EXPECT_EQ(backward, (std::vector<HWND>{links[2], links[1], links[0]}));
  EXPECT_EQ(rec.Texts(TDialogRecorder::kShellOpen),
            (std::vector<std::string>{links::MailLink(), links::kDonatePage}));
  EXPECT_TRUE(escapeClosed);
}

// Real clicks: the system finds the window under the pointer, so a link lying over the gap of a
// plain text must be the one that gets it.
TEST(AboutBox, ClickOnTheSurfaceOrAPlainTextClosesItAndLinksOpen) {
  struct Case {
    const char* what;
    std::function<POINT(TFormAbout&)> where;
    bool closes;
    std::string opens;  // the shell's target, or empty
  };
  const Case cases[] = {
      {"bare surface", BareSurface, true, ""},
      {"picture", [](TFormAbout& b) { return CentreOf(b.Image1); }, true, ""},
      {"author", [](TFormAbout& b) { return CentreOf(b.Label3); }, true, ""},
      {"mail line", [](TFormAbout& b) { return CentreOf(b.Label4); }, true, ""},
      {"help line, left of its gap",
       [](TFormAbout& b) {
         return POINT{b.Label5.Left() + 10, CentreOf(b.Label5).y};
       },
       true, ""},
      {"other freeware line", [](TFormAbout& b) { return CentreOf(b.Label9); }, false, ""},
      {"mail link", [](TFormAbout& b) { return CentreOf(b.Label7); }, false, links::MailLink()},
      {"donation link in the gap", [](TFormAbout& b) { return CentreOf(b.Label8); }, false,
       links::kDonatePage},
      {"other programs link", [](TFormAbout& b) { return CentreOf(b.Label10); }, false,
       links::kOtherProgramsPage},
  };
  TFormAbout box;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDialogRecorder recorder;
    bool leftOpen = WhileShown(box, [&] { ClickAt(box, c.where(box)); });
    EXPECT_EQ(leftOpen, !c.closes);
    std::vector<std::string> opened = recorder.Texts(TDialogRecorder::kShellOpen);
    if (c.opens.empty()) {
      EXPECT_TRUE(opened.empty());
    } else {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0], c.opens);
    }
    EXPECT_TRUE(recorder.Texts(TDialogRecorder::kMessage).empty());
  }
}

TEST(AboutBox, MailLinkCarriesTheSubjectWithoutRawSpaces) {
  const std::string link = links::MailLink();
  EXPECT_EQ(link.rfind(std::string("mailto:") + links::kAuthorMail + "?subject=", 0), 0u);
  EXPECT_EQ(link.find(' '), std::string::npos);
  EXPECT_NE(link.find("subject=from%20'Tessaly'%20freeware..."), std::string::npos);
}

TEST(AboutBox, LinkTheShellCannotOpenIsToldInAPlainMessage) {
  struct Case {
    const char* what;
    TLabel TFormAbout::*link;
    const char* named;  // what the message names
  };
  const Case cases[] = {
      {"mail", &TFormAbout::Label7, links::kAuthorMail},
      {"donation page", &TFormAbout::Label8, links::kDonatePage},
      {"other programs page", &TFormAbout::Label10, links::kOtherProgramsPage},
  };
  TFormAbout box;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDialogRecorder recorder;
    recorder.shellResult = false;
    bool leftOpen = WhileShown(box, [&] { ClickAt(box, CentreOf(box.*c.link)); });
    EXPECT_TRUE(leftOpen);
    ASSERT_EQ(recorder.Texts(TDialogRecorder::kShellOpen).size(), 1u);
    std::vector<std::string> messages = recorder.Texts(TDialogRecorder::kMessage);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::string("Could not open ") + c.named + " !!");
  }
}

// The pictures: 32-bit with alpha, blended onto the window colour when loaded.
TEST(Pictures, LoadedBlendedOntoTheBackground) {
  struct Case {
    int id;
    int width, height;
  };
  for (const Case& c : {Case{IDB_ABOUT, 73, 57}, Case{IDB_WELCOME, 71, 57}}) {
    SCOPED_TRACE(c.id);
    HBITMAP onRed = LoadPicture(GetModuleHandleA(nullptr), c.id, RGB(200, 0, 0));
    HBITMAP onGreen = LoadPicture(GetModuleHandleA(nullptr), c.id, RGB(0, 200, 0));
    ASSERT_NE(onRed, nullptr);
    ASSERT_NE(onGreen, nullptr);
    BITMAP bm = {};
    GetObjectA(onRed, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, c.width);
    EXPECT_EQ(bm.bmHeight, c.height);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, onRed);
    COLORREF cornerRed = GetPixel(dc, 0, 0);
    COLORREF middleRed = GetPixel(dc, c.width / 4, c.height / 2);
    SelectObject(dc, onGreen);
    COLORREF cornerGreen = GetPixel(dc, 0, 0);
    COLORREF middleGreen = GetPixel(dc, c.width / 4, c.height / 2);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(onRed);
    DeleteObject(onGreen);
    // The corner is clear: it shows the background. The drawing is opaque: it does not.
    EXPECT_EQ(cornerRed, RGB(200, 0, 0));
    EXPECT_EQ(cornerGreen, RGB(0, 200, 0));
    EXPECT_EQ(middleRed, middleGreen);
  }
  EXPECT_EQ(LoadPicture(GetModuleHandleA(nullptr), 999, RGB(0, 0, 0)), nullptr);
}

TEST(Pictures, TheAboutBoxShowsItsPictureStretched) {
  TFormAbout box;
  EXPECT_FALSE(box.Image1.Picture().Empty());
  EXPECT_TRUE(box.Image1.Stretch());
  EXPECT_EQ(box.Image1.Width(), 73);
  EXPECT_EQ(box.Image1.Height(), 57);
}

// The icon group holds an image for every size Windows asks for at 100, 150 and 200 % (16, 24,
// 32, 40, 48, 64 and 256 pixels; a missing size would be scaled from another by LoadImage, so
// the group's own directory is read).
TEST(Pictures, ProgramIconInTheSizesWindowsAsksFor) {
  HMODULE self = GetModuleHandleA(nullptr);
  HRSRC group = FindResourceA(self, MAKEINTRESOURCEA(IDI_VELKAN), MAKEINTRESOURCEA(14));
  ASSERT_NE(group, nullptr);
  const BYTE* dir = static_cast<const BYTE*>(LockResource(LoadResource(self, group)));
  ASSERT_NE(dir, nullptr);
  WORD count = *reinterpret_cast<const WORD*>(dir + 4);
  std::vector<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* entry = dir + 6 + 14 * i;  // width, height, colours, reserved, planes, ...
    sizes.push_back(entry[0] ? entry[0] : 256);
    EXPECT_EQ(entry[0], entry[1]);
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 40, 48, 64, 256}));
  for (int size : sizes) {
    HICON icon = static_cast<HICON>(
        LoadImageA(self, MAKEINTRESOURCEA(IDI_VELKAN), IMAGE_ICON, size, size, 0));
    EXPECT_NE(icon, nullptr) << size;
    if (!icon) continue;
    ICONINFO info = {};
    EXPECT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm = {};
    GetObjectA(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, size) << "decoded at its own size (the large one is stored as PNG)";
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

#else  // a program file without version information

TEST(AboutBoxWithoutVersion, CaptionIsTheTitleAlone) {
  TFormAbout box;
  EXPECT_EQ(WindowText(box.Handle()), "about_test_noversion");
}

#endif

}  // namespace
