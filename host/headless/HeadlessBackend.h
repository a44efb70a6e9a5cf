#pragma once
// The backend without a window: no drawing, no events. Tests, servers and the
// headless simulator run on it.
#include "host/app/Backend.h"

namespace host {

class HeadlessBackend final : public Backend {
 public:
  void BeginFrame(Application& app) override;
  void Render(Application&) override {}
  void BeginGui(Application& app) override;
  void EndGui(Application&) override {}
  void EndFrame(Application& app) override;
};

}  // namespace host
