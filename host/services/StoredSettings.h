#pragma once
// Integer settings that survive the application: coins, unlocks, choices.
//
// A SettingsStore keeps its values in one JSON file, rewritten atomically
// (temporary file in the same folder, flushed to disk, renamed over the old
// one) on every change, so a crash leaves either the old or the new values.
// A file that cannot be read or parsed is renamed aside with a timestamp and
// the store starts from defaults; it is never overwritten.
//
// StoredSettings is the process-wide facade game code calls. Until Open() is
// called it holds its values in memory only.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace host {

class SettingsStore {
 public:
  // In memory only: nothing is read or written.
  SettingsStore();
  // Loads the file at path (a missing file is an empty store); every change
  // is written back to it.
  explicit SettingsStore(std::filesystem::path file);

  int GetInt(std::string_view key, int defaultValue = 0) const;
  // Keys that are empty or not valid UTF-8 are refused with a warning.
  void SetInt(std::string_view key, int value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  // Writes the current values now. False (with a warning) when the file could
  // not be written; the values stay in memory and the next change retries.
  bool Save();

  const std::filesystem::path& file() const { return file_; }
  bool persistent() const { return !file_.empty(); }
  // Where an unreadable file was moved at load (empty if none was).
  const std::filesystem::path& setAsidePath() const { return setAside_; }
  // False after a failed write, until a later write succeeds.
  bool lastSaveSucceeded() const { return lastSaveOk_; }
  const std::map<std::string, int, std::less<>>& values() const { return values_; }

  // The settings file of an application: $XDG_DATA_HOME/<id>/settings.json,
  // or ~/.local/share/<id>/settings.json. An id unsafe as a folder name is
  // replaced by "solvane". Empty when no home folder is known.
  static std::filesystem::path DefaultPath(std::string_view applicationId);

  // Largest file read; anything bigger is treated as damaged.
  static constexpr std::size_t MaxFileBytes = 8u << 20;

  // Crash-safety seam for tests: called once a write's temporary file is
  // complete and flushed, just before it is renamed over the settings file.
  // Returning false stops the write at that point as a crash would: the
  // temporary stays behind and the settings file is not touched. Empty by
  // default; pass nullptr to remove.
  using BeforeReplaceHook = std::function<bool(const std::filesystem::path& temporary)>;
  static void SetBeforeReplaceHook(BeforeReplaceHook hook);

 private:
  void Load();
  void SetAside(const std::string& reason);
  void Persist();

  std::filesystem::path file_;
  std::filesystem::path setAside_;
  std::map<std::string, int, std::less<>> values_;
  bool lastSaveOk_ = true;
  // Set when a damaged file could not be moved aside: it must not be replaced.
  bool writeBlocked_ = false;
};

class StoredSettings {
 public:
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static bool Save();

  // Binds the facade to the settings file of an application (see
  // SettingsStore::DefaultPath), to a given file, or to memory only (tests).
  static void OpenForApplication(std::string_view applicationId);
  static void Open(std::filesystem::path file);
  static void OpenInMemory();
  static SettingsStore& store();
};

}  // namespace host
