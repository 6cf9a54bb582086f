/*
 * Turns a button press into a shared picture of the game. The press hides the button and starts a
 * task that keeps a frame drawn without it, writes that frame as a PNG on another thread and hands
 * the finished file to the platform's share service. _isProcessing is set until the task's end, so
 * one capture runs at a time, and the button then returns even when the write or the share failed.
 */
#include "services/ShareScreenShoot.h"

#include <chrono>
#include <utility>

#include "core/Prefs.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/Object.h"
#include "engine/render/Renderer.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "platform/Share.h"

namespace tapway {

namespace {
// The share intent's subject line, as the phone build sends it.
constexpr const char* kSubject = "SUBJECT";
constexpr const char* kType = "image/png";
}  // namespace

void ShareScreenShoot::showButton(bool on) {
  if (eng::Image* image = buttonShare.get()) image->object().setActive(on);
}

void ShareScreenShoot::ButtonShare() {
  showButton(false);
  // A press while a share runs starts no second task; the running one shows the button again when
  // it ends.
  if (!_isProcessing) startTask(ShareScreenshot());
}

eng::Task ShareScreenShoot::ShareScreenshot() {
  _isProcessing = true;
  eng::Renderer& renderer = engine().renderer();
  renderer.keepNextFrame();
  // The frame without the button is drawn at the end of this one.
  do co_await eng::EndOfFrame{};
  while (renderer.frameWanted());
  eng::FrameImage frame = renderer.takeKeptFrame();
  const std::string base = ScreenshotFile::baseName(clock());

  if (frame.empty()) {
    base::log::error("screenshot not shared: the frame could not be read back");
  } else {
    // The worker owns the moved frame and its own copies of folder and name, so it reads no member
    // of this object. The zero-second waits below let frames go on meanwhile.
    writing_ = std::async(std::launch::async, [frame = std::move(frame), folder = engine().options().dataDir, base] {
      return ScreenshotFile::write(frame, folder, base);
    });
    while (writing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) co_await eng::NextFrame{};
    const ScreenshotFile::Result written = writing_.get();
    if (written.ok())
      handOn(written.file);
    else
      base::log::error("screenshot not shared: " + written.error);
  }
  _isProcessing = false;
  showButton(true);
}

void ShareScreenShoot::handOn(const std::filesystem::path& file) {
  const platform::ShareRequest request{.type = kType, .text = mensaje, .subject = kSubject, .file = file};
  if (!engine().share().share(request)) {
    base::log::warning("screenshot " + file.string() + " saved, but nothing took the share");
    return;
  }
  base::log::info("screenshot shared: " + file.string());
  eng::Store& store = engine().store();
  // Reached only when the share was taken; a value already 1 is not stored again.
  if (store.getInt(keys::FBCharacter) != 1) store.setInt(keys::FBCharacter, 1);
}

void ShareScreenShoot::describe(eng::TypeBuilder<ShareScreenShoot>& b) {
  b.field("buttonShare", &ShareScreenShoot::buttonShare);
  b.field("mensaje", &ShareScreenShoot::mensaje);
  b.field("_isProcessing", &ShareScreenShoot::_isProcessing);
  b.op("ButtonShare", &ShareScreenShoot::ButtonShare);
}

}  // namespace tapway
