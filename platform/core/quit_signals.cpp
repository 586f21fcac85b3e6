#include "platform/core/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

namespace {

// Every signal whose default action ends the process and that a program may catch, less those
// raised by the program's own faults (a crash must stay a crash) and SIGPIPE, which is ignored:
// a write to a closed pipe is an error to handle, not a reason to end.
constexpr int kQuitSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,   SIGUSR2, SIGALRM,
                                SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGXCPU};

int pipeEnds[2] = {-1, -1};

void NoteQuitSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // The pipe is non-blocking: when it is full, a quit is already waiting to be read.
  (void)!write(pipeEnds[1], &byte, 1);
  errno = saved;
}

}  // namespace

void InstallQuitSignals() {
  if (pipeEnds[0] >= 0) return;
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipeEnds[0] = pipeEnds[1] = -1;
    return;
  }
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction quit {};
  quit.sa_handler = NoteQuitSignal;
  sigemptyset(&quit.sa_mask);
  quit.sa_flags = SA_RESTART;
  for (const int signal : kQuitSignals) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) != 0) continue;
    if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &quit, nullptr);
  }
}

int QuitSignalDescriptor() {
  return pipeEnds[0];
}

bool TakeQuitSignal() {
  if (pipeEnds[0] < 0) return false;
  char bytes[64];
  bool any = false;
  while (read(pipeEnds[0], bytes, sizeof bytes) > 0) any = true;
  return any;
}

const int* QuitSignalsBegin() {
  return std::begin(kQuitSignals);
}

const int* QuitSignalsEnd() {
  return std::end(kQuitSignals);
}
