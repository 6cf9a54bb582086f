#pragma once
// Sprites: the game's flat vector art, read from assets/<path>.json.
//
//   {
//     "shapes": [
//       {"polygon": [[x, y], [x, y], [x, y], ...], "color": "#rrggbb"},
//       {"circle": [cx, cy, r], "color": [r, g, b, a]},
//       {"rect": [x, y, w, h], "color": "#rrggbbaa"}
//     ],
//     "image": "Sprites/Images/Flag",   optional PNG, assets/<path>.png
//     "size": [w, h]                    optional
//   }
//
// Coordinates are world units around the object's origin (its pivot), y up;
// a rect's [x, y] is its bottom-left corner. Colours are "#rrggbb",
// "#rrggbbaa" or [r, g, b(, a)] in 0..1; "color" may be left out for white.
// Shapes are drawn in the order given, after the image, so later shapes cover
// earlier ones.
//
// A polygon must be convex (points in either winding; straight runs of
// points are fine). The art tool writes a concave outline as several convex
// polygons; a concave one here is refused rather than drawn wrong.
//
// "size" is the sprite's box, centred on the pivot: the image is drawn to
// fill it, and a UI Image fits this box into its rect. Without it the box is
// the image at 100 pixels per world unit, or else the bounds of the shapes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/TypeRegistry.h"

struct SDL_Surface;

namespace eng {

class Resources;

struct Sprite {
  std::string path;  // resource path it was loaded from (for messages and printing)
  // Tells sprites apart for the window's picture cache (unique in the run;
  // an address can come back once a sprite is freed).
  std::uint64_t serial = 0;

  // Every shape as triangles, ready to transform and hand to the GPU: the
  // i-th vertex has colour colors[i]; indices are taken three at a time.
  std::vector<Vec2> vertices;
  std::vector<Color> colors;
  std::vector<int> indices;

  // The optional image and the world rect it is drawn in.
  std::shared_ptr<SDL_Surface> image;
  std::string imagePath;
  Vec2 imageMin, imageMax;

  // The sprite's box (see "size" above) and the bounds of everything drawn,
  // used to skip sprites that are off screen.
  Vec2 boxMin, boxMax;
  Vec2 boundsMin, boundsMax;

  bool empty() const { return indices.empty() && !image; }
};

// Reads a sprite from its JSON text. `file` names it in errors ("Sprites/
// Block.json: field shapes[2].polygon: ..."); `resources` finds the image
// (may be null when the sprite has none). Throws DataError.
std::shared_ptr<const Sprite> parseSprite(const std::string& text, const std::string& file, Resources* resources,
                                          const std::string& path = {});

// The asset loader: resource path "Sprites/Block" is assets/Sprites/Block.json.
std::shared_ptr<const Sprite> loadSprite(Resources& resources, const std::string& path);

// Sprite fields of components are written as the sprite's resource path, or
// null for none. The sprite is loaded when the data file is read, so a
// missing or broken sprite refuses the file that names it.
template <>
struct FieldTraits<std::shared_ptr<const Sprite>> {
  static std::shared_ptr<const Sprite> parse(const Json& j, ParseContext& ctx);
  static std::string print(const std::shared_ptr<const Sprite>& s) { return s ? s->path : std::string("<none>"); }
};

}  // namespace eng
