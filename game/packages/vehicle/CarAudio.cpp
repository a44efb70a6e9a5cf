/*
 * Synthesises two one-second loops and sets their volume and pitch each frame from the
 * CarController on the same object. OnCreate makes both sources silent, OnStart sets them playing,
 * and OnFrame only adjusts them, so a pause is a volume of zero and not a stop. The clips are
 * static and shared by all cars, while pitch and squeal level belong to each one.
 */
#include "game/packages/vehicle/CarAudio.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/packages/vehicle/CarController.h"
#include "game/packages/vehicle/CarWheel.h"
#include "host/audio/AudioClip.h"
#include "host/audio/AudioSource.h"
#include "host/math/Mathf.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/time/Time.h"

namespace vehicle {

using host::Mathf;

HOST_DEFINE_COMPONENT(CarAudio, "vehicle.CarAudio") {
  t.Field("referenceRpm", &CarAudio::referenceRpm);
  t.Field("engineVolume", &CarAudio::engineVolume);
  t.Field("squealVolume", &CarAudio::squealVolume);
  t.Order(20);
}

namespace {
// Serves as both the sample rate and the buffer length, which is what makes each loop one second
// long.
constexpr int kRate = 22050;
constexpr float kTwoPi = 6.2831853f;

// Repeats after one second: every partial has a whole number of cycles in it.
std::vector<float> LoopNoise(std::uint32_t seed) {
  std::vector<float> n(kRate);
  for (float& v : n) {
    // Unsigned overflow wraps by design, and a fixed seed gives the same noise in every run.
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits, divided by 2^23, span 0 to just under 2; subtracting 1 centres them on
    // zero.
    v = float(seed >> 8) / float(1u << 23) - 1.0f;
  }
  return n;
}
}  // namespace

std::shared_ptr<host::AudioClip> CarAudio::EngineClip() {
  static std::shared_ptr<host::AudioClip> clip = [] {
    // A four-cylinder at the reference speed fires 60 times a second: a
    // buzzy stack of harmonics, a half-order rumble and combustion noise
    // pulsing with the firing.
    constexpr float f = 60.0f;
    std::vector<float> noise = LoopNoise(7u);
    std::vector<float> s(kRate);
    float lowpass = 0.0f;
    for (int i = 0; i < kRate; ++i) {
      float t = float(i) / kRate;
      float v = 0.0f;
      for (int k = 1; k <= 14; ++k) v += std::sin(kTwoPi * f * float(k) * t + 0.7f * float(k)) / float(k);
      v += 0.45f * std::sin(kTwoPi * f * 0.5f * t);
      float pulse = 0.5f + 0.5f * std::sin(kTwoPi * f * t);
      // A one-pole low-pass filter: each sample moves the value a quarter of the way to the noise,
      // which dulls the hiss.
      lowpass += 0.25f * (noise[std::size_t(i)] - lowpass);
      v += 0.5f * lowpass * pulse * pulse;
      s[std::size_t(i)] = 0.3f * v;
    }
    return host::AudioClip::Create("engine", std::move(s), 1, kRate);
  }();
  return clip;
}

std::shared_ptr<host::AudioClip> CarAudio::SquealClip() {
  static std::shared_ptr<host::AudioClip> clip = [] {
    // A rubber squeal: a wavering tone near 800 Hz over hissing noise.
    std::vector<float> noise = LoopNoise(99u);
    std::vector<float> s(kRate);
    float band = 0.0f, low = 0.0f;
    for (int i = 0; i < kRate; ++i) {
      float t = float(i) / kRate;
      // The two sine terms bend the pitch by at most 6*6 + 3*13 = 75 Hz around 820. Whole-number
      // frequencies let the end meet the start.
      float phase = kTwoPi * (820.0f * t) + 6.0f * std::sin(kTwoPi * 6.0f * t) + 3.0f * std::sin(kTwoPi * 13.0f * t);
      float tone = std::sin(phase) + 0.35f * std::sin(2.0f * phase + 0.4f);
      low += 0.35f * (noise[std::size_t(i)] - low);
      // Taking the low part away and smoothing the rest leaves a middle band of the noise.
      band += 0.5f * ((noise[std::size_t(i)] - low) - band);
      s[std::size_t(i)] = 0.32f * tone + 0.22f * band;
    }
    return host::AudioClip::Create("squeal", std::move(s), 1, kRate);
  }();
  return clip;
}

void CarAudio::OnCreate() {
  auto make = [&](const char* name, std::shared_ptr<host::AudioClip> clip) {
    host::SceneObject* o = host::SceneObject::Create(name, &transform());
    auto* src = o->AddComponent<host::AudioSource>();
    src->clip = std::move(clip);
    src->loop = true;
    src->volume = 0.0f;
    return src;
  };
  engine_.reset(make("Engine sound", EngineClip()));
  squeal_.reset(make("Tyre squeal", SquealClip()));
}

void CarAudio::OnStart() {
  if (auto* e = engine_.get()) e->Play();
  if (auto* s = squeal_.get()) s->Play();
}

void CarAudio::OnFrame() {
  const CarController* car = sceneObject().GetComponent<CarController>();
  host::AudioSource* e = engine_.get();
  host::AudioSource* q = squeal_.get();
  if (!car || !e || !q) return;
  float dt = host::Time::deltaTime();
  // Paused: silence, the voices keep their place.
  bool paused = !(dt > 0.0f);
  // At 900 rpm with a reference of 1800 the pitch is 0.5. The floor of 100 prevents division by
  // zero.
  enginePitch = std::clamp(car->engineRpm / std::max(referenceRpm, 100.0f), 0.3f, 6.0f);
  e->pitch = enginePitch;
  e->volume = paused ? 0.0f : engineVolume * (0.45f + 0.55f * car->throttle);
  float slide = 0.0f;
  // The cast is needed because wheels() is not const: it may rebuild its list.
  for (const CarWheel* w : const_cast<CarController*>(car)->wheels())
    if (w->grounded) slide = std::max(slide, std::max(w->sidewaysSkid, 0.5f * w->forwardSkid));
  // Both factors must be above zero: a slide of 0.39 and a speed of 5 give 0.5 * 0.5 = 0.25.
  float target = Mathf::InverseLerp(0.18f, 0.6f, slide) * Mathf::InverseLerp(2.0f, 8.0f, car->speed);
  // The exponential makes the easing independent of frame rate, covering about 63% of the gap in
  // 0.1 s. A pause resets the level, so the squeal fades in again.
  squealLevel = paused ? 0.0f : Mathf::Lerp(squealLevel, target, 1.0f - std::exp(-10.0f * dt));
  q->volume = squealVolume * squealLevel;
  q->pitch = 0.9f + 0.2f * squealLevel;
}

}  // namespace vehicle
