#pragma once
// Runs the real tapway binary as a child process, with its output captured,
// for the tests that need a process of its own (exit status, signals, two
// runs sharing a data folder).
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tapway::test {

struct ChildResult {
  bool exited = false;  // false: killed by a signal (or by the timeout)
  int status = -1;      // exit status when exited, else the signal number
  bool timedOut = false;
  std::string out, err;
};

class Child {
 public:
  // Starts TAPWAY_BINARY with `args`, in `cwd` when given. `beforeStart`
  // runs in the child first (to set up a mount namespace, say); a reason it
  // returns ends the child with status 125, the reason on its stderr.
  explicit Child(const std::vector<std::string>& args, const std::filesystem::path& cwd = {},
                 const std::function<std::string()>& beforeStart = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Reads output until stdout holds `text` (true) or the time is up (false).
  bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);
  void signal(int sig);
  // Reads everything until the child ends; kills it after `timeout`.
  ChildResult finish(std::chrono::milliseconds timeout);

 private:
  void pump(int timeoutMs);
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  std::string outText_, errText_;
};

// Runs to the end (60 s at most).
ChildResult runTapway(const std::vector<std::string>& args, const std::filesystem::path& cwd = {});

}  // namespace tapway::test
