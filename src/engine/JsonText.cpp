#include "engine/JsonText.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace eng {
namespace {

// Deeper text goes to the general reader (the game's files are a dozen
// levels deep at most).
constexpr std::size_t kMaxQuickDepth = 200;

// Numbers longer than this go to the general reader (the game writes at
// most a dozen characters).
constexpr std::size_t kMaxNumberLength = 64;

void skipSpace(const char*& p, const char* end) {
  while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
}

bool literal(const char*& p, const char* end, std::string_view word) {
  if (static_cast<std::size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word) return false;
  p += word.size();
  return true;
}

// One character of two to four bytes at p, stepped over when it is well
// formed (no overlong forms, no surrogates, nothing past U+10FFFF).
bool utf8(const char*& p, const char* end) {
  const auto lead = static_cast<unsigned char>(*p);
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
  if (end - p <= rest) return false;
  for (int i = 1; i <= rest; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c < (i == 1 ? lo : 0x80) || c > (i == 1 ? hi : 0xBF)) return false;
  }
  p += rest + 1;
  return true;
}

// From p (after the opening quote) up to the next quote, backslash or
// control character, in well-formed UTF-8 (the byte ranges the general
// reader allows).
bool textRun(const char*& p, const char* end) {
  while (p != end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20) return true;
    if (c < 0x80) {
      ++p;
    } else if (!utf8(p, end)) {
      return false;
    }
  }
  return true;
}

// Text with the one-letter escapes, appended to `out`; \u escapes, control
// characters and anything else are left to the general reader.
bool quotedText(const char*& p, const char* end, std::string& out) {
  ++p;  // '"'
  while (true) {
    const char* run = p;
    if (!textRun(p, end)) return false;
    out.append(run, p);
    if (p == end) return false;
    if (*p == '"') {
      ++p;
      return true;
    }
    if (*p != '\\' || ++p == end) return false;
    switch (*p) {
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
    ++p;
  }
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The short decimals the tools write ("0.2791", "-12.5"), without the
// general conversion: up to 15 digits are a whole number below 2^53 and a
// scale up to 10^15 is a power of ten a double holds exactly, so one
// division gives the correctly rounded value, as the general conversion
// does. Anything else (an exponent, more digits) is left to that.
bool shortDecimal(const char* start, const char* stop, double& d) {
  static constexpr double kScale[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* q = start;
  const bool negative = *q == '-';
  if (negative) ++q;
  std::uint64_t digits = 0;
  int count = 0, decimals = 0;
  bool point = false;
  for (; q != stop; ++q) {
    if (*q == '.' && !point) {
      point = true;
      continue;
    }
    if (!digit(*q) || ++count > 15) return false;
    digits = digits * 10 + static_cast<std::uint64_t>(*q - '0');
    if (point) ++decimals;
  }
  d = static_cast<double>(digits) / kScale[decimals];
  if (negative) d = -d;
  return true;
}

// Correctly rounded, as the C library's strtod the general reader uses.
bool toDouble(const char* start, const char* stop, double& d) {
  if (shortDecimal(start, stop, d)) return true;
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

// A number as the general reader keeps it: whole numbers as signed
// (negative) or unsigned (otherwise) integers, others as doubles.
struct Number {
  enum class Kind { Signed, Unsigned, Double } kind = Kind::Double;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0;
};

// JSON's number grammar exactly.
bool number(const char*& p, const char* end, Number& out) {
  const char* start = p;
  const char* q = p;
  if (q != end && *q == '-') ++q;
  if (q == end || !digit(*q)) return false;
  if (*q == '0') {
    ++q;
  } else {
    while (q != end && digit(*q)) ++q;
  }
  bool whole = true;
  if (q != end && *q == '.') {
    whole = false;
    ++q;
    if (q == end || !digit(*q)) return false;
    while (q != end && digit(*q)) ++q;
  }
  if (q != end && (*q == 'e' || *q == 'E')) {
    whole = false;
    ++q;
    if (q != end && (*q == '+' || *q == '-')) ++q;
    if (q == end || !digit(*q)) return false;
    while (q != end && digit(*q)) ++q;
  }
  if (static_cast<std::size_t>(q - start) > kMaxNumberLength) return false;
  p = q;
  if (whole) {
    // Out of range of 64 bits: the general reader's rule for those.
    if (*start == '-') {
      out.kind = Number::Kind::Signed;
      auto r = std::from_chars(start, q, out.i);
      return r.ec == std::errc() && r.ptr == q;
    }
    out.kind = Number::Kind::Unsigned;
    auto r = std::from_chars(start, q, out.u);
    return r.ec == std::errc() && r.ptr == q;
  }
  out.kind = Number::Kind::Double;
  return toDouble(start, q, out.d) && std::isfinite(out.d);
}

}  // namespace

// --- The value reader ---------------------------------------------------------

JsonTextReader::JsonTextReader(std::string_view text) : text_(text) { items_.reserve(64); }

bool JsonTextReader::read(std::size_t bytes) {
  if (state_ == State::Done) return true;
  const std::size_t left = text_.size() - at_;
  const char* stop = bytes >= left ? nullptr : text_.data() + at_ + bytes;
  if (!run(stop)) {
    // Not the plain text this reader is sure of: the general reader has
    // the last word, on the whole text.
    open_.clear();
    items_.clear();
    result_ = Json::parse(text_);
    state_ = State::Done;
  }
  return state_ == State::Done;
}

Json JsonTextReader::take() { return std::move(result_); }

Json& JsonTextReader::node(const Open& o) { return o.value ? *o.value : items_[o.item]; }

bool JsonTextReader::run(const char* stop) {
  const char* p = text_.data() + at_;
  const char* const end = text_.data() + text_.size();
  // Where the next value goes: a member's place, the root, or (slot_ null)
  // the newest item of the innermost list.
  auto place = [&]() -> Json& { return slot_ ? *slot_ : items_.back(); };
  auto open = [&](bool object) {
    Json& v = place();
    v = object ? Json::object() : Json::array();
    open_.push_back({slot_, slot_ ? 0 : items_.size() - 1, object, items_.size()});
    state_ = object ? State::FirstMember : State::FirstItem;
  };
  auto close = [&] {
    const Open o = open_.back();
    open_.pop_back();
    if (!o.object) {
      // The items move into a list of exactly their number: most lists
      // are points of two or three numbers, which growing one by one
      // would allocate twice.
      const auto from = items_.begin() + static_cast<std::ptrdiff_t>(o.firstItem);
      node(o).get_ref<Json::array_t&>().assign(std::make_move_iterator(from), std::make_move_iterator(items_.end()));
      items_.erase(from, items_.end());
    }
    state_ = State::AfterValue;
  };
  bool ok = true;
  while (ok && state_ != State::Done) {
    skipSpace(p, end);
    switch (state_) {
      case State::Value:
        if (p == end) return false;
        switch (*p) {
          case '{':
          case '[':
            if (open_.size() >= kMaxQuickDepth) return false;
            open(*p++ == '{');
            continue;
          case '"': {
            std::string s;
            ok = quotedText(p, end, s);
            place() = std::move(s);
            break;
          }
          case 't':
            place() = true;
            ok = literal(p, end, "true");
            break;
          case 'f':
            place() = false;
            ok = literal(p, end, "false");
            break;
          case 'n':
            ok = literal(p, end, "null");
            break;
          default: {
            Number n;
            ok = number(p, end, n);
            switch (n.kind) {
              case Number::Kind::Signed: place() = n.i; break;
              case Number::Kind::Unsigned: place() = n.u; break;
              case Number::Kind::Double: place() = n.d; break;
            }
          }
        }
        state_ = State::AfterValue;
        break;
      case State::FirstMember:
        if (p != end && *p == '}') {
          ++p;
          close();
          break;
        }
        [[fallthrough]];
      case State::Member: {
        if (p == end || *p != '"') return false;
        key_.clear();
        if (!quotedText(p, end, key_)) return false;
        skipSpace(p, end);
        if (p == end || *p != ':') return false;
        ++p;
        // The tools write keys sorted, so the end is the right place nearly
        // always; a repeated key is left to the general reader's rule.
        auto& members = node(open_.back()).get_ref<Json::object_t&>();
        const std::size_t before = members.size();
        auto it = members.emplace_hint(members.end(), key_, nullptr);
        if (members.size() == before) return false;
        slot_ = &it->second;
        state_ = State::Value;
        break;
      }
      case State::FirstItem:
        if (p != end && *p == ']') {
          ++p;
          close();
          break;
        }
        [[fallthrough]];
      case State::Item:
        items_.emplace_back();
        slot_ = nullptr;
        state_ = State::Value;
        break;
      case State::AfterValue:
        if (open_.empty()) {
          if (p != end) return false;
          state_ = State::Done;
          break;
        }
        // Between values is where a share of the text may end.
        if (stop && p >= stop) {
          at_ = static_cast<std::size_t>(p - text_.data());
          return true;
        }
        if (p == end) return false;
        if (*p == ',') {
          ++p;
          state_ = open_.back().object ? State::Member : State::Item;
        } else if (*p == (open_.back().object ? '}' : ']')) {
          ++p;
          close();
        } else {
          return false;
        }
        break;
      case State::Done:
        break;
    }
  }
  at_ = static_cast<std::size_t>(p - text_.data());
  return ok;
}

std::optional<Json> parsePlainJson(std::string_view text) {
  JsonTextReader reader(text);
  if (!reader.run(nullptr)) return std::nullopt;
  return reader.take();
}

Json parseJsonText(std::string_view text) {
  JsonTextReader reader(text);
  reader.read(text.size());
  return reader.take();
}

// --- The cursor ---------------------------------------------------------------

bool JsonCursor::beginObject() {
  if (failed_) return false;
  skipSpace(p_, end_);
  if (p_ == end_ || *p_ != '{') return fail();
  ++p_;
  first_.push_back(true);
  return true;
}

bool JsonCursor::beginArray() {
  if (failed_) return false;
  skipSpace(p_, end_);
  if (p_ == end_ || *p_ != '[') return fail();
  if (first_.size() >= kMaxQuickDepth) return fail();
  ++p_;
  first_.push_back(true);
  return true;
}

bool JsonCursor::nextMember(char close) {
  if (failed_ || first_.empty()) return fail();
  skipSpace(p_, end_);
  if (p_ == end_) return fail();
  if (*p_ == close) {
    ++p_;
    first_.pop_back();
    return false;
  }
  if (!first_.back()) {
    if (*p_ != ',') return fail();
    ++p_;
    skipSpace(p_, end_);
  }
  first_.back() = false;
  return true;
}

bool JsonCursor::nextKey(std::string_view& key) {
  if (!nextMember('}')) return false;
  if (!text(key)) return false;
  skipSpace(p_, end_);
  if (p_ == end_ || *p_ != ':') return fail();
  ++p_;
  return true;
}

bool JsonCursor::nextItem() { return nextMember(']'); }

bool JsonCursor::number(double& out) {
  if (failed_) return false;
  skipSpace(p_, end_);
  Number n;
  if (!eng::number(p_, end_, n)) return fail();
  switch (n.kind) {
    case Number::Kind::Signed: out = static_cast<double>(n.i); break;
    case Number::Kind::Unsigned: out = static_cast<double>(n.u); break;
    case Number::Kind::Double: out = n.d; break;
  }
  return true;
}

bool JsonCursor::text(std::string_view& out) {
  if (failed_) return false;
  skipSpace(p_, end_);
  if (p_ == end_ || *p_ != '"') return fail();
  const char* start = ++p_;
  if (!textRun(p_, end_) || p_ == end_ || *p_ != '"') return fail();
  out = std::string_view(start, static_cast<std::size_t>(p_ - start));
  ++p_;
  return true;
}

char JsonCursor::peek() {
  skipSpace(p_, end_);
  return p_ == end_ ? '\0' : *p_;
}

bool JsonCursor::atEnd() {
  if (failed_) return false;
  skipSpace(p_, end_);
  return p_ == end_ || fail();
}

}  // namespace eng
