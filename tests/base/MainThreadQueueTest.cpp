// The hand-over of work to the main thread: every item posted from another
// thread runs exactly once, on the drain after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "base/MainThreadQueue.h"

namespace base {
namespace {

TEST(MainThreadQueue, EveryItemFromManyThreadsRunsOnceOnTheDrainingThread) {
  MainThreadQueue queue;
  constexpr int kThreads = 4, kEach = 500;
  std::vector<int> ran(kThreads * kEach, 0);  // touched only by the draining thread
  const auto me = std::this_thread::get_id();
  std::atomic<bool> offThread{false};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        queue.post([&, n = t * kEach + i] {
          ++ran[n];
          if (std::this_thread::get_id() != me) offThread = true;
        });
    });
  std::size_t total = 0;
  while (total < ran.size()) total += queue.drain();  // drains while they post
  for (auto& p : posters) p.join();
  EXPECT_EQ(queue.drain(), 0u);
  EXPECT_FALSE(offThread);
  EXPECT_TRUE(std::all_of(ran.begin(), ran.end(), [](int n) { return n == 1; }));
}

TEST(MainThreadQueue, WorkPostedWhileDrainingWaitsForTheNextDrain) {
  MainThreadQueue queue;
  int second = 0;
  queue.post([&] { queue.post([&] { ++second; }); });
  EXPECT_EQ(queue.drain(), 1u);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(queue.drain(), 1u);
  EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace base
