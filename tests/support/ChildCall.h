#pragma once
// Runs a piece of a test in a child process of its own, for what must not
// touch the test process: a call that would wait for good on a FIFO (the
// child is ended by an alarm long past anything a loaded machine needs),
// one made as another user, or in a mount namespace of its own.
#include <functional>
#include <string>

namespace tapway::test {

struct ChildCall {
  // Runs in the child before `body`; a non-empty result is reported in
  // place of the body's (say, why a mount could not be made).
  std::function<std::string()> prepare = {};
  // With `asNobody`, a child of root runs as the user nobody, for whom file
  // modes hold.
  bool asNobody = false;
};

// What `body` returned in the child, or what became of the child when it
// did not return (the signal that ended it, and what it said before).
std::string inChild(const std::function<std::string()>& body, const ChildCall& how = {});

}  // namespace tapway::test
