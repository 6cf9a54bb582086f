#pragma once
// Resources by resource path, confined to the assets folder.
//
// A resource path is relative to the assets folder and has no extension:
// "Levels/Level1/Level12" is the text file assets/Levels/Level1/Level12.json
// (or .txt); "Prefabs/Level12" is the template assets/Prefabs/Level12.json.
// Paths come from data (level strings), so a path that is absolute, contains
// "..", a NUL or a backslash is refused before any file is touched.
#include <any>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/TypeName.h"

namespace eng {

struct ObjectDef;
class DataLoader;

// Why a resource path is refused, or nullopt when it is fine.
std::optional<std::string> checkResourcePath(std::string_view path);

class Resources {
 public:
  explicit Resources(std::filesystem::path root);
  ~Resources();
  const std::filesystem::path& root() const { return root_; }

  // The file for a resource path with the given extension (".json").
  // Throws DataError when the path is refused.
  std::filesystem::path file(std::string_view path, std::string_view extension) const;
  bool exists(std::string_view path, std::string_view extension) const;

  // A text resource: the contents of path + ".json" or path + ".txt", or
  // nullopt when there is neither. Throws DataError for a refused path.
  std::optional<std::string> text(std::string_view path) const;

  // Assets of any kind, loaded once and shared. A loader turns a resource
  // path into the asset or throws DataError.
  template <class A>
  using Loader = std::function<std::shared_ptr<const A>(Resources&, const std::string& path)>;
  template <class A>
  void setLoader(Loader<A> loader) {
    loaders_[std::type_index(typeid(A))] = std::move(loader);
  }
  template <class A>
  std::shared_ptr<const A> get(const std::string& path) {
    auto key = std::make_pair(std::type_index(typeid(A)), path);
    if (auto it = cache_.find(key); it != cache_.end()) return std::any_cast<std::shared_ptr<const A>>(it->second);
    auto lit = loaders_.find(std::type_index(typeid(A)));
    if (lit == loaders_.end()) throw std::logic_error("no loader for " + readableTypeName<A>());
    auto asset = std::any_cast<Loader<A>&>(lit->second)(*this, path);
    cache_[key] = asset;
    return asset;
  }
  // Whether the asset at `path` is loaded already (a later get() reads no file).
  template <class A>
  bool cached(const std::string& path) const {
    return cache_.count(std::make_pair(std::type_index(typeid(A)), path)) > 0;
  }
  // How many assets are loaded.
  std::size_t cachedCount() const { return cache_.size(); }
  void clearCache() { cache_.clear(); }

  // Work an asset leaves for later so that loading it stays cheap (a
  // sound's decoding for the mixer): a scene load does it, a piece per
  // share, before its scene takes over; the asset does it itself if it is
  // needed sooner. Done in the order left.
  void leaveForLater(std::function<void()> work) { later_.push_back(std::move(work)); }
  // Does the oldest piece left (and throws what it throws); false when
  // none is left.
  bool doLaterWork();

 private:
  std::filesystem::path root_;
  std::deque<std::function<void()>> later_;
  std::map<std::type_index, std::any> loaders_;
  std::map<std::pair<std::type_index, std::string>, std::any> cache_;
};

}  // namespace eng
