#include "host/app/HostTypes.h"
#include "host/audio/AudioSource.h"
#include "host/render/Camera.h"
#include "host/render/Light.h"
#include "host/render/LineDisplay.h"
#include "host/scene/ComponentType.h"
#include "host/ui/Button.h"
#include "host/ui/Canvas.h"
#include "host/ui/Image.h"
#include "host/ui/Slider.h"
#include "host/ui/Text.h"
#include "host/ui/UiRect.h"

namespace host {

// The interface widgets, and with them the other components of the
// presentation side: cameras, lights, line displays and audio sources.
void RegisterUiTypes() {
  TypeRegistry& r = TypeRegistry::Instance();
  r.Add<Camera>();
  r.Add<Light>();
  r.Add<LineDisplay>();
  r.Add<AudioSource>();
  r.Add<Canvas>();
  r.Add<UiRect>();
  r.Add<Text>();
  r.Add<Image>();
  r.Add<Panel>();
  r.Add<Button>();
  r.Add<Slider>();
}

}  // namespace host
