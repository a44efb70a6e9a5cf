/*
 * Turns PNG, JPEG and GIF bytes held in memory into a texture or a list of frames. Both decoding
 * entry points first run CheckInput, which takes the size from the header and rejects oversized
 * input before pixels are decoded. Animated GIFs also pass through CountGifFrames, because their
 * cost grows with the frame count. The decoder delivers the top row first, so its output goes
 * through FlipRows. Failures are reported through error together with a null or false result.
 */
#include "host/media/Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// A private copy of the decoder, limited to the formats the game uses.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
// Read by stb_image.h when it is included, so it has to be defined above that line, like the other
// STB macros.
#define STBI_MAX_DIMENSIONS 8192
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace host {

namespace {

bool IsGif(std::span<const std::uint8_t> b) {
  // The size test comes first so that the comparisons stay inside the span. Accepts the signatures
  // GIF87a and GIF89a.
  return b.size() >= 6 && std::memcmp(b.data(), "GIF8", 4) == 0 && (b[4] == '7' || b[4] == '9') && b[5] == 'a';
}

// Copies top-down RGBA rows into bottom-up pixels.
std::vector<Color32> FlipRows(const unsigned char* rgba, int w, int h) {
  std::vector<Color32> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    // With h = 3, output row 0 reads source row 2 and output row 2 reads source row 0. Widening to
    // size_t before multiplying keeps the offset out of int arithmetic.
    const unsigned char* row = rgba + static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) * 4;
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = row + static_cast<std::size_t>(x) * 4;
      out[static_cast<std::size_t>(y) * w + x] = {p[0], p[1], p[2], p[3]};
    }
  }
  return out;
}

bool CheckInput(std::span<const std::uint8_t> bytes, int& w, int& h, std::string& error) {
  if (bytes.empty()) {
    error = "no image data";
    return false;
  }
  // This limit also keeps the size within int, which the casts for the decoder calls rely on.
  if (bytes.size() > Image::MaxBytes) {
    error = "image data larger than " + std::to_string(Image::MaxBytes) + " bytes";
    return false;
  }
  int comp = 0;
  // Parses only enough to learn the dimensions; no pixels are decoded here.
  if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp)) {
    error = std::string("not a PNG, JPEG or GIF image (") + stbi_failure_reason() + ")";
    return false;
  }
  // Each side is bounded as well as the area, and the product is formed in 64 bits so it cannot
  // overflow int.
  if (w <= 0 || h <= 0 || w > Texture::MaxSize || h > Texture::MaxSize ||
      static_cast<std::int64_t>(w) * h > Image::MaxPixels) {
    error = "image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is too large";
    return false;
  }
  return true;
}

}  // namespace

int Image::CountGifFrames(std::span<const std::uint8_t> b) {
  // 13 bytes are the 6-byte signature plus the 7-byte screen descriptor, whose flags are at offset
  // 10.
  if (!IsGif(b) || b.size() < 13) return -1;
  std::size_t i = 13;
  const std::uint8_t flags = b[10];
  // The low three bits encode the table size: a value of 1 means 4 colours of 3 bytes, so i moves
  // from 13 to 25.
  if (flags & 0x80) i += 3u * (1u << ((flags & 7) + 1));  // global colour table
  // Skips a chain of data sub-blocks ending with a zero-length block.
  auto skipSubBlocks = [&](std::size_t& at) {
    while (at < b.size()) {
      std::size_t len = b[at++];
      if (len == 0) return true;
      // May step past the end; the loop condition then stops the walk and the chain counts as
      // truncated.
      at += len;
    }
    return false;
  };
  int frames = 0;
  while (i < b.size()) {
    std::uint8_t block = b[i++];
    if (block == 0x3B) return frames;  // trailer
    if (block == 0x21) {                // extension: label, then sub-blocks
      if (i >= b.size()) return -1;
      ++i;
      if (!skipSubBlocks(i)) return -1;
    } else if (block == 0x2C) {  // image descriptor
      // The descriptor has 9 bytes after its marker, the last being the flags read below.
      if (i + 9 > b.size()) return -1;
      std::uint8_t f = b[i + 8];
      i += 9;
      if (f & 0x80) i += 3u * (1u << ((f & 7) + 1));  // local colour table
      if (i >= b.size()) return -1;
      ++i;  // LZW minimum code size
      if (!skipSubBlocks(i)) return -1;
      // Counted only once the image's data chain is complete; a chain cut short returns -1
      // instead.
      ++frames;
    } else {
      return -1;
    }
  }
  return frames;  // no trailer: decoders accept what is there
}

std::shared_ptr<Texture> Image::Decode(std::span<const std::uint8_t> bytes, std::string& error) {
  int w = 0, h = 0;
  if (!CheckInput(bytes, w, h, error)) return nullptr;
  int n = 0;
  // The final 4 requests RGBA whatever the source holds, which FlipRows depends on for its 4-byte
  // stride.
  unsigned char* rgba = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  if (!rgba) {
    error = std::string("cannot decode image (") + stbi_failure_reason() + ")";
    return nullptr;
  }
  auto tex = std::make_shared<Texture>(w, h);
  // Has to copy before the decoder's buffer is freed on the next line.
  std::vector<Color32> pixels = FlipRows(rgba, w, h);
  stbi_image_free(rgba);
  tex->SetPixels32(pixels);
  tex->Apply();
  return tex;
}

bool Image::DecodeAnimation(std::span<const std::uint8_t> bytes, Animation& out, std::string& error) {
  int w = 0, h = 0;
  if (!CheckInput(bytes, w, h, error)) return false;
  if (!IsGif(bytes)) {
    auto still = Decode(bytes, error);
    if (!still) return false;
    out = Animation{};
    out.width = still->width();
    out.height = still->height();
    out.frames.push_back(still->pixels32());
    out.delaysMs.push_back(0);
    return true;
  }
  // The decoder keeps every frame at full size; bound that before decoding.
  int frames = CountGifFrames(bytes);
  // Zero is refused too: a header with no image blocks counts as 0 rather than -1.
  if (frames <= 0) {
    error = "malformed GIF";
    return false;
  }
  // MaxPixels is 33554432, so at 640 x 480 a GIF of 100 frames (30720000) passes and one of 110
  // (33792000) is refused.
  if (static_cast<std::int64_t>(frames) * w * h > MaxPixels) {
    error = "GIF of " + std::to_string(frames) + " frames of " + std::to_string(w) + " x " + std::to_string(h) +
            " pixels is too large";
    return false;
  }
  int* delays = nullptr;
  int z = 0, comp = 0;
  unsigned char* data =
      stbi_load_gif_from_memory(bytes.data(), static_cast<int>(bytes.size()), &delays, &w, &h, &z, &comp, 4);
  if (!data) {
    error = std::string("cannot decode GIF (") + stbi_failure_reason() + ")";
    return false;
  }
  // Assembled separately and moved into out at the end, so a failed call leaves the caller's
  // animation untouched.
  Animation anim;
  anim.width = w;
  anim.height = h;
  const std::size_t frameBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
  for (int f = 0; f < z; ++f) {
    // Frames lie back to back in data, each frameBytes long, and each is flipped on its own.
    anim.frames.push_back(FlipRows(data + frameBytes * static_cast<std::size_t>(f), w, h));
    // Missing delays become 0 and negative ones are raised to 0, keeping delaysMs the same length
    // as frames.
    anim.delaysMs.push_back(delays ? std::max(0, delays[f]) : 0);
  }
  stbi_image_free(data);
  std::free(delays);  // allocated by the decoder with its default allocator
  out = std::move(anim);
  return true;
}

}  // namespace host
