#pragma once
// Reading the data files' JSON text into a Json value.
//
// The game scene is over half a megabyte and names dozens of sprites, each a
// file of numbers; the general reader spends most of a scene load copying
// every character into a token buffer. parseJsonText reads the plain JSON the
// asset tools write (UTF-8, no \u escapes, numbers that fit) in one pass
// straight into the value, and hands anything else - other text, unusual
// numbers, duplicate keys, bad JSON - to the general reader, so the result
// and every error (a Json::exception) are exactly the general reader's.
#include <optional>
#include <string_view>

#include "engine/TypeRegistry.h"

namespace eng {

// The value of `text`, or a Json::exception (parse_error for bad JSON,
// out_of_range for a number past a double) as Json::parse would throw.
Json parseJsonText(std::string_view text);

// The quick reader alone: nullopt where it leaves the text to Json::parse
// (that is, wherever it is not certain to give the same value).
std::optional<Json> parsePlainJson(std::string_view text);

}  // namespace eng
