#include "platform/ui/list_box.h"

#include <algorithm>

#include "platform/core/cp1250.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/font_engine.h"
#include "platform/ui/application.h"
#include "platform/ui/design.h"
#include "platform/ui/design_values.h"
#include "platform/ui/form.h"

namespace {
constexpr int kTextIndent = 2;
constexpr int kWheelRows = 3;
}  // namespace

TListBox::TListBox(TComponent* owner) : TWinControl(owner), scrollBar_(*this) {
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  scrollBar_.OnScroll = [this](int position) { SetTopIndex(position); };
}

const std::string& TListBox::Item(int index) const {
  if (index < 0 || index >= ItemCount()) throw EStringListError(Messages::ListIndexError(index));
  return items_[static_cast<size_t>(index)];
}

void TListBox::AddItem(std::string item) {
  items_.push_back(std::move(item));
  Changed();
}

void TListBox::ClearItems() {
  if (items_.empty() && itemIndex_ == -1 && topIndex_ == 0) return;
  items_.clear();
  itemIndex_ = -1;
  focusIndex_ = 0;
  topIndex_ = 0;
  Changed();
}

void TListBox::BeginUpdate() {
  ++updateCount_;
}

void TListBox::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) Invalidate();
}

// Every change of what shows goes through here, so that a batch of changes between BeginUpdate
// and EndUpdate costs one repaint. The scroll bar follows at once: a press may come before the
// next paint.
void TListBox::Changed() {
  SyncScrollBar();
  if (updateCount_ == 0) Invalidate();
}

TRect TListBox::InnerRect() const {
  const int edge = borderStyle_ == TBorderStyle::Single ? TScrollBarPainter::kSunkenEdge : 0;
  return {edge, edge, std::max(edge, Width() - edge), std::max(edge, Height() - edge)};
}

TRect TListBox::RowsRect() const {
  return scrollBar_.ContentRect(InnerRect(), ScrollBarVisible());
}

TRect TListBox::RowRect(int index) const {
  const TRect rows = RowsRect();
  const int top = rows.Top + (index - topIndex_) * itemHeight_;
  return {rows.Left, top, rows.Right, top + itemHeight_};
}

// A row scrolled out of view has no place; one cut by the bottom edge has the part that shows.
TRect TListBox::AccessibleItemRect(int index) const {
  if (index < topIndex_ || index >= ItemCount() || !Showing()) return {};
  const TRect rows = RowsRect();
  const TRect row = RowRect(index);
  if (row.Top >= rows.Bottom) return {};
  return {row.Left, row.Top, row.Right, std::min(row.Bottom, rows.Bottom)};
}

int TListBox::PageRows() const {
  return std::max(1, InnerRect().Height() / itemHeight_);
}

bool TListBox::ScrollBarVisible() const {
  return static_cast<long long>(ItemCount()) * itemHeight_ > InnerRect().Height();
}

int TListBox::ItemAtPos(int x, int y) const {
  const TRect rows = RowsRect();
  if (!rows.Contains(x, y)) return -1;
  const int index = topIndex_ + (y - rows.Top) / itemHeight_;
  return index < ItemCount() ? index : -1;
}

void TListBox::SyncScrollBar() {
  scrollBar_.Place(InnerRect(), ItemCount(), PageRows(), topIndex_);
}

void TListBox::SetItemIndex(int index) {
  if (index < -1 || index >= ItemCount()) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  if (index >= 0) {
    focusIndex_ = index;
    ScrollIntoView(index);
  }
  Changed();
}

void TListBox::ScrollIntoView(int index) {
  if (index < topIndex_) {
    SetTopIndex(index);
  } else if (index >= topIndex_ + PageRows()) {
    SetTopIndex(index - PageRows() + 1);
  }
}

void TListBox::SetTopIndex(int index) {
  index = std::clamp(index, 0, std::max(0, ItemCount() - PageRows()));
  if (index == topIndex_) return;
  topIndex_ = index;
  SyncScrollBar();
  Changed();
}

void TListBox::FontChanged() {
  TWinControl::FontChanged();
  AdjustItemHeight();
}

// Rows are as tall as the font's line.
void TListBox::AdjustItemHeight() {
  if (TFontFace::Deferred()) return;
  const int height = std::max(1, TFontFace::For(Font()).CellHeight());
  if (height == itemHeight_) return;
  itemHeight_ = height;
  SetTopIndex(topIndex_);
  Changed();
}

void TListBox::SetBorderStyle(TBorderStyle style) {
  if (!StoreIfChanged(borderStyle_, style)) return;
  SetTopIndex(topIndex_);
  Changed();
}

void TListBox::Resize() {
  // A taller list may show rows past the last scroll position.
  SetTopIndex(topIndex_);
  SyncScrollBar();
  TWinControl::Resize();
}

void TListBox::Loaded() {
  TWinControl::Loaded();
  // Sizes set while loading raised no Resize.
  SyncScrollBar();
}

void TListBox::VisibleChanged() {
  // Hidden in the middle of a press, the release will never come here.
  selecting_ = false;
  scrollBar_.Cancel();
}

void TListBox::SelectByUser(int index) {
  if (ItemCount() == 0) return;
  index = std::clamp(index, 0, ItemCount() - 1);
  if (index == itemIndex_) {
    // Nothing new is chosen, but the user looks at the row the key or the mouse went to.
    ScrollIntoView(index);
    return;
  }
  SetItemIndex(index);
  Click();
}

std::string TListBox::AccessibleItem(int index) const {
  if (index < 0 || index >= ItemCount()) return {};
  return items_[static_cast<size_t>(index)];
}

void TListBox::AccessibleSelectItem(int index) {
  if (index >= 0 && index < ItemCount()) SelectByUser(index);
}

void TListBox::PaintRow(TCanvas& canvas, int index) {
  const TRect r = RowRect(index);
  const bool selected = index == itemIndex_;
  // A long item is cut off where the row ends.
  TCanvas cell = canvas.Clipped(r);
  if (selected) {
    cell.Brush().Style = TBrushStyle::Solid;
    cell.Brush().Color = clHighlight;
    cell.FillRect(r);
  }
  cell.Font().Assign(Font());
  if (!Enabled()) {
    cell.Font().SetColor(clGrayText);
  } else if (selected) {
    cell.Font().SetColor(clHighlightText);
  }
  cell.Brush().Style = TBrushStyle::Clear;
  cell.TextOut(r.Left + kTextIndent, r.Top, items_[static_cast<size_t>(index)]);
}

// Dotted: every other pixel of the frame inverted, so it shows on any background.
void TListBox::PaintFocusRect(TCanvas& canvas, const TRect& r) const {
  auto invert = [&canvas](int x, int y) {
    if (((x + y) & 1) != 0) return;
    const TColor c = canvas.GetPixel(x, y);
    if (c != clNone) canvas.SetPixel(x, y, TColor{ColorValue(c) ^ 0xFFFFFF});
  };
  for (int x = r.Left; x < r.Right; ++x) {
    invert(x, r.Top);
    if (r.Bottom - 1 > r.Top) invert(x, r.Bottom - 1);
  }
  for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
    invert(r.Left, y);
    if (r.Right - 1 > r.Left) invert(r.Right - 1, y);
  }
}

void TListBox::Paint(TCanvas& canvas) {
  canvas.Brush().Style = TBrushStyle::Solid;
  canvas.Brush().Color = Color();
  canvas.FillRect(ClientRect());
  if (borderStyle_ == TBorderStyle::Single)
    TScrollBarPainter::PaintSunkenEdge(canvas, ClientRect());
  const TRect rows = RowsRect();
  TCanvas area = canvas.Clipped(rows);
  const int last = std::min(ItemCount(), topIndex_ + PageRows() + 1);
  for (int index = topIndex_; index < last; ++index) PaintRow(area, index);
  if (Focused() && ItemCount() > 0 && focusIndex_ >= topIndex_ && focusIndex_ < last) {
    PaintFocusRect(area, RowRect(focusIndex_));
  }
  if (ScrollBarVisible()) scrollBar_.Paint(canvas);
}

void TListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    SyncScrollBar();
    // The scroll bar is not the list: pressing it neither selects nor takes the focus.
    if (ScrollBarVisible() && scrollBar_.MouseDown(x, y)) return;
    if (!Focused() && CanFocus()) SetFocus();
    selecting_ = true;
    const int index = ItemAtPos(x, y);
    if (index >= 0) SelectByUser(index);
  }
  TWinControl::MouseDown(button, shift, x, y);
}

void TListBox::DragSelect(int y) {
  const TRect rows = RowsRect();
  // Dragged above or below the list, the selection walks on a row at a time and takes the view
  // with it.
  int index;
  if (y < rows.Top) {
    index = topIndex_ - 1;
  } else if (y >= rows.Bottom) {
    index = topIndex_ + PageRows();
  } else {
    index = topIndex_ + (y - rows.Top) / itemHeight_;
  }
  SelectByUser(index);
}

void TListBox::MouseMove(TShiftState shift, int x, int y) {
  if (scrollBar_.MouseMove(x, y)) return;
  if (selecting_ && (shift & ssLeft) != 0) DragSelect(y);
  TWinControl::MouseMove(shift, x, y);
}

void TListBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && scrollBar_.MouseUp()) return;
  if (button == mbLeft) selecting_ = false;
  TWinControl::MouseUp(button, shift, x, y);
}

void TListBox::MouseWheel(int delta) {
  SetTopIndex(topIndex_ - kWheelRows * delta);
}

void TListBox::KeyDown(uint16_t& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  if (ItemCount() == 0) return;
  // With nothing selected the arrows first pick the row the focus rectangle marks.
  const bool none = itemIndex_ < 0;
  const int from = none ? focusIndex_ : itemIndex_;
  const int page = PageRows() - 1;
  switch (key) {
    case VK::Up:
    case VK::Left:
      SelectByUser(none ? from : from - 1);
      break;
    case VK::Down:
    case VK::Right:
      SelectByUser(none ? from : from + 1);
      break;
    case VK::Prior:
      SelectByUser(from - std::max(1, page));
      break;
    case VK::Next:
      SelectByUser(from + std::max(1, page));
      break;
    case VK::Home:
      SelectByUser(0);
      break;
    case VK::End:
      SelectByUser(ItemCount() - 1);
      break;
    default:
      break;
  }
}

// A typed character selects the next item that begins with it, whatever its case, going round
// past the end.
// Letters typed in quick succession spell the start of an item ("sow" finds SOWA); after a
// pause the next letter starts again. The same letter typed again and again steps through the
// items that begin with it.
void TListBox::KeyPress(char& key) {
  TWinControl::KeyPress(key);
  if (static_cast<unsigned char>(key) < 0x20 || ItemCount() == 0) return;
  const uint64_t now = Application.HasBackend() ? Application.Backend().NowMs() : 0;
  if (typed_.empty() || now - typedAtMs_ > kTypeAheadPauseMs) typed_.clear();
  typedAtMs_ = now;
  typed_ += AnsiUpperCase(std::string_view(&key, 1));
  const bool repeated =
      typed_.size() > 1 && typed_.find_first_not_of(typed_[0]) == std::string::npos;
  const int count = ItemCount();
  auto find = [&](const std::string& prefix, int start) {
    for (int step = 0; step < count; ++step) {
      const int index = (start + step) % count;
      const std::string& item = items_[static_cast<size_t>(index)];
      if (item.size() >= prefix.size() &&
          AnsiUpperCase(std::string_view(item).substr(0, prefix.size())) == prefix) {
        return index;
      }
    }
    return -1;
  };
  // A longer prefix may still fit the item already selected; a first letter moves on from it.
  const int from = itemIndex_ < 0 ? 0 : itemIndex_ + (typed_.size() == 1 ? 1 : 0);
  int index = find(typed_, from % count);
  if (index < 0 && repeated) index = find(typed_.substr(0, 1), (itemIndex_ + 1) % count);
  if (index >= 0 && index != itemIndex_) SelectByUser(index);
}

void TListBox::RegisterDesign(TDesignRegistry& r) {
  r.RegisterClass<TListBox, TWinControl>("TListBox");
  r.RegisterProperty<TListBox>(
      "ItemHeight", [](TListBox& l, const TDesignValue& v) { l.SetItemHeight(v.Int()); });
  r.RegisterProperty<TListBox>("BorderStyle", [](TListBox& l, const TDesignValue& v) {
    l.SetBorderStyle(DesignEnum<TBorderStyle>(
        v, {{"bsNone", TBorderStyle::None}, {"bsSingle", TBorderStyle::Single}}));
  });
}
