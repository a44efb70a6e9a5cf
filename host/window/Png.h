#pragma once
// PNG files of RGBA pixels (stb_image_write).
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// rgba: width * height * 4 bytes, rows from the top. Creates the parent
// folder when missing. False with a reason on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string* error = nullptr);

}  // namespace host
