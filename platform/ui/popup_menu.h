#pragma once

#include <string>
#include <vector>

#include "platform/ui/backend.h"
#include "platform/ui/win_control.h"

struct TMenuItem {
  std::string caption;  // cp1250; "-" draws a separating line
  bool enabled = true;
  TNotifyEvent onClick;
  bool IsSeparator() const { return caption == "-"; }
};

// A context menu in the flat style: a black box with a white frame and one command a row.
// It opens over the window of the control that asks for it and takes the mouse and keyboard
// while open: arrows, Home and End move between the commands that can act, Enter or a click
// runs one; Escape, a click elsewhere or the window losing the focus closes it. Commands that
// cannot act are greyed and cannot be chosen.
class TPopupMenu : public TWinControl {
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;

  int AddItem(const std::string& caption, TNotifyEvent onClick);
  void AddSeparator();
  int ItemCount() const { return static_cast<int>(items_.size()); }
  const TMenuItem& Item(int index) const { return items_[static_cast<size_t>(index)]; }
  void SetItemEnabled(int index, bool enabled);

  // Just before it opens: the place to enable and disable the commands.
  TNotifyEvent OnPopup;

  // Opens at a point of `invoker`'s client area, shifted so that it stays inside the part of the
  // window that is on the screen. Opened from the keyboard, its first command that can act is
  // chosen at once, as the desktop's menus do: the keys go on from there, and a screen reader
  // says which command Enter would run.
  void Popup(TControl& invoker, int x, int y, bool byKeyboard = false);
  void CloseUp();
  bool IsOpen() const { return open_; }
  // The command under the pointer or chosen with the keys, or -1.
  int HotIndex() const { return hot_; }
  // Where row `index` lies in the menu's client area.
  TRect ItemRect(int index);

  // While open, the window's input comes here first; true when it was the menu's.
  bool HandleInput(const TInputEvent& event);
  void Paint(TCanvas& canvas) override;

  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::PopupMenu; }
  int AccessibleItemCount() const override { return open_ ? ItemCount() : 0; }
  std::string AccessibleItem(int index) const override;
  int AccessibleSelectedItem() const override { return hot_; }
  TAccessibleRole AccessibleItemRole(int index) const override;
  bool AccessibleItemEnabled(int index) const override;
  bool AccessibleItemAction(int index) override;
  TRect AccessibleItemRect(int index) const override;

 private:
  int RowHeight(int index);
  int ItemAt(int y);
  void SetHot(int index);
  void MoveHot(int step);
  void Choose(int index);
  TPoint MeasuredSize();

  std::vector<TMenuItem> items_;
  bool open_ = false;
  int hot_ = -1;
};
