// The promotion feed parser on any text: it must end, read nothing out of
// range, and leave per-slot answers that can be asked for every slot.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "game/API_Manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  game::API_Manager manager;
  manager.ParseFeed(std::string(reinterpret_cast<const char*>(data), size));
  if (manager.api.size() != manager._pkgName.size() || manager.api.size() != manager._gif.size()) {
    fuzz::Fail("feed", "per-record lists out of step with the records");
  }
  manager.AssignSlots();
  for (int k = -1; k <= 6; ++k) {
    const std::string package = manager.SlotPackage(k);
    const std::string gif = manager.SlotGif(k);
    if (gif.find('\\') != std::string::npos) fuzz::Fail("feed", "a picture address kept a backslash");
    (void)package;
  }
  return 0;
}
