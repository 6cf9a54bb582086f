#include "characters/Shop.h"

#include <memory>
#include <string>

#include "core/Prefs.h"
#include "core/Saturating.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/Object.h"
#include "engine/anim/Animator.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "flow/UIManager.h"
#include "services/AdsManager.h"

namespace tapway {

eng::Ref<Shop> Shop::_instance;

namespace {

using ShowResult = platform::VideoAdService::ShowResult;

// The diamond offer while the total falls short: a plain grey, so it reads
// as out of reach beside the coloured video offer (white text on it keeps
// 3.7:1). Opaque: the engine's faded look of a button that takes no press
// shows the overlapping pieces of the button's sprite.
constexpr eng::Color kOfferShortColour{0.478f, 0.522f, 0.569f, 1};

void setPanelBool(UIManager& ui, std::string_view name, bool on) {
  if (eng::Animator* a = ui._animGameOver.get()) a->setBool(name, on);
}

}  // namespace

void Shop::awake() {
  if (!_instance) _instance = this;
  // One handler for the whole run, whichever shop is live when the event
  // comes: it never holds on to this one.
  AdsManager::setRewardHandler([](eng::Engine& e) { rewardEvent(e); });
}

void Shop::start() {
  snailValue = engine().store().getInt(keys::Snail);
  UpdateVideoPorn();
  RefreshDiamondOffer();
}

void Shop::showLook(bool held) {
  if (buttonSnail.size() < 2) return;
  eng::setShown(buttonSnail[1], held);
  eng::setShown(buttonSnail[0], !held);
}

void Shop::UpdateVideoPorn() {
  const int stored = engine().store().getInt(keys::Snail);
  if (stored >= 1) {
    if (eng::Text* t = snailText.get()) t->setText(std::to_string(stored));
    showLook(true);
  }
  if (stored == 0) showLook(false);
  if (snailValue <= 0) snailValue = 0;
}

// --- Earning snails. ---

void Shop::FreeVideoPorn() {
  platform::VideoAdService& video = *engine().ads().video;
  if (video.isReady(kPlacement)) {
    // The result may come from the service's own thread, and a service may
    // report one view twice: it is taken on the main thread, once.
    base::MainThreadQueue* main = &engine().mainThread();
    eng::Engine* e = &engine();
    auto reported = std::make_shared<bool>(false);
    video.show(kPlacement, [main, e, reported](ShowResult result) {
      main->post([e, reported, result] {
        if (*reported) return;
        *reported = true;
        if (Shop* shop = _instance.get())
          shop->HandleShowResult(result);
        else if (result == ShowResult::Finished)
          rewardEvent(*e);  // the game scene went while the video played
      });
    });
  } else if (AdsManager* ads = AdsManager::instance.get()) {
    ads->ShowRewardBasedVideo();
  } else {
    base::log::info("rewarded video: the ad services are not started yet");
  }
  if (UIManager* ui = UIManager::_instance.get()) ui->showState(2, true);
}

void Shop::HandleShowResult(ShowResult result) {
  switch (result) {
    case ShowResult::Finished: FreeVideo(); break;
    case ShowResult::Skipped: base::log::info("The ad was skipped before reaching the end."); break;
    case ShowResult::Failed: base::log::error("The ad failed to be shown."); break;
  }
}

void Shop::MinusDiamond() {
  eng::Store& store = engine().store();
  const int total = store.getInt(keys::DiamondTotal);
  if (total < kPrice) return;
  store.setInt(keys::DiamondTotal, total - kPrice);
  // The grant saves the store: the diamonds paid and the snails bought
  // reach the disk in one transaction.
  FreeVideo();
  if (eng::Text* t = snailText.get()) t->setText(std::to_string(store.getInt(keys::Snail)));
  RefreshDiamondOffer();
}

void Shop::RefreshDiamondOffer() {
  // A damaged total below 0 counts as none banked.
  const int banked = addToCount(engine().store().getInt(keys::DiamondTotal), 0);
  const bool enough = banked >= kPrice;
  // A press while short still clicks and buys nothing (MinusDiamond); the
  // caption has said why.
  if (eng::Button* b = diamondButton.get()) {
    if (auto* image = b->getComponent<eng::Image>()) {
      if (!offerColour_) offerColour_ = image->color();
      image->setColor(enough ? *offerColour_ : kOfferShortColour);
    }
  }
  if (eng::Text* t = diamondCaption.get())
    t->setText(std::to_string(kPrice) + " diamonds\n" +
               (enough ? "+" + std::to_string(kReward) + " snails" : std::to_string(kPrice - banked) + " more needed"));
}

int Shop::addSnails(eng::Store& store, int delta) {
  // Counted from the store rather than from a copy that may be stale (a
  // grant before this shop's first activation), so no snail is lost.
  const int now = addToCount(store.getInt(keys::Snail), delta);
  store.setInt(keys::Snail, now);
  // Earned snails are written at once: a quit or a crash in the next
  // seconds must not take them back.
  store.save();
  return now;
}

void Shop::FreeVideo() {
  snailValue = addSnails(engine().store(), kReward);
  UpdateVideoPorn();
  if (UIManager* ui = UIManager::_instance.get()) {
    setPanelBool(*ui, names::kGameOverBoolSnailEarned, true);
    ui->showState(0, false);
    ui->showState(2, true);
    ui->showState(1, false);
  }
  startTask(BackToGameOver());
  if (snailValue >= 1) showLook(true);
}

void Shop::rewardEvent(eng::Engine& engine) {
  if (Shop* shop = _instance.get()) {
    shop->FreeVideo();
    return;
  }
  addSnails(engine.store(), kReward);
  base::log::info("rewarded video: 2 snails kept for the next game-over screen");
}

eng::Task Shop::BackToGameOver() {
  co_await eng::WaitSeconds{kRewardSeconds};
  UIManager* ui = UIManager::_instance.get();
  if (!ui) co_return;
  setPanelBool(*ui, names::kGameOverBoolSetSnail, true);
  ui->showState(2, false);
  ui->showButtons(true);
  eng::setShown(ui->zoomMap, true);
  setPanelBool(*ui, names::kGameOverBoolSnailEarned, false);
  if (eng::Text* t = ui->GameOverText.get()) t->object().setActive(true);
  ui->showState(1, false);
  ui->showState(2, false);
  setPanelBool(*ui, names::kGameOverBoolSnail, false);
}

void Shop::describe(eng::TypeBuilder<Shop>& b) {
  b.field("snailValue", &Shop::snailValue);
  b.field("snailText", &Shop::snailText);
  b.field("buttonSnail", &Shop::buttonSnail);
  b.field("diamondButton", &Shop::diamondButton);
  b.field("diamondCaption", &Shop::diamondCaption);
  b.op("UpdateVideoPorn", &Shop::UpdateVideoPorn);
  b.op("FreeVideoPorn", &Shop::FreeVideoPorn);
  b.op("MinusDiamond", &Shop::MinusDiamond);
  b.op("FreeVideo", &Shop::FreeVideo);
}

}  // namespace tapway
