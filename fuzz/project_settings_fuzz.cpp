// Project settings: accepted, or refused with printable reasons.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "host/app/ProjectSettings.h"

// Takes one input through Parse and aborts on a broken promise: the result must be true exactly
// when errors is empty, each refusal message must be printable, and scene names of an accepted
// file must be non-empty and hold no slash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  host::ProjectSettings settings;
  std::vector<std::string> errors;
  bool ok = host::ProjectSettings::Parse(text, "fuzz.json", settings, errors);
  if (ok != errors.empty()) fuzz::Fail("success and errors disagree", errors.empty() ? "" : errors.front());
  for (const std::string& e : errors) fuzz::CheckMessage(e);
  if (ok)
    for (const std::string& scene : settings.scenes())
      if (scene.empty() || scene.find('/') != std::string::npos) fuzz::Fail("a scene name with a path", scene);
  return 0;
}
