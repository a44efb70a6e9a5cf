/*
 * Computes three mono clips sample by sample and hands them to audio sources. SynthClip picks the
 * generator by name and keeps the finished clip, so objects naming the same sound share one.
 * GameSound runs ahead of the source's own start, so the clip is in place when playback begins.
 */
#include "game/GameSounds.h"

#include <cmath>
#include <map>
#include <vector>

#include "host/audio/AudioSource.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"

namespace game {
namespace {

// The generators and the clip share this rate; a mismatch would shift pitch and length.
constexpr int kRate = 44100;
constexpr float kTau = 6.2831853f;

// Small deterministic noise source, so every run sounds the same.
struct Noise {
  unsigned state = 12345u;
  float Next() {
    // Relies on unsigned arithmetic wrapping around.
    state = state * 1664525u + 1013904223u;
    // Uses 16 middle bits, mapping 0 ... 65535 to the range from -1 to just under 1.
    return float((state >> 8) & 0xffff) / 32768.0f - 1.0f;
  }
};

std::vector<float> MakeClick() {
  std::vector<float> s(int(kRate * 0.06f));
  Noise noise;
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    float env = std::exp(-t * 90.0f);
    float tone = std::sin(kTau * 1750.0f * t) * 0.6f + std::sin(kTau * 2900.0f * t) * 0.25f;
    // The parts sum to at most 1.2, so the factor 0.8 keeps the peak below 1.
    s[i] = (tone + noise.Next() * 0.35f * std::exp(-t * 400.0f)) * env * 0.8f;
  }
  return s;
}

std::vector<float> MakeVroom() {
  const float length = 1.9f;
  std::vector<float> s(int(kRate * length));
  Noise noise;
  float phase = 0.0f;
  float rumble = 0.0f;
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    // Engine speed: idle, a quick rev to the top, then falling back.
    float rev = t < 0.15f ? 0.0f : (t < 0.65f ? (t - 0.15f) / 0.5f : std::exp(-(t - 0.65f) * 2.2f));
    // Smooths the corners of the rev curve; halfway up, at 0.4 s, rev is 0.5 and the frequency 113
    // Hz.
    rev = rev * rev * (3.0f - 2.0f * rev);
    float freq = 38.0f + 150.0f * rev;  // firing frequency
    // Adding up the phase keeps the wave continuous while the frequency changes.
    phase += freq / kRate;
    phase -= std::floor(phase);
    // A pulse-like wave of firing strokes, rich in harmonics.
    float wave = 0.0f;
    for (int h = 1; h <= 7; ++h) wave += std::sin(kTau * phase * float(h)) / float(h) * (h % 2 ? 1.0f : 0.6f);
    // A one-pole low-pass that leaves mostly the deep part of the noise.
    rumble = rumble * 0.96f + noise.Next() * 0.04f;
    // Fades in over 50 ms and out over 0.4 s, so the clip has no click at its ends.
    float env = std::min(1.0f, t / 0.05f) * std::min(1.0f, (length - t) / 0.4f);
    float v = (wave * (0.5f + 0.5f * rev) + rumble * 3.0f) * env;
    // tanh bends peaks over softly and holds the output within 0.7.
    s[i] = std::tanh(v * 1.6f) * 0.7f;
  }
  return s;
}

std::vector<float> MakeMusic() {
  // Four bars of a soft pad (A minor, F, C, G) over a pulsing bass, looped.
  const float bar = 2.0f;
  const float chords[4][3] = {{220.0f, 261.63f, 329.63f},
                              {174.61f, 220.0f, 261.63f},
                              {196.0f, 261.63f, 329.63f},
                              {196.0f, 246.94f, 293.66f}};
  const float bass[4] = {110.0f, 87.31f, 130.81f, 98.0f};
  std::vector<float> s(int(kRate * bar * 4), 0.0f);
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    int c = int(t / bar) % 4;
    float inBar = std::fmod(t, bar);
    // The pad is silent at each bar line, which hides the chord change and the loop point.
    float fade = std::min(1.0f, inBar / 0.3f) * std::min(1.0f, (bar - inBar) / 0.3f);
    float pad = 0.0f;
    // The second tone is 0.3 % sharp, so the pair beats slowly, about 0.66 times a second at 220
    // Hz.
    for (float f : chords[c]) pad += std::sin(kTau * f * t) + 0.5f * std::sin(kTau * f * 1.003f * t + 1.0f);
    float beat = std::fmod(t, 0.5f);
    float b = std::sin(kTau * bass[c] * t) * std::exp(-beat * 6.0f);
    s[i] = (pad * 0.06f * fade + b * 0.22f) * 0.8f;
  }
  return s;
}

}  // namespace

std::shared_ptr<host::AudioClip> SynthClip(std::string_view name) {
  // The transparent comparator lets find take a string_view without building a string.
  static std::map<std::string, std::shared_ptr<host::AudioClip>, std::less<>> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  std::vector<float> samples;
  if (name == "Click") samples = MakeClick();
  else if (name == "Vroom") samples = MakeVroom();
  else if (name == "Music") samples = MakeMusic();
  else return nullptr;
  auto clip = host::AudioClip::Create(std::string(name), std::move(samples), 1, kRate);
  cache.emplace(std::string(name), clip);
  return clip;
}

HOST_DEFINE_COMPONENT(GameSound, "game.GameSound") {
  t.Field("sound", &GameSound::sound);
  t.Order(-50);  // before the source plays on awake
}

void GameSound::OnCreate() {
  auto* source = sceneObject().GetComponent<host::AudioSource>();
  if (!source) {
    host::Log::Warning(sceneObject().name + ": GameSound needs an AudioSource on the same object");
    return;
  }
  // An unknown name leaves the source's clip as it was.
  if (auto clip = SynthClip(sound)) source->clip = clip;
  else host::Log::Warning(sceneObject().name + ": no game sound named \"" + sound + "\"");
}

}  // namespace game
