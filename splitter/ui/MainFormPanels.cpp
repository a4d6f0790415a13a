// TForm1's sliding panels: custom size, preferences and the welcome note. A panel is parked
// beyond the window's right edge and shown by moving it to its place; the custom-size and
// preferences panels can be dragged about the window by their caption strips.
#include <algorithm>
#include <initializer_list>

#include "splitter/forms/Dialogs.h"
#include "splitter/resources/resource.h"
#include "splitter/ui/Chrome.h"
#include "splitter/ui/Links.h"
#include "splitter/ui/MainForm.h"
#include "splitter/ui/MainFormRules.h"

namespace {

const char kWelcomeText[] = "Thank you for using this freeware file splitter !";
const char kDonateText[] =
    "If you want to help with development costs or "
    "express your appreciation for using this "
    "free software, then press on the left button  and "
    "donate a few $$ - as few as you wish...";
const char kDonatedConfirm[] =
    "    Have you really ?   :)         Thank you !\r"
    "    You are truly helping keep this freeware free !";

void SetCaptionLabel(TLabel& label, const std::string& caption, int width, int height) {
  label.SetAutoSize(false);
  label.SetTransparent(false);
  label.SetParentColor(false);
  label.SetColor(clActiveCaption);
  label.Font().SetColor(clWhite);
  label.Font().SetStyle(fsBold);
  label.Font().SetHeight(-11);
  label.SetCaption(caption);
  label.SetBounds(3, 3, width, height);
}

}  // namespace

void TForm1::BuildPanels() {
  for (TPanel* p : {&Panel_size, &Panel_option, &Panel_first}) p->SetCaption("");

  // Custom size.
  SetCaptionLabel(Label_size_caption, " Custom size ...", 268, 17);
  Label_size_caption.OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
    PanelCaptionMouseMove(s, sh, x, y);
  };
  Edit_customsize.SetFlat(true);
  Edit_customsize.SetLowerCase(true);
  Edit_customsize.OnKeyPress = [this](TObject* s, wchar_t& k) { Edit_customsizeKeyPress(s, k); };
  Label7.SetAutoSize(false);
  // Up to the unit arrows: 13 pixels clip "Mb" and "Gb".
  Label7.SetBounds(108, 32, 17, 13);
  Label7.SetCaption("Kb");
  ScrollBar3.SetParams(2, 1, 4);
  ScrollBar3.SetSmallChange(1);
  ScrollBar3.SetLargeChange(1);
  ScrollBar3.OnChange = [this](TObject* s) { ScrollBar3Change(s); };
  ScrollBar3.OnEnter = [this](TObject* s) { ScrollBar3Enter(s); };
  for (TControl* c : std::initializer_list<TControl*>{&Button_size_ok, &Button_size_cancel,
                                                      &Button_option_ok, &Button_option_cancel,
                                                      &Label10, &SpeedButton4, &SpeedButton3})
    c->SetTabStop(true);  // reached by Tab, pressed by Enter or Space
  Button_size_ok.OnClick = [this](TObject* s) { Button_sizeClick(s); };
  Button_size_cancel.OnClick = [this](TObject* s) { Button_sizeClick(s); };

  // Preferences.
  SetCaptionLabel(Label1_option_caption, " Preferences ...", 260, 17);
  Label1_option_caption.OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
    PanelCaptionMouseMove(s, sh, x, y);
  };
  CheckBox_savepath.SetFlat(true);
  CheckBox_sizeused.SetFlat(true);
  CheckBox_savepath.SetHint("Remembers the last 'save split parts to...' path folder used ");
  CheckBox_sizeused.SetHint("Remembers the last 'max.size part'  used ");
  CheckBox_dosbatch.SetHint("Use older DOS 'batch file' method to re-assemble parts... ");
  CheckBox_checksum.SetHint("Writes beside the parts a list of their CRC-32 values that any SFV tool checks ");
  for (TCheckBox* c : {&CheckBox_savepath, &CheckBox_sizeused, &CheckBox_dosbatch, &CheckBox_checksum})
    c->SetShowHint(true);
  // The count of files the split writes follows the method (a batch split writes no recovery
  // part) and the number of recovery parts.
  CheckBox_dosbatch.OnClick = [this](TObject*) { ShowSizes(); };
  Edit_recovery.SetFlat(true);
  Edit_recovery.SetEnabled(false);
  Edit_recovery.SetText("0");
  ScrollBar_recovery.SetParams(ScrollBar_recovery.Max(), 0, ini::kMaxRecoveryParts);
  ScrollBar_recovery.BringToFront();  // inside its box, as the unit's bar
  const char* recoveryHint =
      "Recovery parts written beside the parts: the joiner package rebuilds up to as many lost or "
      "damaged parts from them ";
  for (TControl* c : std::initializer_list<TControl*>{&Label_recovery, &Edit_recovery,
                                                      &ScrollBar_recovery}) {
    c->SetHint(recoveryHint);
    c->SetShowHint(true);
  }
  ScrollBar_recovery.OnChange = [this](TObject*) {
    Edit_recovery.SetText(std::to_string(RecoveryPreference()));
    ShowSizes();
  };
  Button_option_ok.OnClick = [this](TObject* s) { Button_optionClick(s); };
  Button_option_cancel.OnClick = [this](TObject* s) { Button_optionClick(s); };

  // Welcome.
  SetCaptionLabel(Label_first_caption, " Welcome !", 318, 14);
  Image2.SetStretch(true);
  if (HBITMAP picture = LoadPicture(GetModuleHandleW(nullptr), IDB_WELCOME, ColorToRGB(clBtnFace)))
    Image2.Picture().Assign(picture);
  Label10.SetAutoSize(false);
  Label10.SetBounds(8, 76, 71, 38);
  Label10.SetCaption("I've already donated, so don't show again");
  Label10.SetAlignment(taCenter);
  Label10.SetWordWrap(true);
  Label10.SetTransparent(true);
  Label10.Font().SetName("Arial");
  Label10.Font().SetHeight(-9);
  Label10.Font().SetColor(clBlue);
  Label10.Font().SetStyle(fsUnderline);
  Label10.SetCursor(crHandPoint);
  Label10.SetHint("click here to disable...");
  Label10.SetShowHint(true);
  Label10.OnClick = [this](TObject* s) { Label10Click(s); };
  ScrollBox1.SetBorderStyle(bsNone);
  // Word-wrapped labels keep their width and grow to their text; the scroll box scrolls them
  // when the text is taller than it.
  Label8.SetWordWrap(true);
  Label8.SetBounds(1, 0, 208, 40);
  Label8.SetCaption(kWelcomeText);
  Label9.SetWordWrap(true);
  Label9.SetBounds(1, 44, 208, 53);
  Label9.SetCaption(kDonateText);
  ScrollBox1.UpdateScrollRange();
  SpeedButton4.Font().SetStyle(fsBold);
  SpeedButton4.OnClick = [this](TObject* s) { SpeedButton4Click(s); };
  SpeedButton3.OnClick = [this](TObject* s) { SpeedButton3Click(s); };
}

bool TForm1::PanelShown(const TPanel& panel) const { return panel.Left() < Width(); }

void TForm1::ParkPanel(TPanel& panel) {
  HWND focus = GetFocus();
  // The focus leaves with the panel, or was lost (a control that had it was disabled).
  const bool hadFocus =
      IsChild(panel.Handle(), focus) != 0 || !focus || !IsWindowEnabled(focus);
  TControl* returnTo = nullptr;
  for (const OpenPanel& p : openPanels_)
    if (p.panel == &panel) returnTo = p.returnTo;
  const bool wasOpen = PanelShown(panel);
  panel.SetLeft(Width() + S(60));
  openPanels_.erase(std::remove_if(openPanels_.begin(), openPanels_.end(),
                                   [&panel](const OpenPanel& p) { return p.panel == &panel; }),
                    openPanels_.end());
  SetTabScope(openPanels_.empty() ? nullptr : openPanels_.back().panel);
  if (!wasOpen || !hadFocus || !Visible()) return;
  // Back to where the user was, never to Exit unless it had the focus: Enter there would end
  // the program.
  if (returnTo && returnTo->CanTabTo()) {
    returnTo->SetFocus();
  } else if (openPanels_.empty() && Button_OpenFile.CanTabTo()) {
    Button_OpenFile.SetFocus();  // the first step
  } else if (TControl* first = FirstTabStop()) {
    first->SetFocus();
  }
}

void TForm1::ShowPanel(TPanel& panel, int left, TControl* returnTo) {
  EndSummary();
  panel.SetLeft(S(left));
  panel.BringToFront();
  for (const OpenPanel& p : openPanels_)
    if (p.panel == &panel && !returnTo) returnTo = p.returnTo;  // opened again: kept
  openPanels_.erase(std::remove_if(openPanels_.begin(), openPanels_.end(),
                                   [&panel](const OpenPanel& p) { return p.panel == &panel; }),
                    openPanels_.end());
  openPanels_.push_back({&panel, returnTo});
  SetTabScope(&panel);
  // The keyboard's focus goes into the panel (the window, not yet shown at start, sets its own).
  if (Visible() && !IsChild(panel.Handle(), GetFocus())) {
    if (TControl* first = FirstTabStop()) first->SetFocus();
  }
}

void TForm1::FormKeyDown(TObject*, WORD& key, TShiftState) {
  // Enter in the custom-size field applies the size, as its "ok" does; in the file box it takes
  // the typed path, in the part-count box the typed number of parts.
  if (key == VK_RETURN && GetFocus() == Edit_customsize.Handle() && PanelShown(Panel_size)) {
    key = 0;
    Button_sizeClick(&Button_size_ok);
    return;
  }
  if (key == VK_RETURN && GetFocus() == Edit_SourceFile.Handle()) {
    key = 0;
    TakeTypedFile();
    return;
  }
  if (key == VK_RETURN && GetFocus() == Edit_NumParts.Handle()) {
    key = 0;
    PartCountTyped();
    return;
  }
  // Escape while a job runs is its Cancel button (unless a panel is open: it closes first).
  if (key == VK_ESCAPE && JobRunning() && openPanels_.empty()) {
    key = 0;
    CancelJobClick();
    return;
  }
  if (key != VK_ESCAPE || openPanels_.empty()) return;
  // Escape closes the panel on top as its cancel does.
  TPanel* top = openPanels_.back().panel;
  key = 0;
  if (top == &Panel_size)
    Button_sizeClick(&Button_size_cancel);
  else if (top == &Panel_option)
    Button_optionClick(&Button_option_cancel);
  else
    SpeedButton3Click(&SpeedButton3);
}

void TForm1::PanelCaptionMouseMove(TObject* sender, TShiftState shift, int, int y) {
  auto* label = static_cast<TLabel*>(sender);
  if (!(shift & ssLeft) || y > label->Height()) return;
  // The system moves the panel with the mouse inside the window.
  ReleaseCapture();
  SendMessageW(label->Parent()->Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

// ---- Custom size ----

void TForm1::menu2_customClick(TObject*) {
  Label7.SetCaption(Edit_Units.Text());
  ScrollBar3.SetPosition(ScrollBar2.Position());
  Edit_customsize.SetFocus();
  SetBusyList(false);
  // Opened from the fixed-size button's menu: the focus goes back there.
  ShowPanel(Panel_size, kPanelSizeLeft, &Button_Fixed);
  // The text kept from the last opening is selected, so that typing replaces it.
  Edit_customsize.Perform(EM_SETSEL, 0, -1);
}

void TForm1::Edit_customsizeKeyPress(TObject*, wchar_t& key) {
  // The clipboard's keys (Ctrl+A, C, V, X, Z) work as in any box; "ok" checks what was pasted.
  if (key == 1 || key == 3 || key == 22 || key == 24 || key == 26) return;
  // The text the key leaves standing: the selection is replaced.
  DWORD from = 0, to = 0;
  Edit_customsize.Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                          reinterpret_cast<LPARAM>(&to));
  std::string rest = Edit_customsize.Text();
  if (from <= to && to <= rest.size()) rest.erase(from, to - from);
  if (CustomSizeKeyPasses(key, rest, sizeModel_.DecimalSeparator())) return;
  key = 0;
  RefuseKey(Edit_customsize, "Custom size",
            "Type the size per part: digits and one decimal separator.");
}

void TForm1::ScrollBar3Enter(TObject*) { sizeModel_.UnitEntered(ScrollBar2.Position()); }

void TForm1::ScrollBar3Change(TObject*) {
  const bool byKeyboard = ScrollBar3.ChangingByKeyboard();
  ScrollBar2.SetPosition(ScrollBar3.Position());
  Label7.SetCaption(Edit_Units.Text());
  // A keyboard user's focus stays on the bar, for the next key.
  if (!byKeyboard) Edit_customsize.SetFocus();
}

void TForm1::Button_sizeClick(TObject* sender) {
  // Enabled first, so that the control that opened the panel can take the focus back.
  SetBusyList(true);
  ParkPanel(Panel_size);
  if (sender != &Button_size_ok) return;
  // A text that is not a whole number raises the conversion error and changes nothing.
  sizeModel_.CustomSizeAccepted(Edit_customsize.Text());
  ShowSizes();
}

// ---- Preferences ----

void TForm1::Button_PrefsClick(TObject* sender) {
  if (JobRunning()) return;
  // From the context menu the focus goes back to the control that had it.
  TControl* returnTo = sender == &Button_Prefs ? &Button_Prefs : ComponentWithFocus();
  SetBusyList(false);
  ShowPanel(Panel_option, kPanelOptionLeft, returnTo);
}

void TForm1::Button_optionClick(TObject* sender) {
  SetBusyList(true);
  ParkPanel(Panel_option);
  if (sender != &Button_option_ok) return;
  settings_->WriteBool(ini::kPreferences, ini::kSaveLastPath, CheckBox_savepath.Checked());
  settings_->WriteBool(ini::kPreferences, ini::kSaveLastSize, CheckBox_sizeused.Checked());
  settings_->WriteBool(ini::kPreferences, ini::kOldBatchFile, CheckBox_dosbatch.Checked());
  settings_->WriteBool(ini::kPreferences, ini::kChecksumFile, CheckBox_checksum.Checked());
  WriteRecoveryParts(*settings_, RecoveryPreference());
}

// ---- Welcome ----

void TForm1::SpeedButton3Click(TObject*) { ParkPanel(Panel_first); }

void TForm1::SpeedButton4Click(TObject*) {
  ParkPanel(Panel_first);
  if (!ShellOpen(links::kDonatePage))
    ShowMessage(std::string("The donation page could not be opened: ") + links::kDonatePage +
                " !!");
}

void TForm1::Label10Click(TObject*) {
  if (MessageDlg(kDonatedConfirm, mtConfirmation, mbOK | mbCancel) == mrCancel) return;
  settings_->WriteBool(ini::kPreferences, ini::kDonated, true);
  ParkPanel(Panel_first);
}
