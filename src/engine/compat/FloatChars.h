#pragma once
// Float to text and back in the form std::to_chars and std::from_chars give
// (the shortest text that reads back as the same float; plain decimal or
// exponent, whichever is shorter), for a standard library that has only
// their integer forms. The web build's <charconv> answers with these; the
// desktop build uses its standard library's own and only its tests call
// these, to hold the two to the same text.
#include <charconv>
#include <system_error>

namespace eng::compat {

// As std::to_chars(first, last, value): the text, or errc::value_too_large
// (and `last`) when it does not fit.
std::to_chars_result floatToChars(char* first, char* last, float value);

// As std::from_chars(first, last, value) with the general format: no
// leading blanks or plus sign, "inf", "infinity" and "nan" in any case;
// errc::invalid_argument when no number starts at `first`,
// errc::result_out_of_range (value untouched) when it does not fit a float.
std::from_chars_result floatFromChars(const char* first, const char* last, float& value);

}  // namespace eng::compat
