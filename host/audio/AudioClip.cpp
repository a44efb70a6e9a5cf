/*
 * Builds clips of interleaved float samples from WAV bytes or from ready-made samples, and caches
 * the ones loaded as assets. LoadAsset looks in the cache, checks the path and calls LoadWavFile,
 * which reads the bytes for FromWav. FromWav walks the chunks, has ReadFormat validate the header,
 * then runs Decode on each sample. Failure comes back as a null clip with the reason in the
 * optional error string, and LoadAsset is the step that logs it.
 */
#include "host/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "host/app/Application.h"
#include "host/services/Log.h"
#include "host/services/TextFile.h"

namespace host {
namespace {

// Assembles little-endian bytes whatever the machine's own order: 44 AC 00 00 gives 44100. The top
// byte is widened to unsigned first so that its high bit is not shifted into an int's sign.
std::uint32_t U32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// Returns false so that bool functions can return it directly. Functions returning a clip follow
// it with a comma and nullptr.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

struct Format {
  int tag = 0;  // 1 PCM, 3 float
  int channels = 0;
  int frequency = 0;
  int bits = 0;
  int blockAlign = 0;
};

// The caller must already have checked that size bytes are present at p. On failure f may be
// partly filled.
bool ReadFormat(const std::uint8_t* p, std::uint32_t size, Format& f, std::string* error) {
  if (size < 16) return Fail(error, "format chunk too short");
  f.tag = U16(p);
  f.channels = U16(p + 2);
  // A rate too large for int turns negative here and is then refused by the range check.
  f.frequency = int(U32(p + 4));
  f.blockAlign = U16(p + 12);
  f.bits = U16(p + 14);
  if (f.tag == 0xFFFE) {  // extensible: the real tag opens the sub-format
    if (size < 40) return Fail(error, "extensible format chunk too short");
    f.tag = U16(p + 24);
  }
  if (f.tag != 1 && f.tag != 3) return Fail(error, "only PCM and float samples are supported (format " + std::to_string(f.tag) + ")");
  if (f.channels < 1 || f.channels > 2) return Fail(error, std::to_string(f.channels) + " channels (1 or 2 supported)");
  if (f.frequency < 1000 || f.frequency > 384000) return Fail(error, "sample rate " + std::to_string(f.frequency) + " Hz out of range");
  bool pcmOk = f.tag == 1 && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
  bool floatOk = f.tag == 3 && (f.bits == 32 || f.bits == 64);
  if (!pcmOk && !floatOk) return Fail(error, std::to_string(f.bits) + "-bit samples are not supported");
  // 16-bit stereo must give 2 * 16 / 8 = 4. FromWav relies on this match: it divides by blockAlign
  // but steps through the data by bits / 8.
  if (f.blockAlign != f.channels * f.bits / 8) return Fail(error, "block size does not match channels and sample size");
  return true;
}

// Reads bits / 8 bytes at p and expects a format that ReadFormat accepted. Integer samples are
// scaled to -1..1, while float samples are returned as stored, so the caller has to limit them.
float Decode(const std::uint8_t* p, const Format& f) {
  if (f.tag == 3) {
    if (f.bits == 32) {
      float v;
      std::uint32_t u = U32(p);
      std::memcpy(&v, &u, 4);
      return v;
    }
    std::uint64_t u = U32(p) | (std::uint64_t(U32(p + 4)) << 32);
    double v;
    std::memcpy(&v, &u, 8);
    return float(v);
  }
  switch (f.bits) {
    // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives 127 / 128.
    case 8: return (float(p[0]) - 128.0f) / 128.0f;
    case 16: return float(std::int16_t(U16(p))) / 32768.0f;
    case 24: {
      // The three bytes go into the top of the word so that the shift back down extends the sign:
      // 00 00 80 becomes -8388608, which scales to -1.
      std::int32_t v = std::int32_t((p[0] << 8) | (p[1] << 16) | (std::uint32_t(p[2]) << 24)) >> 8;
      return float(v) / 8388608.0f;
    }
    default: return float(double(std::int32_t(U32(p))) / 2147483648.0);
  }
}

// A null entry is meaningful: it records a path that already failed to load.
std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& Cache() {
  static std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> cache;
  return cache;
}

}  // namespace

float AudioClip::Sample(std::int64_t frame, int channel) const {
  if (frame < 0 || frame >= frames() || channel < 0 || channel >= channels_) return 0.0f;
  // Frames are stored one after another with their channels side by side: frame 2, channel 1 of a
  // stereo clip is element 5.
  return data_[std::size_t(frame * channels_ + channel)];
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> interleaved, int channels,
                                             int frequency, std::string* error) {
  if (channels < 1 || channels > 2) return Fail(error, "a clip has 1 or 2 channels"), nullptr;
  if (frequency < 1000 || frequency > 384000) return Fail(error, "sample rate out of range"), nullptr;
  // Must come after the channel check, which rules out a zero divisor. An empty sample list passes
  // and gives a clip of no frames.
  if (interleaved.size() % std::size_t(channels) != 0) return Fail(error, "samples are not whole frames"), nullptr;
  if (std::int64_t(interleaved.size() / std::size_t(channels)) > MaxFrames) return Fail(error, "clip too long"), nullptr;
  // Unlike FromWav, which turns such samples into silence, this refuses them. Finite values beyond
  // -1..1 are kept as they are.
  for (float s : interleaved)
    if (!std::isfinite(s)) return Fail(error, "samples must be finite"), nullptr;
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->channels_ = channels;
  clip->frequency_ = frequency;
  clip->data_ = std::move(interleaved);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::span<const std::uint8_t> b, std::string name, std::string* error) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return Fail(error, "not a RIFF WAVE file"), nullptr;
  Format fmt;
  bool haveFormat = false;
  const std::uint8_t* data = nullptr;
  std::uint32_t dataSize = 0;
  std::size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const std::uint8_t* chunk = b.data() + pos;
    std::uint32_t size = U32(chunk + 4);
    std::size_t bodyStart = pos + 8;
    std::size_t avail = b.size() - bodyStart;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size > avail) return Fail(error, "format chunk runs past the end of the file"), nullptr;
      if (!ReadFormat(chunk + 8, size, fmt, error)) return nullptr;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Some writers leave the size unset or too large when streaming; take
      // what the file holds.
      data = chunk + 8;
      dataSize = std::uint32_t(std::min<std::size_t>(size, avail));
      // If the data chunk comes before the format chunk, its position is remembered and the walk
      // goes on to find the format.
      if (haveFormat) break;
    }
    // No further chunk can follow one that reaches past the end of the bytes.
    if (size > avail) break;
    pos = bodyStart + size + (size & 1u);  // chunks are padded to even sizes
  }
  if (!haveFormat) return Fail(error, "no format chunk"), nullptr;
  if (!data) return Fail(error, "no data chunk"), nullptr;
  // Whole division drops an incomplete last frame: 10 bytes at 4 per frame give 2 frames.
  std::int64_t frames = dataSize / std::uint32_t(fmt.blockAlign);
  if (frames > MaxFrames) return Fail(error, "clip too long"), nullptr;
  std::vector<float> samples(std::size_t(frames * fmt.channels));
  int bytes = fmt.bits / 8;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Samples are packed without gaps, so in 16-bit stereo sample 3 starts at byte 6, the second
    // channel of frame 1.
    float v = Decode(data + i * std::size_t(bytes), fmt);
    samples[i] = std::isfinite(v) ? std::fmax(-1.0f, std::fmin(1.0f, v)) : 0.0f;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->channels_ = fmt.channels;
  clip->frequency_ = fmt.frequency;
  clip->data_ = std::move(samples);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadWavFile(const std::string& path, std::string* error) {
  // 8 bytes per sample frame at most, plus headers. Only a regular file (a FIFO would block).
  std::string read;
  // The largest frame ReadFormat accepts is two 64-bit floats, 16 bytes. The extra 4096 leaves
  // room for headers and small chunks.
  TextFileResult r = ReadFileBytes(path, std::size_t(MaxFrames) * 16 + 4096, read);
  if (r.status == TextFileStatus::Missing) return Fail(error, "cannot open " + path), nullptr;
  if (r.status == TextFileStatus::TooLarge) return Fail(error, path + ": file too large"), nullptr;
  if (!r) return Fail(error, "cannot read " + path + ": " + r.problem), nullptr;
  std::vector<std::uint8_t> bytes(read.begin(), read.end());
  std::string why;
  // The clip is named after the file without folder or extension: "sfx/hit.wav" becomes "hit".
  auto clip = FromWav(bytes, std::filesystem::path(path).stem().string(), &why);
  if (!clip) Fail(error, path + ": " + why);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadAsset(const std::string& relativePath) {
  auto& cache = Cache();
  // The key is the path text as given, without the assets folder, so a cached result is returned
  // even if the current application has changed since.
  if (auto it = cache.find(relativePath); it != cache.end()) return it->second;
  std::filesystem::path rel(relativePath);
  bool escapes = rel.empty() || rel.is_absolute() || rel.has_root_name();
  // Any ".." part is refused, even in a path such as "a/../b.wav" that would stay inside the
  // folder.
  for (const auto& part : rel) escapes = escapes || part == "..";
  std::shared_ptr<AudioClip> clip;
  if (escapes) {
    Log::Error("audio clip \"" + relativePath + "\": must be a path inside the assets folder");
  } else {
    std::string root = Application::HasCurrent() ? Application::Current().options().assetsDir : SOLVANE_ASSETS_DIR;
    std::string error;
    clip = LoadWavFile((std::filesystem::path(root) / rel).string(), &error);
    if (!clip) Log::Error("audio clip \"" + relativePath + "\": " + error);
  }
  cache.emplace(relativePath, clip);  // failures too, so they are reported once
  return clip;
}

// Clips still held elsewhere stay alive through their shared pointers. Remembered failures are
// forgotten too, so the next LoadAsset tries those files again.
void AudioClip::ClearCache() { Cache().clear(); }

}  // namespace host
