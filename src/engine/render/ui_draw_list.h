// A 2D draw list the UI fills each frame and the renderer draws last: rectangles (solid, rounded,
// vertical gradient, outline), lines, polygons and discs, textured quads and text runs, with a stack of
// clip rectangles.
// Pure CPU data (no GL), so widget layout and its tests run headless. Pixel units in the drawable,
// origin at the top-left, y down. Must not depend on the object core or game code.
#pragma once
#include "engine/render/handles.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace mud {

class Font;
class FontSet;

struct UiRect {
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
  float Right() const { return x + w; }
  float Bottom() const { return y + h; }
  bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
};
UiRect Intersect(const UiRect& a, const UiRect& b);

enum class TextAlignH { Left, Center, Right };
enum class TextAlignV { Top, Middle, Bottom };

struct TextStyle {
  float sizePx = 24.0f;
  glm::vec4 color{1.0f};
  bool bold = false;
  TextAlignH alignH = TextAlignH::Left;
  TextAlignV alignV = TextAlignV::Top;
  float outlinePx = 0.0f;                  // drawn around the glyphs; up to about a sixth of sizePx
  glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
  glm::vec2 shadowOffsetPx{0.0f};          // no shadow while this is zero
  glm::vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.55f};
};

// Every vertex carries what its pixels need: shapes their colour, glyphs also their place in the font atlas and
// the field's edge and blur, pictures their texture coordinate.
struct UiVertex {
  glm::vec2 positionPx;
  glm::vec2 uv;
  uint32_t rgba;  // r in the low byte
  // Glyphs: the field value of the drawn edge and the extra blur, 0..65535 for 0..1 (zero for shapes).
  uint16_t sdfEdge = 0;
  uint16_t sdfSoftness = 0;
};

enum class UiFill : uint8_t {
  Solid,    // vertex colour only
  Texture,  // vertex colour times a texture the game created
  Glyphs,   // signed-distance text from a font atlas
};

struct UiDrawCmd {
  UiFill fill = UiFill::Solid;
  TextureHandle texture;        // Texture
  const Font* font = nullptr;   // Glyphs
  float sdfEdge = 0.5f;         // Glyphs: field value of the drawn edge (lower = bolder, for outlines)
  float sdfSoftness = 0.0f;     // Glyphs: extra blur (soft shadows)
  UiRect clip;                  // always set; the whole viewport when nothing is pushed
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

uint32_t PackRgba(glm::vec4 color);

class UiDrawList {
public:
  // `fonts` may be null (text is then skipped); it must outlive the list.
  explicit UiDrawList(const FontSet* fonts = nullptr);

  // Starts a frame; the viewport is the default clip rect.
  void Clear(glm::vec2 viewportSizePx = {1e6f, 1e6f});

  void Rect(const UiRect& rect, glm::vec4 color);
  void RoundedRect(const UiRect& rect, float radiusPx, glm::vec4 color);
  void GradientRect(const UiRect& rect, glm::vec4 top, glm::vec4 bottom, float radiusPx = 0.0f);
  // A border of the given thickness inside the rect.
  void RectOutline(const UiRect& rect, float radiusPx, float thicknessPx, glm::vec4 color);
  // A rounded rect of `color` whose edge fades to nothing over spreadPx outside it: a soft shadow in one layer.
  void SoftRect(const UiRect& rect, float radiusPx, float spreadPx, glm::vec4 color);
  // A line through the points, thicknessPx wide with mitred joins (rounded where a turn is too sharp for a
  // mitre), antialiased at its edges; `closed` joins the last point back to the first.
  void Polyline(const std::vector<glm::vec2>& points, float thicknessPx, glm::vec4 color, bool closed = false);
  // A filled convex polygon (either winding), antialiased at its edges.
  void ConvexPolygon(const std::vector<glm::vec2>& points, glm::vec4 color);
  // A filled circle.
  void Disc(glm::vec2 center, float radiusPx, glm::vec4 color);
  // uv = (u0, v0, u1, v1), v0 at the top of the rect.
  void Image(const UiRect& rect, TextureHandle texture, glm::vec4 tint = glm::vec4(1.0f),
             glm::vec4 uv = {0.0f, 0.0f, 1.0f, 1.0f});
  // Lays `utf8` out inside `box` by the style's alignment ('\n' starts a line; no wrapping). A box
  // of zero size aligns around its corner point, e.g. centred on a marker.
  void Text(const UiRect& box, std::string_view utf8, const TextStyle& style);

  void PushClipRect(const UiRect& rect, bool intersectWithCurrent = true);
  void PopClipRect();
  UiRect CurrentClip() const;

  // Same numbers Text lays out with; zero when no font is loaded.
  glm::vec2 MeasureText(float sizePx, std::string_view utf8, bool bold = false) const;

  const std::vector<UiVertex>& Vertices() const { return vertices_; }
  const std::vector<uint32_t>& Indices() const { return indices_; }
  const std::vector<UiDrawCmd>& Commands() const { return commands_; }
  const FontSet* Fonts() const { return fonts_; }
  bool Empty() const { return indices_.empty(); }

private:
  UiDrawCmd& CommandFor(UiFill fill, TextureHandle texture, const Font* font, float sdfEdge, float sdfSoftness);
  void Quad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, uint32_t rgba, uint16_t sdfEdge = 0,
            uint16_t sdfSoftness = 0);
  // Convex polygon with a one-pixel antialiased fringe; colours per point. cornerPoints > 0 says the points
  // are a RoundedPath (four corners of that many points each), which is filled without slivers.
  void ConvexFill(const std::vector<glm::vec2>& points, const std::vector<uint32_t>& colors, int cornerPoints = 0);
  // Indices for n (inner, outer) vertex pairs from `base` on, as ConvexFill and SoftRect lay them: the inner
  // points filled (rounded-rect bands when cornerPoints says so, else a fan) and the ring to the outer ones.
  void RingedFill(uint32_t base, uint32_t n, int cornerPoints);
  static int CornerSegments(float radiusPx);
  // segments > 0 forces that many steps per corner (an outline's inner ring must pair point for point
  // with its outer one, whatever its own radius); 0 picks them from the radius.
  void RoundedPath(const UiRect& rect, float radiusPx, std::vector<glm::vec2>& out, int segments = 0) const;
  void GlyphRun(const Font& font, const UiRect& box, std::string_view text, const TextStyle& style,
                glm::vec2 offset, glm::vec4 color, float sdfEdge, float sdfSoftness);

  const FontSet* fonts_;
  glm::vec2 viewport_{1e6f, 1e6f};
  std::vector<UiVertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<UiDrawCmd> commands_;
  std::vector<UiRect> clipStack_;
};

}  // namespace mud
