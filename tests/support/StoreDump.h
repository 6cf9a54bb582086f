#pragma once
// The whole store as one line, "key=value;" in key order, for comparing two
// runs' final states. Keys in `skip` are left out (a setting's own key when
// the test shows it changes nothing else).
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "engine/store/Store.h"

namespace tapway::test {

inline std::string dumpStore(const eng::Store& s, std::initializer_list<std::string_view> skip = {},
                             int precision = 6) {
  std::ostringstream out;
  out.precision(precision);
  for (const auto& [k, v] : s.entries()) {
    bool skipped = false;
    for (std::string_view x : skip) skipped = skipped || k == x;
    if (skipped) continue;
    out << k << "=";
    std::visit([&](const auto& x) { out << x; }, v);
    out << ";";
  }
  return out.str();
}

// The same, then the store's records ("[name]=value;"): for showing that
// something wrote nothing at all, statistics included.
inline std::string dumpStoreAndRecords(const eng::Store& s) {
  std::string out = dumpStore(s);
  for (const auto& [name, value] : s.records()) out += "[" + name + "]=" + value + ";";
  return out;
}

}  // namespace tapway::test
