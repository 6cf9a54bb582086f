#pragma once
// The snail shop: snails are what a player spends to continue a failed
// level as the snail. They are earned on the game-over screen, 2 for a
// rewarded video watched to its end or 2 for 200 diamonds. The shop holds
// the count (stored as "Snail"), shows it, switches the snail control of
// the game-over screen between its two looks (no snail / snails held),
// starts the video and hands out the reward.
//
// Rewards reach the shop from two places: the video-ad service's result
// (a finished video) and the ad SDK's rewarded event, which the advertising
// controller hands over on the main thread. Each view grants once; a reward
// that comes when no shop is live (the player left the game scene while it
// played) is banked in the store, so it is never lost.
//
// Timed task: BackToGameOver, 2 s after a grant: the game-over screen
// leaves its reward view and shows all its buttons again.
#include <optional>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Task.h"
#include "engine/TypeRegistry.h"
#include "platform/Ads.h"
#include "services/SoundBase.h"

namespace eng {
class Button;
class Engine;
class Store;
class Text;
}  // namespace eng

namespace tapway {

class Shop : public SoundBase {
 public:
  static eng::Ref<Shop> _instance;

  int snailValue = 0;                       // snails held; the store's "Snail" as last read or written
  eng::Ref<eng::Text> snailText;            // the count, in decimal
  std::vector<eng::ObjectRef> buttonSnail;  // 0: the look with no snail, 1: with snails held
  eng::Ref<eng::Button> diamondButton;      // the offer of snails for diamonds; grey while short
  eng::Ref<eng::Text> diamondCaption;       // what it buys, or how many diamonds it still needs

  static constexpr int kPrice = 200;          // diamonds for one purchase
  static constexpr int kReward = 2;           // snails per video or purchase
  static constexpr float kRewardSeconds = 2;  // the reward view stays this long
  static constexpr const char* kPlacement = "rewardedVideo";

  void awake() override;
  void start() override;

  // Refreshes the label and the two looks of the snail control from the store.
  void UpdateVideoPorn();
  // Bound to the offer's buttons: a video, or 200 diamonds, for 2 snails.
  void FreeVideoPorn();
  void MinusDiamond();
  // The video-ad service's result for the video FreeVideoPorn started.
  void HandleShowResult(platform::VideoAdService::ShowResult result);
  // Grants 2 snails and shows the reward view.
  void FreeVideo();
  // The offer of snails for diamonds as the banked total allows: what it
  // buys, or greyed out with the count of diamonds still needed. Refreshed
  // as the offer opens and after a purchase.
  void RefreshDiamondOffer();

  // A rewarded event of the ad SDK, on the main thread: the live shop grants,
  // or the store banks the snails when there is none.
  static void rewardEvent(eng::Engine& engine);

  static void describe(eng::TypeBuilder<Shop>& b);

 private:
  eng::Task BackToGameOver();
  void showLook(bool held);
  // "Snail" + delta from the stored count (never below 0), written and saved.
  static int addSnails(eng::Store& store, int delta);

  std::optional<eng::Color> offerColour_;  // the diamond offer's own colour, as the scene gives it
};

}  // namespace tapway
