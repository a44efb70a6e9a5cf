#include "engine/debug/SVGUI.h"

#include <algorithm>

#include "host/scene/ComponentType.h"
#include "host/time/Time.h"
#include "host/ui/Gui.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVGUI, "SV.SVGUI") {}

void SVGUI::AddTextU(const std::string& text, const host::Color& color, float duration) {
  StartRoutine(ShowText(blockOfTextUpdates, BlockOfText{text, color}, duration));
}

void SVGUI::AddTextE(const std::string& text, const host::Color& color, float duration) {
  StartRoutine(ShowText(blockOfTextEvents, BlockOfText{text, color}, duration));
}

host::Routine SVGUI::ShowText(std::vector<BlockOfText>& texts, BlockOfText block, float duration) {
  texts.push_back(block);
  const double endTime = host::Time::realtimeSinceStartupAsDouble() + double(duration);
  do {
    co_await host::EndOfFrame{};
  } while (host::Time::realtimeSinceStartupAsDouble() < endTime);
  // Equal lines are interchangeable: the first one goes, whichever routine added it.
  if (auto it = std::find(texts.begin(), texts.end(), block); it != texts.end()) texts.erase(it);
}

void SVGUI::OnGui() {
  // The tint goes back as it was: what other components draw later in the
  // pass (the logo) must not take the last line's colour.
  const host::Color before = host::Gui::color;
  host::Rect r{LEFT, TOP, WIDTH, HEIGHT};
  for (const auto* list : {&blockOfTextUpdates, &blockOfTextEvents})
    for (const BlockOfText& b : *list) {
      host::Gui::color = b.color;
      host::Gui::Label(r, b.text);
      r.y += LINE_SPACING;
    }
  host::Gui::color = before;
}

}  // namespace SV
