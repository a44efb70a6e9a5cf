/*
 * Checks the buffer against the picture size, makes the parent folder and hands the pixels to
 * stb_image_write.
 */
#include "host/window/Png.h"

#include <filesystem>

#include <stb/stb_image_write.h>

namespace host {

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba, std::string* error) {
  if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) {
    if (error) *error = "no pixels to write";
    return false;
  }
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // With ec this reports instead of throwing; a folder that cannot be made shows up as a failed
  // write below.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace host
