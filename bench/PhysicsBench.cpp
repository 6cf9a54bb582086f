// Cost of the physics in one frame of play: one fixed step (moved transforms
// pushed, Box2D step, runner written back, trigger events delivered) and the
// four line casts the runner makes per frame, in levels of 1,000 to 100,000
// static blocks. The runner runs along the rows of a grid of blocks and jumps
// to the start of the next row at the end of each (a transform write, as the
// game's respawn does). The cost should grow with the depth of Box2D's tree,
// not with the number of blocks.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using eng::Object;
using eng::Vec2;
using eng::Vec3;

class EventCounter : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<EventCounter>&) {}
  void onTriggerEnter(eng::Collider2D&) override { ++events; }
  void onTriggerExit(eng::Collider2D&) override { ++events; }
  long events = 0;
};

constexpr int kColumns = 100;
constexpr float kSpeed = 8;  // units per second, 0.16 per step

void BM_PhysicsFrame(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0));
  const int rows = blocks / kColumns;
  eng::EngineOptions options;
  options.assets = TAPWAY_SOURCE_DIR "/assets";
  auto engine = std::make_unique<eng::Engine>(options);
  engine->types().add<EventCounter>("EventCounter");
  eng::Scene& scene = engine->scene();
  const int ground = engine->layers().find("Ground");
  const int diamond = engine->layers().find("Diamond");

  // Blocks 0.9 wide on a 1-unit grid under one level object; every fifth
  // one a trigger on the diamond layer, the rest solid ground.
  Object* level = scene.createObject("Level");
  for (int i = 0; i < blocks; ++i) {
    Object* b = scene.createObject("block", level);
    b->setPosition({static_cast<float>(i % kColumns), -static_cast<float>(i / kColumns), 0});
    const bool trigger = i % 5 == 0;
    b->setLayer(trigger ? diamond : ground);
    auto* c = scene.addComponent<eng::BoxCollider2D>(*b);
    c->setSize({0.9f, 0.9f});
    c->setTrigger(trigger);
  }
  Object* runner = scene.createObject("runner");
  runner->setLayer(engine->layers().find("Player"));
  auto* body = scene.addComponent<eng::Rigidbody2D>(*runner);
  body->setKinematic(true);
  body->setVelocity({kSpeed, 0});
  auto* box = scene.addComponent<eng::BoxCollider2D>(*runner);
  box->setSize({0.5f, 0.5f});
  box->setTrigger(true);
  auto* counter = scene.addComponent<EventCounter>(*runner);

  eng::PhysicsWorld& physics = engine->physics();
  const float dt = engine->time().fixedDeltaTime;
  int row = 0;
  runner->setPosition({-1, 0, 0});
  engine->frame(dt);  // first activations, and the first step builds the level's fixtures
  long frames = 0, hits = 0;
  const long eventsBefore = counter->events;
  for (auto _ : state) {
    if (runner->position().x > kColumns) {
      row = (row + 1) % rows;
      runner->setPosition({-1, -static_cast<float>(row), 0});
    }
    physics.step(dt);
    const Vec2 p = runner->position().xy();
    hits += physics.lineCast(p, p + Vec2{3, 0}).has_value();
    hits += physics.lineCast(p, p + Vec2{0, -2}).has_value();
    hits += physics.lineCast(p + Vec2{0, -1}, p + Vec2{2, -1}).has_value();
    hits += physics.lineCast(p, p + Vec2{-1.5f, 1.5f}).has_value();
    ++frames;
  }
  state.counters["events/frame"] = static_cast<double>(counter->events - eventsBefore) / static_cast<double>(frames);
  state.counters["hits/frame"] = static_cast<double>(hits) / static_cast<double>(frames);
}
BENCHMARK(BM_PhysicsFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
