#include "engine/Component.h"

#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"

namespace eng {

Engine& Component::engine() const { return object_->engine(); }

bool Component::isActive() const { return object_->activeInHierarchy(); }

// The base hooks do nothing; running one tells the scene that this type has
// no such hook, and it stops calling it.
void Component::update() { hooks_ &= static_cast<std::uint8_t>(~kUpdate); }
void Component::fixedUpdate() { hooks_ &= static_cast<std::uint8_t>(~kFixedUpdate); }

void Component::startTask(Task task) { engine().scheduler().start(std::move(task), object_->id()); }

namespace {
Task delayedCall(Ref<Component> self, std::string name, float seconds) {
  co_await WaitSeconds{seconds};
  if (Component* c = self.get()) {
    if (!c->callOperation(name)) base::log::error("delayed call: " + c->type().name + " has no operation \"" + name + "\"");
  }
}
}  // namespace

void Component::invoke(std::string name, float seconds) {
  startTask(delayedCall(Ref<Component>(this), std::move(name), seconds));
}

bool Component::callOperation(std::string_view name, const OpArg& arg) {
  const OperationInfo* op = type_ ? type_->findOperation(name) : nullptr;
  if (!op) return false;
  OpArg a = arg;
  // Numbers convert between int and float as a button binding expects.
  switch (op->argKind) {
    case 0: a = std::monostate{}; break;
    case 1:
      if (auto* f = std::get_if<float>(&arg))
        a = static_cast<int>(*f);
      else if (!std::holds_alternative<int>(arg))
        return false;
      break;
    case 2:
      if (auto* i = std::get_if<int>(&arg))
        a = static_cast<float>(*i);
      else if (!std::holds_alternative<float>(arg))
        return false;
      break;
    case 3:
      if (!std::holds_alternative<std::string>(arg)) return false;
      break;
  }
  Scene::guarded(op->name.c_str(), this, [&] { op->call(*this, a); });
  return true;
}

}  // namespace eng
