/*
 * Draws the scenes of an application through OpenGL into whatever framebuffer is bound when Render
 * is called. Init must succeed first. Render gathers mesh displays and queued meshes into draw
 * items, fills one shadow map from the light, and then for each enabled camera draws opaque items,
 * sky, grid, transparent items, ribbons and debug lines, in that order. GPU copies of meshes and
 * textures are cached by address and refreshed when their version changes. EndFrame empties the
 * queue and frees copies whose owners are gone, so it belongs after the frame's last Render.
 */
#include "host/window/Renderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "host/app/Application.h"
#include "host/media/MeshDisplay.h"
#include "host/render/Camera.h"
#include "host/render/Light.h"
#include "host/render/LineDisplay.h"
#include "host/render/Screen.h"
#include "host/scene/SceneObject.h"
#include "host/services/DebugLines.h"
#include "host/services/Log.h"
#include "host/window/Gl.h"

namespace host {
namespace {


// Vertex stage of the per-pixel path: it only carries positions and normals to world space, and
// kMeshFS does the lighting. Attribute locations 0 to 3 must match the pointers set in Upload.
const char* kMeshVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vLight;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = mat3(uNormalMat) * aNormal;
  vUv = aUv;
  vColor = aColor;
  vLight = uLightViewProj * w;
  gl_Position = uViewProj * w;
}
)";

// Points outside the shadow map count as lit. The bias shrinks from 0.0025 at grazing light to
// 0.0006 face-on, since slanted surfaces vary more in depth within one texel. Soft shadows average
// nine lookups a texel apart. For meshes without normals, the screen derivatives of the world
// position give the face normal. The shoulder takes a lit value of 1.0 to 0.8 + 0.2 * (1 - 1/e),
// about 0.926, and approaches 1.0 for brighter input.
const char* kMeshFS = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vLight;
out vec4 frag;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform int uHasTex;
uniform int uLit;
uniform int uFaceNormals;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform sampler2DShadow uShadow;
uniform int uHasShadow;
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform int uShadowTaps;
uniform int uSpecular;
uniform vec3 uHazeColor;
uniform float uHazeDensity;

float Shadow(float ndl) {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.z >= 1.0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
  float bias = mix(0.0025, 0.0006, ndl);
  if (uShadowTaps == 1) return texture(uShadow, vec3(p.xy, p.z - bias));
  float s = 0.0;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      s += texture(uShadow, vec3(p.xy + vec2(x, y) * uShadowTexel, p.z - bias));
  return s / 9.0;
}

void main() {
  vec4 base = uColor * vColor;
  if (uHasTex == 1) base *= texture(uTex, vUv);
  vec3 c = base.rgb;
  if (uLit == 1) {
    vec3 n = uFaceNormals == 1 ? cross(dFdx(vWorld), dFdy(vWorld)) : vNormal;
    n = length(n) > 1e-12 ? normalize(n) : vec3(0.0, 1.0, 0.0);
    vec3 v = normalize(uCamPos - vWorld);
    if (dot(n, v) < 0.0) n = -n;  // two-sided, whatever the winding
    vec3 l = -uLightDir;
    float ndl = max(dot(n, l), 0.0);
    float sh = uHasShadow == 1 ? mix(1.0, Shadow(ndl), uShadowStrength) : 1.0;
    // Sky light from above, less bounce from below: shape reads even in shadow.
    vec3 ambient = uAmbient * (0.55 + 0.45 * (n.y * 0.5 + 0.5));
    vec3 h = normalize(l + v);
    float specular = uSpecular == 1 ? pow(max(dot(n, h), 0.0), 40.0) * 0.22 * ndl : 0.0;
    c = base.rgb * (ambient + uLightColor * ndl * sh) + uLightColor * specular * sh;
    // Linear up to 0.8, then a soft shoulder instead of clipping, so bright
    // and saturated colours keep their shading.
    vec3 over = max(c - vec3(0.8), vec3(0.0));
    c = min(c, vec3(0.8)) + 0.2 * (vec3(1.0) - exp(-over / 0.2));
  }
  float d = length(uCamPos - vWorld) * uHazeDensity;
  c = mix(c, uHazeColor, 1.0 - exp(-d * d));
  frag = vec4(c, base.a);
}
)";


// Lighting per vertex: the fragment stage only reads the shadow map (and the
// texture, in the textured variant), which is what keeps software renderers
// at frame rate. Everything that does not depend on the shadow is summed per
// vertex, haze included, so a pixel interpolates few values and does one
// multiply-add. The light's projection is orthographic: no divide.
const char* kVertexLitVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec4 uColor;
uniform int uLit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform float uHazeDensity;
uniform vec3 uHazeColor;
out vec4 vFill;       // rgb: the light every point gets; a: alpha
out vec3 vSun;        // what the sun adds where nothing shadows it
out vec3 vShadowPos;  // shadow map coordinates, depth biased
#ifdef TEXTURED
out vec2 vUv;
out vec3 vHaze;
#endif
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vec4 base = uColor * aColor;
  vec3 ambient = vec3(1.0);
  vec3 direct = vec3(0.0);
  if (uLit == 1) {
    vec3 n = mat3(uNormalMat) * aNormal;
    n = length(n) > 1e-12 ? normalize(n) : vec3(0.0, 1.0, 0.0);
    if (dot(n, uCamPos - w.xyz) < 0.0) n = -n;  // two-sided, whatever the winding
    ambient = uAmbient * (0.55 + 0.45 * (n.y * 0.5 + 0.5));
    direct = uLightColor * max(dot(n, -uLightDir), 0.0);
  }
  float d = length(uCamPos - w.xyz) * uHazeDensity;
  float haze = 1.0 - exp(-d * d);
  vFill = vec4(base.rgb * ambient * (1.0 - haze), base.a);
  vSun = base.rgb * direct * (1.0 - haze);
#ifdef TEXTURED
  vUv = aUv;
  vHaze = uHazeColor * haze;
#else
  vFill.rgb += uHazeColor * haze;
#endif
  vec4 l = uLightViewProj * w;
  vShadowPos = l.xyz * 0.5 + 0.5 - vec3(0.0, 0.0, 0.0015);
  gl_Position = uViewProj * w;
}
)";

// The vertex stage has already taken the bias of 0.0015 off the depth, so 0.9985 here is the far
// end of the map. In the textured variant haze is added after the texture multiply, so that the
// texture does not tint it; in the plain one it is already part of vFill.
const char* kVertexLitFS = R"(
in vec4 vFill;
in vec3 vSun;
in vec3 vShadowPos;
#ifdef TEXTURED
in vec2 vUv;
in vec3 vHaze;
uniform sampler2D uTex;
#endif
out vec4 frag;
uniform sampler2DShadow uShadow;
uniform int uHasShadow;
uniform float uShadowStrength;
void main() {
  float sh = 1.0;
  if (uHasShadow == 1 && vShadowPos.z < 0.9985) sh = mix(1.0, texture(uShadow, vShadowPos), uShadowStrength);
#ifdef TEXTURED
  vec4 t = texture(uTex, vUv);
  frag = vec4(t.rgb * (vFill.rgb + vSun * sh) + vHaze, vFill.a * t.a);
#else
  frag = vec4(vFill.rgb + vSun * sh, vFill.a);
#endif
}
)";

// Reads the same location 0 as the mesh shaders, so the shadow pass can draw from the same vertex
// arrays.
const char* kDepthVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";

// Empty because the shadow framebuffer has no colour attachment: the depth written by
// rasterisation is the whole result.
const char* kDepthFS = R"(#version 330 core
void main() {}
)";

// Positions arrive in world space, so there is no model matrix. Locations 0 and 1 follow
// LineVertex, not the mesh layout.
const char* kLineVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kLineFS = R"(#version 330 core
in vec4 vColor;
out vec4 frag;
void main() { frag = vColor; }
)";

// The grid quad goes through the line vertex array; its colour attribute is not read here.
const char* kGridVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
out vec3 vWorld;
void main() {
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Line measures the distance to the nearest multiple of cell in pixels, through fwidth, so lines
// keep their width near and far. Its second factor fades lines whose cells cover fewer than 8
// pixels, which would otherwise shimmer: at 4 pixels per cell w is 0.25 and the factor 1 / (0.25 *
// 8) = 0.5.
const char* kGridFS = R"(#version 330 core
in vec3 vWorld;
out vec4 frag;
uniform vec3 uCamPos;
uniform float uCell;
uniform float uExtent;
float Line(float coord, float cell, float widthPx) {
  float c = coord / cell;
  float w = fwidth(c);
  float d = abs(fract(c - 0.5) - 0.5) / max(w, 1e-6);
  return (1.0 - clamp(d / widthPx, 0.0, 1.0)) * clamp(1.0 / (w * 8.0), 0.0, 1.0);
}
void main() {
  float minor = max(Line(vWorld.x, uCell, 1.0), Line(vWorld.z, uCell, 1.0));
  float major = max(Line(vWorld.x, uCell * 10.0, 1.5), Line(vWorld.z, uCell * 10.0, 1.5));
  // The world axes: x (where z = 0) red, z (where x = 0) blue.
  float ax = 1.0 - clamp(abs(vWorld.z) / max(fwidth(vWorld.z), 1e-6) / 2.0, 0.0, 1.0);
  float az = 1.0 - clamp(abs(vWorld.x) / max(fwidth(vWorld.x), 1e-6) / 2.0, 0.0, 1.0);
  float fade = 1.0 - smoothstep(uExtent * 0.45, uExtent, length(uCamPos.xz - vWorld.xz));
  vec3 c = vec3(0.12, 0.13, 0.15);
  float a = max(minor * 0.28, major * 0.55);
  if (ax > 0.01) { c = mix(c, vec3(0.85, 0.2, 0.2), ax); a = max(a, ax * 0.8); }
  if (az > 0.01) { c = mix(c, vec3(0.2, 0.35, 0.9), az); a = max(a, az * 0.8); }
  frag = vec4(c, a * fade);
}
)";

// Drawn after the opaque geometry at the far plane, so only uncovered pixels
// pay for it. Points of the far plane are affine in screen position, so the
// view ray is interpolated from the corners.
const char* kSkyVS = R"(#version 330 core
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
out vec3 vRay;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
  vRay = far.xyz / far.w - uCamPos;
  gl_Position = vec4(p, 0.999999, 1.0);
}
)";

// The double root below the horizon leaves the horizon colour faster than the single root above
// it: at a ray height of 0.0625 the mix is 0.25 upwards, and at -0.0625 it is 0.5 downwards.
const char* kSkyFS = R"(#version 330 core
in vec3 vRay;
out vec4 frag;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
void main() {
  vec3 dir = normalize(vRay);
  // sqrt instead of pow: nearly the same curve at a fraction of the cost.
  vec3 c = dir.y >= 0.0 ? mix(uHorizon, uZenith, sqrt(dir.y)) : mix(uHorizon, uGround, sqrt(sqrt(-dir.y)));
  frag = vec4(c, 1.0);
}
)";

// GPU copy of a mesh, or of one display's blended form of it. The weak pointer tells when the mesh
// is gone without keeping it alive. There is no destructor that frees the buffers: whoever erases
// an entry must call Free first, with the GL context current.
struct GpuMesh {
  std::weak_ptr<const Mesh> owner;
  // The mesh version last uploaded. Blended copies do not use it, as they are uploaded on each
  // request.
  std::uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ebo = 0;
  struct Range {
    GLsizei offset = 0;  // in indices
    GLsizei count = 0;
  };
  std::vector<Range> subMeshes;
  std::vector<GLuint> indices;  // what the element buffer holds
  // When false, kMeshFS derives face normals instead.
  bool hasNormals = false;
  int triangles = 0;
  // Value of Impl::frame at the last use; EndFrame consults it for blended copies only.
  int lastUsed = 0;

  // Clearing the index copy matters as much as zeroing the names: Upload skips the element buffer
  // when the lists match, so a stale copy would leave a newly made buffer empty.
  void Free() {
    if (ebo) glDeleteBuffers(1, &ebo);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
    vao = vbo = ebo = 0;
    indices.clear();
  }
};

struct GpuTexture {
  std::weak_ptr<const Texture> owner;
  std::uint64_t version = 0;
  GLuint id = 0;
};

struct MaterialState {
  Color color = Color::white();
  // 0 means untextured, which makes DrawItems choose the plain program.
  GLuint texture = 0;
  bool lit = true;
};

// One mesh to draw in this Render. The mesh pointer leads into the caches of Impl: an
// unordered_map keeps its elements in place while others are added, but erasing one would leave
// the pointer dangling.
struct DrawItem {
  const GpuMesh* mesh = nullptr;
  Mat4 model;
  std::vector<MaterialState> materials;  // one per sub-mesh
  // In world space; used for culling, for sorting and for fitting the shadow box.
  Bounds bounds;
  // One sub-mesh with alpha below 0.999 is enough to move the whole item to the blended pass.
  bool transparent = false;
  bool castShadows = true;
  // Squared, or a huge made-up value for large opaque items, so it is good for comparing but not
  // as a length.
  float distance = 0.0f;  // from the camera being drawn, for sorting
};

// A mesh queued by DrawMesh. The strong pointer keeps it alive until EndFrame even if the caller
// lets go of it at once.
struct ExtraMesh {
  std::shared_ptr<const Mesh> mesh;
  Mat4 model;
  Color color;
  bool lit;
};

// Goes to GL as raw floats, so the member order must match the attribute offsets set in Init:
// position at byte 0, colour at byte 12.
struct LineVertex {
  float x, y, z;
  float r, g, b, a;
};

// Reused from upload to upload: a mesh that changes every frame (skid marks,
// smoke) costs no allocation.
struct UploadScratch {
  std::vector<float> vertexData;
  std::vector<GLuint> indices;
};

// Fills the buffers of g, taking blended positions and normals in place of the mesh's own where
// given. A vertex is 12 floats: position at 0, normal at 3, uv at 6, colour at 8. Owner and
// version are left to the caller.
void Upload(GpuMesh& g, const Mesh& m, const std::vector<Vec3>* blendedVertices, const std::vector<Vec3>* blendedNormals,
            UploadScratch& scratch) {
  // Only a new vertex array needs its attribute layout set at the end; the array object remembers
  // it from then on.
  const bool fresh = !g.vao;
  if (fresh) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
  }
  const auto& verts = blendedVertices ? *blendedVertices : m.vertices();
  // A blend that yields no normals falls back to the unblended ones.
  const auto& normals = blendedNormals && !blendedNormals->empty() ? *blendedNormals : m.normals();
  const auto& uv = m.uv();
  const auto& colors = m.colors();
  // Normals count only when there is exactly one per vertex. Otherwise default ones go up, and the
  // flag tells the per-pixel shader to work out its own.
  g.hasNormals = normals.size() == verts.size() && !verts.empty();
  std::vector<float>& data = scratch.vertexData;
  data.resize(verts.size() * 12);
  float* out = data.data();
  for (std::size_t i = 0; i < verts.size(); ++i, out += 12) {
    Vec3 n = g.hasNormals ? normals[i] : Vec3{};
    // Short uv and colour lists are padded. White leaves the material colour unchanged, because
    // the shaders multiply the two.
    Vec2 t = i < uv.size() ? uv[i] : Vec2{};
    Color c = i < colors.size() ? colors[i] : Color::white();
    const float v[12] = {verts[i].x, verts[i].y, verts[i].z, n.x, n.y, n.z, t.x, t.y, c.r, c.g, c.b, c.a};
    std::copy_n(v, 12, out);
  }
  std::vector<GLuint>& indices = scratch.indices;
  indices.clear();
  g.subMeshes.clear();
  for (int s = 0; s < m.subMeshCount(); ++s) {
    const auto& tris = m.GetTriangles(s);
    // All sub-meshes share one index buffer, so each notes its start: sub-meshes of 6 and 12
    // indices get the ranges 0 + 6 and 6 + 12.
    GpuMesh::Range r{GLsizei(indices.size()), GLsizei(tris.size())};
    for (int i : tris) indices.push_back(GLuint(i));
    g.subMeshes.push_back(r);
  }
  g.triangles = int(indices.size() / 3);
  // The vertex array must be bound before the element buffer, because that binding is stored in
  // the array. This is how g.ebo gets attached to g.vao.
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_DYNAMIC_DRAW);
  // Meshes that change every frame mostly move their vertices: the indices
  // go up again only when they differ from the ones the buffer holds.
  if (indices != g.indices) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(), GL_DYNAMIC_DRAW);
    g.indices.assign(indices.begin(), indices.end());
  }
  if (fresh) {
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
  }
  glBindVertexArray(0);
}

// The inverse transpose keeps normals perpendicular under uneven scale: where x is stretched by 2,
// the normal's x is multiplied by 0.5. Transposing moves the translation into the last row, so
// that row and the last column are reset. Lengths are not kept; the shaders normalise.
Mat4 NormalMatrix(const Mat4& model) {
  Mat4 n = model.inverse().transpose();
  n.m[0][3] = n.m[1][3] = n.m[2][3] = 0.0f;
  n.m[3][0] = n.m[3][1] = n.m[3][2] = 0.0f;
  n.m[3][3] = 1.0f;
  return n;
}

Vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

// Collect drops items that fail this. A NaN could reach the sort distance, and std::sort needs a
// consistent ordering.
bool FiniteMatrix(const Mat4& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!std::isfinite(m.m[i][j])) return false;
  return true;
}

// The six planes (x, y, z: normal, w: offset; inside where positive) of
// what a view-projection matrix keeps, after Gribb and Hartmann.
struct Frustum {
  Vec4 planes[6];

  // A point is kept while -w <= x, y, z <= w in clip space. With x from row 0 and w from row 3,
  // the left side becomes (r3 + r0) . p >= 0 and the right side (r3 - r0) . p >= 0; rows 1 and 2
  // give the other four. The planes stay unnormalised, which is fine for Excludes, as both sides
  // of its comparison scale alike.
  explicit Frustum(const Mat4& m) {
    auto row = [&](int r) { return Vec4{m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]}; };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto add = [](const Vec4& a, const Vec4& b, float k) { return Vec4{a.x + k * b.x, a.y + k * b.y, a.z + k * b.z, a.w + k * b.w}; };
    planes[0] = add(r3, r0, 1.0f);
    planes[1] = add(r3, r0, -1.0f);
    planes[2] = add(r3, r1, 1.0f);
    planes[3] = add(r3, r1, -1.0f);
    planes[4] = add(r3, r2, 1.0f);
    planes[5] = add(r3, r2, -1.0f);
  }

  // Whether a box lies wholly outside (then nothing of it can be drawn).
  bool Excludes(const Bounds& b) const {
    // reach is the half size of the box along the plane normal. For the plane (1, 0, 0, 5) and a
    // half size of 2, a centre at x = -8 gives -3 < -2, so the box is out. A box near a corner can
    // pass all six planes and still be invisible; that only costs a draw.
    for (const Vec4& p : planes) {
      float reach = std::fabs(p.x) * b.extents.x + std::fabs(p.y) * b.extents.y + std::fabs(p.z) * b.extents.z;
      if (p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w < -reach) return true;
    }
    return false;
  }
};

}  // namespace

// GL names, caches and working lists behind Renderer. extras last until EndFrame, items are
// rebuilt by each Render and order by each DrawItems call.
struct Renderer::Impl {
  GLuint meshProgram = 0, vertexLitProgram = 0, vertexLitPlainProgram = 0, depthProgram = 0, lineProgram = 0, gridProgram = 0, skyProgram = 0;
  GLuint lineVao = 0, lineVbo = 0;
  // The core profile does not draw without a bound vertex array, even though the sky makes its
  // corners from gl_VertexID alone.
  GLuint emptyVao = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  // 0 after a failed attempt, which differs from any wanted size, so a later Render with shadows
  // on tries again.
  int shadowSize = 0;  // of shadowTex
  GLuint whiteTex = 0;
  // A new mesh can get the address of a dead one, hence the owner check in MeshFor.
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  // Keyed by display and not by mesh, since two displays of one mesh can have different weights.
  std::unordered_map<InstanceId, GpuMesh> blended;  // displays with blend-shape weights
  std::unordered_map<const Texture*, GpuTexture> textures;
  std::vector<ExtraMesh> extras;
  std::vector<DrawItem> items;
  std::vector<const DrawItem*> order;
  UploadScratch uploadScratch;
  std::vector<Vec3> blendedVertices, blendedNormals;
  RenderStats stats;
  int frame = 0;
  bool initialised = false;

  const GpuMesh* MeshFor(const std::shared_ptr<const Mesh>& m) {
    GpuMesh& g = meshes[m.get()];
    // An address taken over by another mesh is caught here. Setting the version to all ones makes
    // the comparison below fail, so the new mesh is uploaded even when it carries the same version
    // number as the old one.
    if (g.owner.expired() || g.owner.lock() != m) {
      g.owner = m;
      g.version = ~std::uint64_t(0);
    }
    if (g.version != m->version()) {
      Upload(g, *m, nullptr, nullptr, uploadScratch);
      g.version = m->version();
    }
    g.lastUsed = frame;
    return &g;
  }

  // Blends on the CPU and uploads on each call, with no check whether the weights changed. The
  // blended vectors are shared scratch, overwritten by the next display, so they must be uploaded
  // before returning.
  const GpuMesh* BlendedFor(const MeshDisplay& d, const std::shared_ptr<Mesh>& m) {
    GpuMesh& g = blended[d.GetInstanceID()];
    m->BlendedVertices(d.blendShapeWeights, blendedVertices, &blendedNormals);
    Upload(g, *m, &blendedVertices, &blendedNormals, uploadScratch);
    g.owner = m;
    g.lastUsed = frame;
    return &g;
  }

  // Returns 0 for a null or empty texture, which callers take as untextured. An upload leaves the
  // texture bound to the active unit.
  GLuint TextureFor(const std::shared_ptr<const Texture>& t) {
    if (!t || t->width() <= 0 || t->height() <= 0) return 0;
    GpuTexture& g = textures[t.get()];
    if (g.owner.expired() || g.owner.lock() != t) {
      g.owner = t;
      g.version = 0;
    }
    if (!g.id) glGenTextures(1, &g.id);
    if (g.version != t->version()) {
      glBindTexture(GL_TEXTURE_2D, g.id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      // Row 0 of a texture is its bottom row, as GL expects.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   t->pixels32().data());
      bool point = t->filter == TextureFilter::Point;
      gl::SetSampling(point ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR, point ? GL_NEAREST : GL_LINEAR,
                      t->wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
      // The linear minifying filter reads mip levels and the texture would be incomplete without
      // them; point sampling reads level 0 only.
      if (!point) glGenerateMipmap(GL_TEXTURE_2D);
      g.version = t->version();
    }
    return g.id;
  }

  // (Re)makes the shadow map at a size; false when the driver refuses it.
  bool MakeShadowMap(int size) {
    // The names are made once and kept, so a change of size only replaces the storage behind them.
    if (!shadowTex) glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    gl::SetSampling(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE);
    // With compare mode on, a sampler2DShadow lookup returns the outcome of the depth test instead
    // of the stored depth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    // With no colour attachment, the draw and read buffers have to be off for the framebuffer to
    // count as complete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowSize = ok ? size : 0;
    return ok;
  }

  void Collect(Application& app) {
    // Nothing is culled here: the shadow pass and each camera test this same list against their
    // own planes.
    items.clear();
    for (const auto& scene : app.scenes()) {
      scene->ForEachObject([&](SceneObject& o) {
        if (!o.activeInHierarchy() || o.IsDestroying()) return;
        for (MeshDisplay* d : o.GetComponents<MeshDisplay>()) {
          if (!d->enabled()) continue;
          const std::shared_ptr<Mesh>& mesh = d->sharedMesh();
          if (!mesh || mesh->vertexCount() == 0 || mesh->triangleIndexCount() == 0) continue;
          Mat4 model = o.transform().localToWorldMatrix();
          if (!FiniteMatrix(model)) continue;
          DrawItem item;
          bool blend = false;
          // Blending is costly, so it needs a non-zero weight and a mesh that has shapes.
          // Otherwise displays share the one cached copy of the mesh.
          for (float w : d->blendShapeWeights) blend = blend || (w != 0.0f && mesh->blendShapeCount() > 0);
          item.mesh = blend ? BlendedFor(*d, mesh) : MeshFor(mesh);
          item.model = model;
          item.bounds = d->worldBounds();
          item.castShadows = d->castShadows;
          const auto& mats = d->sharedMaterials();
          for (int s = 0; s < mesh->subMeshCount(); ++s) {
            MaterialState ms;
            const Material* mat = nullptr;
            // When there are fewer materials than sub-meshes, the last one serves the rest: 2
            // materials over 4 sub-meshes are picked as 0, 1, 1, 1. A null entry or an empty list
            // gives lit light grey.
            if (!mats.empty()) mat = mats[std::min<std::size_t>(std::size_t(s), mats.size() - 1)].get();
            if (mat) {
              ms.color = mat->color;
              ms.texture = TextureFor(mat->mainTexture);
              ms.lit = mat->shading == Shading::Lit;
            } else {
              ms.color = {0.75f, 0.75f, 0.75f, 1.0f};
            }
            item.transparent = item.transparent || ms.color.a < 0.999f;
            item.materials.push_back(ms);
          }
          items.push_back(std::move(item));
        }
      });
    }
    for (const ExtraMesh& e : extras) {
      if (!e.mesh || e.mesh->vertexCount() == 0 || !FiniteMatrix(e.model)) continue;
      DrawItem item;
      item.mesh = MeshFor(e.mesh);
      item.model = e.model;
      item.bounds = e.mesh->bounds().Transformed(e.model);
      MaterialState ms{e.color, 0, e.lit};
      // Never empty, because DrawItems clamps its index to size() - 1, which would wrap around at
      // size 0.
      item.materials.assign(std::size_t(std::max(1, e.mesh->subMeshCount())), ms);
      item.transparent = e.color.a < 0.999f;
      items.push_back(std::move(item));
    }
  }

  // Light-space box around what casts shadows near the camera.
  bool ShadowMatrix(const Vec3& lightDir, const Camera* cam, float distance, Mat4& out) {
    // A positive distance with a camera gives a box of fixed size ahead of that camera; otherwise
    // the box is fitted to the items.
    if (distance > 0.0f && cam) {
      // A fixed box around the point of interest, snapped to whole texels so
      // that shadow edges do not crawl as the camera moves.
      Vec3 focus = cam->transform().position() + cam->transform().forward() * (distance * 0.6f);
      // The up vector must not run parallel to the light, so an almost vertical light takes
      // forward instead.
      Quat rot = Quat::LookRotation(lightDir, std::fabs(lightDir.y) > 0.99f ? Vec3::forward() : Vec3::up());
      Vec3 local = Quat::Inverse(rot) * focus;
      // World size of one texel: a distance of 50 on a 2048 map gives 100 / 2048, about 0.049.
      // Snapping happens in light space, where x and y run along the map's axes.
      float texel = 2.0f * distance / float(std::max(1, shadowSize));
      local.x = std::floor(local.x / texel) * texel;
      local.y = std::floor(local.y / texel) * texel;
      Vec3 c = rot * local;
      // The eye stands two distances back and the depth range spans four, so the box reaches about
      // equally far before and behind the focus.
      Vec3 eye = c - lightDir * (distance * 2.0f);
      Mat4 view = Mat4::Scale({1, 1, -1}) * Mat4::TRS(eye, rot, Vec3::one()).inverse();
      out = Mat4::Ortho(-distance, distance, -distance, distance, 0.05f, distance * 4.0f) * view;
      return true;
    }
    Bounds b;
    bool any = false;
    for (const DrawItem& i : items) {
      Vec3 s = i.bounds.size();
      if (s.x > 60.0f || s.y > 60.0f || s.z > 60.0f) continue;  // grounds receive, they need not fit
      if (!any) b = i.bounds;
      else b.Encapsulate(i.bounds);
      any = true;
    }
    Vec3 focus = cam ? cam->transform().position() + cam->transform().forward() * 10.0f : Vec3{};
    // With nothing to fit, the box goes around a point 10 units ahead of the camera.
    if (!any) b = Bounds(focus, {20, 20, 20});
    Vec3 c = b.center;
    // The half diagonal covers the box from whichever side the light comes: extents of (3, 4, 12)
    // have magnitude 13 and give a radius of 14. The cap of 80 keeps texels from growing without
    // limit; past it the box is centred ahead of the camera, if there is one.
    float radius = std::min(b.extents.magnitude() + 1.0f, 80.0f);
    if (cam && b.extents.magnitude() > 80.0f) c = focus;
    Quat rot = Quat::LookRotation(lightDir, std::fabs(lightDir.y) > 0.99f ? Vec3::forward() : Vec3::up());
    Vec3 eye = c - lightDir * (radius * 2.0f);
    Mat4 view = Mat4::Scale({1, 1, -1}) * Mat4::TRS(eye, rot, Vec3::one()).inverse();
    out = Mat4::Ortho(-radius, radius, -radius, radius, 0.05f, radius * 4.0f) * view;
    return true;
  }

  // Opaque items front to back (hidden pixels then skip shading), transparent
  // ones back to front.
  // Textured sub-meshes use program, the others plain (which may be the same).
  void DrawItems(GLuint program, GLuint plain, bool transparentPass, const Vec3& camPos, const Frustum& view) {
    // Expects the camera and light uniforms to be set on both programs already; only values per
    // item and per material are set here.
    order.clear();
    for (DrawItem& i : items)
      if (i.transparent == transparentPass && !view.Excludes(i.bounds)) {
        i.distance = (i.bounds.center - camPos).sqrMagnitude();
        // Large items (grounds, roads) are never in front of much: last, the
        // largest (the ground under the road) at the very end.
        const float reach = i.bounds.extents.sqrMagnitude();
        // 2500 is a half diagonal of 50, squared. The factor 1e18 puts these items behind ordinary
        // squared distances, and the root orders them among themselves: a half diagonal of 100
        // gets 1.01e20 and one of 1000 gets 1.001e21, so the larger is drawn later.
        if (!transparentPass && reach > 2500.0f) i.distance = 1e18f * (1.0f + std::sqrt(reach));
        order.push_back(&i);
      }
    std::sort(order.begin(), order.end(), [&](const DrawItem* a, const DrawItem* b) {
      return transparentPass ? a->distance > b->distance : a->distance < b->distance;
    });
    GLuint current = 0;
    for (const DrawItem* i : order) {
      // Uniforms belong to a program, so an item that mixes textured and plain sub-meshes must set
      // its matrices again each time the program switches.
      GLuint itemSetFor = 0;  // the program that has this item's matrices
      glBindVertexArray(i->mesh->vao);
      for (std::size_t s = 0; s < i->mesh->subMeshes.size(); ++s) {
        const auto& r = i->mesh->subMeshes[s];
        if (r.count == 0) continue;
        const MaterialState& m = i->materials[std::min(s, i->materials.size() - 1)];
        const GLuint q = m.texture ? program : plain;
        if (q != current) glUseProgram(current = q);
        if (itemSetFor != q) {
          gl::SetMat4(q, "uModel", i->model);
          gl::SetMat4(q, "uNormalMat", NormalMatrix(i->model));
          gl::SetInt(q, "uFaceNormals", i->mesh->hasNormals ? 0 : 1);
          itemSetFor = q;
        }
        gl::SetVec4(q, "uColor", m.color);
        gl::SetInt(q, "uLit", m.lit ? 1 : 0);
        gl::SetInt(q, "uHasTex", m.texture ? 1 : 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m.texture ? m.texture : whiteTex);
        // GL takes the start as a byte offset into the element buffer, hence the multiplication by
        // the index size.
        glDrawElements(GL_TRIANGLES, r.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(std::uintptr_t(r.offset) * sizeof(GLuint)));
      }
      // Counts are per draw: an item seen by two cameras counts twice, and the shadow pass is not
      // included.
      stats.triangles += i->mesh->triangles;
      ++stats.meshes;
    }
    glBindVertexArray(0);
  }

  // Depth test and blending are whatever the caller has set. The one line buffer is refilled on
  // each call.
  void DrawLines(const std::vector<LineVertex>& v, GLenum mode, const Mat4& viewProj) {
    if (v.empty()) return;
    glUseProgram(lineProgram);
    gl::SetMat4(lineProgram, "uViewProj", viewProj);
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(LineVertex)), v.data(), GL_STREAM_DRAW);
    glDrawArrays(mode, 0, GLsizei(v.size()));
    glBindVertexArray(0);
  }

  // Camera-facing ribbons of the enabled line displays.
  std::vector<LineVertex> Ribbons(const Vec3& camPos) {
    // Built again for each camera, since the quads turn towards camPos.
    std::vector<LineVertex> out;
    for (LineDisplay* l : LineDisplay::all()) {
      if (!l->isActiveAndEnabled()) continue;
      std::vector<Vec3> p = l->WorldPositions();
      // Repeating the first point closes the loop. Two points would only retrace their single
      // segment, so they are left open.
      if (l->loop && p.size() > 2) p.push_back(p.front());
      if (p.size() < 2) continue;
      // Width and colour follow the length travelled and not the point index: with segments of 1
      // and 3, the joint lies at t = 0.25.
      float total = 0.0f;
      for (std::size_t i = 1; i < p.size(); ++i) total += (p[i] - p[i - 1]).magnitude();
      float run = 0.0f;
      for (std::size_t i = 1; i < p.size(); ++i) {
        Vec3 a = p[i - 1], b = p[i];
        Vec3 d = b - a;
        float len = d.magnitude();
        // The negated comparison also skips a NaN length, which len <= 1e-7f would let through.
        if (!(len > 1e-7f) || !std::isfinite(len)) continue;
        float t0 = total > 0 ? run / total : 0.0f, t1 = total > 0 ? (run + len) / total : 1.0f;
        run += len;
        Vec3 mid = (a + b) * 0.5f;
        // Perpendicular to both the segment and the line of sight, so the quad faces the camera.
        // Looking straight along the segment makes the cross product vanish, and world up then
        // stands in for the line of sight.
        Vec3 side = Vec3::Cross(d, camPos - mid).normalized();
        if (side.sqrMagnitude() == 0.0f) side = Vec3::Cross(d, Vec3::up()).normalized();
        float w0 = Mathf::LerpUnclamped(l->startWidth, l->endWidth, t0) * 0.5f;
        float w1 = Mathf::LerpUnclamped(l->startWidth, l->endWidth, t1) * 0.5f;
        auto col = [&](float t) {
          return Color{Mathf::LerpUnclamped(l->startColor.r, l->endColor.r, t), Mathf::LerpUnclamped(l->startColor.g, l->endColor.g, t),
                       Mathf::LerpUnclamped(l->startColor.b, l->endColor.b, t), Mathf::LerpUnclamped(l->startColor.a, l->endColor.a, t)};
        };
        Color c0 = col(t0), c1 = col(t1);
        Vec3 q[4] = {a - side * w0, a + side * w0, b + side * w1, b - side * w1};
        auto V = [&](const Vec3& v, const Color& c) { return LineVertex{v.x, v.y, v.z, c.r, c.g, c.b, c.a}; };
        // Two triangles sharing the diagonal q[0] to q[2]. Their winding does not matter, as
        // Render turns face culling off.
        out.insert(out.end(), {V(q[0], c0), V(q[1], c0), V(q[2], c1), V(q[0], c0), V(q[2], c1), V(q[3], c1)});
        ++stats.lines;
      }
    }
    return out;
  }
};

// Takes exactly the lower-case names that RenderQualityName returns. For other text, out keeps its
// value.
bool ParseRenderQuality(const std::string& text, RenderQuality& out) {
  if (text == "low") out = RenderQuality::Low;
  else if (text == "medium") out = RenderQuality::Medium;
  else if (text == "high") out = RenderQuality::High;
  else return false;
  return true;
}

const char* RenderQualityName(RenderQuality quality) {
  switch (quality) {
    case RenderQuality::Low: return "low";
    case RenderQuality::Medium: return "medium";
    case RenderQuality::High: return "high";
  }
  // Reached only by a value outside the enum.
  return "high";
}

// Sets five settings and leaves the rest, such as shadowDistance and haze, as they were. A new map
// size takes effect in the next Render that draws shadows.
void RenderSettings::ApplyQuality(RenderQuality quality) {
  perPixelLighting = quality != RenderQuality::Low;
  // A software renderer pays for every texel of the map each frame (its
  // clear and fill cost more than the scene's own pixels at low).
  shadowMapSize = quality == RenderQuality::High ? 2048 : (quality == RenderQuality::Medium ? 1024 : 512);
  softShadows = quality == RenderQuality::High;
  specular = quality == RenderQuality::High;
  renderScale = quality == RenderQuality::High ? 1.0f : (quality == RenderQuality::Medium ? 0.8f : 0.5f);
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

// Must run while the GL context is still current, because it deletes GL objects.
Renderer::~Renderer() {
  Impl& r = *impl_;
  if (!r.initialised) return;
  for (auto& [k, g] : r.meshes) g.Free();
  for (auto& [k, g] : r.blended) g.Free();
  for (auto& [k, t] : r.textures)
    if (t.id) glDeleteTextures(1, &t.id);
  GLuint programs[] = {r.meshProgram, r.vertexLitProgram, r.vertexLitPlainProgram, r.depthProgram, r.lineProgram, r.gridProgram, r.skyProgram};
  for (GLuint p : programs)
    if (p) glDeleteProgram(p);
  glDeleteBuffers(1, &r.lineVbo);
  glDeleteVertexArrays(1, &r.lineVao);
  glDeleteVertexArrays(1, &r.emptyVao);
  glDeleteFramebuffers(1, &r.shadowFbo);
  glDeleteTextures(1, &r.shadowTex);
  glDeleteTextures(1, &r.whiteTex);
}

// Needs a current GL context. It stops at the first shader that fails and names it in error, and
// Render then does nothing. A refused shadow map is not fatal: shadows are switched off and Init
// still succeeds.
bool Renderer::Init(std::string& error) {
  Impl& r = *impl_;
  // The version line has to come first in a shader, so the shared vertex-lit source leaves it out
  // and gets it here, with or without the define.
  const std::string textured = std::string("#version 330 core\n#define TEXTURED 1\n");
  const std::string plain = std::string("#version 330 core\n");
  // These strings must stay alive through the loop below, since sources holds only pointers into
  // them.
  const std::string litVS = textured + kVertexLitVS, litFS = textured + kVertexLitFS;
  const std::string plainVS = plain + kVertexLitVS, plainFS = plain + kVertexLitFS;
  struct Source {
    GLuint* out;
    const char* vs;
    const char* fs;
    const char* name;
  } sources[] = {{&r.meshProgram, kMeshVS, kMeshFS, "mesh"},
                 {&r.vertexLitProgram, litVS.c_str(), litFS.c_str(), "vertex-lit mesh"},
                 {&r.vertexLitPlainProgram, plainVS.c_str(), plainFS.c_str(), "vertex-lit plain mesh"},
                 {&r.depthProgram, kDepthVS, kDepthFS, "shadow"},
                 {&r.lineProgram, kLineVS, kLineFS, "line"},
                 {&r.gridProgram, kGridVS, kGridFS, "grid"},
                 {&r.skyProgram, kSkyVS, kSkyFS, "sky"}};
  for (const Source& s : sources) {
    std::string why;
    *s.out = gl::MakeProgram(s.vs, s.fs, why);
    if (!*s.out) {
      error = std::string(s.name) + " shader: " + why;
      return false;
    }
  }
  glGenVertexArrays(1, &r.lineVao);
  glGenBuffers(1, &r.lineVbo);
  // DrawLines and the grid only refill lineVbo; the layout recorded here stays attached to it.
  glBindVertexArray(r.lineVao);
  glBindBuffer(GL_ARRAY_BUFFER, r.lineVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  glGenVertexArrays(1, &r.emptyVao);

  // The same limits as in Render; a different clamp would make the first frame with shadows
  // rebuild the map.
  if (!r.MakeShadowMap(std::clamp(settings.shadowMapSize, 256, 4096))) {
    Log::Warning("renderer: shadow map unavailable, drawing without shadows");
    settings.shadows = false;
  }

  glGenTextures(1, &r.whiteTex);
  glBindTexture(GL_TEXTURE_2D, r.whiteTex);
  const unsigned char white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  r.initialised = true;
  return true;
}

// Only queues the mesh: it appears in each Render until EndFrame. Null is ignored.
void Renderer::DrawMesh(std::shared_ptr<const Mesh> mesh, const Mat4& localToWorld, const Color& color, bool lit) {
  if (mesh) impl_->extras.push_back({std::move(mesh), localToWorld, color, lit});
}

// May upload, so it needs the GL context. The cache owns the name, which is deleted by an EndFrame
// once the texture itself is gone.
unsigned Renderer::TextureId(const std::shared_ptr<const Texture>& texture) { return impl_->TextureFor(texture); }

const RenderStats& Renderer::stats() const { return impl_->stats; }

// width and height are those of the bound target in pixels. It can run several times before
// EndFrame, for instance into different targets, and the queued meshes are drawn each time.
void Renderer::Render(Application& app, int width, int height) {
  Impl& r = *impl_;

  if (!r.initialised || width <= 0 || height <= 0) return;
  ++r.frame;
  r.stats = {};
  r.Collect(app);

  // Remembered here because the shadow pass binds its own framebuffer and has to hand the caller's
  // back.
  GLint target = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);

  // Light: the main light's direction, or a default from the upper left front.
  Light* light = Light::Main();
  Vec3 lightDir = light ? light->transform().forward() : Vec3{0.3f, -0.75f, 0.6f}.normalized();
  // lightDir points the way the light travels. Should it come out near zero, straight down
  // replaces it.
  if (lightDir.sqrMagnitude() < 0.5f) lightDir = Vec3{0, -1, 0};
  Color lightColor = light ? light->color * std::max(0.0f, light->intensity) : Color{1.0f, 0.97f, 0.92f, 1.0f};
  Color ambient = light ? light->ambient : Color{0.38f, 0.40f, 0.45f, 1.0f};
  bool shadows = settings.shadows && (!light || light->shadows != LightShadows::None) && !r.items.empty();
  int wantShadowSize = std::clamp(settings.shadowMapSize, 256, 4096);
  // On failure the setting itself is switched off, so neither the attempt nor the warning repeats
  // with each frame.
  if (shadows && r.shadowSize != wantShadowSize && !r.MakeShadowMap(wantShadowSize)) {
    Log::Warning("renderer: shadow map unavailable, drawing without shadows");
    settings.shadows = shadows = false;
  }
  float shadowStrength = light ? Mathf::Clamp01(light->shadowStrength) : 0.8f;

  std::vector<Camera*> cameras = Camera::DrawOrder();
  Camera* main = Camera::main();
  Mat4 lightViewProj = Mat4::identity();
  if (shadows) {
    // One map serves all cameras, placed for the main one or else for the first in draw order.
    r.ShadowMatrix(lightDir, main ? main : (cameras.empty() ? nullptr : cameras.front()), settings.shadowDistance,
                   lightViewProj);
    glBindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
    glViewport(0, 0, r.shadowSize, r.shadowSize);
    // glClear obeys the scissor box and the depth mask, so both must be set before the map is
    // cleared.
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more on steep slopes, so that surfaces do not
    // shadow themselves. It adds to the bias in the shaders.
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(r.depthProgram);
    gl::SetMat4(r.depthProgram, "uLightViewProj", lightViewProj);
    const Frustum lightBox(lightViewProj);
    for (const DrawItem& i : r.items) {
      if (i.transparent || !i.castShadows || lightBox.Excludes(i.bounds)) continue;
      gl::SetMat4(r.depthProgram, "uModel", i.model);
      glBindVertexArray(i.mesh->vao);
      for (const auto& s : i.mesh->subMeshes)
        if (s.count) glDrawElements(GL_TRIANGLES, s.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(std::uintptr_t(s.offset) * sizeof(GLuint)));
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
  }

  // With a screen 1920 wide and a target of 960, sx is 0.5, and a camera rectangle from 960 with
  // width 960 lands at 480 with width 480.
  const float sx = Screen::width() > 0 ? float(width) / float(Screen::width()) : 1.0f;
  const float sy = Screen::height() > 0 ? float(height) / float(Screen::height()) : 1.0f;
  // The viewport does not limit glClear but the scissor does; without it one camera would wipe the
  // rectangles of the others.
  glEnable(GL_SCISSOR_TEST);
  for (Camera* cam : cameras) {
    if (!cam->isActiveAndEnabled()) continue;
    ++r.stats.cameras;
    // Camera rectangles are in screen pixels; the target may be smaller (a
    // reduced render scale), so they are scaled to it.
    Vec4 pr = cam->pixelRect();
    GLint vx = GLint(std::lround(pr.x * sx)), vy = GLint(std::lround(pr.y * sy));
    GLsizei vw = std::max<GLsizei>(1, GLsizei(std::lround(pr.z * sx)));
    GLsizei vh = std::max<GLsizei>(1, GLsizei(std::lround(pr.w * sy)));
    glViewport(vx, vy, vw, vh);
    glScissor(vx, vy, vw, vh);
    const Mat4 viewProj = cam->projectionMatrix() * cam->worldToCameraMatrix();
    const Frustum view(viewProj);
    Vec3 camPos = cam->transform().position();
    Color bg = cam->backgroundColor;
    // The background moved 55% towards white: 0.2 becomes 0.2 + 0.8 * 0.55 = 0.64. The same colour
    // serves as haze, so distant geometry fades into the sky's horizon.
    Color horizon{bg.r + (1.0f - bg.r) * 0.55f, bg.g + (1.0f - bg.g) * 0.55f, bg.b + (1.0f - bg.b) * 0.55f, 1.0f};

    // Depth writes must be on for the depth clear to work. Clear flags other than Color and Depth
    // keep what is already there.
    glDepthMask(GL_TRUE);
    if (cam->clearFlags == CameraClear::Color) {
      glClearColor(bg.r, bg.g, bg.b, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam->clearFlags == CameraClear::Depth) {
      glClear(GL_DEPTH_BUFFER_BIT);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Per vertex, untextured materials take the plain variant.
    const GLuint p = settings.perPixelLighting ? r.meshProgram : r.vertexLitProgram;
    const GLuint plain = settings.perPixelLighting ? r.meshProgram : r.vertexLitPlainProgram;
    // In per-pixel mode p and plain are the same program, and one pass sets it up.
    for (int k = 0; k < (plain == p ? 1 : 2); ++k) {
      const GLuint q = k == 0 ? p : plain;
      glUseProgram(q);
      gl::SetMat4(q, "uViewProj", viewProj);
      gl::SetMat4(q, "uLightViewProj", lightViewProj);
      gl::SetVec3(q, "uLightDir", lightDir);
      gl::SetVec3(q, "uLightColor", Rgb(lightColor));
      gl::SetVec3(q, "uAmbient", Rgb(ambient));
      gl::SetVec3(q, "uCamPos", camPos);
      // Unit 0 is for the material's texture, unit 1 for the shadow map.
      gl::SetInt(q, "uTex", 0);
      gl::SetInt(q, "uShadow", 1);
      gl::SetInt(q, "uHasShadow", shadows ? 1 : 0);
      gl::SetFloat(q, "uShadowStrength", shadowStrength);
      gl::SetFloat(q, "uShadowTexel", 1.0f / float(std::max(1, r.shadowSize)));
      gl::SetInt(q, "uShadowTaps", settings.softShadows ? 9 : 1);
      gl::SetInt(q, "uSpecular", settings.specular ? 1 : 0);
      gl::SetVec3(q, "uHazeColor", Rgb(horizon));
      // At hazeDistance d is 1 and the haze covers 1 - 1/e, about 63%. A density of 0 turns it
      // off.
      gl::SetFloat(q, "uHazeDensity", settings.haze && settings.hazeDistance > 0 ? 1.0f / settings.hazeDistance : 0.0f);
    }
    // The map stays on unit 1 for both DrawItems passes. Unit 0 is made active again for the
    // textures bound there.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, r.shadowTex);
    glActiveTexture(GL_TEXTURE0);
    r.DrawItems(p, plain, false, camPos, view);

    // A camera that keeps the colour draws over an earlier picture, which the sky would cover.
    // Orthographic rays are parallel, while kSkyVS spreads them from the camera position.
    if (cam->clearFlags == CameraClear::Color && settings.sky && !cam->orthographic) {
      glDepthMask(GL_FALSE);
      glUseProgram(r.skyProgram);
      gl::SetMat4(r.skyProgram, "uInvViewProj", viewProj.inverse());
      gl::SetVec3(r.skyProgram, "uCamPos", camPos);
      gl::SetVec3(r.skyProgram, "uZenith", Rgb(bg) * 0.85f);
      gl::SetVec3(r.skyProgram, "uHorizon", Rgb(horizon));
      gl::SetVec3(r.skyProgram, "uGround", Vec3{0.32f, 0.31f, 0.30f});
      glBindVertexArray(r.emptyVao);
      // One triangle with corners at -1 and 3 covers the whole viewport.
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glBindVertexArray(0);
      glDepthMask(GL_TRUE);
    }

    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up in the target: 0.5 over 0.5 gives 0.5 +
    // 0.5 * 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (settings.grid && !cam->orthographic) {
      // The quad follows the camera, but its lines come from world coordinates and stay put. The
      // shader has faded them out fully at distance e, where the quad's nearest edge lies, so the
      // edge does not show.
      float e = std::max(10.0f, settings.gridExtent);
      float cx = camPos.x, cz = camPos.z, y = settings.gridHeight;
      std::vector<LineVertex> quad = {{cx - e, y, cz - e, 0, 0, 0, 0}, {cx + e, y, cz - e, 0, 0, 0, 0},
                                      {cx + e, y, cz + e, 0, 0, 0, 0}, {cx - e, y, cz - e, 0, 0, 0, 0},
                                      {cx + e, y, cz + e, 0, 0, 0, 0}, {cx - e, y, cz + e, 0, 0, 0, 0}};
      glUseProgram(r.gridProgram);
      gl::SetMat4(r.gridProgram, "uViewProj", viewProj);
      gl::SetVec3(r.gridProgram, "uCamPos", camPos);
      gl::SetFloat(r.gridProgram, "uCell", std::max(1e-3f, settings.gridCell));
      gl::SetFloat(r.gridProgram, "uExtent", e);
      glDepthMask(GL_FALSE);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1.0f, -4.0f);  // over a ground at the same height
      glBindVertexArray(r.lineVao);
      glBindBuffer(GL_ARRAY_BUFFER, r.lineVbo);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quad.size() * sizeof(LineVertex)), quad.data(), GL_STREAM_DRAW);
      glDrawArrays(GL_TRIANGLES, 0, 6);
      glBindVertexArray(0);
      glDisable(GL_POLYGON_OFFSET_FILL);
      glDepthMask(GL_TRUE);
    }

    // Transparent items are still hidden by opaque ones but write no depth, so overlapping ones
    // blend instead of cutting each other off.
    glDepthMask(GL_FALSE);
    r.DrawItems(p, plain, true, camPos, view);
    glDepthMask(GL_TRUE);

    r.DrawLines(r.Ribbons(camPos), GL_TRIANGLES, viewProj);

    if (settings.debugLines) {
      // Sorted into two lists because the depth test applies to a whole draw call: tested lines
      // can be hidden by geometry, overlay lines go on top.
      std::vector<LineVertex> tested, overlay;
      for (const DebugLine& l : DebugLines::lines()) {
        auto& v = l.depthTest ? tested : overlay;
        v.push_back({l.start.x, l.start.y, l.start.z, l.color.r, l.color.g, l.color.b, l.color.a});
        v.push_back({l.end.x, l.end.y, l.end.z, l.color.r, l.color.g, l.color.b, l.color.a});
      }
      r.stats.lines += int((tested.size() + overlay.size()) / 2);
      r.DrawLines(tested, GL_LINES, viewProj);
      glDisable(GL_DEPTH_TEST);
      r.DrawLines(overlay, GL_LINES, viewProj);
      glEnable(GL_DEPTH_TEST);
    }
    glDisable(GL_BLEND);
  }
  glDisable(GL_SCISSOR_TEST);
  // The loop leaves the last camera's viewport in place, so the full target is set again.
  glViewport(0, 0, width, height);
  glUseProgram(0);
}

// Run after the last Render of a frame, with the GL context current. items go before the caches
// they point into. Clearing extras drops its strong pointers, so a mesh that only the queue kept
// alive has expired by the loop below and is freed at once.
void Renderer::EndFrame() {
  Impl& r = *impl_;
  r.extras.clear();
  r.items.clear();
  for (auto it = r.meshes.begin(); it != r.meshes.end();) {
    if (it->second.owner.expired()) {
      it->second.Free();
      it = r.meshes.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = r.blended.begin(); it != r.blended.end();) {
    // A blended copy goes as soon as the latest Render did not use it, for example when its
    // display was disabled or its weights returned to zero.
    if (it->second.lastUsed != r.frame) {
      it->second.Free();
      it = r.blended.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = r.textures.begin(); it != r.textures.end();) {
    if (it->second.owner.expired()) {
      if (it->second.id) glDeleteTextures(1, &it->second.id);
      it = r.textures.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace host
