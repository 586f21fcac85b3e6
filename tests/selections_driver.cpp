// Drives the X11 selections and drop target on a real display for tests/window/selections_test.sh,
// and plays the other programs those meet: an owner that never answers, a requestor that leaves
// in the middle of a large transfer, a clipboard manager, a drag source, and hostile ones: an
// owner or a drag source whose text never ends, a requestor that names the owner's own window.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend/x11/x11_drop.h"
#include "platform/backend/x11/x11_selections.h"

namespace {

using TClock = std::chrono::steady_clock;

// As the backend does: an error is expected of some requests and never ends the program.
int IgnoreError(Display*, XErrorEvent*) {
  // Xlib ignores the value; what counts is returning at all, since its default handler exits.
  // Writing to the window of a requestor that has left, for example, raises BadWindow.
  return 0;
}

Display* Open() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::cerr << "no display\n";
    // Status 2 means the driver could not run, as for wrong usage; a failed drop or drag gives 1.
    std::exit(2);
  }
  XSetErrorHandler(IgnoreError);
  return display;
}

::Window HiddenWindow(Display* display) {
  // The window is never mapped. It only gives this client an address for owning selections and
  // receiving answers.
  return XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
}

Atom Intern(Display* display, const char* name) {
  // False creates the atom if no one has used the name yet, so the order in which programs start
  // does not matter.
  return XInternAtom(display, name, False);
}

Atom SelectionNamed(Display* display, const std::string& name) {
  // Any name other than "primary" means the clipboard.
  return name == "primary" ? XA_PRIMARY : Intern(display, "CLIPBOARD");
}

std::string FileText(const char* path) {
  // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty text.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Events until the deadline, each handed to `handle`, which returns true to stop.
template <typename THandle>
bool Serve(Display* display, TClock::time_point deadline, THandle handle) {
  for (;;) {
    // The queue is emptied before waiting, because events Xlib has already read would not wake a
    // poll on the connection. XPending also flushes requests still waiting to be sent.
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (handle(event)) return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
    // The deadline is checked only once the queue is empty, so an event that has already arrived
    // is still handled.
    if (left.count() <= 0) return false;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    // A wait lasts at most 100 ms: with 250 ms left it takes up to 100, 100 and 50. The result is
    // not needed, since the loop looks at queue and clock again anyway.
    poll(&connection, 1, static_cast<int>(std::min<long>(left.count(), 100)));
  }
}

// The answer to a request, to be sent once its property is written (or None to refuse).
XEvent ReplyTo(Display* display, const XSelectionRequestEvent& request) {
  XEvent reply{};
  reply.xselection = {SelectionNotify,
                      0,
                      True,
                      display,
                      request.requestor,
                      request.selection,
                      request.target,
                      request.property,
                      request.time};
  return reply;
}

// An XDND message from the drag source `source` to `target`.
void SendXdnd(Display* display, ::Window source, ::Window target, const char* type, long l1,
              long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = Intern(display, type);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(source);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display, target, False, NoEventMask, &event);
}

// Starts an INCR answer of `size` bytes to the request; its pieces follow as the requestor
// deletes the property.
void StartIncrAnswer(Display* display, const XSelectionRequestEvent& request, long size) {
  XSelectInput(display, request.requestor, PropertyChangeMask);
  XChangeProperty(display, request.requestor, request.property, Intern(display, "INCR"), 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
}

int Read(Display* display, const std::string& selection, int timeoutMs) {
  TX11Selections selections(display, HiddenWindow(display));
  auto start = TClock::now();
  std::string text = selections.Read(SelectionNamed(display, selection), timeoutMs);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start);
  // The text goes to stdout without an added newline and the time to stderr, so the text can be
  // compared byte for byte.
  std::cout << text << std::flush;
  std::cerr << "elapsed_ms " << took.count() << "\n";
  return 0;
}

int Offers(Display* display, const std::string& selection, int timeoutMs) {
  TX11Selections selections(display, HiddenWindow(display));
  std::cout << (selections.OffersText(SelectionNamed(display, selection), timeoutMs) ? "yes" : "no")
            << "\n";
  return 0;
}

// Owns the selection until another program takes it or the time is up, then hands the
// clipboard over as the program does on exit.
int Own(Display* display, const std::string& selection, const char* path, int seconds) {
  TX11Selections selections(display, HiddenWindow(display));
  Atom atom = SelectionNamed(display, selection);
  selections.Own(atom, FileText(path), CurrentTime);
  // std::endl flushes, so a script waiting on a pipe sees the line at once.
  std::cout << "ready" << std::endl;
  bool lost = Serve(display, TClock::now() + std::chrono::seconds(seconds), [&](XEvent& event) {
    // The event is handled before its type is checked, so the selections object also learns of the
    // SelectionClear that ends the loop.
    selections.HandleEvent(event);
    return event.type == SelectionClear;
  });
  // A requestor may still be taking its pieces when the selection goes.
  Serve(display, TClock::now() + std::chrono::milliseconds(300),
        [&](XEvent& event) { return selections.HandleEvent(event), false; });
  if (lost) std::cout << "lost" << std::endl;
  // The count is taken after the grace period, so a transfer still listed here did not end within
  // it.
  std::cout << "transfers " << selections.TransfersInProgress() << std::endl;
  selections.HandOver();
  return 0;
}

int Owner(Display* display, const std::string& selection) {
  // The window id is printed in decimal, as the modes mute and target print theirs; 0 means that
  // nobody owns the selection.
  std::cout << XGetSelectionOwner(display, SelectionNamed(display, selection)) << "\n";
  return 0;
}

// Takes the selection and answers nothing, ever.
int Mute(Display* display, const std::string& selection) {
  ::Window window = HiddenWindow(display);
  XSetSelectionOwner(display, SelectionNamed(display, selection), window, CurrentTime);
  // Others are told only once the server has done it.
  XSync(display, False);
  std::cout << window << std::endl;
  // Requests are taken from the queue and dropped, so a requestor gets no SelectionNotify and has
  // to rely on its own timeout. The loop has no exit: the process must be ended from outside.
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
  }
}

// Starts reading a large selection and goes away after its first piece.
int Abandon(Display* display, const std::string& selection) {
  ::Window window = HiddenWindow(display);
  // Property changes are selected before the request, so the notice of the first piece cannot be
  // missed.
  XSelectInput(display, window, PropertyChangeMask);
  Atom property = Intern(display, "PIECE");
  XConvertSelection(display, SelectionNamed(display, selection), Intern(display, "UTF8_STRING"),
                    property, window, CurrentTime);
  bool incremental = false;
  Serve(display, TClock::now() + std::chrono::seconds(5), [&](XEvent& event) {
    if (event.type == SelectionNotify) {
      auto value = ReadX11Property(display, window, property, true);
      // An answer of type INCR announces pieces. In that protocol the owner writes the first one
      // after the requestor has deleted this property.
      incremental = value && value->Type == Intern(display, "INCR");
      // A whole or refused answer ends the wait; an incremental one goes on to the first piece.
      return !incremental;
    }
    // The first piece: the INCR property itself was written before the notice came.
    return incremental && event.type == PropertyNotify && event.xproperty.state == PropertyNewValue;
  });
  // "incr" tells how the owner answered, and is printed even if no piece came within the five
  // seconds.
  std::cout << (incremental ? "incr" : "whole") << std::endl;
  // The caller now closes the connection, which destroys the window while the owner still has
  // pieces to send.
  return 0;
}

// A clipboard manager: on SAVE_TARGETS it copies the clipboard and keeps it.
int Manager(Display* display) {
  // Two windows keep the roles apart: this one reads and owns the clipboard, the next one owns
  // CLIPBOARD_MANAGER.
  TX11Selections selections(display, HiddenWindow(display));
  ::Window window = HiddenWindow(display);
  Atom manager = Intern(display, "CLIPBOARD_MANAGER");
  Atom saveTargets = Intern(display, "SAVE_TARGETS");
  XSetSelectionOwner(display, manager, window, CurrentTime);
  // Others are told only once the server has done it.
  XSync(display, False);
  std::cout << "ready" << std::endl;
  Serve(display, TClock::now() + std::chrono::seconds(60), [&](XEvent& event) {
    // The selections object sees each event first, so it can answer requests for the saved
    // clipboard. Only requests it leaves alone go on to the manager's part.
    if (selections.HandleEvent(event) || event.type != SelectionRequest) return false;
    XSelectionRequestEvent request = event.xselectionrequest;
    if (request.selection != manager) return false;
    XEvent reply{};
    // The reply starts with property None, which means a refusal, and keeps it for any target
    // other than SAVE_TARGETS.
    reply.xselection = {
        SelectionNotify, 0,    True,        display, request.requestor, request.selection,
        request.target,  None, request.time};
    if (request.target == saveTargets) {
      Atom clipboard = Intern(display, "CLIPBOARD");
      // This blocks inside the handler for the read, given 2000 ms. The reply waits until the text
      // is copied and owned, since the requestor may exit once it has the reply.
      std::string text = selections.Read(clipboard, 2000);
      selections.Own(clipboard, text, CurrentTime);
      std::cout << "saved " << text.size() << std::endl;
      reply.xselection.property = request.property;
    }
    // A refusal is sent too, or the requestor would wait for its timeout. With an empty event mask
    // the event goes to the client that created the window.
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    return false;
  });
  return 0;
}

// A drop target window that waits for one drop and writes down the text.
int Target(Display* display, int seconds, const char* path) {
  ::Window requestor = HiddenWindow(display);
  ::Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 200, 0, 0, 0);
  TX11Drop drop(display, requestor);
  // The window accepts drops before it is mapped and its id printed, so a source cannot find it
  // unprepared.
  drop.Accept(window);
  XMapWindow(display, window);
  // Others are told only once the server has done it.
  XSync(display, False);
  // This id is the argument that the drag mode expects.
  std::cout << window << std::endl;
  std::optional<std::string> dropped;
  ::Window on = None;
  bool done = Serve(display, TClock::now() + std::chrono::seconds(seconds), [&](XEvent& event) {
    drop.HandleEvent(event, dropped, on);
    return dropped.has_value();
  });
  // Without a drop in time no file is written, so an old or absent file must not be taken for a
  // result.
  if (!done) return 1;
  std::ofstream(path, std::ios::binary) << *dropped;
  std::cout << (on == window ? "on the window" : "elsewhere") << std::endl;
  return 0;
}

// For "ż", bytes C5 BC: C5 >> 5 is 6, so the length is 2; C5 & 1F is 5, and 5 << 6 | 3C is 17C,
// which gives \U017C.
std::string Utf8ToAsciiEscapes(const std::string& text) {
  // How some toolkits fill plain text/plain: every non-ASCII letter as \U and its code.
  std::string out;
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out += text[i++];
      continue;
    }
    // Lead bytes 110xxxxx and 1110xxxx mean two and three bytes; any other non-ASCII lead is taken
    // as four.
    size_t length = (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
    uint32_t code = lead & (0x7F >> length);
    // The second condition stops at the end of a text cut off inside a letter.
    for (size_t k = 1; k < length && i + k < text.size(); ++k)
      code = (code << 6) | (text[i + k] & 0x3F);
    char escape[16];
    // Four digits are a minimum: a code above FFFF is written with five or six.
    std::snprintf(escape, sizeof escape, "\\U%04X", code);
    out += escape;
    i += length;
  }
  return out;
}

// An XDND source: drags the file's text straight onto the window and drops it there.
int Drag(Display* display, ::Window target, const char* path) {
  ::Window window = HiddenWindow(display);
  std::string text = FileText(path);
  Atom plain = Intern(display, "text/plain"),
       utf8Plain = Intern(display, "text/plain;charset=utf-8");
  Atom utf8 = Intern(display, "UTF8_STRING");
  // Plain text/plain first: the target must pick UTF-8 by its own preference.
  long types[] = {long(plain), long(utf8Plain), long(utf8), long(XA_STRING)};
  XChangeProperty(display, window, Intern(display, "XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(types), std::size(types));
  Atom selection = Intern(display, "XdndSelection");
  XSetSelectionOwner(display, selection, window, CurrentTime);
  auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
    SendXdnd(display, window, target, type, l1, l2, l3, l4);
  };
  send("XdndEnter", (5L << 24) | 1, types[0], types[1], types[2]);
  send("XdndPosition", 0, (50L << 16) | 50, CurrentTime, long(Intern(display, "XdndActionCopy")));
  bool accepted = false;
  Serve(display, TClock::now() + std::chrono::seconds(5), [&](XEvent& event) {
    if (event.type != ClientMessage || event.xclient.message_type != Intern(display, "XdndStatus"))
      return false;
    accepted = event.xclient.data.l[1] & 1;
    return true;
  });
  if (!accepted) {
    send("XdndLeave", 0, 0, 0, 0);
    std::cout << "refused" << std::endl;
    return 1;
  }
  send("XdndDrop", 0, CurrentTime, 0, 0);

  // Pieces of a large answer, handed out as the target takes them.
  struct TPending {
    ::Window Requestor;
    Atom Property, Type;
    std::string Data;
    size_t Offset;
  };
  std::vector<TPending> pending;
  constexpr size_t kPiece = 65536;
  std::string finished = "none";
  Serve(display, TClock::now() + std::chrono::seconds(30), [&](XEvent& event) {
    if (event.type == SelectionRequest) {
      XSelectionRequestEvent request = event.xselectionrequest;
      XEvent reply = ReplyTo(display, request);
      std::string data;
      if (request.target == plain)
        data = Utf8ToAsciiEscapes(text);
      else if (request.target == XA_STRING)
        data = "?";
      else if (request.target == utf8 || request.target == utf8Plain)
        data = text;
      else
        reply.xselection.property = None;
      char* name = XGetAtomName(display, request.target);
      std::cout << "asked " << (name ? name : "?") << std::endl;
      if (name) XFree(name);
      if (reply.xselection.property != None && data.size() > kPiece) {
        StartIncrAnswer(display, request, static_cast<long>(data.size()));
        pending.push_back({request.requestor, request.property, request.target, data, 0});
      } else if (reply.xselection.property != None) {
        XChangeProperty(display, request.requestor, request.property, request.target, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
      }
      XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
      for (TPending& transfer : pending) {
        if (transfer.Requestor != event.xproperty.window ||
            transfer.Property != event.xproperty.atom)
          continue;
        if (transfer.Offset > transfer.Data.size()) continue;
        size_t length = std::min(kPiece, transfer.Data.size() - transfer.Offset);
        XChangeProperty(
            display, transfer.Requestor, transfer.Property, transfer.Type, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(transfer.Data.data() + transfer.Offset),
            static_cast<int>(length));
        transfer.Offset += length == 0 ? 1 : length;
      }
    } else if (event.type == ClientMessage &&
               event.xclient.message_type == Intern(display, "XdndFinished")) {
      finished = (event.xclient.data.l[1] & 1) ? "accepted" : "declined";
      return true;
    }
    return false;
  });
  std::cout << "finished " << finished << std::endl;
  return finished == "accepted" ? 0 : 1;
}

// Owns the selection and answers every text request with an INCR transfer that never ends:
// a piece of `pieceBytes` each time the requestor takes the last, `intervalMs` after it.
int Flood(Display* display, const std::string& selection, size_t pieceBytes, int intervalMs) {
  ::Window window = HiddenWindow(display);
  XSetSelectionOwner(display, SelectionNamed(display, selection), window, CurrentTime);
  XSync(display, False);
  std::cout << "ready" << std::endl;
  const Atom utf8 = Intern(display, "UTF8_STRING");
  const std::string piece(pieceBytes, 'a');
  struct TTaker {
    ::Window Requestor;
    Atom Property;
  };
  std::vector<TTaker> takers;
  size_t sent = 0;
  Serve(display, TClock::now() + std::chrono::seconds(60), [&](XEvent& event) {
    if (event.type == SelectionRequest) {
      XSelectionRequestEvent request = event.xselectionrequest;
      XEvent reply = ReplyTo(display, request);
      if (request.target == utf8 || request.target == XA_STRING) {
        StartIncrAnswer(display, request, 1L << 30);
        takers.push_back({request.requestor, request.property});
      } else {
        reply.xselection.property = None;
      }
      XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
      for (const TTaker& taker : takers) {
        if (taker.Requestor != event.xproperty.window || taker.Property != event.xproperty.atom)
          continue;
        if (intervalMs > 0) poll(nullptr, 0, intervalMs);
        XChangeProperty(display, taker.Requestor, taker.Property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(piece.data()),
                        static_cast<int>(piece.size()));
        XFlush(display);
        if (sent++ == 0) std::cout << "sending" << std::endl;
      }
    }
    return false;
  });
  return 0;
}

// An XDND source that drops onto `target` and then sends the text in pieces that never end.
int FloodDrop(Display* display, ::Window target) {
  ::Window window = HiddenWindow(display);
  const Atom utf8 = Intern(display, "UTF8_STRING");
  XSetSelectionOwner(display, Intern(display, "XdndSelection"), window, CurrentTime);
  auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
    SendXdnd(display, window, target, type, l1, l2, l3, l4);
  };
  send("XdndEnter", 5L << 24, long(utf8), 0, 0);
  send("XdndPosition", 0, (50L << 16) | 50, CurrentTime, long(Intern(display, "XdndActionCopy")));
  send("XdndDrop", 0, CurrentTime, 0, 0);
  XFlush(display);
  const std::string piece(1 << 20, 'a');
  ::Window taker = None;
  Atom property = None;
  std::string finished = "none";
  Serve(display, TClock::now() + std::chrono::seconds(30), [&](XEvent& event) {
    if (event.type == SelectionRequest) {
      XSelectionRequestEvent request = event.xselectionrequest;
      XEvent reply = ReplyTo(display, request);
      StartIncrAnswer(display, request, 1L << 30);
      taker = request.requestor;
      property = request.property;
      XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    } else if (event.type == PropertyNotify && event.xproperty.window == taker &&
               event.xproperty.atom == property && event.xproperty.state == PropertyDelete) {
      XChangeProperty(display, taker, property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(piece.data()),
                      static_cast<int>(piece.size()));
    } else if (event.type == ClientMessage &&
               event.xclient.message_type == Intern(display, "XdndFinished")) {
      finished = (event.xclient.data.l[1] & 1) ? "accepted" : "declined";
      return true;
    }
    return false;
  });
  std::cout << "finished " << finished << std::endl;
  return 0;
}

// Asks the owner of the selection for its text with the property `property` of `requestor`, a
// window that is not ours: one of the owner's own, say.
int Spoof(Display* display, const std::string& selection, ::Window requestor,
          const std::string& property) {
  const Atom atom = SelectionNamed(display, selection);
  const ::Window owner = XGetSelectionOwner(display, atom);
  if (owner == None) return 1;
  XEvent event{};
  event.xselectionrequest.type = SelectionRequest;
  event.xselectionrequest.owner = owner;
  event.xselectionrequest.requestor = requestor == None ? owner : requestor;
  event.xselectionrequest.selection = atom;
  event.xselectionrequest.target = Intern(display, "UTF8_STRING");
  event.xselectionrequest.property = Intern(display, property.c_str());
  event.xselectionrequest.time = CurrentTime;
  XSendEvent(display, owner, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto need = [&](size_t count) {
    if (args.size() < count) {
      std::cerr
          << "usage: selections_driver "
             "read|offers|own|owner|mute|abandon|manager|target|drag|flood|flooddrop|spoof ...\n";
      std::exit(2);
    }
  };
  need(1);
  const std::string& mode = args[0];
  Display* display = Open();
  int status = 2;
  if (mode == "read" && (need(3), true)) {
    status = Read(display, args[1], std::stoi(args[2]));
  } else if (mode == "offers" && (need(3), true)) {
    status = Offers(display, args[1], std::stoi(args[2]));
  } else if (mode == "own" && (need(4), true)) {
    status = Own(display, args[1], args[2].c_str(), std::stoi(args[3]));
  } else if (mode == "owner" && (need(2), true)) {
    status = Owner(display, args[1]);
  } else if (mode == "mute" && (need(2), true)) {
    status = Mute(display, args[1]);
  } else if (mode == "abandon" && (need(2), true)) {
    status = Abandon(display, args[1]);
  } else if (mode == "manager") {
    status = Manager(display);
  } else if (mode == "target" && (need(3), true)) {
    status = Target(display, std::stoi(args[1]), args[2].c_str());
  } else if (mode == "drag" && (need(3), true)) {
    status = Drag(display, std::stoul(args[1]), args[2].c_str());
  } else if (mode == "flood" && (need(4), true)) {
    status = Flood(display, args[1], std::stoul(args[2]), std::stoi(args[3]));
  } else if (mode == "flooddrop" && (need(2), true)) {
    status = FloodDrop(display, std::stoul(args[1]));
  } else if (mode == "spoof" && (need(4), true)) {
    status = Spoof(display, args[1], std::stoul(args[2], nullptr, 0), args[3]);
  } else {
    need(99);
  }
  // Leaving closes the connection, and with it the windows other programs may still address.
  XCloseDisplay(display);
  return status;
}
