#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/monotonic_clock.h"

// An XDND (version 5) drop target for text.
class TX11Drop {
 public:
  TX11Drop(Display* display, ::Window requestor);  // the same never-mapped window as above
  // Marks a top-level window of ours as a drop target (XdndAware = 5).
  void Accept(::Window window);
  // XdndEnter/Position/Leave/Drop client messages and the SelectionNotify (and INCR
  // PropertyNotify) of the XdndSelection transfer. Prefers text/plain;charset=utf-8, then
  // UTF8_STRING, then text/plain, then STRING. Always answers Position with Status and a drop
  // with Finished. True when the event was ours; when a drop's text has arrived, `dropped` holds
  // it (UTF-8) and `target` the window it was dropped on.
  bool HandleEvent(const XEvent& event, std::optional<std::string>& dropped, ::Window& target);

 private:
  using TClock = TMonotonicClock;

  void Enter(const XClientMessageEvent& message);
  void Position(const XClientMessageEvent& message);
  void Drop(const XClientMessageEvent& message);
  void Arrived(const XSelectionEvent& reply, std::optional<std::string>& dropped, ::Window& target);
  void Piece(std::optional<std::string>& dropped, ::Window& target);
  void Complete(std::optional<std::string>& dropped, ::Window& target);
  void Finish(bool accepted);
  void Send(::Window to, Atom type, long l1, long l2, long l3, long l4);

  Display* display_;
  ::Window requestor_;
  Atom aware_, enterType_, positionType_, statusType_, leaveType_, dropType_, finishedType_,
      selection_, typeList_, actionCopy_, incr_, transfer_;
  // The text types we take, best first.
  std::vector<Atom> preferred_;
  std::vector<::Window> targets_;

  // The drag now over one of our windows, and the transfer of its drop.
  ::Window source_ = None;
  // The types the source's list offers, read at its first Enter.
  std::vector<Atom> listed_;
  bool listRead_ = false;
  ::Window over_ = None;
  Atom chosen_ = None;
  bool fetching_ = false;
  bool incremental_ = false;
  std::string received_;
  TClock::time_point lastProgress_;
  TClock::time_point started_;
};
