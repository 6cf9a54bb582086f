/*
 * Checks a link's scheme before recording it or passing it to SDL's opener, so a refused link
 * reaches neither.
 */
#include "platform/Links.h"

#include <SDL.h>

#include "base/Log.h"

namespace platform {

bool isStoreLink(std::string_view url) {
  for (std::string_view scheme : {"https://", "http://", "market://", "itms-apps://"})
    if (url.substr(0, scheme.size()) == scheme && url.size() > scheme.size()) return true;
  return false;
}

bool RecordedLinks::open(const std::string& url) {
  if (!isStoreLink(url)) {
    base::log::warning("link refused (not a web or store link): " + url);
    return false;
  }
  opened_.push_back(url);
  base::log::info("link requested: " + url);
  return true;
}

bool DesktopLinks::open(const std::string& url) {
  if (!isStoreLink(url)) {
    base::log::warning("link refused (not a web or store link): " + url);
    return false;
  }
  if (SDL_OpenURL(url.c_str()) != 0) {
    base::log::warning("could not open " + url + ": " + SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace platform
