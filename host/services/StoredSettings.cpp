/*
 * Keeps integer settings in a map and mirrors them to one JSON file. Building a store on a path
 * loads it: leftover temporaries are removed, the text is read, parsed and checked, and the
 * entries that fit go into the map. A file that fails a check is renamed aside; if that fails too,
 * writing stays blocked for the life of the store. Each effective change rewrites the whole file
 * through Persist, which remembers whether the last write worked. The static facade forwards to
 * one current store, which the Open functions replace.
 */
#include "host/services/StoredSettings.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "host/services/Log.h"
#include "host/services/StrictJson.h"
#include "host/services/TextEscape.h"
#include "host/services/TextFile.h"
#include "host/services/UserFolders.h"

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFormat = "solvane.settings";
constexpr int kVersion = 1;
// Files written here are two levels deep, the document and its "ints" table, so this limit only
// stops foreign or damaged input.
constexpr int kMaxNesting = 32;

bool ValidUtf8(std::string_view s) { return IsValidUtf8(s); }

// Local time to the second. Two calls within one second give the same text, so SetAside still has
// to look for a free name.
std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

std::string ErrnoText(int err) { return std::strerror(err); }

// write() may take fewer bytes than offered, so the loop goes on from where it stopped. On failure
// errno is left as write() set it, for the caller to read at once.
bool WriteAll(int fd, const std::string& data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      // A signal interrupted the call before anything was written; the same range is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    left -= static_cast<std::size_t>(w);
  }
  return true;
}

// Temporaries of a store are ".<file name>.tmp-<writer's process id>".
std::string TemporaryPrefix(const fs::path& target) {
  // Appended piece by piece: GCC 12 misreads "." + std::string at -O3 (-Wrestrict).
  std::string prefix = ".";
  prefix += target.filename().string();
  prefix += ".tmp-";
  return prefix;
}

// A writer holds its temporary for the moment of one write; one older than
// this belongs to a process that died, even if its id was reused since.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(10);

// Removes the temporaries that crashed writers of this store left behind: those
// of processes that no longer run, of this process (an earlier store object's
// stopped write), and any old enough to be stale. A live writer's is kept.
void RemoveStaleTemporaries(const fs::path& target) {
  const std::string prefix = TemporaryPrefix(target);
  // A bare file name has an empty parent path, which cannot be iterated; the working directory is
  // meant.
  fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  const auto now = fs::file_time_type::clock::now();
  for (const fs::directory_entry& entry : it) {
    std::string name = entry.path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string digits = name.substr(prefix.size());
    // Nine digits at most, so the number fits a 32-bit process id without overflow.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code entryError;
    if (!entry.is_regular_file(entryError) || entry.is_symlink(entryError)) continue;  // not ours to delete
    long pid = std::strtol(digits.c_str(), nullptr, 10);
    // Signal 0 delivers nothing and only tests for the process. Only ESRCH proves it gone: EPERM
    // means it runs under another user. Zero is caught first because kill(0, ...) addresses the
    // caller's whole process group.
    bool writerGone = pid <= 0 || pid == ::getpid() || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
    auto written = entry.last_write_time(entryError);
    // When the time cannot be read the file does not count as old, and only a missing writer gets
    // it removed.
    bool old = !entryError && now - written > kStaleTemporaryAge;
    if (writerGone || old) fs::remove(entry.path(), entryError);
  }
}

// One hook for all stores, built on first use so that it exists however early a store is created.
SettingsStore::BeforeReplaceHook& BeforeReplace() {
  static SettingsStore::BeforeReplaceHook hook;
  return hook;
}

// Temporary file in the target's folder, flushed to disk, renamed over the
// target, then the folder flushed so the rename itself is durable.
bool WriteAtomically(const fs::path& target, const std::string& data, std::string& error) {
  std::error_code ec;
  fs::path folder = target.parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) {
      error = "cannot create folder " + folder.string() + ": " + ec.message();
      return false;
    }
  }
  // rename() cannot cross file systems, hence the target's own folder. The process id keeps two
  // processes from writing into the same temporary.
  fs::path tmp = folder / (TemporaryPrefix(target) + std::to_string(::getpid()));
  // O_TRUNC reuses a leftover of this process, O_NOFOLLOW fails if the name is a symbolic link,
  // and 0600 leaves the settings readable by their owner only.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot create " + tmp.string() + ": " + ErrnoText(errno);
    return false;
  }
  bool ok = WriteAll(fd, data);
  // Taken before fsync and close can overwrite errno; it has meaning only when ok is false.
  int err = errno;
  // The data must reach the disk before the rename, or a power loss could leave the new name on
  // incomplete contents.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  // The descriptor is closed on every path, but its error is reported only if no earlier step
  // failed.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    error = "cannot write " + tmp.string() + ": " + ErrnoText(err);
    ::unlink(tmp.c_str());
    return false;
  }
  if (const auto& hook = BeforeReplace(); hook && !hook(tmp)) {
    error = "the write was stopped before " + tmp.string() + " replaced " + target.string();
    return false;  // as a crash here would: the temporary stays
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    error = "cannot replace " + target.string() + ": " + ErrnoText(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  // The new file is already in place here, so a failure to flush the folder does not turn the
  // result into false.
  int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);  // best effort: some file systems refuse it on folders
    ::close(dfd);
  }
  return true;
}

// The map iterates in key order and ordered_json keeps insertion order, so equal values give
// identical bytes.
std::string Serialise(const std::map<std::string, int, std::less<>>& values) {
  nlohmann::ordered_json ints = nlohmann::ordered_json::object();
  for (const auto& [k, v] : values) ints[k] = v;
  nlohmann::ordered_json doc;
  doc["format"] = kFormat;
  doc["version"] = kVersion;
  doc["ints"] = std::move(ints);
  // Keys were checked to be UTF-8 on the way in; replace keeps dump from throwing regardless.
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

// An empty file_ is what marks a store as memory-only; Persist and Save test for it.
SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(fs::path file) : file_(std::move(file)) { Load(); }

void SettingsStore::Load() {
  RemoveStaleTemporaries(file_);
  std::error_code ec;
  fs::file_status st = fs::symlink_status(file_, ec);
  if (ec || !fs::exists(st)) return;  // first run: no file yet
  std::string text;
  TextFileResult read = ReadTextFile(file_.string(), MaxFileBytes, text);
  if (read.status == TextFileStatus::Missing) return;  // a dangling link, or gone meanwhile
  if (!read) {
    SetAside(read.problem);
    return;
  }
  nlohmann::json doc;
  if (std::string parseError; !ParseStrictJson(text, doc, parseError, kMaxNesting)) {
    SetAside("it is not valid JSON (" + parseError + ")");
    return;
  }
  // contains() comes before [] because [] on a mutable document would insert a null for an absent
  // key.
  if (!doc.is_object() || !doc.contains("ints") || !doc["ints"].is_object()) {
    SetAside("it has no \"ints\" table");
    return;
  }
  // A missing version is accepted. The integer 1 passes, while 2, 1.0 and "1" all have the file
  // set aside.
  if (doc.contains("version") && !(doc["version"].is_number_integer() && doc["version"].get<long long>() == kVersion)) {
    SetAside("it has an unknown version");
    return;
  }
  std::vector<std::string> rejected;
  for (const auto& [key, v] : doc["ints"].items()) {
    bool fits = false;
    long long n = 0;
    // Unsigned must be tested first, since is_number_integer() is true for it as well. Read as
    // signed, 18446744073709551615 would turn into -1 and seem to fit. Fractions such as 1.5 match
    // neither branch and are rejected.
    if (v.is_number_unsigned()) {
      auto u = v.get<unsigned long long>();
      fits = u <= static_cast<unsigned long long>(INT_MAX);
      n = fits ? static_cast<long long>(u) : 0;
    } else if (v.is_number_integer()) {
      n = v.get<long long>();
      fits = n >= INT_MIN && n <= INT_MAX;
    }
    if (!fits || key.empty() || !ValidUtf8(key)) {
      rejected.push_back(key);
      continue;
    }
    values_[key] = static_cast<int>(n);
  }
  if (!rejected.empty()) {
    // Keep the original bytes, then store what could be salvaged.
    std::string list;
    // At most five keys are named, so a badly damaged file cannot flood the log.
    for (std::size_t i = 0; i < rejected.size() && i < 5; ++i)
      list += (i ? ", \"" : "\"") + EscapeControls(rejected[i]) + "\"";
    if (rejected.size() > 5) list += ", ...";
    // SetAside clears values_, so the good entries are moved out first and put back afterwards.
    // Persist then writes them to a new file at the old path, or does nothing there if the move
    // failed.
    auto salvaged = std::move(values_);
    SetAside(std::to_string(rejected.size()) + " entries are not integers (" + list + ")");
    values_ = std::move(salvaged);
    if (!values_.empty()) Persist();
  }
}

// Leaves the store empty, and either the path free for a new file or writeBlocked_ set.
void SettingsStore::SetAside(const std::string& reason) {
  values_.clear();
  std::string base = file_.filename().string() + ".corrupt-" + Timestamp();
  fs::path target = file_.parent_path() / base;
  std::error_code ec;
  // rename() would silently replace an existing file, so a free name is sought: the base, then
  // "-2" up to "-999". The loop can end with the last one taken too, hence the second test below.
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)) && n < 1000; ++n)
    target = file_.parent_path() / (base + "-" + std::to_string(n));
  if (!fs::exists(fs::symlink_status(target, ec))) {
    fs::rename(file_, target, ec);
    if (!ec) {
      setAside_ = target;
      Log::Warning("StoredSettings: " + file_.string() + " was not used because " + reason + "; moved it to " +
                   target.string() + " and started from defaults");
      return;
    }
  }
  writeBlocked_ = true;
  Log::Error("StoredSettings: " + file_.string() + " was not used because " + reason +
             ", and it could not be moved aside (" + (ec ? ec.message() : std::string("no free name")) +
             "); it is left untouched and changes are kept in memory only");
}

void SettingsStore::Persist() {
  if (file_.empty()) return;
  if (writeBlocked_) {
    lastSaveOk_ = false;
    return;
  }
  std::string error;
  bool ok = WriteAtomically(file_, Serialise(values_), error);
  // Logged only when the outcome changes: three failed writes followed by a good one give one
  // warning and one "again" message.
  if (!ok && lastSaveOk_) Log::Warning("StoredSettings: could not save, " + error + "; changes are kept in memory");
  if (ok && !lastSaveOk_) Log::Info("StoredSettings: saved " + file_.string() + " again");
  lastSaveOk_ = ok;
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

void SettingsStore::SetInt(std::string_view key, int value) {
  if (key.empty() || !ValidUtf8(key)) {
    Log::Warning("StoredSettings: refused a key that is empty or not valid UTF-8");
    return;
  }
  auto it = values_.find(key);
  // After a failed save, setting the same value again is not skipped, because it retries the
  // write.
  if (it != values_.end() && it->second == value && lastSaveOk_) return;  // nothing new to write
  if (it != values_.end()) it->second = value;
  else values_.emplace(std::string(key), value);
  Persist();
}

bool SettingsStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void SettingsStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  Persist();
}

// The file is kept and rewritten with an empty "ints" table.
void SettingsStore::DeleteAll() {
  values_.clear();
  Persist();
}

// Writes even when nothing changed. A memory-only store counts as saved.
bool SettingsStore::Save() {
  if (file_.empty()) return true;
  Persist();
  return lastSaveOk_;
}

void SettingsStore::SetBeforeReplaceHook(BeforeReplaceHook hook) { BeforeReplace() = std::move(hook); }

fs::path SettingsStore::DefaultPath(std::string_view applicationId) {
  fs::path folder = UserFolders::For(UserFolderKind::Data, applicationId);
  // Appending to an empty folder would give a relative path in the working directory, so empty is
  // passed on for the caller to detect.
  return folder.empty() ? folder : folder / "settings.json";
}

namespace {
std::unique_ptr<SettingsStore>& Current() {
  static std::unique_ptr<SettingsStore> store;
  return store;
}
}  // namespace

// The reference lasts until the next Open, OpenForApplication or OpenInMemory, which destroy the
// store behind it.
SettingsStore& StoredSettings::store() {
  auto& s = Current();
  if (!s) s = std::make_unique<SettingsStore>();
  return *s;
}

int StoredSettings::GetInt(std::string_view key, int defaultValue) { return store().GetInt(key, defaultValue); }
void StoredSettings::SetInt(std::string_view key, int value) { store().SetInt(key, value); }
bool StoredSettings::HasKey(std::string_view key) { return store().HasKey(key); }
void StoredSettings::DeleteKey(std::string_view key) { store().DeleteKey(key); }
void StoredSettings::DeleteAll() { store().DeleteAll(); }
bool StoredSettings::Save() { return store().Save(); }

void StoredSettings::OpenForApplication(std::string_view applicationId) {
  fs::path p = SettingsStore::DefaultPath(applicationId);
  if (p.empty()) {
    Log::Warning("StoredSettings: no home folder is known; settings are kept in memory only");
    OpenInMemory();
    return;
  }
  Open(std::move(p));
}

// The new store is loaded completely before the old one is destroyed. Values held by the old store
// are not carried over.
void StoredSettings::Open(fs::path file) { Current() = std::make_unique<SettingsStore>(std::move(file)); }

void StoredSettings::OpenInMemory() { Current() = std::make_unique<SettingsStore>(); }

}  // namespace host
