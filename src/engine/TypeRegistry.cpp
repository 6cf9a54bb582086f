/*
 * Reads component fields from JSON, prints them for messages and looks up registered types, fields
 * and operations. Each parser checks the JSON's shape and range first and reports trouble through
 * ParseContext::fail, which adds the place in the data. Object references take two steps: parsing
 * keeps only the path, and resolve() finds the object later through an InstanceContext.
 */
#include "engine/TypeRegistry.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/Layers.h"
#include "engine/Object.h"
#include "engine/Scene.h"

namespace eng {

std::string ParseContext::where() const {
  std::string s = file.empty() ? std::string("<data>") : file;
  if (!objectPath.empty()) s += ": object " + objectPath;
  if (!field.empty()) s += ": field " + field;
  return s;
}

// Always throws. The parsers rely on that: they use the value right after a failed check without
// returning themselves.
void ParseContext::fail(const std::string& message) const { throw DataError(where() + ": " + message); }

// An empty path or "." means the context's root, a leading '/' searches from the scene's roots,
// inactive objects included, and anything else is relative to the root. Without the scene or root
// it needs, the result is null.
Object* InstanceContext::resolve(const std::string& path) const {
  if (path.empty() || path == ".") return root;
  if (path.front() == '/') return scene ? scene->findPathAny(path) : nullptr;
  return root ? root->findPath(path) : nullptr;
}

const FieldInfo* TypeInfo::findField(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OperationInfo* TypeInfo::findOperation(std::string_view n) const {
  for (const auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(const std::type_info& type) const {
  auto it = byType_.find(std::type_index(type));
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [n, _] : types_) out.push_back(n);
  return out;
}

std::string printFloat(float v) {
  char buf[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same float, so
  // 0.1f prints as 0.1.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

namespace {
float finiteFloat(const Json& j, ParseContext& ctx) {
  if (!j.is_number()) ctx.fail("expected a number");
  double d = j.get<double>();
  // Checked while still a double: 1e39 is finite here but does not fit a float.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) ctx.fail("number out of range");
  return static_cast<float>(d);
}
}  // namespace

int FieldTraits<int>::parse(const Json& j, ParseContext& ctx) {
  if (!j.is_number_integer()) ctx.fail("expected a whole number");
  // Read as 64 bits so that 3000000000 is refused below instead of wrapping into an int.
  auto v = j.get<std::int64_t>();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) ctx.fail("number out of range");
  return static_cast<int>(v);
}

float FieldTraits<float>::parse(const Json& j, ParseContext& ctx) { return finiteFloat(j, ctx); }

Vec3 parseVec3(const Json& j, ParseContext& ctx) {
  if (!j.is_array() || j.size() < 2 || j.size() > 3) ctx.fail("expected [x, y] or [x, y, z]");
  return {finiteFloat(j[0], ctx), finiteFloat(j[1], ctx), j.size() == 3 ? finiteFloat(j[2], ctx) : 0.0f};
}

std::string FieldTraits<Vec3>::print(Vec3 v) {
  return "(" + printFloat(v.x) + ", " + printFloat(v.y) + ", " + printFloat(v.z) + ")";
}

Color parseColor(const Json& j, ParseContext& ctx) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    auto hex = [&](std::size_t i) {
      unsigned v = 0;
      auto r = std::from_chars(s.data() + i, s.data() + i + 2, v, 16);
      // from_chars stops at the first character that is not a hex digit. For "1g" it succeeds with
      // 1, and only the end pointer shows that a digit was bad.
      if (r.ec != std::errc() || r.ptr != s.data() + i + 2) ctx.fail("bad colour \"" + s + "\"");
      return static_cast<float>(v) / 255.0f;
    };
    // "#ff8000" gives 1, 128/255 (about 0.502) and 0, with alpha 1 because no fourth pair follows.
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
    ctx.fail("expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
  }
  if (!j.is_array() || j.size() < 3 || j.size() > 4) ctx.fail("expected a colour [r, g, b] or [r, g, b, a]");
  return {finiteFloat(j[0], ctx), finiteFloat(j[1], ctx), finiteFloat(j[2], ctx),
          j.size() == 4 ? finiteFloat(j[3], ctx) : 1.0f};
}

std::string FieldTraits<Color>::print(Color c) {
  return "RGBA(" + printFloat(c.r) + ", " + printFloat(c.g) + ", " + printFloat(c.b) + ", " + printFloat(c.a) + ")";
}

LayerMask FieldTraits<LayerMask>::parse(const Json& j, ParseContext& ctx) {
  // A whole number is taken as the mask's raw bits, so -1 selects all 32 layers.
  if (j.is_number_integer()) return {static_cast<std::uint32_t>(j.get<std::int64_t>())};
  if (!j.is_array()) ctx.fail("expected a list of layer names");
  LayerMask m;
  for (const auto& e : j) {
    if (!e.is_string()) ctx.fail("expected a layer name");
    // With no layer table in the context, every name counts as unknown.
    int l = ctx.layers ? ctx.layers->find(e.get<std::string>()) : -1;
    if (l < 0) ctx.fail("no layer named \"" + e.get<std::string>() + "\"");
    m.bits |= 1u << l;
  }
  return m;
}

std::string FieldTraits<LayerMask>::print(LayerMask m) { return std::to_string(m.bits); }

std::string FieldTraits<ObjectRef>::parse(const Json& j, ParseContext& ctx) {
  // The marker keeps null apart from an empty string, which resolve() would turn into the root
  // object.
  if (j.is_null()) return std::string("\x01");  // explicitly empty
  if (!j.is_string()) ctx.fail("expected an object path");
  std::string path = j.get<std::string>();
  if (ctx.references) ctx.references->push_back({ctx.where(), path});
  return path;
}

ObjectRef FieldTraits<ObjectRef>::resolve(const std::string& path, const InstanceContext& ic) {
  if (path == "\x01") return {};
  Object* o = ic.resolve(path);
  // No ParseContext exists at this stage, so the message carries the path but not the file or
  // field.
  if (!o) throw DataError("no object at path \"" + path + "\"");
  return ObjectRef(o);
}

std::string FieldTraits<ObjectRef>::print(const ObjectRef& r) {
  Object* o = r.get();
  return o ? o->path() : std::string("<none>");
}

}  // namespace eng
