// The stored settings file: whatever is found at the settings path loads
// without a crash, keeps only storable entries, and what it kept is written
// and read back unchanged.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzCheck.h"
#include "host/services/Log.h"
#include "host/services/StoredSettings.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path dir = [] {
    host::Log::SetEchoToStderr(false);
    std::string tmpl = (fs::temp_directory_path() / "solvane-fuzz-settings-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) fuzz::Fail("no temporary folder", tmpl);
    return fs::path(tmpl);
  }();
  const fs::path file = dir / "settings.json";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  {
    host::SettingsStore store(file);
    for (const auto& [key, value] : store.values())
      if (key.empty()) fuzz::Fail("an empty key was kept", "");
    if (!store.values().empty() && store.Save()) {
      host::SettingsStore again(file);
      if (again.values() != store.values()) fuzz::Fail("saved values read back differently", "");
    }
  }
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
  return 0;
}
