#include "platform/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

namespace {

volatile sig_atomic_t pending = 0;
int postponed = 0;
int wake[2] = {-1, -1};  // the self-pipe: written by the handler, polled by the waits

void OnEndSignal(int sig) {
  if (pending == 0) pending = sig;
  signals::WakeFromHandler();
}

// Every signal whose default is to end the process, but for the faults of
// the program itself (the terminal layer restores the screen for those and
// lets them end it): each asks for the orderly end, which restores the
// terminal. SIGXFSZ included, so that a write past the file size limit
// fails as a write (101) instead of ending the program in the middle.
constexpr int EndingSignals[] = {SIGINT,  SIGQUIT, SIGTERM,   SIGHUP,  SIGUSR1, SIGUSR2, SIGALRM,
                                 SIGPIPE, SIGPOLL, SIGVTALRM, SIGPROF, SIGPWR,  SIGXCPU, SIGXFSZ,
#ifdef SIGSTKFLT
                                 SIGSTKFLT,
#endif
};

}  // namespace

namespace signals {

void Install() {
  if (wake[0] < 0 && ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a blocking wait returns with EINTR and sees the flag.
  sa.sa_flags = 0;
  for (int sig : EndingSignals) {
    // One the program was started with ignored stays ignored, as a shell's nohup asks.
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN && sig != SIGINT && sig != SIGQUIT && sig != SIGTERM && sig != SIGHUP) continue;
    ::sigaction(sig, &sa, nullptr);
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::sigaction(sig, &sa, nullptr);
  }
}

int WakeFd() { return wake[0]; }

void WakeFromHandler() {
  if (wake[1] < 0) return;
  const int e = errno;
  // A full pipe is as readable as one byte.
  (void)!::write(wake[1], "", 1);
  errno = e;
}

void Nap(int ms) {
  Check();
  struct pollfd p {
    wake[0], POLLIN, 0
  };
  if (wake[0] >= 0) {
    if (::poll(&p, 1, ms) > 0) {
      char drained[64];
      while (::read(wake[0], drained, sizeof drained) > 0) {
      }
    }
  } else {
    ::usleep(static_cast<useconds_t>(ms) * 1000);
  }
  Check();
}

int Pending() { return pending; }

void Check() {
  if (pending != 0 && postponed == 0) throw Interrupted{pending};
}

Postponed::Postponed() { ++postponed; }
Postponed::~Postponed() { --postponed; }

void EndBy(int signal) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(signal, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  static_cast<void>(::raise(signal));  // the end comes below if it does not
  // A signal whose default is to be ignored ends nothing: end as the shell would report it.
  ::_exit(128 + signal);
}

}  // namespace signals
