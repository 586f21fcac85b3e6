#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/ui/backend.h"
#include "platform/ui/win_control.h"

enum TPosition { poDesigned, poScreenCenter };

// A top-level window: its controls paint into one back buffer, and only what changed is put on
// the screen. Left and Top are the window's place on the screen.
class TDesignRegistry;

class TPopupMenu;

class TForm : public TWinControl {
 public:
  // Its class and properties, as a form design names them.
  static void RegisterDesign(TDesignRegistry& r);
  explicit TForm(TComponent* owner);
  ~TForm() override;

  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style) { borderStyle_ = style; }
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  void SetClientWidth(int width) { SetWidth(width); }
  void SetClientHeight(int height) { SetHeight(height); }
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int ppi) { pixelsPerInch_ = ppi; }
  void SetTextHeight(int) {}

  TNotifyEvent OnCreate;
  TCloseEvent OnClose;
  // Text dropped onto the window from another program (cp1250).
  TTextEvent OnDropText;

  void SetBounds(int left, int top, int width, int height) override;
  void Loaded() override;

  // Runs OnCreate; an exception from it goes to the default handler and creation goes on.
  void DoCreate();
  void Show();
  void Hide();
  bool WindowShown() const { return window_ != nullptr && shownOnce_; }
  // Asks to close: OnClose, then the application ends when this is its main form.
  void Close();
  bool Closed() const { return closed_; }

  TWinControl* ActiveControl() const { return activeControl_; }
  void FocusControl(TWinControl* control);
  // Makes a control the active control of a form not shown yet; it gets the focus at the
  // showing.
  void SetActiveControl(TWinControl* control) { activeControl_ = control; }
  // The one place the form lets go of a control it points at (the focus, the mouse capture, the
  // hover, the open menu). A hidden control and all it holds lose the focus and the hover as a
  // user would see them go; a destroyed one is only forgotten, each control of its own.
  enum class TLetGo { Hidden, Destroyed };
  void LetGo(TControl* control, TLetGo why);
  bool Active() const { return active_; }
  // Where the pointer was last seen over the window, in form co-ordinates.
  TPoint MousePos() const { return mousePos_; }
  bool MouseInWindow() const { return mouseInWindow_; }
  // Moves the focus to the next (or previous) focusable control in tab order.
  void SelectNext(bool forward);

  // Rectangles in form co-ordinates.
  void InvalidateRect(const TRect& rect);
  // Paints what is invalid and puts it on the screen, now.
  void Update();
  // Puts a rectangle of the back buffer on the screen without painting anything.
  void PresentRect(const TRect& rect);
  TBitmap& BackBuffer() { return backBuffer_; }
  TBackendWindow* Window() const { return window_.get(); }
  // Exceptions raised while painting, handed to the default handler after the frame.
  void PaintFailed(std::exception_ptr error) { paintErrors_.push_back(error); }

  void HandleEvent(const TInputEvent& event);
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::Frame; }
  TAccessible* AccessibleFocused() const override { return activeControl_; }
  void Paint(TCanvas& canvas) override;
  // Multiplies places, sizes and font heights by m / d (screen resolution over design).
  void ScaleBy(int m, int d);
  // The context menu open over the window, which takes its input first; nullptr when none is.
  void SetPopupMenu(TPopupMenu* menu) { popup_ = menu; }
  TPopupMenu* PopupMenu() const { return popup_; }

 private:
  void PaintRect(const TRect& rect);
  TControl* ControlAt(int x, int y) const;
  void SetHover(TControl* control);
  void HandleMouse(const TInputEvent& event);
  void HandleKey(const TInputEvent& event);
  void AdjustSize();

  TBorderStyle borderStyle_ = TBorderStyle::Single;
  TPosition position_ = poDesigned;
  bool autoSize_ = false;
  int pixelsPerInch_ = 96;
  std::unique_ptr<TBackendWindow> window_;
  TBitmap backBuffer_;
  std::vector<TRect> dirty_;
  std::vector<std::exception_ptr> paintErrors_;
  TWinControl* activeControl_ = nullptr;
  TControl* capture_ = nullptr;
  TControl* hover_ = nullptr;
  TPopupMenu* popup_ = nullptr;
  bool shownOnce_ = false;
  bool closed_ = false;
  bool active_ = false;
  TPoint mousePos_;
  bool mouseInWindow_ = false;
};
