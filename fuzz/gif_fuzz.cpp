// The GIF decoder on any bytes: refused with a reason, or every frame whole.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzCheck.h"
#include "game/packages/gif/GifDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gif::GifAnimation animation;
  std::string error;
  gif::GifLimits limits;
  limits.maxDecodedBytes = 16u << 20;  // keeps each run small; the check is the same
  if (!gif::DecodeGif(std::span<const std::uint8_t>(data, size), animation, error, limits)) {
    fuzz::CheckMessage(error);
    if (!animation.frames.empty()) fuzz::Fail("gif", "a refused picture kept frames");
    return 0;
  }
  const std::size_t pixels = static_cast<std::size_t>(animation.width) * static_cast<std::size_t>(animation.height);
  if (animation.frames.empty()) fuzz::Fail("gif", "accepted without frames");
  for (const gif::GifFrame& frame : animation.frames) {
    if (frame.pixels.size() != pixels) fuzz::Fail("gif", "a frame of the wrong size");
    if (!(frame.seconds > 0.0f)) fuzz::Fail("gif", "a frame without display time");
  }
  return 0;
}
