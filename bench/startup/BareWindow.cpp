// The yardstick for the game's start: the least an SDL2 program does before
// a player sees anything - a window, a renderer and the audio device, one
// presented frame - and then it exits. Built with the same flags and the
// same window as the game's, and SDL's plain choice of renderer (the
// accelerated one, falling back to software): the program anyone would
// write first. The game chooses by what the machine is (src/app/Window.h);
// TAPWAY_RENDERER=software here makes the same choice the game makes where
// GL draws in software, for a side by side on equal terms.
//
// `--draw` also draws one coloured triangle and one texture into that frame:
// a graphics driver that draws in software compiles its shaders on the
// first thing drawn (a cleared frame needs none), which any program that
// shows a picture pays in time and memory.
//
// `--frames N` clears and presents N frames, 60 a second, before it exits:
// the yardstick for what a frame of the game costs.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  bool draw = false;
  int frames = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--draw") == 0) draw = true;
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_window: no video: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 495, 880, SDL_WINDOW_RESIZABLE);
  if (!window) {
    std::fprintf(stderr, "bare_window: no window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Renderer* renderer = nullptr;
  const char* asked = std::getenv("TAPWAY_RENDERER");
  if (asked && std::strcmp(asked, "software") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  } else {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  }
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) {
    std::fprintf(stderr, "bare_window: no renderer: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RenderSetLogicalSize(renderer, 720, 1280);

  // The game's output format: 44.1 kHz, 16-bit stereo, 1024-frame buffers.
  // A machine without a sound device pays for the probe and goes on, as the
  // game does.
  SDL_AudioDeviceID audio = 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioSpec have{};
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }

  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
  SDL_SetRenderDrawColor(renderer, 30, 30, 60, 255);
  SDL_RenderClear(renderer);
  if (draw) {
    const SDL_Vertex triangle[3] = {{{100, 100}, {255, 200, 0, 255}, {0, 0}},
                                    {{600, 100}, {0, 200, 255, 255}, {0, 0}},
                                    {{360, 600}, {200, 0, 255, 255}, {0, 0}}};
    SDL_RenderGeometry(renderer, nullptr, triangle, 3, nullptr, 0);
    if (SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 64, 64)) {
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      const SDL_Rect at{300, 800, 64, 64};
      SDL_RenderCopy(renderer, t, nullptr, &at);
    }
  }
  SDL_RenderPresent(renderer);
  std::fputs("first frame shown\n", stderr);
  for (int f = 1; f < frames; ++f) {
    const Uint32 due = SDL_GetTicks() + 16;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(renderer, 30, 30, 60, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    const Uint32 now = SDL_GetTicks();
    if (now < due) SDL_Delay(due - now);
  }

  if (audio) SDL_CloseAudioDevice(audio);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
