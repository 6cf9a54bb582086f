#pragma once
// A button: a press (the pointer going down and coming up on it, without a
// drag in between) calls its bindings.
//
// "Button": "interactable" (default true), "onClick": a list of
//   {"target": "object path", "component": "TypeName", "operation": "Name",
//    "argument": 3 | 0.5 | "text"  (optional)}
// A binding calls the named operation (see the type's describe()) of the
// component of that type on the target object. Target paths resolve like
// other references when the template or scene is built; the type, the
// operation and the argument are checked then too.
//
// The button is hit through the Image or Text raycast targets on its object
// or below it; one covered by another target gets nothing. A button that is
// not interactable takes the press and does nothing, and looks faded.
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"

namespace eng {

struct ClickBinding {
  ObjectRef target;
  std::string component;
  std::string operation;
  OpArg argument;
};

template <>
struct FieldTraits<ClickBinding> {
  static constexpr bool deferred = true;
  struct Pending {
    std::string target;
    std::string component;
    std::string operation;
    OpArg argument;
    std::string where;  // file, object and field, for errors found when built
  };
  static Pending parse(const Json& j, ParseContext& ctx);
  static ClickBinding resolve(const Pending& p, const InstanceContext& ic);
  static std::string print(const ClickBinding& b);
};

// Calls each binding's operation in order, with `argument` in place of the
// bindings' own when it is given; stops when `owner` goes (a binding may
// close its own panel). `what` names the list in error lines, e.g.
// "button /Canvas/Play: onClick".
void callBindings(Object& owner, const std::vector<ClickBinding>& bindings, const std::string& what,
                  const OpArg* argument = nullptr);

class Button : public Component {
 public:
  static void describe(TypeBuilder<Button>& b);

  bool interactable() const { return interactable_; }
  void setInteractable(bool on) { interactable_ = on; }
  std::vector<ClickBinding>& onClick() { return onClick_; }
  // Code that wants the press too (called after the bindings).
  void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }

  // What a press does: every binding, then every listener, in order.
  // Nothing when the button is not interactable or not active.
  void press();

 private:
  bool interactable_ = true;
  std::vector<ClickBinding> onClick_;
  std::vector<std::function<void()>> listeners_;
};

}  // namespace eng
