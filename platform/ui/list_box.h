#pragma once

#include <string>
#include <vector>

#include "platform/ui/win_control.h"

enum TListBorderStyle { bsListNone, bsListSingle };

// A single-selection, unsorted list: rows one text line high, a vertical scroll bar while the
// rows do not fit, the selected row in the system's selection colours. A selection changed by
// the mouse or the keyboard raises OnClick; one set by the program does not.
class TListBox : public TWinControl {
 public:
  explicit TListBox(TComponent* owner);

  // Items. Between BeginUpdate and EndUpdate nothing is redrawn.
  int ItemCount() const { return static_cast<int>(items_.size()); }
  // "List index out of bounds (i)" outside 0..ItemCount-1.
  const std::string& Item(int index) const;
  void AddItem(std::string item);
  void ClearItems();
  void BeginUpdate();
  void EndUpdate();

  int ItemIndex() const { return itemIndex_; }
  // Selects a row and scrolls it into view; raises no OnClick. -1 clears the selection.
  void SetItemIndex(int index);
  int TopIndex() const { return topIndex_; }
  void SetTopIndex(int index);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);
  TListBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TListBorderStyle style);

  bool AcceptsFocus() const override { return true; }
  void Paint(TCanvas& canvas) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseWheel(int delta) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;

 private:
  int VisibleRows() const;
  bool ScrollBarShown() const;
  void SelectByUser(int index);

  std::vector<std::string> items_;
  int itemIndex_ = -1;
  int topIndex_ = 0;
  int itemHeight_ = 13;
  int updateCount_ = 0;
  TListBorderStyle borderStyle_ = bsListSingle;
  bool selecting_ = false;
};
