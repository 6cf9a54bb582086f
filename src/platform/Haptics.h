#pragma once
// A short buzz of the device in the player's hand, as a phone gives on a
// tap. Only some platforms have one (a phone's browser); where there is
// none the game offers no switch for it.
#include <vector>

namespace platform {

class Haptics {
 public:
  virtual ~Haptics() = default;
  // True where a buzz can be felt.
  virtual bool canBuzz() const = 0;
  virtual void buzz(int milliseconds) = 0;
};

// A fixed answer; buzzes are only recorded (the desktop, which has no motor
// to buzz; headless runs; tests).
class FixedHaptics : public Haptics {
 public:
  explicit FixedHaptics(bool canBuzz) : canBuzz_(canBuzz) {}
  bool canBuzz() const override { return canBuzz_; }
  void buzz(int milliseconds) override { buzzes_.push_back(milliseconds); }
  const std::vector<int>& buzzes() const { return buzzes_; }

 private:
  bool canBuzz_;
  std::vector<int> buzzes_;
};

}  // namespace platform
