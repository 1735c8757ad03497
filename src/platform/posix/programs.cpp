#include "platform/programs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/crt.h"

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

std::vector<std::string> SplitWords(std::string_view command) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && (command[i] == ' ' || command[i] == '\t')) ++i;
    size_t start = i;
    while (i < command.size() && command[i] != ' ' && command[i] != '\t') ++i;
    if (i > start) words.emplace_back(command.substr(start, i - start));
  }
  return words;
}

namespace {

// While a child runs, Ctrl-C and Ctrl-\ at the terminal are the child's
// business: the parent ignores them until the child has ended.
struct ParentSignals {
  struct sigaction oldInt {}, oldQuit {};
  ParentSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);
  }
  ~ParentSignals() {
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
  }
};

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

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(char* const* args, char* const* envp, int reportFd) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  // Dispositions the program set to "ignore" would survive exec.
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP}) ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(args[0], args, envp);
  int err = errno;
  ssize_t ignored = ::write(reportFd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

}  // namespace

int RunChild(const std::vector<std::string>& argv, const ChildEnvironment& changes) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> environment = ChildEnvironmentOf(changes);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  // A failed exec is reported through this pipe; a successful one closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;

  ParentSignals quiet;
  crt::SuspendForChild();
  pid_t pid = ::fork();
  if (pid == 0) ExecChild(args.data(), envp.data(), report[1]);
  ::close(report[1]);

  int result = -1;
  if (pid > 0) {
    int err = 0;
    ssize_t n;
    do {
      n = ::read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    bool started = n == 0;
    int status = 0;
    pid_t w;
    do {
      w = ::waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    if (started && w == pid) {
      if (WIFEXITED(status)) result = WEXITSTATUS(status);
      else if (WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
    }
  }
  ::close(report[0]);
  crt::ResumeAfterChild();
  return result;
}

}  // namespace programs
