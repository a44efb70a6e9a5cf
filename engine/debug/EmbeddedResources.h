#pragma once
// Resources built into the program, found by name; nothing is read from disk
// at run time. The bytes live as long as the program.
#include <cstdint>
#include <span>
#include <string_view>

namespace SV {

struct EmbeddedResources {
  // The resource's bytes; empty for an unknown name.
  static std::span<const std::uint8_t> Find(std::string_view name);
};

}  // namespace SV
