#pragma once
// Sums the voices of every enabled audio source into an output buffer, or,
// without an output device, just moves them on in time. Runs on the main
// thread: the windowed backend mixes a little ahead each frame and queues the
// result with the audio device, so no state is shared with an audio thread.
#include <vector>

namespace host {

class AudioSource;

class AudioMixer {
 public:
  static AudioMixer& Instance();

  float masterVolume = 1.0f;

  // Adds frames * 2 interleaved stereo samples at the given rate to out
  // (which the caller clears) and advances every voice; the sum is clamped
  // to [-1, 1].
  void Mix(float* out, int frames, int sampleRate);
  // Advances every voice by this many seconds without output (headless host).
  void Advance(double seconds);

  void Add(AudioSource* source);
  void Remove(AudioSource* source);
  const std::vector<AudioSource*>& sources() const { return sources_; }

 private:
  void Run(float* out, double frames, int sampleRate);
  std::vector<AudioSource*> sources_;
  double carry_ = 0.0;  // frames not yet advanced (headless)
};

}  // namespace host
