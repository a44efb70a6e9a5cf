#pragma once
// Opens app-store details pages: <store address>/store/apps/details?id=<package>.
// The store address and this app's own package identifier are settings (the
// "game" section of assets/project.json). A package identifier must match the
// store's pattern (letters, digits and underscores in two or more dot-separated
// parts, each starting with a letter); anything else is refused with a warning
// and nothing opens. The identifier is percent-encoded into the query all the
// same. Pages open with the desktop's URL opener, started without a shell; in a
// headless run nothing opens and "open:URL" is recorded instead.
#include <optional>
#include <string>
#include <string_view>

namespace game {

struct StoreSettings {
  std::string storeAddress = "https://play.google.com";
  std::string packageId = "com.solvane.driftgarage";
};

class StorePage {
 public:
  static const StoreSettings& settings();
  // Refused (false, with a warning) when the address is not an http(s) address
  // without query, fragment, spaces or quotes; a trailing "/" is dropped.
  static bool Configure(StoreSettings settings);
  // Reads the "game" section ("storeAddress", "packageId") of a project file;
  // a missing file or section keeps the defaults, bad values are warned about.
  static void ConfigureFromProject(const std::string& projectFile);

  static bool IsValidPackageId(std::string_view id);
  // Every byte outside A-Z a-z 0-9 - . _ ~ as %XX (upper-case hex).
  static std::string PercentEncode(std::string_view text);
  // The details page of a package; empty (with a warning) for an identifier
  // outside the pattern.
  static std::optional<std::string> DetailsUrl(std::string_view packageId);

  // Opens the details page of a package (or of this app). False when refused
  // or when the opener could not be started.
  static bool Open(std::string_view packageId);
  static bool OpenOwnPage() { return Open(settings().packageId); }
};

// Starts the desktop's URL opener (xdg-open) on an http(s) address, as a
// program with its own argument list (no shell), without waiting for it.
bool OpenWithDesktop(const std::string& url);

}  // namespace game
