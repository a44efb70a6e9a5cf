#include "host/media/ReadFile.h"

#include <fstream>
#include <iterator>

namespace host {

bool ReadWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes, const char* kind, std::string& bytes,
                   std::string& error) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = file.string() + ": " + ec.message();
    return false;
  }
  if (size > maxBytes) {
    error = file.string() + ": file too large for a " + kind;
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (bytes.size() != size) {
    error = file.string() + ": cannot be read";
    return false;
  }
  return true;
}

}  // namespace host
