// The renderer, headless: the camera's mapping, the letterbox, the pixels of
// drawn frames, screenshots and the sprite files.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/DataLoader.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "support/TestEngine.h"

namespace {

using eng::Color;
using eng::Rgba;
using eng::Vec2;
using eng::Vec3;

// A 1 x 1 white square around the pivot, and a 2 x 2 one that is orange.
constexpr const char* kSquare = R"({"shapes": [{"rect": [-0.5, -0.5, 1, 1]}]})";
constexpr const char* kOrange =
    R"({"shapes": [{"polygon": [[-1, -1], [-1, 1], [1, 1], [1, -1]], "color": "#ff8000"}]})";

Rgba rgba(Color c) {
  auto ch = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {ch(c.r), ch(c.g), ch(c.b), 255};
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    assets.write("Sprites/Square.json", kSquare);
    assets.write("Sprites/Orange.json", kOrange);
    engine = tapway::test::makeEngine(assets.path());
    engine->newEmptyScene();
    eng::Object* cam = scene().createObject("Main Camera");
    cam->setPosition({0, 0, -10});
    camera = scene().addComponent<eng::Camera>(*cam);
    camera->setBackgroundColor(kBackground);
  }
  eng::Scene& scene() { return engine->scene(); }
  eng::Renderer& renderer() { return engine->renderer(); }

  eng::SpriteRenderer* sprite(const std::string& name, Vec3 at, Color tint = {},
                              const std::string& art = "Sprites/Square") {
    eng::Object* o = scene().createObject(name);
    o->setPosition(at);
    auto* sr = scene().addComponent<eng::SpriteRenderer>(*o);
    sr->setSprite(engine->resources().get<eng::Sprite>(art));
    sr->setColor(tint);
    return sr;
  }
  Rgba pixelAtWorld(const eng::FrameImage& img, Vec3 world) {
    Vec2 p = camera->worldToScreenPoint(world);
    return img.at(static_cast<int>(p.x), static_cast<int>(p.y));
  }

  static constexpr Color kBackground{0.125f, 0.25f, 0.375f, 1};
  tapway::test::TempDir assets{"tapway-render"};
  std::unique_ptr<eng::Engine> engine;
  eng::Camera* camera = nullptr;
};

// --- The camera's view -------------------------------------------------------

TEST_F(RenderTest, CameraMapsWorldPointsToLogicalPixels) {
  // Size 5 shows 10 world units over 1280 pixels: 128 pixels per unit.
  struct Case {
    Vec3 camera;
    float size, turn;
    Vec3 world;
    Vec2 screen;
  } cases[] = {
      {{0, 0, -10}, 5, 0, {0, 0, 0}, {360, 640}},        {{0, 0, -10}, 5, 0, {1, 2, 0}, {488, 384}},  // y up on screen
      {{10, -3, -10}, 2.5f, 0, {11, -3, 5}, {616, 640}},  // zoomed in: 256 px per unit; z does not move it
      {{0, 0, -10}, 5, 90, {1, 0, 0}, {360, 768}},        // turned +90: world +x points down the screen
      {{0, 0, -10}, 5, 90, {0, 1, 0}, {488, 640}},        // and world +y points right
      {{2, 3, -10}, 10, 90, {2, 5, 0}, {488, 640}},       // 64 px per unit, about the camera's own position
      {{0, 0, -10}, 5, 180, {1, 1, 0}, {232, 768}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "turn " << c.turn << " size " << c.size << " world (" << c.world.x << ", "
                                    << c.world.y << ")");
    camera->object().setPosition(c.camera);
    camera->object().setEulerAngles({0, 0, c.turn});
    camera->setOrthographicSize(c.size);
    Vec2 s = camera->worldToScreenPoint(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-3);
    EXPECT_NEAR(s.y, c.screen.y, 1e-3);
    Vec3 back = camera->screenToWorldPoint(c.screen);
    EXPECT_NEAR(back.x, c.world.x, 1e-4);
    EXPECT_NEAR(back.y, c.world.y, 1e-4);
  }
}

TEST_F(RenderTest, MainCameraIsTheFirstActiveOneMarkedMain) {
  eng::Object* second = scene().createObject("Second");
  auto* other = scene().addComponent<eng::Camera>(*second);
  EXPECT_EQ(eng::Camera::main(scene()), camera);
  camera->setMain(false);
  EXPECT_EQ(eng::Camera::main(scene()), other);
  second->setActive(false);
  EXPECT_EQ(eng::Camera::main(scene()), nullptr);
  // A frame with no camera is black, and still draws.
  EXPECT_EQ(renderer().captureFrame().at(5, 5), (Rgba{0, 0, 0, 255}));
}

// --- The letterbox ------------------------------------------------------------

TEST(LetterboxTest, MatchesWhereSdlPutsTheLogicalScreen) {
  // Each window size is drawn by SDL itself with the logical size set; the
  // lit area must be exactly the game area the letterbox maths gives.
  const std::pair<int, int> windows[] = {{720, 1280},  {360, 640},   {1920, 1080},
                                         {1080, 2400}, {1000, 1000}, {555, 1281}};
  for (auto [w, h] : windows) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    ASSERT_NE(r, nullptr) << SDL_GetError();
    SDL_RenderSetLogicalSize(r, eng::kLogicalWidth, eng::kLogicalHeight);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_Rect all{0, 0, eng::kLogicalWidth, eng::kLogicalHeight};
    SDL_RenderFillRect(r, &all);
    SDL_RenderPresent(r);
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    auto* px = static_cast<const std::uint8_t*>(s->pixels);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (px[y * s->pitch + x * 4] == 255) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(s);

    eng::Letterbox lb = eng::Letterbox::fit(w, h);
    EXPECT_EQ(lb.x, x0);
    EXPECT_EQ(lb.y, y0);
    EXPECT_EQ(lb.w, x1 - x0 + 1);
    EXPECT_EQ(lb.h, y1 - y0 + 1);
    // The game area's corners and centre come back as the logical screen's.
    Vec2 tl = lb.toLogical({static_cast<float>(lb.x), static_cast<float>(lb.y)});
    Vec2 mid = lb.toLogical({lb.x + lb.w * 0.5f, lb.y + lb.h * 0.5f});
    EXPECT_NEAR(tl.x, 0, 1e-3);
    EXPECT_NEAR(tl.y, 0, 1e-3);
    EXPECT_NEAR(mid.x, 360, 1.0);
    EXPECT_NEAR(mid.y, 640, 1.0);
  }
}

// --- Drawn frames --------------------------------------------------------------

TEST_F(RenderTest, FrameShowsBackgroundAndSpritesWhereTheCameraSeesThem) {
  sprite("Red", {2, 1, 0}, {1, 0, 0, 1});
  auto* orange = sprite("Orange", {-1.5f, -2, 0}, {0.5f, 1, 1, 1}, "Sprites/Orange");
  sprite("Far", {100, 0, 0});
  eng::FrameImage img = renderer().captureFrame();
  ASSERT_EQ(img.width, 720);
  ASSERT_EQ(img.height, 1280);
  EXPECT_EQ(img.at(0, 0), rgba(kBackground));
  EXPECT_EQ(img.at(719, 1279), rgba(kBackground));
  EXPECT_EQ(pixelAtWorld(img, {2, 1, 0}), (Rgba{255, 0, 0, 255}));
  // The shape's own colour times the tint.
  EXPECT_EQ(pixelAtWorld(img, {-1.5f, -2, 0}), (Rgba{128, 128, 0, 255}));
  // Half a unit outside the red square is background again.
  EXPECT_EQ(pixelAtWorld(img, {2.6f, 1, 0}), rgba(kBackground));
  EXPECT_EQ(renderer().stats().spritesDrawn, 2);
  EXPECT_EQ(renderer().stats().spritesCulled, 1);  // the one far off screen

  // A tint above 1 saturates each channel rather than wrapping.
  orange->setColor({2, 2, 2, 1});
  EXPECT_EQ(pixelAtWorld(renderer().captureFrame(), {-1.5f, -2, 0}), (Rgba{255, 255, 0, 255}));
  orange->setColor({0.5f, 1, 1, 1});

  // Turned, scaled and inactive.
  orange->object().setLocalScale({0.25f, 0.25f, 1});  // now half a unit across
  img = renderer().captureFrame();
  EXPECT_EQ(pixelAtWorld(img, {-1.5f, -2, 0}), (Rgba{128, 128, 0, 255}));
  EXPECT_EQ(pixelAtWorld(img, {-1.5f + 0.4f, -2, 0}), rgba(kBackground));
  camera->object().setEulerAngles({0, 0, 90});
  img = renderer().captureFrame();
  EXPECT_EQ(img.at(488, 896), (Rgba{255, 0, 0, 255}));  // (2, 1) turned -90 on screen: (1, -2)
  orange->object().setActive(false);
  img = renderer().captureFrame();
  EXPECT_EQ(pixelAtWorld(img, {-1.5f, -2, 0}), rgba(kBackground));
}

TEST_F(RenderTest, HigherSortingOrderIsDrawnOnTopWhateverTheCreationOrder) {
  auto* top = sprite("Top", {0, 0, 0}, {0, 1, 0, 1});
  sprite("Below", {0, 0, 0}, {0, 0, 1, 1});  // later, so on top at equal order
  eng::FrameImage img = renderer().captureFrame();
  EXPECT_EQ(img.at(360, 640), (Rgba{0, 0, 255, 255}));
  top->setSortingOrder(1);
  img = renderer().captureFrame();
  EXPECT_EQ(img.at(360, 640), (Rgba{0, 255, 0, 255}));
}

TEST_F(RenderTest, LayerCullDistanceHidesSpritesTooFarFromTheCamera) {
  // The camera is at z = -10; the sprite on layer 8 is at z = 0 (depth 10).
  struct Case {
    float distance;
    bool drawn;
  } cases[] = {{0, true}, {5, false}, {9.9f, false}, {10.5f, true}, {100, true}};
  auto* sr = sprite("Number", {0, 0, 0}, {1, 0, 0, 1});
  sr->object().setLayer(8);
  sprite("OtherLayer", {1, 0, 0}, {0, 1, 0, 1});  // layer 0 has no limit
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "distance " << c.distance);
    std::array<float, 32> d{};
    d[8] = c.distance;
    camera->setLayerCullDistances(d);
    eng::FrameImage img = renderer().captureFrame();
    EXPECT_EQ(img.at(360, 640), c.drawn ? (Rgba{255, 0, 0, 255}) : rgba(kBackground));
    EXPECT_EQ(pixelAtWorld(img, {1, 0, 0}), (Rgba{0, 255, 0, 255}));
  }
}

TEST_F(RenderTest, CameraFieldsFromData) {
  eng::DataLoader loader(*engine);
  auto def = loader.parseTemplate(R"({"name": "Cam", "position": [0, 0, -10], "components": [
      {"type": "Camera", "orthographic": true, "orthographicSize": 2.5, "backgroundColor": "#102030",
       "isMain": true, "layerCullDistances": [0, 0, 0, 0, 0, 0, 0, 0, 7]}]})",
                                  "Prefabs/Cam");
  camera->setMain(false);
  eng::Object* o = scene().instantiate(*def);
  auto* cam = o->getComponent<eng::Camera>();
  EXPECT_EQ(eng::Camera::main(scene()), cam);
  EXPECT_FLOAT_EQ(cam->orthographicSize(), 2.5f);
  EXPECT_FLOAT_EQ(cam->layerCullDistances()[8], 7);
  EXPECT_EQ(renderer().captureFrame().at(3, 3), (Rgba{0x10, 0x20, 0x30, 255}));
  EXPECT_THROW(
      loader.parseTemplate(R"({"components": [{"type": "Camera", "layerCullDistances": [-1]}]})", "Prefabs/Bad"),
      eng::DataError);
}

TEST_F(RenderTest, ImageSpriteIsDrawnInItsWorldSize) {
  // A 4 x 4 pixel PNG, drawn 2 world units across (256 pixels at size 5).
  SDL_Surface* png = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(png, nullptr, SDL_MapRGBA(png->format, 0, 200, 100, 255));
  ASSERT_EQ(IMG_SavePNG(png, (assets.path() / "Sprites/Flag.png").string().c_str()), 0);
  SDL_FreeSurface(png);
  assets.write("Sprites/FlagArt.json", R"({"image": "Sprites/Flag", "size": [2, 2]})");
  sprite("Flag", {0, 0, 0}, {}, "Sprites/FlagArt");
  eng::FrameImage img = renderer().captureFrame();
  EXPECT_EQ(img.at(360, 640), (Rgba{0, 200, 100, 255}));
  EXPECT_EQ(img.at(360 + 120, 640 - 120), (Rgba{0, 200, 100, 255}));
  EXPECT_EQ(img.at(360 + 135, 640), rgba(kBackground));
}

TEST_F(RenderTest, ScreenshotIsAPngOfTheFrame) {
  sprite("Red", {0, 0, 0}, {1, 0, 0, 1});
  const auto file = assets.path() / "shots" / "frame.png";
  ASSERT_TRUE(renderer().saveScreenshot(file));
  SDL_Surface* loaded = IMG_Load(file.string().c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* rgba32 = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  EXPECT_EQ(rgba32->w, 720);
  EXPECT_EQ(rgba32->h, 1280);
  auto at = [&](int x, int y) {
    const auto* p = static_cast<const std::uint8_t*>(rgba32->pixels) + y * rgba32->pitch + x * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(at(0, 0), rgba(kBackground));
  EXPECT_EQ(at(360, 640), (Rgba{255, 0, 0, 255}));
  SDL_FreeSurface(rgba32);
  // A folder where the file should go cannot be written; the log says which.
  std::vector<std::string> logged;
  base::log::setSink([&](base::LogLevel, std::string_view line) { logged.emplace_back(line); });
  EXPECT_FALSE(renderer().saveScreenshot(assets.path() / "shots"));
  base::log::setSink({});
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find((assets.path() / "shots").string()), std::string::npos) << logged[0];
}

TEST_F(RenderTest, HeadlessFramesDrawOnlyWhenCapturedAndAWindowDrawsEveryFrame) {
  engine->frame(1.0 / 60);
  engine->frame(1.0 / 60);
  EXPECT_EQ(renderer().stats().frames, 0u);
  renderer().captureFrame();
  EXPECT_EQ(renderer().stats().frames, 1u);

  // SDL's dummy video driver gives a real window and renderer without a display.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("test", 0, 0, 1000, 1000, 0);
  SDL_Renderer* target = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  ASSERT_NE(target, nullptr) << SDL_GetError();
  renderer().attachWindow(window, target);
  engine->frame(1.0 / 60);
  engine->frame(1.0 / 60);
  EXPECT_EQ(renderer().stats().frames, 3u);
  // A square window shows the game pillarboxed: 562 x 1000 at 0.78 px per logical px.
  eng::Letterbox lb = renderer().letterbox();
  EXPECT_EQ(lb.x, 219);
  EXPECT_EQ(lb.w, 562);
  eng::FrameImage img = renderer().captureFrame();
  EXPECT_EQ(img.width, 562);
  EXPECT_EQ(img.height, 1000);
  EXPECT_EQ(img.at(0, 0), rgba(kBackground));
  renderer().setFullScreen(true);
  EXPECT_TRUE(renderer().fullScreen());
  renderer().setFullScreen(false);
  EXPECT_FALSE(renderer().fullScreen());

  renderer().detachWindow();
  EXPECT_FALSE(renderer().hasWindow());
  SDL_DestroyRenderer(target);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  EXPECT_EQ(renderer().captureFrame().width, 720);  // back to the offscreen image
  engine->frame(1.0 / 60);
  EXPECT_EQ(renderer().stats().frames, 5u);  // only the capture drew
}

TEST_F(RenderTest, AWindowDrawsSpritesAsPicturesThatMatchTheirShapes) {
  // A window draws each sprite as one picture made from its shapes; the
  // offscreen image draws the shapes. Side by side at the same scale they
  // agree: tints, a translucent shape over another, a turned sprite, and a
  // circle first drawn tiny and then three times its size (its picture is
  // made again at the bigger size rather than blown up).
  assets.write("Sprites/Ball.json", R"({"shapes": [{"circle": [0, 0, 0.5], "color": "#20c040"}]})");
  assets.write("Sprites/Glass.json", R"({"shapes": [{"rect": [-0.5, -0.5, 1, 1], "color": "#ff000080"},
      {"rect": [-0.25, -0.25, 0.5, 0.5], "color": "#0000ff80"}]})");
  sprite("Tinted", {-1.5f, 1.5f, 0}, {0.5f, 1, 0.25f, 0.6f});
  sprite("Turned", {1.5f, 1.5f, 0}, {}, "Sprites/Orange")->object().setEulerAngles({0, 0, 30});
  sprite("Glass", {-1.5f, -1.5f, 0}, {}, "Sprites/Glass");
  eng::Object& ball = sprite("Ball", {1.5f, -1.5f, 0}, {}, "Sprites/Ball")->object();
  ball.setLocalScale({0.05f, 0.05f, 1});

  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("test", 0, 0, eng::kLogicalWidth, eng::kLogicalHeight, 0);
  SDL_Renderer* target = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  ASSERT_NE(target, nullptr) << SDL_GetError();
  renderer().attachWindow(window, target);
  // SDL's software renderer makes pictures from the window's first frame
  // on (on GL the first frame draws shapes): the ball's is made while it is
  // tiny, and stays while it stays so.
  renderer().captureFrame();
  EXPECT_GT(renderer().stats().picturePages, 0u);
  renderer().captureFrame();
  const std::size_t pages = renderer().stats().picturePages;
  renderer().captureFrame();
  EXPECT_EQ(renderer().stats().picturePages, pages);
  ball.setLocalScale({3, 3, 1});
  const eng::FrameImage shown = renderer().captureFrame();
  renderer().detachWindow();
  SDL_DestroyRenderer(target);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  const eng::FrameImage shapes = renderer().captureFrame();
  ASSERT_EQ(shown.width, shapes.width);
  ASSERT_EQ(shown.height, shapes.height);

  auto near = [](Rgba a, Rgba b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
  };
  // Inside each sprite, and where the translucent shapes overlap.
  for (Vec3 at : {Vec3{-1.5f, 1.5f, 0}, Vec3{1.5f, 1.5f, 0}, Vec3{-1.5f, -1.5f, 0}, Vec3{-1.8f, -1.8f, 0},
                  Vec3{1.5f, -1.5f, 0}, Vec3{2.6f, -1.5f, 0}}) {
    SCOPED_TRACE(testing::Message() << "at " << at.x << ", " << at.y);
    const Rgba a = pixelAtWorld(shown, at), b = pixelAtWorld(shapes, at);
    EXPECT_TRUE(near(a, b)) << int(a.r) << "," << int(a.g) << "," << int(a.b) << " against " << int(b.r) << ","
                            << int(b.g) << "," << int(b.b);
  }
  // Elsewhere they may part only along outlines, by a pixel or so: a
  // blown-up picture of the ball would miss by whole blocks around its
  // outline (some 1200 pixels long).
  int differing = 0, inBall = 0;
  const Vec2 ballAt = camera->worldToScreenPoint({1.5f, -1.5f, 0});
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      if (near(shown.at(x, y), shapes.at(x, y))) continue;
      ++differing;
      if (std::abs(x - ballAt.x) < 200 && std::abs(y - ballAt.y) < 200) ++inBall;
    }
  }
  EXPECT_LT(inBall, 1500);
  EXPECT_LT(differing, 7000) << "of " << shown.width * shown.height << " pixels";
}

// --- Sprite files -------------------------------------------------------------

TEST_F(RenderTest, BrokenSpriteFilesAreRefusedNamingFileAndEntry) {
  struct Case {
    const char* json;
    std::vector<std::string> mentions;
  } cases[] = {
      {R"({"shapes": [)", {"not valid JSON"}},
      {R"({"shapes": [{"rect": [0, 0, 1, 1]}, {"polygon": [[0, 0], [1, 0]]}]})", {"shapes[1].polygon", "3 points"}},
      {R"({"shapes": [{"polygon": [[0, 0], [2, 0], [1, 0.5], [2, 2], [0, 2]]}]})", {"shapes[0].polygon", "not convex"}},
      {R"({"shapes": [{"polygon": [[0, 1], [0.59, -0.81], [-0.95, 0.31], [0.95, 0.31], [-0.59, -0.81]]}]})",
       {"shapes[0].polygon", "not convex"}},  // a five-pointed star turns the same way at every point
      {R"({"shapes": [{"polygon": [[0, 0], ["1", 0], [1, 1]]}]})", {"shapes[0].polygon", "expected a number"}},
      {R"({"shapes": [{"circle": [0, 0, 1], "color": "#zz0000"}]})", {"shapes[0].color", "bad colour"}},
      {R"({"shapes": [{"circle": [0, 0, -1]}]})", {"shapes[0].circle", "radius"}},
      {R"({"shapes": [{"rect": [0, 0, 1, 1], "colour": "#ffffff"}]})", {"shapes[0].colour", "unknown key"}},
      {R"({"shapes": [{"rect": [0, 0, 1, 1], "circle": [0, 0, 1]}]})", {"shapes[0]", "exactly one"}},
      {R"({"shapes": [{"color": "#ffffff"}]})", {"shapes[0]", "exactly one"}},
      {R"({"shape": []})", {"shape", "unknown key"}},
      {R"({"image": "Sprites/Missing"})", {"image", "Sprites/Missing"}},
      {R"({"size": [0, 1]})", {"size", "above 0"}},
  };
  int i = 0;
  for (const auto& c : cases) {
    const std::string path = "Sprites/Bad" + std::to_string(i++);
    assets.write(path + ".json", c.json);
    SCOPED_TRACE(c.json);
    try {
      engine->resources().get<eng::Sprite>(path);
      ADD_FAILURE() << "accepted";
    } catch (const eng::DataError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find(path + ".json"), std::string::npos) << msg;
      for (const auto& m : c.mentions) EXPECT_NE(msg.find(m), std::string::npos) << msg;
    }
  }
  // Clockwise, counter-clockwise and with a straight run of points are all convex.
  assets.write("Sprites/Good.json", R"({"shapes": [
      {"polygon": [[0, 0], [0, 1], [1, 1], [1, 0]]},
      {"polygon": [[0, 0], [1, 0], [2, 0], [2, 1], [0, 1]], "color": [1, 0.5, 0, 0.5]}]})");
  EXPECT_NO_THROW(engine->resources().get<eng::Sprite>("Sprites/Good"));
}

TEST_F(RenderTest, TemplateNamingABrokenSpriteIsRefusedBeforeAnythingIsBuilt) {
  assets.write("Sprites/Concave.json", R"({"shapes": [{"polygon": [[0, 0], [2, 0], [1, 0.5], [2, 2], [0, 2]]}]})");
  assets.write("Prefabs/Block.json", R"({"components": [{"type": "SpriteRenderer", "sprite": "Sprites/Concave"}]})");
  const std::size_t before = scene().objectCount();
  try {
    engine->resources().get<eng::ObjectDef>("Prefabs/Block");
    ADD_FAILURE() << "accepted";
  } catch (const eng::DataError& e) {
    const std::string msg = e.what();
    for (const char* m : {"Prefabs/Block", "SpriteRenderer.sprite", "Sprites/Concave.json", "shapes[0].polygon"})
      EXPECT_NE(msg.find(m), std::string::npos) << msg;
  }
  EXPECT_EQ(scene().objectCount(), before);
  // null is no sprite; a list of sprites reads each one.
  eng::DataLoader loader(*engine);
  auto def = loader.parseTemplate(
      R"({"components": [{"type": "SpriteRenderer", "sprite": null, "color": [2, 0.5, 0, 1]}]})", "Prefabs/Empty");
  eng::Object* o = scene().instantiate(*def);
  EXPECT_EQ(o->getComponent<eng::SpriteRenderer>()->sprite(), nullptr);
  eng::ParseContext ctx{&engine->resources(), &engine->layers(), "Prefabs/List", "/List", "Art.sprites"};
  auto list = eng::FieldTraits<std::vector<std::shared_ptr<const eng::Sprite>>>::parse(
      eng::Json::parse(R"(["Sprites/Square", "Sprites/Orange"])"), ctx);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]->path, "Sprites/Orange");
}

}  // namespace
