// The model of a human player: its timing errors follow the distribution
// its skill states, the same seed gives the same player, and in the game it
// taps around the bot's moment as that distribution says.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/LevelRun.h"
#include "app/autoplay/HumanModel.h"
#include "base/Log.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

TEST(HumanModelTest, DrawsTheMeanLeadAndSpreadOfItsSkill) {
  for (const HumanSkill& skill : kSkills) {
    SCOPED_TRACE(std::string(skill.name));
    HumanModel model(skill, 7);
    constexpr int kDraws = 200000;
    double sum = 0, squares = 0;
    int within = 0;  // draws within one spread of the mean
    for (int i = 0; i < kDraws; ++i) {
      const double ms = model.drawSteps() * kStepMs;
      sum += ms;
      squares += ms * ms;
      within += std::abs(ms + skill.leadMs) <= skill.spreadMs;
    }
    const double mean = sum / kDraws;
    const double sd = std::sqrt(squares / kDraws - mean * mean);
    // Standard errors: spread / 450 for the mean, about half that for the spread.
    EXPECT_NEAR(mean, -skill.leadMs, 0.5);
    EXPECT_NEAR(sd, skill.spreadMs, 0.4);
    // Normal, not merely of the right moments: 68.3 % within one spread.
    EXPECT_NEAR(within / double(kDraws), 0.6827, 0.005);

    // Display frames: the same error, rounded to the 60 Hz frame it lands in.
    HumanModel frames(skill, 7);
    double frameSum = 0;
    for (int i = 0; i < kDraws; ++i) frameSum += frames.drawFrames();
    EXPECT_NEAR(frameSum / kDraws * 1000.0 / 60.0, -skill.leadMs, 0.6);
  }
}

TEST(HumanModelTest, OneSeedOnePlayer) {
  HumanModel a(kRegular, 42), b(kRegular, 42), c(kRegular, 43);
  int same = 0;
  for (int i = 0; i < 100; ++i) {
    const double x = a.drawSteps();
    EXPECT_EQ(x, b.drawSteps());
    same += x == c.drawSteps();
  }
  EXPECT_LT(same, 5);
}

// In the game, on level 1: the model's tap at the first corner comes around
// the bot's, early on average by its lead and scattered by its spread, and
// made by watching the runner (it taps late ones too, past the cast).
TEST(HumanModelTest, TapsTheFirstCornerAroundTheBotsMoment) {
  base::log::setLevel(base::LogLevel::Error);
  auto firstTap = [](auto&& shouldTap) {
    LevelRun run(test::assetsDir(), 1, 1, false);
    for (int i = 0; i < 60 * 8 && run.state() == LevelRun::State::Running; ++i) {
      const bool tap = shouldTap(run);
      if (tap) return run.frames();
      run.frame(false);
    }
    return -1;
  };
  const int bot = firstTap([](LevelRun& run) { return run.bot().shouldTap(run.engine()); });
  ASSERT_GT(bot, 0);
  constexpr int kSeeds = 30;
  double sum = 0, squares = 0;
  for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
    HumanModel model(kRegular, seed);
    const int frame = firstTap([&](LevelRun& run) { return model.shouldTap(run.engine()); });
    ASSERT_GT(frame, 0) << "seed " << seed;
    sum += frame - bot;
    squares += double(frame - bot) * (frame - bot);
  }
  const double mean = sum / kSeeds, sd = std::sqrt(squares / kSeeds - mean * mean);
  const double frameMs = 1000.0 / 60.0;
  // 30 draws: the mean within three standard errors, the spread within 40 %.
  EXPECT_NEAR(mean * frameMs, -kRegular.leadMs, 3 * kRegular.spreadMs / std::sqrt(kSeeds) + frameMs / 2);
  EXPECT_NEAR(sd * frameMs, kRegular.spreadMs, 0.4 * kRegular.spreadMs);
}

}  // namespace
}  // namespace tapway
