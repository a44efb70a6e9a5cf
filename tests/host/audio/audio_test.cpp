// Audio: WAV files of every supported sample format decode to the same
// samples, broken files are refused with a reason, sources keep their playing
// state as time passes, and the mixer sums, resamples and clamps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/audio/AudioClip.h"
#include "host/audio/AudioMixer.h"
#include "host/audio/AudioSource.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"

namespace host::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// WAV numbers are stored low byte first. Bits above the lowest 16 are dropped.
void Put16(Bytes& b, unsigned v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}
// Copies exactly four characters without a terminator, so the text must have at least four.
void PutTag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

// A WAV file with the given format; samples in [-1, 1], interleaved.
Bytes Wav(int tag, int channels, int rate, int bits, const std::vector<double>& samples) {
  // The samples are encoded before the header is written because the header needs their size in
  // bytes.
  Bytes data;
  for (double s : samples) {
    // Format tag 3 means floating-point samples and tag 1 means integer PCM. The bit pattern is
    // copied with memcpy, as reading a float through an integer pointer is undefined.
    if (tag == 3 && bits == 32) {
      float f = float(s);
      std::uint32_t u;
      std::memcpy(&u, &f, 4);
      Put32(data, u);
    } else if (tag == 3) {
      std::uint64_t u;
      std::memcpy(&u, &s, 8);
      Put32(data, std::uint32_t(u));
      Put32(data, std::uint32_t(u >> 32));
    } else if (bits == 8) {
      // 8-bit WAV samples are unsigned with silence at 128, unlike the wider signed ones. 0.5
      // gives 191.5, rounded to 192, and -1 gives 1.
      data.push_back(std::uint8_t(std::lround(s * 127.0 + 128.0)));
    } else {
      long long full = 1LL << (bits - 1);
      // Scaling by one less than the full range keeps +1 representable: in 16 bits the factor is
      // 32767, so -1 becomes -32767.
      long long v = std::llround(s * double(full - 1));
      // Writes the low bytes of the two's complement value, lowest first. The cast to unsigned
      // makes the shift plain for negative values: -32767 in 16 bits is written as 01 80.
      for (int i = 0; i < bits / 8; ++i) data.push_back(std::uint8_t(std::uint64_t(v) >> (8 * i)));
    }
  }
  Bytes b;
  PutTag(b, "RIFF");
  Put32(b, std::uint32_t(36 + data.size()));
  PutTag(b, "WAVE");
  PutTag(b, "LIST");  // an unrelated chunk first, odd-sized, padded
  // The size says 3 although 4 bytes follow, because RIFF pads odd chunks to an even length
  // without counting the pad. A reader that skips only 3 bytes would miss the "fmt " tag.
  Put32(b, 3);
  b.insert(b.end(), {'a', 'b', 'c', 0});
  PutTag(b, "fmt ");
  // The plain PCM format body: the six fields below take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
  Put32(b, 16);
  Put16(b, unsigned(tag));
  Put16(b, unsigned(channels));
  Put32(b, std::uint32_t(rate));
  Put32(b, std::uint32_t(rate * channels * bits / 8));
  Put16(b, unsigned(channels * bits / 8));
  Put16(b, unsigned(bits));
  PutTag(b, "data");
  Put32(b, std::uint32_t(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(WavFiles, EverySampleFormatDecodesToTheSameSamples) {
  // Six values divide evenly into one or two channels, so the same list serves both. It includes
  // silence, both signs and the negative extreme.
  const std::vector<double> samples = {0.0, 0.5, -0.5, 0.25, -1.0, 0.999};
  struct Format {
    int tag, bits;
    double tolerance;
  };
  // The tolerance follows the precision of the format: one 8-bit step is about 0.008, so 0.01 is
  // allowed there, while wider formats must come much closer.
  const Format formats[] = {{1, 8, 0.01}, {1, 16, 1e-4}, {1, 24, 1e-6}, {1, 32, 1e-6}, {3, 32, 1e-7}, {3, 64, 1e-7}};
  for (const Format& f : formats) {
    for (int channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "format " << f.tag << ", " << f.bits << " bits, " << channels << " channels");
      std::string error;
      auto clip = AudioClip::FromWav(Wav(f.tag, channels, 22050, f.bits, samples), "t", &error);
      ASSERT_NE(clip, nullptr) << error;
      EXPECT_EQ(clip->channels(), channels);
      EXPECT_EQ(clip->frequency(), 22050);
      // Frames count samples per channel: the 6 values make 6 mono frames or 3 stereo ones.
      EXPECT_EQ(clip->frames(), std::int64_t(samples.size()) / channels);
      for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(clip->data()[i], samples[i], f.tolerance) << i;
    }
  }
}

TEST(WavFiles, BrokenFilesAreRefusedWithAReason) {
  const Bytes good = Wav(1, 1, 44100, 16, {0.1, 0.2, 0.3, 0.4});
  // Changes one byte of a copy, so a case differs from a readable file in a single place.
  auto patched = [&](std::size_t at, std::uint8_t v) {
    Bytes b = good;
    b[at] = v;
    return b;
  };
  const std::size_t fmt = 12 + 12;  // after RIFF header and the padded LIST chunk
  struct Case {
    const char* what;
    Bytes bytes;
    const char* says;
  };
  // Offset 24 is the "fmt " tag, followed by its 4-byte size. From there +8 is the format tag, +10
  // the channels, +12 the rate, +20 the block size and +22 the bits. The format body ends at +24,
  // where the "no data" case is cut. A change to the chunks written by Wav moves all of these.
  const Case cases[] = {
      {"empty", {}, "RIFF"},
      {"not RIFF", patched(0, 'X'), "RIFF"},
      {"not WAVE", patched(8, 'X'), "RIFF"},
      {"compressed", patched(fmt + 8, 2), "format"},
      {"no channels", patched(fmt + 10, 0), "channels"},
      {"three channels", patched(fmt + 10, 3), "channels"},
      {"odd sample size", patched(fmt + 22, 12), "bit"},
      {"block size lies", patched(fmt + 20, 7), "block"},
      {"rate of zero", [&] { Bytes b = good; std::memset(&b[fmt + 12], 0, 4); return b; }(), "rate"},
      {"cut inside the format", Bytes(good.begin(), good.begin() + std::ptrdiff_t(fmt + 12)), "format"},
      {"no data", Bytes(good.begin(), good.begin() + std::ptrdiff_t(fmt + 24)), "data"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(AudioClip::FromWav(c.bytes, "t", &error), nullptr) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
  // A data chunk that claims more than the file holds plays what is there.
  Bytes cut(good.begin(), good.end() - 2);
  // The four 16-bit samples take 8 bytes; losing 2 leaves 6, which is 3 mono frames. The error
  // argument is optional and left out here.
  auto clip = AudioClip::FromWav(cut, "t");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->frames(), 3);
}

TEST(WavFiles, AssetPathsStayInsideTheAssetsFolder) {
  std::vector<std::string> errors;
  ScopedLogSubscription sub([&](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Error) errors.push_back(m);
  });
  // Failures are remembered per path, so leftovers from another test would hide the reports
  // counted here.
  AudioClip::ClearCache();
  EXPECT_EQ(AudioClip::LoadAsset("../secret.wav"), nullptr);
  EXPECT_EQ(AudioClip::LoadAsset("/etc/passwd"), nullptr);
  EXPECT_EQ(AudioClip::LoadAsset("audio/none-such.wav"), nullptr);
  EXPECT_EQ(AudioClip::LoadAsset("audio/none-such.wav"), nullptr);
  // Four calls but three different paths: the repeated one is answered from memory without a
  // second report.
  EXPECT_EQ(errors.size(), 3u) << "each failing path is reported once";
  AudioClip::ClearCache();
}

// A constant level instead of a wave, so the mixer's output can be worked out as a plain sum at
// any position. The length is cut to whole frames before it is multiplied by the channels.
std::shared_ptr<AudioClip> Tone(float seconds, int rate = 48000, float level = 0.5f, int channels = 1) {
  std::vector<float> s(std::size_t(seconds * float(rate)) * std::size_t(channels), level);
  return AudioClip::Create("tone", s, channels, rate);
}

class AudioSourceTest : public ::testing::Test {
 protected:
  // The clip is handed over after the component exists, and a test starts it with Play itself. The
  // scene owns the source, so the pointer must not outlive the host.
  AudioSource* MakeSource(std::shared_ptr<AudioClip> clip) {
    auto* s = host.Spawn<AudioSource>("Speaker");
    s->clip = std::move(clip);
    return s;
  }
  HeadlessHost host;
};

TEST_F(AudioSourceTest, PlayingEndsWhenTheClipHasPlayedOut) {
  AudioSource* s = MakeSource(Tone(0.1f));
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  // 0.08 s of the 0.1 s clip have passed; the two frames below bring it to 0.12 s, past the end.
  host.StepFrames(4, 0.02);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.08f, 0.005f);
  host.StepFrames(2, 0.02);
  EXPECT_FALSE(s->isPlaying());

  s->loop = true;
  s->Play();
  // 0.4 s takes the clip round about four times.
  host.StepFrames(20, 0.02);
  EXPECT_TRUE(s->isPlaying()) << "a looping clip plays on";
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
}

// A frame of any length (a scene's step of years, a stalled clock) moves
// every voice on in one step: no loop over its frames, no float-to-integer
// conversion out of range.
TEST_F(AudioSourceTest, AdvancingByAnyFrameTimeIsOneStepPerVoice) {
  AudioSource* looped = MakeSource(Tone(0.1f));
  looped->loop = true;
  looped->Play();
  AudioSource* once = MakeSource(Tone(0.1f));
  once->Play();
  // The values pass successive limits at 48000 frames a second. 1e13 s is 4.8e17 frames, which
  // fits in 64 bits; 2e14 s is 9.6e18, which doesn't; and 1.7e308 s overflows even a double to
  // infinity.
  for (double seconds : {1e13, 2e14, 1e30, 1.7e308}) {
    SCOPED_TRACE(seconds);
    // The mixer is advanced directly, so only the audio sees these times and not the scene's
    // clock.
    AudioMixer::Instance().Advance(seconds);
    EXPECT_TRUE(looped->isPlaying());
    EXPECT_GE(looped->time(), 0.0f);
    // Strictly less, because a loop that lands on the clip's end has to wrap to its start.
    EXPECT_LT(looped->time(), 0.1f);
    EXPECT_FALSE(once->isPlaying());
  }
  AudioMixer::Instance().Advance(0.05);  // the carry-over is still a fraction of a frame
  EXPECT_TRUE(looped->isPlaying());
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheMainVoiceAndStopWithIt) {
  AudioSource* s = MakeSource(Tone(1.0f));
  s->PlayOneShot(Tone(0.05f));
  EXPECT_TRUE(s->isPlaying());
  host.StepFrames(5, 0.02);
  EXPECT_FALSE(s->isPlaying()) << "the one-shot ended; the main voice never started";
  s->Play();
  s->PlayOneShot();  // its own clip
  // The first one-shot has ended and must have been removed, which leaves just the new one.
  EXPECT_EQ(s->oneShots.size(), 1u);
  // The main voice and a one-shot are both sounding here, so silence means that both were stopped.
  s->sceneObject().SetActive(false);
  EXPECT_FALSE(s->isPlaying()) << "a deactivated source falls silent";
  s->sceneObject().SetActive(true);
  s->clip = nullptr;
  s->Play();
  EXPECT_FALSE(s->isPlaying()) << "nothing to play";
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsOnFirstEnable) {
  auto* o = host.Create("Music");
  // The object is inactive before the component is added, which leaves time to set the clip and
  // the flag before the first enable. On an active object the enable would come before both.
  o->SetActive(false);
  auto* s = o->AddComponent<AudioSource>();
  s->clip = Tone(1.0f);
  s->playOnAwake = true;
  EXPECT_FALSE(s->isPlaying());
  o->SetActive(true);
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioSourceTest, MixerSumsResamplesAndClamps) {
  AudioSource* a = MakeSource(Tone(0.5f, 24000, 0.5f));   // mono, half the output rate
  AudioSource* b = MakeSource(Tone(0.5f, 48000, 0.25f, 2));
  a->Play();
  b->Play();
  // 480 stereo frames at 48000 are 0.01 s. The buffer is zeroed before each Mix so that no value
  // from the block before can pass for a new result.
  std::vector<float> out(2 * 480, 0.0f);
  AudioMixer::Instance().Mix(out.data(), 480, 48000);
  EXPECT_NEAR(out[0], 0.75f, 1e-6f);
  EXPECT_NEAR(out[1], 0.75f, 1e-6f) << "mono reaches both channels";
  // Mixing itself moves the voices on, by time and not by frame count: 480 output frames use 240
  // frames of the 24000 clip and 480 of the other, 0.01 s each.
  EXPECT_NEAR(a->time(), 0.01f, 1e-4f);
  EXPECT_NEAR(b->time(), 0.01f, 1e-4f);

  b->volume = 0.5f;
  a->mute = true;
  std::fill(out.begin(), out.end(), 0.0f);
  AudioMixer::Instance().Mix(out.data(), 480, 48000);
  // The muted source adds nothing, which leaves 0.25 x 0.5 = 0.125.
  EXPECT_NEAR(out[10], 0.125f, 1e-6f);

  a->mute = false;
  a->volume = 1;
  b->volume = 1;
  b->PlayOneShot(Tone(0.1f, 48000, 1.0f));
  std::fill(out.begin(), out.end(), 0.0f);
  AudioMixer::Instance().Mix(out.data(), 480, 48000);
  // Unclamped, the sum would be 0.5 + 0.25 + 1 = 1.75.
  EXPECT_FLOAT_EQ(out[0], 1.0f) << "the sum is clamped";
}

TEST_F(AudioSourceTest, PitchSetsThePlaybackRate) {
  struct Case {
    float pitch;
    float expectedTime;  // after 0.1 s
  };
  // 0.1 s at pitch 2 plays 0.2 s of the clip. The 2 s tone is longer than the largest result, 0.1
  // x 8 = 0.8, so no case reaches the clip's end.
  const Case cases[] = {{1.0f, 0.1f}, {2.0f, 0.2f}, {0.5f, 0.05f}, {100.0f, 0.8f} /* capped at 8 */};
  for (const Case& c : cases) {
    AudioSource* s = MakeSource(Tone(2.0f));
    s->pitch = c.pitch;
    s->Play();
    host.StepFrames(5, 0.02);
    EXPECT_NEAR(s->time(), c.expectedTime, 0.002f) << "pitch " << c.pitch;
    s->Stop();
  }
}

}  // namespace
}  // namespace host::test
