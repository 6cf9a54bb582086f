#pragma once
// Component types by name: how to create one, which fields the data files may
// set (and how to print them), and which operations may be called by name
// from buttons, animation events and delayed calls.
//
// A type describes itself once:
//
//   void PlayerController::describe(eng::TypeBuilder<PlayerController>& b) {
//     b.field("SpeedUp", &PlayerController::SpeedUp);
//     b.op("LoadScene", &PlayerController::LoadScene);
//   }
//   registry.add<PlayerController>("PlayerController");
//
// Field values are parsed and checked when a data file is read (so a bad file
// is refused before anything is built); references to other objects are kept
// as paths and resolved when the template is cloned.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Resources.h"

namespace eng {

class Object;
class Scene;
class LayerTable;
using Json = nlohmann::json;

// A data file was refused. The message names the file, the object path and
// the field.
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a field parser may use while a file is read.
class TypeRegistry;

struct ParseContext {
  Resources* resources = nullptr;
  const LayerTable* layers = nullptr;
  std::string file;        // resource path of the file being read
  std::string objectPath;  // "/Root/Child" within the file
  std::string field;       // "Component.field"
  // Object paths named by reference fields, checked once the whole file is read.
  std::vector<std::pair<std::string, std::string>>* references = nullptr;  // (where, path)
  // The component types, for fields that name a type and an operation.
  const TypeRegistry* types = nullptr;

  [[noreturn]] void fail(const std::string& message) const;
  std::string where() const;
};

// Resolves object paths while a template is cloned. Paths are relative to the
// clone's root ("Rig/Camera"; "" or "." is the root itself); a leading "/"
// searches the scene's root objects instead ("/Canvas/Score").
struct InstanceContext {
  Object* root = nullptr;
  Scene* scene = nullptr;
  Object* resolve(const std::string& path) const;
};

using Applier = std::function<void(Component&, const InstanceContext&)>;

// FieldTraits<T> tells how a field type is read from JSON and printed.
//   static T parse(const Json&, ParseContext&)        (plain values), or
//   static constexpr bool deferred = true;            (references) with
//   static Pending parse(const Json&, ParseContext&)
//   static T resolve(const Pending&, const InstanceContext&)
//   static std::string print(const T&)
template <class T, class Enable = void>
struct FieldTraits;

template <class T>
concept DeferredField = requires {
  FieldTraits<T>::deferred;
};

// An asset a field's value names, by resource path: what reading the value
// loads into the resource cache (Resources::get). A load spread over frames
// loads these one at a time ahead of the value, so that no share reads a
// whole list of sounds at once.
struct AssetNeed {
  std::type_index type;
  std::string path;
  bool (*cached)(const Resources&, const std::string&);
  void (*load)(Resources&, const std::string&);
};

// Asset fields hold `std::shared_ptr<const A>` (or a list of them), written
// as the asset's resource path and loaded with Resources::get<A>.
template <class T>
struct AssetOf {
  using type = void;
};
template <class A>
struct AssetOf<std::shared_ptr<const A>> {
  using type = A;
};
template <class A>
struct AssetOf<std::vector<std::shared_ptr<const A>>> {
  using type = A;
};

template <class A>
void addAssetNeed(const Json& j, std::vector<AssetNeed>& out) {
  auto add = [&out](const Json& v) {
    if (!v.is_string()) return;  // null, or a value the field's parse refuses
    out.push_back({std::type_index(typeid(A)), v.get<std::string>(),
                   [](const Resources& r, const std::string& p) { return r.cached<A>(p); },
                   [](Resources& r, const std::string& p) { r.get<A>(p); }});
  };
  if (j.is_array())
    for (const Json& v : j) add(v);
  else
    add(j);
}

struct FieldInfo {
  std::string name;
  std::function<Applier(const Json&, ParseContext&)> compile;
  std::function<std::string(const Component&)> print;
  // The assets a value names, in the order its parse loads them; null for
  // a field that names none.
  void (*assets)(const Json&, std::vector<AssetNeed>&) = nullptr;
};

struct OperationInfo {
  std::string name;
  // Which argument the operation takes: 0 none, 1 int, 2 float, 3 string.
  int argKind = 0;
  std::function<void(Component&, const OpArg&)> call;
};

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  const FieldInfo* findField(std::string_view n) const;
  const OperationInfo* findOperation(std::string_view n) const;
};

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class T>
  TypeBuilder& field(std::string name, T C::*member) {
    using Tr = FieldTraits<T>;
    FieldInfo f;
    f.name = std::move(name);
    if constexpr (DeferredField<T>) {
      f.compile = [member](const Json& j, ParseContext& ctx) -> Applier {
        auto pending = Tr::parse(j, ctx);
        return [member, pending](Component& c, const InstanceContext& ic) {
          static_cast<C&>(c).*member = Tr::resolve(pending, ic);
        };
      };
    } else {
      f.compile = [member](const Json& j, ParseContext& ctx) -> Applier {
        T value = Tr::parse(j, ctx);
        return [member, value](Component& c, const InstanceContext&) { static_cast<C&>(c).*member = value; };
      };
    }
    f.print = [member](const Component& c) { return Tr::print(static_cast<const C&>(c).*member); };
    if constexpr (!std::is_void_v<typename AssetOf<T>::type>) f.assets = &addAssetNeed<typename AssetOf<T>::type>;
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A field read and written through functions (for values with side effects).
  template <class T>
  TypeBuilder& property(std::string name, void (C::*setter)(T), T (C::*getter)() const) {
    using V = std::decay_t<T>;
    using Tr = FieldTraits<V>;
    static_assert(!DeferredField<V>, "reference properties are not supported");
    FieldInfo f;
    f.name = std::move(name);
    f.compile = [setter](const Json& j, ParseContext& ctx) -> Applier {
      V value = Tr::parse(j, ctx);
      return [setter, value](Component& c, const InstanceContext&) { (static_cast<C&>(c).*setter)(value); };
    };
    f.print = [getter](const Component& c) { return Tr::print((static_cast<const C&>(c).*getter)()); };
    if constexpr (!std::is_void_v<typename AssetOf<V>::type>) f.assets = &addAssetNeed<typename AssetOf<V>::type>;
    info_.fields.push_back(std::move(f));
    return *this;
  }

  TypeBuilder& op(std::string name, void (C::*fn)()) {
    info_.operations.push_back({std::move(name), 0, [fn](Component& c, const OpArg&) { (static_cast<C&>(c).*fn)(); }});
    return *this;
  }
  TypeBuilder& op(std::string name, void (C::*fn)(int)) {
    info_.operations.push_back(
        {std::move(name), 1, [fn](Component& c, const OpArg& a) { (static_cast<C&>(c).*fn)(std::get<int>(a)); }});
    return *this;
  }
  TypeBuilder& op(std::string name, void (C::*fn)(float)) {
    info_.operations.push_back(
        {std::move(name), 2, [fn](Component& c, const OpArg& a) { (static_cast<C&>(c).*fn)(std::get<float>(a)); }});
    return *this;
  }
  TypeBuilder& op(std::string name, void (C::*fn)(std::string)) {
    info_.operations.push_back({std::move(name), 3, [fn](Component& c, const OpArg& a) {
                                  (static_cast<C&>(c).*fn)(std::get<std::string>(a));
                                }});
    return *this;
  }
  // Include the fields and operations of a base class's description.
  template <class B>
  TypeBuilder& inherit() {
    static_assert(std::is_base_of_v<B, C>);
    TypeBuilder<B> base(info_);
    B::describe(base);
    return *this;
  }

 private:
  TypeInfo& info_;
};

class TypeRegistry {
 public:
  // T must have `static void describe(TypeBuilder<T>&)` and a default constructor.
  template <class T>
  const TypeInfo& add(std::string name) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->create = [] { return std::make_unique<T>(); };
    TypeBuilder<T> b(*info);
    T::describe(b);
    const TypeInfo& ref = *info;
    byType_[std::type_index(typeid(T))] = info.get();
    types_[std::move(name)] = std::move(info);
    return ref;
  }
  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(const std::type_info& type) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::type_index, const TypeInfo*> byType_;
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> types_;
};

// ---------------------------------------------------------------------------
// Field traits of the plain types. Asset and reference types have theirs in
// their own modules' headers.

std::string printFloat(float v);
Vec3 parseVec3(const Json& j, ParseContext& ctx);
Color parseColor(const Json& j, ParseContext& ctx);

template <>
struct FieldTraits<bool> {
  static bool parse(const Json& j, ParseContext& ctx) {
    if (!j.is_boolean()) ctx.fail("expected true or false");
    return j.get<bool>();
  }
  static std::string print(bool v) { return v ? "true" : "false"; }
};

template <>
struct FieldTraits<int> {
  static int parse(const Json& j, ParseContext& ctx);
  static std::string print(int v) { return std::to_string(v); }
};

template <>
struct FieldTraits<float> {
  static float parse(const Json& j, ParseContext& ctx);
  static std::string print(float v) { return printFloat(v); }
};

template <>
struct FieldTraits<std::string> {
  static std::string parse(const Json& j, ParseContext& ctx) {
    if (!j.is_string()) ctx.fail("expected a text");
    return j.get<std::string>();
  }
  static std::string print(const std::string& v) { return v; }
};

template <>
struct FieldTraits<Vec3> {
  static Vec3 parse(const Json& j, ParseContext& ctx) { return parseVec3(j, ctx); }
  static std::string print(Vec3 v);
};

template <>
struct FieldTraits<Color> {
  static Color parse(const Json& j, ParseContext& ctx) { return parseColor(j, ctx); }
  static std::string print(Color c);
};

// Every object is on one of kLayerCount layers, numbered from 0; a layer
// mask holds one bit per layer.
inline constexpr int kLayerCount = 32;
constexpr bool isLayer(int layer) { return layer >= 0 && layer < kLayerCount; }

// Layer masks are written as a list of layer names.
struct LayerMask {
  std::uint32_t bits = 0;
  static_assert(sizeof(bits) * 8 == kLayerCount, "one bit per layer");
  constexpr bool contains(int layer) const { return isLayer(layer) && (bits >> layer) & 1u; }
  constexpr bool operator==(const LayerMask&) const = default;
};
template <>
struct FieldTraits<LayerMask> {
  static LayerMask parse(const Json& j, ParseContext& ctx);
  static std::string print(LayerMask m);
};

// Enumerations: a type opts in with `enumNames(E)` returning its names in
// value order (value i has name i). Data may give the name or the number.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  enumNames(e);
};

template <class E>
struct FieldTraits<E, std::enable_if_t<NamedEnum<E>>> {
  static E parse(const Json& j, ParseContext& ctx) {
    const auto& names = enumNames(E{});
    if (j.is_number_integer()) return static_cast<E>(FieldTraits<int>::parse(j, ctx));
    if (j.is_string()) {
      for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == j.get<std::string>()) return static_cast<E>(i);
    }
    ctx.fail("expected one of the names of the enumeration or a number");
  }
  static std::string print(E v) {
    const auto& names = enumNames(E{});
    auto i = static_cast<std::size_t>(v);
    return i < names.size() ? std::string(names[i]) : std::to_string(static_cast<int>(v));
  }
};

// References to objects in the same template or scene, by path.
template <>
struct FieldTraits<ObjectRef> {
  static constexpr bool deferred = true;
  static std::string parse(const Json& j, ParseContext& ctx);
  static ObjectRef resolve(const std::string& path, const InstanceContext& ic);
  static std::string print(const ObjectRef& r);
};

// References to a component: {"object": "Path", ...} or just the path; the
// component of type T on that object.
template <class T>
struct FieldTraits<Ref<T>> {
  static constexpr bool deferred = true;
  static std::string parse(const Json& j, ParseContext& ctx) { return FieldTraits<ObjectRef>::parse(j, ctx); }
  static Ref<T> resolve(const std::string& path, const InstanceContext& ic) {
    ObjectRef o = FieldTraits<ObjectRef>::resolve(path, ic);
    if (!o) return {};
    T* c = o->template getComponent<T>();
    if (!c) throw DataError("object \"" + path + "\" has no " + readableTypeName<T>() + " component");
    return Ref<T>(c);
  }
  static std::string print(const Ref<T>& r) {
    return r ? FieldTraits<ObjectRef>::print(ObjectRef(&r->object())) : std::string("<none>");
  }
};

template <class T>
std::string printList(const std::vector<T>& v) {
  std::string s = "[";
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + FieldTraits<T>::print(v[i]);
  return s + "]";
}

// A list of plain values.
template <class T>
struct FieldTraits<std::vector<T>, std::enable_if_t<!DeferredField<T>>> {
  static std::vector<T> parse(const Json& j, ParseContext& ctx) {
    if (!j.is_array()) ctx.fail("expected a list");
    std::vector<T> out;
    out.reserve(j.size());
    const std::string field = ctx.field;
    for (std::size_t i = 0; i < j.size(); ++i) {
      ctx.field = field + "[" + std::to_string(i) + "]";
      out.push_back(FieldTraits<T>::parse(j[i], ctx));
    }
    ctx.field = field;
    return out;
  }
  static std::string print(const std::vector<T>& v) { return printList(v); }
};

// A list of references.
template <class T>
struct FieldTraits<std::vector<T>, std::enable_if_t<DeferredField<T>>> {
  static constexpr bool deferred = true;
  using Pending = decltype(FieldTraits<T>::parse(std::declval<const Json&>(), std::declval<ParseContext&>()));
  static std::vector<Pending> parse(const Json& j, ParseContext& ctx) {
    if (!j.is_array()) ctx.fail("expected a list");
    std::vector<Pending> out;
    const std::string field = ctx.field;
    for (std::size_t i = 0; i < j.size(); ++i) {
      ctx.field = field + "[" + std::to_string(i) + "]";
      out.push_back(FieldTraits<T>::parse(j[i], ctx));
    }
    ctx.field = field;
    return out;
  }
  static std::vector<T> resolve(const std::vector<Pending>& p, const InstanceContext& ic) {
    std::vector<T> out;
    out.reserve(p.size());
    for (const auto& e : p) out.push_back(FieldTraits<T>::resolve(e, ic));
    return out;
  }
  static std::string print(const std::vector<T>& v) { return printList(v); }
};

}  // namespace eng
