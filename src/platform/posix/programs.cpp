#include "platform/programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/crt.h"
#include "platform/signals.h"

namespace programs {

std::optional<std::string> GetEnv(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

bool IsRunnable(std::string_view path) {
  if (path.empty()) return false;
  std::string p(path);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::access(p.c_str(), X_OK) == 0;
}

std::string SearchPath(std::string_view name, std::optional<std::string_view> pathList) {
  // An unset or empty PATH names no directory at all, not even the current one.
  if (name.empty() || !pathList || pathList->empty()) return {};
  std::string_view rest = *pathList;
  for (;;) {
    size_t colon = rest.find(':');
    std::string_view entry = rest.substr(0, colon);
    std::string candidate(entry.empty() ? std::string_view(".") : entry);
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    if (IsRunnable(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

std::string FindProgram(std::string_view name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string_view::npos) return IsRunnable(name) ? std::string(name) : std::string();
  std::optional<std::string> path = GetEnv("PATH");
  if (!path) return SearchPath(name, std::nullopt);
  return SearchPath(name, std::string_view(*path));
}

// The terminal's users have editors and browsers of their own; the editors
// work in UTF-8.
const StandIns& StandInPrograms() {
  static const StandIns tools{{"VISUAL", "EDITOR"}, {"nano", "vi"}, "BROWSER", {"xdg-open"}, true};
  return tools;
}

namespace {

std::string_view NameOf(std::string_view assignment) { return assignment.substr(0, assignment.find('=')); }

// The program's environment with `changes` made, as NAME=value strings.
std::vector<std::string> ChildEnvironmentOf(const ChildEnvironment& changes) {
  auto changed = [&](std::string_view name) {
    for (const auto& u : changes.Unset)
      if (u == name) return true;
    for (const auto& s : changes.Set)
      if (NameOf(s) == name) return true;
    return false;
  };
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e)
    if (!changed(NameOf(*e))) out.emplace_back(*e);
  for (const auto& s : changes.Set) out.push_back(s);
  return out;
}

void SetDisposition(int sig, void (*handler)(int), struct sigaction* old) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  ::sigaction(sig, &sa, old);
}

void OnChildEnded(int) {}

// For the time a child runs: Ctrl+C and Ctrl+\ at the terminal are the
// child's business, so the program ignores them; the signals that end the
// program, and the child's end, are blocked except while the program sleeps
// in WaitFor, so that none slips in between a test and the sleep.
struct ChildSignals {
  struct sigaction oldInt {}, oldQuit {}, oldChld {};
  sigset_t oldMask;
  ChildSignals() {
    SetDisposition(SIGINT, SIG_IGN, &oldInt);
    SetDisposition(SIGQUIT, SIG_IGN, &oldQuit);
    // Caught, not left to the default (ignore), so that its arrival wakes the sleep.
    SetDisposition(SIGCHLD, OnChildEnded, &oldChld);
    sigset_t block;
    sigemptyset(&block);
    for (int sig : {SIGCHLD, SIGTERM, SIGHUP}) sigaddset(&block, sig);
    ::sigprocmask(SIG_BLOCK, &block, &oldMask);
  }
  ~ChildSignals() {
    ::sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    ::sigaction(SIGCHLD, &oldChld, nullptr);
  }
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;
};

// The attributes of one spawn, released whatever happens.
struct SpawnSetup {
  posix_spawnattr_t Attr;
  posix_spawn_file_actions_t Actions;
  bool Ready = false;
  explicit SpawnSetup(int terminal) {
    if (posix_spawnattr_init(&Attr) != 0) return;
    if (posix_spawn_file_actions_init(&Actions) != 0) {
      posix_spawnattr_destroy(&Attr);
      return;
    }
    Ready = true;
    // Dispositions the program set to "ignore" would survive exec; caught
    // ones are reset by exec itself. No signal stays blocked.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP, SIGTSTP, SIGCHLD}) sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&Attr, &defaults);
    posix_spawnattr_setsigmask(&Attr, &none);
    posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // Where the program's own standard input and output are not the
    // terminal, the child is given the terminal in their place.
    if (terminal >= 0) {
      posix_spawn_file_actions_adddup2(&Actions, terminal, STDIN_FILENO);
      posix_spawn_file_actions_adddup2(&Actions, terminal, STDOUT_FILENO);
    }
  }
  ~SpawnSetup() {
    if (!Ready) return;
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// How long a child that was passed an ending signal may take to end before
// it is killed: an editor saves its work in that time.
constexpr int EndGraceMs = 2000;
constexpr int SleepStepMs = 100;

// Waits until the child has ended and returns its wait status. SIGTERM or
// SIGHUP for the program is passed on to the child, and a child still there
// after the grace time is killed, so that none is left holding the terminal.
int WaitFor(pid_t pid, const sigset_t& awake) {
  bool passedOn = false, killed = false;
  int waitedMs = 0;
  for (;;) {
    int status = 0;
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) return status;
    if (w < 0 && errno != EINTR) return -1;
    if (int sig = signals::Pending(); sig != 0 && !passedOn) {
      ::kill(pid, sig);
      passedOn = true;
    }
    if (passedOn && !killed && waitedMs >= EndGraceMs) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    // Sleeps with the blocked signals let in; any of them wakes it.
    struct timespec step {0, SleepStepMs * 1000000L};
    ::pselect(0, nullptr, nullptr, nullptr, passedOn ? &step : nullptr, &awake);
    if (passedOn) waitedMs += SleepStepMs;
  }
}

}  // namespace

int RunChild(const std::vector<std::string>& argv, const ChildEnvironment& changes) {
  if (argv.empty() || argv[0].empty()) return -1;
  // A program asked to end starts nothing more.
  signals::Check();
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> environment = ChildEnvironmentOf(changes);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  int result = -1;
  {
    ChildSignals quiet;
    SpawnSetup setup(crt::ChildTerminal());
    if (!setup.Ready) return -1;
    crt::SuspendForChild();
    pid_t pid = -1;
    // posix_spawn reports a program that cannot be run as its result.
    if (::posix_spawn(&pid, args[0], &setup.Actions, &setup.Attr, args.data(), envp.data()) == 0) {
      int status = WaitFor(pid, quiet.oldMask);
      if (status != -1) {
        if (WIFEXITED(status))
          result = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
          result = 128 + WTERMSIG(status);
      }
    }
  }
  // A signal that ended the child ends the program too, before the screen
  // comes back; the terminal session restores the terminal on the way out.
  signals::Check();
  crt::ResumeAfterChild();
  return result;
}

}  // namespace programs
