/*
 * Fills the game-over card by copying the text of the score manager's labels, not its numbers,
 * each time the card becomes active.
 */
#include "flow/GameOverScore.h"

#include "engine/ui/Graphic.h"
#include "player/ScoreManager.h"

namespace tapway {

void GameOverScore::onActiveChanged(bool active) {
  if (active) Refresh();
}

void GameOverScore::Refresh() {
  const ScoreManager* score = ScoreManager::_instance.get();
  const eng::Text* diamonds = score ? score->diamondText.get() : nullptr;
  const eng::Text* points = score ? score->_scoreText.get() : nullptr;
  // A missing score manager or source label blanks the card's label, so no earlier result stays on
  // it.
  if (eng::Text* t = diamondsLabel.get()) t->setText(diamonds ? diamonds->text() : "");
  if (eng::Text* t = scoreLabel.get()) t->setText(points ? "Score " + points->text() : "");
}

void GameOverScore::describe(eng::TypeBuilder<GameOverScore>& b) {
  b.field("diamondsLabel", &GameOverScore::diamondsLabel);
  b.field("scoreLabel", &GameOverScore::scoreLabel);
}

}  // namespace tapway
