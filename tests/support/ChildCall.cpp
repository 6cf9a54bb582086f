/*
 * Forks, runs the body in the child and carries its returned string back through a pipe. The
 * parent reads to end of file before it waits: a child with more text than the pipe holds would
 * otherwise block in write and never exit.
 */
#include "support/ChildCall.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tapway::test {

std::string inChild(const std::function<std::string()>& body, const ChildCall& how) {
  constexpr unsigned kGiveUpSeconds = 120;
  int p[2];
  if (::pipe(p) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(p[0]);
    ::alarm(kGiveUpSeconds);
    std::string text = how.prepare ? how.prepare() : std::string();
    // Groups go first and the user id last, since the other two calls would be refused once root
    // is given up.
    if (text.empty() && how.asNobody && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      text = "cannot become the user nobody";
    if (text.empty()) text = body();
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(p[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // Skips the exit handlers and stdio buffers inherited from the test process.
    _exit(0);
  }
  ::close(p[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(p[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status))
    return "the child was ended by signal " + std::to_string(WTERMSIG(status)) +
           (WTERMSIG(status) == SIGALRM ? " (still waiting after " + std::to_string(kGiveUpSeconds) + " s)" : "") +
           "; it said: \"" + text + "\"";
  return text;
}

}  // namespace tapway::test
