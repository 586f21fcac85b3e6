#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/backend.h"

// The error box of the default exception handler: its own window with the stop icon, the
// message and one OK button. It ends on OK, Enter, Space, Escape or the window's close.
class TMessageBox {
 public:
  TMessageBox(TBackend& backend, const std::string& title, const std::string& text,
              const TBitmap* icon);
  uint32_t WindowId() const { return window_ != nullptr ? window_->Id() : 0; }
  bool Done() const { return done_; }
  void HandleEvent(const TInputEvent& event);
  const std::string& Title() const { return title_; }
  const std::string& Text() const { return text_; }
  // Ends the box as its OK button does.
  void Close() { done_ = true; }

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
};
