#include "splitter/forms/Dialogs.h"

#include <cderr.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>

#include "splitter/base/Text.h"
#include "splitter/forms/Errors.h"

namespace {

// Not owned: whoever installs an object keeps it alive until another one is set. Null selects the
// Win32 object.
IDialogs* g_dialogs = nullptr;

// Built on the first call, so it is ready even when another file's static initialisation asks for
// it.
TWin32Dialogs& Win32Dialogs() {
  static TWin32Dialogs dialogs;
  return dialogs;
}

// The window a box or dialog belongs to: the active one, else the visible main form.
HWND DialogOwner() {
  // GetActiveWindow sees the calling thread's windows only, so it gives null while another
  // application is in front; the main form then serves as owner.
  HWND active = GetActiveWindow();
  if (active) return active;
  TForm* main = Application.MainForm();
  if (main && main->Handle() && IsWindowVisible(main->Handle())) return main->Handle();
  return nullptr;
}

// Line breaks as the system's text controls want them: a lone CR or LF becomes CR LF.
std::string NormalizeLineBreaks(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r') {
      out += "\r\n";
      // Swallows the LF of a CR LF pair, which would otherwise count as a second break: "a CR LF b
      // LF" gives two breaks, not three.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// --- the typed message dialog ---

struct ButtonDef {
  TMsgDlgBtn flag;
  TModalResult id;
  const wchar_t* caption;
};
// The table order is the left-to-right order on screen and decides which button counts as the
// first, whatever order the caller combined the flags in.
const ButtonDef kButtons[] = {
    {mbYes, mrYes, L"&Yes"},         {mbNo, mrNo, L"&No"},          {mbOK, mrOk, L"OK"},
    {mbCancel, mrCancel, L"Cancel"}, {mbAbort, mrAbort, L"&Abort"}, {mbRetry, mrRetry, L"&Retry"},
    {mbIgnore, mrIgnore, L"&Ignore"}};

// Carries the request into the dialog procedure and the layout's decisions back to it:
// escapeResult, defaultId and font are worked out in LayoutMessageDialog.
struct MsgDlgState {
  std::wstring text;
  TMsgDlgType type;
  TMsgDlgButtons buttons;
  std::wstring caption;
  // Zero matches no entry of kButtons, so it means that no particular default was asked for.
  TMsgDlgBtn defaultButton = TMsgDlgBtn(0);
  TModalResult escapeResult = mrCancel;
  TModalResult defaultId = mrNone;
  // Kept here because the controls use the font without owning it; the state outlives the dialog's
  // windows.
  TGdiHandle<HFONT> font;
};

LPCWSTR IconFor(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return IDI_WARNING;
    case mtError:
      return IDI_ERROR;
    case mtInformation:
      return IDI_INFORMATION;
    case mtConfirmation:
      return IDI_QUESTION;
    case mtCustom:
      break;
  }
  return nullptr;
}

// Measures the text and captions first, derives the client size from them, then creates the
// controls and finally sizes the window. The measuring must use the same font the controls get, or
// text would be cut or wrapped differently.
void LayoutMessageDialog(HWND dlg, MsgDlgState& st) {
  NONCLIENTMETRICSW ncm = {};
  ncm.cbSize = sizeof ncm;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
    st.font.Reset(CreateFontIndirectW(&ncm.lfMessageFont));
  HFONT font = st.font.Get() ? st.font.Get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HINSTANCE inst = GetModuleHandleW(nullptr);
  const int margin = 12, gap = 8, buttonH = 23, buttonGap = 6;

  HDC dc = GetDC(dlg);
  HGDIOBJ oldFont = SelectObject(dc, font);
  // The right edge is the wrapping width, half the screen. DT_CALCRECT draws nothing but fits the
  // rectangle to the wrapped text, so a short message gives a narrow dialog.
  RECT tr = {0, 0, GetSystemMetrics(SM_CXSCREEN) / 2, 0};
  DrawTextW(dc, st.text.c_str(), static_cast<int>(st.text.size()), &tr,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  std::vector<const ButtonDef*> defs;
  std::vector<int> widths;
  for (const ButtonDef& b : kButtons) {
    if (!(st.buttons & b.flag)) continue;
    SIZE sz = {0, 0};
    GetTextExtentPoint32W(dc, b.caption, static_cast<int>(wcslen(b.caption)), &sz);
    defs.push_back(&b);
    // A caption 40 pixels wide gives 56 and is raised to 75; one of 70 gives 86.
    widths.push_back(std::max(75, static_cast<int>(sz.cx) + 16));
  }
  // The font must be out of the DC before the DC goes back to the system.
  SelectObject(dc, oldFont);
  ReleaseDC(dlg, dc);

  LPCWSTR iconId = IconFor(st.type);
  // A system icon loaded this way is shared, so nothing destroys it.
  HICON icon = iconId ? LoadIconW(nullptr, iconId) : nullptr;
  // With an icon the text starts at 12 + 32 + 8 + 4 = 56, without one at 12.
  int textLeft = margin + (icon ? 32 + gap + 4 : 0);
  int textW = tr.right - tr.left, textH = tr.bottom - tr.top;
  int rowW = 0;
  for (int w : widths) rowW += w;
  // The test keeps size() - 1 from wrapping round when no known flag is set.
  if (!widths.empty()) rowW += buttonGap * static_cast<int>(widths.size() - 1);
  // The wider of text and button row wins: text of 300 beside an icon needs 56 + 300 + 12 = 368,
  // two buttons of 75 need 156 + 24 = 180, so the client area is 368 wide.
  int clientW = std::max(textLeft + textW + margin, rowW + 2 * margin);
  int bodyH = std::max(icon ? 32 : 0, textH);
  int buttonsTop = margin + bodyH + margin;
  int clientH = buttonsTop + buttonH + margin;

  if (icon) {
    HWND ic = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, margin,
                              margin, 32, 32, dlg, nullptr, inst, nullptr);
    SendMessageW(ic, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  }
  // Text lower than the icon is centred beside it: a 16-pixel line starts at 12 + 8 = 20.
  int textTop = margin + (textH < 32 && icon ? (32 - textH) / 2 : 0);
  HWND text =
      CreateWindowExW(0, L"STATIC", st.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                      textLeft, textTop, textW + 2, textH, dlg, nullptr, inst, nullptr);
  SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  // Default: the one asked for, else OK, else Yes, else the first button. Escape: Cancel, else
  // No, else OK.
  for (const ButtonDef& b : kButtons)
    if (b.flag == st.defaultButton && (st.buttons & b.flag)) st.defaultId = b.id;
  // A requested default that is not shown was skipped above: mbCancel asked for with mbYes and
  // mbNo ends as mrYes here.
  for (TMsgDlgBtn f : {mbOK, mbYes})
    if (!st.defaultId && (st.buttons & f)) st.defaultId = f == mbOK ? mrOk : mrYes;
  if (!st.defaultId && !defs.empty()) st.defaultId = defs.front()->id;
  // Without Cancel, No or OK, as with Abort and Retry, closing still yields mrCancel, so callers
  // can get a result that has no button.
  st.escapeResult = (st.buttons & mbCancel) ? mrCancel
                    : (st.buttons & mbNo)   ? mrNo
                    : (st.buttons & mbOK)   ? mrOk
                                            : mrCancel;

  int x = (clientW - rowW) / 2;
  HWND defButton = nullptr;
  for (size_t i = 0; i < defs.size(); ++i) {
    bool isDefault = defs[i]->id == st.defaultId;
    // The control's id is the modal result itself, so WM_COMMAND delivers the result directly and
    // no lookup by position is needed.
    HWND b = CreateWindowExW(
        0, L"BUTTON", defs[i]->caption,
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x,
        buttonsTop, widths[i], buttonH, dlg,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(defs[i]->id)), inst, nullptr);
    SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (isDefault) defButton = b;
    x += widths[i] + buttonGap;
  }
  SetWindowTextW(dlg, st.caption.c_str());

  // Size the frame round the client area as the window has it, and centre it on the screen.
  RECT wr, cr;
  GetWindowRect(dlg, &wr);
  GetClientRect(dlg, &cr);
  // Window size minus client size is the frame: with a window 200 wide and a client area of 184, a
  // client width of 368 needs 384.
  int w = clientW + (wr.right - wr.left) - cr.right;
  int h = clientH + (wr.bottom - wr.top) - cr.bottom;
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(dlg, nullptr, work.left + (work.right - work.left - w) / 2,
               work.top + (work.bottom - work.top - h) / 2, w, h, SWP_NOZORDER);
  if (st.defaultId) SendMessageW(dlg, DM_SETDEFID, static_cast<WPARAM>(st.defaultId), 0);
  if (defButton) SetFocus(defButton);
}

// Exceptions are caught here because they must not travel through the system's code that calls
// this procedure.
INT_PTR CALLBACK MessageDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    switch (msg) {
      case WM_INITDIALOG: {
        // Stored before the layout, so that any command arriving from then on finds the state.
        SetWindowLongPtrW(dlg, DWLP_USER, lParam);
        LayoutMessageDialog(dlg, *reinterpret_cast<MsgDlgState*>(lParam));
        return FALSE;  // the focus is set
      }
      case WM_COMMAND: {
        auto* st = reinterpret_cast<MsgDlgState*>(GetWindowLongPtrW(dlg, DWLP_USER));
        if (!st) return FALSE;
        int id = LOWORD(wParam);
        if (id == IDCANCEL) {  // Escape, the close box, or the Cancel button
          // The close box of a Yes/No dialog therefore returns mrNo rather than a cancel the
          // caller did not offer.
          EndDialog(dlg, st->escapeResult);
          return TRUE;
        }
        // Ids of buttons that are not shown are ignored and leave the dialog open.
        for (const ButtonDef& b : kButtons)
          if (b.id == id && (st->buttons & b.flag)) {
            EndDialog(dlg, id);
            return TRUE;
          }
        return FALSE;
      }
    }
  } catch (...) {
    ShowException(std::current_exception());
  }
  return FALSE;
}

// --- the open-file dialog ---

// The open-file dialog copies its starting folder into buffers of MAX_PATH characters: a longer
// one brings the program down (seen under Wine), and a short 8.3 form is not taken either. The
// dialog is started in the nearest folder above it that fits; the user goes on from there.
const size_t kDialogFolderLimit = MAX_PATH - 1;

std::wstring DialogStartFolder(const std::string& folder) {
  std::wstring wide = Widen(folder);
  while (wide.size() >= kDialogFolderLimit) {
    // Without this the search would find the trailing backslash again, the length would not change
    // and the loop would not end.
    if (wide.back() == L'\\') wide.pop_back();
    const size_t at = wide.find_last_of(L'\\');
    if (at == std::wstring::npos) return std::wstring();
    wide.resize(at + 1);
  }
  return wide;
}

UINT_PTR CALLBACK OpenDialogHook(HWND hook, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* ofn = reinterpret_cast<OPENFILENAMEW*>(lParam);
    SetWindowLongPtrW(hook, DWLP_USER, ofn->lCustData);
    return TRUE;
  }
  if (msg == WM_NOTIFY) {
    auto* n = reinterpret_cast<OFNOTIFYW*>(lParam);
    auto* d = reinterpret_cast<TOpenDialog*>(GetWindowLongPtrW(hook, DWLP_USER));
    const std::function<void(TOpenDialog*, HWND)>* event =
        !d                                  ? nullptr
        : n->hdr.code == CDN_INITDONE       ? &d->OnShow
        : n->hdr.code == CDN_FOLDERCHANGE   ? &d->OnFolderChange
                                            : nullptr;
    if (event && *event) {
      try {
        (*event)(d, GetParent(hook));  // the explorer dialog is the hook's parent
      } catch (...) {
        ShowException(std::current_exception());
      }
    }
  }
  return 0;
}

// --- the folder picker ---

// COM, loaded from the system folder on first use (the program imports only the DLLs every
// Windows has loaded anyway).
struct ComApi {
  HRESULT(WINAPI* initialize)(LPVOID, DWORD) = nullptr;
  void(WINAPI* uninitialize)() = nullptr;
  HRESULT(WINAPI* createInstance)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*) = nullptr;
  void(WINAPI* taskMemFree)(LPVOID) = nullptr;
  bool loaded = false;
};

template <typename F>
void LoadFunction(HMODULE module, const char* name, F& f) {
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const ComApi& Com() {
  static const ComApi api = [] {
    ComApi a;
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH - 12) return a;
    HMODULE ole = LoadLibraryW((std::wstring(system) + L"\\ole32.dll").c_str());
    if (!ole) return a;
    LoadFunction(ole, "CoInitializeEx", a.initialize);
    LoadFunction(ole, "CoUninitialize", a.uninitialize);
    LoadFunction(ole, "CoCreateInstance", a.createInstance);
    LoadFunction(ole, "CoTaskMemFree", a.taskMemFree);
    a.loaded = a.initialize && a.uninitialize && a.createInstance && a.taskMemFree;
    return a;
  }();
  return api;
}

// COM for the calling (main) thread while it lives; a thread already set up otherwise keeps
// its set-up.
class ComScope {
 public:
  ComScope() {
    const HRESULT hr = Com().initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    balance_ = SUCCEEDED(hr);  // S_OK or S_FALSE; RPC_E_CHANGED_MODE: already set up
  }
  ~ComScope() {
    if (balance_) Com().uninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool balance_;
};

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* operator->() const { return p_; }
  T* Get() const { return p_; }
  T** Out() { return &p_; }
  void** OutVoid() { return reinterpret_cast<void**>(&p_); }

 private:
  T* p_ = nullptr;
};

// The file dialog in pick-folders mode, or nothing when the system has none.
bool CreateFolderPicker(ComPtr<IFileOpenDialog>& dialog) {
  if (!Com().loaded) return false;
  return SUCCEEDED(Com().createInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IFileOpenDialog, dialog.OutVoid()));
}

void CheckHr(HRESULT hr, const char* what) {
  if (FAILED(hr)) {
    char code[16];
    snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(hr));
    throw EVelkanError(std::string("The folder dialog failed (") + what + ", error 0x" + code + ")");
  }
}

bool ExecuteFolderPicker(TOpenDialog& d) {
  ComScope com;
  ComPtr<IFileOpenDialog> dialog;
  if (!CreateFolderPicker(dialog)) throw EVelkanError("The system has no folder dialog");
  FILEOPENDIALOGOPTIONS options = 0;
  CheckHr(dialog->GetOptions(&options), "options");
  CheckHr(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                             FOS_NOCHANGEDIR),
          "options");
  if (!d.Title.empty()) dialog->SetTitle(Widen(d.Title).c_str());
  const std::wstring start = Widen(d.InitialDir);
  if (!start.empty()) {
    ComPtr<IShellItem> folder;
    // A starting folder that cannot be opened leaves the system's own choice.
    if (SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem,
                                              folder.OutVoid())))
      dialog->SetFolder(folder.Get());
  }
  const HRESULT shown = dialog->Show(DialogOwner());
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return false;
  CheckHr(shown, "show");
  ComPtr<IShellItem> result;
  CheckHr(dialog->GetResult(result.Out()), "result");
  wchar_t* path = nullptr;
  CheckHr(result->GetDisplayName(SIGDN_FILESYSPATH, &path), "path");
  std::string folder = NarrowName(path);
  Com().taskMemFree(path);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  d.FileName = folder;
  return true;
}

}  // namespace

bool FolderPickerAvailable() {
  static const bool available = [] {
    ComScope com;
    ComPtr<IFileOpenDialog> dialog;
    return CreateFolderPicker(dialog);
  }();
  return available;
}

IDialogs& Dialogs() { return g_dialogs ? *g_dialogs : Win32Dialogs(); }

// The result is the implementation in effect, not the raw pointer, so it is not null: the first
// replacement returns the Win32 object, and passing that back restores it.
IDialogs* SetDialogs(IDialogs* dialogs) {
  IDialogs* previous = &Dialogs();
  g_dialogs = dialogs;
  return previous;
}

void ShowMessage(const std::string& text) { Dialogs().ShowMessage(text); }
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        TMsgDlgBtn defaultButton) {
  return Dialogs().MessageDlg(text, type, buttons, defaultButton);
}
bool ShellOpen(const std::string& target) { return Dialogs().ShellOpen(target); }

std::string MessageDlgCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirm";
    case mtCustom:
      break;
  }
  return Application.Title();
}

bool TOpenDialog::Execute() { return Dialogs().ExecuteOpenDialog(*this); }

// --- TWin32Dialogs ---

void TWin32Dialogs::ShowMessage(const std::string& text) {
  HWND owner = DialogOwner();
  // With no owner window, MB_TASKMODAL disables the thread's other top-level windows, which
  // MB_APPLMODAL would leave usable.
  MessageBoxW(owner, Widen(NormalizeLineBreaks(text)).c_str(), Widen(Application.Title()).c_str(),
              MB_OK | (owner ? MB_APPLMODAL : MB_TASKMODAL));
}

void TWin32Dialogs::ShowError(const std::string& text) {
  HWND owner = DialogOwner();
  MessageBoxW(owner, Widen(NormalizeLineBreaks(text)).c_str(), Widen(Application.Title()).c_str(),
              MB_OK | MB_ICONERROR | (owner ? MB_APPLMODAL : MB_TASKMODAL));
}

TModalResult TWin32Dialogs::MessageDlg(const std::string& text, TMsgDlgType type,
                                       TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) {
  MsgDlgState st;
  st.defaultButton = defaultButton;
  st.text = Widen(NormalizeLineBreaks(text));
  st.type = type;
  // No flags at all would give a dialog without buttons, so it becomes a single OK.
  st.buttons = buttons ? buttons : static_cast<TMsgDlgButtons>(mbOK);
  st.caption = Widen(MessageDlgCaption(type));
  // An empty dialog template; the controls are laid out at WM_INITDIALOG from the text.
  DWORD buf[16] = {};
  // The zeros behind the header read as no menu, the standard dialog class and an empty title, and
  // the zero item count as no controls. A DWORD array gives the alignment a template needs.
  auto* t = reinterpret_cast<DLGTEMPLATE*>(buf);
  t->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t->dwExtendedStyle = WS_EX_DLGMODALFRAME;
  INT_PTR r = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t, DialogOwner(),
                                      MessageDialogProc, reinterpret_cast<LPARAM>(&st));
  // Zero is a failure too, so a button's result must not be zero.
  if (r == -1 || r == 0) RaiseLastOSError("Cannot show the message dialog");
  return static_cast<TModalResult>(r);
}

bool TWin32Dialogs::ExecuteOpenDialog(TOpenDialog& dialog) {
  if (dialog.Options & ofPickFolders) return ExecuteFolderPicker(dialog);
  std::wstring filter;
  if (!dialog.Filter.empty()) {
    filter = Widen(dialog.Filter);
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    filter.append(2, L'\0');
  }
  // Room for the longest path the system has (32,767 characters with the \\?\ form), so a chosen
  // name is never cut; a pre-filled name longer than that is refused, not cut.
  const std::wstring fileName = Widen(dialog.FileName);
  std::vector<wchar_t> file(kMaxOpenDialogPath + 1, L'\0');
  if (fileName.size() >= file.size())
    throw EVelkanError("The name given to the open-file dialog is too long");
  std::copy(fileName.begin(), fileName.end(), file.begin());
  const std::wstring initialDir = DialogStartFolder(dialog.InitialDir);
  const std::wstring title = Widen(dialog.Title);

  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = DialogOwner();
  ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK;
  if (dialog.Options & ofHideReadOnly) ofn.Flags |= OFN_HIDEREADONLY;
  if (dialog.Options & ofEnableSizing) ofn.Flags |= OFN_ENABLESIZING;
  if (dialog.Options & ofFileMustExist) ofn.Flags |= OFN_FILEMUSTEXIST;
  if (dialog.Options & ofPathMustExist) ofn.Flags |= OFN_PATHMUSTEXIST;
  if (dialog.Options & ofNoChangeDir) ofn.Flags |= OFN_NOCHANGEDIR;
  if (dialog.Options & ofOverwritePrompt) ofn.Flags |= OFN_OVERWRITEPROMPT;
  ofn.lpfnHook = OpenDialogHook;
  ofn.lCustData = reinterpret_cast<LPARAM>(&dialog);
  if (!GetOpenFileNameW(&ofn)) {
    const DWORD err = CommDlgExtendedError();
    if (err == FNERR_BUFFERTOOSMALL)
      throw EVelkanError("The chosen name is longer than the system's longest path");
    if (err) {
      char code[16];
      snprintf(code, sizeof code, "%lu", static_cast<unsigned long>(err));
      throw EVelkanError(std::string("The open-file dialog failed (error ") + code + ")");
    }
    return false;  // cancelled
  }
  dialog.FileName = NarrowName(file.data());  // see NarrowName: such names stay recognisable
  return true;
}

bool TWin32Dialogs::ShellOpen(const std::string& target) {
  HINSTANCE r =
      ShellExecuteW(DialogOwner(), L"open", Widen(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // The value is a status dressed as a handle: above 32 is success, while 2, for a file not found,
  // gives false.
  return reinterpret_cast<INT_PTR>(r) > 32;
}
