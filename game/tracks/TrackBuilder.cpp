/*
 * Builds a whole closed track from a loop of control points: drawn road, barriers, collision
 * boxes, scenery and sun. Build first samples the centre line into samples_, and the later steps
 * read positions, right vectors and distances from it, so sampling has to come first. Drawn
 * geometry goes through MeshBuilder into child objects, cut into pieces, while collision uses
 * separate boxes that follow the same centre line and half width. Scenery is drawn from a seeded
 * generator, which makes its layout depend on the order of the draws.
 */
#include "game/tracks/TrackBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "game/tracks/MeshBuilder.h"
#include "host/math/Mathf.h"
#include "host/media/Material.h"
#include "host/media/Mesh.h"
#include "host/media/MeshDisplay.h"
#include "host/physics/Volume.h"
#include "host/render/Camera.h"
#include "host/render/Light.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace game {

using host::Color;
using host::Mathf;
using host::Quat;
using host::Vec3;

HOST_DEFINE_COMPONENT(TrackBuilder, "game.TrackBuilder") {
  t.Field("points", &TrackBuilder::points);
  t.Field("roadWidth", &TrackBuilder::roadWidth);
  t.Field("runoffWidth", &TrackBuilder::runoffWidth);
  t.Field("barrierHeight", &TrackBuilder::barrierHeight);
  t.Field("sampleSpacing", &TrackBuilder::sampleSpacing);
  t.Field("scenery", &TrackBuilder::scenery);
  t.Field("sceneryCount", &TrackBuilder::sceneryCount);
  t.Field("seed", &TrackBuilder::seed);
  t.Field("asphalt", &TrackBuilder::asphalt);
  t.Field("runoff", &TrackBuilder::runoff);
  t.Field("ground", &TrackBuilder::ground);
  t.Field("barrierA", &TrackBuilder::barrierA);
  t.Field("barrierB", &TrackBuilder::barrierB);
  t.Field("sky", &TrackBuilder::sky);
  t.Field("sunColor", &TrackBuilder::sunColor);
  t.Field("sunEuler", &TrackBuilder::sunEuler);
  t.Field("ambient", &TrackBuilder::ambient);
}

namespace {

// Shared by the drawn walls, their collision boxes and the top edge of the earth banks, which
// therefore stay in line.
constexpr float kBarrierThickness = 0.45f;
// Height of the top of the ground's collision box, of the foot of the banks and of the scenery's
// base. The drawn floor lies 0.02 below it.
constexpr float kGroundLevel = -0.06f;

// Gives p1 at t = 0 and p2 at t = 1. The slope at p1 is (p2 - p0) / 2, which the leg before also
// ends with, so legs join without a kink.
Vec3 CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  float t2 = t * t, t3 = t2 * t;
  return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
          (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
         0.5f;
}

// Small deterministic generator for the scenery (the same track every time).
struct Dice {
  std::uint32_t state;
  float Unit() {
    state = state * 1664525u + 1013904223u;
    // Keeping 24 bits makes the float exact and always below 1, which the index picks in
    // BuildScenery rely on.
    return float(state >> 8) / float(1u << 24);
  }
  float Range(float a, float b) { return a + (b - a) * Unit(); }
};

// Above 1 lightens, below 1 darkens; alpha is kept and nothing is clamped here.
Color Shade(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

std::shared_ptr<host::Material> VertexColoured(const char* name, bool lit = true) {
  auto m = std::make_shared<host::Material>(Color::white(), name);
  if (!lit) m->shading = host::Shading::Unlit;
  return m;
}

host::SceneObject* MeshObject(host::Transform& parent, const char* name, const MeshBuilder& mesh, bool shadows,
                              bool lit = true) {
  host::SceneObject* o = host::SceneObject::Create(name, &parent);
  auto* d = o->AddComponent<host::MeshDisplay>();
  d->SetSharedMesh(mesh.Make(name));
  d->SetSharedMaterial(VertexColoured(name, lit));
  d->castShadows = shadows;
  return o;
}

// The road and its barriers are cut into stretches of this many samples
// and the scenery into square cells, each its own mesh: the renderer then
// skips what is outside the view and outside the shadow's reach.
constexpr std::size_t kSamplesPerPiece = 24;
constexpr float kSceneryCell = 40.0f;

void MeshObjects(host::Transform& parent, const char* name, const std::vector<MeshBuilder>& pieces, bool shadows,
                 bool lit = true) {
  for (const MeshBuilder& piece : pieces)
    if (!piece.empty()) MeshObject(parent, name, piece, shadows, lit);
}

// Scenery pieces by the cell they stand in.
struct CellPieces {
  std::map<std::pair<int, int>, MeshBuilder> cells;
  // Floor, not truncation, keeps the cells on both sides of zero apart: x = -10 falls in cell -1
  // and x = 10 in cell 0. Map entries do not move when others are added, so the returned reference
  // stays valid while more cells appear.
  MeshBuilder& At(const Vec3& p) {
    return cells[{int(std::floor(p.x / kSceneryCell)), int(std::floor(p.z / kSceneryCell))}];
  }
  void Make(host::Transform& parent, const char* name, bool shadows, bool lit = true) const {
    for (const auto& [cell, piece] : cells)
      if (!piece.empty()) MeshObject(parent, name, piece, shadows, lit);
  }
};

}  // namespace

// Walks the points as a closed loop, so the last leg leads back to the first point. Fewer than
// three points give an empty list, which Build takes as nothing to build.
std::vector<TrackSample> TrackBuilder::SampleCentreLine(const std::vector<Vec3>& p, float spacing) {
  std::vector<TrackSample> out;
  const int n = int(p.size());
  if (n < 3) return out;
  // Keeps a zero or tiny spacing from producing an endless number of samples.
  spacing = std::max(spacing, 0.25f);
  for (int i = 0; i < n; ++i) {
    const Vec3& p0 = p[std::size_t((i - 1 + n) % n)];
    const Vec3& p1 = p[std::size_t(i)];
    const Vec3& p2 = p[std::size_t((i + 1) % n)];
    const Vec3& p3 = p[std::size_t((i + 2) % n)];
    // A leg of 10 m at spacing 4 gets 3 steps. The straight distance between the points is used,
    // so samples on a curved leg lie somewhat further apart than leg / steps.
    int steps = std::max(1, int(std::ceil((p2 - p1).magnitude() / spacing)));
    for (int k = 0; k < steps; ++k) {
      TrackSample s;
      s.position = CatmullRom(p0, p1, p2, p3, float(k) / float(steps));
      out.push_back(s);
    }
  }
  // Repeating the first sample lets the builders treat the closing stretch as just another pair i,
  // i + 1, and gives the last sample the length of the full lap as its distance.
  out.push_back(out.front());
  float run = 0.0f;
  const std::size_t m = out.size();
  for (std::size_t i = 0; i < m; ++i) {
    if (i > 0) run += (out[i].position - out[i - 1].position).magnitude();
    out[i].distance = run;
    // Closed: the neighbours of the ends wrap round (the last sample repeats the first).
    const Vec3& prev = i == 0 ? out[m - 2].position : out[i - 1].position;
    const Vec3& next = i + 1 == m ? out[1].position : out[i + 1].position;
    Vec3 f = (next - prev).normalized();
    // Neighbours at the same spot leave no direction to normalise.
    if (f.sqrMagnitude() < 0.5f) f = Vec3::forward();
    out[i].forward = f;
    // The right vector is kept level, so the road climbs and falls but never banks. A line going
    // straight up leaves none, hence the fallback.
    Vec3 r = Vec3::Cross(Vec3::up(), f);
    r.y = 0.0f;
    out[i].right = r.normalized().sqrMagnitude() > 0.5f ? r.normalized() : Vec3::right();
  }
  return out;
}

// The geometry is built once, but the sky colour is set again on each enable for whichever camera
// is then the main one.
void TrackBuilder::OnEnable() {
  if (!built_) Build();
  if (host::Camera* cam = host::Camera::main()) cam->backgroundColor = sky;
}

void TrackBuilder::Build() {
  // Set before the early return, so a track with too few points is not sampled again on the next
  // enable.
  built_ = true;
  samples_ = SampleCentreLine(points, sampleSpacing);
  // Three points already give four samples with the closing one, so this catches the empty list.
  if (samples_.size() < 4) return;
  BuildRoad();
  BuildBarriers();
  BuildCollision();
  BuildScenery();
  BuildLight();
}

void TrackBuilder::BuildRoad() {
  // 100 samples give 5 pieces, and the last segment, 98, falls in piece 4. A piece left empty is
  // skipped by MeshObjects.
  std::vector<MeshBuilder> pieces(samples_.size() / kSamplesPerPiece + 1);
  // Distances from the centre line: w is the edge of the asphalt, c the outer edge of the kerb, h
  // the outer edge of the run-off, where the barrier stands.
  const float w = roadWidth * 0.5f, c = w + kCurbWidth, h = halfWidth();
  const Color curbRed{0.82f, 0.1f, 0.1f, 1}, curbWhite{0.93f, 0.93f, 0.93f, 1}, line{0.92f, 0.92f, 0.88f, 1};
  const Color dirt = Shade(ground, 0.7f);
  const Color wall = Shade(runoff, 0.55f);
  // A point beside the road near a part of it far away along the track
  // (where the road passes over itself): no bank may stand there.
  auto nearOtherPart = [&](const Vec3& p, float along) {
    for (const TrackSample& s : samples_) {
      float gap = std::fabs(s.distance - along);
      // Parts within 60 m along the lap are the road itself, not a crossing. The second test
      // covers the start line: on a 1000 m lap, a gap of 970 is really 30 m.
      if (gap < 60.0f || gap > length() - 60.0f) continue;
      Vec3 d = s.position - p;
      // Height is ignored, so a road passing above or below counts as near.
      d.y = 0.0f;
      if (d.sqrMagnitude() < (h + 3.0f) * (h + 3.0f)) return true;
    }
    return false;
  };
  // Cross-section bands: (from, to) across the road, left negative.
  for (std::size_t i = 0; i + 1 < samples_.size(); ++i) {
    const TrackSample& a = samples_[i];
    const TrackSample& b = samples_[i + 1];
    MeshBuilder& road = pieces[i / kSamplesPerPiece];
    // A and B give the point x metres right of the centre line at the start and end of the
    // segment; negative x is left. Neighbouring segments share these points, so the surface has no
    // cracks.
    auto A = [&](float x) { return a.position + a.right * x; };
    auto B = [&](float x) { return b.position + b.right * x; };
    // With x0 < x1 this corner order makes the normal point up.
    auto band = [&](float x0, float x1, const Color& col) { road.Quad(A(x0), B(x0), B(x1), A(x1), col); };
    // 3 m blocks: at 7 m the quotient is 2, which is even, so the kerb is red.
    bool stripe = int(a.distance / 3.0f) % 2 == 0;
    // Tested on the segment's start, so the line covers whole segments that begin from 1 m up to 4
    // m.
    bool start = a.distance < 4.0f && a.distance >= 1.0f;
    band(-h, -c, runoff);
    band(-c, -w, stripe ? curbRed : curbWhite);
    if (start) {
      // A chequered start line across the asphalt.
      const int squares = 12;
      for (int k = 0; k < squares; ++k) {
        float x0 = -w + 2.0f * w * float(k) / squares, x1 = -w + 2.0f * w * float(k + 1) / squares;
        // The whole metres shift the pattern: a segment starting at 1 m has its odd squares dark,
        // one starting at 2 m its even ones.
        bool dark = (k + int(a.distance)) % 2 == 0;
        band(x0, x1, dark ? Color{0.08f, 0.08f, 0.08f, 1} : curbWhite);
      }
    } else {
      band(-w, -0.12f, asphalt);
      // Dashes 0.24 m wide, painted for 4 m and then left as asphalt for 4 m.
      band(-0.12f, 0.12f, int(a.distance / 4.0f) % 2 == 0 ? line : asphalt);
      band(0.12f, w, asphalt);
    }
    band(w, c, stripe ? curbRed : curbWhite);
    band(c, h, runoff);
    // Where the road runs above the ground, an earth bank down to it.
    for (float side : {-1.0f, 1.0f}) {
      float x = side * (h + kBarrierThickness);
      Vec3 top0 = A(x), top1 = B(x);
      // A stretch this low needs no bank; one raised end is enough to get one.
      if (top0.y < 0.15f && top1.y < 0.15f) continue;
      if (nearOtherPart(top0, a.distance)) continue;
      // The foot moves out by 0.6 of the height: a road 5 m up gets a bank reaching 3 m out, and a
      // low one still gets 0.5 m.
      Vec3 out0 = top0 + a.right * side * std::max(0.5f, top0.y * 0.6f);
      Vec3 out1 = top1 + b.right * side * std::max(0.5f, top1.y * 0.6f);
      out0.y = out1.y = kGroundLevel;
      road.Quad(top0, top1, out1, out0, wall);
    }
  }
  // The ground, large enough to reach the haze.
  MeshBuilder floor;
  const float e = 1500.0f;
  Vec3 centre = samples_.front().position;
  centre.y = kGroundLevel - 0.02f;
  // In a grid of cells, so that haze worked out per vertex (low quality)
  // still reaches the ground's colour near the road.
  constexpr int kCells = 16;
  // 3000 m over 16 cells makes each 187.5 m wide.
  const float cell = 2.0f * e / float(kCells);
  for (int x = 0; x < kCells; ++x)
    for (int z = 0; z < kCells; ++z) {
      Vec3 c0 = centre + Vec3{-e + cell * float(x), 0, -e + cell * float(z)};
      floor.Quad(c0, c0 + Vec3{0, 0, cell}, c0 + Vec3{cell, 0, cell}, c0 + Vec3{cell, 0, 0}, ground);
    }
  (void)dirt;
  MeshObjects(transform(), "Road", pieces, false);
  MeshObject(transform(), "Ground", floor, false);
}

// Draws three faces per side and segment, leaving out the underside. Lighter tops and darker backs
// give the wall shape from vertex colour alone, and the colour changes every 4 m. What cars hit is
// made separately in BuildCollision.
void TrackBuilder::BuildBarriers() {
  std::vector<MeshBuilder> pieces(samples_.size() / kSamplesPerPiece + 1);
  const float h = halfWidth();
  for (std::size_t i = 0; i + 1 < samples_.size(); ++i) {
    const TrackSample& a = samples_[i];
    const TrackSample& b = samples_[i + 1];
    MeshBuilder& walls = pieces[i / kSamplesPerPiece];
    const Color& col = int(a.distance / 4.0f) % 2 == 0 ? barrierA : barrierB;
    for (float side : {-1.0f, 1.0f}) {
      Vec3 in0 = a.position + a.right * (side * h), in1 = b.position + b.right * (side * h);
      Vec3 out0 = a.position + a.right * (side * (h + kBarrierThickness));
      Vec3 out1 = b.position + b.right * (side * (h + kBarrierThickness));
      Vec3 up{0, barrierHeight, 0};
      walls.Quad(in0, in1, in1 + up, in0 + up, col);                   // face to the road
      walls.Quad(in0 + up, in1 + up, out1 + up, out0 + up, Shade(col, 1.08f));  // top
      walls.Quad(out0, out0 + up, out1 + up, out1, Shade(col, 0.8f));  // back
    }
  }
  MeshObjects(transform(), "Barriers", pieces, true);
}

void TrackBuilder::BuildCollision() {
  host::SceneObject* root = host::SceneObject::Create("Collision", &transform());
  // The ground under everything.
  host::SceneObject* g = host::SceneObject::Create("Ground volume", &root->transform());
  auto* gv = g->AddComponent<host::BoxVolume>();
  gv->size = {4000.0f, 1.0f, 4000.0f};
  // The box is 1 m thick, so lowering its centre by half puts its top at kGroundLevel.
  gv->center = {samples_.front().position.x, kGroundLevel - 0.5f, samples_.front().position.z};
  const float h = halfWidth();
  constexpr std::size_t kStride = 2;  // samples per collision segment
  for (std::size_t i = 0; i + 1 < samples_.size(); i += kStride) {
    // With an even number of samples the last segment spans one step instead of two and still ends
    // on the closing sample.
    std::size_t j = std::min(i + kStride, samples_.size() - 1);
    const TrackSample& a = samples_[i];
    const TrackSample& b = samples_[j];
    Vec3 dir = b.position - a.position;
    float len = dir.magnitude();
    // Also protects the divisions by len below.
    if (len < 1e-3f) continue;
    Vec3 mid = (a.position + b.position) * 0.5f;
    Vec3 right = (a.right + b.right).normalized();
    // The up axis is the cross product of direction and right, so the box pitches with the slope
    // while its width stays level.
    Quat rot = Quat::LookRotation(dir / len, Vec3::Cross(dir / len, right).normalized());
    // The segment's boxes overlap their neighbours by half their length, so
    // the outside of a bend has no gap and the surface stays one height.
    float overlapLen = len * 1.5f + 0.6f;
    Vec3 up = rot * Vec3::up();
    host::SceneObject* r = host::SceneObject::Create("Road volume", &root->transform());
    // The box is 0.7 thick and sunk by half of that, which puts its top face on the line between
    // the two samples.
    r->transform().SetPositionAndRotation(mid - up * 0.35f, rot);
    auto* rv = r->AddComponent<host::BoxVolume>();
    // Wide enough to reach 0.5 m past the outer face of each barrier, so no gap opens at the foot
    // of the walls.
    rv->size = {2.0f * (h + kBarrierThickness) + 1.0f, 0.7f, overlapLen};
    for (float side : {-1.0f, 1.0f}) {
      host::SceneObject* w = host::SceneObject::Create("Barrier", &root->transform());
      w->tag = "RoadSide";
      // Centred half a thickness beyond h, so the inner face matches the drawn wall. At 1.6 high
      // and 0.6 up it reaches from 0.2 below the road to 1.4 above it, whatever barrierHeight
      // says.
      w->transform().SetPositionAndRotation(mid + right * (side * (h + kBarrierThickness * 0.5f)) + up * 0.6f, rot);
      auto* wv = w->AddComponent<host::BoxVolume>();
      wv->size = {kBarrierThickness, 1.6f, overlapLen};
    }
  }
}

// Throws random spots beside the track, drops those too near any part of the road and fills the
// rest with props of the chosen theme. Each Dice call advances the one shared state, so adding,
// removing or moving a draw changes all the scenery that follows for a given seed.
void TrackBuilder::BuildScenery() {
  Dice dice{std::uint32_t(seed) * 2654435761u + 17u};
  CellPieces propCells, glowCells;
  MeshBuilder* props = nullptr;  // the cell of the prop being placed
  MeshBuilder* glow = nullptr;
  const float h = halfWidth();
  const float total = length();
  auto clearOfRoad = [&](const Vec3& p, float margin) {
    // Every second sample is enough here, as the margin is wide compared with a normal sample
    // spacing. Height is left out, which also keeps props from standing under a raised road.
    for (std::size_t k = 0; k < samples_.size(); k += 2) {
      Vec3 d = samples_[k].position - p;
      d.y = 0.0f;
      if (d.sqrMagnitude() < (h + margin) * (h + margin)) return false;
    }
    return true;
  };
  // Writes into whatever cell props points at when called, so props has to be set for the spot
  // first.
  auto tree = [&](const Vec3& at, float size, const Color& leaves, bool pine) {
    props->Box(at + Vec3{0, size * 0.35f, 0}, Quat::identity(), {size * 0.18f, size * 0.7f, size * 0.18f},
              Color{0.35f, 0.24f, 0.15f, 1});
    if (pine) {
      // Three tiers start at 0.45, 0.83 and 1.21 times the size and are 0.75 tall, so each
      // overlaps the next, with radii shrinking from 0.62 to 0.32.
      for (int k = 0; k < 3; ++k)
        props->Cone(at + Vec3{0, size * (0.45f + 0.38f * k), 0}, size * (0.62f - 0.15f * k), size * 0.75f, 7,
                   Shade(leaves, 0.9f + 0.08f * k));
    } else {
      props->Cone(at + Vec3{0, size * 0.55f, 0}, size * 0.7f, size * 1.1f, 8, leaves);
      props->Cone(at + Vec3{0, size * 1.05f, 0}, size * 0.5f, size * 0.8f, 8, Shade(leaves, 1.12f));
    }
  };
  const Color palette[] = {{0.85f, 0.3f, 0.2f, 1},  {0.2f, 0.45f, 0.8f, 1}, {0.95f, 0.75f, 0.2f, 1},
                           {0.25f, 0.65f, 0.35f, 1}, {0.9f, 0.9f, 0.9f, 1}, {0.55f, 0.25f, 0.65f, 1}};
  // Caps the search: a cramped layout that rejects many spots ends with fewer props instead of
  // looping on.
  const int tries = sceneryCount * 4;
  int placed = 0;
  for (int n = 0; n < tries && placed < sceneryCount; ++n) {
    float along = dice.Range(0.0f, total);
    // Takes the share of the lap as a share of the list: 250 m of 1000 m with 400 samples gives
    // sample 100. This is close enough for scattering; the bounds guard a very short lap and the
    // end of the list.
    std::size_t k = std::min(samples_.size() - 1, std::size_t(along / std::max(total, 1.0f) * float(samples_.size())));
    const TrackSample& s = samples_[k];
    float side = dice.Unit() < 0.5f ? -1.0f : 1.0f;
    float away = h + dice.Range(6.0f, 45.0f);
    Vec3 at = s.position + s.right * (side * away);
    at.y = kGroundLevel;
    // A spot can clear its own stretch and still land on another where the track doubles back, so
    // the whole lap is checked.
    if (!clearOfRoad(at, 5.0f)) continue;
    ++placed;
    // Looked up only after the spot is accepted. Both pointers must be renewed for each prop, or
    // it would land in the previous one's cell.
    props = &propCells.At(at);
    glow = &glowCells.At(at);
    float size = dice.Range(0.8f, 1.4f);
    Quat yaw = Quat::AngleAxis(dice.Range(0.0f, 360.0f), Vec3::up());
    switch (scenery) {
      case TrackScenery::Forest:
        tree(at, 5.0f * size, Color{0.16f, 0.42f + 0.1f * dice.Unit(), 0.15f, 1}, dice.Unit() < 0.3f);
        break;
      case TrackScenery::Snow:
        tree(at, 5.5f * size, Color{0.12f, 0.3f, 0.2f, 1}, true);
        // The heap is centred on the ground line, so only its upper half shows.
        if (dice.Unit() < 0.3f) props->Box(at, yaw, Vec3{3, 1.2f, 2.5f} * size, Color{0.95f, 0.96f, 1.0f, 1});
        break;
      case TrackScenery::Desert:
        if (dice.Unit() < 0.5f) {
          Color green{0.3f, 0.5f, 0.22f, 1};
          props->Box(at + Vec3{0, 2.0f * size, 0}, yaw, Vec3{0.7f, 4.0f, 0.7f} * size, green);
          props->Box(at + Vec3{0.7f * size, 2.6f * size, 0}, yaw, Vec3{1.4f, 0.5f, 0.5f} * size, green);
        } else {
          // Set 0.6 up with a half height of 0.8, so the rock sinks 0.2 times the size into the
          // ground.
          props->Box(at + Vec3{0, 0.6f * size, 0}, yaw, Vec3{3.5f, 1.6f, 2.6f} * size, Color{0.72f, 0.52f, 0.34f, 1});
        }
        break;
      case TrackScenery::Canyon: {
        float tall = dice.Range(6.0f, 22.0f);
        props->Box(at + Vec3{0, tall * 0.5f, 0}, yaw, Vec3{dice.Range(6, 14), tall, dice.Range(6, 14)},
                  Color{0.62f + 0.1f * dice.Unit(), 0.32f, 0.2f, 1});
        break;
      }
      case TrackScenery::City: {
        float tall = dice.Range(10.0f, 38.0f);
        // Braces evaluate from left to right, so the width is always drawn before the depth.
        Vec3 size3{dice.Range(8, 16), tall, dice.Range(8, 16)};
        props->Box(at + Vec3{0, tall * 0.5f, 0}, yaw, size3, Shade(Color{0.2f, 0.22f, 0.3f, 1}, 0.8f + 0.4f * dice.Unit()));
        // Lit windows: bands of light on the faces (drawn unlit, they glow at night).
        const Color neon[] = {{0.1f, 0.9f, 1.0f, 1}, {1.0f, 0.3f, 0.75f, 1}, {1.0f, 0.85f, 0.3f, 1}};
        // 2.99 keeps the index within 0 to 2; palette uses 5.99 for its six entries in the same
        // way.
        Color lamp = neon[int(dice.Unit() * 2.99f)];
        // A tower 20 m tall gets bands at 4, 9 and 14 m. They are 0.1 wider than the walls, so
        // they stand out 0.05 on each side instead of hiding inside.
        for (float y = 4.0f; y < tall - 2.0f; y += 5.0f)
          glow->Box(at + Vec3{0, y, 0}, yaw, Vec3{size3.x + 0.1f, 0.5f, size3.z + 0.1f}, lamp);
        break;
      }
      case TrackScenery::Harbour: {
        Color col = palette[int(dice.Unit() * 5.99f)];
        // Gives 1 to 3 boxes. Each is 2.6 high and the first is centred at 1.3, so they stack from
        // the ground without gaps.
        int stack = 1 + int(dice.Unit() * 3.0f);
        for (int k2 = 0; k2 < stack; ++k2)
          props->Box(at + Vec3{0, 1.3f + 2.6f * k2, 0}, yaw, {6.0f, 2.6f, 2.4f}, Shade(col, 0.85f + 0.1f * k2));
        break;
      }
      case TrackScenery::Pier: {
        props->Box(at + Vec3{0, 3.0f, 0}, Quat::identity(), {0.25f, 6.0f, 0.25f}, Color{0.3f, 0.3f, 0.32f, 1});
        glow->Box(at + Vec3{0, 6.1f, 0}, Quat::identity(), {0.7f, 0.35f, 0.7f}, Color{1.0f, 0.85f, 0.55f, 1});
        if (dice.Unit() < 0.4f) tree(at + Vec3{3, 0, 0}, 4.0f, Color{0.25f, 0.5f, 0.2f, 1}, false);
        break;
      }
      case TrackScenery::Circuit:
        // The random draw comes first in the test, so it is used up whether or not the spot is
        // near enough. Each of the four rows stands 0.8 higher and 1 m further from the road than
        // the one before.
        if (dice.Unit() < 0.25f && away < h + 20.0f) {
          // A grandstand facing the road.
          Quat face = Quat::LookRotation(s.right * -side, Vec3::up());
          for (int row = 0; row < 4; ++row)
            props->Box(at + Vec3{0, 0.6f + row * 0.8f, 0} + s.right * (side * row * 1.0f), face, {14.0f, 1.2f, 1.0f},
                      Shade(palette[row % 6], 0.9f));
        } else {
          tree(at, 5.0f * size, Color{0.2f, 0.45f, 0.18f, 1}, false);
        }
        break;
    }
  }
  propCells.Make(transform(), "Scenery", true);
  // Kept apart from the props because these meshes are unlit and cast no shadow, settings that
  // apply to a whole object.
  glowCells.Make(transform(), "Lights", false, false);
}

// The sun is a child of the track, and the scene's ambient colour is set through the same light.
void TrackBuilder::BuildLight() {
  host::SceneObject* sun = host::SceneObject::Create("Sun", &transform());
  sun->transform().SetRotation(Quat::Euler(sunEuler));
  auto* light = sun->AddComponent<host::Light>();
  light->color = sunColor;
  light->ambient = ambient;
  light->shadows = host::LightShadows::Soft;
  light->shadowStrength = 0.75f;
}

}  // namespace game
