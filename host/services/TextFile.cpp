/*
 * Loads a whole file into a string under a size limit and reports failure as a status plus a
 * phrase that completes a sentence about the file. ReadFileBytes does the work: open, check kind
 * and size on the descriptor, then read. ReadTextFile runs it first and adds the NUL check on the
 * result.
 */
#include "host/services/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

const char* FileKindName(unsigned mode) {
  // S_IFMT strips the permission bits: octal 0100644 becomes 0100000, a regular file.
  switch (mode & S_IFMT) {
    case S_IFREG: return "a regular file";
    case S_IFDIR: return "a directory";
    case S_IFIFO: return "a FIFO (named pipe)";
    case S_IFSOCK: return "a socket";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    default: return "not a regular file";
  }
}

TextFileResult ReadTextFile(const std::string& path, std::size_t maxBytes, std::string& text) {
  TextFileResult read = ReadFileBytes(path, maxBytes, text);
  if (!read) return read;
  // The bytes "ab\0c" give offset 2, and the text is emptied so that no caller sees half a
  // document.
  if (std::size_t nul = text.find('\0'); nul != std::string::npos) {
    text.clear();
    return {TextFileStatus::HasNul, "it contains a NUL byte at offset " + std::to_string(nul) + " (not a text file)"};
  }
  return read;
}

TextFileResult ReadFileBytes(const std::string& path, std::size_t maxBytes, std::string& text) {
  text.clear();
  auto fail = [](TextFileStatus status, std::string problem) { return TextFileResult{status, std::move(problem)}; };
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Saved at once, because later library calls may change errno.
    int err = errno;
    if (err == ENOENT) return fail(TextFileStatus::Missing, "it does not exist");
    return fail(TextFileStatus::Unreadable, std::string("it cannot be opened (") + std::strerror(err) + ")");
  }
  // Closes the descriptor on every return below, and also if resizing the string throws.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return fail(TextFileStatus::Unreadable, std::string("it cannot be examined (") + std::strerror(errno) + ")");
  if (!S_ISREG(st.st_mode))
    return fail(TextFileStatus::NotRegular, std::string("it is ") + FileKindName(unsigned(st.st_mode)) +
                                                ", not a regular file");
  // A size equal to maxBytes is accepted.
  if (st.st_size < 0 || std::uint64_t(st.st_size) > maxBytes)
    return fail(TextFileStatus::TooLarge, "it is larger than " + std::to_string(maxBytes) + " bytes");
  // The buffer is fixed at the size just checked, so a file that grows meanwhile cannot push the
  // text past maxBytes.
  text.resize(std::size_t(st.st_size));
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      text.clear();
      return fail(TextFileStatus::Unreadable, std::string("it cannot be read (") + std::strerror(errno) + ")");
    }
    if (n == 0) break;  // shrank while reading: keep what is there
    done += std::size_t(n);
  }
  // If 100 bytes were expected and reading ended after 60, this drops the 40 unused zero bytes.
  text.resize(done);
  return {};
}

}  // namespace host
