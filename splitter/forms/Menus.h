// Popup menus. Items send WM_COMMAND to the menu's form, which runs the item's OnClick.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "splitter/forms/Controls.h"

class TPopupMenu;

class TMenuItem : public TObject {
 public:
  ~TMenuItem() override;

  // "&" marks the access key; "-" makes a separator.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool IsSeparator() const { return caption_ == "-"; }
  // The WM_COMMAND identifier of this item.
  WORD Command() const { return command_; }
  TPopupMenu* Menu() const { return menu_; }

  TNotifyEvent OnClick;
  // Fires OnClick if the item is enabled (sender: this item).
  void Click();

  // The item with this command identifier, or nullptr.
  static TMenuItem* FromCommand(WORD command);

 private:
  friend class TPopupMenu;
  TMenuItem(TPopupMenu* menu, const std::string& caption);
  void Apply();

  TPopupMenu* menu_;
  std::string caption_;
  bool enabled_ = true;
  bool checked_ = false;
  WORD command_;
};

class TPopupMenu : public TObject {
 public:
  // The menu's commands go to the form (it must outlive the menu's use).
  explicit TPopupMenu(TForm* owner);
  ~TPopupMenu() override;
  TPopupMenu(const TPopupMenu&) = delete;
  TPopupMenu& operator=(const TPopupMenu&) = delete;

  // Appends an item; the reference stays valid as long as the menu.
  TMenuItem& Add(const std::string& caption, TNotifyEvent onClick = {});
  const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return items_; }
  TMenuItem& operator[](size_t i) { return *items_[i]; }

  // Shows the menu with its top left corner at x, y (screen coordinates) and returns when it
  // closes; a chosen item's OnClick runs through the form's WM_COMMAND.
  void Popup(int x, int y);

  HMENU Handle() const { return menu_; }
  TForm* Owner() const { return owner_; }
  TNotifyEvent OnPopup;  // before the menu shows

 private:
  TForm* owner_;
  HMENU menu_;
  std::vector<std::unique_ptr<TMenuItem>> items_;
};
