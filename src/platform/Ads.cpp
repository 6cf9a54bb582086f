/*
 * Turns banner sizes and positions into text and builds the two sets of ad services. In each set
 * one object is both the SDK and the video service, so the two share its screen state.
 */
#include "platform/Ads.h"

#include "platform/AdsHouse.h"
#include "platform/AdsScripted.h"
#include "platform/Network.h"

namespace platform {

const char* toString(BannerSize size) {
  switch (size) {
    case BannerSize::Standard: return "standard";
    case BannerSize::Smart: return "smart";
    case BannerSize::MediumRectangle: return "medium";
  }
  // Reached only by a value outside the enum.
  return "?";
}

const char* toString(BannerPosition position) {
  return position == BannerPosition::BottomCenter ? "bottom-centre" : "bottom-right";
}

AdServices scriptedAdServices() {
  auto ads = std::make_shared<AdsScripted>();
  return {ads, ads, std::make_shared<FixedNetwork>(Reachability::LocalNetwork)};
}

AdServices houseAdServices() {
  auto ads = std::make_shared<AdsHouse>();
  return {ads, ads, std::make_shared<InterfaceNetwork>()};
}

}  // namespace platform
