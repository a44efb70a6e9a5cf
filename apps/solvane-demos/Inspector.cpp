/*
 * Draws the scene tree and an editor for the selected object's transform and component fields. The
 * tree writes selected and DrawSelection reads it. Each field is read as JSON, EditValue draws the
 * widget that fits its ValueType and changes that copy, and when it reports a change the copy goes
 * back through the field's Set. EditRecord and EditValue call each other to walk nested data. A
 * refused change leaves its message in lastError_.
 */
#include "Inspector.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cmath>
#include <cstdio>

#include "host/app/Application.h"
#include "host/scene/ComponentType.h"
#include "host/scene/FieldInfo.h"

namespace viewer {

using host::FieldKind;
using host::Json;
using host::ValueType;

namespace {

constexpr std::size_t kMaxListItems = 64;  // long lists (mesh data) show their start only

// True for an array of exactly n numbers. Callers rely on this before they read elements as float
// into small fixed arrays.
bool FloatArray(const Json& v, int n) {
  if (!v.is_array() || int(v.size()) != n) return false;
  for (const auto& x : v)
    if (!x.is_number()) return false;
  return true;
}

// Drag speed of one percent of the value per pixel: 250 moves by 2.5. The floor of 0.001 lets a
// value of zero move at all.
float Speed(float v) { return std::max(0.001f, std::fabs(v) * 0.01f); }

bool EditFloats(const char* label, Json& v, int n) {
  if (!FloatArray(v, n)) return false;
  // Room for four components, so n must not exceed 4.
  float f[4] = {};
  for (int i = 0; i < n; ++i) f[i] = v[std::size_t(i)].get<float>();
  float speed = 0.001f;
  // The row shares one speed, taken from its largest component: (0, 10, 200) drags by 2 per pixel
  // in all three.
  for (int i = 0; i < n; ++i) speed = std::max(speed, Speed(f[i]));
  if (!ImGui::DragScalarN(label, ImGuiDataType_Float, f, n, speed, nullptr, nullptr, "%.4g")) return false;
  for (int i = 0; i < n; ++i) v[std::size_t(i)] = f[i];
  return true;
}

// Declared early because EditRecord below calls it and it calls EditRecord.
bool EditValue(const char* label, const ValueType& type, Json& v);

bool EditRecord(const char* label, const host::RecordInfo& info, Json& v, bool open) {
  if (!v.is_object()) {
    ImGui::TextDisabled("%s: none", label);
    return false;
  }
  bool changed = false;
  if (ImGui::TreeNodeEx(label, open ? ImGuiTreeNodeFlags_DefaultOpen : 0)) {
    for (const host::FieldInfo& f : info.fields) {
      auto it = v.find(f.name);
      // A field missing from the JSON is skipped, not added.
      if (it == v.end()) continue;
      ImGui::PushID(f.name.c_str());
      // Uses |= because || would stop calling EditValue after the first change, and the remaining
      // fields would vanish for that frame.
      changed |= EditValue(f.name.c_str(), f.type(), *it);
      ImGui::PopID();
    }
    ImGui::TreePop();
  }
  return changed;
}

// Draws one value and returns true when v was changed. A case that breaks out found JSON of
// another shape than its type expects; the value is then shown as plain text at the end.
bool EditValue(const char* label, const ValueType& type, Json& v) {
  switch (type.kind) {
    case FieldKind::Bool: {
      if (!v.is_boolean()) break;
      bool b = v.get<bool>();
      if (!ImGui::Checkbox(label, &b)) return false;
      v = b;
      return true;
    }
    case FieldKind::Int: {
      if (!v.is_number_integer()) break;
      long long i = v.get<long long>();
      if (!ImGui::DragScalar(label, ImGuiDataType_S64, &i, 0.2f)) return false;
      v = i;
      return true;
    }
    case FieldKind::Float:
    case FieldKind::Double: {
      if (!v.is_number()) break;
      double d = v.get<double>();
      // An unbounded setting (a joint stop at the largest float) does not drag
      // anywhere useful: it says so, and Ctrl+click types a value.
      bool unbounded = std::fabs(d) > 1e30;
      const char* format = unbounded ? (d > 0 ? "unbounded (+)" : "unbounded (-)") : "%.6g";
      if (!ImGui::DragScalar(label, ImGuiDataType_Double, &d, unbounded ? 1.0f : Speed(float(d)), nullptr, nullptr,
                             format))
        return false;
      // The widget works in double, so a Float field is rounded here to what it can hold.
      v = type.kind == FieldKind::Float ? Json(float(d)) : Json(d);
      return true;
    }
    case FieldKind::String: {
      if (!v.is_string()) break;
      std::string s = v.get<std::string>();
      // Reports a change on Enter, so half-typed text never reaches the component.
      if (!ImGui::InputText(label, &s, ImGuiInputTextFlags_EnterReturnsTrue)) return false;
      v = s;
      return true;
    }
    case FieldKind::Vec2: return EditFloats(label, v, 2);
    case FieldKind::Vec3: return EditFloats(label, v, 3);
    case FieldKind::Vec4: return EditFloats(label, v, 4);
    case FieldKind::Quat: {
      if (!FloatArray(v, 4)) break;
      host::Quat q{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
      // Edited as angles because raw quaternion numbers are hard to set by hand. The result is
      // written back only after a drag, since the trip through angles and back could alter an
      // untouched rotation.
      host::Vec3 e = q.eulerAngles();
      float f[3] = {e.x, e.y, e.z};
      std::string l = std::string(label) + " (euler)";
      if (!ImGui::DragFloat3(l.c_str(), f, 0.5f, 0, 0, "%.2f")) return false;
      host::Quat r = host::Quat::Euler(f[0], f[1], f[2]);
      v = Json::array({r.x, r.y, r.z, r.w});
      return true;
    }
    case FieldKind::Color: {
      if (!FloatArray(v, 4) && !FloatArray(v, 3)) break;
      // Alpha starts at 1 for a colour of three numbers; once edited, it is stored with four.
      float c[4] = {1, 1, 1, 1};
      for (std::size_t i = 0; i < v.size(); ++i) c[i] = v[i].get<float>();
      if (!ImGui::ColorEdit4(label, c, ImGuiColorEditFlags_Float)) return false;
      v = Json::array({c[0], c[1], c[2], c[3]});
      return true;
    }
    case FieldKind::Enum: {
      if (!type.enumInfo || !v.is_string()) break;
      std::string current = v.get<std::string>();
      bool changed = false;
      if (ImGui::BeginCombo(label, current.c_str())) {
        for (const auto& [name, value] : type.enumInfo->values) {
          if (ImGui::Selectable(name.c_str(), name == current)) {
            v = name;
            // Picking the name that is already set counts as no change.
            changed = name != current;
          }
        }
        ImGui::EndCombo();
      }
      return changed;
    }
    case FieldKind::Flags: {
      if (!type.enumInfo) break;
      // Flags arrive as a number or as a list of names, and leave as a number. With names worth 1
      // and 4, a list of both becomes 5.
      std::int64_t bits = 0;
      if (v.is_number_integer()) bits = v.get<std::int64_t>();
      else if (v.is_array())
        for (const auto& n : v)
          if (n.is_string())
            for (const auto& [name, value] : type.enumInfo->values)
              if (name == n.get<std::string>()) bits |= value;
      bool changed = false;
      if (ImGui::TreeNode(label)) {
        for (const auto& [name, value] : type.enumInfo->values) {
          // A name worth zero has no bit to switch, and its box would look ticked at all times.
          if (value == 0) continue;
          // A name may cover several bits: one worth 3 is ticked when bits 1 and 2 are both set,
          // and unticking it clears both.
          bool on = (bits & value) == value;
          if (ImGui::Checkbox(name.c_str(), &on)) {
            bits = on ? (bits | value) : (bits & ~value);
            changed = true;
          }
        }
        ImGui::TreePop();
      }
      if (changed) v = bits;
      return changed;
    }
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef: {
      // References are shown but cannot be edited. The tests run from left to right, so "ref" is
      // looked up only in an object that has it.
      std::string text = v.is_object() && v.contains("ref") && v["ref"].is_string() ? v["ref"].get<std::string>() : "none";
      if (v.is_object() && v.contains("component") && v["component"].is_string())
        text += " (" + v["component"].get<std::string>() + ")";
      ImGui::LabelText(label, "%s", text.c_str());
      return false;
    }
    case FieldKind::Record:
    case FieldKind::SharedRecord:
      // Shared records (a joint's limit and motor) are settings of their own: shown open.
      if (const host::RecordInfo* info = type.record())
        return EditRecord(label, *info, v, type.kind == FieldKind::SharedRecord);
      break;
    case FieldKind::List: {
      if (!v.is_array()) break;
      const ValueType* element = type.element();
      char title[256];
      std::snprintf(title, sizeof title, "%s [%zu]", label, v.size());
      bool changed = false;
      // The node's identity comes from label and not from the title, so an open list stays open
      // when its count changes.
      if (ImGui::TreeNode(label, "%s", title)) {
        for (std::size_t i = 0; i < v.size() && i < kMaxListItems; ++i) {
          char item[32];
          std::snprintf(item, sizeof item, "[%zu]", i);
          ImGui::PushID(int(i));
          // Without a known element type no items are drawn, and the count in the title is all
          // there is.
          if (element) changed |= EditValue(item, *element, v[i]);
          ImGui::PopID();
        }
        if (v.size() > kMaxListItems) ImGui::TextDisabled("... %zu more", v.size() - kMaxListItems);
        ImGui::TreePop();
      }
      return changed;
    }
    default: break;
  }
  std::string text = v.dump();
  // Cut to 77 characters plus three dots, which makes 80.
  if (text.size() > 80) text = text.substr(0, 77) + "...";
  ImGui::LabelText(label, "%s", text.c_str());
  return false;
}

void CollectFields(const host::ComponentType* t, std::vector<const host::FieldInfo*>& out) {
  if (!t) return;
  // The base type goes first, so inherited fields stand above a type's own. The pointers refer
  // into the types' field lists and last as long as those do.
  CollectFields(t->base, out);
  for (const host::FieldInfo& f : t->fields) out.push_back(&f);
}

}  // namespace

void Inspector::DrawObjectNode(host::SceneObject& o) {
  // Returns before the children are visited, so a hidden object hides its whole subtree.
  if (host::HasFlag(o.hideFlags, host::HideFlags::HideInHierarchy)) return;
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (o.transform().childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
  if (selected.get() == &o) flags |= ImGuiTreeNodeFlags_Selected;
  if (!o.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  // The instance ID serves as the node's identity, so siblings of the same name open and close
  // separately.
  bool open = ImGui::TreeNodeEx(reinterpret_cast<void*>(static_cast<std::intptr_t>(o.GetInstanceID())), flags, "%s",
                                o.name.c_str());
  // Repeats the test made before the push; both must agree, or ImGui's style stack is left
  // unbalanced.
  if (!o.activeInHierarchy()) ImGui::PopStyleColor();
  // Asks about the last item drawn, so no other item may come between it and the node. A click on
  // the arrow unfolds without selecting.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected.reset(&o);
  if (open) {
    // Copy: selecting may not change the tree, but a hook could.
    std::vector<host::Transform*> children = o.transform().children();
    for (host::Transform* c : children) DrawObjectNode(c->sceneObject());
    ImGui::TreePop();
  }
}

void Inspector::DrawHierarchy(host::Application& app) {
  for (const auto& scene : app.scenes()) {
    std::vector<host::SceneObject*> roots = scene->GetRootObjects();
    bool any = false;
    // A scene without a visible root gets no heading.
    for (host::SceneObject* r : roots) any = any || !host::HasFlag(r->hideFlags, host::HideFlags::HideInHierarchy);
    if (!any) continue;
    ImGui::PushID(scene.get());
    if (ImGui::TreeNodeEx("scene", ImGuiTreeNodeFlags_DefaultOpen, "%s", scene->name().c_str())) {
      for (host::SceneObject* r : roots) DrawObjectNode(*r);
      ImGui::TreePop();
    }
    ImGui::PopID();
  }
}

void Inspector::DrawSelection() {
  host::SceneObject* o = selected.get();
  // Covers no selection, and an object that is already on its way out.
  if (!o || o->IsDestroying()) {
    ImGui::TextDisabled("Click an object in the view or the tree.");
    return;
  }
  // The object's own switch, not the effective state: under an inactive parent it can be ticked
  // while the tree shows the object greyed.
  bool active = o->activeSelf();
  if (ImGui::Checkbox("##active", &active)) o->SetActive(active);
  ImGui::SameLine();
  ImGui::Text("%s", o->name.c_str());
  ImGui::TextDisabled("%s", host::ObjectPath(*o).c_str());
  ImGui::Text("tag %s, layer %d", o->tag.c_str(), o->layer);

  if (ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) {
    host::Transform& t = o->transform();
    host::Vec3 p = t.localPosition(), e = t.localEulerAngles(), s = t.localScale();
    for (int i = 0; i < 3; ++i)  // -180..180 reads better than 359.99
      if (e[i] > 180.0f) e[i] -= 360.0f;
    // The widget reads three floats starting at x. Each setter runs just when its row is dragged,
    // so showing the values never rewrites them.
    if (ImGui::DragFloat3("position", &p.x, 0.01f, 0, 0, "%.3f")) t.SetLocalPosition(p);
    if (ImGui::DragFloat3("rotation", &e.x, 0.5f, 0, 0, "%.2f")) t.SetLocalEulerAngles(e);
    if (ImGui::DragFloat3("scale", &s.x, 0.01f, 0, 0, "%.3f")) t.SetLocalScale(s);
  }

  for (const auto& c : o->components()) {
    if (c->IsDestroying()) continue;
    const host::ComponentType& type = c->Type();
    // Two components of one type have the same header text and checkbox label; the pointer keeps
    // their widgets apart.
    ImGui::PushID(c.get());
    bool open = ImGui::CollapsingHeader(type.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_AllowItemOverlap);
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 20);
    bool enabled = c->enabled();
    if (ImGui::Checkbox("##enabled", &enabled)) c->SetEnabled(enabled);
    if (open) {
      std::vector<const host::FieldInfo*> fields;
      CollectFields(&type, fields);
      if (fields.empty()) ImGui::TextDisabled("no fields");
      for (const host::FieldInfo* f : fields) {
        // Read anew each frame, so changes made by the running scene show up.
        Json value = f->Get(*c);
        ImGui::PushID(f->name.c_str());
        if (EditValue(f->name.c_str(), f->type(), value)) {
          std::string error;
          // The message stays until another refused change replaces it; a later success does not
          // clear it.
          if (!f->Set(*c, value, error)) lastError_ = f->name + ": " + error;
        }
        ImGui::PopID();
      }
    }
    ImGui::PopID();
  }
  if (!lastError_.empty()) {
    ImGui::Separator();
    ImGui::TextColored(ImVec4(1, 0.4f, 0.3f, 1), "%s", lastError_.c_str());
  }
}

}  // namespace viewer
