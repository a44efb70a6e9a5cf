#include "host/headless/HeadlessBackend.h"

#include "host/app/Application.h"
#include "host/audio/AudioMixer.h"
#include "host/input/Input.h"
#include "host/ui/Gui.h"

namespace host {

void HeadlessBackend::BeginFrame(Application& app) { Input::Update(app.time().unscaledDeltaTime); }

void HeadlessBackend::BeginGui(Application&) { Gui::BeginPass(); }

void HeadlessBackend::EndFrame(Application& app) {
  Input::EndFrame();
  // Without a sound device, voices still play out in real time.
  AudioMixer::Instance().Advance(app.time().unscaledDeltaTime);
}

}  // namespace host
