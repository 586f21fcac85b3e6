/*
 * Runs a top-level window: it creates the platform window on first show, routes input to the
 * controls inside it, tracks focus, mouse capture and hover, repaints dirty areas and scales the
 * layout to the screen's density. Input enters through HandleEvent, which offers it to an open
 * popup first and then passes it to the mouse or key code, from where it reaches a control.
 * Drawing is deferred: InvalidateRect collects rectangles, and Update paints them into the back
 * buffer and presents them to the window. LetGo must hear of controls that go away, because the
 * form holds plain pointers to them. Loaded has to run once the design is applied, since scaling
 * and automatic sizing wait for it.
 */
#include "platform/ui/form.h"

#include <algorithm>

#include "platform/accessibility/accessible_listener.h"
#include "platform/core/exceptions.h"
#include "platform/core/startup_trace.h"
#include "platform/core/system.h"
#include "platform/ui/accessible_tree.h"
#include "platform/ui/application.h"
#include "platform/ui/design.h"
#include "platform/ui/design_values.h"
#include "platform/ui/pixels_per_inch.h"
#include "platform/ui/popup_menu.h"

namespace {
// Climbs the parent chain from control, so a control counts as inside itself and a null control is
// inside nothing.
bool IsInside(const TControl* control, const TControl* ancestor) {
  for (const TControl* c = control; c != nullptr; c = c->Parent()) {
    if (c == ancestor) return true;
  }
  return false;
}

// Up to eight separate rectangles are kept; the ninth makes InvalidateRect merge them all into
// one.
constexpr size_t kMaxDirtyRects = 8;
}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner) {}

// The loop relies on each deleted component taking itself off Components(); going from the back
// removes the latest entries first.
TForm::~TForm() {
  // Children go first, while the form they report to still exists.
  while (!Components().empty()) delete Components().back();
}

// While the design is loading the flag is just stored, as the controls to measure may not exist
// yet; Loaded calls AdjustSize afterwards.
void TForm::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  if (!Loading()) AdjustSize();
}

// The comparison with the old bounds has to come before the base call, which replaces them. A
// resize gives the back buffer its new size and marks the whole client area dirty, so the next
// Update redraws all of it. Before the window exists neither step is needed, because Show sizes
// the buffer itself.
void TForm::SetBounds(int left, int top, int width, int height) {
  const bool moved = left != Left() || top != Top();
  const bool resized = width != Width() || height != Height();
  TWinControl::SetBounds(left, top, width, height);
  if (moved && window_ != nullptr) window_->Move(left, top);
  if (resized && window_ != nullptr) {
    backBuffer_.SetSize(width, height, clWhite);
    InvalidateRect(ClientRect());
  }
}

void TForm::Loaded() {
  TWinControl::Loaded();
  // The design is drawn at its own resolution; on another screen everything scales with it.
  if (Application.HasBackend()) {
    // A form designed at 96 and shown at 144 pixels per inch gets ScaleBy(144, 96). AdjustSize
    // follows the scaling so that it measures the controls at their final places.
    const int ppi = SanePixelsPerInch(Application.Backend().PixelsPerInch());
    if (ppi > 0 && ppi != pixelsPerInch_) {
      // Set first: what a control sizes while it is scaled (a scroll bar's width) is read at
      // the new density.
      const int designed = pixelsPerInch_;
      pixelsPerInch_ = ppi;
      ScaleBy(ppi, designed);
    }
  }
  AdjustSize();
}

// The right and bottom edges of the visible controls' joint extent become the form's width and
// height, so the margin left of and above the controls stays. If the extent reaches to 110 and 60,
// the form becomes 110 by 60. Hidden controls don't count, and with nothing visible the size is
// left alone.
void TForm::AdjustSize() {
  if (!autoSize_) return;
  TRect extent;
  for (TControl* c : Controls()) {
    if (c->Visible()) extent = extent.Union(c->BoundsRect());
  }
  if (!extent.IsEmpty()) SetBounds(Left(), Top(), extent.Right, extent.Bottom);
}

// An exception from the handler goes to the application and not to the caller, which carries on as
// if the handler had returned.
void TForm::DoCreate() {
  try {
    if (OnCreate) OnCreate(this);
  } catch (...) {
    Application.HandleException(std::current_exception());
  }
}

// The window is made on the first call and reused afterwards, so centring happens just once and a
// form moved by the user reappears where it was left.
void TForm::Show() {
  SetVisible(true);
  if (window_ == nullptr) {
    TBackend& backend = Application.Backend();
    if (position_ == poScreenCenter) {
      const TRect monitor = backend.Monitor();
      // With no window yet and the back buffer sized just below, the form's own SetBounds would
      // have nothing to add. A form 800 wide on a monitor 1920 wide starts 560 from its left edge;
      // one larger than the monitor starts at the monitor's edge, since the offset is never below
      // 0.
      TWinControl::SetBounds(monitor.Left + std::max(0, (monitor.Width() - Width()) / 2),
                             monitor.Top + std::max(0, (monitor.Height() - Height()) / 2), Width(),
                             Height());
    }
    backBuffer_.SetSize(Width(), Height(), clWhite);
    TWindowParams params;
    params.title = Application.Title();
    params.left = Left();
    params.top = Top();
    params.width = Width();
    params.height = Height();
    params.icon = Application.Icon();
    params.iconSet = Application.IconSet();
    window_ = backend.CreateWindow(params);
    if (window_ == nullptr) throw EOutOfResources("Error creating window");
  }
  window_->Show();
  StartupMilestone("window mapped");
  if (!shownOnce_) {
    shownOnce_ = true;
    // A started program's window is the one the user works in, with or without a window
    // manager to activate it.
    window_->Raise();
    if (activeControl_ != nullptr) {
      activeControl_->DoEnter();
      activeControl_->Invalidate();
    }
  }
  // This must follow the window's creation, because InvalidateRect ignores requests made without a
  // window. Update then paints at once, so the window doesn't wait for a later repaint to get its
  // content.
  InvalidateRect(ClientRect());
  Update();
}

void TForm::Hide() {
  if (window_ != nullptr) window_->Hide();
}

// OnClose can refuse by setting caNone; without a handler the close goes ahead. Closing the main
// form ends the application and sets closed_, after which further calls do nothing and HandleEvent
// drops input. Another form is merely hidden, so it can be shown and closed again, with OnClose
// running each time.
void TForm::Close() {
  if (closed_) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  if (Application.MainForm() == this) {
    // The lists and whatever else OnClose released must not be reached by anything that still
    // arrives before the loop ends.
    closed_ = true;
    Application.Terminate();
  } else {
    Hide();
  }
}

// The new control is recorded before either one is told, so code run by DoExit or DoEnter already
// finds the new focus in place. Passing null leaves the form without a focused control; passing
// the current one does nothing.
void TForm::FocusControl(TWinControl* control) {
  if (activeControl_ == control) return;
  TWinControl* old = activeControl_;
  activeControl_ = control;
  if (old != nullptr) {
    old->DoExit();
    old->Invalidate();
  }
  if (control != nullptr) {
    control->DoEnter();
    control->Invalidate();
  }
  Application.Accessibility().TouchedAll();
  if (old != nullptr) NotifyAccessible(old, TAccessibleEvent::FocusChanged);
  if (control != nullptr) NotifyAccessible(control, TAccessibleEvent::FocusChanged);
}

// Drops the form's pointers to a control that is going away. For a destroyed control, pointers are
// compared directly and simply cleared, because calling DoExit or MouseLeave on it would reach an
// object being torn down. Otherwise the control still works, so focus and hover anywhere within it
// are ended the regular way, with their notifications.
void TForm::LetGo(TControl* control, TLetGo why) {
  const bool destroyed = why == TLetGo::Destroyed;
  auto held = [&](const TControl* pointer) {
    return pointer != nullptr && (destroyed ? pointer == control : IsInside(pointer, control));
  };
  if (held(activeControl_)) {
    if (destroyed) {
      activeControl_ = nullptr;
    } else {
      FocusControl(nullptr);
    }
  }
  if (held(capture_)) capture_ = nullptr;
  if (held(hover_)) {
    if (destroyed) {
      hover_ = nullptr;
    } else {
      SetHover(nullptr);
    }
  }
  if (destroyed && popup_ == control) popup_ = nullptr;
}

void TForm::SelectNext(bool forward) {
  std::vector<TWinControl*> stops;
  CollectTabStops(stops);
  std::erase_if(stops, [](TWinControl* w) { return !w->CanFocus(); });
  if (stops.empty()) return;
  const auto it = std::find(stops.begin(), stops.end(), activeControl_);
  const int count = static_cast<int>(stops.size());
  // With no current stop the index starts just outside the list, so forward lands on the first
  // stop and backward on the last. The second modulo handles the negative remainder: with three
  // stops, going back from 0 gives -1 % 3 = -1, then (-1 + 3) % 3 = 2.
  int index = it == stops.end() ? (forward ? -1 : count) : static_cast<int>(it - stops.begin());
  index = ((forward ? index + 1 : index - 1) % count + count) % count;
  FocusControl(stops[static_cast<size_t>(index)]);
}

// Just records what needs painting; Update does the work. A rectangle overlapping a recorded one
// is merged into it, and one outside the client area is dropped.
void TForm::InvalidateRect(const TRect& rect) {
  const TRect r = rect.Intersect(ClientRect());
  if (r.IsEmpty() || window_ == nullptr) return;
  for (TRect& d : dirty_) {
    if (!d.Intersect(r).IsEmpty()) {
      d = d.Union(r);
      return;
    }
  }
  dirty_.push_back(r);
  if (dirty_.size() > kMaxDirtyRects) {
    TRect all;
    for (const TRect& d : dirty_) all = all.Union(d);
    dirty_ = {all};
  }
}

void TForm::Paint(TCanvas& canvas) {
  canvas.Brush().Color = Color();
  canvas.FillRect(ClientRect());
}

void TForm::Update() {
  if (window_ == nullptr || dirty_.empty()) return;
  // The list is taken over before painting, so a control that invalidates itself while it paints
  // adds to the next Update and doesn't alter the list being walked here.
  const std::vector<TRect> rects = std::move(dirty_);
  dirty_.clear();
  for (const TRect& r : rects) PaintRect(r);
  window_->Present(backBuffer_, rects);
  StartupMilestone("first frame presented");
  // Paint errors are reported after the frame is presented, and the list is emptied first, so a
  // repaint set off while they are handled starts with none.
  std::vector<std::exception_ptr> errors = std::move(paintErrors_);
  paintErrors_.clear();
  for (auto& error : errors) Application.HandleException(error);
}

// The form and its controls in their stacking order, each clipped to the rectangle. A step that
// an opaque control painted later covers whole would be painted over unseen, and is left out:
// the credits' every tick repaints only the credits.
void TForm::PaintRect(const TRect& rect) {
  std::vector<TPaintStep> steps{{this, rect}};
  PlanPaint(rect, steps);
  std::vector<bool> hidden(steps.size(), false);
  std::vector<TRect> opaqueAbove;
  // Goes from the topmost step down, collecting the clips of opaque controls on the way. A step is
  // hidden when a single one of those clips contains it; two that cover it just between them don't
  // count, so it is still painted.
  for (size_t i = steps.size(); i-- > 0;) {
    const TRect& clip = steps[i].clip;
    hidden[i] = std::any_of(opaqueAbove.begin(), opaqueAbove.end(),
                            [&](const TRect& above) { return above.Contains(clip); });
    if (steps[i].control->Opaque()) opaqueAbove.push_back(clip);
  }
  const TSurface* surface = &backBuffer_.Surface();
  for (size_t i = 0; i < steps.size(); ++i) {
    if (hidden[i]) continue;
    TControl* control = steps[i].control;
    TCanvas canvas(surface, control == this ? TPoint{0, 0} : control->FormOrigin(), steps[i].clip);
    if (control == this) {
      Paint(canvas);
      continue;
    }
    // A control that throws doesn't stop the loop, so the controls stacked above it still get
    // painted.
    try {
      control->Paint(canvas);
    } catch (...) {
      PaintFailed(std::current_exception());
    }
  }
}

// Sends pixels already in the back buffer to the window without painting, and leaves the dirty
// list as it is.
void TForm::PresentRect(const TRect& rect) {
  const TRect r = rect.Intersect(ClientRect());
  if (window_ != nullptr && !r.IsEmpty()) window_->Present(backBuffer_, {r});
}

// Descends from container to child, making the point relative to each child in turn: (50, 40)
// inside a panel at (30, 10) becomes (20, 30). A disabled child ends the search, so its enabled
// container is returned. The result is null when the point hits no enabled control, which callers
// treat as the form itself or as nothing.
TControl* TForm::ControlAt(int x, int y) const {
  const TWinControl* container = this;
  TControl* found = nullptr;
  int localX = x;
  int localY = y;
  while (container != nullptr) {
    TControl* child = container->ControlAtPos(localX, localY);
    if (child == nullptr || !child->Enabled()) break;
    found = child;
    localX -= child->Left();
    localY -= child->Top();
    container = dynamic_cast<TWinControl*>(child);
  }
  return found;
}

// As with focus, the new state is stored before the calls, so a handler that asks for the same
// hover again returns at once.
void TForm::SetHover(TControl* control) {
  if (hover_ == control) return;
  TControl* old = hover_;
  hover_ = control;
  if (old != nullptr) old->MouseLeave();
  if (control != nullptr) control->MouseEnter();
}

void TForm::HandleMouse(const TInputEvent& event) {
  mouseInWindow_ = event.kind != TInputEvent::MouseLeave;
  if (mouseInWindow_) mousePos_ = {event.x, event.y};
  TControl* under = ControlAt(event.x, event.y);
  if (window_ != nullptr && mouseInWindow_)
    window_->SetCursor(under != nullptr ? under->Cursor() : crDefault);
  if (event.kind != TInputEvent::MouseLeave) SetHover(under);
  // While the left button is held, the control it was pressed on goes on receiving moves and the
  // release, even when the pointer is over another one. Hover and cursor still follow the control
  // actually under the pointer.
  TControl* target = capture_ != nullptr ? capture_ : under;
  if (target == nullptr) target = this;
  const TPoint origin = target->FormOrigin();
  const int x = event.x - origin.X;
  const int y = event.y - origin.Y;
  switch (event.kind) {
    case TInputEvent::MouseDown:
      // Capture is set before the control sees the press, so a LetGo made from within its handler
      // can clear it. Set afterwards, it could point at a control that is already gone.
      if (event.button == mbLeft) capture_ = target;
      target->MouseDown(event.button, event.shift, x, y);
      break;
    case TInputEvent::MouseMove:
      target->MouseMove(event.shift, x, y);
      break;
    case TInputEvent::MouseUp:
      if (event.button == mbLeft) capture_ = nullptr;
      target->MouseUp(event.button, event.shift, x, y);
      break;
    case TInputEvent::MouseLeave:
      // During a drag the hover outlives the pointer leaving the window, since the captured
      // control is still in use.
      if (capture_ == nullptr) SetHover(nullptr);
      break;
    case TInputEvent::Wheel:
      // The wheel scrolls what is under the pointer, focused or not.
      if (under != nullptr) under->MouseWheel(event.wheel);
      break;
    default:
      break;
  }
}

// Tab and Shift+Tab move the focus and never reach the control as a key press, though their
// release does. With Ctrl or Alt held, Tab is an ordinary key for the focused control.
void TForm::HandleKey(const TInputEvent& event) {
  uint16_t key = event.key;
  if (event.kind == TInputEvent::KeyDown) {
    if (key == VK::Tab && (event.shift & (ssCtrl | ssAlt)) == 0) {
      SelectNext((event.shift & ssShift) == 0);
      return;
    }
    if (activeControl_ != nullptr) activeControl_->KeyDown(key, event.shift);
  } else if (activeControl_ != nullptr) {
    activeControl_->KeyUp(key, event.shift);
  }
}

void TForm::HandleEvent(const TInputEvent& event) {
  // Whatever the popup accepts goes no further, whichever kind of event it is.
  if (popup_ != nullptr && popup_->HandleInput(event)) return;
  switch (event.kind) {
    case TInputEvent::MouseDown:
    case TInputEvent::MouseUp:
    case TInputEvent::MouseMove:
    case TInputEvent::MouseLeave:
    case TInputEvent::Wheel:
      if (!closed_) HandleMouse(event);
      break;
    case TInputEvent::KeyDown:
    case TInputEvent::KeyUp:
      if (!closed_) HandleKey(event);
      break;
    case TInputEvent::Text:
      if (!closed_ && activeControl_ != nullptr) activeControl_->TextInput(event.text);
      break;
    case TInputEvent::Drop:
      if (!closed_ && OnDropText) OnDropText(this, event.text);
      break;
    case TInputEvent::CloseRequest:
      Close();
      break;
    case TInputEvent::Exposed:
    case TInputEvent::Restored:
      InvalidateRect(ClientRect());
      break;
    case TInputEvent::Moved:
      // The window is already there: only the form's record of its place follows.
      TWinControl::SetBounds(event.x, event.y, Width(), Height());
      break;
    case TInputEvent::Activated:
    case TInputEvent::Deactivated:
      active_ = event.kind == TInputEvent::Activated;
      Application.Accessibility().TouchedAll();
      NotifyAccessible(this, TAccessibleEvent::ActiveChanged);
      if (activeControl_ != nullptr) activeControl_->WindowActivationChanged();
      break;
    default:
      break;
  }
}

// Each control keeps the scaled distance of all four of its edges from its parent's edges: a
// child inset by one pixel into a panel, which shows as a frame, is then inset by the same
// amount on every side, where scaling its place and size apart would round the far edges
// differently (1 pixel on two sides and 2 on the others at 144 pixels per inch).
void TForm::ScaleBy(int m, int d) {
  if (m == d) return;
  auto scale = [&](auto&& self, TControl* control, TPoint oldParent, TPoint newParent) -> void {
    const TPoint old{control->Width(), control->Height()};
    // For a child at 10, 30 wide, in a parent 100 wide, going from 96 to 144: the left distance 10
    // becomes 15, the right distance 100 - 10 - 30 = 60 becomes 90, and the parent is now 150
    // wide, so the child gets 150 - 15 - 90 = 45.
    const int left = MulDiv(control->Left(), m, d);
    const int top = MulDiv(control->Top(), m, d);
    const int right = MulDiv(oldParent.X - control->Left() - old.X, m, d);
    const int bottom = MulDiv(oldParent.Y - control->Top() - old.Y, m, d);
    control->SetBounds(left, top, std::max(0, newParent.X - left - right),
                       std::max(0, newParent.Y - top - bottom));
    // A control using its parent's font is skipped, because that font is scaled on the parent;
    // scaling it here too would apply the factor twice.
    if (!control->ParentFont()) {
      control->Font().SetHeight(MulDiv(control->Font().Height(), m, d));
      control->SetParentFont(false);
    }
    control->ChangeScale(m, d);
    if (auto* w = dynamic_cast<TWinControl*>(control)) {
      // The size is read back after SetBounds and ChangeScale, so the children are placed against
      // what the control really became, while old still holds its size from before.
      const TPoint size{control->Width(), control->Height()};
      for (TControl* child : w->Controls()) self(self, child, old, size);
    }
  };
  // The old size must be taken before SetBounds, as the children's right and bottom distances are
  // measured from it. The form's own position isn't scaled.
  const TPoint old{Width(), Height()};
  Font().SetHeight(MulDiv(Font().Height(), m, d));
  SetBounds(Left(), Top(), MulDiv(Width(), m, d), MulDiv(Height(), m, d));
  const TPoint size{Width(), Height()};
  for (TControl* child : Controls()) scale(scale, child, old, size);
}

void TForm::RegisterDesign(TDesignRegistry& r) {
  // Registered as a base, TForm shares its properties with the forms derived from it but can't be
  // created by a design. This has to come before the properties, which attach to the registered
  // class.
  r.RegisterBase<TForm, TWinControl>("TForm");
  r.RegisterProperty<TForm>("ClientWidth",
                            [](TForm& f, const TDesignValue& v) { f.SetClientWidth(v.Int()); });
  r.RegisterProperty<TForm>("ClientHeight",
                            [](TForm& f, const TDesignValue& v) { f.SetClientHeight(v.Int()); });
  r.RegisterProperty<TForm>("AutoSize",
                            [](TForm& f, const TDesignValue& v) { f.SetAutoSize(v.Bool()); });
  // Records the density the design was drawn at, which Loaded later compares with the screen's.
  r.RegisterProperty<TForm>("PixelsPerInch",
                            [](TForm& f, const TDesignValue& v) { f.SetPixelsPerInch(v.Int()); });
  r.RegisterProperty<TForm>("TextHeight",
                            [](TForm& f, const TDesignValue& v) { f.SetTextHeight(v.Int()); });
  r.RegisterProperty<TForm>("BorderStyle", [](TForm& f, const TDesignValue& v) {
    f.SetBorderStyle(DesignEnum<TBorderStyle>(
        v, {{"bsNone", TBorderStyle::None}, {"bsSingle", TBorderStyle::Single}}));
  });
  // An empty list is accepted and changes nothing on the form; any other value fails the load.
  r.RegisterProperty<TForm>("BorderIcons", [](TForm&, const TDesignValue& v) {
    if (v.kind != TDesignValue::List || !v.items.empty())
      throw EDesignError("only [] is supported");
  });
  r.RegisterProperty<TForm>("Position", [](TForm& f, const TDesignValue& v) {
    f.SetPosition(
        DesignEnum<TPosition>(v, {{"poDesigned", poDesigned}, {"poScreenCenter", poScreenCenter}}));
  });
  r.RegisterEvent<TForm, TNotifyEvent>("OnCreate",
                                       [](TForm& f, const TNotifyEvent& e) { f.OnCreate = e; });
  r.RegisterEvent<TForm, TCloseEvent>("OnClose",
                                      [](TForm& f, const TCloseEvent& e) { f.OnClose = e; });
}
