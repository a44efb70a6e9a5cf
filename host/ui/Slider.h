#pragma once
// A slider ("host.Slider"): a value between minValue and maxValue picked by
// pressing and dragging along its rectangle. It draws a track, the filled part
// up to the value and a square handle. Each change of value runs onValueChanged
// (string methods get the value as text, e.g. "0.5") and the code listeners.
#include <functional>
#include <vector>

#include "host/ui/Selectable.h"
#include "host/ui/UiCall.h"

namespace host {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
HOST_ENUM(SliderDirection, LeftToRight, RightToLeft, BottomToTop, TopToBottom)

class Slider : public Selectable {
  HOST_COMPONENT(Slider)
 public:
  // Settings.
  float minValue = 0.0f;
  float maxValue = 1.0f;
  float value = 0.0f;
  bool wholeNumbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  Color trackColor{0.75f, 0.75f, 0.75f, 1.0f};
  Color fillColor{0.35f, 0.6f, 0.95f, 1.0f};
  Color handleColor = Color::white();
  std::vector<UiCall> onValueChanged;

  // Clamps (and rounds for whole numbers); notifies only when the value changes.
  void SetValue(float v);
  // The same without notifying.
  void SetValueWithoutNotify(float v);
  // Value as a fraction 0..1 of the range.
  float normalizedValue() const;
  void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

  void AddListener(std::function<void(float)> listener) { listeners_.push_back(std::move(listener)); }

  void OnCreate() override;
  void OnPointerDown(Vec2 position) override;
  void OnPointerDrag(Vec2 position) override;
  void Build(UiDrawList& list, const UiPlacement& where) const override;

 private:
  float Clean(float v) const;
  void FromPointer(Vec2 position);
  std::vector<std::function<void(float)>> listeners_;
};

}  // namespace host
