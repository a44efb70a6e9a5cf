/*
 * Draws the demo list as a centred window and loads the scene the user picks. The open flag is
 * what lasts from frame to frame: F1 sets it, a successful load clears it. The highlighted row
 * comes from the viewer's own scene path.
 */
#include "DemoMenu.h"

#include <imgui.h>

#include "Viewer.h"
#include "demos/DemoCatalog.h"
#include "host/input/Input.h"

namespace viewer {

void DemoMenu::Draw(Viewer& viewer) {
  if (host::Input::GetKeyDown(host::KeyCode::F1)) open = true;
  if (!open) return;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // The pivot of 0.5, 0.5 puts the window's centre on this point, and ImGuiCond_Always keeps it
  // there when the viewer is resized.
  ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
                          ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(vp->WorkSize.x * 0.7f, vp->WorkSize.y * 0.8f), ImGuiCond_Always);
  ImGui::Begin("Solvane demos", nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize);
  ImGui::TextUnformatted("Choose a demo. In a demo, F1 brings this list back.");
  ImGui::Separator();
  const auto& demos = SV::DemoCatalog();
  if (demos.empty()) ImGui::TextUnformatted("No demo scenes found in the assets folder.");
  if (ImGui::BeginTable("demos", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY)) {
    ImGui::TableSetupColumn("demo", ImGuiTableColumnFlags_WidthFixed, 140.0f);
    ImGui::TableSetupColumn("what it shows");
    for (const SV::DemoEntry& d : demos) {
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      const bool current = viewer.options.scenePath == d.path;
      if (ImGui::Selectable(d.name.c_str(), current, ImGuiSelectableFlags_SpanAllColumns)) {
        // Set before LoadScene, which takes no argument. If the load fails, the list stays open
        // for another choice.
        viewer.options.scenePath = d.path;
        if (viewer.LoadScene()) open = false;
      }
      ImGui::TableSetColumnIndex(1);
      ImGui::TextUnformatted(d.description.c_str());
    }
    ImGui::EndTable();
  }
  ImGui::End();
}

}  // namespace viewer
