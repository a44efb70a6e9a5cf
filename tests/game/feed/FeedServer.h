/*
 * Starts the feed server script on a scratch copy of the promo folder, and learns its address from
 * the first line it prints on a pipe. The constructor blocks until that line or the end of the
 * pipe arrives, so the address is ready once it returns. A failed start throws nothing and leaves
 * running() false, which callers check first. The destructor stops the process before it deletes
 * the folder and the log.
 */
#pragma once
// The project's local feed server (scripts/feed-server.py) as a child process
// bound to a free loopback port, stopped when the fixture goes away. The
// served folder is a scratch copy the test can add files to; every request
// path is logged in arrival order.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace feed_test {

// Takes the parent of the assets path, so SOLVANE_ASSETS_DIR must not end in a slash: the parent
// of "/x/assets/" is "/x/assets" itself.
inline std::filesystem::path RepoRoot() { return std::filesystem::path(SOLVANE_ASSETS_DIR).parent_path(); }

class FeedServer {
 public:
  FeedServer() {
    // The process id keeps parallel test processes apart, and the serial number keeps apart
    // several servers in one process.
    folder_ = std::filesystem::temp_directory_path() / ("solvane-feed-" + std::to_string(getpid()) + "-" +
                                                        std::to_string(++serial()));
    // A run that was killed may have left a folder under the same process id.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    for (const auto& entry : std::filesystem::directory_iterator(RepoRoot() / "assets" / "promo")) {
      std::filesystem::copy_file(entry.path(), folder_ / entry.path().filename());
    }
    // Beside the folder, not in it, so the log is not among the served files.
    log_ = folder_.string() + ".log";
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // Named locals, because argv below only points into their text and they must outlive the
    // spawn.
    const std::string script = (RepoRoot() / "scripts" / "feed-server.py").string();
    const std::string dir = folder_.string();
    std::vector<char*> argv = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
                               const_cast<char*>(dir.c_str()), const_cast<char*>("--log"),
                               const_cast<char*>(log_.c_str()), nullptr};
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must be closed before reading. Otherwise a child that
    // dies without printing would never cause an end of file, and fgets would wait forever.
    close(pipeFds[1]);
    FILE* out = fdopen(pipeFds[0], "r");
    char line[256] = {0};
    if (out && std::fgets(line, sizeof line, out)) address_ = line;
    while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r')) address_.pop_back();
    if (out) std::fclose(out);
  }
  ~FeedServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      // Reaps the child, so no zombie stays behind and nothing is still writing when the files are
      // removed.
      waitpid(pid_, &status, 0);
    }
    // With an error code the removals don't throw, which in a destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    std::filesystem::remove(log_, ec);
  }
  // A copy would stop the same process and delete the same folder twice.
  FeedServer(const FeedServer&) = delete;
  FeedServer& operator=(const FeedServer&) = delete;

  bool running() const { return pid_ > 0 && !address_.empty(); }
  // "http://127.0.0.1:PORT/"
  const std::string& address() const { return address_; }
  // The address already ends in a slash, so the path is given without a leading one.
  std::string Url(const std::string& path) const { return address_ + path; }
  const std::filesystem::path& folder() const { return folder_; }

  void Write(const std::string& name, const std::string& content) const {
    // The temporary stream is closed at the end of the statement, so the file is complete when
    // Write returns.
    std::ofstream(folder_ / name, std::ios::binary) << content;
  }
  // Request paths so far, in arrival order.
  std::vector<std::string> Requests() const {
    // Reads the whole log afresh on each call. A log that doesn't exist yet gives an empty list.
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  static int& serial() {
    static int n = 0;
    return n;
  }
  std::filesystem::path folder_;
  std::string log_;
  std::string address_;
  pid_t pid_ = -1;
};

}  // namespace feed_test
