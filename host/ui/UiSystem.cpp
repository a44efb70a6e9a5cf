/*
 * Walks the canvases into a flat list of placed graphics, then uses that list both to draw and to
 * find what lies under a pointer. Update runs once per input frame: it lays out first, then
 * handles the mouse and the touches, then hover. Drawing reads the list forwards and hit tests
 * read it backwards, so the graphic drawn last is hit first. Presses are remembered per pointer
 * id, so several fingers can hold different widgets at once.
 */
#include "host/ui/UiSystem.h"

#include <algorithm>

#include "host/input/Input.h"
#include "host/render/Screen.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Canvas.h"
#include "host/ui/Selectable.h"
#include "host/ui/UiRect.h"

namespace host {
namespace {

Rect Scaled(const Rect& r, float s) { return {r.x * s, r.y * s, r.width * s, r.height * s}; }

Selectable* FirstSelectable(const SceneObject& o) {
  for (Selectable* s : o.GetComponents<Selectable>())
    if (s->enabled()) return s;
  return nullptr;
}

}  // namespace

UiSystem& UiSystem::Instance() {
  static UiSystem system;
  return system;
}

void UiSystem::Layout() {
  entries_.clear();
  std::vector<Canvas*> canvases = Canvas::all();
  // Lower sortingOrder is drawn first; the stable sort keeps canvases of equal order in the
  // sequence Canvas::all() gave.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  float screenHeight = float(Screen::height());
  for (Canvas* canvas : canvases) {
    if (!canvas->isActiveAndEnabled()) continue;
    float scale = canvas->scaleFactor();
    auto visit = [&](auto& self, Transform& t, const Rect& parent, bool root) -> void {
      SceneObject& o = t.sceneObject();
      // Returning here leaves out the whole subtree, not just this object.
      if (!o.activeSelf() || o.IsDestroying()) return;
      if (!root && o.GetComponent<Canvas>()) return;  // a nested canvas lays out on its own
      Rect rect = parent;
      // The root keeps the canvas rectangle, even if its object has a UiRect.
      if (!root)
        if (UiRect* u = o.GetComponent<UiRect>()) {
          rect = u->Compute(parent);
          u->rect = rect;
          u->screenRect = Scaled(rect, scale);
        }
      Selectable* sel = FirstSelectable(o);
      Color tint = sel ? sel->StateTint() : Color::white();
      for (Graphic* g : o.GetComponents<Graphic>()) {
        if (!g->enabled()) continue;
        // A selectable gets white because it applies its own StateTint, as Slider does in Build;
        // passing the tint as well could apply it twice.
        UiPlacement p{Scaled(rect, scale), scale, screenHeight, dynamic_cast<Selectable*>(g) ? Color::white() : tint};
        entries_.push_back(Entry{Ref<Graphic>(g), p, Ref<Canvas>(canvas)});
      }
      // Children come after their parent's graphics and so are drawn over them.
      for (Transform* child : t.children()) self(self, *child, rect, false);
    };
    visit(visit, canvas->transform(), canvas->canvasRect(), true);
  }
}

void UiSystem::BuildDrawList(UiDrawList& out) {
  Layout();
  for (const Entry& e : entries_)
    if (Graphic* g = e.graphic.get(); g && g->isActiveAndEnabled()) g->Build(out, e.placement);
}

Graphic* UiSystem::Raycast(Vec2 p) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    Graphic* g = it->graphic.get();
    // The list dates from the last Layout, so the graphic's state is checked again here.
    if (g && g->raycastTarget && g->isActiveAndEnabled() && it->placement.screenRect.Contains(p)) return g;
  }
  return nullptr;
}

Selectable* UiSystem::SelectableAt(Vec2 p) const {
  Graphic* hit = Raycast(p);
  if (!hit) return nullptr;
  // Climbs from the hit graphic, so pressing a label's backing image can reach a selectable
  // further up. The nearest enabled selectable ends the search even if it is not interactable, and
  // the press then goes nowhere.
  for (Transform* t = &hit->transform(); t; t = t->parent()) {
    if (Selectable* s = FirstSelectable(t->sceneObject())) return s;
    if (t->sceneObject().GetComponent<Canvas>()) break;
  }
  return nullptr;
}

void UiSystem::Pointer(int id, Vec2 p, bool down, bool held, bool up, bool canceled) {
  if (down) {
    Selectable* s = SelectableAt(p);
    if (s && s->IsInteractable()) {
      pressed_[id] = Ref<Selectable>(s);
      s->pressed = true;
      s->OnPointerDown(p);
    } else {
      pressed_.erase(id);
    }
  } else if (held) {
    if (auto it = pressed_.find(id); it != pressed_.end())
      if (Selectable* s = it->second.get()) s->OnPointerDrag(p);
  }
  if (up || canceled) {
    auto it = pressed_.find(id);
    if (it == pressed_.end()) return;
    // The press is copied out and erased before any handler runs, because a handler may call Reset
    // and empty the map.
    Ref<Selectable> ref = it->second;
    pressed_.erase(it);
    if (Selectable* s = ref.get()) {
      if (up && !down) s->OnPointerDrag(p);  // the pointer may have moved in the release frame
      s->pressed = false;
      s->OnPointerUp(p);
      // A click needs a real release over the same widget; a cancelled pointer gets OnPointerUp
      // but no click.
      if (up && SelectableAt(p) == s) s->OnPointerClick();
    }
  }
}

void UiSystem::Update() {
  std::uint64_t serial = Input::frameSerial();
  if (serial == lastSerial_) return;
  lastSerial_ = serial;
  // Hit tests below need this frame's rectangles.
  Layout();

  Vec3 m = Input::mousePosition();
  Vec2 mouse{m.x, m.y};
  Pointer(-1, mouse, Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0), false);
  for (const Touch& t : Input::touches()) {
    bool began = t.phase == TouchPhase::Began;
    bool ended = t.phase == TouchPhase::Ended;
    bool canceled = t.phase == TouchPhase::Canceled;
    // A touch counts as held in any phase other than Began, Ended or Canceled.
    Pointer(t.fingerId, t.position, began, !began && !ended && !canceled, ended, canceled);
  }

  // Hover follows the mouse alone, and is settled after the handlers have run, since they may
  // change what lies under it.
  Selectable* over = SelectableAt(mouse);
  if (hovered_.get() != over) {
    if (Selectable* old = hovered_.get()) old->hovered = false;
    hovered_.reset(over);
  }
  if (over) over->hovered = true;
}

void UiSystem::Reset() {
  // The flags live on the widgets, so they are cleared before the references to them are dropped.
  for (auto& [id, ref] : pressed_)
    if (Selectable* s = ref.get()) s->pressed = false;
  pressed_.clear();
  if (Selectable* s = hovered_.get()) s->hovered = false;
  hovered_.reset();
  entries_.clear();
  lastSerial_ = ~std::uint64_t(0);
}

}  // namespace host
