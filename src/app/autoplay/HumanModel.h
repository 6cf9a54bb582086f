#pragma once
// A model of a human player, beside the bot: it watches what a player
// watches (the arrow or jump block ahead and where the runner really is)
// and taps when it judges the runner to be at the block, with a timing
// error a person makes. The error of each tap is drawn afresh, seeded, from
// a normal distribution: a mean lead (people tap ahead of a predictable
// event) and a spread (the tap-to-tap scatter). Because the model reacts to
// the runner's real position, it is closed loop: a turn taken early leaves
// the runner off its lane and earlier at the next block, and the next tap
// is judged from there, as it is for a person.
//
// Times are in milliseconds, converted to physics steps (50 Hz, 20 ms) and
// display frames (60 Hz; a frame is 0.833 steps).
//
// Where the numbers come from. Tapping along with a predictable event,
// people tap early on average: the negative mean asynchrony of tapping
// with a metronome is 20 to 80 ms in people without musical training and
// 10 to 30 ms in trained musicians (Aschersleben 2002; Repp 2005; Repp and
// Su 2013). The scatter of those taps has a standard deviation of about 40
// to 60 ms in untrained people and 15 to 25 ms in musicians (same reviews).
// A player seeing the runner approach a block times a coincidence, not a
// reaction: a simple visual reaction takes 200 to 250 ms with a spread of
// 30 to 50 ms (Welford 1980; Luce 1986), far too late for a 200 ms window,
// so a player anticipates, and the reaction figures bound the beginner's
// scatter from above. The three skills:
//   beginner  lead 20 ms, spread 55 ms  untrained, not yet adapted (small lead)
//   regular   lead 35 ms, spread 38 ms  untrained, practised on the game
//   expert    lead 20 ms, spread 22 ms  a musician's timing
#include <cstdint>
#include <string_view>

#include "engine/Handle.h"
#include "engine/Random.h"

namespace eng {
class Engine;
}

namespace tapway {

struct HumanSkill {
  std::string_view name;
  double leadMs = 0;    // mean of how early the tap comes
  double spreadMs = 0;  // standard deviation of the tap's time
};

inline constexpr HumanSkill kBeginner{"beginner", 20, 55};
inline constexpr HumanSkill kRegular{"regular", 35, 38};
inline constexpr HumanSkill kExpert{"expert", 20, 22};
inline constexpr HumanSkill kSkills[] = {kBeginner, kRegular, kExpert};

inline constexpr double kStepMs = 20.0;               // physics at 50 Hz
inline constexpr double kStepsPerFrame = 50.0 / 60.0;  // a display frame at 60 Hz

class HumanModel {
 public:
  HumanModel(HumanSkill skill, std::uint64_t seed);

  // The timing error of the next tap against the moment the runner reaches
  // the block, in physics steps; negative is early.
  double drawSteps();
  // The same error as the display frame the tap lands in, counted from the
  // frame the runner reaches the block (the bot's frame).
  int drawFrames();

  // Playing in the engine: whether to tap in the coming frame. The moment
  // aimed at is the bot's (the block within 2.5 steps of the runner's
  // ahead cast); the error is drawn when the block comes into view and the
  // tap waits for the runner's real position, even past the point where
  // the block has left the cast (a late tap is still made).
  bool shouldTap(eng::Engine& engine);

 private:
  HumanSkill skill_;
  eng::Random random_;
  eng::ObjectRef block_;        // the block being aimed at
  eng::ObjectRef lastTapped_;
  float blockX_ = 0, blockY_ = 0;
  float headingX_ = 0, headingY_ = 1;
  float aimAlong_ = 0;  // runner-to-block distance along the heading at which to tap
};

}  // namespace tapway
