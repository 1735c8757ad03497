/*
 * Forks, runs the work in the child, and turns the way it ended into one number for the parent,
 * with the call count sent through a pipe.
 */
#include "support/child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/scripted/scripted.h"
#include "platform/signals.h"
#include "support/faulty_os.h"

namespace child {

int Run(const std::function<void()>& work, long* calls) {
  int report[2];
  if (pipe(report) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    int code = 0;
    try {
      work();
    } catch (const RuntimeError& e) {
      code = e.Code;
    } catch (const ProgramExit&) {
      code = Refused;
    } catch (const signals::Interrupted&) {
      code = EndedBySignal;
    } catch (const scripted::ScriptExhausted&) {
      code = Refused;  // the refusal waits for a key that no script gives
    } catch (...) {
      code = OtherException;
    }
    long n = faulty_os::Calls();
    (void)!write(report[1], &n, sizeof n);
    // Skips exit handlers and stdio flushing, which would repeat output buffered before the fork.
    _exit(code);
  }
  // With its own write end closed, the parent's read returns 0 when the child ends without
  // reporting, and *calls stays unchanged.
  close(report[1]);
  long n = 0;
  if (read(report[0], &n, sizeof n) == sizeof n && calls != nullptr) *calls = n;
  close(report[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 1000 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace child
