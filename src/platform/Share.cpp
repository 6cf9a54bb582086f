/*
 * Builds percent-encoded file URLs and keeps share requests; the desktop records before it opens,
 * so a failed open still leaves its request in the list.
 */
#include "platform/Share.h"

#include <SDL.h>

#include "base/Log.h"

namespace platform {

std::string fileUrl(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(file, ec);
  if (ec) abs = file;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // Unsigned, so bytes above 127 stay positive and both halves index kHex within 0 to 15.
  for (unsigned char c : abs.string()) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      // A blank is 0x20: high half 2, low half 0, giving "%20".
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

bool RecordedShare::share(const ShareRequest& request) {
  requests_.push_back(request);
  base::log::info("share requested: " + request.type + " " + request.file.string());
  return true;
}

bool DesktopShare::share(const ShareRequest& request) {
  RecordedShare::share(request);
  const std::string url = fileUrl(request.file);
  if (SDL_OpenURL(url.c_str()) != 0) {
    base::log::warning("could not open " + url + ": " + SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace platform
