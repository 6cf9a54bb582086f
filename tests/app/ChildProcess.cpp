/*
 * Forks and execs the program with its stdout and stderr on two pipes, which pump drains into
 * strings for both waitForOutput and finish. A descriptor becomes -1 at end of file; finish reaps
 * the child once both are closed or the time is up. From then on pid_ is -1, so signal and the
 * destructor send nothing to a reaped process id.
 */
#include "app/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace tapway::test {

Child::Child(const std::vector<std::string>& args, const std::filesystem::path& cwd,
             const std::function<std::string()>& beforeStart) {
  int o[2], e[2];
  if (pipe(o) != 0 || pipe(e) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(o[1], STDOUT_FILENO);
    dup2(e[1], STDERR_FILENO);
    close(o[0]);
    close(o[1]);
    close(e[0]);
    close(e[1]);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    if (beforeStart) {
      if (const std::string why = beforeStart(); !why.empty()) {
        [[maybe_unused]] ssize_t n = write(STDERR_FILENO, why.data(), why.size());
        _exit(125);
      }
    }
    std::vector<char*> argv;
    std::string bin = TAPWAY_BINARY;
    argv.push_back(bin.data());
    // execv takes non-const pointers, so the arguments are copied; the copy must outlive argv.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    // Reached only when execv fails; _exit skips the exit handlers and buffered output inherited
    // from the parent.
    _exit(127);
  }
  // While the parent held its own write ends, its reads would never see end of file.
  close(o[1]);
  close(e[1]);
  out_ = o[0];
  err_ = e[0];
}

Child::~Child() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

void Child::pump(int timeoutMs) {
  // poll skips a negative descriptor, so a pipe already closed needs no special case.
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  if (poll(fds, 2, timeoutMs) <= 0) return;
  char buf[4096];
  for (int i = 0; i < 2; ++i) {
    int& fd = i == 0 ? out_ : err_;
    // A hang-up without data still needs the read, whose 0 closes the pipe.
    if (fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      (i == 0 ? outText_ : errText_).append(buf, static_cast<std::size_t>(n));
    } else {
      close(fd);
      fd = -1;
    }
  }
}

bool Child::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (outText_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end || (out_ < 0 && err_ < 0)) return false;
    pump(50);
  }
  return true;
}

void Child::signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

ChildResult Child::finish(std::chrono::milliseconds timeout) {
  ChildResult r;
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (out_ >= 0 || err_ >= 0) {
    if (std::chrono::steady_clock::now() > end) {
      r.timedOut = true;
      kill(pid_, SIGKILL);
      break;
    }
    pump(50);
  }
  // Reaping comes after draining: a child blocked on a full pipe would never exit.
  int st = 0;
  waitpid(pid_, &st, 0);
  pid_ = -1;
  if (WIFEXITED(st)) {
    r.exited = true;
    r.status = WEXITSTATUS(st);
  } else if (WIFSIGNALED(st)) {
    r.status = WTERMSIG(st);
  }
  r.out = outText_;
  r.err = errText_;
  return r;
}

ChildResult runTapway(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  Child c(args, cwd);
  return c.finish(std::chrono::seconds(60));
}

}  // namespace tapway::test
