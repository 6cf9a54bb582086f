#pragma once
// Runs a scenario against a live engine: steps frames, feeds input as a
// player would, reads and writes the store and prints what it is asked to.
// Every output line goes to `out` at once (flushed), so a test or a person
// watching sees each line as it happens.
//
// The commands are one table (ScenarioCommands.cpp): a new command is one
// entry with its syntax and a function.
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>

#include "app/ScenarioScript.h"

namespace eng {
class Engine;
class Object;
}  // namespace eng

namespace tapway {

class ScenarioRunner;
class Autoplayer;

struct ScenarioCommandDef {
  CommandSyntax syntax;
  void (*run)(ScenarioRunner& runner, const ScenarioCommand& command);
};
std::span<const ScenarioCommandDef> scenarioCommandTable();
// The syntax of every command, for parseScenario.
std::span<const CommandSyntax> scenarioSyntax();

class ScenarioRunner {
 public:
  // Runs one frame; false when the run has to end now (the window was
  // closed, SIGTERM arrived).
  using Step = std::function<bool()>;
  enum class Outcome {
    Finished,  // every command ran
    Quit,      // a "quit" command
    Stopped,   // a step said the run has to end
    Failed,    // an expect failed or a command could not be carried out
  };

  ScenarioRunner(eng::Engine& engine, Step step, std::ostream& out, std::ostream& err);

  Outcome run(const Scenario& scenario);

  // --- For the commands. ---
  eng::Engine& engine() { return engine_; }
  // Steps one frame (ends the run when the step says so).
  void stepFrame();
  void print(const std::string& line);
  // Ends the run as failed; the message gets the file and line in front.
  [[noreturn]] void fail(const std::string& message);
  // The object at a scene path, inactive ones included, or fail().
  eng::Object& object(const std::string& path);
  void quit();
  std::uint64_t framesStepped() const { return frames_; }
  // How many of the audio system's plays "sounds" has shown.
  std::uint64_t soundsPrinted() const { return soundsPrinted_; }
  void setSoundsPrinted(std::uint64_t n) { soundsPrinted_ = n; }
  // The play-testing bot that "autoplay on|off" switches (none: the command fails).
  void setAutoplayer(Autoplayer* bot) { autoplayer_ = bot; }
  Autoplayer* autoplayer() const { return autoplayer_; }

 private:
  struct Stop {};  // unwinds out of a command when the run has to end
  eng::Engine& engine_;
  Step step_;
  std::ostream& out_;
  std::ostream& err_;
  const Scenario* scenario_ = nullptr;
  const ScenarioCommand* current_ = nullptr;
  bool quit_ = false;
  std::uint64_t frames_ = 0;
  std::uint64_t soundsPrinted_ = 0;
  Autoplayer* autoplayer_ = nullptr;
};

}  // namespace tapway
