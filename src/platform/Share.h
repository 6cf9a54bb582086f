#pragma once
// Handing a file to another app, as a phone's share sheet does. On the
// desktop the system's own handler opens the file (an image viewer for a
// picture), which is as close as a desktop comes to "send this somewhere";
// headless runs and tests only record what was asked. Either way the request
// is kept, so a run can show what the game handed on.
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct ShareRequest {
  std::string type;  // the file's media type, e.g. "image/png"
  std::string text;  // the message sent along with the file
  std::string subject;
  std::filesystem::path file;  // complete on disk when it is handed on
  bool operator==(const ShareRequest&) const = default;
};

// "file://" and the absolute path, each byte outside the unreserved set (and
// "/") percent-encoded, so a data folder with blanks or accents still makes
// a URL a handler can read.
std::string fileUrl(const std::filesystem::path& file);

class Share {
 public:
  virtual ~Share() = default;
  // False when the file could not be handed on. On the desktop that means
  // the system's opener could not be started; what the opener then does with
  // the file is its own business, as a share sheet's choice is.
  virtual bool share(const ShareRequest& request) = 0;
  // Whether the player can reach the files of the data folder themselves
  // (a desktop's folders). Where not (a phone browser's storage), a file
  // the game writes for the player is handed to them through share().
  virtual bool dataFolderReachable() const { return true; }
};

// Records every request; opens nothing. `dataFolderReachable`: what it
// answers (false stands in for a browser).
class RecordedShare : public Share {
 public:
  explicit RecordedShare(bool dataFolderReachable = true) : dataFolderReachable_(dataFolderReachable) {}
  bool share(const ShareRequest& request) override;
  bool dataFolderReachable() const override { return dataFolderReachable_; }
  const std::vector<ShareRequest>& requests() const { return requests_; }

 private:
  bool dataFolderReachable_;
  std::vector<ShareRequest> requests_;
};

// Records the request, then opens the file through SDL_OpenURL.
class DesktopShare : public RecordedShare {
 public:
  bool share(const ShareRequest& request) override;
};

}  // namespace platform
