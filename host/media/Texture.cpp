/*
 * Stores a picture as one row-by-row pixel array, loads pictures from files and cuts sprites out
 * of them. Reinitialize sets the size and the array together, and the other methods count on the
 * array holding width * height entries. Writing pixels leaves the version alone, so a painter
 * calls Apply once after a batch of changes. LoadFile makes a new texture per call, while
 * LoadAsset hands out the same texture for as long as someone holds it.
 */
#include "host/media/Texture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "host/app/Application.h"
#include "host/media/Image.h"
#include "host/media/ReadFile.h"
#include "host/services/Log.h"

namespace host {

namespace {

// Brings a size into range and logs when it had to: 9000 becomes 8192 and -5 becomes 0.
int CheckedSize(int v, const char* what) {
  if (v >= 0 && v <= Texture::MaxSize) return v;
  int c = std::clamp(v, 0, Texture::MaxSize);
  Log::Error(std::string("Texture: ") + what + " " + std::to_string(v) + " is outside 0.." +
             std::to_string(Texture::MaxSize) + "; using " + std::to_string(c));
  return c;
}

// n must be above zero, for both the remainder and the clamp. In C++ the remainder keeps the sign
// of v, so with n = 4, -1 % 4 is -1 and adding n gives 3. Clamping would give 0.
int Wrap(int v, int n, TextureWrap mode) {
  if (mode == TextureWrap::Repeat) {
    int m = v % n;
    return m < 0 ? m + n : m;
  }
  return std::clamp(v, 0, n - 1);
}

}  // namespace

Texture::Texture(int width, int height) { Reinitialize(width, height); }

void Texture::Reinitialize(int width, int height) {
  width_ = CheckedSize(width, "width");
  height_ = CheckedSize(height, "height");
  // Widened before multiplying, so the product is computed as size_t rather than int.
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Color32{0, 0, 0, 0});
  // A new size counts as a change by itself, with no Apply needed.
  ++version_;
}

// Does no range check; callers bring x and y into the picture first. At width 4, (1, 2) is entry
// 9.
int Texture::Index(int x, int y) const { return y * width_ + x; }

Color32 Texture::GetPixel32(int x, int y) const {
  // A texture with a zero side has no pixels, and Wrap cannot take a size of 0.
  if (pixels_.empty()) return Color32{0, 0, 0, 0};
  x = Wrap(x, width_, wrap);
  y = Wrap(y, height_, wrap);
  return pixels_[static_cast<std::size_t>(Index(x, y))];
}

void Texture::SetPixel32(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(Index(x, y))] = c;
}

std::vector<Color> Texture::GetPixels() const {
  std::vector<Color> out;
  out.reserve(pixels_.size());
  for (const Color32& p : pixels_) out.push_back(p.ToColor());
  return out;
}

// On a wrong count the old pixels stay as they were. On success the version still waits for Apply.
bool Texture::SetPixels32(std::span<const Color32> pixels) {
  if (pixels.size() != pixels_.size()) {
    Log::Error("Texture '" + name + "': " + std::to_string(pixels.size()) + " pixels given for a " +
               std::to_string(width_) + " x " + std::to_string(height_) + " texture");
    return false;
  }
  std::copy(pixels.begin(), pixels.end(), pixels_.begin());
  return true;
}

bool Texture::SetPixels(std::span<const Color> pixels) {
  if (pixels.size() != pixels_.size()) {
    Log::Error("Texture '" + name + "': " + std::to_string(pixels.size()) + " pixels given for a " +
               std::to_string(width_) + " x " + std::to_string(height_) + " texture");
    return false;
  }
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels_[i] = Color32::From(pixels[i]);
  return true;
}

// Without a running application, as in a tool or a test, the folder fixed at build time is used.
std::filesystem::path Texture::AssetsFolder() {
  if (Application::HasCurrent()) return Application::Current().options().assetsDir;
  return SOLVANE_ASSETS_DIR;
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& file, std::string& error) {
  std::string bytes;
  // ReadWholeFile already puts the path into its error, so only the decoder's reason gets it added
  // below.
  if (!ReadWholeFile(file, Image::MaxBytes, "picture", bytes, error)) return nullptr;
  std::string why;
  auto tex = Image::Decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), why);
  if (!tex) {
    error = file + ": " + why;
    return nullptr;
  }
  tex->name = std::filesystem::path(file).stem().string();
  tex->filePath = file;
  return tex;
}

// Checks the path, then looks in the cache, and reads and decodes the file only on a miss. Every
// failure goes through fail, which adds the path and picks between error and the log.
std::shared_ptr<Texture> Texture::LoadAsset(const std::string& relativePath, std::string* error) {
  auto fail = [&](std::string why) -> std::shared_ptr<Texture> {
    why = "Texture: " + relativePath + ": " + why;
    if (error) *error = why;
    else Log::Error(why);
    return nullptr;
  };
  std::filesystem::path rel(relativePath);
  // The root name is tested separately because a Windows path like "C:a.png" has one without being
  // absolute.
  if (relativePath.empty() || rel.is_absolute() || rel.has_root_name()) return fail("not a path inside the assets folder");
  for (const auto& part : rel)
    if (part == "..") return fail("not a path inside the assets folder");
  static std::map<std::string, std::weak_ptr<Texture>> cache;  // shared while someone holds it
  // Normalised so that "ui/./a.png" and "ui/a.png" share one entry.
  const std::string key = rel.lexically_normal().generic_string();
  // A path not seen before and one whose texture has been released both give null here, and the
  // file is then loaded. A hit returns the same object, so painting on it shows for every holder.
  if (auto cached = cache[key].lock()) return cached;

  const std::filesystem::path file = AssetsFolder() / rel;
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) return fail(ec.message());
  if (size > Image::MaxBytes) return fail("file too large");
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Also catches a file that could not be opened, since the stream then yields no bytes for a
  // nonzero size.
  if (bytes.size() != size) return fail("cannot be read");
  std::string why;
  auto tex = Image::Decode(bytes, why);
  if (!tex) return fail(why);
  tex->name = rel.stem().string();
  tex->assetPath = key;
  // Stored only after decoding succeeds, so a failed path is tried afresh on the next call.
  cache[key] = tex;
  return tex;
}

// A null texture leaves the rectangle at zero size. The size is read before the pointer is moved
// on.
std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture) {
  TextureRect r;
  if (texture) r = {0.0f, 0.0f, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  return Create(std::move(texture), r);
}

// Clips by edges rather than by size: on a texture 100 wide, x = -10 with width 50 gives edges 0
// and 40, so the width becomes 40. The right edge is never below the left, so a negative width
// yields 0. An edge that is not finite counts as 0, and a null texture gives an empty rectangle.
std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, const TextureRect& rect, Vec2 pivot) {
  auto s = std::make_shared<Sprite>();
  TextureRect r = rect;
  float w = texture ? static_cast<float>(texture->width()) : 0.0f;
  float h = texture ? static_cast<float>(texture->height()) : 0.0f;
  auto finiteOr0 = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  float x0 = std::clamp(finiteOr0(r.x), 0.0f, w), y0 = std::clamp(finiteOr0(r.y), 0.0f, h);
  float x1 = std::clamp(finiteOr0(r.x + r.width), x0, w), y1 = std::clamp(finiteOr0(r.y + r.height), y0, h);
  s->rect = {x0, y0, x1 - x0, y1 - y0};
  s->pivot = pivot;
  s->texture = std::move(texture);
  return s;
}

}  // namespace host
