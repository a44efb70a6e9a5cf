/*
 * Decodes a GIF held in memory into full-canvas pictures with display times. giflib pulls bytes
 * through a small reader, and DecodeGif walks the records in order: a graphics control extension
 * sets the timing, transparency and disposal for the next image, which is drawn onto a running
 * canvas and copied out as a frame. Disposal then prepares the canvas for the following image, so
 * frames must be decoded in sequence.
 */
#include "game/packages/gif/GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace gif {

namespace {

struct MemoryReader {
  std::span<const std::uint8_t> bytes;
  std::size_t offset = 0;
};

// Near the end it returns fewer bytes than wanted, then 0, which is how giflib learns that the
// data ran out. The offset never passes the size, so the subtraction cannot wrap.
int ReadFromMemory(GifFileType* file, GifByteType* into, int wanted) {
  auto* reader = static_cast<MemoryReader*>(file->UserData);
  if (wanted <= 0) return 0;
  const std::size_t left = reader->bytes.size() - reader->offset;
  const std::size_t count = std::min<std::size_t>(left, static_cast<std::size_t>(wanted));
  std::memcpy(into, reader->bytes.data() + reader->offset, count);
  reader->offset += count;
  return static_cast<int>(count);
}

// giflib has no text for some codes (and none for 0): never build a string from its null.
std::string ErrorText(int code) {
  const char* text = GifErrorString(code);
  return text ? std::string(text) : "error " + std::to_string(code);
}

// Lets the unique_ptr close the file on each return path, early failures included.
struct GifCloser {
  void operator()(GifFileType* file) const {
    int error = 0;
    DGifCloseFile(file, &error);
  }
};

}  // namespace

float FrameSeconds(int delayHundredths) {
  // Delays of 0 and 1 become 0.1 s, while 2 is kept as 0.02 s.
  if (delayHundredths < 2) return 0.1f;
  return static_cast<float>(delayHundredths) / 100.0f;
}

bool DecodeGif(std::span<const std::uint8_t> bytes, GifAnimation& out, std::string& error,
               const GifLimits& limits) {
  out = {};
  // A GIF starts with a 6-byte signature and a 7-byte screen descriptor, hence at least 13 bytes.
  if (bytes.size() < 13 || std::memcmp(bytes.data(), "GIF", 3) != 0) {
    error = "not a GIF file";
    return false;
  }
  // Declared before the file handle, which keeps a pointer to it, so it is destroyed after the
  // file is closed.
  MemoryReader reader{bytes, 0};
  int openError = 0;
  std::unique_ptr<GifFileType, GifCloser> file(DGifOpen(&reader, &ReadFromMemory, &openError));
  if (!file) {
    error = "not a readable GIF (" + ErrorText(openError) + ")";
    return false;
  }
  const int width = file->SWidth;
  const int height = file->SHeight;
  if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide) {
    error = "picture size " + std::to_string(width) + "x" + std::to_string(height) + " outside 1.." +
            std::to_string(limits.maxSide);
    return false;
  }
  const std::size_t canvasPixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Each stored frame is a whole canvas at 4 bytes per pixel. A 100x100 picture takes 40000 bytes,
  // so a limit of 1000000 bytes would allow 25 frames; the smaller of this and maxFrames applies.
  const std::size_t maxFramesBySize = limits.maxDecodedBytes / (canvasPixels * 4);
  const std::size_t frameLimit = std::min<std::size_t>(static_cast<std::size_t>(limits.maxFrames), maxFramesBySize);

  std::vector<host::Color32> canvas(canvasPixels, host::Color32{0, 0, 0, 0});
  std::vector<host::Color32> saved;  // the canvas before a "restore previous" frame
  std::vector<GifByteType> line;
  out.width = width;
  out.height = height;

  // Clears the output, so a failure midway hands back no partial animation.
  auto fail = [&](std::string why) {
    error = std::move(why);
    out = {};
    return false;
  };
  auto readError = [&]() { return ErrorText(file->Error); };

  // Records are read one by one, so a frame is checked against the canvas
  // before anything is allocated for it.
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(file.get(), &type) != GIF_OK) return fail("corrupt or truncated GIF (" + readError() + ")");
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(file.get(), &code, &block) != GIF_OK) return fail("corrupt or truncated GIF (" + readError() + ")");
      // The first byte of a block is its length and the data follows it; the control data needs 4
      // bytes.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        DGifExtensionToGCB(block[0], block + 1, &control);
      }
      // The remaining sub-blocks must be read through, or the next record would be looked for in
      // the middle of this extension.
      while (block) {
        if (DGifGetExtensionNext(file.get(), &block) != GIF_OK) return fail("corrupt or truncated GIF (" + readError() + ")");
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return fail("corrupt GIF (unknown record)");

    if (DGifGetImageDesc(file.get()) != GIF_OK) return fail("corrupt or truncated GIF (" + readError() + ")");
    const GifImageDesc& desc = file->Image;
    const int index = static_cast<int>(out.frames.size());
    if (out.frames.size() >= frameLimit) {
      return fail("more than " + std::to_string(frameLimit) + " frames of " + std::to_string(width) + "x" +
                  std::to_string(height));
    }
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Width > limits.maxSide || desc.Height > limits.maxSide) {
      return fail("frame " + std::to_string(index) + " size " + std::to_string(desc.Width) + "x" +
                  std::to_string(desc.Height) + " outside 1.." + std::to_string(limits.maxSide));
    }
    // A frame's own colour table takes precedence over the shared one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : file->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0) return fail("frame " + std::to_string(index) + " has no colour table");

    // Copied before drawing, so this frame's pixels can be undone afterwards.
    if (control.DisposalMode == DISPOSE_PREVIOUS) saved = canvas;
    line.resize(static_cast<std::size_t>(desc.Width));

    // Interlaced frames store their rows in four passes.
    static constexpr int passStart[4] = {0, 4, 2, 1};
    // For a frame 10 rows high the passes give rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7
    // and 9.
    static constexpr int passStep[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int first = desc.Interlace ? passStart[pass] : 0;
      const int step = desc.Interlace ? passStep[pass] : 1;
      for (int y = first; y < desc.Height; y += step) {
        // Rows are read even when they fall off the canvas, because the compressed data can only
        // be consumed in order.
        if (DGifGetLine(file.get(), line.data(), desc.Width) != GIF_OK) {
          return fail("corrupt or truncated GIF (" + readError() + ")");
        }
        const int cy = desc.Top + y;
        if (cy < 0 || cy >= height) continue;  // rows off the canvas are clipped
        for (int x = 0; x < desc.Width; ++x) {
          const int cx = desc.Left + x;
          if (cx < 0 || cx >= width) continue;
          const int colour = line[static_cast<std::size_t>(x)];
          // Transparent pixels and indices beyond the table leave what is already on the canvas.
          if (colour == control.TransparentColor || colour >= map->ColorCount) continue;
          const GifColorType c = map->Colors[colour];
          canvas[static_cast<std::size_t>(cy) * width + cx] = host::Color32{c.Red, c.Green, c.Blue, 255};
        }
      }
    }

    GifFrame frame;
    // Holds the finished composite, so a frame can be shown without its predecessors.
    frame.pixels = canvas;
    frame.seconds = FrameSeconds(control.DelayTime);
    out.frames.push_back(std::move(frame));

    // What the next frame starts from.
    if (control.DisposalMode == DISPOSE_BACKGROUND) {
      // Clears just the frame's rectangle, clipped to the canvas: Left 5 and Width 10 on a canvas
      // 12 wide clear columns 5 to 11.
      for (int y = std::max(0, desc.Top); y < std::min(height, desc.Top + desc.Height); ++y) {
        for (int x = std::max(0, desc.Left); x < std::min(width, desc.Left + desc.Width); ++x) {
          canvas[static_cast<std::size_t>(y) * width + x] = host::Color32{0, 0, 0, 0};
        }
      }
    } else if (control.DisposalMode == DISPOSE_PREVIOUS && !saved.empty()) {
      canvas = saved;
    }
    // The control values apply to one image; without this reset, a frame lacking its own would
    // inherit the previous delay and transparency.
    control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  }
  if (out.frames.empty()) return fail("GIF without frames");
  return true;
}

}  // namespace gif
