/*
 * Feeds the interface's triangles and text into a Dear ImGui draw list, so ImGui's own pass draws
 * them together with the tool windows. LoadFonts must run before Paint: Paint reads the white
 * pixel of the font atlas and hands text items to PaintText, which picks one of the four loaded
 * fonts. Positions arrive in drawable pixels and leave divided by the pixel ratio, while glyphs
 * are rasterised at that ratio, so text is sharp when both calls get the same one. Items are added
 * in list order, so later ones cover earlier ones.
 */
#include "host/window/UiPainter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include <imgui.h>

#include "host/window/Renderer.h"

namespace host {
namespace {

// NaN and infinite channels become 0 first, because lround has no defined result for them. A
// channel of 0.5 gives lround(127.5) = 128.
ImU32 ToU32(const Color& c) {
  auto ch = [](float v) { return std::uint32_t(std::lround(Mathf::Clamp01(std::isfinite(v) ? v : 0.0f) * 255.0f)); };
  return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

const char* FindFont(bool bold) {
  static const char* regular[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                  "/usr/share/fonts/TTF/DejaVuSans.ttf",
                                  "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
  static const char* heavy[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
                                "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"};
  for (const char* c : bold ? heavy : regular) {
    // The error_code overload does not throw, so a path that cannot be examined simply counts as
    // absent.
    std::error_code ec;
    if (std::filesystem::exists(c, ec)) return c;
  }
  return nullptr;
}

}  // namespace

void UiPainter::LoadFonts(float ratio) {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  ratio = ratio > 0.0f ? ratio : 1.0f;
  if (const char* path = FindFont(false)) {
    small_ = io.Fonts->AddFontFromFileTTF(path, smallSize_ * ratio);
    large_ = io.Fonts->AddFontFromFileTTF(path, largeSize_ * ratio);
  }
  // Bold starts out as the regular face, so a bold file that fails to load still leaves a usable
  // pointer.
  smallBold_ = small_;
  largeBold_ = large_;
  if (const char* path = FindFont(true); path && small_ && large_) {
    if (ImFont* f = io.Fonts->AddFontFromFileTTF(path, smallSize_ * ratio)) smallBold_ = f;
    if (ImFont* f = io.Fonts->AddFontFromFileTTF(path, largeSize_ * ratio)) largeBold_ = f;
  }
  if (!small_ || !large_) {
    // The built-in bitmap font, when no TrueType font is installed.
    io.Fonts->Clear();
    ImFontConfig cfg;
    cfg.SizePixels = 13.0f * ratio;
    small_ = io.Fonts->AddFontDefault(&cfg);
    large_ = smallBold_ = largeBold_ = small_;
    // PaintText switches to the large font above 1.5 times smallSize_: 24 points with the default
    // 16, 19.5 here, where both choices are the same font.
    smallSize_ = largeSize_ = 13.0f;
  }
  // Shrinks ImGui's own widgets back to points: at ratio 2 the 16-point font is rasterised at 32
  // and shown at half that.
  io.FontGlobalScale = 1.0f / ratio;
  io.FontDefault = small_;
}

void UiPainter::Paint(const UiDrawList& list, ImDrawList& out, Renderer& renderer, float ratio) const {
  ratio = ratio > 0.0f ? ratio : 1.0f;
  // Untextured triangles sample this texel, so their vertex colour comes out unchanged.
  const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  for (const UiDrawItem& item : list.items) {
    if (item.kind == UiDrawItem::Kind::Text) {
      PaintText(item, out, ratio);
      continue;
    }
    if (item.vertices.size() < 3) continue;
    unsigned tex = item.texture ? renderer.TextureId(item.texture) : 0;
    if (tex) out.PushTextureID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(tex)));
    // ImGui indices are 16 bits: draw in chunks of whole triangles.
    const std::size_t chunk = 3 * 20000;
    // 60000 vertices stay under the 65536 limit and divide by 3. With 60005 vertices the chunks
    // are 60000 and 3; the last two form no triangle and are dropped.
    for (std::size_t start = 0; start + 2 < item.vertices.size(); start += chunk) {
      std::size_t n = std::min(chunk, (item.vertices.size() - start) / 3 * 3);
      // PrimVtx writes one index and one vertex per call, hence the equal counts.
      out.PrimReserve(int(n), int(n));
      for (std::size_t i = start; i < start + n; ++i) {
        const UiVertex& v = item.vertices[i];
        // Texture row 0 is uploaded first and is the bottom row, so v passes through.
        ImVec2 uv = tex ? ImVec2(v.uv.x, v.uv.y) : white;
        out.PrimVtx(ImVec2(v.position.x / ratio, v.position.y / ratio), uv, ToU32(v.color));
      }
    }
    if (tex) out.PopTextureID();
  }
}

void UiPainter::PaintText(const UiDrawItem& item, ImDrawList& out, float ratio) const {
  if (!small_) return;
  float size = std::max(1.0f, item.fontSize / ratio);  // points
  const bool large = size > smallSize_ * 1.5f;
  ImFont* font = item.bold ? (large ? largeBold_ : smallBold_) : (large ? large_ : small_);
  float x = item.rect.x / ratio, y = item.rect.y / ratio;
  float w = item.rect.width / ratio, h = item.rect.height / ratio;
  // The wrapping call wants a factor on the font's loaded size, not points: a font loaded at 32
  // for 16-point text gives 0.5.
  float scale = size / font->FontSize;
  const char* text = item.text.c_str();
  const char* end = text + item.text.size();

  struct Line {
    const char* begin;
    const char* end;
    float width;
  };
  std::vector<Line> lines;
  const char* s = text;
  while (s < end) {
    const char* nl = std::find(s, end, '\n');
    const char* lineEnd = nl;
    if (item.wrap && w > 0.0f) {
      const char* wrapAt = font->CalcWordWrapPositionA(scale, s, nl, w);
      if (wrapAt == s) wrapAt = s + 1;  // always make progress
      lineEnd = std::min(wrapAt, nl);
    }
    const char* trimmed = lineEnd;
    while (trimmed > s && (trimmed[-1] == ' ' || trimmed[-1] == '\r')) --trimmed;
    // Measured without trailing spaces, so centred and right-aligned lines are placed by their
    // visible part.
    float lw = font->CalcTextSizeA(size, FLT_MAX, 0.0f, s, trimmed).x;
    lines.push_back({s, trimmed, lw});
    s = lineEnd;
    if (s < end && *s == '\n') ++s;
    else
      while (s < nl && *s == ' ') ++s;
  }

  // Alignments count row by row from the top left: 5 gives column 2 and row 1, the middle of the
  // right edge.
  int a = int(item.alignment);
  int column = a % 3, row = a / 3;
  float total = float(lines.size()) * size;
  float top = row == 0 ? y : (row == 1 ? y + (h - total) * 0.5f : y + h - total);
  ImU32 col = ToU32(item.color);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    float left = column == 0 ? x : (column == 1 ? x + (w - l.width) * 0.5f : x + w - l.width);
    // Rounding happens in drawable pixels so glyphs start on whole ones: at ratio 2, 10.3 points
    // become round(20.6) / 2 = 10.5.
    out.AddText(font, size, ImVec2(std::round(left * ratio) / ratio, std::round((top + float(i) * size) * ratio) / ratio), col,
                l.begin, l.end);
  }
}

}  // namespace host
