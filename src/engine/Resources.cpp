#include "engine/Resources.h"

#include <fstream>
#include <sstream>

#include "engine/TypeRegistry.h"

namespace eng {

std::optional<std::string> checkResourcePath(std::string_view path) {
  if (path.empty()) return "the resource path is empty";
  if (path.find('\0') != std::string_view::npos) return "the resource path contains a NUL character";
  if (path.find('\\') != std::string_view::npos) return "the resource path contains a backslash";
  if (path.front() == '/' || path.front() == '~') return "the resource path is absolute";
  // Each part between slashes: ".." climbs out of the assets folder.
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part == "..") return "the resource path contains \"..\"";
    // An empty part ("a//b", "a/"): a path glued from a prefix and an
    // absolute or empty piece of data ("Levels/Level1/" + "/etc/x").
    if (part.empty()) return "the resource path has an empty part (\"//\" or a trailing \"/\")";
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Any ".." at all is refused, even inside a name, to keep the rule simple
  // to state and to check.
  if (path.find("..") != std::string_view::npos) return "the resource path contains \"..\"";
  return std::nullopt;
}

Resources::Resources(std::filesystem::path root) : root_(std::move(root)) {}
Resources::~Resources() = default;

bool Resources::doLaterWork() {
  if (later_.empty()) return false;
  auto work = std::move(later_.front());
  later_.pop_front();
  work();
  return true;
}

std::filesystem::path Resources::file(std::string_view path, std::string_view extension) const {
  if (auto why = checkResourcePath(path)) {
    std::string shown;
    for (char c : path) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    throw DataError("resource \"" + shown + "\" refused: " + *why);
  }
  return root_ / (std::string(path) + std::string(extension));
}

bool Resources::exists(std::string_view path, std::string_view extension) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(file(path, extension), ec);
}

std::optional<std::string> Resources::text(std::string_view path) const {
  for (const char* ext : {".json", ".txt"}) {
    auto f = file(path, ext);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(f, ec)) continue;
    std::ifstream in(f, std::ios::binary | std::ios::ate);
    if (!in) continue;
    // Read at its size in one go (the game scene is over half a megabyte);
    // a size the stream cannot tell falls back to copying it through.
    const std::streamoff size = in.tellg();
    if (size >= 0) {
      std::string s(static_cast<std::size_t>(size), '\0');
      in.seekg(0);
      in.read(s.data(), size);
      if (in.gcount() == size && in.peek() == std::char_traits<char>::eof()) return s;
      in.clear();
    }
    in.seekg(0);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  return std::nullopt;
}

}  // namespace eng
