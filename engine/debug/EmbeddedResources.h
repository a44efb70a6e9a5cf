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
  // Lets the system drop the resident pages of a resource that was read and
  // is not needed for a while; its bytes stay readable (they are read from
  // the program file again on use).
  static void Release(std::span<const std::uint8_t> bytes);
};

}  // namespace SV
