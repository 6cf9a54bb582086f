#pragma once
// The game-over card's result, under its big diamond: the attempt's
// diamonds out of the level's ("3/12") and its score, as the game screen's
// counters last showed them. The runner's death zeroes the score without
// rewriting its label, so that label is the attempt's score; the diamond
// label is the runner's own count. Read each time the card is shown (a
// death, a snail's death after a continue), so it never shows an attempt
// before.
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"

namespace eng {
class Text;
}

namespace tapway {

class GameOverScore : public eng::Component {
 public:
  eng::Ref<eng::Text> diamondsLabel;  // "3/12"
  eng::Ref<eng::Text> scoreLabel;     // "Score 190"

  void onActiveChanged(bool active) override;

  // Copies the game screen's counters into the card's labels.
  void Refresh();

  static void describe(eng::TypeBuilder<GameOverScore>& b);
};

}  // namespace tapway
