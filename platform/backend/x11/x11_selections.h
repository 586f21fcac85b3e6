#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/monotonic_clock.h"

// The most text a transfer brings in or a property read holds, either way: far more than any
// line a search field takes, and little enough that a peer that never stops sending cannot
// make the program grow without end.
constexpr size_t kMaxTransferBytes = size_t{8} << 20;

// One window property as the server holds it, read whole.
struct TX11Property {
  Atom Type = None;
  int Format = 0;
  // The items as bytes; 32-bit items are kept as Xlib hands them, one `long` each.
  std::string Data;
  // The property held more than the reader's limit: nothing of it was kept.
  bool TooLarge = false;
};

// Reads a property in pieces, at most `limit` bytes as the server counts them; a larger one
// comes back empty with TooLarge set. With `remove` it is deleted once read (also when too
// large). Nothing when the window or the property is not there.
std::optional<TX11Property> ReadX11Property(Display* display, ::Window window, Atom property,
                                            bool remove, size_t limit = kMaxTransferBytes);
// Whether a window (or any resource) was made by this connection: the program's own windows,
// the input method's among them. A request naming one as the other side is someone's trick.
bool IsOwnResource(Display* display, XID id);
// Says on stderr why a transfer was dropped, once for each reason.
void ReportDroppedTransfer(const char* what);

// The CLIPBOARD and PRIMARY selections, both ways.
// Every event goes to HandleEvent before the backend's own handling: a large answer also
// selects PropertyNotify and DestroyNotify on the other program's window, whose events arrive
// like ours. Read, OffersText and HandOver wait on the connection themselves, taking only the
// events this class handles from the queue.
// Text on this side is UTF-8; the backend converts to and from the program's encoding.
class TX11Selections {
 public:
  // `requestor` is a window of ours that is never mapped (made by the backend); it owns our
  // selections and receives transfers. The constructor selects PropertyChangeMask on it and
  // interns its atoms.
  TX11Selections(Display* display, ::Window requestor);
  // Takes ownership of `selection` (XA_PRIMARY or CLIPBOARD) with this text; `time` is the
  // server time of the user's event that caused it (or CurrentTime).
  void Own(Atom selection, std::string utf8, Time time);
  // The owner's text as UTF-8 (UTF8_STRING, else STRING as Latin-1, else TEXT), "" when none
  // or the owner does not answer within timeoutMs. Never takes the selection over. Answers
  // requests made of our own selections while it waits (other events stay queued, in order).
  // Reads INCR transfers of any size. When we own it, answers from our copy without a trip.
  // The first answer must come within timeoutMs, and the whole transfer, INCR pieces included,
  // within kLongestRead and kMaxTransferBytes; beyond either it is dropped and "" comes back.
  // A quit signal (SIGTERM) ends the wait at once, leaving the signal for the loop.
  std::string Read(Atom selection, int timeoutMs);
  // Whether the owner offers text (from TARGETS), bounded the same way; true when unsure.
  bool OffersText(Atom selection, int timeoutMs);
  // SelectionRequest (UTF8_STRING, TEXT, STRING, TARGETS, MULTIPLE if simple, and INCR for
  // anything larger than about a quarter of the maximum request), SelectionClear, and the
  // PropertyNotify events of INCR in both directions. True when the event was ours.
  bool HandleEvent(const XEvent& event);
  // On exit: when we own CLIPBOARD, ask CLIPBOARD_MANAGER to take it (SAVE_TARGETS), waiting
  // a bounded time (about a second) while answering its requests.
  void HandOver();

  // Large transfers to other programs still under way.
  size_t TransfersInProgress() const { return outgoing_.size(); }

 private:
  using TClock = TMonotonicClock;

  struct TOwned {
    Atom Selection = None;
    std::shared_ptr<const std::string> Text;
    Time Since = CurrentTime;
    // The STRING form, made on the first request for it and shared by every later one.
    mutable std::shared_ptr<const std::string> Latin1;
  };
  // A large answer handed out a piece at a time, each when the requestor has taken the last.
  struct TOutgoing {
    ::Window Requestor = None;
    Atom Property = None;
    Atom Type = None;
    std::shared_ptr<const std::string> Data;
    size_t Offset = 0;
    TClock::time_point LastProgress;
  };
  // What a conversion we asked for gave.
  struct TReply {
    bool Answered = false;
    std::optional<TX11Property> Value;
  };

  TOwned* OwnedOf(Atom selection);
  Time ServerTime(TClock::time_point deadline);
  // Waits for the awaited event, serving our selections meanwhile; false at the deadline.
  bool WaitFor(const std::function<bool(const XEvent&)>& awaited, XEvent& found,
               TClock::time_point deadline);
  // The answer must come by the deadline; each piece of an INCR answer within pieceMs, and
  // the whole answer by `last`.
  TReply Convert(Atom selection, Atom target, TClock::time_point deadline, int pieceMs,
                 TClock::time_point last);
  bool IsOurs(const XEvent& event) const;
  std::optional<std::string> TextOf(const TX11Property& value) const;

  void AnswerRequest(const XSelectionRequestEvent& request);
  bool ConvertOne(const TOwned& owned, ::Window requestor, Atom target, Atom property,
                  bool mayStartIncr);
  std::shared_ptr<const std::string> DataFor(const TOwned& owned, Atom target, Atom& type) const;
  bool AnswerMultiple(const TOwned& owned, const XSelectionRequestEvent& request);
  void StartIncr(::Window requestor, Atom property, Atom type,
                 std::shared_ptr<const std::string> data);
  void ContinueIncr(const XPropertyEvent& event);
  void DropOutgoing(size_t index);
  void ForgetStalledTransfers();

  Display* display_;
  ::Window requestor_;
  size_t chunkBytes_;
  Atom clipboard_, utf8String_, text_, targets_, multiple_, incr_, atomPair_, timestamp_, integer_,
      clipboardManager_, saveTargets_, transfer_, timeProbe_, saveList_, compoundText_, textPlain_,
      textPlainUtf8_;
  std::vector<TOwned> owned_;
  std::vector<TOutgoing> outgoing_;
};
