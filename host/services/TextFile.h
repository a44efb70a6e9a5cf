#pragma once
// Reading a text file named by outside input (a scene, the project settings,
// stored settings). Only regular files are read: a FIFO would block for ever
// and a directory or device is never a document, so each is refused saying
// what it is. A NUL byte is refused too: text after it would be silently
// ignored by some readers and kept by others.
#include <cstddef>
#include <string>

namespace host {

enum class TextFileStatus { Ok, Missing, NotRegular, TooLarge, Unreadable, HasNul };

struct TextFileResult {
  TextFileStatus status = TextFileStatus::Ok;
  std::string problem;  // e.g. "it is a directory", "it contains a NUL byte at offset 12"
  explicit operator bool() const { return status == TextFileStatus::Ok; }
};

// Reads the whole file into `text`. The file is opened without blocking and
// checked on the opened descriptor, so it cannot be swapped between check and read.
TextFileResult ReadTextFile(const std::string& path, std::size_t maxBytes, std::string& text);
// The same for binary files (asset files, sounds, images): NUL bytes are data.
TextFileResult ReadFileBytes(const std::string& path, std::size_t maxBytes, std::string& bytes);

// "a directory", "a FIFO (named pipe)", "a socket", "a character device",
// "a block device", "a regular file" or "not a regular file" for the mode bits.
const char* FileKindName(unsigned mode);

}  // namespace host
