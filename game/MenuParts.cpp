/*
 * Small menu behaviours that work independently of each other. The per-frame ones recompute their
 * output from shared state, such as CarNum, the stored coins or the window size, so nobody has to
 * notify them of a change. The volume methods run only when called, with the slider's value as
 * text.
 */
#include "game/MenuParts.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "game/CarModels.h"
#include "game/MainMenuScript.h"
#include "host/math/Mathf.h"
#include "host/scene/ComponentType.h"
#include "host/scene/Transform.h"
#include "host/render/Screen.h"
#include "host/services/StoredSettings.h"
#include "host/ui/Canvas.h"
#include "host/ui/Selectable.h"
#include "host/ui/UiRect.h"
#include "host/time/Time.h"
#include "host/ui/Text.h"

namespace game {
namespace {

// Limits a slider's text to 0 to 1: "1.4" gives 1 and text without a number gives 0. Infinity and
// NaN, which strtof also accepts, give full volume.
float Volume(const std::string& text) {
  float v = std::strtof(text.c_str(), nullptr);
  return std::isfinite(v) ? host::Mathf::Clamp01(v) : 1.0f;
}

}  // namespace

HOST_DEFINE_COMPONENT(Turntable, "game.Turntable") { t.Field("degreesPerSecond", &Turntable::degreesPerSecond); }

// Scaling by the frame time keeps the turn independent of the frame rate; 18 degrees per second
// make a full turn in 20 seconds.
void Turntable::OnFrame() { transform().Rotate(host::Vec3{0.0f, degreesPerSecond * host::Time::deltaTime(), 0.0f}); }

HOST_DEFINE_COMPONENT(VolumeControl, "game.VolumeControl") {
  t.Field("music", &VolumeControl::music);
  t.Field("effects", &VolumeControl::effects);
  t.Method("SetMusicVolume", &VolumeControl::SetMusicVolume);
  t.Method("SetEffectsVolume", &VolumeControl::SetEffectsVolume);
}

void VolumeControl::SetMusicVolume(const std::string& value) {
  if (music) music->volume = Volume(value);
}

void VolumeControl::SetEffectsVolume(const std::string& value) {
  float v = Volume(value);
  for (auto& e : effects)
    if (e) e->volume = v;
}

HOST_DEFINE_COMPONENT(CarNameLabel, "game.CarNameLabel") { t.Field("label", &CarNameLabel::label); }

void CarNameLabel::OnFrame() {
  if (!label) return;
  std::string name = GetCarInfo(MainMenuScript::CarNum).name;
  // The cast matters because toupper is undefined for negative values, which a plain char can hold
  // for non-ASCII bytes.
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  label->text = name;
}

HOST_DEFINE_COMPONENT(ButtonFeel, "game.ButtonFeel") {
  t.Field("hoverScale", &ButtonFeel::hoverScale);
  t.Field("pressScale", &ButtonFeel::pressScale);
  t.Field("speed", &ButtonFeel::speed);
}

// Remembers the size before any scaling. OnFrame multiplies this base, so the scale never
// compounds from frame to frame.
void ButtonFeel::OnCreate() {
  if (auto* r = sceneObject().GetComponent<host::UiRect>()) baseSize_ = r->sizeDelta;
}

void ButtonFeel::OnFrame() {
  auto* r = sceneObject().GetComponent<host::UiRect>();
  auto* b = sceneObject().GetComponent<host::Selectable>();
  // Buttons whose anchors differ are left at their size.
  if (!r || !b || r->anchorMin != r->anchorMax) return;
  float target = !b->IsInteractable() ? 1.0f : b->pressed ? pressScale : b->hovered ? hoverScale : 1.0f;
  // Covers a share of the remaining gap each frame. With speed 18 and a 0.016 s frame the share is
  // 0.288, so a hover towards 1.05 goes from 1 to about 1.014. The clamp stops a long frame from
  // overshooting the target.
  scale_ = host::Mathf::Lerp(scale_, target, host::Mathf::Clamp01(speed * host::Time::unscaledDeltaTime()));
  r->sizeDelta = baseSize_ * scale_;
}

HOST_DEFINE_COMPONENT(CanvasFit, "game.CanvasFit") { t.Order(-20); }  // before the canvas lays out

void CanvasFit::OnFrame() {
  auto* canvas = sceneObject().GetComponent<host::Canvas>();
  if (!canvas || host::Screen::height() <= 0) return;
  const float aspect = float(host::Screen::width()) / float(host::Screen::height());
  const host::Vec2 ref = canvas->referenceResolution;
  // 0 matches the width and 1 the height. With a 1920 by 1080 reference (1.78), a 1280 by 960
  // window (1.33) is narrower and matches the width.
  canvas->matchWidthOrHeight = ref.y > 0.0f && aspect < ref.x / ref.y ? 0.0f : 1.0f;
}

HOST_DEFINE_COMPONENT(CoinMirror, "game.CoinMirror") { t.Field("label", &CoinMirror::label); }

void CoinMirror::OnFrame() {
  if (label) label->text = std::to_string(host::StoredSettings::GetInt("Coins"));
}

}  // namespace game
