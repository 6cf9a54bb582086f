/*
 * Collects work under a mutex and runs it in posting order.
 */
#include "base/MainThreadQueue.h"

#include <utility>

namespace base {

void MainThreadQueue::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(work));
}

std::size_t MainThreadQueue::drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(pending_);
  }
  // Run with the mutex released, so work may itself call post without deadlock.
  for (auto& work : batch) work();
  return batch.size();
}

}  // namespace base
