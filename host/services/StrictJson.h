#pragma once
// Parsing JSON from outside input in one linear pass: nesting deeper than a
// limit and duplicate keys (which a plain parse silently collapses into the
// last one) are refused while reading, so no check rescans a document.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace host {

// Fills `out` and returns true, or returns false with `error` set to
// "malformed JSON at line L, column C: ..." (1-based) or
// "malformed JSON: nested deeper than N levels" / "...: duplicate key \"k\"".
// Implemented for nlohmann::json and nlohmann::ordered_json.
template <class JsonType>
bool ParseStrictJson(std::string_view text, JsonType& out, std::string& error, int maxDepth = 256);

extern template bool ParseStrictJson<nlohmann::json>(std::string_view, nlohmann::json&, std::string&, int);
extern template bool ParseStrictJson<nlohmann::ordered_json>(std::string_view, nlohmann::ordered_json&, std::string&,
                                                             int);

}  // namespace host
