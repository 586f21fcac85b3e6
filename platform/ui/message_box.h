#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/accessibility/accessible.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/backend.h"
#include "platform/ui/message_box_part.h"

// The error box of the default exception handler: its own window with the stop icon, the
// message and one OK button. It ends on OK, Enter, Space, Escape or the window's close. To a
// screen reader it is an alert, titled as its window, holding its message and its button.
class TMessageBox : public TAccessible {
 public:
  TMessageBox(TBackend& backend, const std::string& title, const std::string& text,
              const TBitmap* icon);
  TMessageBox(const TMessageBox&) = delete;
  TMessageBox& operator=(const TMessageBox&) = delete;
  virtual ~TMessageBox() = default;
  uint32_t WindowId() const { return window_ != nullptr ? window_->Id() : 0; }
  bool Done() const { return done_; }
  void HandleEvent(const TInputEvent& event);
  const std::string& Title() const { return title_; }
  const std::string& Text() const { return text_; }
  // Ends the box as its OK button does.
  void Close() { done_ = true; }
  // Only the box on top of the others has the keyboard; the application says which that is.
  bool OnTop() const { return onTop_; }
  void SetOnTop(bool onTop) { onTop_ = onTop; }

  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::Alert; }
  std::string AccessibleName() const override { return title_; }
  uint32_t AccessibleStates() const override;
  TRect AccessibleExtents() const override;
  std::vector<TAccessible*> AccessibleChildren() const override;
  TAccessible* AccessibleWindow() const override { return const_cast<TMessageBox*>(this); }
  TAccessible* AccessibleFocused() const override;
  // The message's place, or the button's, on the screen.
  TRect PartExtents(bool button) const;

  // Places, sizes and the font's height, in pixels at the screen's resolution.
  struct TMetrics {
    int margin;
    int icon;
    int buttonWidth;
    int buttonHeight;
    int maxTextWidth;
    int leastTextWidth;
    int leastWidth;
    // Room left for the frame and caption a window manager adds.
    int titleBarAllowance;
    int fontHeight;  // negative: the characters' height
  };

 private:
  TFont DialogFont() const;
  void Paint();
  void Present();
  TRect ButtonRect() const;
  // The message as shown: wrapped to the box and cut to the screen.
  std::vector<std::string> Lines(TCanvas& canvas) const;

  std::string title_;
  std::string text_;
  TMetrics metrics_;
  int maxTextWidth_ = 0;
  size_t maxLines_ = 1;
  TBitmap buffer_;
  // Made on buffer_ and kept with it: the font set while measuring stays for painting.
  TCanvas canvas_{buffer_};
  std::unique_ptr<TBackendWindow> window_;
  bool done_ = false;
  bool pressed_ = false;
  bool onTop_ = false;
  TMessageBoxPart message_{*this, TAccessibleRole::Label};
  TMessageBoxPart button_{*this, TAccessibleRole::PushButton};
};
