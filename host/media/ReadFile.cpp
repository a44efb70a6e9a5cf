#include "host/media/ReadFile.h"

#include "host/services/TextFile.h"

namespace host {

bool ReadWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes, const char* kind, std::string& bytes,
                   std::string& error) {
  // Only a regular file: a FIFO named as an asset would block the loader.
  TextFileResult read = ReadFileBytes(file.string(), std::size_t(maxBytes), bytes);
  if (read.status == TextFileStatus::TooLarge) {
    error = file.string() + ": file too large for a " + kind;
    return false;
  }
  if (!read) {
    error = file.string() + ": " + read.problem;
    return false;
  }
  return true;
}

}  // namespace host
