#pragma once
// The phone's buzz in the browser: navigator.vibrate, where the browser
// offers it (most phone browsers do; some, and most desktop ones, do not).
#include "platform/Haptics.h"

namespace platform::web {

class BrowserHaptics : public Haptics {
 public:
  // Asked of the browser each time: a page's script may supply the call later.
  bool canBuzz() const override;
  void buzz(int milliseconds) override;
};

}  // namespace platform::web
