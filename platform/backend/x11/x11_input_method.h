#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The input method of the connection, from its opening to its end, and its return: an XIM
// server (ibus, uim) where the environment names one and it answers, else Xlib's built-in method
// (dead keys and Compose), else none (text then comes from the keyboard map alone).
//
// An XIM server is another program, and Xlib waits for its answers without a limit: a server
// that holds the selection and never answers would stop the program inside XOpenIM for good.
// So a server is asked first, from the event loop and within a bound, whether it answers at all,
// and only one that did is opened. A server that goes away takes its method and contexts with
// it; the program carries on with the built-in method and takes the server up again when one
// (re)appears.
class TX11InputMethod {
 public:
  // `leaving` runs before the method goes; with `alive` false the server already took the
  // contexts with it and they must only be forgotten. `opened` runs once a method is there.
  TX11InputMethod(Display* display, std::function<void(bool alive)> leaving,
                  std::function<void()> opened);
  ~TX11InputMethod();
  TX11InputMethod(const TX11InputMethod&) = delete;
  TX11InputMethod& operator=(const TX11InputMethod&) = delete;

  // Sets the locale and begins opening. Reading the locale's Compose table costs more than the
  // whole first frame, so the caller waits until that frame is up.
  void Start();
  bool Started() const { return started_; }
  // The context for a window, or null while there is no method. `filterMask` receives the events
  // the method wants to see.
  XIC CreateContext(::Window window, long& filterMask);
  // Takes the answers of the servers asked and the news of a server coming; true when the event
  // was the method's alone.
  bool HandleEvent(const XEvent& event);
  // Moves on when the time for an answer is up, and after a server went away.
  void Poll();
  // How long the loop may sleep before Poll has something to do; -1: no limit.
  int WaitLimitMs() const;
  // Whether the method in use is a server's (for the tests' trace and the watch for servers).
  bool FromServer() const { return fromServer_; }

 private:
  static void ServerGone(XIM method, XPointer self, XPointer);
  void Begin();
  std::vector<Atom> ServersToAsk();
  void Ask(Atom selection);
  void Settle(bool serversAnswered);
  void Use(XIM method, bool fromServer);
  void Close();

  Display* display_;
  std::function<void(bool)> leaving_;
  std::function<void()> opened_;
  ::Window prober_ = 0;  // never mapped: receives the servers' answers
  Atom servers_ = None;
  Atom locales_ = None;
  Atom transport_ = None;
  bool modifiersUsable_ = false;  // whether Xlib takes the environment's modifiers (XMODIFIERS)
  std::string name_;              // the method they name (their @im)
  bool watch_ = false;            // whether that is a server's, to be taken up when it comes
  XIM method_ = nullptr;
  bool fromServer_ = false;
  bool started_ = false;
  bool reopen_ = false;  // the server went away: open again from the loop, not inside Xlib
  bool askAgain_ = false;
  std::vector<Atom> asked_;  // servers still to answer, the first one asked now
  int answers_ = 0;          // of the first one's two questions
  uint64_t deadlineMs_ = 0;  // 0: nothing asked
};

// The method name in a locale modifier list ("@im=ibus" gives "ibus"), as Xlib reads it.
std::string MethodNameOfModifiers(std::string_view modifiers);
// Whether XOpenIM with that method name would ask the server registered under this selection
// name ("@server=ibus", or several names after the "=" separated by commas); an empty name asks
// every server, "none" and "local" none.
bool MethodAsksServer(std::string_view methodName, std::string_view selectionName);
