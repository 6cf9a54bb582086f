#pragma once
// The machine's network reachability.
#include <optional>

namespace platform {

enum class Reachability { None, MobileData, LocalNetwork };

class Network {
 public:
  virtual ~Network() = default;
  virtual Reachability reachability() = 0;
};

// A fixed answer (headless runs, tests).
class FixedNetwork : public Network {
 public:
  explicit FixedNetwork(Reachability r) : value_(r) {}
  Reachability reachability() override { return value_; }
  void set(Reachability r) { value_ = r; }

 private:
  Reachability value_;
};

// The machine's own interfaces: reachable when any interface other than
// loopback is up. Read on the first call; later calls give the same answer
// (a cable pulled mid-run does not change it).
class InterfaceNetwork : public Network {
 public:
  Reachability reachability() override;

 private:
  std::optional<Reachability> read_;
};

// The answer from the interfaces as they are now.
Reachability readInterfaces();

}  // namespace platform
