#include "engine/render/Sprite.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>

#include "engine/JsonText.h"
#include "engine/Resources.h"
#include "engine/render/ImageLibrary.h"

namespace eng {
namespace {

// A circle of any size is drawn as this many triangles: smooth at the radius
// of the biggest planet the game shows filling the screen.
constexpr int kCircleSegments = 48;

// Images without a "size" are drawn at this many pixels per world unit.
constexpr float kImagePixelsPerUnit = 100.0f;

float number(const Json& j, ParseContext& ctx) { return FieldTraits<float>::parse(j, ctx); }

Vec2 point(const Json& j, ParseContext& ctx) {
  if (!j.is_array() || j.size() != 2) ctx.fail("expected a point [x, y]");
  return {number(j[0], ctx), number(j[1], ctx)};
}

struct Builder {
  Sprite& s;
  Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vec2 hi{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};

  void extend(Vec2 p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  int vertex(Vec2 p, Color c) {
    s.vertices.push_back(p);
    s.colors.push_back(c);
    extend(p);
    return static_cast<int>(s.vertices.size()) - 1;
  }
  // A convex outline as a fan from its first point.
  void fan(const std::vector<Vec2>& pts, Color c) {
    const int first = vertex(pts[0], c);
    for (std::size_t i = 1; i < pts.size(); ++i) vertex(pts[i], c);
    for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
      s.indices.push_back(first);
      s.indices.push_back(first + static_cast<int>(i));
      s.indices.push_back(first + static_cast<int>(i) + 1);
    }
  }
};

// Convex: every turn goes the same way (straight runs allowed) and the
// outline goes round exactly once (a five-pointed star turns one way at every
// corner too, but twice round).
bool convex(const std::vector<Vec2>& p) {
  const std::size_t n = p.size();
  int sign = 0;
  double turning = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Vec2 a = p[i], b = p[(i + 1) % n], c = p[(i + 2) % n];
    Vec2 e1 = b - a, e2 = c - b;
    double cross = static_cast<double>(e1.x) * e2.y - static_cast<double>(e1.y) * e2.x;
    double dot = static_cast<double>(e1.x) * e2.x + static_cast<double>(e1.y) * e2.y;
    double scale = static_cast<double>(e1.length()) * e2.length();
    if (scale == 0) continue;  // a repeated point
    if (std::abs(cross) <= 1e-6 * scale) {
      if (dot < 0) return false;  // the outline folds back on itself
      continue;
    }
    int s = cross > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
    turning += std::atan2(cross, dot);
  }
  return sign == 0 || std::abs(std::abs(turning) - 2 * std::acos(-1.0)) < 1e-3;
}

// The three shapes, as both readers below add them.
// The points of a circle of radius 1, worked out once.
const std::array<Vec2, kCircleSegments>& unitCircle() {
  static const std::array<Vec2, kCircleSegments> points = [] {
    std::array<Vec2, kCircleSegments> p;
    for (int i = 0; i < kCircleSegments; ++i) {
      float a = 2 * kPi * static_cast<float>(i) / kCircleSegments;
      p[static_cast<std::size_t>(i)] = {std::cos(a), std::sin(a)};
    }
    return p;
  }();
  return points;
}

void addCircle(Builder& b, Vec2 c, float r, Color color) {
  const auto& unit = unitCircle();
  std::vector<Vec2> pts(kCircleSegments);
  for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = {c.x + r * unit[i].x, c.y + r * unit[i].y};
  b.fan(pts, color);
}

void addRect(Builder& b, float x, float y, float w, float h, Color color) {
  b.fan({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, color);
}

void parseShape(const Json& j, ParseContext& ctx, Builder& b) {
  const std::string entry = ctx.field;
  if (!j.is_object()) ctx.fail("expected a shape {\"polygon\" | \"circle\" | \"rect\": ..., \"color\": ...}");
  int kinds = 0;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "polygon" || it.key() == "circle" || it.key() == "rect") {
      ++kinds;
    } else if (it.key() != "color") {
      ctx.field = entry + "." + it.key();
      ctx.fail("unknown key");
    }
  }
  if (kinds != 1) ctx.fail("expected exactly one of \"polygon\", \"circle\" or \"rect\"");

  Color color;
  if (auto it = j.find("color"); it != j.end()) {
    ctx.field = entry + ".color";
    color = parseColor(*it, ctx);
  }

  if (auto it = j.find("polygon"); it != j.end()) {
    ctx.field = entry + ".polygon";
    if (!it->is_array() || it->size() < 3) ctx.fail("expected at least 3 points [x, y]");
    std::vector<Vec2> pts;
    pts.reserve(it->size());
    for (const auto& p : *it) pts.push_back(point(p, ctx));
    if (!convex(pts)) ctx.fail("the polygon is not convex; split it into convex polygons");
    b.fan(pts, color);
  } else if (auto circle = j.find("circle"); circle != j.end()) {
    ctx.field = entry + ".circle";
    if (!circle->is_array() || circle->size() != 3) ctx.fail("expected [cx, cy, r]");
    Vec2 c{number((*circle)[0], ctx), number((*circle)[1], ctx)};
    float r = number((*circle)[2], ctx);
    if (!(r > 0)) ctx.fail("the radius must be above 0");
    addCircle(b, c, r, color);
  } else if (auto rect = j.find("rect"); rect != j.end()) {
    ctx.field = entry + ".rect";
    if (!rect->is_array() || rect->size() != 4) ctx.fail("expected [x, y, w, h]");
    float x = number((*rect)[0], ctx), y = number((*rect)[1], ctx);
    float w = number((*rect)[2], ctx), h = number((*rect)[3], ctx);
    if (w < 0 || h < 0) ctx.fail("the width and height must not be negative");
    addRect(b, x, y, w, h, color);
  }
  ctx.field = entry;
}


// --- The quick reader ---------------------------------------------------------
// The sprite files the art tool writes - shapes and a size, plain JSON - read
// straight from the text, with no value built for their thousands of
// numbers. Anything else (an image, text the cursor gives up on, a repeated
// key, any fault) it turns down, and the reader above, the one that names
// faults, reads the file: the two give the same sprite for what this one
// takes.

// A number as FieldTraits<float> takes it.
bool quickNumber(JsonCursor& c, float& out) {
  double d = 0;
  if (!c.number(d) || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

// `count` numbers in a list of exactly that many.
bool quickNumbers(JsonCursor& c, float* out, int count) {
  if (!c.beginArray()) return false;
  for (int i = 0; i < count; ++i)
    if (!c.nextItem() || !quickNumber(c, out[i])) return false;
  return !c.nextItem() && !c.failed();
}

// "#rrggbb", "#rrggbbaa" or [r, g, b(, a)], as parseColor reads them.
bool quickColor(JsonCursor& c, Color& out) {
  if (c.peek() == '"') {
    std::string_view text;
    if (!c.text(text)) return false;
    try {
      ParseContext ctx;
      out = parseColor(Json(std::string(text)), ctx);
      return true;
    } catch (const DataError&) {
      return false;
    }
  }
  float rgba[4] = {0, 0, 0, 1};
  if (!c.beginArray()) return false;
  int n = 0;
  while (c.nextItem()) {
    if (n == 4 || !quickNumber(c, rgba[n])) return false;
    ++n;
  }
  if (c.failed() || n < 3) return false;
  out = {rgba[0], rgba[1], rgba[2], rgba[3]};
  return true;
}

bool quickShape(JsonCursor& c, Builder& b, std::vector<Vec2>& pts) {
  enum class Kind { None, Polygon, Circle, Rect } kind = Kind::None;
  bool colored = false;
  Color color;
  float v[4] = {};
  if (!c.beginObject()) return false;
  std::string_view key;
  while (c.nextKey(key)) {
    if (key == "color" && !colored) {
      colored = true;
      if (!quickColor(c, color)) return false;
    } else if (kind != Kind::None) {
      return false;  // a second shape in one entry, or an unknown key
    } else if (key == "polygon") {
      kind = Kind::Polygon;
      pts.clear();
      if (!c.beginArray()) return false;
      while (c.nextItem()) {
        float xy[2];
        if (!quickNumbers(c, xy, 2)) return false;
        pts.push_back({xy[0], xy[1]});
      }
      if (c.failed() || pts.size() < 3 || !convex(pts)) return false;
    } else if (key == "circle") {
      kind = Kind::Circle;
      if (!quickNumbers(c, v, 3) || !(v[2] > 0)) return false;
    } else if (key == "rect") {
      kind = Kind::Rect;
      if (!quickNumbers(c, v, 4) || v[2] < 0 || v[3] < 0) return false;
    } else {
      return false;
    }
  }
  if (c.failed()) return false;
  switch (kind) {
    case Kind::None: return false;
    case Kind::Polygon: b.fan(pts, color); break;
    case Kind::Circle: addCircle(b, {v[0], v[1]}, v[2], color); break;
    case Kind::Rect: addRect(b, v[0], v[1], v[2], v[3], color); break;
  }
  return true;
}

// The shapes into `b` and the box size; false when the file is for the
// other reader.
bool quickSprite(std::string_view text, Builder& b, std::optional<Vec2>& size) {
  JsonCursor c(text);
  bool shapes = false;
  std::vector<Vec2> pts;
  if (!c.beginObject()) return false;
  std::string_view key;
  while (c.nextKey(key)) {
    if (key == "shapes" && !shapes) {
      shapes = true;
      if (!c.beginArray()) return false;
      while (c.nextItem())
        if (!quickShape(c, b, pts)) return false;
      if (c.failed()) return false;
    } else if (key == "size" && !size) {
      float wh[2];
      if (!quickNumbers(c, wh, 2) || !(wh[0] > 0 && wh[1] > 0)) return false;
      size = Vec2{wh[0], wh[1]};
    } else {
      return false;
    }
  }
  return !c.failed() && c.atEnd();
}

}  // namespace

std::shared_ptr<const Sprite> parseSprite(const std::string& text, const std::string& file, Resources* resources,
                                          const std::string& path) {
  auto sprite = std::make_shared<Sprite>();
  static std::atomic<std::uint64_t> serials{0};
  sprite->path = path.empty() ? file : path;
  std::optional<Vec2> size;
  // Bounds and box, once every shape (and the image) is in.
  auto finish = [&](Builder& b) {
    sprite->serial = ++serials;
    if (b.lo.x > b.hi.x) b.lo = b.hi = {0, 0};  // nothing drawn
    sprite->boundsMin = b.lo;
    sprite->boundsMax = b.hi;
    if (size) {
      sprite->boxMin = {-size->x * 0.5f, -size->y * 0.5f};
      sprite->boxMax = *size * 0.5f;
    } else if (sprite->image) {
      sprite->boxMin = sprite->imageMin;
      sprite->boxMax = sprite->imageMax;
    } else {
      sprite->boxMin = b.lo;
      sprite->boxMax = b.hi;
    }
    return sprite;
  };
  {
    Builder quick{*sprite};
    if (quickSprite(text, quick, size)) return finish(quick);
  }
  // Anything the quick reader turned down, from a clean start.
  sprite->vertices.clear();
  sprite->colors.clear();
  sprite->indices.clear();
  size.reset();

  ParseContext ctx;
  ctx.resources = resources;
  ctx.file = file;
  Json j;
  try {
    j = parseJsonText(text);
  } catch (const Json::parse_error& e) {
    throw DataError(file + ": not valid JSON: " + e.what());
  }
  if (!j.is_object()) ctx.fail("expected a sprite object {\"shapes\": [...]}");
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "shapes" && it.key() != "image" && it.key() != "size") {
      ctx.field = it.key();
      ctx.fail("unknown key");
    }
  }

  Builder b{*sprite};

  if (auto it = j.find("shapes"); it != j.end()) {
    ctx.field = "shapes";
    if (!it->is_array()) ctx.fail("expected a list of shapes");
    for (std::size_t i = 0; i < it->size(); ++i) {
      ctx.field = "shapes[" + std::to_string(i) + "]";
      parseShape((*it)[i], ctx, b);
    }
  }

  if (auto it = j.find("size"); it != j.end()) {
    ctx.field = "size";
    Vec2 s = point(*it, ctx);
    if (!(s.x > 0 && s.y > 0)) ctx.fail("expected a width and height above 0");
    size = s;
  }

  if (auto it = j.find("image"); it != j.end()) {
    ctx.field = "image";
    if (!it->is_string()) ctx.fail("expected the resource path of a PNG image");
    if (!resources) ctx.fail("images need the assets folder");
    sprite->imagePath = it->get<std::string>();
    std::filesystem::path png;
    try {
      png = resources->file(sprite->imagePath, ".png");
    } catch (const DataError& e) {
      ctx.fail(e.what());
    }
    std::string why;
    const ImageLibrary* img = ImageLibrary::get(&why);
    SDL_Surface* surface = img ? img->load(png.string().c_str()) : nullptr;
    if (!surface) ctx.fail("cannot read " + sprite->imagePath + ".png: " + (img ? IMG_GetError() : why));
    sprite->image = std::shared_ptr<SDL_Surface>(surface, SDL_FreeSurface);
    Vec2 half =
        size ? *size * 0.5f
             : Vec2{static_cast<float>(surface->w), static_cast<float>(surface->h)} * (0.5f / kImagePixelsPerUnit);
    sprite->imageMin = {-half.x, -half.y};
    sprite->imageMax = half;
    b.extend(sprite->imageMin);
    b.extend(sprite->imageMax);
  }
  return finish(b);
}

std::shared_ptr<const Sprite> loadSprite(Resources& resources, const std::string& path) {
  const std::string file = path + ".json";
  if (!resources.exists(path, ".json")) throw DataError("no sprite at \"" + path + "\" (" + file + ")");
  auto text = resources.text(path);
  if (!text) throw DataError("no sprite at \"" + path + "\" (" + file + ")");
  return parseSprite(*text, file, &resources, path);
}

std::shared_ptr<const Sprite> FieldTraits<std::shared_ptr<const Sprite>>::parse(const Json& j, ParseContext& ctx) {
  if (j.is_null()) return nullptr;
  if (!j.is_string()) ctx.fail("expected the resource path of a sprite, or null");
  if (!ctx.resources) ctx.fail("sprites need the assets folder");
  try {
    return ctx.resources->get<Sprite>(j.get<std::string>());
  } catch (const DataError& e) {
    ctx.fail(e.what());
  }
}

}  // namespace eng
