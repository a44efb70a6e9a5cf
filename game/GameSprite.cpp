/*
 * Draws the interface pictures in code and puts them on the Image beside the component. OnCreate
 * turns the widget size into a pixel size, DrawShape clamps it and looks in a cache, and on a miss
 * Draw paints the named shape on a Canvas and converts it to a texture. Most shapes are signed
 * distance functions, negative inside and in pixels, which Cover turns into soft-edged opacity.
 * Taking the min of two distances joins shapes, and later fills lie over earlier ones. Many shapes
 * are white or grey so that the widget's colour can tint them.
 */
#include "game/GameSprite.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>

#include "host/math/Mathf.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"
#include "host/ui/Image.h"
#include "host/ui/UiRect.h"

namespace game {
namespace {

constexpr float kPi = 3.14159265f;

struct P {
  float x, y;
};

float Len(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed distance to a box of half size (hw, hh) with rounded corners, centred at 0.
float RoundedBox(P p, float hw, float hh, float r) {
  // Measures against a box shrunk by r, then takes r off again, which rounds the corners. For half
  // size 10 x 5 and r = 2, the point (12, 0) gives qx = 4 and qy = -3, so the distance is 4 - 2 =
  // 2. r must not exceed either half size.
  float qx = std::fabs(p.x) - (hw - r), qy = std::fabs(p.y) - (hh - r);
  return Len(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Distance from p to the nearest point of the line from a to b. h is the position along it, held
// to 0 ... 1 so that the ends are round: for (5, 4) against (0, 0) to (2, 0), h is 2.5, clamped to
// 1, and the distance is 5. The two ends must differ, since their squared distance is the divisor.
float Segment(P p, P a, P b) {
  float px = p.x - a.x, py = p.y - a.y, bx = b.x - a.x, by = b.y - a.y;
  float h = host::Mathf::Clamp01((px * bx + py * by) / (bx * bx + by * by));
  return Len(px - bx * h, py - by * h);
}

// Coverage of a pixel from a signed distance in pixels (soft one-pixel edge).
float Cover(float d) { return host::Mathf::Clamp01(0.5f - d); }

// A pixel buffer stored row by row, with row 0 at the bottom and colour not multiplied by alpha.
// It starts fully transparent, so the first fill on a pixel sets its colour outright.
struct Canvas {
  int w, h;
  std::vector<host::Color> px;
  Canvas(int w_, int h_) : w(w_), h(h_), px(std::size_t(w_) * h_, host::Color{1, 1, 1, 0}) {}
  // Paints colour c over every pixel with coverage from f(x, y) (pixel centres, y up).
  void Fill(const host::Color& c, const std::function<float(float, float)>& coverage) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float a = coverage(x + 0.5f, y + 0.5f) * c.a;
        if (a <= 0.0f) continue;
        host::Color& d = px[std::size_t(y) * w + x];
        // Normal "over" blending. Dividing by the combined alpha below gives plain colour again:
        // white at 0.5 over opaque black yields alpha 1 and grey 0.5.
        float out = a + d.a * (1 - a);
        if (out <= 0.0f) continue;
        d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
        d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
        d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
        d.a = out;
      }
  }
  std::shared_ptr<host::Texture> Finish() const {
    auto t = std::make_shared<host::Texture>(w, h);
    t->SetPixels(px);
    t->Apply();
    return t;
  }
};

// A plate: a shape, lighter at the top, with a thin bright rim on its upper edge.
void Plate(Canvas& c, const std::function<float(P)>& sdf) {
  const float H = float(c.h);
  c.Fill({1, 1, 1, 1}, [&](float x, float y) {
    (void)y;
    return Cover(sdf({x, y}));
  });
  // Shade towards the bottom (multiplies the widget's colour down to 78 %).
  for (int y = 0; y < c.h; ++y) {
    // Runs from 0.78 in the bottom row to 1 in the top row; the max avoids a division by zero on a
    // one-row canvas.
    float k = 0.78f + 0.22f * (float(y) / std::max(1.0f, H - 1));
    for (int x = 0; x < c.w; ++x) {
      host::Color& d = c.px[std::size_t(y) * c.w + x];
      // Alpha is left alone, so the outline from the fill above survives.
      d.r = d.g = d.b = k;
    }
  }
  c.Fill({1, 1, 1, 0.9f}, [&](float x, float y) {
    float d = sdf({x, y});
    // A band from 0.5 to 2.5 pixels inside the edge, limited to the upper part of the plate. It is
    // drawn after the shading, which would overwrite its colour.
    return y > H * 0.55f ? Cover(std::fabs(d + 1.5f) - 1.0f) : 0.0f;
  });
}

// Closed track outline of track k as a point on the unit loop at angle t.
P TrackPoint(int k, float t) {
  const float a[8] = {0.22f, 0.30f, 0.12f, 0.35f, 0.25f, 0.18f, 0.28f, 0.32f};
  // Whole numbers of lobes make the curve meet itself after a full turn.
  const int lobes[8] = {2, 3, 4, 2, 5, 3, 2, 3};
  const float phase[8] = {0.3f, 1.1f, 0.0f, 2.0f, 0.7f, 1.7f, 2.6f, 0.9f};
  // Indexes outside 1 ... 8 use the nearest track's shape instead of reading past the tables.
  int i = std::clamp(k - 1, 0, 7);
  // The two waves take away at most 0.35 + 0.08, so the radius stays positive and the loop never
  // crosses itself.
  float r = 1.0f + a[i] * std::sin(lobes[i] * t + phase[i]) + 0.08f * std::sin((lobes[i] + 2) * t);
  return {r * std::cos(t) * 1.35f, r * std::sin(t) * 0.8f};
}

void DrawTrack(Canvas& c, int k) {
  // Ground of each track: harbour blue-grey, desert, city night, snow, forest, canyon, sunset, circuit green.
  const host::Color ground[8] = {{0.30f, 0.42f, 0.52f, 1}, {0.86f, 0.68f, 0.40f, 1}, {0.10f, 0.10f, 0.20f, 1},
                                 {0.88f, 0.92f, 0.97f, 1}, {0.18f, 0.40f, 0.20f, 1}, {0.66f, 0.34f, 0.20f, 1},
                                 {0.90f, 0.50f, 0.35f, 1}, {0.26f, 0.56f, 0.26f, 1}};
  const host::Color asphalt{0.16f, 0.16f, 0.19f, 1};
  const host::Color kerb = k == 3 ? host::Color{0.2f, 0.95f, 1.0f, 1} : host::Color{0.95f, 0.25f, 0.2f, 1};
  const int i = std::clamp(k - 1, 0, 7);
  const float W = float(c.w), H = float(c.h);
  const float rr = std::min(W, H) * 0.08f;
  auto inside = [&](float x, float y) { return Cover(RoundedBox({x - W / 2, y - H / 2}, W / 2, H / 2, rr)); };
  c.Fill(ground[i], inside);
  // Texture of the ground: soft darker blotches.
  for (int b = 0; b < 9; ++b) {
    // The fractional part scatters the blotches but gives the same layout on each run. For track 1
    // and b = 0, 0.37 * 3 = 1.11 leaves 0.11, which puts the blotch at about 19 % of the width.
    float bx = W * (0.1f + 0.8f * std::fmod(0.37f * (b + 1) * (k + 2), 1.0f));
    float by = H * (0.1f + 0.8f * std::fmod(0.61f * (b + 3) * (k + 1), 1.0f));
    float br = std::min(W, H) * (0.05f + 0.04f * (b % 3));
    host::Color shade = ground[i];
    shade.r *= 0.85f, shade.g *= 0.85f, shade.b *= 0.85f;
    // The smaller of the two coverages keeps a blotch from spilling over the rounded corners.
    c.Fill(shade, [&](float x, float y) { return std::min(inside(x, y), Cover(Len(x - bx, y - by) - br)); });
  }
  // The loop, sampled as a polyline.
  const int n = 160;
  std::vector<P> pts(n);
  const float s = std::min(W / 3.3f, H / 2.0f) * 0.95f;
  for (int j = 0; j < n; ++j) {
    P q = TrackPoint(k, 2 * kPi * j / n);
    pts[j] = {W / 2 + q.x * s, H / 2 + q.y * s};
  }
  const float road = std::min(W, H) * 0.055f;
  // Distance to the loop, filled in near each segment only.
  std::vector<float> dmap(std::size_t(c.w) * c.h, 1e9f);
  // Must stay larger than the kerb's outer edge, which is road + 2 plus half a pixel of softness.
  // Pixels beyond it keep 1e9 and get no coverage.
  const float reach = road + 4.0f;
  for (int j = 0; j < n; ++j) {
    // The modulo joins the last point to the first and closes the loop.
    P a = pts[j], b = pts[(j + 1) % n];
    // The box around the segment is cut to the canvas, so parts of the loop outside it never index
    // the map out of range.
    int x0 = std::max(0, int(std::min(a.x, b.x) - reach)), x1 = std::min(c.w - 1, int(std::max(a.x, b.x) + reach));
    int y0 = std::max(0, int(std::min(a.y, b.y) - reach)), y1 = std::min(c.h - 1, int(std::max(a.y, b.y) + reach));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        float& d = dmap[std::size_t(y) * c.w + x];
        d = std::min(d, Segment({x + 0.5f, y + 0.5f}, a, b));
      }
  }
  // Fill passes pixel centres, such as 3.5, and truncation gives back pixel 3.
  auto at = [&](float x, float y) { return dmap[std::size_t(int(y)) * c.w + int(x)]; };
  // Painted first and two pixels wider, so the asphalt on top leaves it showing as a border on
  // both sides.
  c.Fill(kerb, [&](float x, float y) { return Cover(at(x, y) - road - 2.0f); });
  c.Fill(asphalt, [&](float x, float y) { return Cover(at(x, y) - road); });
  // Start line across the track at angle 0.
  P a = pts[0], b = pts[1];
  float dx = b.x - a.x, dy = b.y - a.y, l = Len(dx, dy);
  // Unit vector at right angles to the first segment; the start line reaches one road half-width
  // along it to either side.
  P nrm{-dy / l, dx / l};
  c.Fill({1, 1, 1, 1}, [&](float x, float y) {
    return Cover(Segment({x, y}, {a.x - nrm.x * road, a.y - nrm.y * road}, {a.x + nrm.x * road, a.y + nrm.y * road}) - 1.5f);
  });
}

// Returns null for a name it doesn't know. Coordinates have y pointing up, and sizes are fractions
// of the shorter side m where a shape must keep its proportions.
std::shared_ptr<host::Texture> Draw(const std::string& shape, int w, int h, float radius, int index) {
  Canvas c(w, h);
  const float W = float(w), H = float(h), m = std::min(W, H);
  auto centred = [&](P p) { return P{p.x - W / 2, p.y - H / 2}; };
  if (shape == "Rounded") {
    // The one-pixel inset leaves room for the soft edge, and the radius cap stops opposite corners
    // from overlapping.
    Plate(c, [&](P p) { return RoundedBox(centred(p), W / 2 - 1, H / 2 - 1, std::min(radius, m / 2 - 1)); });
  } else if (shape == "Pill") {
    Plate(c, [&](P p) { return RoundedBox(centred(p), W / 2 - 1, H / 2 - 1, m / 2 - 1); });
  } else if (shape == "Circle") {
    Plate(c, [&](P p) { return Len(centred(p).x, centred(p).y) - (m / 2 - 1); });
  } else if (shape == "Swatch") {
    c.Fill({0.85f, 0.88f, 0.95f, 1}, [&](float x, float y) { return Cover(Len(x - W / 2, y - H / 2) - (m / 2 - 1)); });
    c.Fill({1, 1, 1, 1}, [&](float x, float y) { return Cover(Len(x - W / 2, y - H / 2) - (m / 2 - m * 0.09f)); });
    // The swatch shows the image colour; the outer ring is tinted by it too, a little paler.
  } else if (shape == "Coin") {
    const host::Color gold{1.0f, 0.78f, 0.18f, 1}, dark{0.80f, 0.52f, 0.05f, 1}, shine{1.0f, 0.93f, 0.6f, 1};
    auto d = [&](float x, float y) { return Len(x - W / 2, y - H / 2); };
    // Painted from back to front: dark rim, gold face, inner ring, then the highlight. Another
    // order would bury the details.
    c.Fill(dark, [&](float x, float y) { return Cover(d(x, y) - (m / 2 - 1)); });
    c.Fill(gold, [&](float x, float y) { return Cover(d(x, y) - (m / 2 - m * 0.12f)); });
    c.Fill(dark, [&](float x, float y) { return Cover(std::fabs(d(x, y) - m * 0.30f) - m * 0.025f); });
    c.Fill(shine, [&](float x, float y) {
      return Cover(Segment({x, y}, {W / 2 - m * 0.12f, H / 2 + m * 0.14f}, {W / 2 + m * 0.02f, H / 2 + m * 0.22f}) - m * 0.04f);
    });
  } else if (shape == "Lock") {
    const host::Color body{1, 1, 1, 1};
    c.Fill(body, [&](float x, float y) {
      P q{x - W / 2, y - H * 0.62f};
      float ring = std::fabs(Len(q.x, std::max(q.y, 0.0f)) - m * 0.22f) - m * 0.06f;
      if (q.y < 0.0f) ring = std::fabs(std::fabs(q.x) - m * 0.22f) - m * 0.06f;
      return Cover(ring);
    });
    c.Fill(body, [&](float x, float y) { return Cover(RoundedBox({x - W / 2, y - H * 0.36f}, m * 0.36f, m * 0.27f, m * 0.06f)); });
    c.Fill({0.1f, 0.12f, 0.2f, 1}, [&](float x, float y) {
      // The min joins the round hole and the slot below it into one keyhole.
      return Cover(std::min(Len(x - W / 2, y - H * 0.39f) - m * 0.06f, Segment({x, y}, {W / 2, H * 0.39f}, {W / 2, H * 0.24f}) - m * 0.03f));
    });
  } else if (shape == "ArrowLeft" || shape == "ArrowRight") {
    // The sign mirrors the tip and both strokes, so one formula draws either arrow.
    float s = shape == "ArrowLeft" ? 1.0f : -1.0f;
    P tip{W / 2 - s * m * 0.14f, H / 2};
    c.Fill({1, 1, 1, 1}, [&](float x, float y) {
      float d = std::min(Segment({x, y}, tip, {tip.x + s * m * 0.22f, H / 2 + m * 0.22f}),
                         Segment({x, y}, tip, {tip.x + s * m * 0.22f, H / 2 - m * 0.22f}));
      return Cover(d - m * 0.06f);
    });
  } else if (shape == "Check") {
    c.Fill({1, 1, 1, 1}, [&](float x, float y) {
      P a{W / 2 - m * 0.2f, H / 2}, b{W / 2 - m * 0.05f, H / 2 - m * 0.16f}, e{W / 2 + m * 0.22f, H / 2 + m * 0.18f};
      return Cover(std::min(Segment({x, y}, a, b), Segment({x, y}, b, e)) - m * 0.06f);
    });
  } else if (shape == "Ring") {
    c.Fill({1, 1, 1, 1}, [&](float x, float y) {
      float ang = std::atan2(y - H / 2, x - W / 2);
      // Leaves an opening at the top, from about 52 to 126 degrees.
      float gap = ang > 0.9f && ang < 2.2f ? 0.0f : 1.0f;
      return gap * Cover(std::fabs(Len(x - W / 2, y - H / 2) - m * 0.38f) - m * 0.07f);
    });
  } else if (shape == "Logo") {
    // A tyre-track swoosh through a ring.
    c.Fill({1, 1, 1, 1}, [&](float x, float y) { return Cover(std::fabs(Len(x - W / 2, y - H / 2) - m * 0.40f) - m * 0.07f); });
    c.Fill({1, 1, 1, 1}, [&](float x, float y) {
      float d = 1e9f;
      for (int j = 0; j < 24; ++j) {
        float t0 = j / 24.0f, t1 = (j + 1) / 24.0f;
        // One full sine wave on a rising line, from 18 % to 82 % of the width, approximated by 24
        // straight pieces.
        auto curve = [&](float t) { return P{W * (0.18f + 0.64f * t), H * (0.30f + 0.40f * t + 0.18f * std::sin(t * 2 * kPi))}; };
        d = std::min(d, Segment({x, y}, curve(t0), curve(t1)));
      }
      return Cover(d - m * 0.055f);
    });
  } else if (shape == "Backdrop") {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float t = float(y) / std::max(1, h - 1);
        float glow = std::exp(-std::pow((x - W * 0.5f) / (W * 0.45f), 2.0f) - std::pow((y - H * 0.45f) / (H * 0.55f), 2.0f));
        host::Color& d = c.px[std::size_t(y) * w + x];
        // Writes opaque pixels directly, so this must come before the streaks, which blend over
        // it.
        d = {0.05f + 0.05f * t + 0.10f * glow, 0.06f + 0.06f * t + 0.07f * glow, 0.11f + 0.10f * t + 0.12f * glow, 1};
      }
    // Diagonal speed streaks.
    for (int s = 0; s < 7; ++s) {
      float y0 = H * (0.15f + 0.11f * s), len = W * (0.25f + 0.07f * (s % 3));
      float x0 = W * std::fmod(0.23f * (s + 1) * 3.1f, 1.0f);
      c.Fill({1.0f, 0.55f, 0.15f, 0.10f + 0.04f * (s % 2)}, [&](float x, float y) {
        return Cover(Segment({x, y}, {x0, y0}, {x0 + len, y0 + len * 0.18f}) - H * 0.004f);
      });
    }
  } else if (shape == "ShadeLeft" || shape == "ShadeBottom") {
    bool left = shape == "ShadeLeft";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float t = left ? float(x) / std::max(1, w - 1) : float(y) / std::max(1, h - 1);
        // Opacity is 0.88 at the left or bottom edge and 0 at the opposite one. Squaring t holds
        // the dark part longer: halfway across it is still 0.66.
        float a = 0.88f * (1.0f - t * t);
        c.px[std::size_t(y) * w + x] = {0.02f, 0.03f, 0.07f, a};
      }
  } else if (shape == "Track") {
    DrawTrack(c, index);
  } else {
    return nullptr;
  }
  auto tex = c.Finish();
  tex->name = shape;
  return tex;
}

}  // namespace

std::shared_ptr<host::Texture> DrawShape(const std::string& shape, int width, int height, float radius, int index) {
  static std::map<std::tuple<std::string, int, int, int, int>, std::shared_ptr<host::Texture>> cache;
  // Clamped before the key is built, so requests beyond the limits share one entry and no buffer
  // exceeds 1024 x 1024.
  width = std::clamp(width, 4, 1024);
  height = std::clamp(height, 4, 1024);
  // The radius counts in tenths of a pixel, so 12.34 and 12.38 share whichever picture was drawn
  // first.
  auto key = std::make_tuple(shape, width, height, int(radius * 10), index);
  // The texture is shared by all callers with this key, so changing its pixels would alter each of
  // their pictures.
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto tex = Draw(shape, width, height, radius, index);
  if (tex) cache.emplace(key, tex);
  return tex;
}

HOST_DEFINE_COMPONENT(GameSprite, "game.GameSprite") {
  t.Field("shape", &GameSprite::shape);
  t.Field("radius", &GameSprite::radius);
  t.Field("index", &GameSprite::index);
}

void GameSprite::OnCreate() {
  auto* img = sceneObject().GetComponent<host::Image>();
  if (!img) {
    host::Log::Warning(sceneObject().name + ": GameSprite needs an Image on the same object");
    return;
  }
  // Pictures are drawn at twice the widget's reference size, so they stay
  // sharp on larger windows; stretched widgets get a screen-sized picture.
  host::Vec2 size{640, 360};
  // sizeDelta is the widget's real size only when both anchors coincide; a stretched widget keeps
  // the default above.
  if (auto* r = sceneObject().GetComponent<host::UiRect>(); r && r->anchorMin == r->anchorMax) size = r->sizeDelta;
  // A 200 x 60 plate with radius 12 is drawn at 400 x 120 with radius 24. At the default size the
  // three soft backgrounds come out at 320 x 180.
  const float scale = shape == "Backdrop" || shape == "ShadeLeft" || shape == "ShadeBottom" ? 0.5f : 2.0f;
  // Sizes and radii come from the scene: only sensible ones reach the drawing.
  auto sane = [](float v, float hi) { return std::isfinite(v) ? std::clamp(v, 0.0f, hi) : 0.0f; };
  auto tex = DrawShape(shape, int(sane(size.x * scale, 4096.0f)), int(sane(size.y * scale, 4096.0f)),
                       sane(radius * scale, 1024.0f), index);
  // The image keeps whatever sprite it had.
  if (!tex) {
    host::Log::Warning(sceneObject().name + ": no picture named \"" + shape + "\"");
    return;
  }
  img->sprite = host::Sprite::Create(tex);
}

}  // namespace game
