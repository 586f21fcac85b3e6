#include "platform/backend/x11/x11_drop.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <iterator>

#include "platform/backend/x11/x11_selections.h"
#include "platform/core/utf8.h"

namespace {

constexpr long kVersion = 5;
// A source that sends nothing of the dropped text for this long has gone.
constexpr auto kStalledDrop = std::chrono::seconds(10);
// Nor does one that keeps sending hold the drop open longer than this.
constexpr auto kLongestDrop = std::chrono::seconds(10);
// More types than any real source offers; the rest of a longer list is not read.
constexpr size_t kMostTypes = 256;

}  // namespace

TX11Drop::TX11Drop(Display* display, ::Window requestor)
    : display_(display), requestor_(requestor) {
  // Large drops arrive in pieces, each announced by a property change.
  XWindowAttributes attributes{};
  long mask =
      XGetWindowAttributes(display_, requestor_, &attributes) ? attributes.your_event_mask : 0;
  XSelectInput(display_, requestor_, mask | PropertyChangeMask);
  const char* names[] = {"XdndAware",
                         "XdndEnter",
                         "XdndPosition",
                         "XdndStatus",
                         "XdndLeave",
                         "XdndDrop",
                         "XdndFinished",
                         "XdndSelection",
                         "XdndTypeList",
                         "XdndActionCopy",
                         "INCR",
                         "ONIRKA_DROP",
                         "text/plain;charset=utf-8",
                         "text/plain;charset=UTF-8",
                         "UTF8_STRING",
                         "text/plain"};
  Atom atoms[std::size(names)];
  XInternAtoms(display_, const_cast<char**>(names), std::size(names), False, atoms);
  Atom* out[] = {&aware_,     &enterType_,  &positionType_, &statusType_,
                 &leaveType_, &dropType_,   &finishedType_, &selection_,
                 &typeList_,  &actionCopy_, &incr_,         &transfer_};
  for (size_t i = 0; i < std::size(out); ++i) *out[i] = atoms[i];
  preferred_.assign(atoms + std::size(out), atoms + std::size(names));
  preferred_.push_back(XA_STRING);
}

void TX11Drop::Accept(::Window window) {
  long version = kVersion;
  XChangeProperty(display_, window, aware_, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&version), 1);
  if (std::find(targets_.begin(), targets_.end(), window) == targets_.end()) {
    targets_.push_back(window);
  }
}

bool TX11Drop::HandleEvent(const XEvent& event, std::optional<std::string>& dropped,
                           ::Window& target) {
  dropped.reset();
  // Every event of the connection comes here: the clock is read only while a drop is on its way.
  if (fetching_) {
    const auto now = TClock::now();
    if (now - started_ > kLongestDrop) {
      ReportDroppedTransfer("a drop that took longer than 10 s");
      Finish(false);
    } else if (now - lastProgress_ > kStalledDrop) {
      Finish(false);
    }
  }
  switch (event.type) {
    case ClientMessage: {
      const XClientMessageEvent& message = event.xclient;
      if (message.format != 32 ||
          std::find(targets_.begin(), targets_.end(), message.window) == targets_.end()) {
        return false;
      }
      if (message.message_type == enterType_) {
        Enter(message);
      } else if (message.message_type == positionType_) {
        Position(message);
      } else if (message.message_type == leaveType_) {
        if (!fetching_ && static_cast<::Window>(message.data.l[0]) == source_) {
          source_ = None;
          listRead_ = false;
        }
      } else if (message.message_type == dropType_) {
        Drop(message);
      } else {
        return false;
      }
      return true;
    }
    case SelectionNotify:
      if (event.xselection.requestor != requestor_ || event.xselection.selection != selection_) {
        return false;
      }
      Arrived(event.xselection, dropped, target);
      return true;
    case PropertyNotify:
      if (event.xproperty.window != requestor_ || event.xproperty.atom != transfer_) return false;
      if (event.xproperty.state == PropertyNewValue && fetching_ && incremental_) {
        Piece(dropped, target);
      }
      return true;
    default:
      return false;
  }
}

void TX11Drop::Enter(const XClientMessageEvent& message) {
  // A source that never finished its last drop loses it to the new one.
  if (fetching_) Finish(false);
  const auto from = static_cast<::Window>(message.data.l[0]);
  // A drag from one of our own windows is someone else's message in our name.
  if (IsOwnResource(display_, from)) return;
  const bool sameDrag = from == source_ && listRead_;
  source_ = from;
  over_ = message.window;
  std::vector<Atom> offered;
  if (message.data.l[1] & 1) {
    // More than three types: the source lists them on its window, read once for each drag.
    if (!sameDrag) {
      listed_.clear();
      auto list = ReadX11Property(display_, source_, typeList_, false, kMostTypes * 4);
      if (list && !list->TooLarge && list->Format == 32) {
        const auto* items = reinterpret_cast<const long*>(list->Data.data());
        listed_.assign(items, items + list->Data.size() / sizeof(long));
      }
      listRead_ = true;
    }
    offered = listed_;
  } else {
    for (int i = 2; i <= 4; ++i) offered.push_back(static_cast<Atom>(message.data.l[i]));
  }
  chosen_ = None;
  for (Atom type : preferred_) {
    if (std::find(offered.begin(), offered.end(), type) != offered.end()) {
      chosen_ = type;
      break;
    }
  }
}

void TX11Drop::Position(const XClientMessageEvent& message) {
  auto from = static_cast<::Window>(message.data.l[0]);
  if (IsOwnResource(display_, from)) return;
  bool accept = from == source_ && chosen_ != None && !fetching_;
  over_ = message.window;
  // An empty rectangle: tell us of every move.
  Send(from, statusType_, accept ? 1 : 0, 0, 0, accept ? long(actionCopy_) : long(None));
}

void TX11Drop::Drop(const XClientMessageEvent& message) {
  auto from = static_cast<::Window>(message.data.l[0]);
  if (IsOwnResource(display_, from)) return;
  if (fetching_) {
    // Another drop while one is on its way: this one is declined, not left waiting.
    if (from != source_) Send(from, finishedType_, 0, long(None), 0, 0);
    return;
  }
  over_ = message.window;
  if (from != source_ || chosen_ == None) {
    source_ = from;
    Finish(false);
    return;
  }
  XDeleteProperty(display_, requestor_, transfer_);
  XConvertSelection(display_, selection_, chosen_, transfer_, requestor_,
                    static_cast<Time>(message.data.l[2]));
  fetching_ = true;
  incremental_ = false;
  received_.clear();
  lastProgress_ = started_ = TClock::now();
}

void TX11Drop::Arrived(const XSelectionEvent& reply, std::optional<std::string>& dropped,
                       ::Window& target) {
  if (!fetching_ || incremental_ || reply.target != chosen_) return;
  if (reply.property == None) {
    Finish(false);
    return;
  }
  auto value = ReadX11Property(display_, requestor_, reply.property, true);
  if (!value || value->TooLarge) {
    if (value) ReportDroppedTransfer("a drop larger than 8 MB");
    Finish(false);
  } else if (value->Type == incr_) {
    // Reading it deleted the property: the source now sends the pieces.
    incremental_ = true;
    lastProgress_ = TClock::now();
  } else {
    received_ = std::move(value->Data);
    Complete(dropped, target);
  }
}

void TX11Drop::Piece(std::optional<std::string>& dropped, ::Window& target) {
  auto piece =
      ReadX11Property(display_, requestor_, transfer_, true, kMaxTransferBytes - received_.size());
  if (!piece) return;
  if (piece->TooLarge) {
    ReportDroppedTransfer("a drop larger than 8 MB");
    Finish(false);
    return;
  }
  if (piece->Data.empty()) {
    Complete(dropped, target);
    return;
  }
  received_ += piece->Data;
  lastProgress_ = TClock::now();
}

void TX11Drop::Complete(std::optional<std::string>& dropped, ::Window& target) {
  std::string text = std::move(received_);
  // Some sources end the text with a C string's terminator.
  while (!text.empty() && text.back() == '\0') text.pop_back();
  // STRING is Latin-1; a plain text/plain that is no UTF-8 is taken as Latin-1 too.
  if (chosen_ == XA_STRING || !IsUtf8(text)) text = Latin1ToUtf8(text);
  target = over_;
  Finish(true);
  dropped = std::move(text);
}

void TX11Drop::Finish(bool accepted) {
  if (source_ != None) {
    Send(source_, finishedType_, accepted ? 1 : 0, accepted ? long(actionCopy_) : long(None), 0, 0);
  }
  source_ = None;
  listRead_ = false;
  chosen_ = None;
  fetching_ = false;
  incremental_ = false;
  received_.clear();
}

void TX11Drop::Send(::Window to, Atom type, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display_;
  event.xclient.window = to;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(over_);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  // The source may be gone already; the error that gives is expected.
  XSendEvent(display_, to, False, NoEventMask, &event);
}
