/*
 * Draws the level's recent deaths as coloured squares over the map while the game-over panel is
 * shown. Each draw() checks showing() and level(), reads the level's deaths from the store and
 * groups them into cells, so nothing about them is kept between frames. The camera's view turns
 * each cell's centre into a screen position and sets the mark's size. The first cell's count is
 * the maximum against which size and colour are scaled. Only the text slots persist from one draw
 * to the next.
 */
#include "flow/DeathHeatMap.h"

#include <algorithm>

#include "camera/RotationCamera.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "flow/UIManager.h"
#include "levels/GameManager.h"

namespace tapway {
namespace {

eng::Color times(eng::Color a, eng::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// A tile's mark, logical pixels per world unit of the view: a lone death
// fills half the tile, the level's worst spot the whole of it.
constexpr float kLeast = 0.5f, kMost = 1.0f;
constexpr int kCountSize = 22;
constexpr int kCaptionSize = 30;
constexpr float kCaptionFromBottom = 230;  // logical pixels, above the banner's strip

}  // namespace

// Blends from cold to hot by the deaths beyond the first: 3 deaths where the most is 5 give t =
// 2/4 = 0.5. When the most is 1 the division would be by zero, so a level of lone deaths is drawn
// fully hot.
eng::Color DeathHeatMap::heat(int deaths, int most) {
  const float t = most > 1 ? static_cast<float>(deaths - 1) / static_cast<float>(most - 1) : 1.0f;
  return {eng::Lerp(kCold.r, kHot.r, t), eng::Lerp(kCold.g, kHot.g, t), eng::Lerp(kCold.b, kHot.b, t), 1};
}

int DeathHeatMap::level() const {
  const GameManager* game = GameManager::_instance.get();
  if (!game) return 0;
  // A name that yields no level number becomes 0, which draw() turns away with its n < 1 test.
  return names::levelNumber(game->levelToLoadAgain).value_or(0);
}

bool DeathHeatMap::showing() const {
  const UIManager* ui = UIManager::_instance.get();
  const eng::Object* panel = ui ? ui->GameOverShownPanel.get() : nullptr;
  return ui && ui->isSHOW && panel && panel->activeInHierarchy();
}

void DeathHeatMap::draw(eng::ScreenPainter& painter, const eng::Rect& rect, eng::Color tint) {
  if (!showing()) return;
  const int n = level();
  const RotationCamera* rig = RotationCamera::_instance.get();
  const eng::Camera* camera = rig ? rig->mainCamera.get() : nullptr;
  if (n < 1 || !camera) return;
  const std::vector<HeatCell> cells = Statistics::heatCells(Statistics::read(engine().store(), n));
  const eng::CameraView view = camera->view();
  // Relies on heatCells() putting the cell with the most deaths first; the loop below runs
  // backwards for the same reason.
  const int most = cells.empty() ? 0 : cells.front().deaths;
  // Grows but never shrinks, so slot i stays with the i-th cell and a shorter list leaves the
  // spare slots unused.
  if (slots_.size() < cells.size()) slots_.resize(cells.size());
  // The coolest first, so the hottest lies on top where marks meet.
  for (std::size_t i = cells.size(); i-- > 0;) {
    const HeatCell& c = cells[i];
    const eng::Vec2 at = view.toScreen({c.centre.x, c.centre.y, 0});
    const float share = most > 1 ? static_cast<float>(c.deaths - 1) / static_cast<float>(most - 1) : 1.0f;
    // At 40 pixels a unit, a share of 0.5 gives 40 * 0.75 = 30 pixels; a lone death would give 20
    // and is raised to 26, so its count stays readable when zoomed far out.
    const float side = std::max(view.pixelsPerUnit * eng::Lerp(kLeast, kMost, share), 26.0f);
    const float plate = side + 6;
    painter.fillRect({at.x - plate / 2, at.y - plate / 2, plate, plate}, times(kPlate, tint));
    painter.fillRect({at.x - side / 2, at.y - side / 2, side, side}, times(heat(c.deaths, most), tint));
    eng::TextStyle style;
    style.size = kCountSize;
    style.bold = true;
    // The text box is twice as wide as the mark and centred on it, leaving room for counts of
    // several digits.
    painter.drawText(slots_[i], std::to_string(c.deaths), style, {at.x - side, at.y - side / 2, side * 2, side},
                     times(kPlate, tint));
  }
  eng::TextStyle style;
  style.size = kCaptionSize;
  style.bold = true;
  const std::string caption = cells.empty() ? "No deaths kept for level " + std::to_string(n)
                                            : "Where level " + std::to_string(n) + " beat you lately";
  // Along the bottom, clear of the zoom button and the HUD.
  const eng::Rect band{rect.x, rect.y + rect.h - kCaptionFromBottom, rect.w, 56};
  painter.fillRect(band, times(kPlate, tint));
  painter.drawText(caption_, caption, style, band, times({1, 1, 1, 1}, tint));
}

void DeathHeatMap::describe(eng::TypeBuilder<DeathHeatMap>& b) { b.inherit<eng::Graphic>(); }

}  // namespace tapway
