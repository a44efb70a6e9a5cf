#pragma once
// Sound data: interleaved float samples in [-1, 1], one or two channels.
// Clips come from WAV files under the assets folder (PCM 8, 16, 24 or 32 bit,
// or 32/64-bit float); files are untrusted and checked before use.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace host {

class AudioClip {
 public:
  // Longest clip accepted, in frames per channel (ten minutes at 48 kHz).
  static constexpr std::int64_t MaxFrames = 48000LL * 600;

  std::string name;

  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  std::int64_t frames() const { return std::int64_t(data_.size()) / channels_; }
  float length() const { return float(double(frames()) / frequency_); }
  const std::vector<float>& data() const { return data_; }
  // Sample of one channel at a frame; out of range gives 0.
  float Sample(std::int64_t frame, int channel) const;

  // A clip from samples (interleaved). Null, with error set, for 0 or more
  // than 2 channels, a frequency outside 1000..384000 Hz, a sample count that
  // is not a whole number of frames, or non-finite samples.
  static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> interleaved, int channels,
                                           int frequency, std::string* error = nullptr);
  // Decodes a WAV file held in memory; null with error set when it is not
  // one this host plays.
  static std::shared_ptr<AudioClip> FromWav(std::span<const std::uint8_t> bytes, std::string name,
                                            std::string* error = nullptr);
  static std::shared_ptr<AudioClip> LoadWavFile(const std::string& path, std::string* error = nullptr);
  // A clip by its path relative to the assets folder ("audio/click.wav"),
  // cached; paths that leave the assets folder are refused. Failures are
  // logged once per path and give null.
  static std::shared_ptr<AudioClip> LoadAsset(const std::string& relativePath);
  static void ClearCache();

 private:
  int channels_ = 1;
  int frequency_ = 44100;
  std::vector<float> data_;
};

}  // namespace host
