#include "engine/Task.h"

#include <algorithm>

#include "base/Log.h"
#include "engine/Object.h"

namespace eng {

void WaitSeconds::await_suspend(Task::Handle h) const { h.promise().scheduler->suspend(h, WaitKind::Seconds, seconds); }
void NextFrame::await_suspend(Task::Handle h) const { h.promise().scheduler->suspend(h, WaitKind::NextFrame, 0); }
void EndOfFrame::await_suspend(Task::Handle h) const { h.promise().scheduler->suspend(h, WaitKind::EndOfFrame, 0); }

Scheduler::~Scheduler() { clear(); }

void Scheduler::start(Task task, ObjectId owner) {
  Task::Handle h = task.release();
  if (!h) return;
  h.promise().scheduler = this;
  resume(h, owner);
}

void Scheduler::suspend(Task::Handle h, WaitKind kind, float seconds) {
  entries_.push_back({h, current_, kind, *time_ + static_cast<double>(seconds), *frame_, seq_++});
}

void Scheduler::resume(Task::Handle h, ObjectId owner) {
  ObjectId saved = current_;
  current_ = owner;
  h.resume();
  current_ = saved;
  if (h.done()) {
    if (h.promise().error) {
      // Named by its object, as a failing hook is.
      const Object* o = objtable::lookup(owner);
      const std::string who = "timed task of " + (o ? o->path() : std::string("a removed object"));
      try {
        std::rethrow_exception(h.promise().error);
      } catch (const std::exception& e) {
        base::log::error(who + " ended with an error: " + e.what());
      } catch (...) {
        base::log::error(who + " ended with an unknown error");
      }
    }
    h.destroy();
  }
}

void Scheduler::resumeWhere(bool endOfFrame) {
  // Only entries that existed when this phase began may resume in it; a wait
  // that begins during the phase resumes at the earliest in the next frame.
  const std::size_t count = entries_.size();
  const std::uint64_t frame = *frame_;
  const double now = *time_;
  for (std::size_t i = 0; i < count && i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (!e.handle) continue;
    bool ready = false;
    switch (e.kind) {
      // A microsecond of slack: waits are given as floats (0.1f is a hair
      // above 0.1) and game time is summed from frame times.
      case WaitKind::Seconds: ready = !endOfFrame && e.frame < frame && now + 1e-6 >= e.due; break;
      case WaitKind::NextFrame: ready = !endOfFrame && e.frame < frame; break;
      case WaitKind::EndOfFrame: ready = endOfFrame; break;
    }
    if (!ready) continue;
    Task::Handle h = e.handle;
    ObjectId owner = e.owner;
    e.handle = {};
    if (!objtable::lookup(owner)) {
      h.destroy();
      continue;
    }
    resume(h, owner);
  }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.handle; }),
                 entries_.end());
}

void Scheduler::resumeTimed() { resumeWhere(false); }
void Scheduler::resumeEndOfFrame() { resumeWhere(true); }

void Scheduler::endTasksOf(ObjectId owner) {
  for (Entry& e : entries_) {
    if (e.handle && e.owner == owner) {
      e.handle.destroy();
      e.handle = {};
    }
  }
}

void Scheduler::clear() {
  for (Entry& e : entries_)
    if (e.handle) e.handle.destroy();
  entries_.clear();
}

}  // namespace eng
