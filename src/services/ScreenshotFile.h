#pragma once
// The picture file a share hands on. It is named after the local time of the
// capture ("2024-03-05-140709.png") and only ever appears complete: the PNG
// is written under a hidden temporary name in the same folder and then given
// its name in one step, so nothing that is handed the name can see half a
// file. A second picture of the same second does not replace the first: it
// takes the next free name of that second ("2024-03-05-140709-2.png",
// "-3", ...). Pictures are never deleted.
#include <ctime>
#include <filesystem>
#include <string>

#include "engine/render/Renderer.h"

namespace tapway {

class ScreenshotFile {
 public:
  struct Result {
    std::filesystem::path file;  // the complete picture; empty on failure
    std::string error;           // why it failed
    bool ok() const { return !file.empty(); }
  };

  // "yyyy-MM-dd-HHmmss": four-digit year, then two digits each for month,
  // day, 24-hour hours, minutes and seconds.
  static std::string baseName(const std::tm& local);
  // The same for a moment of the system clock, in local time.
  static std::string baseName(std::time_t moment);

  // Writes `frame` as a PNG into `folder` (made, mode 0700, when missing)
  // under `base` + ".png" or the next free name of that base. Safe to run off
  // the main thread: it touches only the frame and the folder.
  static Result write(const eng::FrameImage& frame, const std::filesystem::path& folder, const std::string& base);
};

}  // namespace tapway
