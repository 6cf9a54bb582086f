#pragma once
// How the game's font draws a text, for checks that a label fits its rect:
// the renderer wraps a label at its rect's width, with SDL_ttf's own rule. Loads SDL_ttf and the
// DejaVu fonts the way the renderer finds them (the assets' Fonts folder,
// then the system's).
#include <optional>
#include <string>

namespace tapway::test {

class TextMeasure {
 public:
  // Nothing when SDL_ttf or the font cannot be loaded (`why` says which).
  static TextMeasure* get(std::string* why = nullptr);
  // The drawn width in logical pixels of one line of text.
  int width(const std::string& text, int size, bool bold);
  // How many lines the text is drawn on when wrapped at `wrap` pixels, by
  // the same call the renderer makes (its own line breaks count too).
  int lines(const std::string& text, int size, bool bold, int wrap);

 private:
  TextMeasure() = default;
  struct Impl;
  Impl* impl_ = nullptr;
};

}  // namespace tapway::test
