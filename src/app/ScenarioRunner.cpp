/*
 * Carries out a parsed scenario by looking up each command in the table and calling its function,
 * which works back through this runner. Control leaves a command early by exception: a step that
 * returns false throws Stop, and fail() throws ScenarioError. run() turns both into an Outcome, so
 * neither reaches its caller.
 */
#include "app/ScenarioRunner.h"

#include <algorithm>
#include <vector>

#include "engine/Engine.h"

namespace tapway {

std::span<const CommandSyntax> scenarioSyntax() {
  // Built once on first use and kept for the whole run, so the returned span stays valid.
  static const std::vector<CommandSyntax> syntax = [] {
    std::vector<CommandSyntax> s;
    for (const ScenarioCommandDef& d : scenarioCommandTable()) s.push_back(d.syntax);
    return s;
  }();
  return syntax;
}

ScenarioRunner::ScenarioRunner(eng::Engine& engine, Step step, std::ostream& out, std::ostream& err)
    : engine_(engine), step_(std::move(step)), out_(out), err_(err) {}

ScenarioRunner::Outcome ScenarioRunner::run(const Scenario& scenario) {
  scenario_ = &scenario;
  quit_ = false;
  const auto table = scenarioCommandTable();
  for (const ScenarioCommand& cmd : scenario.commands) {
    current_ = &cmd;
    auto def = std::find_if(table.begin(), table.end(), [&](const auto& d) { return d.syntax.name == cmd.name; });
    try {
      // fail() never returns, so the end iterator is not dereferenced below.
      if (def == table.end()) fail("unknown command \"" + cmd.name + "\"");
      def->run(*this, cmd);
    } catch (const Stop&) {
      current_ = nullptr;
      return Outcome::Stopped;
    } catch (const ScenarioError& e) {
      // The message already starts with file, line and command name, put there by fail().
      err_ << e.what() << std::endl;
      current_ = nullptr;
      return Outcome::Failed;
    } catch (const std::exception& e) {
      // An engine error (a refused scene file, a failed screenshot): the
      // line that asked for it is named.
      err_ << scenarioWhere(scenario.file, cmd.line) << cmd.name << ": " << e.what() << std::endl;
      current_ = nullptr;
      return Outcome::Failed;
    }
    // quit() only sets a flag, so the command that called it still runs to its end.
    if (quit_) {
      current_ = nullptr;
      return Outcome::Quit;
    }
  }
  current_ = nullptr;
  return Outcome::Finished;
}

void ScenarioRunner::stepFrame() {
  // The frame that ends the run is not counted in frames_.
  if (!step_()) throw Stop{};
  ++frames_;
}

void ScenarioRunner::print(const std::string& line) { out_ << line << std::endl; }

void ScenarioRunner::fail(const std::string& message) {
  const int line = current_ ? current_->line : 0;
  const std::string name = current_ ? current_->name + ": " : std::string();
  throw ScenarioError(scenarioWhere(scenario_ ? scenario_->file : std::string("scenario"), line) + name + message);
}

eng::Object& ScenarioRunner::object(const std::string& path) {
  eng::Object* o = engine_.scene().findPathAny(path);
  if (!o) fail("no object at \"" + path + "\" in scene \"" + engine_.scene().name() + "\"");
  return *o;
}

void ScenarioRunner::quit() { quit_ = true; }

}  // namespace tapway
