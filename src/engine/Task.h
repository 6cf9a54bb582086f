#pragma once
// Timed tasks: coroutines that wait on game time and resume on the main
// thread.
//
//   eng::Task Blink(Component& c) {
//     co_await eng::WaitSeconds{0.3f};   // game time: stands still at scale 0
//     ...
//     co_await eng::NextFrame{};         // resumes in the next frame's task phase
//     co_await eng::EndOfFrame{};        // resumes after this frame's render
//   }
//   component.startTask(Blink(component));
//
// A task runs synchronously up to its first wait when it is started. Tasks
// whose waits end in the same frame resume in the order they were started.
// Nothing cancels a task except the end of the component that owns it.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/Handle.h"

namespace eng {

class Scheduler;

class Task {
 public:
  struct promise_type {
    Scheduler* scheduler = nullptr;
    std::exception_ptr error;
    Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : h_(h) {}
  Task(Task&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  ~Task() {
    if (h_) h_.destroy();
  }
  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

 private:
  Handle h_;
};

enum class WaitKind { Seconds, NextFrame, EndOfFrame };

// Awaitables. They need the task to have been started through a component.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const;
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const;
  void await_resume() const noexcept {}
};
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const;
  void await_resume() const noexcept {}
};

// Owns every suspended task. Game time is read from the clock it is given.
class Scheduler {
 public:
  explicit Scheduler(const double* gameTime, const std::uint64_t* frameCount) : time_(gameTime), frame_(frameCount) {}
  ~Scheduler();

  // Starts `task` on behalf of the component whose object is `owner`.
  void start(Task task, ObjectId owner);
  // Resumes tasks whose seconds have passed and those waiting one frame.
  void resumeTimed();
  void resumeEndOfFrame();
  // Ends (destroys) every task owned by this object.
  void endTasksOf(ObjectId owner);
  void clear();
  std::size_t pending() const { return entries_.size(); }

  // Used by the awaitables.
  void suspend(Task::Handle h, WaitKind kind, float seconds);

 private:
  struct Entry {
    Task::Handle handle;
    ObjectId owner;
    WaitKind kind;
    double due;           // game time for Seconds
    std::uint64_t frame;  // frame in which the wait began
    std::uint64_t seq;    // start order
  };
  void resume(Task::Handle h, ObjectId owner);
  void resumeWhere(bool endOfFrame);

  const double* time_;
  const std::uint64_t* frame_;
  std::vector<Entry> entries_;
  std::uint64_t seq_ = 0;
  // The task being resumed, so that its next wait knows its owner.
  ObjectId current_;
  bool inResume_ = false;
};

}  // namespace eng
