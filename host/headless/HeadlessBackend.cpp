#include "host/headless/HeadlessBackend.h"

#include "host/app/Application.h"

namespace host {

// TODO(window): call Input::BeginFrame() here once host/input/Input.h exists,
// and AudioMixer::Instance().Advance(frame time) in EndFrame.
void HeadlessBackend::BeginFrame(Application&) {}

void HeadlessBackend::EndFrame(Application&) {}

}  // namespace host
