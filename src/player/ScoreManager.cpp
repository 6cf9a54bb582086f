/*
 * Adds up the running score and shows it, together with the diamond total held in the store.
 * AddScore() and ResetScore() change number and text together. The total is read only when
 * GetTextDiamond() runs, so a later change in the store shows after another call.
 */
#include "player/ScoreManager.h"

#include <string>

#include "core/Prefs.h"
#include "engine/Engine.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"

namespace tapway {

eng::Ref<ScoreManager> ScoreManager::_instance;

void ScoreManager::awake() {
  // A second instance does not displace one already registered.
  if (!_instance) _instance = this;
}

void ScoreManager::start() { GetTextDiamond(); }

void ScoreManager::GetTextDiamond() {
  totalDiamondText->setText(std::to_string(engine().store().getInt(keys::DiamondTotal, 0)));
}

void ScoreManager::AddScore(int amount) {
  _score += amount;
  _scoreText->setText(std::to_string(_score));
}

int ScoreManager::ResetScore() {
  _scoreText->setText("0");
  _score = 0;
  return 0;
}

void ScoreManager::describe(eng::TypeBuilder<ScoreManager>& b) {
  b.field("_scoreText", &ScoreManager::_scoreText);
  b.field("diamondText", &ScoreManager::diamondText);
  b.field("totalDiamondText", &ScoreManager::totalDiamondText);
  b.field("_score", &ScoreManager::_score);
  b.op("GetTextDiamond", &ScoreManager::GetTextDiamond);
  b.op("AddScore", &ScoreManager::AddScore);
}

}  // namespace tapway
