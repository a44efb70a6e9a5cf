#pragma once
// A picture of RGBA8 pixels that code creates, paints and reads; row 0 is the
// bottom row. Apply() tells renderers that the pixels changed.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/math/Vec3.h"
#include "host/media/Color32.h"

namespace host {

enum class TextureFilter { Point, Bilinear };
enum class TextureWrap { Clamp, Repeat };

class Texture {
 public:
  // Largest width or height accepted; bigger requests are clamped (logged).
  static constexpr int MaxSize = 8192;

  // Every pixel starts transparent black.
  Texture(int width, int height);

  std::string name;
  // Path under the assets folder it was loaded from; empty for textures made in code.
  std::string assetPath;
  // The PNG file a scene's {"asset": PATH} field loaded it from, else empty.
  std::string filePath;
  TextureFilter filter = TextureFilter::Bilinear;
  TextureWrap wrap = TextureWrap::Clamp;

  int width() const { return width_; }
  int height() const { return height_; }

  // Coordinates outside the picture are clamped or wrapped by `wrap`.
  Color32 GetPixel32(int x, int y) const;
  Color GetPixel(int x, int y) const { return GetPixel32(x, y).ToColor(); }
  // Coordinates outside the picture are ignored.
  void SetPixel32(int x, int y, Color32 c);
  void SetPixel(int x, int y, const Color& c) { SetPixel32(x, y, Color32::From(c)); }

  // Row by row from the bottom, width * height entries.
  const std::vector<Color32>& pixels32() const { return pixels_; }
  std::vector<Color> GetPixels() const;
  // Refused (false, logged) unless there is exactly one colour per pixel.
  bool SetPixels32(std::span<const Color32> pixels);
  bool SetPixels(std::span<const Color> pixels);
  // New size; the pixels become transparent black.
  void Reinitialize(int width, int height);

  // The picture file at a path under the assets folder (PNG, JPEG or GIF),
  // shared while in use. Null when the path leaves the folder or the file
  // cannot be read or decoded; the reason goes to error, or to the log without one.
  static std::shared_ptr<Texture> LoadAsset(const std::string& relativePath, std::string* error = nullptr);
  // A picture file at any path, not shared; null and "PATH: reason" on failure.
  static std::shared_ptr<Texture> LoadFile(const std::string& path, std::string& error);
  // Folder LoadAsset reads from: the current application's assets folder.
  static std::filesystem::path AssetsFolder();

  // Marks the pixels as changed for renderers.
  void Apply() { ++version_; }
  std::uint64_t version() const { return version_; }

 private:
  int Index(int x, int y) const;
  int width_ = 0;
  int height_ = 0;
  std::vector<Color32> pixels_;
  std::uint64_t version_ = 1;
};

// Area of a texture in pixels, from its bottom-left corner.
struct TextureRect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  constexpr bool operator==(const TextureRect&) const = default;
};

// A rectangle of a texture shown as a picture in the interface.
struct Sprite {
  std::shared_ptr<Texture> texture;
  TextureRect rect;
  Vec2 pivot{0.5f, 0.5f};  // in fractions of the rectangle
  std::string name;

  // The rectangle is clipped to the texture; the whole texture by default.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture);
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, const TextureRect& rect,
                                        Vec2 pivot = {0.5f, 0.5f});
};

}  // namespace host
