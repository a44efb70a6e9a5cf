#pragma once
// Messages built from outside input (names and keys from files, values from
// the command line) must stay one harmless line on a terminal: control
// characters and bytes that are not UTF-8 are written as escapes.
#include <string>
#include <string_view>

namespace host {

// Control characters (C0, DEL and the C1 range) become \n, \t, \r, \e or
// \xNN; bytes that do not form valid UTF-8 become \xNN; everything else is
// kept. Escaping an escaped text changes nothing.
std::string EscapeControls(std::string_view text);

// True when every byte belongs to a well-formed UTF-8 sequence (no overlong
// forms, surrogates or code points above U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace host
