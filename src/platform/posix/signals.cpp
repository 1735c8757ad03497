#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

namespace {

volatile sig_atomic_t pending = 0;
int postponed = 0;

void OnEndSignal(int sig) {
  if (pending == 0) pending = sig;
}

}  // namespace

namespace signals {

void Install() {
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a blocking wait returns with EINTR and sees the flag.
  sa.sa_flags = 0;
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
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
