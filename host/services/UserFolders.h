#pragma once
// Where a program keeps its files in the user's home, by the XDG base
// directory rules: data (stored settings) under $XDG_DATA_HOME or
// ~/.local/share, state (logs) under $XDG_STATE_HOME or ~/.local/state, each
// in a folder named after the application id.
#include <filesystem>
#include <string_view>

namespace host {

enum class UserFolderKind { Data, State };

struct UserFolders {
  // An id made only of letters, digits, '.', '_' and '-' (not "." or ".."), at most 128 long.
  static bool SafeFolderName(std::string_view id);
  // The application's folder of that kind; an unsafe id becomes "solvane".
  // Relative XDG variables are ignored. Empty when no home folder is known.
  static std::filesystem::path For(UserFolderKind kind, std::string_view applicationId);
};

}  // namespace host
