#include "platform/ui/list_box.h"

#include <algorithm>

#include "platform/core/exceptions.h"

TListBox::TListBox(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
}

const std::string& TListBox::Item(int index) const {
  if (index < 0 || index >= ItemCount()) throw EStringListError(Messages::ListIndexError(index));
  return items_[static_cast<size_t>(index)];
}

void TListBox::AddItem(std::string item) {
  items_.push_back(std::move(item));
  if (updateCount_ == 0) Invalidate();
}

void TListBox::ClearItems() {
  items_.clear();
  itemIndex_ = -1;
  topIndex_ = 0;
  if (updateCount_ == 0) Invalidate();
}

void TListBox::BeginUpdate() { ++updateCount_; }

void TListBox::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) Invalidate();
}

int TListBox::VisibleRows() const { return std::max(1, Height() / std::max(1, itemHeight_)); }

bool TListBox::ScrollBarShown() const { return ItemCount() * itemHeight_ > Height(); }

void TListBox::SetItemIndex(int index) {
  if (index < -1 || index >= ItemCount()) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  if (index >= 0) {
    if (index < topIndex_) SetTopIndex(index);
    else if (index >= topIndex_ + VisibleRows()) SetTopIndex(index - VisibleRows() + 1);
  }
  Invalidate();
}

void TListBox::SetTopIndex(int index) {
  index = std::clamp(index, 0, std::max(0, ItemCount() - VisibleRows()));
  if (index == topIndex_) return;
  topIndex_ = index;
  Invalidate();
}

void TListBox::SetItemHeight(int height) {
  if (itemHeight_ == height || height <= 0) return;
  itemHeight_ = height;
  Invalidate();
}

void TListBox::SetBorderStyle(TListBorderStyle style) {
  if (borderStyle_ == style) return;
  borderStyle_ = style;
  Invalidate();
}

void TListBox::SelectByUser(int index) {
  index = std::clamp(index, 0, ItemCount() - 1);
  if (ItemCount() == 0 || index == itemIndex_) return;
  SetItemIndex(index);
  Click();
}

void TListBox::Paint(TCanvas& canvas) {
  canvas.Brush().Style = bsSolid;
  canvas.Brush().Color = Color();
  canvas.FillRect(ClientRect());
  canvas.Font().Assign(Font());
  for (int row = 0; row <= VisibleRows() && topIndex_ + row < ItemCount(); ++row) {
    const int index = topIndex_ + row;
    const TRect r{0, row * itemHeight_, Width(), (row + 1) * itemHeight_};
    const bool selected = index == itemIndex_;
    if (selected) {
      canvas.Brush().Color = clHighlight;
      canvas.FillRect(r);
    }
    canvas.Font().SetColor(selected ? clHighlightText : Font().Color());
    canvas.Brush().Style = bsClear;
    canvas.TextOut(2, r.Top, items_[static_cast<size_t>(index)]);
    canvas.Brush().Style = bsSolid;
  }
}

void TListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    if (!Focused() && CanFocus()) SetFocus();
    selecting_ = true;
    if (y >= 0 && y < Height()) SelectByUser(topIndex_ + y / itemHeight_);
  }
  TWinControl::MouseDown(button, shift, x, y);
}

void TListBox::MouseMove(TShiftState shift, int x, int y) {
  if (selecting_ && (shift & ssLeft)) {
    const int row = y < 0 ? -1 : y / itemHeight_;
    SelectByUser(topIndex_ + std::min(row, VisibleRows() - 1));
  }
  TWinControl::MouseMove(shift, x, y);
}

void TListBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) selecting_ = false;
  TWinControl::MouseUp(button, shift, x, y);
}

void TListBox::MouseWheel(int delta) { SetTopIndex(topIndex_ - 3 * delta); }

void TListBox::KeyDown(uint16_t& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  const int current = itemIndex_;
  switch (key) {
    case VK::Up: SelectByUser(current < 0 ? 0 : current - 1); break;
    case VK::Down: SelectByUser(current + 1); break;
    case VK::Prior: SelectByUser(current - (VisibleRows() - 1)); break;
    case VK::Next: SelectByUser(current + VisibleRows() - 1); break;
    case VK::Home: SelectByUser(0); break;
    case VK::End: SelectByUser(ItemCount() - 1); break;
    default: break;
  }
}
