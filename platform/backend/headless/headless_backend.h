#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/ui/backend.h"

// A window system without a screen, for tests: windows are bitmaps, time is a virtual clock that
// moves only while the program waits, and input is injected.
class THeadlessBackend : public TBackend {
 public:
  struct Window : TBackendWindow {
    Window(THeadlessBackend& owner, uint32_t id, const TWindowParams& params);
    ~Window() override;
    uint32_t Id() const override { return id; }
    void Move(int left, int top) override { position = {left, top}; }
    TPoint Position() const override { return position; }
    void Show() override { shown = true; }
    void Hide() override { shown = false; }
    void Minimize() override;
    void Restore() override;
    bool Minimized() const override { return minimized; }
    void Raise() override {}
    void SetCursor(TCursor c) override { cursor = c; }
    void Present(const TBitmap& buffer, const std::vector<TRect>& rects) override;

    THeadlessBackend& owner;
    uint32_t id;
    TWindowParams params;
    TPoint position;
    bool shown = false;
    bool minimized = false;
    TCursor cursor = crDefault;
    TBitmap screen;                // what has been presented so far
    std::vector<TRect> presented;  // every rectangle presented, in order
  };

  struct Dialog {
    std::string title;
    std::string text;
    int width = 0;
    int height = 0;
  };

  std::unique_ptr<TBackendWindow> CreateWindow(const TWindowParams& params) override;
  uint64_t NowMs() override { return now_; }
  bool WaitEvent(TInputEvent& event, int timeoutMs, std::span<TWaitDescriptor> others) override;
  TRect Monitor() override { return {0, 0, screenSize_.X, screenSize_.Y}; }
  int PixelsPerInch() override { return pixelsPerInch_; }
  std::string ClipboardText() override { return clipboard_; }
  // Where the whole text is at hand, it counts only when its first line has something to paste.
  bool ClipboardHasText() override;
  void SetClipboardText(const std::string& text) override { clipboard_ = text; }
  std::string PrimarySelectionText() override { return primary_; }
  void SetPrimarySelectionText(const std::string& text) override { primary_ = text; }
  bool AllocateTimer() override;
  void ReleaseTimer() override;
  // Letters, digits and the keys the tests press by name; key codes come as the tests inject them.
  std::string KeysymName(uint32_t keysym) override;

  // Test controls.
  // A key without a keysym gets the one a real keyboard would have sent with it.
  void Post(TInputEvent event, int delayMs = 0);
  bool HasEventDue() const;
  // Runs the loop of `Application` for `ms` of virtual time, or until it ends, and paints what
  // that left invalid.
  void RunFor(int ms);
  // Posts an event to the main window (unless it names another) and handles it at once.
  void Deliver(TInputEvent event);
  void SetScreenSize(TPoint size) { screenSize_ = size; }
  void SetPixelsPerInch(int ppi) { pixelsPerInch_ = ppi; }
  void SetClipboard(std::string text) { clipboard_ = std::move(text); }
  void SetTimerLimit(int limit) { timerLimit_ = limit; }
  // Error boxes close this long after they open (they are modal, so they must close).
  void SetDialogLifetime(int ms) { dialogLifetimeMs_ = ms; }
  // Makes the clock jump as if the program had been busy.
  void Busy(int ms) { now_ += static_cast<uint64_t>(ms); }

  const std::vector<Dialog>& Dialogs() const { return dialogs_; }
  const std::vector<Window*>& Windows() const { return windows_; }
  Window* MainWindow() const { return windows_.empty() ? nullptr : windows_.front(); }

 private:
  struct Pending {
    uint64_t at;
    TInputEvent event;
  };

  bool Take(TInputEvent& event);

  uint64_t now_ = 1000;
  uint32_t nextId_ = 1;
  std::deque<Pending> queue_;
  std::vector<Window*> windows_;
  std::vector<Dialog> dialogs_;
  TPoint screenSize_{1024, 768};
  int pixelsPerInch_ = 96;
  std::string clipboard_;
  std::string primary_;
  int timerLimit_ = -1;
  int timersInUse_ = 0;
  int dialogLifetimeMs_ = 0;
};
