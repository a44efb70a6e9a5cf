/*
 * Holds the playback state of one source and leaves the moving of voices to the mixer. Play and
 * PlayOneShot only fill in voices; the mixer advances them while the source is registered, from
 * OnEnable to OnDisable, and drops those that have ended.
 */
#include "host/audio/AudioSource.h"

#include <cmath>

#include "host/audio/AudioMixer.h"
#include "host/math/Mathf.h"
#include "host/scene/ComponentType.h"

namespace host {

HOST_DEFINE_COMPONENT(AudioSource, "host.AudioSource") {
  t.Field("clip", &AudioSource::clipPath);
  t.Field("volume", &AudioSource::volume);
  t.Field("pitch", &AudioSource::pitch);
  t.Field("loop", &AudioSource::loop);
  t.Field("playOnAwake", &AudioSource::playOnAwake);
  t.Field("mute", &AudioSource::mute);
  t.Method("Play", &AudioSource::Play);
  t.Method("Stop", &AudioSource::Stop);
}

// A clip already set in code wins over clipPath.
void AudioSource::OnCreate() {
  if (!clip && !clipPath.empty()) clip = AudioClip::LoadAsset(clipPath);
}

void AudioSource::OnEnable() {
  AudioMixer::Instance().Add(this);
  // Set on the first enable only, so enabling again does not restart the sound.
  if (!awoken_) {
    awoken_ = true;
    if (playOnAwake) Play();
  }
}

void AudioSource::OnDisable() {
  Stop();
  AudioMixer::Instance().Remove(this);
}

void AudioSource::OnDestroy() {
  Stop();
  AudioMixer::Instance().Remove(this);
}

void AudioSource::Play() {
  // Without a playable clip, a main voice still running is ended too.
  if (!clip || clip->frames() == 0) {
    mainPlaying = false;
    return;
  }
  mainVoice = Voice{clip, 0.0, 1.0f, loop};
  mainPlaying = true;
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
  if (!oneShot) oneShot = clip;
  if (!oneShot || oneShot->frames() == 0 || !std::isfinite(volumeScale)) return;
  oneShots.push_back(Voice{std::move(oneShot), 0.0, Mathf::Clamp(volumeScale, 0.0f, 10.0f), false});
}

void AudioSource::Stop() {
  mainPlaying = false;
  mainVoice = {};
  oneShots.clear();
}

bool AudioSource::isPlaying() const { return mainPlaying || !oneShots.empty(); }

float AudioSource::time() const {
  // Position counts clip frames, so 22050 at 44100 Hz gives 0.5 s whatever the pitch.
  return mainPlaying && mainVoice.clip ? float(mainVoice.position / mainVoice.clip->frequency()) : 0.0f;
}

}  // namespace host
