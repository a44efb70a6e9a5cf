// Scene files: reading (refused with a printable reason, or read so that
// writing it back reads again), then activating and stepping what was read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "engine/EngineTypes.h"
#include "host/app/HostTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneFile.h"
#include "host/services/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static host::HeadlessHost* sim = [] {
    host::Log::SetEchoToStderr(false);
    host::RegisterHostTypes();
    SV::RegisterEngineTypes();
    return new host::HeadlessHost();
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto dormant = host::ReadSceneJson(text, "fuzz.scene.json", "fuzz", 0, error);
  if (!dormant) {
    fuzz::CheckMessage(error);
    return 0;
  }
  std::string problem;
  const std::string written = host::WriteSceneJson(*dormant, problem);
  dormant.reset();
  if (problem.empty() && !host::ReadSceneJson(written, "written.scene.json", "again", 0, error))
    fuzz::Fail("a scene read and written back is refused", error + "\n" + written);

  if (!sim->LoadJson(text, &error)) fuzz::Fail("a scene that reads is refused on load", error);
  sim->Step(3);
  return 0;
}
