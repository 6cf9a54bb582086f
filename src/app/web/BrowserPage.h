#pragma once
// The game inside a web page (the browser build): the browser's animation
// frames drive the frame loop, the page's events (hidden, left, the back
// gesture) reach the game, and the saved progress is copied back into the
// browser's storage after each save.
#include <filesystem>
#include <functional>
#include <string>

namespace eng {
class Engine;
}

namespace tapway::web {

// The folder the page filled with the saved progress from the browser's
// storage before the game started; empty, with the reason in `why`, when the
// browser gives no lasting storage (private mode, storage turned off).
std::filesystem::path progressFolder(std::string* why);

// A line at the bottom of the page, over the game.
void showNotice(const std::string& text);

// Copies the progress folder back into the browser's storage (in the
// background; a copy asked for while one runs follows it). Asked for
// inside a frame, it starts with the next frame.
void copyProgressOut();

// Whether the game's data beyond the title's is in the page yet (it comes
// after the title's first frame). Asked while a scene load waits; the page
// shows its loading bar meanwhile.
bool sceneDataReady();

// Tells the page that main returned with `status`.
void reportExit(int status);

// The running game as the page drives it.
struct PageGame {
  eng::Engine* engine = nullptr;
  std::function<bool()> step;          // one frame; false when the game ends
  std::function<void()> restartClock;  // back from a pause: the time away is no frame time
  // The play-testing bot on or off. While it plays, every frame is
  // `botFrame` seconds of game time, and the page runs as many of them in
  // an animation frame as the browser's clock has gone on (a few at most,
  // drawing the last), so the bot decides at the same moments whatever the
  // browser's frame rate; a browser too slow for that slows the game down.
  std::function<void(bool)> autoplay;
  bool autoplayOn = false;  // at the start
  double botFrame = 0;
  std::function<void()> end;  // takes the game down, saving what is unsaved
};

// Hands the game to the page: from now on one frame per animation frame.
// Returns at once; the page keeps the game until it ends.
void runInPage(PageGame game);

}  // namespace tapway::web
