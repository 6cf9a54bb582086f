#pragma once
// Waiting on the clock for work another thread does (an ad that loads, a
// picture that is written): `done` is polled every millisecond, after
// `step` (e.g. an engine frame that drains the main-thread queue), until it
// holds or `limit` has passed. True when it held.
#include <chrono>
#include <thread>

namespace tapway::test {

template <class Done, class Step>
bool within(std::chrono::milliseconds limit, Done done, Step step) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

template <class Done>
bool within(std::chrono::milliseconds limit, Done done) {
  return within(limit, done, [] {});
}

}  // namespace tapway::test
