#include "host/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "host/audio/AudioSource.h"
#include "host/math/Mathf.h"

namespace host {
namespace {

// Mixes one voice (out may be null: advance only, by any number of frames in
// one step) at a playback rate. False once it has ended.
bool MixVoice(AudioSource::Voice& v, float gain, float pitch, float* out, double frames, int rate) {
  const AudioClip& c = *v.clip;
  const double step = double(c.frequency()) / rate * pitch;
  const double length = double(c.frames());
  if (!out) {
    v.position += step * frames;
    if (v.position < length) return true;
    if (!v.loop) return false;
    v.position = std::fmod(v.position, length);
    return true;
  }
  const int count = int(frames);
  for (int i = 0; i < count; ++i) {
    if (v.position >= length) {
      if (!v.loop) return false;
      v.position = std::fmod(v.position, length);
    }
    auto f0 = std::int64_t(v.position);
    float t = float(v.position - double(f0));
    std::int64_t f1 = f0 + 1 < c.frames() ? f0 + 1 : (v.loop ? 0 : f0);
    float l = c.Sample(f0, 0) * (1.0f - t) + c.Sample(f1, 0) * t;
    float r = l;
    if (c.channels() == 2) r = c.Sample(f0, 1) * (1.0f - t) + c.Sample(f1, 1) * t;
    out[2 * i] += l * gain;
    out[2 * i + 1] += r * gain;
    v.position += step;
  }
  return v.position < length || v.loop;
}

}  // namespace

AudioMixer& AudioMixer::Instance() {
  static AudioMixer mixer;
  return mixer;
}

void AudioMixer::Add(AudioSource* s) {
  if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void AudioMixer::Remove(AudioSource* s) { sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end()); }

void AudioMixer::Run(float* out, double frames, int rate) {
  if (!(frames > 0.0) || rate <= 0) return;
  float master = std::isfinite(masterVolume) ? Mathf::Clamp01(masterVolume) : 0.0f;
  for (AudioSource* s : sources_) {
    float pitch = std::isfinite(s->pitch) ? Mathf::Clamp(s->pitch, 0.05f, 8.0f) : 1.0f;
    float base = s->mute ? 0.0f : master * (std::isfinite(s->volume) ? Mathf::Clamp01(s->volume) : 0.0f);
    if (s->mainPlaying) {
      s->mainVoice.loop = s->loop;  // loop may be switched while playing
      if (!MixVoice(s->mainVoice, base, pitch, out, frames, rate)) {
        s->mainPlaying = false;
        s->mainVoice = {};
      }
    }
    auto& shots = s->oneShots;
    shots.erase(std::remove_if(shots.begin(), shots.end(),
                               [&](AudioSource::Voice& v) { return !MixVoice(v, base * v.gain, pitch, out, frames, rate); }),
                shots.end());
  }
  if (out)
    for (int i = 0; i < 2 * int(frames); ++i) out[i] = Mathf::Clamp(out[i], -1.0f, 1.0f);
}

void AudioMixer::Mix(float* out, int frames, int sampleRate) { Run(out, double(frames), sampleRate); }

void AudioMixer::Advance(double seconds) {
  if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
  // Advance at a nominal rate in whole frames; the fraction is carried over.
  // The count stays a double: any frame time, however long, is one step per
  // voice and never converts out of an integer's range.
  // Beyond a few million years the phase of a looping voice means nothing;
  // the cap keeps the frame count finite.
  constexpr int rate = 48000;
  seconds = std::min(seconds, 1e15);
  double total = seconds * rate + carry_;
  double frames = std::floor(total);
  carry_ = total - frames;
  if (frames > 0.0) Run(nullptr, frames, rate);
}

}  // namespace host
