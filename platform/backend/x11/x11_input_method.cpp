#include "platform/backend/x11/x11_input_method.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <clocale>
#include <cstring>

#include "platform/core/monotonic_clock.h"

namespace {

// How long a server may take to say what it serves. A live one answers within milliseconds; one
// that says nothing in this time is taken for one that never will.
constexpr uint64_t kAnswerLimitMs = 2000;
constexpr int kLocalesAnswered = 1;
constexpr int kTransportAnswered = 2;

bool NamesBuiltInMethod(std::string_view name) {
  return name == "none" || name == "local";
}

}  // namespace

std::string MethodNameOfModifiers(std::string_view modifiers) {
  constexpr std::string_view kIm = "@im=";
  const size_t start = modifiers.find(kIm);
  if (start == std::string_view::npos) return {};
  const std::string_view rest = modifiers.substr(start + kIm.size());
  return std::string(rest.substr(0, rest.find('@')));
}

bool MethodAsksServer(std::string_view methodName, std::string_view selectionName) {
  if (NamesBuiltInMethod(methodName)) return false;
  constexpr std::string_view kServer = "@server=";
  if (selectionName.substr(0, kServer.size()) != kServer) return methodName.empty();
  if (methodName.empty()) return true;
  std::string_view names = selectionName.substr(kServer.size());
  for (;;) {
    const size_t comma = names.find(',');
    if (names.substr(0, comma) == methodName) return true;
    if (comma == std::string_view::npos) return false;
    names.remove_prefix(comma + 1);
  }
}

TX11InputMethod::TX11InputMethod(Display* display, std::function<void(bool alive)> leaving,
                                 std::function<void()> opened)
    : display_(display), leaving_(std::move(leaving)), opened_(std::move(opened)) {}

TX11InputMethod::~TX11InputMethod() {
  Close();
  if (prober_ != 0) XDestroyWindow(display_, prober_);
}

void TX11InputMethod::Start() {
  if (started_) return;
  started_ = true;
  // The input method reads the locale's character set; Polish letters need a UTF-8 one, and a
  // program started with none (LANG unset) would get no text beyond ASCII from it.
  const char* ctype = std::setlocale(LC_CTYPE, "");
  if (ctype == nullptr || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0 ||
      !XSupportsLocale()) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C");
  }
  const char* modifiers = XSetLocaleModifiers("");
  modifiersUsable_ = modifiers != nullptr;
  if (modifiersUsable_) name_ = MethodNameOfModifiers(modifiers);
  // Xlib looks for servers on the first screen's root, whatever the default screen.
  const ::Window root = RootWindow(display_, 0);
  const char* names[] = {"XIM_SERVERS", "LOCALES", "TRANSPORT"};
  Atom atoms[3];
  XInternAtoms(display_, const_cast<char**>(names), 3, False, atoms);
  servers_ = atoms[0];
  locales_ = atoms[1];
  transport_ = atoms[2];
  prober_ =
      XCreateWindow(display_, root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
  // A server that starts later, or again after it went away, announces itself on the root's
  // list of servers. Xlib's own watch for it (XRegisterIMInstantiateCallback) opens the method
  // inside the event filter, where a server that never answers would hold the program.
  watch_ = modifiersUsable_ && !name_.empty() && !NamesBuiltInMethod(name_);
  if (watch_) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, root, &attributes);
    XSelectInput(display_, root, attributes.your_event_mask | PropertyChangeMask);
  }
  Begin();
}

XIC TX11InputMethod::CreateContext(::Window window, long& filterMask) {
  filterMask = 0;
  if (method_ == nullptr) return nullptr;
  XIC context = XCreateIC(method_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                          XNClientWindow, window, XNFocusWindow, window, nullptr);
  if (context != nullptr) XGetICValues(context, XNFilterEvents, &filterMask, nullptr);
  return context;
}

// The servers that XOpenIM would ask, each of which it would wait for without a limit.
std::vector<Atom> TX11InputMethod::ServersToAsk() {
  std::vector<Atom> result;
  if (!modifiersUsable_ || NamesBuiltInMethod(name_)) return result;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, RootWindow(display_, 0), servers_, 0, 1000000, False, XA_ATOM,
                         &type, &format, &count, &after, &data) != Success) {
    return result;
  }
  if (data == nullptr) return result;
  if (type == XA_ATOM && format == 32) {
    const auto* listed = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      if (XGetSelectionOwner(display_, listed[i]) == None) continue;
      char* selectionName = XGetAtomName(display_, listed[i]);
      if (selectionName == nullptr) continue;
      if (MethodAsksServer(name_, selectionName)) result.push_back(listed[i]);
      XFree(selectionName);
    }
  }
  XFree(data);
  return result;
}

void TX11InputMethod::Begin() {
  if (deadlineMs_ != 0) {
    askAgain_ = true;
    return;
  }
  asked_ = ServersToAsk();
  if (asked_.empty()) {
    // No server to wait for: XOpenIM finds none or opens the built-in method, both at once.
    Settle(true);
    return;
  }
  deadlineMs_ = MonotonicMs() + kAnswerLimitMs;
  Ask(asked_.front());
}

// The two questions XOpenIM asks first, each of which it waits for without a limit.
void TX11InputMethod::Ask(Atom selection) {
  answers_ = 0;
  XConvertSelection(display_, selection, locales_, locales_, prober_, CurrentTime);
  XConvertSelection(display_, selection, transport_, transport_, prober_, CurrentTime);
  XFlush(display_);
}

bool TX11InputMethod::HandleEvent(const XEvent& event) {
  if (event.type == SelectionNotify && event.xselection.requestor == prober_) {
    const XSelectionEvent& answer = event.xselection;
    if (answer.property != None) XDeleteProperty(display_, prober_, answer.property);
    if (deadlineMs_ == 0 || asked_.empty() || answer.selection != asked_.front()) return true;
    if (answer.target == locales_) answers_ |= kLocalesAnswered;
    if (answer.target == transport_) answers_ |= kTransportAnswered;
    if (answers_ != (kLocalesAnswered | kTransportAnswered)) return true;
    asked_.erase(asked_.begin());
    if (!asked_.empty()) {
      Ask(asked_.front());
      return true;
    }
    deadlineMs_ = 0;
    Settle(true);
    return true;
  }
  if (event.type == PropertyNotify && event.xproperty.window == RootWindow(display_, 0) &&
      event.xproperty.atom == servers_ && event.xproperty.state == PropertyNewValue && watch_ &&
      !fromServer_) {
    Begin();
  }
  return false;
}

void TX11InputMethod::Poll() {
  if (reopen_) {
    reopen_ = false;
    Begin();
  }
  if (deadlineMs_ != 0 && MonotonicMs() >= deadlineMs_) {
    // A server that keeps silent is not opened: Xlib would wait for it for ever.
    deadlineMs_ = 0;
    asked_.clear();
    Settle(false);
  }
}

int TX11InputMethod::WaitLimitMs() const {
  if (reopen_) return 0;
  if (deadlineMs_ == 0) return -1;
  const uint64_t now = MonotonicMs();
  return now >= deadlineMs_ ? 0 : static_cast<int>(deadlineMs_ - now);
}

void TX11InputMethod::Settle(bool serversAnswered) {
  if (serversAnswered && modifiersUsable_ && !fromServer_ && XSetLocaleModifiers("") != nullptr) {
    if (XIM method = XOpenIM(display_, nullptr, nullptr, nullptr)) Use(method, watch_);
  }
  // The method the environment names may not be running, or not answering: the built-in one
  // still gives dead keys and Compose.
  if (method_ == nullptr && XSetLocaleModifiers("@im=none") != nullptr) {
    if (XIM method = XOpenIM(display_, nullptr, nullptr, nullptr)) Use(method, false);
  }
  if (askAgain_) {
    askAgain_ = false;
    if (watch_ && !fromServer_) Begin();
  }
}

void TX11InputMethod::Use(XIM method, bool fromServer) {
  Close();
  method_ = method;
  fromServer_ = fromServer;
  // When the server goes away, Xlib frees the method and every context of it; without word of
  // it the next key would be looked up in freed memory.
  XIMCallback gone{reinterpret_cast<XPointer>(this), &TX11InputMethod::ServerGone};
  XSetIMValues(method_, XNDestroyCallback, &gone, nullptr);
  opened_();
}

void TX11InputMethod::Close() {
  if (method_ == nullptr) return;
  leaving_(true);
  XIM method = method_;
  method_ = nullptr;
  fromServer_ = false;
  XCloseIM(method);
}

// Called by Xlib inside XFilterEvent, on the server window's DestroyNotify, just before it frees
// the method and its contexts: they must only be forgotten, never closed. Opening another one
// here would run inside Xlib's teardown of this one, so the loop does it on its next pass; until
// then keys come from the keyboard map.
void TX11InputMethod::ServerGone(XIM method, XPointer self, XPointer) {
  auto* input = reinterpret_cast<TX11InputMethod*>(self);
  if (method != input->method_) return;
  input->method_ = nullptr;
  input->fromServer_ = false;
  input->leaving_(false);
  input->reopen_ = true;
}
