#pragma once
// Plays clips on an object: one main voice (Play, Stop, loop) and any number
// of one-shot voices on top (PlayOneShot). The mixer sums every playing voice
// of every source. On the headless host nothing is heard but voices advance
// with frame time, so isPlaying() turns false when a clip has run out.
#include <memory>
#include <string>
#include <vector>

#include "host/audio/AudioClip.h"
#include "host/scene/Component.h"

namespace host {

class AudioSource : public Component {
  HOST_COMPONENT(AudioSource)
 public:
  // Settings.
  std::string clipPath;        // scene field "clip": a WAV file relative to the assets folder
  float volume = 1.0f;         // 0..1
  float pitch = 1.0f;          // playback rate of every voice, 0.05..8 (engine notes follow the revs)
  bool loop = false;
  bool playOnAwake = false;    // Play() when first enabled
  bool mute = false;           // voices run on, silently

  // The clip of the main voice (loaded from clipPath on creation, or set in code).
  std::shared_ptr<AudioClip> clip;

  // Starts the main voice from the beginning of clip (nothing without a clip).
  void Play();
  // Plays a clip once over whatever plays; the source's own clip when null.
  void PlayOneShot(std::shared_ptr<AudioClip> oneShot = nullptr, float volumeScale = 1.0f);
  // Stops every voice of this source.
  void Stop();
  bool isPlaying() const;
  // Position of the main voice in seconds.
  float time() const;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Mixer side.
  struct Voice {
    std::shared_ptr<AudioClip> clip;
    double position = 0.0;  // in clip frames
    float gain = 1.0f;
    bool loop = false;
  };
  bool mainPlaying = false;
  Voice mainVoice;
  std::vector<Voice> oneShots;

 private:
  bool awoken_ = false;
};

}  // namespace host
