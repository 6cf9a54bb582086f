#pragma once
// The three counters of the game screen: the running score of the attempt,
// the level's diamonds as collected/total (written by the runner), and the
// diamonds banked over all levels ("DiamondTotal"). The score is not saved.
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"

namespace eng {
class Text;
}

namespace tapway {

class ScoreManager : public eng::Component {
 public:
  static eng::Ref<ScoreManager> _instance;

  eng::Ref<eng::Text> _scoreText;
  eng::Ref<eng::Text> diamondText;
  eng::Ref<eng::Text> totalDiamondText;
  int _score = 0;

  void awake() override;
  void start() override;

  // Shows the banked diamonds.
  void GetTextDiamond();
  void AddScore(int amount);
  // Starts the score over; always 0.
  int ResetScore();

  static void describe(eng::TypeBuilder<ScoreManager>& b);
};

}  // namespace tapway
