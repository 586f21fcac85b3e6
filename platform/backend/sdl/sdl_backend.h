#pragma once

#include <memory>
#include <string>

#include "platform/ui/backend.h"

// The real window system: SDL2 on X11.
class TSdlBackend : public TBackend {
 public:
  // Fails with a message when no display can be opened or it has too few colours for a window.
  static std::unique_ptr<TSdlBackend> Open(std::string& error);
  ~TSdlBackend() override;

  std::unique_ptr<TBackendWindow> CreateWindow(const TWindowParams& params) override;
  uint64_t NowMs() override;
  bool WaitEvent(TInputEvent& event, int timeoutMs) override;
  TPoint ScreenSize() override;
  int PixelsPerInch() override;
  std::string ClipboardText() override;
  void SetClipboardText(const std::string& text) override;
  std::string PrimarySelectionText() override;
  void SetPrimarySelectionText(const std::string& text) override;
  void Wake() override;

  struct Impl;

 private:
  TSdlBackend();
  std::unique_ptr<Impl> impl_;
};
