#include "engine/compat/FloatChars.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace eng::compat {
namespace {

// The value's significant digits (no trailing zeros) and the power of ten
// of the first one: 0.0125 gives "125" and -2.
struct Digits {
  std::string digits;
  int exponent = 0;
};

// The fewest digits that read back as the same float (at most 9 for a
// binary32), and of those the ones closest to it. printf rounds each length
// correctly; where the float's rounding interval is lopsided (at a power of
// two) the digit beside the rounded one may read back when the rounded one
// does not, so both neighbours are tried too.
Digits shortestDigits(float value) {
  char buf[48];
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(value));
    std::uint64_t mantissa = 0;
    const char* p = buf;
    for (; *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9') mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    const int exponent = std::atoi(p + 1);
    std::uint64_t low = 1;
    for (int i = 1; i < precision; ++i) low *= 10;
    bool found = false;
    Digits best;
    double bestDistance = 0;
    for (std::int64_t step : {0, -1, 1}) {
      std::uint64_t m = mantissa + static_cast<std::uint64_t>(step);
      int e = exponent;
      if (m >= low * 10) m /= 10, ++e;   // 9.99 + 1 digit: 1.00 at the next power
      if (m < low) m = m * 10 + 9, --e;  // 1.00 - 1 digit: 9.99 at the power below
      char text[48];
      std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(m), e - (precision - 1));
      if (std::strtof(text, nullptr) != value) continue;
      const double distance = std::fabs(std::strtod(text, nullptr) - static_cast<double>(value));
      // Equally close (a float halfway between two texts) keeps printf's
      // choice, the even digit; the margin is above strtod's own rounding.
      if (!found || distance < bestDistance * (1 - 1e-7)) {
        found = true;
        bestDistance = distance;
        best.digits = std::to_string(m);
        best.exponent = e;
      }
    }
    if (found) {
      while (best.digits.size() > 1 && best.digits.back() == '0') best.digits.pop_back();
      return best;
    }
  }
  return {"0", 0};  // not reached: nine digits always read back
}

std::string scientific(const Digits& d) {
  std::string s(1, d.digits[0]);
  if (d.digits.size() > 1) s += "." + d.digits.substr(1);
  const int e = d.exponent;
  s += e < 0 ? "e-" : "e+";
  const int a = e < 0 ? -e : e;
  if (a < 10) s += '0';
  s += std::to_string(a);
  return s;
}

// A whole number is written as its exact value: as short as the digits
// padded with zeros, and closer (123456792, not 123456790).
std::string plain(const Digits& d, float value) {
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  if (e < 0) return "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + d.digits;
  if (n - 1 <= e) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(value));
    return buf;
  }
  return d.digits.substr(0, static_cast<std::size_t>(e + 1)) + "." + d.digits.substr(static_cast<std::size_t>(e + 1));
}

bool startsWithNoCase(const char* first, const char* last, const char* word) {
  const std::size_t n = std::strlen(word);
  if (static_cast<std::size_t>(last - first) < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = first[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::to_chars_result floatToChars(char* first, char* last, float value) {
  std::string text;
  if (std::isnan(value)) {
    text = std::signbit(value) ? "-nan" : "nan";
  } else if (std::isinf(value)) {
    text = value < 0 ? "-inf" : "inf";
  } else if (value == 0) {
    text = std::signbit(value) ? "-0" : "0";
  } else {
    const Digits d = shortestDigits(std::fabs(value));
    std::string e = scientific(d);
    std::string f = plain(d, std::fabs(value));
    // The shorter form; plain decimal on a tie.
    text = (value < 0 ? "-" : "") + (f.size() <= e.size() ? f : e);
  }
  if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc()};
}

std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
  // The longest prefix the general format allows: [-] digits [. digits]
  // [e [+-] digits], or inf, infinity, nan, nan(chars).
  const char* p = first;
  if (p != last && *p == '-') ++p;
  const char* end = nullptr;
  if (startsWithNoCase(p, last, "infinity")) {
    end = p + 8;
  } else if (startsWithNoCase(p, last, "inf")) {
    end = p + 3;
  } else if (startsWithNoCase(p, last, "nan")) {
    end = p + 3;
    if (end != last && *end == '(') {
      const char* q = end + 1;
      while (q != last && (isDigit(*q) || (*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z') || *q == '_')) ++q;
      if (q != last && *q == ')') end = q + 1;
    }
  } else {
    bool digits = false;
    while (p != last && isDigit(*p)) ++p, digits = true;
    if (p != last && *p == '.') {
      ++p;
      while (p != last && isDigit(*p)) ++p, digits = true;
    }
    if (!digits) return {first, std::errc::invalid_argument};
    end = p;
    if (p != last && (*p == 'e' || *p == 'E')) {
      const char* q = p + 1;
      if (q != last && (*q == '+' || *q == '-')) ++q;
      if (q != last && isDigit(*q)) {
        while (q != last && isDigit(*q)) ++q;
        end = q;
      }
    }
  }
  // strtof reads the same text (it is all it may see) in the C locale's form.
  std::string text(first, end);
  errno = 0;
  const float v = std::strtof(text.c_str(), nullptr);
  // The C library reports a tiny (subnormal) result as out of range too;
  // only one that became zero or infinite is.
  if (errno == ERANGE && (v == 0 || std::isinf(v))) return {end, std::errc::result_out_of_range};
  value = v;
  return {end, std::errc()};
}

}  // namespace eng::compat
