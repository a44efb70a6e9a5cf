#pragma once
// Runs a program of this build as a child process and collects its exit
// status, standard output (by line) and standard error.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

struct ProgramRun {
  int status = -1;
  std::vector<std::string> out;  // stdout lines
  std::string err;
};

// A word for the shell, in single quotes.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A program under the build's apps/ folder ("solvane-sim", "solvane-game/solvane-game"),
// found from the test program's own place in the build.
inline std::filesystem::path BuildProgram(const std::string& relative) {
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  return self.parent_path().parent_path() / "apps" / relative;
}

// Runs a shell command line (its words quoted by the caller).
inline ProgramRun RunProgram(const std::string& commandLine) {
  ProgramRun r;
  static int serial = 0;
  std::filesystem::path errFile = std::filesystem::temp_directory_path() /
                                  ("solvane-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".err");
  std::string cmd = commandLine + " 2>" + ShellQuote(errFile.string());
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::string text;
  std::array<char, 4096> buf;
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) text.append(buf.data(), n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) r.out.push_back(line);
  std::ifstream e(errFile);
  r.err.assign(std::istreambuf_iterator<char>(e), {});
  std::error_code ec;
  std::filesystem::remove(errFile, ec);
  return r;
}

}  // namespace test_support
