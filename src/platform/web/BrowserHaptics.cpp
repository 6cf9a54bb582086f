/*
 * Buzzes through navigator.vibrate, testing for it on each call, so a browser without it ignores
 * the request.
 */
#ifdef __EMSCRIPTEN__
#include "platform/web/BrowserHaptics.h"

#include <emscripten.h>

namespace platform::web {

bool BrowserHaptics::canBuzz() const {
  return EM_ASM_INT(return typeof navigator.vibrate === 'function' ? 1 : 0;) != 0;
}

void BrowserHaptics::buzz(int milliseconds) {
  EM_ASM({ if (typeof navigator.vibrate === 'function') navigator.vibrate($0); }, milliseconds);
}

}  // namespace platform::web
#endif
