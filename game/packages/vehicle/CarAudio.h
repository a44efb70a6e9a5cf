#pragma once
// Engine note and tyre squeal of a car ("vehicle.CarAudio"), on the car's
// root. It makes two looping sources on child objects: the engine, whose
// pitch follows the engine speed and whose loudness follows the throttle,
// and the squeal, which grows with the hardest sliding wheel. Both sounds
// are synthesised when first needed (no recordings are shipped).
#include <memory>

#include "host/scene/Component.h"

namespace host {
class AudioClip;
class AudioSource;
}  // namespace host

namespace vehicle {

class CarAudio : public host::Component {
  HOST_COMPONENT(CarAudio)

 public:
  // --- settings
  float referenceRpm = 1800.0f;  // engine speed at which the engine clip plays at pitch 1
  float engineVolume = 0.55f;
  float squealVolume = 0.5f;

  // --- run-time state
  float enginePitch = 1.0f;
  float squealLevel = 0.0f;  // 0..1

  host::AudioSource* engineSource() const { return engine_.get(); }
  host::AudioSource* squealSource() const { return squeal_.get(); }

  // The synthesised loops, made once per process.
  static std::shared_ptr<host::AudioClip> EngineClip();
  static std::shared_ptr<host::AudioClip> SquealClip();

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;

 private:
  host::Ref<host::AudioSource> engine_;
  host::Ref<host::AudioSource> squeal_;
};

}  // namespace vehicle
