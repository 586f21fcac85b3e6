#include "platform/backend/x11/x11_drop.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <iterator>

#include "platform/backend/x11/x11_selections.h"

namespace {

constexpr long kVersion = 5;
// A source that sends nothing of the dropped text for this long has gone.
constexpr auto kStalledDrop = std::chrono::seconds(10);
// Nor does one that keeps sending hold the drop open longer than this.
constexpr auto kLongestDrop = std::chrono::seconds(10);
// More types than any real source offers; the rest of a longer list is not read.
constexpr size_t kMostTypes = 256;

}  // namespace

TX11Drop::TX11Drop(Display* display, ::Window requestor) : Dpy(display), Requestor(requestor) {
  // Large drops arrive in pieces, each announced by a property change.
  XWindowAttributes attributes{};
  long mask = XGetWindowAttributes(Dpy, Requestor, &attributes) ? attributes.your_event_mask : 0;
  XSelectInput(Dpy, Requestor, mask | PropertyChangeMask);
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
  XInternAtoms(Dpy, const_cast<char**>(names), std::size(names), False, atoms);
  Atom* out[] = {&Aware,        &EnterType, &PositionType, &StatusType, &LeaveType, &DropType,
                 &FinishedType, &Selection, &TypeList,     &ActionCopy, &Incr,      &Transfer};
  for (size_t i = 0; i < std::size(out); ++i) *out[i] = atoms[i];
  Preferred.assign(atoms + std::size(out), atoms + std::size(names));
  Preferred.push_back(XA_STRING);
}

void TX11Drop::Accept(::Window window) {
  long version = kVersion;
  XChangeProperty(Dpy, window, Aware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&version), 1);
  if (std::find(Targets.begin(), Targets.end(), window) == Targets.end()) {
    Targets.push_back(window);
  }
}

bool TX11Drop::HandleEvent(const XEvent& event, std::optional<std::string>& dropped,
                           ::Window& target) {
  dropped.reset();
  const auto now = TClock::now();
  if (Fetching && (now - LastProgress > kStalledDrop || now - Started > kLongestDrop)) {
    if (now - Started > kLongestDrop) ReportDroppedTransfer("a drop that took longer than 10 s");
    Finish(false);
  }
  switch (event.type) {
    case ClientMessage: {
      const XClientMessageEvent& message = event.xclient;
      if (message.format != 32 ||
          std::find(Targets.begin(), Targets.end(), message.window) == Targets.end()) {
        return false;
      }
      if (message.message_type == EnterType) {
        Enter(message);
      } else if (message.message_type == PositionType) {
        Position(message);
      } else if (message.message_type == LeaveType) {
        if (!Fetching && static_cast<::Window>(message.data.l[0]) == Source) {
          Source = None;
          ListRead = false;
        }
      } else if (message.message_type == DropType) {
        Drop(message);
      } else {
        return false;
      }
      return true;
    }
    case SelectionNotify:
      if (event.xselection.requestor != Requestor || event.xselection.selection != Selection) {
        return false;
      }
      Arrived(event.xselection, dropped, target);
      return true;
    case PropertyNotify:
      if (event.xproperty.window != Requestor || event.xproperty.atom != Transfer) return false;
      if (event.xproperty.state == PropertyNewValue && Fetching && Incremental) {
        Piece(dropped, target);
      }
      return true;
    default:
      return false;
  }
}

void TX11Drop::Enter(const XClientMessageEvent& message) {
  // A source that never finished its last drop loses it to the new one.
  if (Fetching) Finish(false);
  const auto from = static_cast<::Window>(message.data.l[0]);
  // A drag from one of our own windows is someone else's message in our name.
  if (IsOwnResource(Dpy, from)) return;
  const bool sameDrag = from == Source && ListRead;
  Source = from;
  Over = message.window;
  std::vector<Atom> offered;
  if (message.data.l[1] & 1) {
    // More than three types: the source lists them on its window, read once for each drag.
    if (!sameDrag) {
      Listed.clear();
      auto list = ReadX11Property(Dpy, Source, TypeList, false, kMostTypes * 4);
      if (list && !list->TooLarge && list->Format == 32) {
        const auto* items = reinterpret_cast<const long*>(list->Data.data());
        Listed.assign(items, items + list->Data.size() / sizeof(long));
      }
      ListRead = true;
    }
    offered = Listed;
  } else {
    for (int i = 2; i <= 4; ++i) offered.push_back(static_cast<Atom>(message.data.l[i]));
  }
  Chosen = None;
  for (Atom type : Preferred) {
    if (std::find(offered.begin(), offered.end(), type) != offered.end()) {
      Chosen = type;
      break;
    }
  }
}

void TX11Drop::Position(const XClientMessageEvent& message) {
  auto from = static_cast<::Window>(message.data.l[0]);
  if (IsOwnResource(Dpy, from)) return;
  bool accept = from == Source && Chosen != None && !Fetching;
  Over = message.window;
  // An empty rectangle: tell us of every move.
  Send(from, StatusType, accept ? 1 : 0, 0, 0, accept ? long(ActionCopy) : long(None));
}

void TX11Drop::Drop(const XClientMessageEvent& message) {
  auto from = static_cast<::Window>(message.data.l[0]);
  if (IsOwnResource(Dpy, from)) return;
  if (Fetching) {
    // Another drop while one is on its way: this one is declined, not left waiting.
    if (from != Source) Send(from, FinishedType, 0, long(None), 0, 0);
    return;
  }
  Over = message.window;
  if (from != Source || Chosen == None) {
    Source = from;
    Finish(false);
    return;
  }
  XDeleteProperty(Dpy, Requestor, Transfer);
  XConvertSelection(Dpy, Selection, Chosen, Transfer, Requestor,
                    static_cast<Time>(message.data.l[2]));
  Fetching = true;
  Incremental = false;
  Received.clear();
  LastProgress = Started = TClock::now();
}

void TX11Drop::Arrived(const XSelectionEvent& reply, std::optional<std::string>& dropped,
                       ::Window& target) {
  if (!Fetching || Incremental || reply.target != Chosen) return;
  if (reply.property == None) {
    Finish(false);
    return;
  }
  auto value = ReadX11Property(Dpy, Requestor, reply.property, true);
  if (!value || value->TooLarge) {
    if (value) ReportDroppedTransfer("a drop larger than 8 MB");
    Finish(false);
  } else if (value->Type == Incr) {
    // Reading it deleted the property: the source now sends the pieces.
    Incremental = true;
    LastProgress = TClock::now();
  } else {
    Received = std::move(value->Data);
    Complete(dropped, target);
  }
}

void TX11Drop::Piece(std::optional<std::string>& dropped, ::Window& target) {
  auto piece = ReadX11Property(Dpy, Requestor, Transfer, true, kMaxTransferBytes - Received.size());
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
  Received += piece->Data;
  LastProgress = TClock::now();
}

void TX11Drop::Complete(std::optional<std::string>& dropped, ::Window& target) {
  std::string text = std::move(Received);
  // Some sources end the text with a C string's terminator.
  while (!text.empty() && text.back() == '\0') text.pop_back();
  // STRING is Latin-1; a plain text/plain that is no UTF-8 is taken as Latin-1 too.
  if (Chosen == XA_STRING || !IsUtf8(text)) text = Latin1ToUtf8(text);
  target = Over;
  Finish(true);
  dropped = std::move(text);
}

void TX11Drop::Finish(bool accepted) {
  if (Source != None) {
    Send(Source, FinishedType, accepted ? 1 : 0, accepted ? long(ActionCopy) : long(None), 0, 0);
  }
  Source = None;
  ListRead = false;
  Chosen = None;
  Fetching = false;
  Incremental = false;
  Received.clear();
}

void TX11Drop::Send(::Window to, Atom type, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = Dpy;
  event.xclient.window = to;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(Over);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  // The source may be gone already; the error that gives is expected.
  XSendEvent(Dpy, to, False, NoEventMask, &event);
}
