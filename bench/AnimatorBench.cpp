// One animation phase of the game's own animators: the decoration drift (24
// tracks on 12 children) and the runner, which jumps every half second (its
// jump states name the same Body and Shadow as its run), so each frame
// reaches its targets through the handles the animators hold. The second
// argument is how many of a decoration's 12 children exist: a decoration
// whose pieces were destroyed still names them in every frame of its loop.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

eng::Animator* animated(eng::Engine& e, const std::string& name, const std::string& controller) {
  eng::Object* o = e.scene().createObject(name);
  auto* a = e.scene().addComponent<eng::Animator>(*o);
  a->setController(e.resources().get<eng::AnimatorController>(controller));
  return a;
}

void BM_AnimationPhase(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  eng::EngineOptions o;
  o.assets = std::filesystem::path(TAPWAY_SOURCE_DIR) / "assets";
  eng::Engine e(o);
  e.newEmptyScene();
  const int decorations = static_cast<int>(state.range(0));
  const int pieces = static_cast<int>(state.range(1));
  for (int i = 0; i < decorations; ++i) {
    eng::Animator* a = animated(e, "Decoration" + std::to_string(i), "Animations/Decor");
    for (int d = 0; d < pieces; ++d) e.scene().createObject("Decor" + std::to_string(d), &a->object());
  }
  eng::Animator* runner = animated(e, "Runner", "Animations/Runner");
  e.scene().createObject("Body", &runner->object());
  e.scene().createObject("Shadow", &runner->object());
  e.frame(kFrame);  // components start

  int frame = 0;
  for (auto _ : state) {
    if (++frame % 30 == 0) runner->setTrigger(frame % 60 ? "Fly" : "Fly2");
    e.animation().advance(kFrame);
  }
  state.counters["animators"] = static_cast<double>(e.animation().animatorCount());
}
BENCHMARK(BM_AnimationPhase)->Args({1, 12})->Args({8, 12})->Args({8, 6})->Unit(benchmark::kMicrosecond);

}  // namespace
