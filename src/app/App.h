#pragma once
// The program: options, window or headless run, scenario runner.
namespace tapway {
int runApp(int argc, char** argv);
}
