#pragma once
// The game's sounds, synthesised at start-up instead of read from files:
// "Click" (a short bright tick), "Vroom" (an engine revving up and settling)
// and "Music" (a calm loop for the menu). A GameSound on an object gives its
// audio source the named clip.
#include <memory>
#include <string>
#include <string_view>

#include "host/audio/AudioClip.h"
#include "host/scene/Component.h"

namespace game {

// The clip of a name, made once; null for an unknown name.
std::shared_ptr<host::AudioClip> SynthClip(std::string_view name);

class GameSound : public host::Component {
  HOST_COMPONENT(GameSound)
 public:
  // Settings.
  std::string sound;  // "Click", "Vroom" or "Music"
  void OnCreate() override;
};

}  // namespace game
