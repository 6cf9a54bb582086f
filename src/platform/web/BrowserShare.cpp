/*
 * Reads the file from Emscripten's file system and passes its bytes, name and texts to the page's
 * hand-over function.
 */
#ifdef __EMSCRIPTEN__
#include "platform/web/BrowserShare.h"

#include <emscripten.h>

#include "base/Log.h"

namespace platform::web {

bool BrowserShare::share(const ShareRequest& request) {
  // The script runs synchronously, so the c_str() pointers into temporaries stay valid until it
  // returns.
  const bool handed = EM_ASM_INT(
                          {
                            if (!Module.tapwayHandOver) return 0;
                            var path = UTF8ToString($0);
                            try {
                              // "/data/a.png" is handed over as "a.png"; without a slash
                              // lastIndexOf gives -1, and the whole path is the name.
                              Module.tapwayHandOver(FS.readFile(path), path.substring(path.lastIndexOf('/') + 1),
                                                    UTF8ToString($1), UTF8ToString($2), UTF8ToString($3));
                              // Means only that the call did not throw; its return value is not
                              // looked at.
                              return 1;
                            } catch (e) {
                              console.warn('tapway: ' + path + ' not handed over: ' + e);
                              return 0;
                            }
                          },
                          request.file.string().c_str(), request.type.c_str(), request.subject.c_str(),
                          request.text.c_str()) != 0;
  if (!handed) base::log::warning("could not hand " + request.file.string() + " to the player");
  return handed;
}

}  // namespace platform::web
#endif
