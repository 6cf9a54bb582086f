/*
 * Turns JSON click bindings into calls on components by name, and fires them when a button is
 * pressed. A binding is parsed and checked first, then resolve() turns its target into an object
 * reference for one instance. On a press, callBindings() looks up the component and operation by
 * name again, since the target can have changed since loading. Bindings run before the listeners
 * added in code, and one that cannot be carried out is logged without stopping the rest.
 */
#include "engine/ui/Button.h"

#include <limits>

#include "engine/Engine.h"
#include "base/Log.h"

namespace eng {

FieldTraits<ClickBinding>::Pending FieldTraits<ClickBinding>::parse(const Json& j, ParseContext& ctx) {
  if (!j.is_object())
    ctx.fail("expected {\"target\": path, \"component\": type, \"operation\": name, \"argument\": value}");
  const std::string field = ctx.field;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "target" && it.key() != "component" && it.key() != "operation" && it.key() != "argument") {
      ctx.field = field + "." + it.key();
      ctx.fail("unknown key");
    }
  }
  Pending p;
  // Names the key in ctx.field before checking it, so a failure points at the exact entry. The
  // dereference after the "missing" check relies on fail() not returning.
  auto text = [&](const char* key) {
    ctx.field = field + "." + key;
    auto it = j.find(key);
    if (it == j.end()) ctx.fail("missing");
    if (!it->is_string() || it->get<std::string>().empty()) ctx.fail("expected a name");
    return it->get<std::string>();
  };
  {
    ctx.field = field + ".target";
    auto it = j.find("target");
    if (it == j.end()) ctx.fail("missing");
    p.target = FieldTraits<ObjectRef>::parse(*it, ctx);
  }
  p.component = text("component");
  p.operation = text("operation");
  if (auto it = j.find("argument"); it != j.end()) {
    ctx.field = field + ".argument";
    // Integers are tested first because is_number() accepts them too: 3 is kept as an int, 3.0 as
    // a float. A null leaves the argument as if the key were absent.
    if (it->is_number_integer()) {
      p.argument = FieldTraits<int>::parse(*it, ctx);
    } else if (it->is_number()) {
      p.argument = FieldTraits<float>::parse(*it, ctx);
    } else if (it->is_string()) {
      p.argument = it->get<std::string>();
    } else if (!it->is_null()) {
      ctx.fail("expected a number or a text");
    }
  }
  // Back to the binding's own path, or `where` and the errors below would name the last key
  // parsed, such as ".argument".
  ctx.field = field;
  p.where = ctx.where();
  // The type and operation are checked as the file is read, so a bad
  // binding refuses the file before anything is built.
  if (ctx.types) {
    const TypeInfo* type = ctx.types->find(p.component);
    if (!type) ctx.fail("no component type \"" + p.component + "\"");
    const OperationInfo* op = type->findOperation(p.operation);
    if (!op) ctx.fail(p.component + " has no operation \"" + p.operation + "\"");
    // Either number type satisfies kinds 1 and 2. Other kinds, apart from 3, are not checked here.
    const bool number = std::holds_alternative<int>(p.argument) || std::holds_alternative<float>(p.argument);
    if ((op->argKind == 1 || op->argKind == 2) && !number)
      ctx.fail(p.component + "." + p.operation + " needs a number argument");
    if (op->argKind == 3 && !std::holds_alternative<std::string>(p.argument))
      ctx.fail(p.component + "." + p.operation + " needs a text argument");
  }
  return p;
}

ClickBinding FieldTraits<ClickBinding>::resolve(const Pending& p, const InstanceContext& ic) {
  ClickBinding b;
  b.target = FieldTraits<ObjectRef>::resolve(p.target, ic);
  b.component = p.component;
  b.operation = p.operation;
  b.argument = p.argument;
  return b;
}

// At most one alternative matches, so an argument that is neither number nor text prints as empty
// parentheses, and an int 3 as "(3)".
std::string FieldTraits<ClickBinding>::print(const ClickBinding& b) {
  std::string arg;
  if (auto* i = std::get_if<int>(&b.argument)) arg = std::to_string(*i);
  if (auto* f = std::get_if<float>(&b.argument)) arg = printFloat(*f);
  if (auto* s = std::get_if<std::string>(&b.argument)) arg = "\"" + *s + "\"";
  return FieldTraits<ObjectRef>::print(b.target) + " " + b.component + "." + b.operation + "(" + arg + ")";
}

void Button::describe(TypeBuilder<Button>& b) {
  b.field("interactable", &Button::interactable_);
  b.field("onClick", &Button::onClick_);
  b.op("Press", &Button::press);
}

void callBindings(Object& owner, const std::vector<ClickBinding>& bindings, const std::string& what,
                  const OpArg* argument) {
  // Bindings may change their owner (a panel closes itself); go by index and
  // keep the object by handle.
  ObjectRef self(&owner);
  for (std::size_t i = 0; i < bindings.size() && self; ++i) {
    // A copy, because the call may change the vector and leave a reference dangling.
    const ClickBinding b = bindings[i];
    Object* target = b.target.get();
    const std::string where = what + "[" + std::to_string(i) + "]";
    if (!target) {
      base::log::error(where + ": the target object is gone");
      continue;
    }
    Component* comp = nullptr;
    // The first component of that type wins; further ones are not called.
    for (auto& c : target->components())
      if (c->type().name == b.component) {
        comp = c.get();
        break;
      }
    if (!comp) {
      base::log::error(where + ": " + target->path() + " has no " + b.component);
      continue;
    }
    // A caller's argument replaces the stored one in every binding.
    if (!comp->callOperation(b.operation, argument ? *argument : b.argument))
      base::log::error(where + ": " + b.component + " on " + target->path() + " has no operation \"" + b.operation +
                 "\" taking that argument");
  }
}

void Button::press() {
  if (!interactable_ || !object().activeInHierarchy()) return;
  ObjectRef self(&object());
  callBindings(object(), onClick_, "button " + object().path() + ": onClick");
  for (std::size_t i = 0; i < listeners_.size() && self; ++i) {
    // Copied so that a listener which alters the list does not destroy the function while it runs.
    auto fn = listeners_[i];
    Scene::guarded("onClick", this, fn);
  }
}

}  // namespace eng
