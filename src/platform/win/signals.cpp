// The console's control events as the ending signals: Ctrl+C as SIGINT,
// Ctrl+Break as SIGBREAK, the console closing (or the user logging off, the
// system shutting down) as SIGTERM. The handler runs on a thread of its own
// that the system starts; it only sets the flag and the event.
#include "platform/signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <mutex>

#include "platform/win/ctrl_events.h"

namespace {

// Set on the handler's thread, read on the program's: an atomic, as a
// volatile is no synchronisation between threads.
std::atomic<int> pending{0};
// Touched only by the program's own thread, never by the handler.
int postponed = 0;
HANDLE endEvent = nullptr;

// Whether a Ctrl+C or Ctrl+Break is the child's: while it runs, and for a
// second after its end.
constexpr ULONGLONG LateKeyMs = 1000;
std::mutex keys;
bool childRuns = false;
ULONGLONG childsUntil = 0;

bool IsTheChilds() {
  std::lock_guard<std::mutex> hold(keys);
  return childRuns || GetTickCount64() < childsUntil;
}

BOOL WINAPI OnControl(DWORD event) {
  const bool key = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (key && IsTheChilds()) return TRUE;
  int first = 0;
  pending.compare_exchange_strong(first, event == CTRL_C_EVENT ? SIGINT : event == CTRL_BREAK_EVENT ? SIGBREAK : SIGTERM);
  if (endEvent != nullptr) SetEvent(endEvent);
  // The process ends as soon as this returns for a closing console: the
  // program is given the time the system allows to end the orderly way,
  // which ends the process, this thread with it.
  if (!key) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

namespace winsignals {

HANDLE EndRequested() { return endEvent; }

void ChildStarted() {
  std::lock_guard<std::mutex> hold(keys);
  childRuns = true;
}

void ChildEnded() {
  std::lock_guard<std::mutex> hold(keys);
  childRuns = false;
  childsUntil = GetTickCount64() + LateKeyMs;
}

}  // namespace winsignals

namespace signals {

void Install() {
  if (endEvent == nullptr) endEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

int Pending() { return pending.load(); }

void Check() {
  if (const int sig = pending.load(); sig != 0 && postponed == 0) throw Interrupted{sig};
}

Postponed::Postponed() { ++postponed; }
Postponed::~Postponed() { --postponed; }

// As the system's own handler ends a program on Ctrl+C.
// The console's control events are seen by the waits' own polling.
int WakeFd() { return -1; }
void WakeFromHandler() {}
void Nap(int ms) {
  Check();
  Sleep(static_cast<DWORD>(ms));
  Check();
}

void EndBy(int) { ExitProcess(STATUS_CONTROL_C_EXIT); }

}  // namespace signals
