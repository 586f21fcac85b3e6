#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <vector>

#include "platform/backend/x11/x11_presenter.h"
#include "platform/ui/backend.h"

class TX11Connection;
class TX11InputMethod;

// One top-level window: the main form's (borderless) or a message box's (with the window
// manager's frame).
class TX11Window : public TBackendWindow {
 public:
  TX11Window(TX11Connection& connection, const TWindowParams& params);
  ~TX11Window() override;

  uint32_t Id() const override { return static_cast<uint32_t>(handle_); }
  // Remembered, not read back: moves are asynchronous, and drag co-ordinates must agree with
  // the place the program last asked for.
  void Move(int left, int top) override;
  TPoint Position() const override { return {left_, top_}; }
  void Show() override;
  void Hide() override;
  void Minimize() override;
  void Restore() override;
  bool Minimized() const override { return minimized_; }
  void Raise() override;
  void SetCursor(TCursor cursor) override;
  void Present(const TBitmap& buffer, const std::vector<TRect>& rects) override;

  ::Window Handle() const { return handle_; }
  XIC InputContext() const { return context_; }
  // Gives the window a context of the input method, where it has one open.
  void AttachInput(TX11InputMethod& method);
  // Lets the context go before its method does; with `alive` false the method already took it.
  void DetachInput(bool alive);
  bool Presented() const { return presented_; }
  TX11Presenter& Presenter() { return *presenter_; }
  // Reads the window's place from the server (one round trip); true when it is not where the
  // program thought.
  bool RefreshPosition();
  void Moved(int left, int top) {
    left_ = left;
    top_ = top;
  }
  // What the server and the window manager said of the window; each returns whether the
  // program should be told.
  void Mapped();
  void Unmapped() { viewable_ = false; }
  bool StateChanged(bool& minimized);
  void Reparented(::Window parent);
  bool ParentIsRoot() const { return parentIsRoot_; }
  bool Focused(bool focused);
  // Whether the server puts the window where the program asks: some compositors (Wayland's X
  // servers) ignore a client's own moves, and a drag must then go to the window manager. The
  // first move of each drag asks the question; a notice of the window's place made after the
  // server took that move answers it: at a place asked for, the moves are followed, for good;
  // where the window was, they are ignored, for this drag (a late answer to an older request
  // of ours, such as a raise, says the same, and must not cost every later drag). A window
  // manager that answers nothing leaves it to the wait.
  enum class TMoves { Unknown, Followed, Ignored };
  void Configured(int left, int top, unsigned long serial);
  TMoves Moves() const { return moves_; }
  // Whether a move has been asked for since the last press, and how long ago the first of them.
  bool MoveAsked() const { return askedAtMs_ != 0; }
  uint64_t MoveAskedForMs(uint64_t nowMs) const { return nowMs - askedAtMs_; }
  // A new press starts a new question; a drag handed to the window manager ends it, since what
  // the window manager then does with the window is no answer to the program's moves.
  void ForgetMoves();

 private:
  void SetProperties(const TWindowParams& params);
  void SetIcon(const TBitmap& icon);
  void SetIconSet(std::string_view bytes);
  void Activate();

  TX11Connection& connection_;
  ::Window handle_ = 0;
  XIC context_ = nullptr;
  std::unique_ptr<TX11Presenter> presenter_;
  int left_;
  int top_;
  // The moves asked for since the last press, while the question is open: where the window
  // was, the first move's request number, and every place asked for.
  uint64_t askedAtMs_ = 0;  // 0: none asked
  unsigned long askedSerial_ = 0;
  TPoint askedFrom_{};
  std::vector<TPoint> asked_;
  TMoves moves_ = TMoves::Unknown;
  bool viewable_ = false;
  bool presented_ = false;
  bool minimized_ = false;
  bool focused_ = false;
  bool parentIsRoot_ = true;
  TCursor cursor_ = crDefault;
};
