#include "engine/JsonText.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace eng {
namespace {

// Deeper text goes to the general reader, which keeps its own stack; this
// one recurses, and the game's files are a dozen levels deep at most.
constexpr int kMaxQuickDepth = 200;

// Numbers longer than this go to the general reader (the game writes at
// most a dozen characters).
constexpr std::size_t kMaxNumberLength = 64;

class QuickReader {
 public:
  explicit QuickReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool document(Json& out) {
    skipSpace();
    if (!value(out, 0)) return false;
    skipSpace();
    return p_ == end_;
  }

 private:
  const char* p_;
  const char* end_;
  std::vector<Json> pending_;  // items of the lists being read, innermost last

  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool value(Json& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't':
        out = true;
        return literal("true");
      case 'f':
        out = false;
        return literal("false");
      case 'n':
        out = nullptr;
        return literal("null");
      default:
        return number(out);
    }
  }

  bool object(Json& out, int depth) {
    if (depth > kMaxQuickDepth) return false;
    ++p_;  // '{'
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    skipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    std::string key;
    while (true) {
      if (p_ == end_ || *p_ != '"') return false;
      key.clear();
      if (!string(key)) return false;
      skipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skipSpace();
      // The tools write keys sorted, so the end is the right place nearly
      // always; a repeated key is left to the general reader's rule.
      const std::size_t before = members.size();
      auto it = members.emplace_hint(members.end(), key, nullptr);
      if (members.size() == before) return false;
      if (!value(it->second, depth)) return false;
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      skipSpace();
    }
  }

  bool array(Json& out, int depth) {
    if (depth > kMaxQuickDepth) return false;
    ++p_;  // '['
    out = Json::array();
    skipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    // The items gather on one stack shared by every level and move into a
    // list of exactly their number: most lists are points of two or three
    // numbers, which growing one by one would allocate twice.
    const std::size_t first = pending_.size();
    while (true) {
      // Read aside first: a list inside it grows the stack, which may move.
      Json item;
      if (!value(item, depth)) return false;
      pending_.push_back(std::move(item));
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        break;
      }
      if (*p_ != ',') return false;
      ++p_;
      skipSpace();
    }
    auto& items = out.get_ref<Json::array_t&>();
    const auto from = pending_.begin() + static_cast<std::ptrdiff_t>(first);
    items.assign(std::make_move_iterator(from), std::make_move_iterator(pending_.end()));
    pending_.erase(from, pending_.end());
    return true;
  }

  // Text with the one-letter escapes, in well-formed UTF-8 (the byte
  // ranges the general reader allows); \u escapes, control characters and
  // anything else are left to the general reader.
  bool string(std::string& out) {
    ++p_;  // '"'
    while (true) {
      const char* run = p_;
      while (p_ != end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20) break;
        if (c < 0x80) {
          ++p_;
        } else if (!utf8()) {
          return false;
        }
      }
      out.append(run, p_);
      if (p_ == end_) return false;
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      if (*p_ != '\\' || ++p_ == end_) return false;
      switch (*p_) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: return false;
      }
      ++p_;
    }
  }

  // One character of two to four bytes at p_, stepped over when it is
  // well formed (no overlong forms, no surrogates, nothing past U+10FFFF).
  bool utf8() {
    const auto lead = static_cast<unsigned char>(*p_);
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    int rest;
    if (lead >= 0xC2 && lead <= 0xDF) {
      rest = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      rest = 2;
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      rest = 3;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (end_ - p_ <= rest) return false;
    for (int i = 1; i <= rest; ++i) {
      const auto c = static_cast<unsigned char>(p_[i]);
      if (c < (i == 1 ? lo : 0x80) || c > (i == 1 ? hi : 0xBF)) return false;
    }
    p_ += rest + 1;
    return true;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // JSON's number grammar exactly; whole numbers become signed (negative) or
  // unsigned (otherwise) integers as in the general reader, others doubles.
  bool number(Json& out) {
    const char* start = p_;
    const char* q = p_;
    if (q != end_ && *q == '-') ++q;
    if (q == end_ || !digit(*q)) return false;
    if (*q == '0') {
      ++q;
    } else {
      while (q != end_ && digit(*q)) ++q;
    }
    bool whole = true;
    if (q != end_ && *q == '.') {
      whole = false;
      ++q;
      if (q == end_ || !digit(*q)) return false;
      while (q != end_ && digit(*q)) ++q;
    }
    if (q != end_ && (*q == 'e' || *q == 'E')) {
      whole = false;
      ++q;
      if (q != end_ && (*q == '+' || *q == '-')) ++q;
      if (q == end_ || !digit(*q)) return false;
      while (q != end_ && digit(*q)) ++q;
    }
    if (static_cast<std::size_t>(q - start) > kMaxNumberLength) return false;
    p_ = q;
    if (whole) {
      // Out of range of 64 bits: the general reader's rule for those.
      if (*start == '-') {
        std::int64_t v = 0;
        auto r = std::from_chars(start, q, v);
        if (r.ec != std::errc() || r.ptr != q) return false;
        out = v;
      } else {
        std::uint64_t v = 0;
        auto r = std::from_chars(start, q, v);
        if (r.ec != std::errc() || r.ptr != q) return false;
        out = v;
      }
      return true;
    }
    double d = 0;
    if (!toDouble(start, q, d) || !std::isfinite(d)) return false;
    out = d;
    return true;
  }

  // Correctly rounded, as the C library's strtod the general reader uses.
  static bool toDouble(const char* start, const char* stop, double& d) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    auto r = std::from_chars(start, stop, d);
    return r.ec == std::errc() && r.ptr == stop;
#else
    // strtod reads the locale's decimal point; the general reader swaps it
    // in, this one leaves such a locale to it.
    const std::lconv* lc = std::localeconv();
    if (!lc || !lc->decimal_point || std::string_view(lc->decimal_point) != ".") return false;
    char buf[kMaxNumberLength + 1];
    const auto n = static_cast<std::size_t>(stop - start);
    std::copy(start, stop, buf);
    buf[n] = '\0';
    char* endptr = nullptr;
    d = std::strtod(buf, &endptr);
    return endptr == buf + n;
#endif
  }
};

}  // namespace

std::optional<Json> parsePlainJson(std::string_view text) {
  Json out;
  QuickReader reader(text);
  if (!reader.document(out)) return std::nullopt;
  return out;
}

Json parseJsonText(std::string_view text) {
  if (auto quick = parsePlainJson(text)) return std::move(*quick);
  return Json::parse(text);
}

}  // namespace eng
