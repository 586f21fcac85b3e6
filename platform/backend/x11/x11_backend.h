#pragma once

#include <memory>
#include <string>

#include "platform/ui/backend.h"

// The real window system: our own client of the X server, on Xlib.
class TX11Backend : public TBackend {
 public:
  // Fails with a one-line message when no usable display can be opened.
  static std::unique_ptr<TX11Backend> Open(std::string& error);
  ~TX11Backend() override;

  std::unique_ptr<TBackendWindow> CreateWindow(const TWindowParams& params) override;
  uint64_t NowMs() override;
  bool WaitEvent(TInputEvent& event, int timeoutMs, std::span<TWaitDescriptor> others) override;
  TRect Monitor() override;
  int PixelsPerInch() override;
  std::string ClipboardText() override;
  bool ClipboardHasText() override;
  void SetClipboardText(const std::string& text) override;
  std::string PrimarySelectionText() override;
  void SetPrimarySelectionText(const std::string& text) override;
  void Wake() override;
  std::string KeysymName(uint32_t keysym) override;

  struct Impl;

 private:
  TX11Backend();
  std::unique_ptr<Impl> impl_;
};
