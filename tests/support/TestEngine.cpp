/*
 * Makes and removes the scratch folders that tests write their files to.
 */
#include "support/TestEngine.h"

#include <unistd.h>

#include <atomic>
#include <fstream>

namespace tapway::test {

TempDir::TempDir(const std::string& tag) {
  static std::atomic<int> counter{0};
  // The pid separates test processes running at once and the counter separates folders within one;
  // remove_all clears leftovers from a reused pid.
  path_ = std::filesystem::temp_directory_path() /
          (tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& relative, const std::string& text) const {
  auto p = path_ / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace tapway::test
