/*
 * Draws a flat push button and tracks its hover and press states from mouse events. A single
 * file-level pointer names the button that has the hover, and SetHover keeps it, the button's flag
 * and a shared timer in step. The timer polls CheckHover to end the hover once the pointer has
 * gone. A press is followed by two flags, so dragging off the button releases its look and
 * dragging back restores it; MouseUp then decides whether it was a click.
 */
#include "platform/controls/flat_speed_button.h"

#include <memory>

#include "platform/ui/design.h"
#include "platform/ui/design_values.h"
#include "platform/ui/form.h"
#include "platform/ui/timer.h"

namespace {
// The hover look may outlast the pointer's departure by about this long.
constexpr uint32_t kHoverCheckMs = 100;

// One hover timer serves every flat button; it runs only while some button has the hover.
TFlatSpeedButton* hovered = nullptr;

TTimer& HoverTimer() {
  // Made on first use, after the application, so it goes before it at exit.
  static TTimer timer(nullptr);
  // The static's initializer runs once, so the setup is not repeated on later calls.
  static const bool made = [] {
    timer.SetEnabled(false);
    timer.SetInterval(kHoverCheckMs);
    timer.SetOnTimer([](TObject*) { TFlatSpeedButton::CheckHover(); });
    return true;
  }();
  (void)made;
  return timer;
}
}  // namespace

TFlatSpeedButton::TFlatSpeedButton(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 25, 25);
  SetColor(clBtnFace);
}

// The timer outlives the button, so the shared pointer must be dropped or the next tick would use
// a destroyed object.
TFlatSpeedButton::~TFlatSpeedButton() {
  if (hovered == this) {
    hovered = nullptr;
    HoverTimer().SetEnabled(false);
  }
}

void TFlatSpeedButton::SetHover(bool hover) {
  if (mouseInControl_ == hover) return;
  mouseInControl_ = hover;
  if (hover) {
    // The old button's SetHover(false) clears the shared pointer and stops the timer, so it must
    // come before the two lines that set them for this one.
    if (hovered != nullptr && hovered != this) hovered->SetHover(false);
    hovered = this;
    HoverTimer().SetEnabled(true);
  } else if (hovered == this) {
    hovered = nullptr;
    HoverTimer().SetEnabled(false);
  }
  Invalidate();
}

void TFlatSpeedButton::CheckHover() {
  if (hovered == nullptr) return;
  TForm* form = hovered->Form();
  const bool inside = form != nullptr && hovered->Showing() &&
                      hovered->VisibleFormRect().Contains(form->MousePos().X, form->MousePos().Y) &&
                      form->MouseInWindow();
  // A pressed button keeps its hover while the pointer is dragged outside, since the press is
  // still open.
  if (!inside && !hovered->pressed_) hovered->SetHover(false);
}

void TFlatSpeedButton::MouseEnter() {
  const TForm* form = Form();
  if (form != nullptr && form->Active()) SetHover(true);
}

void TFlatSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    pressed_ = true;
    pointerInside_ = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(button, shift, x, y);
}

void TFlatSpeedButton::MouseMove(TShiftState shift, int x, int y) {
  const bool inside = ClientRect().Contains(x, y);
  if (pressed_ && inside != pointerInside_) {
    pointerInside_ = inside;
    Invalidate();
  }
  // Restores a hover that the timer has ended, or that was not given because the form was inactive
  // when the pointer came in.
  if (inside && !mouseInControl_) MouseEnter();
  TGraphicControl::MouseMove(shift, x, y);
}

void TFlatSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Worked out before the flags are cleared, as it depends on pressed_.
  const bool click = button == mbLeft && pressed_ && ClientRect().Contains(x, y);
  if (button == mbLeft && pressed_) {
    pressed_ = false;
    pointerInside_ = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(button, shift, x, y);
  // Last, so that nothing here touches the button after the click handler has run.
  if (click) Click();
}

bool TFlatSpeedButton::AccessibleAction() {
  // A hidden or disabled button cannot be clicked with the mouse either.
  if (!Showing() || !Enabled()) return false;
  Click();
  return true;
}

// Hiding drops a press in progress, so a later release does not click.
void TFlatSpeedButton::VisibleChanged() {
  if (!Visible()) {
    pressed_ = false;
    pointerInside_ = false;
    SetHover(false);
  }
}

void TFlatSpeedButton::Paint(TCanvas& canvas) {
  const int w = Width();
  const int h = Height();
  if (w <= 0 || h <= 0) return;
  TCanvas& c = bufferCanvas_;
  const bool down = Pressed();
  // A button pressed but with the pointer dragged off is drawn as hovered, not as down.
  const bool over = !down && (mouseInControl_ || pressed_);
  TColor topLeft = colorBorder_;
  TColor bottomRight = colorBorder_;
  TColor fill = Color();
  if (down) {
    topLeft = colorShadow_;
    bottomRight = colorHighLight_;
    fill = colorDown_;
  } else if (over) {
    topLeft = colorHighLight_;
    bottomRight = colorShadow_;
    fill = colorFocused_;
  }
  buffer_.SetSize(w, h, fill);
  c.Brush().Style = TBrushStyle::Solid;
  c.Brush().Color = fill;
  c.FillRect({0, 0, w, h});
  c.Pen().Color = topLeft;
  // Left and top in one colour, then right and bottom in the other. The last line aims at -1
  // because a line leaves out its end pixel, as in GDI; this way column 0 is covered too.
  c.MoveTo(0, h - 1);
  c.LineTo(0, 0);
  c.LineTo(w - 1, 0);
  c.Pen().Color = bottomRight;
  c.LineTo(w - 1, h - 1);
  c.LineTo(-1, h - 1);
  c.Font().Assign(Font());
  c.Brush().Style = TBrushStyle::Clear;
  // The caption shifts by one pixel while down: 11 pixels of text in a width of 25 start at 7, or
  // at 8 when pressed.
  const int offset = down ? 1 : 0;
  c.TextOut((w - c.TextWidth(Caption())) / 2 + offset, (h - c.TextHeight(Caption())) / 2 + offset,
            Caption());
  canvas.Draw(0, 0, buffer_);
}

void TFlatSpeedButton::RegisterDesign(TDesignRegistry& r) {
  r.RegisterClass<TFlatSpeedButton, TControl>("TFlatSpeedButton");
  r.RegisterProperty<TFlatSpeedButton>(
      "ColorFocused",
      [](TFlatSpeedButton& b, const TDesignValue& v) { b.SetColorFocused(DesignColor(v)); });
  r.RegisterProperty<TFlatSpeedButton>(
      "ColorBorder",
      [](TFlatSpeedButton& b, const TDesignValue& v) { b.SetColorBorder(DesignColor(v)); });
  r.RegisterProperty<TFlatSpeedButton>(
      "ColorShadow",
      [](TFlatSpeedButton& b, const TDesignValue& v) { b.SetColorShadow(DesignColor(v)); });
  r.RegisterProperty<TFlatSpeedButton>(
      "ColorHighLight",
      [](TFlatSpeedButton& b, const TDesignValue& v) { b.SetColorHighLight(DesignColor(v)); });
  r.RegisterProperty<TFlatSpeedButton>("ColorDown", [](TFlatSpeedButton& b, const TDesignValue& v) {
    b.SetColorDown(DesignColor(v));
  });
}
