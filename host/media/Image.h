#pragma once
// Decoding of image files (PNG, JPEG, GIF) into textures. Input may come from
// downloads, so sizes are bounded before anything is decoded.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/media/Texture.h"

namespace host {

struct Image {
  // Largest picture decoded, in pixels (all frames together for animations).
  static constexpr std::int64_t MaxPixels = 32ll << 20;
  static constexpr std::size_t MaxBytes = 64u << 20;

  // A texture of the (first) picture, bottom row first; null and the reason on failure.
  static std::shared_ptr<Texture> Decode(std::span<const std::uint8_t> bytes, std::string& error);

  struct Animation {
    int width = 0, height = 0;
    std::vector<std::vector<Color32>> frames;  // each width * height, bottom row first
    std::vector<int> delaysMs;                 // per frame
  };
  // Every frame of a GIF (a still image gives one frame with delay 0).
  static bool DecodeAnimation(std::span<const std::uint8_t> bytes, Animation& out, std::string& error);

  // Number of frames a GIF holds, from its block structure alone; -1 if the
  // bytes are not a well-formed GIF.
  static int CountGifFrames(std::span<const std::uint8_t> bytes);
};

}  // namespace host
