#pragma once
// The program: options, window or headless run, scenario runner.
#include <filesystem>
#include <ostream>

#include "app/Options.h"

namespace tapway {

// main(): parses the command line and runs. Exit status: 0 normally (also
// after SIGTERM/SIGINT, which save first), 1 when a scenario fails or the
// game cannot start, 2 for a bad command line.
int runApp(int argc, char** argv);

// A run with the options already parsed. `exeDir` is where the default
// assets folder is looked for; output lines of a scenario go to `out`,
// errors to `err`.
int runProgram(const AppOptions& options, const std::filesystem::path& exeDir, std::ostream& out, std::ostream& err);

}  // namespace tapway
