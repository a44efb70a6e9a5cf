#pragma once
// Short-lived lines of coloured text on the screen. Update lines (AddTextU)
// are meant to be re-added every frame, event lines (AddTextE) to stay for a
// while; both stay until the end of the first frame at which their duration
// has passed. The GUI pass draws the update lines, then the event lines, one
// under the other from (20, 200).
//
//   SVGUI::Instance()->AddTextU("grabbed: Box", Color::red(), 0);
#include <string>
#include <vector>

#include "engine/core/Singleton.h"
#include "host/math/Color.h"
#include "host/time/Routine.h"

namespace SV {

struct BlockOfText {
  std::string text;
  host::Color color;
  bool operator==(const BlockOfText&) const = default;
};

class SVGUI : public Singleton<SVGUI> {
  HOST_COMPONENT(SVGUI)

 public:
  static constexpr float LEFT = 20.0f, TOP = 200.0f, WIDTH = 1000.0f, HEIGHT = 100.0f;
  static constexpr float LINE_SPACING = 15.0f;

  void AddTextU(const std::string& text, const host::Color& color, float duration);
  void AddTextE(const std::string& text, const host::Color& color, float duration);

  // The lines on screen now, in drawing order within each list.
  const std::vector<BlockOfText>& updateLines() const { return blockOfTextUpdates; }
  const std::vector<BlockOfText>& eventLines() const { return blockOfTextEvents; }

  void OnGui() override;

 private:
  std::vector<BlockOfText> blockOfTextUpdates;
  std::vector<BlockOfText> blockOfTextEvents;

  // Keeps one line in texts for `duration` seconds of real time, checked at
  // the end of each frame.
  host::Routine ShowText(std::vector<BlockOfText>& texts, BlockOfText block, float duration);
};

}  // namespace SV
