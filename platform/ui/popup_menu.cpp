/*
 * Keeps a list of commands and shows it as a child of the form it opens on. Popup measures the
 * rows, finds a place for them and registers the menu with the form; from then on HandleInput
 * moves the hot row, runs a command through Choose or closes the menu through CloseUp. Measuring,
 * painting and hit testing all add up RowHeight from the top, so a change to the row layout has to
 * keep the three in step.
 */
#include "platform/ui/popup_menu.h"

#include <algorithm>

#include "platform/accessibility/accessible_listener.h"
#include "platform/graphics/font_engine.h"
#include "platform/ui/accessible_tree.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace {
constexpr int kFrame = 1;
// The same grey as greyed captions, which would vanish on it; SetHot refuses disabled rows, so the
// two do not meet.
constexpr TColor kHotFill = clGray;
constexpr TColor kGreyedText = clGray;

// Room around the captions, in proportion to the font so the menu scales with the window.
int Padding(int cellHeight) {
  // A cell 14 pixels high gives 3; one of 6 would give 1 and is raised to 2.
  return std::max(2, cellHeight / 4);
}
}  // namespace

TPopupMenu::TPopupMenu(TComponent* owner) : TWinControl(owner) {
  SetVisible(false);
  SetColor(clBlack);
  Font().SetName("Verdana");
  Font().SetHeight(-11);
  Font().SetColor(clWhite);
}

TPopupMenu::~TPopupMenu() {
  // The form holds a pointer to the open menu and has to drop it before the menu is gone.
  if (open_) CloseUp();
}

int TPopupMenu::AddItem(const std::string& caption, TNotifyEvent onClick) {
  items_.push_back({caption, true, std::move(onClick)});
  return ItemCount() - 1;
}

void TPopupMenu::AddSeparator() {
  // Stored as disabled, so the enabled check in SetHot, MoveHot and Choose passes over it without
  // a separate test.
  items_.push_back({"-", false, {}});
}

void TPopupMenu::SetItemEnabled(int index, bool enabled) {
  // at() throws std::out_of_range on a bad index, which Item() does not check.
  TMenuItem& item = items_.at(static_cast<size_t>(index));
  if (SetAndInvalidate(item.enabled, enabled) && !enabled && hot_ == index) hot_ = -1;
}

int TPopupMenu::RowHeight(int index) {
  const int cell = TFontFace::For(Font()).CellHeight();
  // With a cell of 14 and a padding of 3, a separator takes 7 pixels and a command 20.
  return Item(index).IsSeparator() ? 2 * Padding(cell) + 1 : cell + 2 * Padding(cell);
}

TPoint TPopupMenu::MeasuredSize() {
  TFontFace& face = TFontFace::For(Font());
  const int pad = Padding(face.CellHeight());
  int width = 0;
  int height = 0;
  for (int i = 0; i < ItemCount(); ++i) {
    if (!Item(i).IsSeparator()) width = std::max(width, face.TextWidth(Item(i).caption));
    height += RowHeight(i);
  }
  // Three paddings lie on each side of the widest caption, matching where Paint starts the text: a
  // caption of 80 with a padding of 3 gives 80 + 2 + 18 = 100.
  return {width + 2 * kFrame + 6 * pad, height + 2 * kFrame};
}

void TPopupMenu::Popup(TControl& invoker, int x, int y, bool byKeyboard) {
  TForm* form = invoker.Form();
  if (form == nullptr || form->Window() == nullptr) return;
  if (open_) CloseUp();
  // Called before measuring, so whatever the handler changes in the items counts towards the size.
  if (OnPopup) OnPopup(this);
  const TPoint origin = invoker.FormOrigin();
  const TPoint size = MeasuredSize();
  // Where it can show: the window, less whatever of it lies off the screen.
  TRect room = form->ClientRect();
  if (Application.HasBackend()) {
    const TPoint at = form->Window()->Position();
    // The monitor is in screen co-ordinates and is shifted into the window's. For a monitor
    // starting at 0 and a window at -100, the room starts at 100.
    room = room.Intersect(Application.Backend().Monitor().Offset(-at.X, -at.Y));
  }
  int left = origin.X + x;
  int top = origin.Y + y;
  // Open leftwards or upwards where there is no room, and never past the near edge.
  if (left + size.X > room.Right) left -= size.X;
  if (top + size.Y > room.Bottom) top -= size.Y;
  // In a room from 0 to 400, a menu 100 wide asked for at 350 flips to 250. The max comes last, so
  // a menu larger than the room keeps its near edge and runs over at the far one.
  left = std::max(room.Left, std::min(left, room.Right - size.X));
  top = std::max(room.Top, std::min(top, room.Bottom - size.Y));
  // On top of every other control of the window.
  SetParent(nullptr);
  SetParent(form);
  SetBounds(left, top, size.X, size.Y);
  hot_ = -1;
  open_ = true;
  SetVisible(true);
  form->SetPopupMenu(this);
  // hot_ was reset above, so this lands on the first enabled row.
  if (byKeyboard) MoveHot(1);
  Application.Accessibility().TouchedAll();
  NotifyAccessible(this, TAccessibleEvent::PopupOpened);
}

std::string TPopupMenu::AccessibleItem(int index) const {
  if (index < 0 || index >= ItemCount()) return {};
  std::string caption = Item(index).caption;
  // "&" marks the accelerator in a caption; a screen reader says the words.
  std::erase(caption, '&');
  return caption;
}

TAccessibleRole TPopupMenu::AccessibleItemRole(int index) const {
  return index >= 0 && index < ItemCount() && Item(index).IsSeparator() ? TAccessibleRole::Separator
                                                                        : TAccessibleRole::MenuItem;
}

bool TPopupMenu::AccessibleItemEnabled(int index) const {
  return index >= 0 && index < ItemCount() && Item(index).enabled && !Item(index).IsSeparator();
}

bool TPopupMenu::AccessibleItemAction(int index) {
  if (!open_ || !AccessibleItemEnabled(index)) return false;
  Choose(index);
  return true;
}

TRect TPopupMenu::AccessibleItemRect(int index) const {
  if (!open_ || index < 0 || index >= ItemCount()) return {};
  return const_cast<TPopupMenu*>(this)->ItemRect(index);
}

void TPopupMenu::CloseUp() {
  if (!open_) return;
  Application.Accessibility().TouchedAll();
  // Announced while the menu is still open and in its form, since afterwards AccessibleItemCount
  // answers 0.
  NotifyAccessible(this, TAccessibleEvent::PopupClosed);
  // Cleared before the calls below, so a CloseUp reached from one of them returns at once.
  open_ = false;
  hot_ = -1;
  TForm* form = Form();
  SetVisible(false);
  if (form != nullptr) form->SetPopupMenu(nullptr);
  SetParent(nullptr);
}

TRect TPopupMenu::ItemRect(int index) {
  int top = kFrame;
  for (int i = 0; i < index; ++i) top += RowHeight(i);
  // With rows of 20, 7 and 20 pixels, the third runs from 1 + 20 + 7 = 28 to 48.
  return {kFrame, top, Width() - kFrame, top + RowHeight(index)};
}

int TPopupMenu::ItemAt(int y) {
  for (int i = 0; i < ItemCount(); ++i) {
    const TRect r = ItemRect(i);
    // The bottom is exclusive, so a shared edge belongs to the lower row alone; the frame belongs
    // to none.
    if (y >= r.Top && y < r.Bottom) return i;
  }
  return -1;
}

void TPopupMenu::SetHot(int index) {
  if (index >= 0 && !Item(index).enabled) index = -1;
  SetAndInvalidate(hot_, index);
}

// The next command that can act, wrapping round; step +1 or -1.
void TPopupMenu::MoveHot(int step) {
  const int count = ItemCount();
  // With nothing hot the search starts just outside the list, so the first step reaches the first
  // or the last row.
  int index = hot_ < 0 ? (step > 0 ? -1 : count) : hot_;
  for (int tries = 0; tries < count; ++tries) {
    // % keeps the sign in C++, hence the added count: of 3 rows, going up from 0 gives (-1 + 3) %
    // 3 = 2. If no row is enabled, the loop ends after one round and hot_ stays as it was.
    index = ((index + step) % count + count) % count;
    if (Item(index).enabled) {
      SetHot(index);
      return;
    }
  }
}

void TPopupMenu::Choose(int index) {
  // ItemAt and hot_ both use -1 for no row, so callers pass it on unchecked.
  if (index < 0 || !Item(index).enabled) return;
  // Closed first: the command may open the menu again or change what it acts on.
  const TNotifyEvent action = Item(index).onClick;
  CloseUp();
  // The handler runs from the local copy, so it may change the items while it is running.
  if (action) action(this);
}

bool TPopupMenu::HandleInput(const TInputEvent& event) {
  if (!open_) return false;
  const TPoint origin = FormOrigin();
  const bool inside = BoundsRect().Contains(event.x, event.y);
  switch (event.kind) {
    case TInputEvent::MouseMove:
      SetHot(inside ? ItemAt(event.y - origin.Y) : -1);
      return true;
    case TInputEvent::MouseDown:
      // A press elsewhere only closes the menu; it does not reach what lies under it.
      if (!inside) CloseUp();
      return true;
    case TInputEvent::MouseUp:
      // Commands run on release, not on press; a release over the frame finds no row and does
      // nothing.
      if (inside && event.button != mbMiddle) Choose(ItemAt(event.y - origin.Y));
      return true;
    case TInputEvent::MouseLeave:
      SetHot(-1);
      return true;
    case TInputEvent::Wheel:
    case TInputEvent::Text:
    case TInputEvent::KeyUp:
      // Swallowed, so nothing under the open menu scrolls or receives typing.
      return true;
    case TInputEvent::KeyDown:
      switch (event.key) {
        case VK::Down:
          MoveHot(1);
          break;
        case VK::Up:
          MoveHot(-1);
          break;
        case VK::Home:
          hot_ = -1;
          MoveHot(1);
          break;
        case VK::End:
          hot_ = -1;
          MoveHot(-1);
          break;
        case VK::Return:
        case VK::Space:
          Choose(hot_);
          break;
        case VK::Escape:
        case VK::Tab:
          CloseUp();
          break;
        default:
          break;
      }
      return true;
    case TInputEvent::Deactivated:
    case TInputEvent::Drop:
    case TInputEvent::CloseRequest:
    case TInputEvent::Minimized:
      CloseUp();
      // The menu closes, but the event is still the window's to handle.
      return false;
    default:
      return false;
  }
}

void TPopupMenu::Paint(TCanvas& canvas) {
  const TRect r = ClientRect();
  canvas.Brush().Style = TBrushStyle::Solid;
  canvas.Brush().Color = Color();
  canvas.FillRect(r);
  canvas.Brush().Color = Font().Color();
  canvas.FrameRect(r);
  TFontFace& face = TFontFace::For(Font());
  const int pad = Padding(face.CellHeight());
  int top = kFrame;
  for (int i = 0; i < ItemCount(); ++i) {
    const int h = RowHeight(i);
    const TMenuItem& item = Item(i);
    if (item.IsSeparator()) {
      canvas.Brush().Color = Font().Color();
      canvas.FillRect({kFrame + pad, top + pad, r.Right - kFrame - pad, top + pad + 1});
    } else {
      if (i == hot_) {
        canvas.Brush().Color = kHotFill;
        canvas.FillRect({kFrame, top, r.Right - kFrame, top + h});
      }
      canvas.Font().Assign(Font());
      if (!item.enabled) canvas.Font().SetColor(kGreyedText);
      // Clear keeps the text's background from covering the hot fill; the fills of the following
      // rows need Solid again.
      canvas.Brush().Style = TBrushStyle::Clear;
      canvas.TextOut(kFrame + 3 * pad, top + pad, item.caption);
      canvas.Brush().Style = TBrushStyle::Solid;
    }
    top += h;
  }
}
