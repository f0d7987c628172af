#include "engine/render/ui_draw_list.h"

#include "engine/core/log.h"
#include "engine/render/font.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace mud {

UiRect Intersect(const UiRect& a, const UiRect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.Right(), b.Right()), y1 = std::min(a.Bottom(), b.Bottom());
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

uint32_t PackRgba(glm::vec4 c) {
  const auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
}

namespace {
glm::vec4 Lerp(glm::vec4 a, glm::vec4 b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
uint32_t Transparent(uint32_t rgba) { return rgba & 0x00FFFFFFu; }
uint16_t PackUnit(float v) { return static_cast<uint16_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f)); }
// Shapes draw with a program that reads only their colour, so their texture coordinate is never read.
constexpr glm::vec2 kShapeUv{0.0f};

// A line leaves out a point when the straight line between its kept neighbours passes this close to it. A route
// sampled every few metres puts a point on almost every pixel of a small map, and each point costs six triangles
// that a software rasteriser sets up one by one; a quarter of a pixel is well inside a line's antialiased edge.
constexpr float kUnseenBendPx = 0.25f;
// How many points one straight run may stand for: bounds the work on long, nearly straight lines.
constexpr size_t kLongestRun = 64;

float DistanceToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

// Keeps both ends and every point that the line could not leave out without moving by more than kUnseenBendPx.
void DropUnseenBends(std::vector<glm::vec2>& pts) {
  if (pts.size() < 3) return;
  std::vector<glm::vec2> kept{pts.front()};
  size_t anchor = 0;
  for (size_t end = 2; end < pts.size(); ++end) {
    bool straight = end - anchor <= kLongestRun;
    for (size_t i = anchor + 1; straight && i < end; ++i)
      straight = DistanceToSegment(pts[i], pts[anchor], pts[end]) <= kUnseenBendPx;
    if (!straight) {
      anchor = end - 1;
      kept.push_back(pts[anchor]);
    }
  }
  kept.push_back(pts.back());
  pts.swap(kept);
}
}  // namespace

UiDrawList::UiDrawList(const FontSet* fonts)
    : fonts_(fonts) {}

void UiDrawList::Clear(glm::vec2 viewportSizePx) {
  viewport_ = viewportSizePx;
  vertices_.clear();
  indices_.clear();
  commands_.clear();
  clipStack_.clear();
}

UiRect UiDrawList::CurrentClip() const {
  return clipStack_.empty() ? UiRect{0.0f, 0.0f, viewport_.x, viewport_.y} : clipStack_.back();
}

void UiDrawList::PushClipRect(const UiRect& rect, bool intersectWithCurrent) {
  clipStack_.push_back(intersectWithCurrent ? Intersect(CurrentClip(), rect) : rect);
}

void UiDrawList::PopClipRect() {
  if (clipStack_.empty()) {
    Log::Line("UI: PopClipRect without a matching push");  // a widget bug, not worth a crash
    return;
  }
  clipStack_.pop_back();
}

UiDrawCmd& UiDrawList::CommandFor(UiFill fill, TextureHandle texture, const Font* font, float sdfEdge, float sdfSoftness) {
  const UiRect clip = CurrentClip();
  if (!commands_.empty()) {
    UiDrawCmd& last = commands_.back();
    const bool sameClip = last.clip.x == clip.x && last.clip.y == clip.y && last.clip.w == clip.w && last.clip.h == clip.h;
    if (last.fill == fill && last.texture == texture && last.font == font && last.sdfEdge == sdfEdge &&
        last.sdfSoftness == sdfSoftness && sameClip) {
      return last;
    }
    if (last.indexCount == 0) commands_.pop_back();
  }
  UiDrawCmd cmd;
  cmd.fill = fill;
  cmd.texture = texture;
  cmd.font = font;
  cmd.sdfEdge = sdfEdge;
  cmd.sdfSoftness = sdfSoftness;
  cmd.clip = clip;
  cmd.firstIndex = static_cast<uint32_t>(indices_.size());
  commands_.push_back(cmd);
  return commands_.back();
}

void UiDrawList::Quad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, uint32_t rgba, uint16_t sdfEdge,
                      uint16_t sdfSoftness) {
  const uint32_t base = static_cast<uint32_t>(vertices_.size());
  vertices_.push_back({{p0.x, p0.y}, {uv0.x, uv0.y}, rgba, sdfEdge, sdfSoftness});
  vertices_.push_back({{p1.x, p0.y}, {uv1.x, uv0.y}, rgba, sdfEdge, sdfSoftness});
  vertices_.push_back({{p1.x, p1.y}, {uv1.x, uv1.y}, rgba, sdfEdge, sdfSoftness});
  vertices_.push_back({{p0.x, p1.y}, {uv0.x, uv1.y}, rgba, sdfEdge, sdfSoftness});
  indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  commands_.back().indexCount += 6;
}

void UiDrawList::ConvexFill(const std::vector<glm::vec2>& pts, const std::vector<uint32_t>& colors, int cornerPoints) {
  const size_t n = pts.size();
  if (n < 3) return;
  float area = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    const glm::vec2 a = pts[i], b = pts[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  const float outward = area > 0.0f ? 1.0f : -1.0f;  // which side of an edge is outside
  const uint32_t base = static_cast<uint32_t>(vertices_.size());
  for (size_t i = 0; i < n; ++i) {
    const glm::vec2 prev = pts[(i + n - 1) % n], cur = pts[i], next = pts[(i + 1) % n];
    glm::vec2 e0 = cur - prev, e1 = next - cur;
    const float l0 = glm::length(e0), l1 = glm::length(e1);
    e0 = l0 > 1e-6f ? e0 / l0 : e1 / std::max(l1, 1e-6f);
    e1 = l1 > 1e-6f ? e1 / l1 : e0;
    const glm::vec2 n0(e0.y * outward, -e0.x * outward), n1(e1.y * outward, -e1.x * outward);
    glm::vec2 normal = n0 + n1;
    const float len2 = glm::dot(normal, normal);
    // Miter direction scaled so the fringe stays half a pixel from both edges (capped on sharp turns).
    normal = len2 > 1e-6f ? normal * std::min(2.0f / len2, 4.0f) : n0;
    vertices_.push_back({cur - normal * 0.5f, kShapeUv, colors[i]});
    vertices_.push_back({cur + normal * 0.5f, kShapeUv, Transparent(colors[i])});
  }
  RingedFill(base, static_cast<uint32_t>(n), cornerPoints);
}

void UiDrawList::RingedFill(uint32_t base, uint32_t n, int cornerPoints) {
  const size_t before = indices_.size();
  // The inside as triangles of n - 2. A fan from one point would cut a large panel into long slivers, and a
  // software rasteriser shades every 4x4 block a sliver touches, so a panel drawn that way costs several times
  // its area. A rounded rect goes as three fat bands between its corners' end points plus a small fan per corner.
  auto inner = [&](uint32_t point) { return base + 2 * point; };
  const uint32_t k = static_cast<uint32_t>(std::max(cornerPoints, 0));
  if (k >= 2 && n == 4 * k) {
    auto first = [&](uint32_t corner) { return inner(corner * k); };
    auto last = [&](uint32_t corner) { return inner(corner * k + k - 1); };
    // Corner 0 is the top right; each corner's first point follows the previous corner's straight edge.
    indices_.insert(indices_.end(), {last(3), first(0), last(1), last(3), last(1), first(2),  // the middle band
                                     first(0), last(0), first(1), first(0), first(1), last(1),  // the right band
                                     last(3), first(2), last(2), last(3), last(2), first(3)});  // the left band
    for (uint32_t c = 0; c < 4; ++c) {
      for (uint32_t j = 1; j + 1 < k; ++j) indices_.insert(indices_.end(), {first(c), inner(c * k + j), inner(c * k + j + 1)});
    }
  } else {
    for (uint32_t i = 1; i + 1 < n; ++i) indices_.insert(indices_.end(), {base, inner(i), inner(i + 1)});
  }
  // The ring between each inner point and its outer partner.
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t j = (i + 1) % n;
    const uint32_t ia = inner(i), oa = ia + 1, ib = inner(j), ob = ib + 1;
    indices_.insert(indices_.end(), {ia, oa, ob, ia, ob, ib});
  }
  commands_.back().indexCount += static_cast<uint32_t>(indices_.size() - before);
}

int UiDrawList::CornerSegments(float radius) { return std::clamp(static_cast<int>(radius / 2.5f), 3, 10); }

void UiDrawList::RoundedPath(const UiRect& r, float radius, std::vector<glm::vec2>& out, int segments) const {
  out.clear();
  radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
  if (radius < 0.5f && segments <= 0) {
    out = {{r.x, r.y}, {r.Right(), r.y}, {r.Right(), r.Bottom()}, {r.x, r.Bottom()}};
    return;
  }
  if (segments <= 0) segments = CornerSegments(radius);
  const glm::vec2 centers[4] = {{r.Right() - radius, r.y + radius},
                                {r.Right() - radius, r.Bottom() - radius},
                                {r.x + radius, r.Bottom() - radius},
                                {r.x + radius, r.y + radius}};
  const float halfPi = glm::half_pi<float>();
  for (int corner = 0; corner < 4; ++corner) {
    const float start = -halfPi + corner * halfPi;  // top-right corner sweeps from straight up
    for (int i = 0; i <= segments; ++i) {
      const float a = start + halfPi * i / segments;
      out.push_back(centers[corner] + glm::vec2(std::cos(a), std::sin(a)) * radius);
    }
  }
}

void UiDrawList::Rect(const UiRect& rect, glm::vec4 color) {
  if (rect.w <= 0.0f || rect.h <= 0.0f || color.a <= 0.0f) return;
  CommandFor(UiFill::Solid, {}, nullptr, 0.5f, 0.0f);
  Quad({rect.x, rect.y}, {rect.Right(), rect.Bottom()}, kShapeUv, kShapeUv, PackRgba(color));
}

void UiDrawList::RoundedRect(const UiRect& rect, float radiusPx, glm::vec4 color) {
  GradientRect(rect, color, color, radiusPx);
}

void UiDrawList::GradientRect(const UiRect& rect, glm::vec4 top, glm::vec4 bottom, float radiusPx) {
  if (rect.w <= 0.0f || rect.h <= 0.0f || (top.a <= 0.0f && bottom.a <= 0.0f)) return;
  CommandFor(UiFill::Solid, {}, nullptr, 0.5f, 0.0f);
  if (radiusPx < 0.5f) {
    const uint32_t base = static_cast<uint32_t>(vertices_.size());
    const uint32_t t = PackRgba(top), b = PackRgba(bottom);
    vertices_.push_back({{rect.x, rect.y}, kShapeUv, t});
    vertices_.push_back({{rect.Right(), rect.y}, kShapeUv, t});
    vertices_.push_back({{rect.Right(), rect.Bottom()}, kShapeUv, b});
    vertices_.push_back({{rect.x, rect.Bottom()}, kShapeUv, b});
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    commands_.back().indexCount += 6;
    return;
  }
  std::vector<glm::vec2> path;
  RoundedPath(rect, radiusPx, path);
  std::vector<uint32_t> colors;
  colors.reserve(path.size());
  for (const glm::vec2& p : path) colors.push_back(PackRgba(Lerp(top, bottom, (p.y - rect.y) / rect.h)));
  ConvexFill(path, colors, static_cast<int>(path.size() / 4));
}

void UiDrawList::RectOutline(const UiRect& rect, float radiusPx, float thicknessPx, glm::vec4 color) {
  if (rect.w <= 0.0f || rect.h <= 0.0f || thicknessPx <= 0.0f || color.a <= 0.0f) return;
  const float t = std::min(thicknessPx, std::min(rect.w, rect.h) * 0.5f);
  CommandFor(UiFill::Solid, {}, nullptr, 0.5f, 0.0f);
  std::vector<glm::vec2> outer, inner;
  const float radius = std::clamp(radiusPx, 0.0f, std::min(rect.w, rect.h) * 0.5f);
  const float outerRadius = std::max(radius, t + 0.5f);
  const int segments = CornerSegments(outerRadius);
  RoundedPath(rect, outerRadius, outer, segments);
  // The inner path uses the same corner layout so the two rings pair up point for point.
  UiRect in{rect.x + t, rect.y + t, rect.w - 2 * t, rect.h - 2 * t};
  RoundedPath(in, outerRadius - t, inner, segments);
  if (inner.size() != outer.size()) {
    // Degenerate inner rect: fall back to a plain filled shape of the outline colour.
    std::vector<uint32_t> colors(outer.size(), PackRgba(color));
    ConvexFill(outer, colors);
    return;
  }
  const uint32_t rgba = PackRgba(color);
  const uint32_t base = static_cast<uint32_t>(vertices_.size());
  const uint32_t n = static_cast<uint32_t>(outer.size());
  for (uint32_t i = 0; i < n; ++i) {
    vertices_.push_back({outer[i], kShapeUv, rgba});
    vertices_.push_back({inner[i], kShapeUv, rgba});
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t j = (i + 1) % n;
    indices_.insert(indices_.end(), {base + 2 * i, base + 2 * j, base + 2 * j + 1, base + 2 * i, base + 2 * j + 1,
                                     base + 2 * i + 1});
  }
  commands_.back().indexCount += n * 6;
}

void UiDrawList::SoftRect(const UiRect& rect, float radiusPx, float spreadPx, glm::vec4 color) {
  if (rect.w <= 0.0f || rect.h <= 0.0f || color.a <= 0.0f) return;
  spreadPx = std::max(spreadPx, 0.5f);
  CommandFor(UiFill::Solid, {}, nullptr, 0.5f, 0.0f);
  const float radius = std::clamp(radiusPx, 0.0f, std::min(rect.w, rect.h) * 0.5f);
  // Both rings with the same corner layout, so they pair up point for point.
  const int segments = CornerSegments(radius + spreadPx);
  std::vector<glm::vec2> inner, outer;
  RoundedPath(rect, radius, inner, segments);
  RoundedPath({rect.x - spreadPx, rect.y - spreadPx, rect.w + 2 * spreadPx, rect.h + 2 * spreadPx}, radius + spreadPx,
              outer, segments);
  const uint32_t rgba = PackRgba(color), clear = Transparent(rgba);
  const uint32_t base = static_cast<uint32_t>(vertices_.size());
  const uint32_t n = static_cast<uint32_t>(inner.size());
  for (uint32_t i = 0; i < n; ++i) {
    vertices_.push_back({inner[i], kShapeUv, rgba});
    vertices_.push_back({outer[i], kShapeUv, clear});
  }
  RingedFill(base, n, static_cast<int>(n / 4));
}

void UiDrawList::Polyline(const std::vector<glm::vec2>& input, float thicknessPx, glm::vec4 color, bool closed) {
  if (thicknessPx <= 0.0f || color.a <= 0.0f || input.size() < 2) return;
  // Repeated points have no direction; drop them so every joint has two real edges.
  std::vector<glm::vec2> pts;
  pts.reserve(input.size());
  for (const glm::vec2& p : input)
    if (pts.empty() || glm::length(p - pts.back()) > 1e-3f) pts.push_back(p);
  if (closed && pts.size() > 2 && glm::length(pts.front() - pts.back()) <= 1e-3f) pts.pop_back();
  DropUnseenBends(pts);
  const size_t n = pts.size();
  if (n < 2) return;
  if (n == 2) closed = false;
  CommandFor(UiFill::Solid, {}, nullptr, 0.5f, 0.0f);
  const uint32_t rgba = PackRgba(color), clear = Transparent(rgba);
  // Thin lines keep their full colour over one pixel and fade in coverage instead of shrinking away.
  const float core = std::max(std::max(thicknessPx, 1.0f) * 0.5f - 0.5f, 0.0f);
  const uint32_t coreRgba = thicknessPx >= 1.0f ? rgba : PackRgba({color.r, color.g, color.b, color.a * thicknessPx});
  // A mitre longer than this many half-widths would spike out of a sharp turn: such joints are rounded.
  constexpr float kMiterLimit = 2.5f;
  auto edge = [&](size_t i) {
    const glm::vec2 d = pts[(i + 1) % n] - pts[i];
    return d / glm::length(d);
  };
  // Four vertices across the line at a point: fringe, core, core, fringe.
  auto across = [&](glm::vec2 p, glm::vec2 offset) {
    const uint32_t at = static_cast<uint32_t>(vertices_.size());
    vertices_.push_back({p + offset * (core + 1.0f), kShapeUv, clear});
    vertices_.push_back({p + offset * core, kShapeUv, coreRgba});
    vertices_.push_back({p - offset * core, kShapeUv, coreRgba});
    vertices_.push_back({p - offset * (core + 1.0f), kShapeUv, clear});
    return at;
  };
  auto join = [&](uint32_t a, uint32_t b) {
    for (uint32_t k = 0; k < 3; ++k) indices_.insert(indices_.end(), {a + k, b + k, b + k + 1, a + k, b + k + 1, a + k + 1});
    commands_.back().indexCount += 18;
  };
  std::vector<glm::vec2> rounded;
  uint32_t previous = 0, firstIn = 0;
  for (size_t i = 0; i < n; ++i) {
    const bool end = !closed && (i == 0 || i == n - 1);
    const glm::vec2 in = i == 0 && !closed ? edge(0) : edge((i + n - 1) % n);
    const glm::vec2 out = i == n - 1 && !closed ? edge(n - 2) : edge(i);
    const glm::vec2 nIn(-in.y, in.x), nOut(-out.y, out.x);
    const glm::vec2 sum = nIn + nOut;
    const float len2 = glm::dot(sum, sum);
    uint32_t arriving, leaving;
    if (end || len2 * kMiterLimit > 2.0f) {
      // The offset edge stays parallel to both segments (open ends stop square at their point).
      arriving = leaving = across(pts[i], sum * (2.0f / std::max(len2, 1e-6f)));
    } else {
      arriving = across(pts[i], nIn);
      leaving = across(pts[i], nOut);
      rounded.push_back(pts[i]);
    }
    if (i == 0) firstIn = arriving;
    else join(previous, arriving);
    previous = leaving;
  }
  if (closed) join(previous, firstIn);
  for (const glm::vec2& p : rounded) Disc(p, core + 0.5f, color);
}

void UiDrawList::ConvexPolygon(const std::vector<glm::vec2>& points, glm::vec4 color) {
  if (points.size() < 3 || color.a <= 0.0f) return;
  CommandFor(UiFill::Solid, {}, nullptr, 0.5f, 0.0f);
  ConvexFill(points, std::vector<uint32_t>(points.size(), PackRgba(color)));
}

void UiDrawList::Disc(glm::vec2 center, float radiusPx, glm::vec4 color) {
  if (radiusPx <= 0.0f || color.a <= 0.0f) return;
  GradientRect({center.x - radiusPx, center.y - radiusPx, radiusPx * 2.0f, radiusPx * 2.0f}, color, color, radiusPx);
}

void UiDrawList::Image(const UiRect& rect, TextureHandle texture, glm::vec4 tint, glm::vec4 uv) {
  if (rect.w <= 0.0f || rect.h <= 0.0f || texture.IsNull()) return;
  CommandFor(UiFill::Texture, texture, nullptr, 0.5f, 0.0f);
  Quad({rect.x, rect.y}, {rect.Right(), rect.Bottom()}, {uv.x, uv.y}, {uv.z, uv.w}, PackRgba(tint));
}

glm::vec2 UiDrawList::MeasureText(float sizePx, std::string_view utf8, bool bold) const {
  if (!fonts_) return {0.0f, 0.0f};
  return fonts_->MeasureText(sizePx, utf8, bold);
}

void UiDrawList::GlyphRun(const Font& font, const UiRect& box, std::string_view text, const TextStyle& style,
                          glm::vec2 offset, glm::vec4 color, float sdfEdge, float sdfSoftness) {
  CommandFor(UiFill::Glyphs, {}, &font, sdfEdge, sdfSoftness);
  const float size = style.sizePx;
  const float k = size / font.BaseSizePx();
  const float inv = 1.0f / static_cast<float>(font.AtlasSize());
  const uint32_t rgba = PackRgba(color);
  const uint16_t edge = PackUnit(sdfEdge), softness = PackUnit(sdfSoftness);
  int lineCount = 1;
  for (char c : text) lineCount += c == '\n';
  const float lineHeight = font.LineHeight(size);
  float baseline = 0.0f;
  switch (style.alignV) {
    case TextAlignV::Top: baseline = box.y + font.Ascent(size); break;
    case TextAlignV::Middle:
      baseline = box.y + (box.h - (lineCount - 1) * lineHeight) * 0.5f + font.CapHeight(size) * 0.5f;
      break;
    case TextAlignV::Bottom: baseline = box.Bottom() - font.Descent(size) - (lineCount - 1) * lineHeight; break;
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const float width = font.LineAdvance(size, line);
    float pen = box.x;
    if (style.alignH == TextAlignH::Center) pen = box.x + (box.w - width) * 0.5f;
    if (style.alignH == TextAlignH::Right) pen = box.Right() - width;
    // Whole pixels keep small text crisp; the offset (shadows) moves by its own exact amount.
    pen = std::round(pen) + offset.x;
    const float y = std::round(baseline) + offset.y;
    uint32_t previous = 0;
    for (size_t pos = 0; pos < line.size();) {
      const uint32_t cp = DecodeUtf8(line, pos);
      if (previous) pen += font.Kerning(size, previous, cp);
      const Glyph& g = font.GlyphFor(cp);
      if (g.inAtlas) {
        const glm::vec2 p0(pen + g.offsetX * k, y + g.offsetY * k);
        const glm::vec2 p1 = p0 + glm::vec2(g.width, g.height) * k;
        Quad(p0, p1, glm::vec2(g.atlasX, g.atlasY) * inv, glm::vec2(g.atlasX + g.width, g.atlasY + g.height) * inv, rgba,
             edge, softness);
      }
      pen += font.Advance(size, cp);
      previous = cp;
    }
    baseline += lineHeight;
    start = end + 1;
  }
}

void UiDrawList::Text(const UiRect& box, std::string_view utf8, const TextStyle& style) {
  if (!fonts_ || utf8.empty() || style.sizePx <= 0.0f) return;
  const Font& font = fonts_->Get(style.bold);
  // Field values: 0.5 is the glyph edge, and each base pixel outward lowers it by 1/(2*range).
  const float perPx = 1.0f / (2.0f * font.SdfRangePx());
  const float toBase = font.BaseSizePx() / style.sizePx;
  if (style.shadowColor.a > 0.0f && (style.shadowOffsetPx.x != 0.0f || style.shadowOffsetPx.y != 0.0f)) {
    const float spread = std::min(style.outlinePx * toBase, font.SdfRangePx() * 0.85f);
    GlyphRun(font, box, utf8, style, style.shadowOffsetPx, style.shadowColor, 0.5f - spread * perPx, 0.06f);
  }
  if (style.outlinePx > 0.0f && style.outlineColor.a > 0.0f) {
    const float spread = std::min(style.outlinePx * toBase, font.SdfRangePx() * 0.85f);
    GlyphRun(font, box, utf8, style, {0.0f, 0.0f}, style.outlineColor, 0.5f - spread * perPx, 0.0f);
  }
  GlyphRun(font, box, utf8, style, {0.0f, 0.0f}, style.color, 0.5f, 0.0f);
}

}  // namespace mud
