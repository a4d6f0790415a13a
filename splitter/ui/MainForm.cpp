// TForm1: controls, creation and close sequences, choosing the file and the save folder, the
// split with its checks, progress and completion. The sliding panels' behaviour is in
// MainFormPanels.cpp, the chrome handlers in MainFormChrome.cpp.
#include "splitter/ui/MainForm.h"

#include <commctrl.h>
#include <commdlg.h>

#include <climits>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <iterator>

#include "splitter/base/Text.h"
#include "splitter/engine/JobMeter.h"
#include "splitter/engine/JoinJob.h"
#include "splitter/engine/Paths.h"
#include "splitter/engine/SplitJob.h"
#include "splitter/forms/Errors.h"
#include "splitter/forms/Messages.h"
#include "splitter/ui/Chrome.h"
#include "splitter/ui/FormAbout.h"
#include "splitter/ui/MainFormRules.h"
#include "splitter/ui/MainFormSystem.h"
#include "splitter/ui/NumberFormat.h"
#include "splitter/ui/Settings.h"
#include "splitter/ui/SplitThread.h"
#include "splitter/ui/Taskbar.h"

namespace {

const char kMsgNoFile[] = "File does not exists !!";
const char kMsgDone[] = "Done !!";

// Common-dialog controls of the open-file dialog when it chooses a folder: the file-name label
// (stc3), relabelled; the file-type label and list, hidden.
const int kDialogNameLabel = 1090;
const int kDialogHiddenControls[] = {1089, 1136};

}  // namespace

TForm1::TForm1(const std::string& settingsPath)
    : TForm(nullptr),
      PopupMenu1(this),
      menu1_open(PopupMenu1.Add("&Open file to split ...")),
      menu1_savepath(PopupMenu1.Add("&Choose path to save parts to ...")),
      menu1_reassemble(PopupMenu1.Add("&Re-assemble parts ...")),
      menu1_separator(PopupMenu1.Add("-")),
      menu1_prefs(PopupMenu1.Add("&Preferences ...")),
      menu1_about(PopupMenu1.Add("&About ...")),
      menu1_exit(PopupMenu1.Add("E&xit")),
      PopupMenu2(this),
      menu2_144Mb(PopupMenu2.Add("1.44 Mb")),
      menu2_650Mb(PopupMenu2.Add("650 Mb")),
      menu2_230Mb(PopupMenu2.Add("230 Mb")),
      menu2_cd(PopupMenu2.Add(kFixedBytes[0].caption)),
      menu2_fat32(PopupMenu2.Add(kFixedBytes[1].caption)),
      menu2_dvd(PopupMenu2.Add(kFixedBytes[2].caption)),
      menu2_dvddl(PopupMenu2.Add(kFixedBytes[3].caption)),
      menu2_bd(PopupMenu2.Add(kFixedBytes[4].caption)),
      menu2_mail(PopupMenu2.Add(kFixedBytes[5].caption)),
      menu2_custom(PopupMenu2.Add("[custom]")),
      Label11(this),
      SpeedButton1(this, "", 4, 5, 14, 13),
      SpeedButton2(this, "", 4, 19, 14, 13),
      Image1(this, 0, 88, 17, 73),
      Label1(this, "File to split ...", 40, 11),
      Edit_SourceFile(this, 40, 24, 297, 19),
      Button_OpenFile(this, "...", 336, 24, 25, 19),
      Label6(this, "Save split parts to different folder ...", 40, 49),
      Edit_SavePath(this, 40, 62, 297, 19),
      Button_SavePath(this, "...", 336, 62, 25, 19),
      Label3(this, "Original size", 40, 90),
      Edit_OldSize(this, 40, 103, 81, 19),
      Edit_Units(this, 128, 103, 41, 19),
      ScrollBar2(this, sbVertical, 151, 104, 17, 17),
      Label2(this, "Max.size / part", 176, 90),
      Edit_SizeFiles(this, 176, 103, 94, 19),
      ScrollBar1(this, sbVertical, 252, 104, 17, 17),
      Button_Fixed(this, "!", 271, 104, 15, 17),
      Label5(this, "Num.of parts", 296, 90),
      Edit_NumParts(this, 296, 103, 65, 19),
      Button_Prefs(this, "prefs..", 48, 134, 41, 17),
      Button_About(this, "?", 96, 134, 15, 17),
      Button_Exit(this, "Exit", 128, 134, 89, 17),
      Button_Velkan(this, "Split file ...", 224, 134, 129, 17),
      ProgressBar1(this, 40, 168, 321, 17),
      Label_progress(this, "", 40, 190),
      Panel_size(this, kClientWidth + 60, 70, 273, 55),
      Label_size_caption(&Panel_size),
      Label4(&Panel_size, "Size :", 8, 32),
      Edit_customsize(&Panel_size, 38, 28, 67, 18),
      Label7(&Panel_size),
      ScrollBar3(&Panel_size, sbVertical, 125, 29, 17, 18),
      Button_size_ok(&Panel_size, "ok", 154, 30, 53, 16),
      Button_size_cancel(&Panel_size, "cancel", 210, 30, 53, 16),
      Panel_option(this, kClientWidth + 60, kPanelOptionTop, 265, 91),
      Label1_option_caption(&Panel_option),
      CheckBox_savepath(&Panel_option, "save last 'save path'", 16, 26, 129, 12),
      CheckBox_sizeused(&Panel_option, "save last 'size' used", 16, 42, 121, 12),
      CheckBox_dosbatch(&Panel_option, "re-assembly by older DOS batch file", 16, 58, 217, 12),
      CheckBox_checksum(&Panel_option, "Write a checksum file (.sfv)", 16, 74, 217, 12),
      // The recovery choice below the caption band, whole at every resolution, and the two
      // buttons under it, clear of the check boxes.
      Label_recovery(&Panel_option, "Recovery parts", 146, 26),
      Edit_recovery(&Panel_option, 224, 23, 33, 16),
      ScrollBar_recovery(&Panel_option, sbVertical, 239, 24, 17, 14),
      Button_option_ok(&Panel_option, "ok", 148, 42, 53, 16),
      Button_option_cancel(&Panel_option, "cancel", 204, 42, 53, 16),
      Panel_first(this, kClientWidth + 60, 10, 324, 146),
      Label_first_caption(&Panel_first),
      Image2(&Panel_first, 8, 16, 71, 57),
      Label10(&Panel_first),
      ScrollBox1(&Panel_first, 88, 20, 229, 97),
      Label8(&ScrollBox1),
      Label9(&ScrollBox1),
      SpeedButton4(&Panel_first, "keep freeware free (donate) !", 8, 123, 209, 16),
      SpeedButton3(&Panel_first, "no, thanks", 224, 123, 93, 16),
      settingsPath_(settingsPath),
      sizeModel_(UserDecimalSeparator()) {
  BuildControls();
  BuildPanels();
  layout_.Record(*this);
  const int dpi = WindowDpi(Handle());
  if (dpi != kDesignDpi) ApplyDpi(dpi);
  CreationSequence();
}

TForm1::~TForm1() {
  // A job still running is stopped (and what it wrote removed) while the window it reports to
  // still exists.
  quiet_ = true;
  if (job_) CancelJob();
  StopJobView();
}

void TForm1::BuildControls() {
  SetBorderStyle(bsNone);
  SetCaption(" Tessaly");
  SetColor(clBtnFace);
  SetLeft(224);
  SetTop(87);
  SetClientSize(kClientWidth, kClientHeight);
  SetKeyPreview(true);
  SetPopupMenu(&PopupMenu1);
  SetAcceptFiles(true);

  OnPaint = [this](TObject* s) { FormPaint(s); };
  OnKeyUp = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyUp(s, k, sh); };
  OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
  OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnDropFiles = [this](TObject* s, const std::vector<std::string>& f) { FormDropFiles(s, f); };
  // The first step has the focus at start, so that Enter opens the file dialog and never ends
  // the program; while the welcome panel covers it, "no, thanks" has it.
  OnShow = [this](TObject*) {
    if (PanelShown(Panel_first))
      SpeedButton3.SetFocus();
    else if (Button_OpenFile.Enabled())
      Button_OpenFile.SetFocus();
  };
  OnMessage = [this](UINT msg, WPARAM w, LPARAM l, LRESULT& result) {
    if (msg == VM_PLACE_DIALOG) {
      result = PlaceDialog(reinterpret_cast<HWND>(l));
      return true;
    }
    if (msg == VM_REFILL_DIALOG_NAME) {
      const HWND dialog = reinterpret_cast<HWND>(l);
      if (IsWindow(dialog))
        for (int id : {1152, 1148})  // the name box: edt1, or the combo box cmb13
          SendMessageW(dialog, CDM_SETCONTROLTEXT, id, reinterpret_cast<LPARAM>(L"Select Directory"));
      result = 0;
      return true;
    }
    if (msg == WM_TIMER && w == kJobTimer) {
      UpdateJobView();
      result = 0;
      return true;
    }
    if (msg == WM_DPICHANGED) {
      // Moved to a monitor of another resolution: laid out again, at the place suggested.
      ApplyDpi(LOWORD(w));
      MoveToSuggestedPlace(Handle(), l);
      result = 0;
      return true;
    }
    return false;
  };

  // Menus.
  menu1_open.OnClick = [this](TObject* s) { Button_OpenFileClick(s); };
  menu1_savepath.OnClick = [this](TObject* s) { Button_SavePathClick(s); };
  menu1_reassemble.OnClick = [this](TObject* s) { menu1_reassembleClick(s); };
  menu1_prefs.OnClick = [this](TObject* s) { Button_PrefsClick(s); };
  menu1_about.OnClick = [this](TObject* s) { Button_AboutClick(s); };
  menu1_exit.OnClick = [this](TObject* s) { Button_ExitClick(s); };
  menu2_144Mb.OnClick = [this](TObject* s) { menu2_144MbClick(s); };
  menu2_650Mb.OnClick = [this](TObject* s) { menu2_650MbClick(s); };
  menu2_230Mb.OnClick = [this](TObject* s) { menu2_230MbClick(s); };
  menu2_custom.OnClick = [this](TObject* s) { menu2_customClick(s); };
  TMenuItem* media[] = {&menu2_cd, &menu2_fat32, &menu2_dvd, &menu2_dvddl, &menu2_bd, &menu2_mail};
  for (size_t i = 0; i < std::size(media); ++i) {
    const int64_t bytes = kFixedBytes[i].bytes;
    media[i]->OnClick = [this, bytes](TObject*) { FixedBytesChosen(bytes); };
  }

  // The caption strip: a drag area along the left edge, the two glyph buttons and the title.
  Label11.SetAutoSize(false);
  Label11.SetParentColor(false);
  Label11.SetColor(clActiveCaption);
  Label11.SetBounds(0, 0, 23, kClientHeight);
  Label11.SetAlign(alLeft);
  Label11.OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    Label11MouseDown(s, b, sh, x, y);
  };
  Image1.OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    // In the window's coordinates, as the strip's test expects.
    Label11MouseDown(s, b, sh, x + Image1.Left(), y + Image1.Top());
  };
  const TStripGlyphs glyphs = StripGlyphs();
  for (TSpeedButton* b : {&SpeedButton1, &SpeedButton2}) {
    b->Font().SetName(glyphs.fontName);
    b->Font().SetCharset(glyphs.charset);
    b->Font().SetHeight(glyphs.height);
    b->Font().SetStyle(glyphs.bold ? TFontStyles(fsBold) : TFontStyles(0));
  }
  SpeedButton1.SetCaption(glyphs.closeCaption);
  SpeedButton2.SetCaption(glyphs.minimiseCaption);
  SpeedButton1.OnClick = [this](TObject* s) { SpeedButton1Click(s); };
  SpeedButton2.OnClick = [this](TObject* s) { SpeedButton2Click(s); };
  SpeedButton1.BringToFront();
  SpeedButton2.BringToFront();
  Image1.BringToFront();

  // The main area.
  for (TEdit* e : {&Edit_SourceFile, &Edit_SavePath, &Edit_OldSize, &Edit_Units, &Edit_SizeFiles,
                   &Edit_NumParts}) {
    e->SetFlat(true);
    e->SetEnabled(false);
  }
  // The file box takes a typed or pasted path (Enter); the part-count box a number of parts.
  Edit_SourceFile.SetEnabled(true);
  Edit_SourceFile.OnEnter = [this](TObject*) {
    // The whole path while it is edited; the shortened one again when the focus leaves.
    Edit_SourceFile.SetText(sourcePath_);
    Edit_SourceFile.Perform(EM_SETSEL, 0, -1);
  };
  Edit_SourceFile.OnExit = [this](TObject*) { Edit_SourceFile.SetText(ShortenPath(sourcePath_)); };
  Edit_NumParts.OnKeyPress = [this](TObject*, wchar_t& key) {
    if (PartCountKeyPasses(key) || key == VK_RETURN || key == VK_ESCAPE) return;
    key = 0;
    RefuseKey(Edit_NumParts, "Number of parts", "Type the number of equal parts, then Enter.");
  };
  Edit_NumParts.OnEnter = [this](TObject*) { Edit_NumParts.Perform(EM_SETSEL, 0, -1); };
  Edit_NumParts.OnExit = [this](TObject*) { ShowSizes(); };  // a number not applied goes
  Edit_SavePath.SetText(kSameFolderText);
  Edit_OldSize.SetText("0");
  Edit_Units.SetText("Kb");
  Edit_SizeFiles.SetText("0");
  Edit_NumParts.SetText("0");

  for (TIeButtn* b : {&Button_OpenFile, &Button_SavePath}) {
    b->Font().SetStyle(fsBold);
    b->Font().SetHeight(-13);
  }
  Button_OpenFile.SetHint(" open file to split ...");
  Button_SavePath.SetHint(" choose path to save ...");
  Button_Fixed.SetHint(" choose fixed size to split ...");

  ScrollBar2.SetParams(2, 1, 4);
  ScrollBar2.SetSmallChange(1);
  ScrollBar2.SetLargeChange(1);
  ScrollBar1.SetParams(0, -256, 256);
  ScrollBar1.SetSmallChange(256);
  ScrollBar1.SetLargeChange(256);
  // The scroll bars lie inside the boxes they belong to.
  ScrollBar2.BringToFront();
  ScrollBar1.BringToFront();

  ProgressBar1.SetMin(0);
  ProgressBar1.SetMax(100);
  // As wide as the bar, below it: one line while a job runs, two for the summary after a split.
  Label_progress.SetAutoSize(false);
  Label_progress.SetWordWrap(true);
  Label_progress.SetBounds(40, 190, 321, 28);

  Button_OpenFile.OnClick = [this](TObject* s) { Button_OpenFileClick(s); };
  Button_SavePath.OnClick = [this](TObject* s) { Button_SavePathClick(s); };
  Button_Velkan.OnClick = [this](TObject* s) { Button_VelkanClick(s); };
  Button_Exit.OnClick = [this](TObject* s) { Button_ExitClick(s); };
  Button_About.OnClick = [this](TObject* s) { Button_AboutClick(s); };
  Button_Prefs.OnClick = [this](TObject* s) { Button_PrefsClick(s); };
  Button_Fixed.OnClick = [this](TObject* s) { Button_FixedClick(s); };
  ScrollBar1.OnChange = [this](TObject* s) { ScrollBar1Change(s); };
  ScrollBar2.OnChange = [this](TObject* s) { ScrollBar2Change(s); };
  ScrollBar2.OnEnter = [this](TObject* s) { ScrollBar2Enter(s); };

  OpenDialog1.Options = ofHideReadOnly | ofEnableSizing;
  OpenDialog1.OnShow = [this](TOpenDialog* d, HWND w) { OpenDialog1Show(d, w); };
  // A folder path typed into the open-file dialog chooser opens that folder and empties the
  // name: the pre-filled name comes back, so that "Select" takes the folder.
  // (The dialog empties the box after telling of the move: the name goes back afterwards.)
  OpenDialog1.OnFolderChange = [this](TOpenDialog*, HWND dialog) {
    if (dialogForSavePath_)
      PostMessageW(Handle(), VM_REFILL_DIALOG_NAME, 0, reinterpret_cast<LPARAM>(dialog));
  };
}

void TForm1::CreationSequence() {
  // 1. Step bar and fixed sizes wait for a file; the choosers show their hints.
  ScrollBar1.SetEnabled(false);
  Button_OpenFile.SetShowHint(true);
  Button_SavePath.SetShowHint(true);
  Button_Fixed.SetShowHint(true);
  Button_Fixed.SetEnabled(false);

  // 2. Custom-size and preferences panels parked.
  ParkPanel(Panel_size);
  ParkPanel(Panel_option);

  // 3, 4. The size model starts in Kb (divisor 1024); the settings file is opened.
  settings_ = std::make_unique<TIniFile>(settingsPath_);

  // 5. The welcome panel, unless this version has been run before or a donation was confirmed.
  ShowPanel(Panel_first, kPanelFirstLeft);
  const std::string stored =
      settings_->ReadString(ini::kPreferences, ini::kVersion, ini::kDefaultVersion);
  const bool donated = settings_->ReadBool(ini::kPreferences, ini::kDonated, false);
  if (!WelcomePanelShown(Trim(VersionText()), stored, donated))
    SpeedButton3Click(&SpeedButton3);

  // 6, 7. The remembered save folder, or the same-folder text.
  CheckBox_savepath.SetChecked(settings_->ReadBool(ini::kPreferences, ini::kSaveLastPath, false));
  if (CheckBox_savepath.Checked()) {
    // A folder edited by hand may lack its final "\": the parts still go inside it.
    saveFolder_ = NormalizeSaveFolder(
        settings_->ReadString(ini::kDirectories, ini::kSavePath, ini::kDefaultSavePath));
    Edit_SavePath.SetText(ShortenPath(saveFolder_));
  }
  if (Edit_SavePath.Text().empty()) Edit_SavePath.SetText(kSameFolderText);

  // 8. The remembered part size and its unit. A stored size that is not a number is ignored.
  CheckBox_sizeused.SetChecked(settings_->ReadBool(ini::kPreferences, ini::kSaveLastSize, false));
  if (CheckBox_sizeused.Checked()) {
    const int unit =
        settings_->ReadInteger(ini::kPreferences, ini::kSaveUnit, ini::kDefaultSaveUnit);
    const std::string size =
        settings_->ReadString(ini::kDirectories, ini::kSaveSize, ini::kDefaultSaveSize);
    sizeModel_.ApplyStored(unit, size);
    ScrollBar2.SetPosition(sizeModel_.UnitPosition());
    ShowSizes();
  }

  // 9. The re-assembly method.
  CheckBox_dosbatch.SetChecked(settings_->ReadBool(ini::kPreferences, ini::kOldBatchFile, false));
  CheckBox_checksum.SetChecked(settings_->ReadBool(ini::kPreferences, ini::kChecksumFile, true));
  SetRecoveryPreference(ReadRecoveryParts(*settings_));

  // 10. The title picture in the strip.
  DrawTitle();
}

// ---------------------------------------------------------------------------------------------
// State helpers

void TForm1::ShowSizes() {
  EndSummary();
  Edit_OldSize.SetText(sizeModel_.OldSizeText());
  Edit_SizeFiles.SetText(sizeModel_.SizeFilesText());
  Edit_Units.SetText(sizeModel_.UnitsText());
  Edit_NumParts.SetText(PartCountText(
      sizeModel_.NumPartsText(),
      RecoveryPartsWritten(RecoveryPreference(), CheckBox_dosbatch.Checked())));
}

int TForm1::RecoveryPreference() const {
  return ScrollBar_recovery.Max() - ScrollBar_recovery.Position();
}

void TForm1::SetRecoveryPreference(int r) {
  ScrollBar_recovery.SetPosition(ScrollBar_recovery.Max() - r);
  Edit_recovery.SetText(std::to_string(RecoveryPreference()));
  ShowSizes();
}

void TForm1::FocusExit() {
  if (Visible() && Button_Exit.Enabled()) Button_Exit.SetFocus();
}

void TForm1::FocusFirstStep() {
  if (!Visible() || !openPanels_.empty()) return;
  if (Button_OpenFile.Enabled())
    Button_OpenFile.SetFocus();
  else if (TControl* first = FirstTabStop())
    first->SetFocus();
}

void TForm1::RefuseKey(TEdit& edit, const char* title, const char* text) {
  const std::wstring wideTitle = Widen(title), wideText = Widen(text);
  EDITBALLOONTIP tip = {};
  tip.cbStruct = sizeof tip;
  tip.pszTitle = wideTitle.c_str();
  tip.pszText = wideText.c_str();
  tip.ttiIcon = TTI_ERROR;
  ++refusedKeys_;
  lastRefusalBalloon_ = edit.Perform(EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip)) != 0;
  if (!lastRefusalBalloon_) MessageBeep(MB_OK);
}

void TForm1::SetBusyList(bool enabled) {
  // Closing a panel while a job runs must not enable the split controls again.
  if (enabled && JobRunning()) return;
  for (TControl* c : std::initializer_list<TControl*>{
           &ScrollBar1, &ScrollBar2, &Button_OpenFile, &Button_SavePath, &Button_Fixed,
           &Button_Prefs, &Button_Velkan, &Button_Exit, &Edit_SourceFile, &Edit_NumParts})
    c->SetEnabled(enabled);
  if (sourcePath_.empty()) {
    ScrollBar1.SetEnabled(false);
    ScrollBar2.SetEnabled(false);
    Button_Fixed.SetEnabled(false);
    Edit_NumParts.SetEnabled(false);
  }
}

void TForm1::SetJobGuard(bool running) {
  menu1_open.SetEnabled(!running);
  menu1_savepath.SetEnabled(!running);
  menu1_prefs.SetEnabled(!running);
}

void TForm1::EnterBusyState() {
  EndSummary();
  SetCursor(crHourGlass);
  SetBusyList(false);
  // The split button becomes the job's Cancel button, with the focus, so that Enter, Space and
  // Escape reach it as the mouse does.
  Button_Velkan.SetCaption("Cancel");
  Button_Velkan.SetEnabled(true);
  if (Visible()) Button_Velkan.SetFocus();
  SetClientHeight(S(kBusyClientHeight));
  Repaint();
}

void TForm1::LeaveBusyState() {
  SetCursor(crDefault);
  Button_Velkan.SetCaption("Split file ...");
  SetJobGuard(false);
  SetBusyList(true);
  // The split button was disabled under the focus: the next step starts at the first again.
  FocusFirstStep();
}

void TForm1::SetSourceFile(const std::string& path) {
  EndSummary();
  sourcePath_ = path;
  chosenFileSize_ = FileSizeOf(path);
  sizeModel_.SetFileSize(chosenFileSize_);
  ShowSizes();
  // While the box is being edited it shows the whole path.
  Edit_SourceFile.SetText(Edit_SourceFile.Focused() ? sourcePath_ : ShortenPath(sourcePath_));
  ScrollBar1.SetEnabled(true);
  ScrollBar2.SetEnabled(true);
  Button_Fixed.SetEnabled(true);
  Edit_NumParts.SetEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Choosing the file and the save folder

void TForm1::Button_OpenFileClick(TObject*) {
  if (JobRunning()) return;
  OpenDialog1.FileName = "*.*";
  OpenDialog1.InitialDir = IncludeTrailingDelimiter(
      settings_->ReadString(ini::kDirectories, ini::kOpenPath, ProgramFolder()));
  OpenDialog1.Title = " Open file to split...";
  dialogForSavePath_ = false;
  if (OpenDialog1.Execute()) TakeChosenFile(OpenDialog1.FileName);
  if (!sourcePath_.empty())
    settings_->WriteString(ini::kDirectories, ini::kOpenPath, ExtractFilePath(sourcePath_));
}

void TForm1::TakeChosenFile(const std::string& path) {
  if (AcceptName(path) && !OfferReassembly(path)) SetSourceFile(path);
}

void TForm1::TakeTypedFile() {
  std::string typed = Trim(Edit_SourceFile.Text());
  // A path copied from Explorer ("Copy as path") comes in quotes.
  if (typed.size() >= 2 && typed.front() == '"' && typed.back() == '"')
    typed = Trim(typed.substr(1, typed.size() - 2));
  if (typed.empty() || typed == sourcePath_ || JobRunning()) return;
  // A path without its drive or server would depend on the program's current folder.
  const bool whole = (typed.size() >= 3 && typed[1] == ':' && typed[2] == '\\') ||
                     typed.compare(0, 2, "\\\\") == 0;
  if (!whole) {
    ShowMessage("Type the whole path of the file, with its drive (C:\\...) or server (\\\\...) !!");
    return;
  }
  if (DirectoryExists(typed)) {
    ShowMessage("A folder cannot be split: type the path of a file !!");
    return;
  }
  if (FileSizeOf(typed) < 0) {
    ShowMessage(kMsgNoFile);
    return;
  }
  TakeChosenFile(typed);
  if (!sourcePath_.empty())
    settings_->WriteString(ini::kDirectories, ini::kOpenPath, ExtractFilePath(sourcePath_));
  Edit_SourceFile.SetText(Edit_SourceFile.Focused() ? sourcePath_ : ShortenPath(sourcePath_));
  Edit_SourceFile.Perform(EM_SETSEL, 0, -1);
}

void TForm1::Button_SavePathClick(TObject*) {
  if (JobRunning()) return;
  EndSummary();
  // The folder picker returns the folder itself (with its final "\"), the open-file dialog the
  // folder and the pre-filled name: the folder part of either is the choice.
  const TOpenOptions options = OpenDialog1.Options;
  OpenDialog1.FileName = UseFolderPicker ? std::string() : std::string("Select Directory");
  if (UseFolderPicker) OpenDialog1.Options |= ofPickFolders;
  OpenDialog1.Title = " Choose path to save...";
  if (Edit_SavePath.Text() == kSameFolderText && !sourcePath_.empty())
    OpenDialog1.InitialDir = ExtractFilePath(sourcePath_);
  else if (DirectoryExists(saveFolder_))
    OpenDialog1.InitialDir = saveFolder_;
  else
    OpenDialog1.InitialDir = ProgramFolder();
  dialogForSavePath_ = true;
  bool accepted = false;
  try {
    accepted = OpenDialog1.Execute();
  } catch (...) {
    OpenDialog1.Options = options;
    dialogForSavePath_ = false;
    throw;
  }
  OpenDialog1.Options = options;
  dialogForSavePath_ = false;
  if (!accepted || !AcceptName(ExtractFilePath(OpenDialog1.FileName))) return;
  saveFolder_ = SaveFolderFromChoice(OpenDialog1.FileName, sourcePath_);
  Edit_SavePath.SetText(saveFolder_ == kSameFolderText ? saveFolder_ : ShortenPath(saveFolder_));
}

void TForm1::OpenDialog1Show(TOpenDialog*, HWND dialog) {
  if (dialogForSavePath_) {
    // Where the system has no folder picker the open-file dialog chooses the folder: the accept
    // button reads "Select", the name box "Folder:" (a typed or pasted folder path opens that
    // folder, after which the pre-filled name is back), and the type controls go.
    SendMessageW(dialog, CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>(L"Select"));
    SendMessageW(dialog, CDM_SETCONTROLTEXT, kDialogNameLabel, reinterpret_cast<LPARAM>(L"Folder:"));
    for (int id : kDialogHiddenControls) SendMessageW(dialog, CDM_HIDECONTROL, id, 0);
  }
  // Moved once the dialog has placed itself.
  PostMessageW(Handle(), VM_PLACE_DIALOG, 0, reinterpret_cast<LPARAM>(dialog));
}

LRESULT TForm1::PlaceDialog(HWND dialog) {
  if (!IsWindow(dialog)) return 0;
  RECT r;
  if (!GetWindowRect(dialog, &r)) return 0;
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  int x = Left() + S(100);
  int y = Top() + S(60);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  if (x + width > screenWidth - S(6)) x = screenWidth - S(6) - width;
  if (y + height > screenHeight - S(6)) y = screenHeight - S(6) - height;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

void TForm1::FormDropFiles(TObject*, const std::vector<std::string>& files) {
  if (JobRunning()) {
    ShowMessage("A file is being split: drop the next one when it is done !!");
    return;
  }
  if (PanelShown(Panel_size) || PanelShown(Panel_option) || PanelShown(Panel_first)) {
    ShowMessage("Close the open panel before dropping a file !!");
    return;
  }
  TakeFile(files);
}

void TForm1::OpenCommandLineFiles(const std::vector<std::string>& files) {
  // At start only the welcome panel can be shown: it covers the file, which waits behind it.
  if (files.empty() || JobRunning()) return;
  TakeFile(files);
}

bool TForm1::AcceptName(const std::string& path) {
  if (IsUtf8(path)) return true;
  ShowMessage(InexactNameMessage(path));
  return false;
}

void TForm1::TakeFile(const std::vector<std::string>& files) {
  if (files.size() != 1) {
    ShowMessage("Drop a single file to split, not several !!");
    return;
  }
  if (!AcceptName(files[0])) return;
  if (DirectoryExists(files[0])) {
    ShowMessage("A folder cannot be split: drop a file !!");
    return;
  }
  if (FileSizeOf(files[0]) < 0) {
    ShowMessage(kMsgNoFile);
    return;
  }
  if (OfferReassembly(files[0])) return;
  SetSourceFile(files[0]);
  settings_->WriteString(ini::kDirectories, ini::kOpenPath, ExtractFilePath(sourcePath_));
}

// ---------------------------------------------------------------------------------------------
// Sizes

void TForm1::ScrollBar1Change(TObject*) {
  sizeModel_.Step(ScrollBar1.Position());
  ScrollBar1.SetPosition(0);  // back to rest (runs the step once more with 0)
  ShowSizes();
  // A mouse user's focus goes to Exit; a keyboard user's stays, to press the arrow again.
  if (!ScrollBar1.ChangingByKeyboard()) FocusExit();
}

void TForm1::ScrollBar2Change(TObject*) {
  sizeModel_.UnitChanged(ScrollBar2.Position());
  ShowSizes();
  // A keyboard user's focus stays, for the next key.
  if (ScrollBar2.ChangingByKeyboard()) return;
  // The next click on the unit bar enters it again and records a fresh previous position.
  FocusExit();
}

void TForm1::ScrollBar2Enter(TObject*) { sizeModel_.UnitEntered(ScrollBar2.Position()); }

void TForm1::Button_FixedClick(TObject*) {
  PopupMenu2.Popup(Left() + Button_Fixed.Left(),
                   Top() + Button_Fixed.Top() + Button_Fixed.Height());
}

void TForm1::FixedSizeChosen(long double size) {
  // The "!" button has the focus only when the keyboard pressed it: it keeps it.
  const bool fromKeyboard = ComponentWithFocus() == &Button_Fixed;
  sizeModel_.FixedSize(size);
  ScrollBar2.SetPosition(sizeModel_.UnitPosition());
  ShowSizes();
  if (fromKeyboard && Button_Fixed.Enabled()) Button_Fixed.SetFocus();
}

void TForm1::FixedBytesChosen(int64_t bytes) {
  const bool fromKeyboard = ComponentWithFocus() == &Button_Fixed;
  sizeModel_.FixedBytes(bytes);
  ScrollBar2.SetPosition(sizeModel_.UnitPosition());
  ShowSizes();
  if (fromKeyboard && Button_Fixed.Enabled()) Button_Fixed.SetFocus();
}

void TForm1::PartCountTyped() {
  const std::string typed = Trim(Edit_NumParts.Text());
  if (sourcePath_.empty() || JobRunning() || !IsWholeNumber(typed)) {
    ShowSizes();  // the count as it was
    return;
  }
  // More digits than any count can have: as many parts as the largest number.
  const long long parts = typed.size() > 18 ? LLONG_MAX : std::strtoll(typed.c_str(), nullptr, 10);
  const TJobSizes sizes = sizeModel_.JobSizes();
  const int64_t most = CheckBox_dosbatch.Checked() ? INT_MAX
                                                   : MaxPartsInPackage(ExtractFileName(sourcePath_));
  const std::string refusal = EqualPartsRefusal(sizes.total, parts, most);
  if (!refusal.empty()) {
    ShowSizes();
    ShowMessage(refusal);
    return;
  }
  sizeModel_.SetPartBytes(sizeModel_.EqualPartBytes(parts));
  ShowSizes();
  Edit_NumParts.Perform(EM_SETSEL, 0, -1);
}

void TForm1::menu2_144MbClick(TObject*) { FixedSizeChosen(TSizeModel::kSize144Mb); }

void TForm1::menu2_650MbClick(TObject*) { FixedSizeChosen(TSizeModel::kSize650Mb); }

void TForm1::menu2_230MbClick(TObject*) { FixedSizeChosen(TSizeModel::kSize230Mb); }

// ---------------------------------------------------------------------------------------------
// The split

void TForm1::Button_VelkanClick(TObject*) {
  if (JobRunning()) {
    CancelJobClick();
    return;
  }
  EndSummary();

  // The file's size is read again: a file that changed since it was chosen is taken anew.
  const int64_t size = sourcePath_.empty() ? -1 : FileSizeOf(sourcePath_);
  if (size >= 0 && size != chosenFileSize_) {
    chosenFileSize_ = size;
    sizeModel_.SetFileSize(size);
    ShowSizes();
  }

  // 1-6. The checks: file, save folder, size, count, the batch method.
  TSystemSplitProbe probe;
  TSplitInputs in;
  in.sourcePath = sourcePath_;
  in.fileSize = size;
  in.sameFolder = Edit_SavePath.Text() == kSameFolderText;
  in.saveFolder = saveFolder_;
  in.partSize = sizeModel_.PartSize();
  in.partCount = std::strtoll(Edit_NumParts.Text().c_str(), nullptr, 10);  // before any " + r"
  in.batch = CheckBox_dosbatch.Checked();
  const TSplitCheck check = CheckSplit(in, probe);
  saveFolder_ = check.saveFolder;
  if (check.outcome == TSplitCheck::kMessage) {
    ShowMessage(check.text);
    return;
  }
  if (check.outcome == TSplitCheck::kWarning) {
    MessageDlg(check.text, mtWarning, mbCancel);
    return;
  }
  const int count = static_cast<int>(in.partCount);

  // What the split will touch: refused when the source is among it; the user's files replaced
  // only after a yes; re-assemblers of an earlier split of this file removed first (one left
  // beside new parts would rebuild a wrong file if this split fails).
  const bool checksum = CheckBox_checksum.Checked();
  // Recovery parts serve the joiner package only: a batch split writes none, and says so first.
  if (in.batch && RecoveryPreference() > 0 &&
      MessageDlg(kBatchRecoveryQuestion, mtConfirmation, mbYes | mbNo, mbYes) != mrYes)
    return;
  const int recoveryParts = RecoveryPartsWritten(RecoveryPreference(), in.batch);
  const TSplitPlan plan =
      PlanSplit(sourcePath_, saveFolder_, count, in.batch, probe, checksum, recoveryParts);
  if (!plan.refusal.empty()) {
    ShowMessage(plan.refusal);
    return;
  }
  if (!plan.usersFiles.empty() &&
      MessageDlg(ReplaceQuestion(plan.usersFiles, plan.otherSets, ExtractFileName(sourcePath_)),
                 mtConfirmation, mbYes | mbNo, mbNo) != mrYes)
    return;

  // Room for everything the split writes, before anything is.
  const TJobSizes sizes = sizeModel_.JobSizes();
  TSplitRequest request{sourcePath_, saveFolder_, sizes.part, sizes.total, recoveryParts};
  request.reassembler = in.batch ? TReassembler::kBatch : TReassembler::kPackage;
  request.checksumFile = checksum;
  request.removeFirst = plan.removeFirst;
  request.olderSetParts = plan.olderSetParts;
  if (!SplitFits(plan.targets, sizes.part, sizes.total, RecoveryWorkBytes(request), in.batch,
                 checksum))
    return;

  // 7. Busy state.
  jobInputs_ = {saveFolder_, Edit_SizeFiles.Text() + " " + Edit_Units.Text()};
  SetJobGuard(true);
  EnterBusyState();

  // 8. The job: it writes the whole set, or removes what it wrote.
  TSplitThread* job = nullptr;
  try {
    job = new TSplitThread(request);
  } catch (...) {
    LeaveBusyState();
    SetClientHeight(S(kClientHeight));
    throw;
  }
  job->OnTerminate = [this](TThread* j) { JobDone(j); };
  job_ = job;
  StartJobView(&job->Meter());
  job->Resume();
}

void TForm1::CancelJob() {
  // Cancelled first, then let go of a pause, so that a paused job writes nothing more.
  job_->Terminate();
  if (meter_) meter_->SetPaused(false);
  // The job stops before its next buffer and deletes what it wrote. Its end notification runs
  // here, so that it has freed itself before the window goes. (A quit request met meanwhile is
  // kept for the loop that owns it.)
  bool quit = false;
  WPARAM quitCode = 0;
  while (job_) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG m;
    while (job_ && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        quit = true;
        quitCode = m.wParam;
        continue;
      }
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

void TForm1::JobDone(TThread* thread) {
  auto* job = static_cast<TSplitThread*>(thread);
  job_ = nullptr;
  TSplitResult result = job->Result();
  if (result.Done() && job->FatalException()) {
    result.failed = true;
    try {
      std::rethrow_exception(job->FatalException());
    } catch (const std::exception& e) {
      result.errorText = e.what();
    } catch (...) {
      result.errorText = "Unknown error";
    }
  }
  StopJobView();
  // A question about stopping it is open: its end is shown once it is answered.
  if (asking_) {
    endedSplit_ = std::make_unique<TSplitResult>(std::move(result));
    return;
  }
  ShowSplitEnd(result);
}

void TForm1::ShowSplitEnd(const TSplitResult& result) {
  if (!result.Done()) {
    // The job removed what it wrote, and what was left of the older set it had begun to replace.
    TSplitCleanup cleanup;
    cleanup.written = result.removed;
    cleanup.olderSet = result.olderRemoved;
    cleanup.notRemoved = result.notRemoved;
    cleanup.notRemoved.insert(cleanup.notRemoved.end(), result.olderNotRemoved.begin(),
                              result.olderNotRemoved.end());
    LeaveBusyState();
    ProgressBar1.SetPosition(0);
    Label_progress.SetCaption("");
    if (!quiet_) ShowMessage(SplitEndedMessage(result.cancelled ? std::string() : result.errorText,
                                               cleanup));
    SetClientHeight(S(kClientHeight));
    Repaint();
    return;
  }
  LeaveBusyState();
  ProgressBar1.SetPosition(100);
  // What was written stays in view below the bar until the next action.
  Label_progress.SetCaption(SplitSummaryText(
      result.PartCount(), jobInputs_.partSizeText, static_cast<int>(result.recovery.size()),
      result.reassemblerPath, result.checksumPath, jobInputs_.saveFolder));
  summaryShown_ = true;
  SetClientHeight(S(kSummaryClientHeight));
  Repaint();
  if (!result.olderNotRemoved.empty())
    ShowMessage("These parts of the older set of this file could not be removed (another program "
                "may hold them): " + NameList(result.olderNotRemoved) + " !!");
  ShowMessage(kMsgDone);
  // The next step starts at the first: Enter then opens the file dialog for the next file.
  FocusFirstStep();
}

// ---------------------------------------------------------------------------------------------
// Buttons and closing

void TForm1::Button_ExitClick(TObject*) { Close(); }

void TForm1::Button_AboutClick(TObject*) {
  if (AboutBox) AboutBox->ShowAt(Left(), Top());
}

void TForm1::FormCloseQuery(TObject*, bool& canClose) {
  if (!job_ || asking_) {
    // Closed again while the question is open: the question answers.
    canClose = !asking_;
    return;
  }
  const char* question =
      joining_ ? "A file is being re-assembled. Stop and close Velkan ? Nothing will have changed."
               : "A file is being split. Stop the split and close Velkan ? What the split has "
                 "written will be removed.";
  if (!AskToStopJob(question)) {
    canClose = false;
    return;
  }
  CancelJob();
}

void TForm1::FormClose(TObject*, TCloseAction&) {
  // Closed during a split without the question (the window is going anyway): the job stops and
  // what it wrote is removed; no re-assembler is written.
  if (job_) CancelJob();
  if (!settings_) return;
  WriteSettingsAtClose();
  settings_.reset();  // releases the file, flushing the system's cache
}

void TForm1::WriteSettingsAtClose() {
  // A write that fails (e.g. a read-only program folder) is shown once; the window closes anyway.
  try {
    if (CheckBox_savepath.Checked())
      settings_->WriteString(ini::kDirectories, ini::kSavePath, saveFolder_);
    if (CheckBox_sizeused.Checked()) {
      settings_->WriteString(ini::kDirectories, ini::kSaveSize, sizeModel_.SaveSizeText());
      settings_->WriteInteger(ini::kPreferences, ini::kSaveUnit, ScrollBar2.Position());
    }
    settings_->WriteString(ini::kPreferences, ini::kVersion, Trim(VersionText()));
  } catch (...) {
    ShowException(std::current_exception());
  }
}
