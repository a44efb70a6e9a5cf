/*
 * Builds a details-page address from process-wide settings and hands it to a separate opener
 * process. Configure is the one place that writes the settings, and it replaces both fields
 * together or leaves both alone. Open gets its address from DetailsUrl, records it, and then
 * either logs it or calls OpenWithDesktop, which checks the scheme again because it can also be
 * called directly.
 */
#include "game/packages/store/StorePage.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "game/RunLog.h"
#include "host/services/Log.h"

extern char** environ;

namespace game {
namespace {

// The function-local static is built on first use, so callers do not depend on the initialisation
// order of globals.
StoreSettings& current() {
  static StoreSettings s;
  return s;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHttpAddress(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("https://")) rest = url.substr(8);
  else if (url.starts_with("http://")) rest = url.substr(7);
  else return false;
  if (rest.empty() || rest.front() == '/') return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '\\' || c == '<' ||
        c == '>' || c == '`')
      return false;
  return true;
}

}  // namespace

const StoreSettings& StorePage::settings() { return current(); }

bool StorePage::Configure(StoreSettings s) {
  while (!s.storeAddress.empty() && s.storeAddress.back() == '/') s.storeAddress.pop_back();
  if (!IsHttpAddress(s.storeAddress) || s.storeAddress.find_first_of("?#") != std::string::npos) {
    host::Log::Warning("store: \"" + s.storeAddress + "\" is not an http(s) store address; keeping \"" +
                       current().storeAddress + "\"");
    return false;
  }
  // A bad identifier is stored all the same: the address still serves other packages, and only
  // OpenOwnPage is refused.
  if (!IsValidPackageId(s.packageId))
    host::Log::Warning("store: the package identifier \"" + s.packageId +
                       "\" does not match the store's pattern; its pages will not open");
  current() = std::move(s);
  return true;
}

void StorePage::ConfigureFromProject(const std::string& projectFile) {
  std::ifstream in(projectFile);
  if (!in) return;
  // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
  // line tests.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("game")) return;
  const nlohmann::json& g = j["game"];
  if (!g.is_object()) {
    host::Log::Warning(projectFile + ": game: expected an object");
    return;
  }
  // Starts from the current settings, so a missing or mistyped key keeps its present value.
  StoreSettings s = current();
  for (const char* key : {"storeAddress", "packageId"}) {
    if (!g.contains(key)) continue;
    if (!g[key].is_string()) {
      host::Log::Warning(projectFile + ": game." + key + ": expected a string");
      continue;
    }
    (std::string_view(key) == "storeAddress" ? s.storeAddress : s.packageId) = g[key].get<std::string>();
  }
  Configure(std::move(s));
}

bool StorePage::IsValidPackageId(std::string_view id) {
  int parts = 0;
  std::size_t i = 0;
  // The bound includes the end so that a trailing dot yields one more, empty part: "a." is refused
  // at i = 2, and an empty identifier at i = 0.
  while (i <= id.size()) {
    std::size_t end = id.find('.', i);
    if (end == std::string_view::npos) end = id.size();
    std::string_view part = id.substr(i, end - i);
    if (part.empty() || !IsLetter(part.front())) return false;
    for (char c : part)
      if (!IsLetter(c) && !IsDigit(c) && c != '_') return false;
    ++parts;
    i = end + 1;
  }
  return parts >= 2;
}

std::string StorePage::PercentEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken as unsigned so that the shift gives an index from 0 to 15; 0xC3 becomes "%C3".
  for (unsigned char c : text) {
    if (IsLetter(char(c)) || IsDigit(char(c)) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> StorePage::DetailsUrl(std::string_view packageId) {
  if (!IsValidPackageId(packageId)) {
    host::Log::Warning("store: refused to open the page of \"" + PercentEncode(packageId) +
                       "\": not a valid package identifier");
    return std::nullopt;
  }
  return current().storeAddress + "/store/apps/details?id=" + PercentEncode(packageId);
}

bool StorePage::Open(std::string_view packageId) {
  std::optional<std::string> url = DetailsUrl(packageId);
  if (!url) return false;
  // Recorded before the headless test, so normal runs leave the same entry.
  RunLog::Record("open:" + *url);
  if (RunLog::headless()) {
    host::Log::Info("store: would open " + *url);
    return true;
  }
  return OpenWithDesktop(*url);
}

bool OpenWithDesktop(const std::string& url) {
  if (!IsHttpAddress(url)) {
    host::Log::Warning("store: refused to open a non-http address");
    return false;
  }
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  // Returns an error number directly instead of setting errno. Zero means the opener started, not
  // that a page appeared.
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    host::Log::Warning("store: could not start xdg-open to open " + url);
    return false;
  }
  // Reap the opener when it ends, without holding up the frame loop.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace game
