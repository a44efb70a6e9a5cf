#pragma once
// Small pieces of the menu scene: the garage turntable and the volume
// controls the settings sliders drive.
#include <string>
#include <vector>

#include "host/audio/AudioSource.h"
#include "host/math/Vec3.h"
#include "host/scene/Component.h"

namespace game {

// Turns its object about the vertical axis.
class Turntable : public host::Component {
  HOST_COMPONENT(Turntable)
 public:
  // Settings.
  float degreesPerSecond = 18.0f;
  void OnFrame() override;
};

// The settings sliders' targets: the music source and the effect sources.
class VolumeControl : public host::Component {
  HOST_COMPONENT(VolumeControl)
 public:
  // Settings.
  host::Ref<host::AudioSource> music;
  std::vector<host::Ref<host::AudioSource>> effects;

  void SetMusicVolume(const std::string& value);    // 0 ... 1, as a slider hands it over
  void SetEffectsVolume(const std::string& value);
};

}  // namespace game

namespace host {
class Text;
}

namespace game {

// Shows the name of the car on show (MainMenuScript::CarNum).
class CarNameLabel : public host::Component {
  HOST_COMPONENT(CarNameLabel)
 public:
  host::Ref<host::Text> label;
  void OnFrame() override;
};

// Makes a button answer the pointer in size as well as in tint: it grows a
// little while hovered and sinks while pressed, easing between the two.
class ButtonFeel : public host::Component {
  HOST_COMPONENT(ButtonFeel)
 public:
  // Settings.
  float hoverScale = 1.05f;
  float pressScale = 0.95f;
  float speed = 18.0f;  // how fast the size follows, per second

  void OnCreate() override;
  void OnFrame() override;

 private:
  host::Vec2 baseSize_;
  float scale_ = 1.0f;
};

// Keeps the whole reference layout of a canvas on screen at any window
// shape: narrower than the reference it scales by width, wider by height.
class CanvasFit : public host::Component {
  HOST_COMPONENT(CanvasFit)
 public:
  void OnFrame() override;
};

// A further display of the coin balance (the track selection's).
class CoinMirror : public host::Component {
  HOST_COMPONENT(CoinMirror)
 public:
  host::Ref<host::Text> label;
  void OnFrame() override;
};

}  // namespace game
