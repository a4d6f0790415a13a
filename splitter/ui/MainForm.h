// TForm1: the splitter's one main window. A borderless 395x164 window with its own chrome (a
// caption strip with close and minimise glyphs and a vertical title), the file and save-folder
// choosers, the size boxes driven by the size model, the split button that starts the split job
// and its progress bar, and three sliding panels (custom size, preferences, welcome) that are
// parked beyond the right edge when not shown.
//
// While a split job runs, nothing can change what the job works on: the busy list and the
// context menu's open, save-folder and preferences entries stay disabled until the completion
// step, which uses the values the job started with.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "splitter/forms/Dialogs.h"
#include "splitter/forms/ExtCtrls.h"
#include "splitter/forms/Forms.h"
#include "splitter/forms/Menus.h"
#include "splitter/forms/StdCtrls.h"
#include "splitter/forms/Thread.h"
#include "splitter/ui/IeButtn.h"
#include "splitter/ui/Scaling.h"
#include "splitter/ui/Settings.h"
#include "splitter/ui/SizeModel.h"

class TFormAbout;
class TSplitThread;
class TJobMeter;
class TTaskbarProgress;
struct TPartSet;
struct TSplitResult;
struct TSplitTargets;
struct TJoinResult;

class TForm1 : public TForm {
 public:
  // Opens the settings file at settingsPath (the program's Velkan.ini by default) and runs the
  // creation sequence. The window is created hidden; Application.Run shows it.
  explicit TForm1(const std::string& settingsPath = SettingsFileName());
  ~TForm1() override;

  // The About box shown by Button_About and "&About ..." (none: nothing is shown).
  TFormAbout* AboutBox = nullptr;

  // Window sizes and panel places, at 96 DPI (scaled to the display's resolution).
  static constexpr int kClientWidth = 395;
  static constexpr int kClientHeight = 164;
  // While a job runs, and after a split until the next action: the bar and the job's line below
  // the buttons.
  static constexpr int kBusyClientHeight = 210;
  // After a split: the summary of what it wrote takes two lines.
  static constexpr int kSummaryClientHeight = 224;
  static constexpr int kPanelSizeLeft = 104;
  static constexpr int kPanelOptionLeft = 26;
  static constexpr int kPanelFirstLeft = 38;
  // The preferences panel's top: one line higher than 78, so that its fourth check box stays
  // inside the window.
  static constexpr int kPanelOptionTop = 62;

  // ---- Controls (declared parents first) ----
  TPopupMenu PopupMenu1;
  TMenuItem& menu1_open;
  TMenuItem& menu1_savepath;
  TMenuItem& menu1_reassemble;
  TMenuItem& menu1_separator;
  TMenuItem& menu1_prefs;
  TMenuItem& menu1_about;
  TMenuItem& menu1_exit;
  TPopupMenu PopupMenu2;
  TMenuItem& menu2_144Mb;
  TMenuItem& menu2_650Mb;
  TMenuItem& menu2_230Mb;
  // Today's media and limits (kFixedBytes, in that order): CD, FAT32, DVD, DVD DL, BD, mail.
  TMenuItem& menu2_cd;
  TMenuItem& menu2_fat32;
  TMenuItem& menu2_dvd;
  TMenuItem& menu2_dvddl;
  TMenuItem& menu2_bd;
  TMenuItem& menu2_mail;
  TMenuItem& menu2_custom;

  TLabel Label11;             // the caption strip's drag area
  TSpeedButton SpeedButton1;  // close glyph
  TSpeedButton SpeedButton2;  // minimise glyph
  TImage Image1;              // the vertical title

  TLabel Label1;
  TEdit Edit_SourceFile;
  TIeButtn Button_OpenFile;
  TLabel Label6;
  TEdit Edit_SavePath;
  TIeButtn Button_SavePath;
  TLabel Label3;
  TEdit Edit_OldSize;
  TEdit Edit_Units;
  TScrollBar ScrollBar2;
  TLabel Label2;
  TEdit Edit_SizeFiles;
  TScrollBar ScrollBar1;
  TIeButtn Button_Fixed;
  TLabel Label5;
  TEdit Edit_NumParts;
  TIeButtn Button_Prefs;
  TIeButtn Button_About;
  TIeButtn Button_Exit;
  TIeButtn Button_Velkan;
  TProgressBar ProgressBar1;
  // Below the bar: how far the job is (percentage, part n of N, speed, time left); after a
  // split, what it wrote (wrapped onto a second line).
  TLabel Label_progress;
  TOpenDialog OpenDialog1;

  // Custom-size panel.
  TPanel Panel_size;
  TLabel Label_size_caption;
  TLabel Label4;
  TEdit Edit_customsize;
  TLabel Label7;
  TScrollBar ScrollBar3;
  TSpeedButton Button_size_ok;
  TSpeedButton Button_size_cancel;

  // Preferences panel.
  TPanel Panel_option;
  TLabel Label1_option_caption;
  TCheckBox CheckBox_savepath;
  TCheckBox CheckBox_sizeused;
  TCheckBox CheckBox_dosbatch;
  TCheckBox CheckBox_checksum;  // writes name.sfv beside the parts
  // How many recovery parts a split writes (0 to 4): the box shows the number, the bar inside it
  // steps it (its up arrow adds one).
  TLabel Label_recovery;
  TEdit Edit_recovery;
  TScrollBar ScrollBar_recovery;
  TSpeedButton Button_option_ok;
  TSpeedButton Button_option_cancel;

  // Welcome panel.
  TPanel Panel_first;
  TLabel Label_first_caption;
  TImage Image2;
  TLabel Label10;
  TScrollBox ScrollBox1;
  TLabel Label8;
  TLabel Label9;
  TSpeedButton SpeedButton4;
  TSpeedButton SpeedButton3;

  // ---- Event handlers ----
  void Button_OpenFileClick(TObject* sender);
  void Button_SavePathClick(TObject* sender);
  void Button_VelkanClick(TObject* sender);
  void Button_ExitClick(TObject* sender);
  void Button_AboutClick(TObject* sender);
  void Button_PrefsClick(TObject* sender);
  void Button_FixedClick(TObject* sender);
  void ScrollBar1Change(TObject* sender);
  void ScrollBar2Change(TObject* sender);
  void ScrollBar2Enter(TObject* sender);
  void menu2_144MbClick(TObject* sender);
  void menu2_650MbClick(TObject* sender);
  void menu2_230MbClick(TObject* sender);
  void menu2_customClick(TObject* sender);
  // "&Re-assemble parts ...": a part, checksum file or package chosen in the open dialog; its
  // set is re-assembled.
  void menu1_reassembleClick(TObject* sender);
  void OpenDialog1Show(TOpenDialog* sender, HWND dialog);
  // Closing during a split (Exit, the close glyph, Alt+F4) asks whether to stop it first.
  void FormCloseQuery(TObject* sender, bool& canClose);
  void FormClose(TObject* sender, TCloseAction& action);
  void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);  // Escape closes a panel
  void FormDropFiles(TObject* sender, const std::vector<std::string>& files);
  // Files named on the command line (full paths): taken as a drop is, with the same checks and
  // messages; the welcome panel, shown at start, does not refuse them.
  void OpenCommandLineFiles(const std::vector<std::string>& files);

  // Chrome.
  void FormPaint(TObject* sender);
  void FormKeyUp(TObject* sender, WORD& key, TShiftState shift);
  void Label11MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void SpeedButton1Click(TObject* sender);
  void SpeedButton2Click(TObject* sender);

  // Sliding panels.
  void PanelCaptionMouseMove(TObject* sender, TShiftState shift, int x, int y);
  void Edit_customsizeKeyPress(TObject* sender, wchar_t& key);
  void ScrollBar3Change(TObject* sender);
  void ScrollBar3Enter(TObject* sender);
  void Button_sizeClick(TObject* sender);    // ok and cancel, told apart by the sender
  void Button_optionClick(TObject* sender);  // ok and cancel, told apart by the sender
  void SpeedButton3Click(TObject* sender);   // "no, thanks"
  void SpeedButton4Click(TObject* sender);   // donate
  void Label10Click(TObject* sender);        // "I've already donated ..."

  // ---- State, for the window's users and tests ----
  const std::string& SourcePath() const { return sourcePath_; }
  const std::string& SaveFolder() const { return saveFolder_; }
  const TSizeModel& SizeModel() const { return sizeModel_; }
  // True from the job's start until its completion step has run.
  bool JobRunning() const { return job_ != nullptr; }
  // While a job runs: whether a question about stopping it holds it paused.
  bool JobPaused() const;
  // Redraws the job's line, bar, title and taskbar button from the job's meter now (the timer
  // does it four times a second).
  void UpdateJobView();
  // The split button while a job runs: asks whether to stop the job (pausing it meanwhile).
  void CancelJobClick();
  static constexpr UINT_PTR kJobTimer = 1;
  static constexpr UINT kJobTimerMs = 250;
  // Whether a panel is shown (not parked).
  bool PanelShown(const TPanel& panel) const;
  // The settings file's path.
  const std::string& SettingsPath() const { return settingsPath_; }
  // The resolution the window is laid out for (96 DPI: the design figures).
  int Dpi() const { return dpi_; }

  // The save folder is chosen with the system's folder picker where it has one; otherwise with
  // the open-file dialog, whose pre-filled name the user accepts in the chosen folder.
  bool UseFolderPicker = FolderPickerAvailable();
  // Keys refused with the system's feedback so far, and whether the last got the balloon (else
  // the beep).
  int RefusedKeys() const { return refusedKeys_; }
  bool LastRefusalBalloon() const { return lastRefusalBalloon_; }

  // Panels: parked at the window's width + 60; shown at their left place (top untouched).
  // An open panel keeps the keyboard focus (Tab cycles inside it) until it is parked; then
  // `returnTo` (the control that opened it, or the one that had the focus before) has it again,
  // or, where that cannot take it, the panel open beneath it or the window's first control.
  void ParkPanel(TPanel& panel);
  void ShowPanel(TPanel& panel, int left, TControl* returnTo = nullptr);

 private:
  void BuildControls();
  // Lays the window out for dpi: controls, fonts, client size, panels, pictures and title.
  void ApplyDpi(int dpi);
  // The welcome texts laid out in their box from their measured height (away from 96 DPI).
  void FitWelcomeText();
  // A design figure at the window's resolution.
  int S(int value) const { return Scale(value, dpi_); }
  void BuildPanels();
  void CreationSequence();
  void DrawTitle();

  // A dropped or command-line file: one file that exists, not a folder, becomes the file to
  // split (or, when it belongs to a set of parts, is offered for re-assembly); anything else is
  // refused with a message.
  void TakeFile(const std::vector<std::string>& files);
  // A chosen file that is a joiner package, a checksum file or the first part of a set: asks
  // whether to re-assemble the original from the set (the default) or to split the file as
  // usual. True when the file is dealt with (re-assembly started, or the question cancelled);
  // false: it is to be split as usual. (MainFormJoin.cpp)
  bool OfferReassembly(const std::string& path);
  void StartJoin(const TPartSet& set);
  void JoinDone(TThread* job);
  // The file to split chosen (dialog or drop): the size model takes its size.
  void SetSourceFile(const std::string& path);
  // Copies the size model's texts into the four boxes.
  void ShowSizes();
  // The recovery parts chosen in the preferences (0 to 4), and the choice shown.
  int RecoveryPreference() const;
  void SetRecoveryPreference(int r);
  // A fixed size from the "!" menu (Mb), or one in bytes.
  void FixedSizeChosen(long double size);
  void FixedBytesChosen(int64_t bytes);
  void FocusExit();
  // The focus on the first step, choosing the file ("..."), where Enter quits nothing.
  void FocusFirstStep();
  // Enter in the file box: the typed path taken as if chosen in the dialog.
  void TakeTypedFile();
  // Enter in the part-count box: the smallest part size that gives that many parts.
  void PartCountTyped();
  // A chosen file (dialog or typed) taken as the file to split, or offered for re-assembly.
  void TakeChosenFile(const std::string& path);
  // The system's feedback for a key an edit box refuses: its balloon where the system has one,
  // else the default beep.
  void RefuseKey(TEdit& edit, const char* title, const char* text);
  // Busy list: disabled while a job runs or a panel is open; while a job runs it stays disabled.
  void SetBusyList(bool enabled);
  void SetJobGuard(bool running);
  void EnterBusyState();
  void LeaveBusyState();

  // Stops the running job and waits, serving its end notification.
  void CancelJob();
  void JobDone(TThread* job);
  // The end of a split as the job left it: what it removed after a failure or a stop, or
  // "Done !!" with the summary line.
  void ShowSplitEnd(const TSplitResult& result);
  void ShowJoinEnd(const TJoinResult& result, const std::string& target);
  // The job's view: the bar from zero, the timer, the line, the title and the taskbar button;
  // ended when the job has.
  void StartJobView(TJobMeter* meter);
  void StopJobView();
  // The summary line after a split goes at the next action, and the window is idle-sized again.
  void EndSummary();
  // Asks `question` with the job paused; true: stop it (the job still runs, paused). When the
  // job ends while it is open, its end is shown once the question is answered, the answer
  // then being moot (false).
  bool AskToStopJob(const std::string& question);
  // The free space on the save folder's volume for what the split writes; false (after its
  // message) when it does not fit.
  bool SplitFits(const TSplitTargets& targets, int64_t partBytes, int64_t totalBytes,
                 int64_t recoveryBytes, bool batch, bool checksum);
  // A name that cannot be carried exactly (not UTF-8: an unpaired surrogate) is refused with a
  // message; true when the path can be used.
  bool AcceptName(const std::string& path);

  void WriteSettingsAtClose();
  LRESULT PlaceDialog(HWND dialog);

  std::string settingsPath_;
  std::unique_ptr<TIniFile> settings_;
  TSizeModel sizeModel_;
  std::string sourcePath_;
  std::string saveFolder_;
  int64_t chosenFileSize_ = -1;  // the size read when the file was chosen
  bool dialogForSavePath_ = false;

  // The running job and what it was started with (the completion step uses these).
  TThread* job_ = nullptr;  // a TSplitThread, or a TJoinThread while joining_
  bool joining_ = false;
  std::shared_ptr<const TPartSet> joinSet_;  // the set being re-assembled, for its end message
  // What the summary line names besides the job's result.
  struct JobInputs {
    std::string saveFolder;
    std::string partSizeText;  // "100 Mb", as the window showed it
  } jobInputs_;
  bool quiet_ = false;
  int refusedKeys_ = 0;
  bool lastRefusalBalloon_ = false;  // the window is going: a stopped job's message is not shown

  // The job in view.
  TJobMeter* meter_ = nullptr;  // the running job's (it lives as long as the job)
  std::unique_ptr<TTaskbarProgress> taskbar_;
  DWORD jobStartTick_ = 0;   // when the job started or was last resumed
  int64_t jobActiveMs_ = 0;  // running time before the last pause
  bool asking_ = false;      // a question about stopping the job is open
  // A job that ended while the question was open: its end, shown after the answer.
  std::unique_ptr<TSplitResult> endedSplit_;
  std::unique_ptr<TJoinResult> endedJoin_;
  std::string endedJoinTarget_;
  bool summaryShown_ = false;  // the summary line after a split is shown

  RECT frame_ = {};
  RECT strip_ = {};
  struct OpenPanel {
    TPanel* panel;
    TControl* returnTo;  // where the focus goes back when it is parked
  };
  std::vector<OpenPanel> openPanels_;  // shown panels, the one on top last
  int dpi_ = kDesignDpi;
  TDesignLayout layout_;  // the design figures, as the controls were built
};
