/*
 * Builds popup menus on native menu handles and leads a chosen command back to its item. Each item
 * takes a free identifier when constructed, enters itself under it in one map shared by every
 * menu, and leaves the map when destroyed. FromCommand looks an identifier up there to find the
 * item whose Click runs the handler. Add creates the native entry, and later changes of caption or
 * state rewrite it through Apply.
 */
#include "splitter/forms/Menus.h"

#include <map>

#include "splitter/base/Text.h"
#include "splitter/forms/Errors.h"
#include "splitter/forms/Forms.h"

namespace {

std::map<WORD, TMenuItem*>& Registry() {
  static std::map<WORD, TMenuItem*> items;
  return items;
}

// Menu commands from 0x8000 up, apart from the control identifiers (which start at 1000) and
// the dialog IDs (below 10).
WORD NewCommand() {
  static WORD next = 0x8000;
  auto& reg = Registry();
  // The search resumes after the last identifier given and wraps from 0xFFFF to 0x8000, so its
  // 0x8000 tries test each identifier once. Those still held by living items are skipped.
  for (int tries = 0; tries < 0x8000; ++tries) {
    WORD id = next;
    next = next == 0xFFFF ? 0x8000 : static_cast<WORD>(next + 1);
    if (!reg.count(id)) return id;
  }
  throw EVelkanError("Too many menu items");
}

}  // namespace

// --- TMenuItem ---

TMenuItem::TMenuItem(TPopupMenu* menu, const std::string& caption)
    : menu_(menu), caption_(caption), command_(NewCommand()) {
  Registry()[command_] = this;
}

TMenuItem::~TMenuItem() { Registry().erase(command_); }

TMenuItem* TMenuItem::FromCommand(WORD command) {
  auto& reg = Registry();
  auto it = reg.find(command);
  return it == reg.end() ? nullptr : it->second;
}

void TMenuItem::Apply() {
  std::wstring caption = Widen(caption_);
  MENUITEMINFOW mi = {};
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
  mi.fType = IsSeparator() ? MFT_SEPARATOR : MFT_STRING;
  // The state is replaced as a whole, so both flags are rebuilt even when one setter changed only
  // one of them.
  mi.fState = (enabled_ ? MFS_ENABLED : MFS_DISABLED) | (checked_ ? MFS_CHECKED : 0);
  mi.wID = command_;
  mi.dwTypeData = &caption[0];
  SetMenuItemInfoW(menu_->Handle(), command_, FALSE, &mi);
}

void TMenuItem::SetCaption(const std::string& caption) {
  caption_ = caption;
  Apply();
}

void TMenuItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Apply();
}

void TMenuItem::SetChecked(bool checked) {
  checked_ = checked;
  Apply();
}

void TMenuItem::Click() {
  if (enabled_ && !IsSeparator() && OnClick) OnClick(this);
}

// --- TPopupMenu ---

TPopupMenu::TPopupMenu(TForm* owner) : owner_(owner), menu_(CreatePopupMenu()) {
  if (!menu_) RaiseLastOSError("Cannot create a menu");
}

TPopupMenu::~TPopupMenu() {
  // Destroying the items first takes their identifiers out of the registry, so a command arriving
  // later finds no item.
  items_.clear();
  DestroyMenu(menu_);
}

TMenuItem& TPopupMenu::Add(const std::string& caption, TNotifyEvent onClick) {
  items_.emplace_back(new TMenuItem(this, caption));
  TMenuItem& item = *items_.back();
  item.OnClick = std::move(onClick);
  std::wstring text = Widen(item.Caption());
  MENUITEMINFOW mi = {};
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
  mi.fType = item.IsSeparator() ? MFT_SEPARATOR : MFT_STRING;
  mi.fState = MFS_ENABLED;
  mi.wID = item.Command();
  mi.dwTypeData = &text[0];
  if (!InsertMenuItemW(menu_, GetMenuItemCount(menu_), TRUE, &mi))
    RaiseLastOSError("Cannot add a menu item");
  return item;
}

void TPopupMenu::Popup(int x, int y) {
  // The handler runs before tracking starts, so its changes to items already show in this popup.
  if (OnPopup) OnPopup(this);
  HWND owner = owner_ ? owner_->Handle() : nullptr;
  if (!owner) return;
  // The chosen item's WM_COMMAND goes to the owner form, which runs its OnClick.
  SetForegroundWindow(owner);
  TrackPopupMenu(menu_, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr);
  // The empty message makes the owner's queue turn once after tracking, the customary step that
  // lets a later popup open and close properly.
  PostMessageW(owner, WM_NULL, 0, 0);
}
