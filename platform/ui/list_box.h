#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/scroll_bar.h"
#include "platform/ui/win_control.h"

// A single-selection, unsorted list: rows one text line of its font high, a vertical scroll bar
// while the rows do not fit, the selected row in the system's selection colours. A selection
// changed by the mouse or the keyboard raises OnClick; one set by the program does not.
class TDesignRegistry;

class TListBox : public TWinControl {
 public:
  // Its class and properties, as a form design names them.
  static void RegisterDesign(TDesignRegistry& r);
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
  // The height of a row: a standard list box's rows follow its font, whatever height was stored
  // for owner-drawn rows.
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int) {}
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);

  // The item under a point of the client area; -1 over the scroll bar or past the last item.
  int ItemAtPos(int x, int y) const;
  // How many rows show whole.
  int PageRows() const;
  bool ScrollBarVisible() const;

  bool AcceptsFocus() const override { return true; }
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::List; }
  int AccessibleItemCount() const override { return ItemCount(); }
  std::string AccessibleItem(int index) const override;
  int AccessibleSelectedItem() const override { return itemIndex_; }
  // Selects as the user would, with OnClick.
  void AccessibleSelectItem(int index) override;
  TRect AccessibleItemRect(int index) const override;
  int AccessibleItemAt(int x, int y) const override { return Showing() ? ItemAtPos(x, y) : -1; }
  void Paint(TCanvas& canvas) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseWheel(int delta) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void FacesReady() override {
    TWinControl::FacesReady();
    AdjustItemHeight();
  }

 protected:
  void FontChanged() override;
  void Resize() override;
  void Loaded() override;
  void VisibleChanged() override;

 private:
  void AdjustItemHeight();
  TRect InnerRect() const;
  TRect RowsRect() const;
  TRect RowRect(int index) const;
  void Changed();
  void SyncScrollBar();
  void ScrollIntoView(int index);
  void SelectByUser(int index);
  void DragSelect(int y);
  void PaintRow(TCanvas& canvas, int index);
  void PaintFocusRect(TCanvas& canvas, const TRect& rect) const;

  std::vector<std::string> items_;
  int itemIndex_ = -1;
  int focusIndex_ = 0;  // the row the focus rectangle marks; it stays when the selection is cleared
  int topIndex_ = 0;
  int itemHeight_ = 13;
  int updateCount_ = 0;
  TBorderStyle borderStyle_ = TBorderStyle::Single;
  bool selecting_ = false;
  TScrollBarPainter scrollBar_;
  static constexpr uint64_t kTypeAheadPauseMs = 1000;
  std::string typed_;  // the letters typed in quick succession, upper case
  uint64_t typedAtMs_ = 0;
};
