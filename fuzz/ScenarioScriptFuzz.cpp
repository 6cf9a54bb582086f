// Scenario scripts from arbitrary bytes: refused with a ScenarioError that
// names the file and a line, or read into known commands with the argument
// count their syntax asks for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/ScenarioRunner.h"
#include "app/ScenarioScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto syntax = tapway::scenarioSyntax();
  tapway::Scenario sc;
  try {
    sc = tapway::parseScenario(text, "fuzz.txt", syntax);
  } catch (const tapway::ScenarioError& e) {
    if (std::string_view(e.what()).substr(0, 9) != "fuzz.txt:") std::abort();
    return 0;
  }
  int lastLine = 0;
  for (const tapway::ScenarioCommand& c : sc.commands) {
    if (c.line <= lastLine) std::abort();
    lastLine = c.line;
    const tapway::CommandSyntax* known = nullptr;
    for (const auto& s : syntax)
      if (s.name == c.name) known = &s;
    if (!known || known->args.size() != c.args.size()) std::abort();
  }
  return 0;
}
