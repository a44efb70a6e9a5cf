#pragma once
// Draws the loaded scenes with OpenGL 3.3: every enabled camera in depth
// order, mesh displays with their materials (one per sub-mesh), lit by the
// main directional light with soft shadows, a sky gradient, distance haze, a
// ground grid, line displays and the frame's debug lines.
//
// Needs a current GL 3.3 core context (the window backend makes one).
#include <cstdint>
#include <memory>
#include <string>

#include "host/math/Color.h"
#include "host/math/Mat4.h"
#include "host/media/Mesh.h"
#include "host/media/Texture.h"

namespace host {

class Application;

// How much a frame may cost. High: per-pixel shading with highlights, a 2048
// shadow map read with 9 filtered taps, 4x anti-aliasing, full resolution.
// Medium: per-pixel shading, a 1024 map with one filtered tap, no
// anti-aliasing, the scene at 0.8 of the window's resolution. Low: shading
// per vertex, a 512 map with one filtered tap, the scene at half the
// resolution, enlarged to the window by its nearest pixels; the cheap path
// for software renderers. The interface is always drawn at full resolution.
enum class RenderQuality { Low, Medium, High };

// Reads "low", "medium" or "high"; false for anything else.
bool ParseRenderQuality(const std::string& text, RenderQuality& out);
const char* RenderQualityName(RenderQuality quality);

struct RenderSettings {
  bool sky = true;          // gradient behind cameras that clear to their colour
  bool shadows = true;      // from the main light, when it casts them
  bool perPixelLighting = true;  // false: lighting per vertex, only shadows per pixel
  int shadowMapSize = 2048;      // texels per side, 256 to 4096
  bool softShadows = true;       // 9 filtered taps instead of 1
  bool specular = true;          // highlights (per-pixel lighting only)
  float renderScale = 1.0f;      // the scene's resolution against the window's, 0.25..1 (the backend applies it)
  // > 0: shadows cover this radius around the camera's point of interest
  // (driving games); 0: they fit what casts them near the camera.
  float shadowDistance = 0.0f;
  bool haze = true;         // distant surfaces fade towards the horizon colour
  bool grid = true;         // lines on a horizontal plane, every gridCell and every 10 cells
  float gridHeight = 0.0f;
  float gridCell = 1.0f;
  float gridExtent = 150.0f;  // fades out at this distance from the camera
  bool debugLines = true;
  float hazeDistance = 250.0f;  // distance at which haze reaches about two thirds

  // Shading and shadow settings of a quality level; the other fields stay.
  void ApplyQuality(RenderQuality quality);
};

struct RenderStats {
  int cameras = 0;
  int meshes = 0;
  int triangles = 0;
  int lines = 0;
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Compiles the shaders and makes the shadow map; false with a reason.
  bool Init(std::string& error);

  RenderSettings settings;

  // A mesh drawn this frame only, lit like a mesh display, tinted by color.
  void DrawMesh(std::shared_ptr<const Mesh> mesh, const Mat4& localToWorld, const Color& color, bool lit = true);

  // Every enabled camera's view into the bound framebuffer (width x height pixels).
  void Render(Application& app, int width, int height);

  // GL texture name of a texture, uploaded again when its pixels changed.
  unsigned TextureId(const std::shared_ptr<const Texture>& texture);

  // Forgets this frame's extra meshes and the GPU copies of freed meshes and textures.
  void EndFrame();

  const RenderStats& stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
