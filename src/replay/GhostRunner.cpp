#include "replay/GhostRunner.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "base/Log.h"
#include "core/Prefs.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/ObjectDef.h"
#include "engine/Resources.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "player/PlayerController.h"
#include "replay/ReplayFingerprint.h"
#include "replay/ReplayPlayer.h"
#include "replay/ReplayRecorder.h"

namespace tapway {

eng::Ref<GhostRunner> GhostRunner::_instance;

namespace {

// The part of a runner's template that draws its body: the child named
// "Body" (looked for through nested templates too).
const eng::ObjectDef* bodyOf(const eng::ObjectDef& def) {
  for (const auto& child : def.children)
    if (child && child->name == "Body") return child.get();
  return def.base ? bodyOf(*def.base) : nullptr;
}

void collectSprites(const eng::ObjectDef& def, std::vector<const eng::ComponentDef*>& out) {
  if (def.base) collectSprites(*def.base, out);
  for (const eng::ComponentDef& c : def.components)
    if (c.type && c.type->name == "SpriteRenderer") out.push_back(&c);
}

}  // namespace

void GhostRunner::awake() {
  if (!_instance) _instance = this;
  eng::setShown(gapLabel, false);
}

void GhostRunner::onDestroy() {
  if (_instance.get() == this) _instance = nullptr;
}

void GhostRunner::update() {
  PlayerController* live = PlayerController::_instance.get();
  // A runner gone reads as no runner on both sides: the race ends with it.
  if (!live || live != attempt_.get()) {
    if (racing_ || ghost_) stop();
    attempt_ = live;
    tried_ = false;
  }
  const ReplayRecorder* recorder = ReplayRecorder::_instance.get();
  if (!live || !recorder) return;
  // The recorder finds the level once the runner stands on its start block:
  // only a run from there can be raced.
  if (!tried_ && recorder->spawnLevel() > 0) {
    tried_ = true;
    tryRace(recorder->spawnLevel());
  }
  if (!racing_) return;
  const GhostPose at = ReplayRecorder::poseOf(live->object());
  follow(recorder->steps(), at.x, at.y);
}

void GhostRunner::tryRace(int level) {
  if (!readGhost(engine().store())) return;
  if (const ReplayPlayer* player = ReplayPlayer::_instance.get(); player && player->playing()) return;
  ReplayRecorder* recorder = ReplayRecorder::_instance.get();
  const std::filesystem::path file = ReplayRecorder::bestRunFile(engine(), level);
  std::error_code ec;
  if (!recorder || file.empty() || !std::filesystem::exists(file, ec)) return;
  // A player retrying a level races the same file again and again: it is
  // read and checked once, until the recorder keeps a better run there.
  const auto time = std::filesystem::last_write_time(file, ec);
  const auto size = ec ? 0 : std::filesystem::file_size(file, ec);
  if (kept_ && keptFile_ == file && keptTime_ == time && keptSize_ == size && !ec) {
    race(*kept_);
    return;
  }
  kept_.reset();
  try {
    Replay best = readReplayFile(file);
    if (best.level != level) {
      base::log::warning("no ghost: " + file.string() + " holds a run of level " + std::to_string(best.level));
      return;
    }
    if (best.path.empty()) {
      base::log::warning("no ghost: " + file.string() + " keeps no path (an older best run)");
      return;
    }
    if (recorder->fingerprintOf(best.level, 1, best.character) != best.fingerprint) {
      base::log::warning("no ghost: " + file.string() + " was recorded on other level data");
      return;
    }
    kept_ = best;
    keptFile_ = file;
    keptTime_ = time;
    keptSize_ = size;
    race(std::move(best));
  } catch (const std::exception& e) {
    base::log::warning(std::string("no ghost: ") + e.what());
  }
}

void GhostRunner::race(Replay best) {
  stop();
  if (best.path.empty()) return;
  best_ = std::move(best);
  // Against the live runner of now: the race ends when it goes.
  attempt_ = PlayerController::_instance.get();
  tried_ = true;
  makeGhost(best_.character);
  racing_ = true;
  match_ = 0;
  gapSteps_ = 0;
  shownTenths_ = std::numeric_limits<std::int64_t>::min();
  eng::setShown(gapLabel, true);
}

void GhostRunner::makeGhost(const std::string& character) {
  eng::Object* ghost = object().scene().createObject("Ghost");
  ghost_ = ghost;
  std::vector<const eng::ComponentDef*> sprites;
  try {
    auto def = engine().resources().get<eng::ObjectDef>(character);
    if (const eng::ObjectDef* body = bodyOf(*def)) collectSprites(*body, sprites);
  } catch (const std::exception& e) {
    base::log::warning("ghost drawn plain: " + std::string(e.what()));
  }
  auto* sprite = object().scene().addComponent<eng::SpriteRenderer>(*ghost);
  const eng::InstanceContext context{ghost, &object().scene()};
  for (const eng::ComponentDef* c : sprites)
    for (const eng::Applier& apply : c->fields) apply(*sprite, context);
  eng::Color tint = sprite->color();
  tint.a *= alpha;
  sprite->setColor(tint);
  // Under the live runner where the two overlap.
  sprite->setSortingOrder(sprite->sortingOrder() - 1);
  ghost->setActive(false);
}

void GhostRunner::follow(std::uint32_t step, float liveX, float liveY) {
  eng::Object* ghost = ghost_.get();
  const std::vector<GhostPose>& path = best_.path;
  if (!ghost || step >= path.size()) {
    // Past the best run's last step: the ghost is gone, and the gap with it.
    stop();
    return;
  }
  const GhostPose& p = path[step];
  ghost->setPosition({p.x, p.y, 0});
  ghost->setEulerAngles({0, 0, p.angle});
  ghost->setLocalScale({p.sx, p.sy, 1});
  if (!ghost->activeSelf()) ghost->setActive(true);

  // Where the best run stood nearest the live runner, around the last match.
  const std::uint32_t from = match_ > kSearchBack ? match_ - kSearchBack : 0;
  const std::uint32_t to = std::min<std::uint32_t>(static_cast<std::uint32_t>(path.size()) - 1, match_ + kSearchAhead);
  float nearest = std::numeric_limits<float>::max();
  for (std::uint32_t i = from; i <= to; ++i) {
    const float dx = path[i].x - liveX, dy = path[i].y - liveY;
    const float d = dx * dx + dy * dy;
    if (d < nearest) {
      nearest = d;
      match_ = i;
    }
  }
  gapSteps_ = static_cast<std::int64_t>(match_) - static_cast<std::int64_t>(step);
  const double seconds = static_cast<double>(gapSteps_) * engine().time().fixedDeltaTime;
  const auto tenths = static_cast<std::int64_t>(std::llround(seconds * 10));
  if (tenths == shownTenths_) return;
  shownTenths_ = tenths;
  if (eng::Text* t = gapText.get()) {
    char text[32];
    std::snprintf(text, sizeof text, "Ghost %s%lld.%lld s", tenths > 0 ? "+" : (tenths < 0 ? "-" : ""),
                  static_cast<long long>(std::llabs(tenths) / 10), static_cast<long long>(std::llabs(tenths) % 10));
    t->setText(text);
  }
}

void GhostRunner::stop() {
  racing_ = false;
  if (eng::Object* g = ghost_.get()) object().scene().destroy(g);
  ghost_ = nullptr;
  best_.path.clear();
  eng::setShown(gapLabel, false);
}

void GhostRunner::describe(eng::TypeBuilder<GhostRunner>& b) {
  b.field("gapLabel", &GhostRunner::gapLabel);
  b.field("gapText", &GhostRunner::gapText);
  b.field("alpha", &GhostRunner::alpha);
}

}  // namespace tapway
