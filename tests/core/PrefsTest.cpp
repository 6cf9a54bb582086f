/*
 * Checks how the store's numbered keys are spelled, what a store with nothing in it reads as, and
 * how the volume reader treats a stored zero. Each test builds its own store, so they can run in
 * any order; the log sink is the one thing shared, and the test that replaces it puts it back.
 */
#include "core/Prefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/VectorCodec.h"
#include "base/Log.h"

namespace {
using namespace tapway;

TEST(PrefsTest, NumberedKeysAppendTheDecimalNumber) {
  const std::pair<std::string, std::string> cases[] = {
      {keys::ItemsLevel(7), "ItemsLevel7"},
      {keys::ItemsLevel(12), "ItemsLevel12"},
      {keys::ItemsLevel(120), "ItemsLevel120"},
      {keys::ItemsLevel(250), "ItemsLevel250"},
      {keys::ItemsCountLevel(1), "ItemsCountLevel1"},
      {keys::ItemsCountLevel(0), "ItemsCountLevel0"},
      {keys::Choosed(0), "Choosed0"},
      {keys::Choosed(19), "Choosed19"},
      {keys::Unlocked(5), "Unlocked5"},
      {keys::Unlocked(18), "Unlocked18"},
  };
  for (const auto& [built, expected] : cases) EXPECT_EQ(built, expected);

  // 12 and 120 are separate records, not one overwriting the other.
  eng::Store store;
  store.setInt(keys::ItemsCountLevel(12), 3);
  store.setInt(keys::ItemsCountLevel(120), 9);
  EXPECT_EQ(store.getInt(keys::ItemsCountLevel(12)), 3);
  EXPECT_EQ(store.getInt(keys::ItemsCountLevel(120)), 9);
}

TEST(PrefsTest, FreshStoreReadsEveryDefault) {
  int lines = 0;
  // The sink captures a local by reference, so it has to be cleared before this test returns. The
  // checks in between are EXPECTs, which carry on after a failure, so the reset is still reached.
  base::log::setSink([&](base::LogLevel, std::string_view) { ++lines; });
  eng::Store store;
  const std::vector<std::string> intKeys = {
      std::string(keys::ValueMaxLevel),
      std::string(keys::ValuePlayLevel),
      std::string(keys::DiamondTotal),
      keys::ItemsCountLevel(1),
      std::string(keys::HelpPanel),
      std::string(keys::CheckFlag),
      std::string(keys::First),
      std::string(keys::Check),
      keys::Choosed(0),
      keys::Choosed(19),
      std::string(keys::RandomNumber),
      keys::Unlocked(0),
      std::string(keys::FBCharacter),
      std::string(keys::Snail),
  };
  for (const auto& key : intKeys) {
    // getInt gives 0 for a missing key as well as for a stored zero, so absence is checked
    // separately.
    EXPECT_FALSE(store.hasKey(key)) << key;
    EXPECT_EQ(store.getInt(key), 0) << key;
  }
  EXPECT_EQ(store.getString(keys::ItemsLevel(1)), "");
  EXPECT_EQ(readVolum(store), 1.0f);
  EXPECT_EQ(readVector3(store, keys::PosFlag), eng::Vec3(0, 0, 0));
  // Reading a default must not write it back.
  EXPECT_TRUE(store.entries().empty());
  base::log::setSink({});
  EXPECT_EQ(lines, 0);
}

TEST(PrefsTest, StoredVolumeIsReadEvenWhenZero) {
  eng::Store store;
  // Zero is a real setting here: it must come back as 0, not as the default of 1 that a missing
  // key gives.
  store.setFloat(keys::Volum, 0.0f);
  EXPECT_EQ(readVolum(store), 0.0f);
  // An integer under "Volum" is not a sound setting.
  store.setInt(keys::Volum, 0);
  EXPECT_EQ(readVolum(store), 1.0f);
}

}  // namespace
