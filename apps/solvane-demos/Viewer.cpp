#include "Viewer.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "demos/DemoCameras.h"
#include "demos/DemoHelp.h"
#include "demos/DemoTypes.h"
#include "demos/PhysicsHand.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVCollider.h"
#include "engine/collision/SVPlaneCollider.h"
#include "engine/collision/SVTerrainCollider.h"
#include "engine/collision/SVTrimeshCollider.h"
#include "engine/core/PassTimings.h"
#include "engine/core/SVEngine.h"
#include "engine/debug/SVGUI.h"
#include "engine/debug/SVProfiler.h"
#include "engine/joints/JointDrawing.h"
#include "engine/joints/SVJoint.h"
#include "host/app/Application.h"
#include "host/input/Input.h"
#include "host/media/MeshDisplay.h"
#include "host/media/Primitives.h"
#include "host/physics/HostBody.h"
#include "host/physics/Volume.h"
#include "host/scene/ComponentType.h"
#include "host/render/Screen.h"
#include "host/scene/SceneObject.h"
#include "host/services/DebugLines.h"
#include "host/services/Log.h"
#include "host/time/Time.h"
#include "host/window/Renderer.h"
#include "host/window/WindowBackend.h"

namespace viewer {

using host::Bounds;
using host::Color;
using host::Input;
using host::KeyCode;
using host::Mat4;
using host::Quat;
using host::Vec3;


namespace {

// The help text in DrawUi names the first three as orange, blue and grey, so a new colour here
// needs new words there.
const Color kAwake{0.95f, 0.55f, 0.22f, 1.0f};
const Color kAsleep{0.42f, 0.52f, 0.78f, 1.0f};
const Color kStatic{0.66f, 0.67f, 0.65f, 1.0f};
const Color kGround{0.58f, 0.60f, 0.58f, 1.0f};
const Color kTerrain{0.47f, 0.56f, 0.38f, 1.0f};
constexpr float kMarkerSize = 0.35f;  // edge of the stand-in of a body without shapes

enum class BodyState { Static, Awake, Asleep };

// An engine body found through the parents decides first, so a shape on a child takes its body's
// state. Without one the volume's host body decides, and a kinematic host body counts as static.
// The volume may be null.
BodyState StateOf(const host::SceneObject& o, const host::Volume* v) {
  if (auto* b = o.GetComponentInParent<SV::SVRigidbody>()) return b->autoEnabled() ? BodyState::Awake : BodyState::Asleep;
  if (v)
    if (host::HostBody* hb = v->attachedBody(); hb && !hb->isKinematic)
      return hb->IsSleeping() ? BodyState::Asleep : BodyState::Awake;
  return BodyState::Static;
}

Color ColorOf(BodyState s) { return s == BodyState::Awake ? kAwake : (s == BodyState::Asleep ? kAsleep : kStatic); }

// Slab test of a ray against a box; the entry distance, or a negative value.
float RayBox(const host::Ray& r, const Bounds& b) {
  // Starting the entry at 0 makes a ray that begins inside the box return 0, and makes a box
  // wholly behind the origin fail, because its exit is negative. The result is measured in lengths
  // of the ray's direction.
  float t0 = 0.0f, t1 = std::numeric_limits<float>::max();
  Vec3 mn = b.min(), mx = b.max();
  for (int i = 0; i < 3; ++i) {
    float o = r.origin[i], d = r.direction[i];
    // A ray parallel to this pair of faces has no crossing to divide for: it misses if the origin
    // lies outside them, and otherwise this axis sets no limit.
    if (std::fabs(d) < 1e-9f) {
      if (o < mn[i] || o > mx[i]) return -1.0f;
      continue;
    }
    float a = (mn[i] - o) / d, c = (mx[i] - o) / d;
    // A negative direction meets the far face first. From 5 along -1 into the slab 1 to 2, a is 4
    // and c is 3, and the swap gives entry 3 and exit 4.
    if (a > c) std::swap(a, c);
    t0 = std::max(t0, a);
    t1 = std::min(t1, c);
    if (t0 > t1) return -1.0f;
  }
  return t0;
}

void DrawBox(const Bounds& b, const Color& c) {
  Vec3 m = b.min(), s = b.size();
  // Corners 0 to 3 go round the face at the lowest z and 4 to 7 round the opposite face in the
  // same order. The edge table relies on this: two rings of four, then four edges joining corner i
  // to i + 4.
  Vec3 p[8] = {m, m + Vec3{s.x, 0, 0}, m + Vec3{s.x, s.y, 0}, m + Vec3{0, s.y, 0},
               m + Vec3{0, 0, s.z}, m + Vec3{s.x, 0, s.z}, m + Vec3{s.x, s.y, s.z}, m + Vec3{0, s.y, s.z}};
  const int e[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& edge : e) host::DebugLines::DrawLine(p[edge[0]], p[edge[1]], c, 0.0f, false);
}

// Accepts null, so callers can hand over the result of GetComponent directly.
bool Shows(const host::MeshDisplay* d) { return d && d->enabled() && d->sharedMesh(); }

// A display mesh on the object or below it (a body's picture is often a child).
bool HasDisplay(const host::SceneObject& o) {
  for (host::MeshDisplay* d : o.GetComponentsInChildren<host::MeshDisplay>())
    if (Shows(d)) return true;
  return false;
}

// The object's own picture: a display on it, or on a child that is only a
// picture (no volume of its own).
bool HasPicture(const host::SceneObject& o) {
  // Looks at direct children only, while HasDisplay takes in the whole subtree. A child with a
  // volume is a part in its own right, so its mesh does not count as this object's picture.
  if (Shows(o.GetComponent<host::MeshDisplay>())) return true;
  for (const host::Transform* c : o.transform().children())
    if (!c->sceneObject().GetComponent<host::Volume>() && Shows(c->sceneObject().GetComponent<host::MeshDisplay>()))
      return true;
  return false;
}

// Shown by a picture of its own or its owner's: the spheres of a capsule, the
// host shape beside a wall's engine box have no display, their parent's picture
// already covers them, and drawing their volumes too would fight with it.
bool IsDrawn(const host::SceneObject& o) {
  if (HasDisplay(o)) return true;
  // An object with a body of its own may move away from its parent, so the parent's picture cannot
  // stand for it and its shapes have to be drawn.
  if (o.GetComponent<SV::SVRigidbody>() || o.GetComponent<host::HostBody>()) return false;
  const host::Transform* parent = o.transform().parent();
  return parent && HasPicture(parent->sceneObject());
}

// The collision triangles of a mesh asset as a display mesh, made once per asset.
std::shared_ptr<const host::Mesh> MeshOf(const std::shared_ptr<SV::SVTrimeshData>& data) {
  // The key is a raw address, which a new asset can reuse once the old one is freed. The weak
  // pointer catches that: it no longer locks to the data passed in, and the mesh is built again.
  // It also lets the cache remember an asset without keeping it alive. The data must not be null,
  // which DrawShapes checks before calling.
  static std::map<const SV::SVTrimeshData*, std::pair<std::weak_ptr<SV::SVTrimeshData>, std::shared_ptr<host::Mesh>>>
      made;
  auto& entry = made[data.get()];
  if (entry.first.lock() == data && entry.second) return entry.second;
  auto mesh = std::make_shared<host::Mesh>();
  std::vector<int> triangles;
  triangles.reserve(data->triangles.size() * 3);
  // Each triangle adds three indices into the vertex list, so the vertices are handed over in
  // their original order.
  for (const auto& t : data->triangles) triangles.insert(triangles.end(), {int(t.i0), int(t.i1), int(t.i2)});
  mesh->SetVertices(data->vertices);
  mesh->SetTriangles(std::move(triangles));
  mesh->RecalculateNormals();
  entry = {data, mesh};
  return mesh;
}

// The display chunks of a terrain's grid, built once per terrain data.
const std::vector<std::shared_ptr<host::Mesh>>& TerrainMeshes(const std::shared_ptr<SV::SVTerrainData>& data) {
  static std::map<const SV::SVTerrainData*,
                  std::pair<std::weak_ptr<SV::SVTerrainData>, std::vector<std::shared_ptr<host::Mesh>>>>
      made;
  auto& entry = made[data.get()];
  // Address reuse is detected as in MeshOf, and an empty chunk list is built again on the next
  // call. The returned reference points into the map, whose entries stay in place when others are
  // added, but a rebuild for the same key replaces the contents.
  if (entry.first.lock() != data || entry.second.empty()) entry = {data, data->BuildDisplayMeshes(true)};
  return entry.second;
}

// Unlike StateOf, this also counts a kinematic host body, since such a body can still move.
// FrameSelection uses the answer to find what is worth looking at.
bool HasBody(const host::SceneObject& o) {
  if (o.GetComponentInParent<SV::SVRigidbody>()) return true;
  for (host::Volume* v : o.GetComponents<host::Volume>())
    if (v->attachedBody()) return true;
  return false;
}

// Things in the view that can be picked and framed.
struct Pickable {
  host::SceneObject* object;
  Bounds bounds;
  bool body;  // moves with a body
};

// One object can appear several times, once for each enabled volume, so users of the list either
// merge the boxes or treat each as a separate target. The object pointers are raw, and callers
// build a new list for each use instead of keeping one.
std::vector<Pickable> Pickables(host::Application& app) {
  std::vector<Pickable> out;
  for (const auto& scene : app.scenes()) {
    scene->ForEachObject([&](host::SceneObject& o) {
      if (!o.activeInHierarchy() || host::HasFlag(o.hideFlags, host::HideFlags::HideInHierarchy)) return;
      bool body = HasBody(o);
      // A visible mesh stands for the whole object. Returning here keeps its volumes from adding
      // further boxes.
      if (auto* d = o.GetComponent<host::MeshDisplay>(); d && d->enabled() && d->sharedMesh()) {
        out.push_back({&o, d->worldBounds(), body});
        return;
      }
      for (host::Volume* v : o.GetComponents<host::Volume>())
        if (v->enabled()) out.push_back({&o, v->bounds(), body});
      // A body with no volume on its own object still needs something to click. The box has the
      // size of the small cube DrawShapes can draw for it: with a scale of 2 its edge is 0.7.
      if (o.GetComponent<SV::SVRigidbody>() && !o.GetComponent<host::Volume>())
        out.push_back({&o, Bounds(o.transform().position(), o.transform().lossyScale() * kMarkerSize), true});
    });
  }
  return out;
}

// Only the horizontal extent counts, so a tall, narrow tower is not taken for a ground.
bool IsGroundSized(const Bounds& b) {
  Vec3 s = b.size();
  return s.x > 60.0f || s.z > 60.0f;
}

}  // namespace

bool Viewer::LoadScene() {
  std::string error;
  host::Application& app = host::Application::Current();
  if (!app.LoadSceneFile(options.scenePath, &error)) {
    loadError_ = error;
    host::Log::Error("solvane-demos: " + error);
    return false;
  }
  loadError_.clear();
  // Makes OnFrame frame the view again, unless AfterSceneLoad takes the view from the scene's main
  // camera first. A refused file returns before this and leaves the flag as it was.
  framedOnce_ = false;
  return true;
}

void Viewer::AfterSceneLoad() {
  host::Application& app = host::Application::Current();
  // OnFrame compares this address with the active scene to notice a change, so it is stored before
  // the rest of the setup.
  scene_ = &app.activeScene();
  // A scene may load the next one itself (the demos' Return key): reload and the title follow it.
  if (!scene_->path.empty()) options.scenePath = scene_->path;
  playable = SV::DemoControlsActive() > 0;
  host::Camera* sceneMain = nullptr;
  // The viewer's own camera carries the MainCamera tag as well and must be passed over. The first
  // other match wins.
  for (host::Camera* c : host::Camera::allCameras())
    if (c != camera && c->sceneObject().CompareTag("MainCamera")) {
      sceneMain = c;
      break;
    }
  sceneCameraControl = sceneMain && (sceneMain->sceneObject().GetComponent<SV::MouseCameraControl>() ||
                                     sceneMain->sceneObject().GetComponent<SV::RTSCamera>() ||
                                     sceneMain->sceneObject().GetComponent<SV::MTPCamera>() ||
                                     sceneMain->sceneObject().GetComponent<SV::FlyCamera2D>());
  const bool useSceneCameras = options.sceneCamera || playable || sceneCameraControl;
  // Wanting the scene's cameras is not enough: without a tagged main camera the viewer's own
  // camera stays enabled below, so there is still a view.
  sceneCameras_ = useSceneCameras && sceneMain;
  // The loop walks a copy of the camera list, so it holds even if disabling a camera changes that
  // list.
  if (!useSceneCameras)
    for (host::Camera* c : std::vector<host::Camera*>(host::Camera::allCameras()))
      if (c != camera) c->SetEnabled(false);  // the viewer's camera shows the scene
  // One hand per scene: a scene's own mouse hand replaces the viewer's.
  sceneHand_ = false;
  for (SV::PhysicsHand* h : host::SceneObject::FindObjectsOfType<SV::PhysicsHand>())
    if (h != mouseHand) sceneHand_ = true;
  if (mouseHand) mouseHand->SetEnabled(!sceneHand_);
  camera->SetEnabled(!(useSceneCameras && sceneMain));
  // The free camera starts from the scene's intended view, aimed at a point 10 units ahead.
  // Setting framedOnce_ stops OnFrame from replacing that view with an automatic framing.
  if (sceneMain && !useSceneCameras) {
    host::Transform& t = sceneMain->transform();
    freeCamera->LookFrom(t.position(), t.position() + t.forward() * 10.0f);
    camera->fieldOfView = sceneMain->fieldOfView;
    framedOnce_ = true;
  }
  // The option can only switch drawing on; a world that already draws its physics keeps doing so.
  if (SV::SVEngine* world = SV::SVEngine::Instance()) world->drawPhysics = options.drawPhysics || world->drawPhysics;
  if (!options.select.empty()) {
    // The selection is looked up again for each newly active scene, by path first and then by
    // name. If neither finds an object, the selection is cleared.
    host::SceneObject* s = scene_->FindByPath(options.select);
    if (!s) s = host::SceneObject::Find(options.select);
    inspector.selected.reset(s);
  }
}

void Viewer::OnStart() {
  // OnFrame averages these totals for the overlay.
  SV::PassTimings::Instance().enabled = true;
  paused = options.paused;
  showInspector = options.inspector;
}

void Viewer::FrameSelection(bool whole) {
  host::Application& app = host::Application::Current();
  std::vector<Pickable> all = Pickables(app);
  // Without a selection: what moves, or else everything but wide grounds.
  bool anyBody = std::any_of(all.begin(), all.end(), [](const Pickable& p) { return p.body; });
  host::SceneObject* only = whole ? nullptr : inspector.selected.get();
  Bounds box;
  bool any = false;
  // A selected object with several volumes is framed by the union of their boxes. The first box
  // replaces the default one instead of growing it, which would pull an unrelated region into the
  // view.
  for (const Pickable& p : all) {
    if (only && p.object != only) continue;
    if (!only && (anyBody ? !p.body : IsGroundSized(p.bounds))) continue;
    if (!any) box = p.bounds;
    else box.Encapsulate(p.bounds);
    any = true;
  }
  // Reached in an empty scene, or when the selection has no pickable bounds. The box is centred at
  // height 1 and is 2 high, so it stands on height 0.
  if (!any) box = Bounds({0, 1, 0}, {6, 2, 6});
  freeCamera->Frame(box);
}

void Viewer::Pick() {
  Vec3 m = Input::mousePosition();
  host::Ray ray = camera->ScreenPointToRay(m);
  float best = std::numeric_limits<float>::max();
  host::SceneObject* hit = nullptr;
  for (const Pickable& p : Pickables(host::Application::Current())) {
    // The test uses bounding boxes, so a click just beside a round shape can still select it. The
    // offset added to grounds keeps their order among themselves: a ground at 5 scores 1000005 and
    // loses to a crate at 300, but still beats a ground at 50.
    float t = RayBox(ray, p.bounds);
    // Grounds are picked only when nothing else is under the pointer.
    if (t >= 0.0f && IsGroundSized(p.bounds)) t += 1e6f;
    if (t >= 0.0f && t < best) {
      best = t;
      hit = p.object;
    }
  }
  // A click that hits nothing clears the selection.
  inspector.selected.reset(hit);
}

void Viewer::OnFrame() {
  host::Application& app = host::Application::Current();
  // Must come before the framing below, because it may settle the view itself and set framedOnce_.
  // It also sets playable, which decides the meaning of keys further down.
  if (&app.activeScene() != scene_) AfterSceneLoad();
  if (!framedOnce_) {
    FrameSelection(true);
    framedOnce_ = true;
  }
  bool typing = window && window->imguiWantsKeyboard();
  freeCamera->mouseEnabled = !(window && window->imguiWantsMouse());
  if (!typing) {
    if (Input::GetKeyDown(playable ? KeyCode::Pause : KeyCode::Space)) paused = !paused;
    // A step also pauses, so pressing it in a running scene advances one step and then holds.
    if (Input::GetKeyDown(KeyCode::N) || Input::GetKeyDown(KeyCode::Period)) {
      paused = true;
      stepRequested_ = true;
    }
    if (Input::GetKeyDown(KeyCode::P))
      if (SV::SVEngine* world = SV::SVEngine::Instance()) world->drawPhysics = !world->drawPhysics;
    if ((!playable && Input::GetKeyDown(KeyCode::Tab)) || Input::GetKeyDown(KeyCode::I)) showInspector = !showInspector;
    if (Input::GetKeyDown(KeyCode::H) || Input::GetKeyDown(KeyCode::F1)) showHelp = !showHelp;
    if (Input::GetKeyDown(KeyCode::F)) FrameSelection();
    if (Input::GetKeyDown(KeyCode::R)) LoadScene();
    if (Input::GetKeyDown(KeyCode::Escape)) inspector.selected.reset();
    if (Input::GetKeyDown(KeyCode::G) && window) window->renderer().settings.grid = !window->renderer().settings.grid;
  }
  // In a scene with a mouse hand of its own the left button is the hand's; the inspector still selects.
  if (Input::GetMouseButtonDown(0) && freeCamera->mouseEnabled && !sceneHand_) Pick();

  ++fpsFrames_;
  // Unscaled time keeps the rate correct while the game is paused. Thirty frames in 0.5 s show as
  // 60 fps.
  fpsTime_ += host::Time::unscaledDeltaTime();
  if (fpsTime_ >= 0.5) {
    fps_ = float(fpsFrames_ / fpsTime_);
    fpsFrames_ = 0;
    fpsTime_ = 0.0;
    const SV::PassTimings& t = SV::PassTimings::Instance();
    // The timings are running totals, so the difference since the last reading is divided by the
    // passes made in between. A gain of 0.06 s over 30 passes gives 2 ms. With no pass, as when
    // paused, the last averages stay and nothing is divided by zero.
    if (int passes = t.passes - lastPasses_; passes > 0) {
      passMs_ = (t.pass - lastPass_) * 1000.0 / passes;
      pairTestMs_ = (t.pairTests - lastPairTests_) * 1000.0 / passes;
    }
    lastPass_ = t.pass;
    lastPairTests_ = t.pairTests;
    lastPasses_ = t.passes;
  }
}

// Prepares the time settings for the next frame, moving between running, paused and stepping. A
// requested step lasts one frame: this call opens the time for it, and the next call ends it by
// setting the scale to 0.
void Viewer::ApplyTime() {
  // If the user resumes during a step, stepping_ sends this call down to end the step first, and
  // the saved settings return on the following call.
  if (!paused && !stepping_) {
    if (timeSaved_) {
      host::Time::SetTimeScale(savedTimeScale_);
      host::Time::SetMaximumDeltaTime(savedMaxDelta_);
      timeSaved_ = false;
    }
    return;
  }
  // Saved once on leaving the running state. Saving again while paused would read the viewer's own
  // scale of 0 and lose, say, a scene's half speed. A scale already at 0 is stored as 1, so that
  // resuming does move time.
  if (!timeSaved_) {
    savedTimeScale_ = host::Time::timeScale() > 0.0f ? host::Time::timeScale() : 1.0f;
    savedMaxDelta_ = host::Time::maximumDeltaTime();
    timeSaved_ = true;
  }
  if (stepRequested_) {
    // The next frame advances game time by exactly one fixed step.
    host::Time::SetMaximumDeltaTime(host::Time::fixedDeltaTime());
    // The large scale pushes the frame's time past the limit just set, so the limit decides. With
    // a fixed step of 0.02 s, a frame of 1/60 s scales to about 1.67 s and is cut to 0.02 s.
    host::Time::SetTimeScale(100.0f);
    stepRequested_ = false;
    stepping_ = true;
    return;
  }
  stepping_ = false;
  host::Time::SetTimeScale(0.0f);
  // Lifts the one-step limit again after a step; the scale of 0 is what holds the time still.
  host::Time::SetMaximumDeltaTime(savedMaxDelta_);
}

void Viewer::DrawShapes() {
  if (!window) return;
  host::Renderer& r = window->renderer();
  host::Application& app = host::Application::Current();
  auto cube = host::Primitives::Shared(host::PrimitiveType::Cube);
  auto sphere = host::Primitives::Shared(host::PrimitiveType::Sphere);
  auto cylinder = host::Primitives::Shared(host::PrimitiveType::Cylinder);
  auto plane = host::Primitives::Shared(host::PrimitiveType::Plane);
  bool groundFound = false;
  for (const auto& scene : app.scenes()) {
    scene->ForEachObject([&](host::SceneObject& o) {
      if (!o.activeInHierarchy() || IsDrawn(o)) return;
      host::Transform& t = o.transform();
      if (auto* p = o.GetComponent<SV::SVPlaneCollider>(); p && p->enabled()) {
        // An endless plane: a wide patch of it around its origin.
        r.DrawMesh(plane, Mat4::TRS(t.position(), t.rotation(), {40, 1, 40}), kGround);
        // The grid moves to the first plane facing up to within about 2.6 degrees; later planes
        // leave it there.
        if (!groundFound && Vec3::Dot(t.up(), Vec3::up()) > 0.999f) {
          r.settings.gridHeight = t.position().y;
          groundFound = true;
        }
      }
      // A mesh collider shows its triangles; its host box only serves the broad phase.
      if (auto* m = o.GetComponent<SV::SVTrimeshCollider>(); m && m->enabled() && m->data) {
        r.DrawMesh(MeshOf(m->data), t.localToWorldMatrix() * Mat4::Scale(m->worldScale), kGround);
        return;
      }
      // A terrain shows its grid, the same way.
      if (auto* terrain = o.GetComponent<SV::SVTerrainCollider>(); terrain && terrain->enabled() && terrain->terrainData) {
        for (const auto& chunk : TerrainMeshes(terrain->terrainData)) r.DrawMesh(chunk, t.localToWorldMatrix(), kTerrain);
        return;
      }
      bool anyVolume = false;
      for (host::Volume* v : o.GetComponents<host::Volume>()) {
        if (!v->enabled()) continue;
        // A bare trigger (a hand's reach, a zone) is no solid to show; an engine collider's volume is.
        if (v->isTrigger && !o.GetComponent<SV::SVCollider>()) continue;
        anyVolume = true;
        host::ShapeDims d = v->worldDims();
        Vec3 c = v->worldCenter();
        Quat q = v->worldRotation();
        Color col = ColorOf(StateOf(o, v));
        switch (d.kind) {
          // The dimensions are half extents and the cube mesh is scaled by full edges, hence the
          // doubling.
          case host::VolumeShape::Box: r.DrawMesh(cube, Mat4::TRS(c, q, d.halfExtents * 2.0f), col); break;
          case host::VolumeShape::Sphere: {
            float s = d.radius * 2.0f;
            r.DrawMesh(sphere, Mat4::TRS(c, q, {s, s, s}), col);
            break;
          }
          case host::VolumeShape::Capsule: {
            // The axis turned onto y, then a cylinder and two end spheres.
            Quat toAxis = d.axis == 0 ? Quat::Euler(0, 0, 90) : (d.axis == 2 ? Quat::Euler(90, 0, 0) : Quat::identity());
            // The turn onto the capsule's axis applies first, in the shape's own space, and the
            // shape's world rotation after it. Whether y lands on the positive or negative axis
            // makes no difference, as both ends look alike.
            Quat qa = q * toAxis;
            // The half height includes the round ends. With half height 1 and radius 0.3, the end
            // spheres sit at 0.7 either side of the centre and their tips reach 1. A capsule
            // shorter than its own width gives 0 and is drawn as a sphere.
            float straight = std::max(0.0f, d.halfHeight - d.radius);
            float s = d.radius * 2.0f;
            Vec3 up = qa * Vec3::up();
            r.DrawMesh(cylinder, Mat4::TRS(c, qa, {s, straight, s}), col);
            r.DrawMesh(sphere, Mat4::TRS(c + up * straight, qa, {s, s, s}), col);
            r.DrawMesh(sphere, Mat4::TRS(c - up * straight, qa, {s, s, s}), col);
            break;
          }
        }
      }
      // A body with nothing to show: a small cube at its centre, turning with it.
      if (!anyVolume)
        if (auto* b = o.GetComponent<SV::SVRigidbody>())
          r.DrawMesh(cube, t.localToWorldMatrix() * Mat4::Scale(Vec3::one() * kMarkerSize),
                     ColorOf(b->autoEnabled() ? BodyState::Awake : BodyState::Asleep));
    });
  }
  // Without a level plane the grid goes back to 0, so it does not stay at the height of an earlier
  // scene's ground.
  if (!groundFound) r.settings.gridHeight = 0.0f;
}

void Viewer::OnAfterFrame() {
  ApplyTime();
  DrawShapes();
  if (SV::SVEngine* world = SV::SVEngine::Instance(); world && world->drawPhysics)
    for (SV::SVJoint* j : world->Joints()) SV::DrawJoint(*j);
  // The selection can outlive its object's use, so one being destroyed is skipped. An object with
  // several volumes gets a box for each, and an inactive one gets none.
  if (host::SceneObject* s = inspector.selected.get(); s && !s->IsDestroying())
    for (const Pickable& p : Pickables(host::Application::Current()))
      if (p.object == s) DrawBox(p.bounds, {1.0f, 0.9f, 0.2f, 1.0f});
}

void Viewer::DrawUi(host::Application& app) {
  const float pad = 10.0f;
  // With the inspector closed, the panel can go to the right edge. The open inspector takes that
  // side, and the panel then stays on the left.
  ImGuiIO& io = ImGui::GetIO();
  // The scene's own on-screen text starts at the left: keep the panel clear of it.
  if (SV::SVGUI::Instance() && !showInspector)
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - pad, pad), ImGuiCond_Always, ImVec2(1.0f, 0.0f));
  else
    ImGui::SetNextWindowPos(ImVec2(pad, pad), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.72f);
  ImGuiWindowFlags overlay = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("##overlay", nullptr, overlay)) {
    // Names and paths go through a "%s" format, so a percent sign in them is printed and not read
    // as a format code.
    ImGui::Text("%s", scene_ ? scene_->name().c_str() : "no scene");
    ImGui::TextDisabled("%s", options.scenePath.c_str());
    ImGui::Separator();
    SV::SVEngine* world = SV::SVEngine::Instance();
    int awake = 0, asleep = 0;
    if (world)
      for (SV::SVRigidbody* b : world->Bodies()) (b->autoEnabled() ? awake : asleep) += 1;
    ImGui::Text("%.0f fps", double(fps_));
    if (world) {
      ImGui::Text("pass %.3f ms + pair tests %.3f ms", passMs_, pairTestMs_);
      ImGui::Text("tick %d", world->PassCount());
      ImGui::Text("bodies %d awake, %d asleep", awake, asleep);
      ImGui::Text("contacts %d", world->ContactCount());
    } else {
      ImGui::TextDisabled("no physics world in this scene");
    }
    if (const SV::SVProfiler* profiler = SV::SVProfiler::Instance(); profiler && !profiler->blocks.empty()) {
      ImGui::Separator();
      std::string line;
      for (const auto& [name, block] : profiler->blocks) {
        block->BuildString(line);
        ImGui::TextUnformatted(line.c_str());
      }
    }
    ImGui::Text("time %.2f s%s", double(host::Time::time()), paused ? "   PAUSED" : "");
    if (ImGui::Button(paused ? "Run" : "Pause")) paused = !paused;
    ImGui::SameLine();
    // Sets the same flags as the N key; the step itself waits for ApplyTime.
    if (ImGui::Button("Step")) {
      paused = true;
      stepRequested_ = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Reload")) LoadScene();
    if (world) ImGui::Checkbox("draw physics", &world->drawPhysics);
    ImGui::SameLine();
    ImGui::Checkbox("inspector", &showInspector);
    if (!loadError_.empty()) ImGui::TextColored(ImVec4(1, 0.45f, 0.35f, 1), "%s", loadError_.c_str());
    if (showHelp) {
      ImGui::Separator();
      if (sceneCameras_) {
        ImGui::TextDisabled("the scene's own camera and keys show it");
      } else {
        ImGui::TextDisabled("right drag look, middle drag pan, wheel zoom");
        ImGui::TextDisabled("WASD/arrows fly, Q/E down/up, Shift fast, F frame");
      }
      const char* click = sceneHand_ ? "left drag pulls bodies" : "click select";
      ImGui::TextDisabled("%s, %s pause, N step, P physics", click, playable ? "Pause key" : "Space");
      ImGui::TextDisabled(playable ? "I inspector, R reload, G grid, F12 screenshot, F11 full screen"
                                   : "Tab inspector, R reload, G grid, F12 screenshot, F11 full screen");
      ImGui::TextDisabled("awake bodies orange, asleep blue, static grey");
    }
  }
  // ImGui needs this call even when Begin returned false, so it stands outside the if. The same
  // holds for the child windows below.
  ImGui::End();

  if (showInspector) {
    // Narrow windows give the inspector less than half their width: at 800 pixels it takes 360,
    // and from about 934 upwards the full 420.
    float w = std::min(420.0f, io.DisplaySize.x * 0.45f);
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - w - pad, pad), ImGuiCond_Always);
    // Above the help line the demos draw across the bottom of the screen.
    ImGui::SetNextWindowSize(ImVec2(w, io.DisplaySize.y - 2 * pad - SV::DEMO_HELP_HEIGHT), ImGuiCond_Always);
    // Passing the flag gives the window a close button that clears it, which also updates the
    // overlay's checkbox.
    if (ImGui::Begin("Inspector", &showInspector, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
      // The tree takes the upper 35 percent of the space; the zero size of the second child means
      // all that remains.
      if (ImGui::BeginChild("tree", ImVec2(0, ImGui::GetContentRegionAvail().y * 0.35f), true)) inspector.DrawHierarchy(app);
      ImGui::EndChild();
      if (ImGui::BeginChild("selection", ImVec2(0, 0), false)) inspector.DrawSelection();
      ImGui::EndChild();
    }
    ImGui::End();
  }
}

}  // namespace viewer
