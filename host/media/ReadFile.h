#pragma once
// Whole files of outside data, bounded before they are read.
#include <cstdint>
#include <filesystem>
#include <string>

namespace host {

// The file's bytes in `bytes`; false with "PATH: reason" in `error` when it
// is missing, unreadable or larger than maxBytes (`kind` names what it should
// hold: "file too large for a KIND").
bool ReadWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes, const char* kind, std::string& bytes,
                   std::string& error);

}  // namespace host
