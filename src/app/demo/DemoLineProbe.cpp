#include "app/demo/DemoLineProbe.h"

#include "engine/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Graphic.h"

namespace tapway::demo {

void DemoLineProbe::describe(eng::TypeBuilder<DemoLineProbe>& b) {
  b.field("length", &DemoLineProbe::length);
  b.field("prefix", &DemoLineProbe::prefix);
  b.field("label", &DemoLineProbe::label);
  b.field("seen", &DemoLineProbe::seen_);
}

void DemoLineProbe::update() {
  eng::Vec3 ahead = object().rotation().rotate({1, 0, 0});
  if (auto* body = getComponent<eng::Rigidbody2D>(); body && body->velocity().length() > 0)
    ahead = eng::Vec3(body->velocity(), 0).normalized();
  // The cast starts inside the object's own collider and so meets it first;
  // the probe reports the first other object.
  const eng::Vec2 from = object().position().xy();
  const eng::Vec2 to = from + ahead.xy() * length;
  eng::Object* seen = nullptr;
  for (const eng::RaycastHit& hit : engine().physics().lineCastAll(from, to)) {
    if (hit.object() == &object()) continue;
    seen = hit.object();
    break;
  }
  seen_ = seen ? seen->name() : "nothing";
  if (auto* text = label.get()) text->setText(prefix + seen_);
}

}  // namespace tapway::demo
