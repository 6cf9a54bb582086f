#pragma once
// The share button: a picture of the screen as it is, saved in the data
// folder and handed to another app with a message.
//
// A press hides the button (so it is not in the picture) and, unless a share
// is already running, starts ShareScreenshot:
//   1. the frame drawn at the end of this frame is kept (the button is
//      already gone from it);
//   2. it is encoded as a PNG and written on a worker thread: a 1080 x 1920
//      frame takes about 90 ms to encode, five frames' worth, and the game
//      goes on meanwhile; the task looks once a frame whether it is done;
//   3. once the file is complete under its name (ScreenshotFile), it is
//      handed on as "image/png" with `mensaje`; the first picture handed on
//      stores "FBCharacter" = 1, which makes character 19 available;
//   4. the button comes back, whatever happened.
// A picture that cannot be written (no data folder, a full disk) is logged
// as an error and nothing is handed on.
#include <ctime>
#include <functional>
#include <future>
#include <string>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Task.h"
#include "engine/TypeRegistry.h"
#include "services/ScreenshotFile.h"

namespace eng {
class Image;
}

namespace tapway {

class ShareScreenShoot : public eng::Component {
 public:
  bool _isProcessing = false;
  eng::Ref<eng::Image> buttonShare;  // hidden with its object (icon and all) during a capture
  std::string mensaje;               // sent along with the picture

  // The local clock that names the picture; tests set a fixed one.
  std::function<std::time_t()> clock = [] { return std::time(nullptr); };

  // Bound to the share button.
  void ButtonShare();
  // The capture and hand-over; returns the task to be started.
  eng::Task ShareScreenshot();

  static void describe(eng::TypeBuilder<ShareScreenShoot>& b);

 private:
  void showButton(bool on);
  void handOn(const std::filesystem::path& file);

  // The encoding in flight; its destructor waits for the worker, so a scene
  // unloaded meanwhile still leaves a complete file.
  std::future<ScreenshotFile::Result> writing_;
};

}  // namespace tapway
