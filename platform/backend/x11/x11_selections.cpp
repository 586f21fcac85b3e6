#include "platform/backend/x11/x11_selections.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/core/quit_signals.h"
#include "platform/core/utf8.h"

namespace {

// A requestor that takes no piece of a large answer for this long has gone without a word.
constexpr auto kStalledTransfer = std::chrono::seconds(10);
// How long the clipboard manager may stay silent before we leave without it.
constexpr auto kHandOverSilence = std::chrono::seconds(1);
// Even a manager that keeps taking pieces does not hold the exit longer than this.
constexpr auto kHandOverLongest = std::chrono::seconds(10);
// How much of a property one request reads, in 32-bit units (1 MB).
constexpr long kReadPiece = 1L << 18;
// However an owner keeps sending, a paste never holds the window longer than this.
constexpr auto kLongestRead = std::chrono::seconds(2);
// Large answers served at once; a request beyond them is refused rather than queued.
constexpr size_t kMostOutgoing = 64;

// Xlib hands out 32-bit items as longs, so on a 64-bit system each takes 8 bytes in memory, though
// it counts as 4 in the property's own offsets.
size_t ItemBytes(int format) {
  return format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
}

}  // namespace

std::optional<TX11Property> ReadX11Property(Display* display, ::Window window, Atom property,
                                            bool remove, size_t limit) {
  TX11Property result;
  long offset = 0;
  // Never ask for more than the limit allows, so a huge property costs one small read.
  const long piece = std::min(kReadPiece, static_cast<long>(limit / 4) + 1);
  for (;;) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // With `remove` the server deletes the property on the read that reaches its end, which is
    // what asks an INCR sender for its next piece.
    if (XGetWindowProperty(display, window, property, offset, piece, remove ? True : False,
                           AnyPropertyType, &type, &format, &count, &after, &data) != Success) {
      return std::nullopt;
    }
    if (type == None) {
      if (data) XFree(data);
      return std::nullopt;
    }
    const size_t serverBytes = static_cast<size_t>(offset) * 4 + count * (format / 8) + after;
    if (serverBytes > limit) {
      if (data) XFree(data);
      // Not read to its end, so not deleted by the read: a sender waiting on it is let go.
      if (remove && after != 0) XDeleteProperty(display, window, property);
      TX11Property tooLarge;
      tooLarge.Type = type;
      tooLarge.Format = format;
      tooLarge.TooLarge = true;
      return tooLarge;
    }
    size_t bytes = count * ItemBytes(format);
    if (data) {
      result.Data.append(reinterpret_cast<const char*>(data), bytes);
      XFree(data);
    }
    result.Type = type;
    result.Format = format;
    if (after == 0) return result;
    offset += static_cast<long>(count * (format / 8) / 4);
  }
}

void ReportDroppedTransfer(const char* what) {
  // A peer that tries again and again would otherwise fill the log.
  static std::vector<std::string> reported;
  if (std::find(reported.begin(), reported.end(), what) != reported.end()) return;
  reported.emplace_back(what);
  std::fprintf(stderr, "onirka: %s was dropped\n", what);
}

TX11Selections::TX11Selections(Display* display, ::Window requestor)
    : display_(display), requestor_(requestor) {
  XWindowAttributes attributes{};
  long mask =
      XGetWindowAttributes(display_, requestor_, &attributes) ? attributes.your_event_mask : 0;
  XSelectInput(display_, requestor_, mask | PropertyChangeMask);
  // Pieces of a quarter of the largest request every server takes, big requests or not.
  chunkBytes_ = static_cast<size_t>(std::max(XMaxRequestSize(display_), 4096L));
  const char* names[] = {"CLIPBOARD",
                         "UTF8_STRING",
                         "TEXT",
                         "TARGETS",
                         "MULTIPLE",
                         "INCR",
                         "ATOM_PAIR",
                         "TIMESTAMP",
                         "INTEGER",
                         "CLIPBOARD_MANAGER",
                         "SAVE_TARGETS",
                         "ONIRKA_SELECTION",
                         "ONIRKA_TIME",
                         "ONIRKA_SAVE",
                         "COMPOUND_TEXT",
                         "text/plain",
                         "text/plain;charset=utf-8"};
  Atom atoms[std::size(names)];
  XInternAtoms(display_, const_cast<char**>(names), std::size(names), False, atoms);
  Atom* out[] = {&clipboard_,   &utf8String_,   &text_,      &targets_,  &multiple_,
                 &incr_,        &atomPair_,     &timestamp_, &integer_,  &clipboardManager_,
                 &saveTargets_, &transfer_,     &timeProbe_, &saveList_, &compoundText_,
                 &textPlain_,   &textPlainUtf8_};
  for (size_t i = 0; i < std::size(names); ++i) *out[i] = atoms[i];
}

TX11Selections::TOwned* TX11Selections::OwnedOf(Atom selection) {
  auto it = std::find_if(owned_.begin(), owned_.end(),
                         [&](const TOwned& owned) { return owned.Selection == selection; });
  return it == owned_.end() ? nullptr : &*it;
}

void TX11Selections::Own(Atom selection, std::string utf8, Time time) {
  // Requests are answered by comparing their time with ours, which must be the server's.
  auto deadline = TClock::now() + std::chrono::seconds(1);
  if (time == CurrentTime) time = ServerTime(deadline);
  XSetSelectionOwner(display_, selection, requestor_, time);
  if (XGetSelectionOwner(display_, selection) != requestor_) {
    // The server ignores a time older than the selection's last change.
    time = ServerTime(deadline);
    XSetSelectionOwner(display_, selection, requestor_, time);
  }
  owned_.erase(std::remove_if(owned_.begin(), owned_.end(),
                              [&](const TOwned& owned) { return owned.Selection == selection; }),
               owned_.end());
  if (XGetSelectionOwner(display_, selection) != requestor_) return;
  owned_.push_back({selection, std::make_shared<const std::string>(std::move(utf8)), time});
}

namespace {

struct TWaitArgs {
  const std::function<bool(const XEvent&)>* Awaited;
  const std::function<bool(const XEvent&)>* Served;
};

Bool PickWaited(Display*, XEvent* event, XPointer arg) {
  auto* args = reinterpret_cast<TWaitArgs*>(arg);
  return (*args->Awaited)(*event) || (*args->Served)(*event);
}

}  // namespace

bool TX11Selections::WaitFor(const std::function<bool(const XEvent&)>& awaited, XEvent& found,
                             TClock::time_point deadline) {
  // Only what a selection needs leaves the queue; everything else keeps its place for the
  // backend's loop.
  std::function<bool(const XEvent&)> served = [this](const XEvent& event) { return IsOurs(event); };
  TWaitArgs args{&awaited, &served};
  for (;;) {
    XEvent event;
    while (XCheckIfEvent(display_, &event, PickWaited, reinterpret_cast<XPointer>(&args))) {
      if (awaited(event)) {
        found = event;
        return true;
      }
      HandleEvent(event);
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
    if (left <= 0) return false;
    // A request to quit ends the wait; its byte stays in the pipe for the loop to act on.
    pollfd fds[] = {{ConnectionNumber(display_), POLLIN, 0}, {QuitSignalDescriptor(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    if (poll(fds, count, static_cast<int>(left)) > 0 && count == 2 && (fds[1].revents & POLLIN)) {
      return false;
    }
  }
}

Time TX11Selections::ServerTime(TClock::time_point deadline) {
  // Appending nothing to a property changes nothing but tells us the server's time.
  XChangeProperty(display_, requestor_, timeProbe_, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  bool found = WaitFor(
      [this](const XEvent& e) {
        return e.type == PropertyNotify && e.xproperty.window == requestor_ &&
               e.xproperty.atom == timeProbe_;
      },
      event, deadline);
  return found ? event.xproperty.time : CurrentTime;
}

TX11Selections::TReply TX11Selections::Convert(Atom selection, Atom target,
                                               TClock::time_point deadline, int pieceMs,
                                               TClock::time_point last) {
  XDeleteProperty(display_, requestor_, transfer_);
  // A time of our own tells this answer from a late one to an earlier request, which carries
  // an earlier time.
  Time time = ServerTime(deadline);
  XConvertSelection(display_, selection, target, transfer_, requestor_, time);
  XEvent event;
  bool answered = WaitFor(
      [&](const XEvent& e) {
        const XSelectionEvent& reply = e.xselection;
        return e.type == SelectionNotify && reply.requestor == requestor_ &&
               reply.selection == selection && reply.target == target &&
               (time == CurrentTime || reply.time == CurrentTime || reply.time >= time);
      },
      event, deadline);
  if (!answered) return {};
  if (event.xselection.property == None) return {true, std::nullopt};
  auto value = ReadX11Property(display_, requestor_, event.xselection.property, true);
  if (value && value->TooLarge) {
    ReportDroppedTransfer("a paste larger than 8 MB");
    return {true, std::nullopt};
  }
  if (!value || value->Type != incr_) return {true, value};

  // Reading the INCR property deleted it, which asks the owner for the first piece.
  TX11Property whole;
  Atom property = event.xselection.property;
  for (;;) {
    bool arrived = WaitFor(
        [&](const XEvent& e) {
          return e.type == PropertyNotify && e.xproperty.window == requestor_ &&
                 e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
        },
        event, std::min(TClock::now() + std::chrono::milliseconds(pieceMs), last));
    if (!arrived) {
      if (TClock::now() >= last) ReportDroppedTransfer("a paste that took longer than 2 s");
      // Whatever the owner still sends lands on a property nobody reads.
      XDeleteProperty(display_, requestor_, property);
      return {};
    }
    auto piece = ReadX11Property(display_, requestor_, property, true,
                                 kMaxTransferBytes - whole.Data.size());
    if (!piece) continue;
    if (piece->TooLarge) {
      ReportDroppedTransfer("a paste larger than 8 MB");
      return {};
    }
    if (piece->Data.empty()) return {true, whole};
    whole.Type = piece->Type;
    whole.Format = piece->Format;
    whole.Data += piece->Data;
  }
}

std::optional<std::string> TX11Selections::TextOf(const TX11Property& value) const {
  if (value.Format != 8) return std::nullopt;
  if (value.Type == XA_STRING) return Latin1ToUtf8(value.Data);
  if (value.Type == compoundText_) {
    XTextProperty property{reinterpret_cast<unsigned char*>(const_cast<char*>(value.Data.data())),
                           value.Type, 8, value.Data.size()};
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display_, &property, &list, &count) < Success || !list) {
      return std::nullopt;
    }
    std::string text;
    for (int i = 0; i < count; ++i) text += list[i];
    XFreeStringList(list);
    return text;
  }
  if (value.Type == utf8String_ || value.Type == textPlainUtf8_) return value.Data;
  // TEXT and text/plain say nothing of their encoding: UTF-8 when it reads as such.
  if (value.Type == text_ || value.Type == textPlain_) {
    return IsUtf8(value.Data) ? value.Data : Latin1ToUtf8(value.Data);
  }
  // Some owners answer every target with what they have, pictures included.
  return std::nullopt;
}

std::string TX11Selections::Read(Atom selection, int timeoutMs) {
  if (TOwned* owned = OwnedOf(selection)) return *owned->Text;
  if (XGetSelectionOwner(display_, selection) == None) return "";
  const auto start = TClock::now();
  const auto deadline = start + std::chrono::milliseconds(timeoutMs);
  const auto last = start + kLongestRead;
  for (Atom target : {utf8String_, Atom(XA_STRING), text_}) {
    if (TClock::now() >= deadline) break;
    TReply reply = Convert(selection, target, deadline, timeoutMs, last);
    // An owner that did not answer once is not asked again.
    if (!reply.Answered) break;
    if (reply.Value) {
      if (auto text = TextOf(*reply.Value)) return *text;
    }
  }
  return "";
}

bool TX11Selections::OffersText(Atom selection, int timeoutMs) {
  if (OwnedOf(selection)) return true;
  if (XGetSelectionOwner(display_, selection) == None) return false;
  const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
  TReply reply = Convert(selection, targets_, deadline, timeoutMs, deadline);
  if (!reply.Value || reply.Value->Format != 32) return true;
  const auto* targets = reinterpret_cast<const long*>(reply.Value->Data.data());
  size_t count = reply.Value->Data.size() / sizeof(long);
  for (size_t i = 0; i < count; ++i) {
    Atom target = static_cast<Atom>(targets[i]);
    if (target == utf8String_ || target == XA_STRING || target == text_ ||
        target == compoundText_ || target == textPlain_ || target == textPlainUtf8_) {
      return true;
    }
  }
  return false;
}

bool TX11Selections::IsOurs(const XEvent& event) const {
  switch (event.type) {
    case SelectionRequest:
      return event.xselectionrequest.owner == requestor_;
    case SelectionClear:
      return event.xselectionclear.window == requestor_ &&
             (event.xselectionclear.selection == XA_PRIMARY ||
              event.xselectionclear.selection == clipboard_);
    case SelectionNotify: {
      Atom selection = event.xselection.selection;
      return event.xselection.requestor == requestor_ &&
             (selection == XA_PRIMARY || selection == clipboard_ || selection == clipboardManager_);
    }
    case PropertyNotify: {
      const XPropertyEvent& property = event.xproperty;
      if (property.window == requestor_) {
        return property.atom == transfer_ || property.atom == timeProbe_ ||
               property.atom == saveList_;
      }
      return std::any_of(outgoing_.begin(), outgoing_.end(), [&](const TOutgoing& transfer) {
        return transfer.Requestor == property.window;
      });
    }
    case DestroyNotify:
      return std::any_of(outgoing_.begin(), outgoing_.end(), [&](const TOutgoing& transfer) {
        return transfer.Requestor == event.xdestroywindow.window;
      });
    default:
      return false;
  }
}

bool TX11Selections::HandleEvent(const XEvent& event) {
  ForgetStalledTransfers();
  if (!IsOurs(event)) return false;
  switch (event.type) {
    case SelectionRequest:
      AnswerRequest(event.xselectionrequest);
      break;
    case SelectionClear: {
      const XSelectionClearEvent& clear = event.xselectionclear;
      TOwned* owned = OwnedOf(clear.selection);
      // A clear older than our latest ownership belongs to an earlier one.
      if (owned && (owned->Since == CurrentTime || clear.time >= owned->Since)) {
        owned_.erase(owned_.begin() + (owned - owned_.data()));
      }
      break;
    }
    case PropertyNotify:
      if (event.xproperty.window != requestor_) ContinueIncr(event.xproperty);
      break;
    case DestroyNotify:
      for (size_t i = outgoing_.size(); i-- > 0;) {
        if (outgoing_[i].Requestor == event.xdestroywindow.window)
          outgoing_.erase(outgoing_.begin() + i);
      }
      break;
    default:
      // Late answers to requests we gave up on.
      break;
  }
  return true;
}

void TX11Selections::AnswerRequest(const XSelectionRequestEvent& request) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = display_;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  // Clients older than the ICCCM name no property: the target then serves as one.
  Atom property = request.property == None ? request.target : request.property;
  // Our own windows never ask us: writing to one would clobber its properties or its events.
  if (IsOwnResource(display_, request.requestor)) return;
  const TOwned* owned = OwnedOf(request.selection);
  bool current = owned && (request.time == CurrentTime || owned->Since == CurrentTime ||
                           request.time >= owned->Since);
  if (current) {
    bool done = request.target == multiple_
                    ? request.property != None && AnswerMultiple(*owned, request)
                    : ConvertOne(*owned, request.requestor, request.target, property, true);
    if (done) reply.xselection.property = property;
  }
  XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
}

std::shared_ptr<const std::string> TX11Selections::DataFor(const TOwned& owned, Atom target,
                                                           Atom& type) const {
  if (target == utf8String_ || target == text_) {
    type = utf8String_;
    return owned.Text;
  }
  if (target == XA_STRING) {
    type = XA_STRING;
    if (!owned.Latin1)
      owned.Latin1 = std::make_shared<const std::string>(Utf8ToLatin1(*owned.Text));
    return owned.Latin1;
  }
  return nullptr;
}

bool TX11Selections::ConvertOne(const TOwned& owned, ::Window requestor, Atom target, Atom property,
                                bool mayStartIncr) {
  if (target == targets_) {
    long targets[] = {long(targets_),    long(multiple_), long(timestamp_),
                      long(utf8String_), long(text_),     long(XA_STRING)};
    XChangeProperty(display_, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(targets), std::size(targets));
    return true;
  }
  if (target == timestamp_) {
    long since = static_cast<long>(owned.Since);
    XChangeProperty(display_, requestor, property, integer_, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&since), 1);
    return true;
  }
  Atom type = None;
  auto data = DataFor(owned, target, type);
  if (!data) return false;
  if (data->size() > chunkBytes_) {
    if (!mayStartIncr || outgoing_.size() >= kMostOutgoing) return false;
    StartIncr(requestor, property, type, std::move(data));
    return true;
  }
  XChangeProperty(display_, requestor, property, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data->data()),
                  static_cast<int>(data->size()));
  return true;
}

bool TX11Selections::AnswerMultiple(const TOwned& owned, const XSelectionRequestEvent& request) {
  // A few pairs are all a real requestor lists.
  auto pairs = ReadX11Property(display_, request.requestor, request.property, false, 64 * 1024);
  if (!pairs || pairs->TooLarge || pairs->Format != 32) return false;
  auto* items = reinterpret_cast<long*>(pairs->Data.data());
  size_t count = pairs->Data.size() / sizeof(long) / 2 * 2;
  // Large answers are not started inside MULTIPLE: each would need a transfer of its own.
  for (size_t i = 0; i < count; i += 2) {
    Atom target = static_cast<Atom>(items[i]);
    Atom property = static_cast<Atom>(items[i + 1]);
    if (property == None || target == multiple_ ||
        !ConvertOne(owned, request.requestor, target, property, false)) {
      items[i + 1] = None;
    }
  }
  XChangeProperty(display_, request.requestor, request.property, pairs->Type, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(items), static_cast<int>(count));
  return true;
}

void TX11Selections::StartIncr(::Window requestor, Atom property, Atom type,
                               std::shared_ptr<const std::string> data) {
  // The requestor takes each piece by deleting the property; its destruction ends the transfer.
  XSelectInput(display_, requestor, PropertyChangeMask | StructureNotifyMask);
  long size = static_cast<long>(data->size());
  XChangeProperty(display_, requestor, property, incr_, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&size), 1);
  for (size_t i = outgoing_.size(); i-- > 0;) {
    if (outgoing_[i].Requestor == requestor && outgoing_[i].Property == property) {
      outgoing_.erase(outgoing_.begin() + i);
    }
  }
  outgoing_.push_back({requestor, property, type, std::move(data), 0, TClock::now()});
}

void TX11Selections::ContinueIncr(const XPropertyEvent& event) {
  if (event.state != PropertyDelete) return;
  for (size_t i = 0; i < outgoing_.size(); ++i) {
    TOutgoing& transfer = outgoing_[i];
    if (transfer.Requestor != event.window || transfer.Property != event.atom) continue;
    size_t length = std::min(chunkBytes_, transfer.Data->size() - transfer.Offset);
    XChangeProperty(display_, transfer.Requestor, transfer.Property, transfer.Type, 8,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(transfer.Data->data() + transfer.Offset),
                    static_cast<int>(length));
    transfer.Offset += length;
    transfer.LastProgress = TClock::now();
    // The empty piece that ends the transfer has just been written.
    if (length == 0) DropOutgoing(i);
    return;
  }
}

void TX11Selections::DropOutgoing(size_t index) {
  ::Window requestor = outgoing_[index].Requestor;
  outgoing_.erase(outgoing_.begin() + index);
  bool stillServed =
      std::any_of(outgoing_.begin(), outgoing_.end(),
                  [&](const TOutgoing& transfer) { return transfer.Requestor == requestor; });
  // The window may be gone already; the error that gives is expected.
  if (!stillServed) XSelectInput(display_, requestor, NoEventMask);
}

void TX11Selections::ForgetStalledTransfers() {
  auto now = TClock::now();
  for (size_t i = outgoing_.size(); i-- > 0;) {
    if (now - outgoing_[i].LastProgress > kStalledTransfer) DropOutgoing(i);
  }
}

void TX11Selections::HandOver() {
  const TOwned* owned = OwnedOf(clipboard_);
  if (!owned || XGetSelectionOwner(display_, clipboard_) != requestor_) return;
  if (XGetSelectionOwner(display_, clipboardManager_) == None) return;
  long targets[] = {long(utf8String_), long(XA_STRING)};
  XChangeProperty(display_, requestor_, saveList_, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(targets), std::size(targets));
  XConvertSelection(display_, clipboardManager_, saveTargets_, saveList_, requestor_, owned->Since);
  auto start = TClock::now();
  auto deadline = start + kHandOverSilence;
  XEvent event;
  auto saved = [this](const XEvent& e) {
    return e.type == SelectionNotify && e.xselection.requestor == requestor_ &&
           e.xselection.selection == clipboardManager_ && e.xselection.target == saveTargets_;
  };
  while (!WaitFor(saved, event, deadline)) {
    // A large clipboard still flowing to the manager keeps the wait going.
    auto latest = start;
    for (const TOutgoing& transfer : outgoing_) latest = std::max(latest, transfer.LastProgress);
    deadline = std::min(latest + kHandOverSilence, start + kHandOverLongest);
    if (deadline <= TClock::now()) return;
  }
}
