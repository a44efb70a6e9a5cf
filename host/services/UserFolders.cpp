/*
 * Builds a per-application folder path from environment variables and an id checked to be a single
 * plain path component; it creates nothing on disk.
 */
#include "host/services/UserFolders.h"

#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace host {

bool UserFolders::SafeFolderName(std::string_view id) {
  // "." and ".." pass the character test below, so they are refused here.
  if (id.empty() || id.size() > 128 || id == "." || id == "..") return false;
  for (char c : id) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-';
    if (!ok) return false;
  }
  return true;
}

fs::path UserFolders::For(UserFolderKind kind, std::string_view applicationId) {
  const std::string id = SafeFolderName(applicationId) ? std::string(applicationId) : std::string("solvane");
  const char* xdg = std::getenv(kind == UserFolderKind::Data ? "XDG_DATA_HOME" : "XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  // Unset, empty and relative values all fall through to HOME, which must pass the same tests.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / id;
  if (home && *home && fs::path(home).is_absolute())
    return fs::path(home) / ".local" / (kind == UserFolderKind::Data ? "share" : "state") / id;
  return {};
}

}  // namespace host
