#pragma once
// Decodes an animated GIF held in memory into whole-canvas RGBA frames, each
// with its display time, applying every frame's disposal and transparency.
// The bytes come from the network: a truncated or corrupt file, or one whose
// size or frame count is absurd, is refused with a reason, never half-decoded.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/media/Color32.h"

namespace gif {

struct GifLimits {
  int maxSide = 2048;                          // width or height
  int maxFrames = 500;
  std::size_t maxDecodedBytes = 64u << 20;     // all frames together, RGBA
};

struct GifFrame {
  std::vector<host::Color32> pixels;  // width * height, row 0 at the top
  float seconds = 0.1f;               // how long the frame shows
};

struct GifAnimation {
  int width = 0;
  int height = 0;
  std::vector<GifFrame> frames;
};

// True with the animation filled; false with the reason in error.
bool DecodeGif(std::span<const std::uint8_t> bytes, GifAnimation& out, std::string& error,
               const GifLimits& limits = {});

// Frame delays below 20 ms are shown for 100 ms, as browsers do: many GIFs
// store 0 and mean "the usual speed".
float FrameSeconds(int delayHundredths);

}  // namespace gif
