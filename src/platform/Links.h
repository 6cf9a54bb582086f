#pragma once
// Opening an outside link (the game's store pages). On the desktop the
// system's own handler opens it (a browser, or the store app a phone would
// use); headless runs and tests only record what was asked, so nothing
// leaves the machine while a test runs.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Links {
 public:
  virtual ~Links() = default;
  // False when the link was refused (not http(s) or a store-app link) or the
  // system could not open it.
  virtual bool open(const std::string& url) = 0;
};

// The schemes a store link may use. Links come from build settings, but a
// typo or a local "file:" path must not start an arbitrary handler.
bool isStoreLink(std::string_view url);

// Records every request; opens nothing.
class RecordedLinks : public Links {
 public:
  bool open(const std::string& url) override;
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  std::vector<std::string> opened_;
};

// SDL_OpenURL: the desktop's default handler.
class DesktopLinks : public Links {
 public:
  bool open(const std::string& url) override;
};

}  // namespace platform
