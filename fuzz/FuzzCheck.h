#pragma once
// What every fuzz target checks besides the sanitizers: a refusal says why,
// in one printable line.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// Stops the run (a finding) with the reason.
[[noreturn]] inline void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz check failed: %s: %s\n", what, detail.c_str());
  std::abort();
}

inline void CheckMessage(const std::string& message) {
  if (message.empty()) Fail("a refusal without a message", "");
  for (unsigned char c : message)
    if (c < 0x20 || c == 0x7F) Fail("a control character in a message", message);
}

}  // namespace fuzz
