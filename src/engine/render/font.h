// Fonts for the UI: DejaVu Sans (regular and bold) found through fontconfig, metrics for layout and
// a signed-distance glyph atlas (stb_truetype) that the renderer uploads. Metrics and the atlas are
// plain CPU data, so UI layout and its tests run headless. Must not depend on GL or the object core.
#pragma once
#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mud {

// Where a glyph sits in the atlas and how to place it, in atlas pixels at the base size.
struct Glyph {
  uint32_t codepoint = 0;
  bool inAtlas = false;  // false for blanks (space) and when the atlas is full
  int atlasX = 0, atlasY = 0, width = 0, height = 0;
  float offsetX = 0.0f, offsetY = 0.0f;  // top-left of the bitmap relative to the pen on the baseline
  float advance = 0.0f;                  // at the base size
};

// Where the glyphs of one or more fonts are packed: a single-channel signed-distance atlas the renderer
// uploads, rows left to right, so the text of every face sharing the atlas draws with one texture. A small solid
// block in its corner reads 1 everywhere (UI shapes no longer sample it: they draw without a texture).
class GlyphAtlas {
public:
  static constexpr int kSize = 1024;
  GlyphAtlas();
  // Packs a w×h bitmap (row-major); false when the atlas is full.
  bool Add(const unsigned char* pixels, int width, int height, int& x, int& y);
  const std::vector<uint8_t>& Pixels() const { return pixels_; }  // row 0 at top
  uint32_t Version() const { return version_; }                  // bumps with every glyph added
  uint32_t Id() const { return id_; }                            // unique per atlas
  // The rows [first, end) that changed after `version`; empty (first == end) when none did.
  std::pair<int, int> RowsChangedSince(uint32_t version) const;
  // Sampling here reads 1 (fully inside).
  glm::vec2 SolidUv() const;

private:
  std::vector<uint8_t> pixels_;
  std::vector<std::pair<int, int>> rowsByVersion_;  // rows each version added
  uint32_t version_ = 0;
  uint32_t id_ = 0;
  int shelfX_ = 0, shelfY_ = 1, shelfHeight_ = 0;
};

class Font {
public:
  // Null (with a log line) when the file is missing or not a TrueType font. The glyphs go into `atlas`,
  // shared with other faces, or into an atlas of the font's own.
  static std::unique_ptr<Font> LoadFile(const std::string& path, std::shared_ptr<GlyphAtlas> atlas = nullptr);
  ~Font();

  // Width of the widest line and height of all lines ('\n' separates lines), in pixels at sizePx.
  glm::vec2 MeasureText(float sizePx, std::string_view utf8) const;
  float LineAdvance(float sizePx, std::string_view utf8Line) const;  // one line, no wrapping
  float LineHeight(float sizePx) const;  // baseline to baseline
  float Ascent(float sizePx) const;      // above the baseline (positive)
  float Descent(float sizePx) const;     // below the baseline (positive)
  float CapHeight(float sizePx) const;   // height of 'H', for centring capitals by eye
  float Kerning(float sizePx, uint32_t left, uint32_t right) const;
  float Advance(float sizePx, uint32_t codepoint) const;

  // Rasterises into the atlas on first use; the returned reference stays valid.
  const Glyph& GlyphFor(uint32_t codepoint) const;
  // Whether GlyphFor would find the glyph made already (nothing is rasterised here).
  bool HasGlyph(uint32_t codepoint) const { return glyphs_.count(Fallback(codepoint)) != 0; }
  float BaseSizePx() const { return kBaseSizePx; }
  // Distance, in base pixels, between the glyph edge and the ends (0 and 1) of the field.
  float SdfRangePx() const { return kSdfPaddingPx; }

  int AtlasSize() const { return GlyphAtlas::kSize; }
  const GlyphAtlas& Atlas() const { return *atlas_; }
  const std::vector<uint8_t>& AtlasPixels() const { return atlas_->Pixels(); }  // single channel, row 0 at top
  uint32_t AtlasVersion() const { return atlas_->Version(); }                   // bumps when glyphs are added
  uint32_t Id() const { return id_; }                                           // unique per loaded font
  const std::string& Path() const { return path_; }

  static constexpr float kBaseSizePx = 42.0f;
  static constexpr float kSdfPaddingPx = 7.0f;

private:
  Font() = default;
  float Scale(float sizePx) const;
  uint32_t Fallback(uint32_t codepoint) const;

  struct Info;
  std::unique_ptr<Info> info_;
  // The font file, mapped read-only: only the tables and outlines a lookup touches come into memory.
  struct Mapping;
  std::unique_ptr<Mapping> ttf_;
  std::string path_;
  uint32_t id_ = 0;
  int ascent_ = 0, descent_ = 0, lineGap_ = 0, capHeight_ = 0;
  mutable std::unordered_map<uint32_t, Glyph> glyphs_;
  std::shared_ptr<GlyphAtlas> atlas_;  // filled on demand, so shared and changed from const lookups
  mutable bool atlasFullLogged_ = false;
};

// Regular and bold faces; what the UI draws with.
class FontSet {
public:
  // DejaVu Sans and DejaVu Sans Bold through fontconfig, falling back to the Debian paths, both packing
  // their glyphs into one atlas. Null (with a log line) when neither can be opened.
  static std::unique_ptr<FontSet> LoadDefault();
  FontSet(std::unique_ptr<Font> regular, std::unique_ptr<Font> bold);

  const Font& Get(bool bold) const { return bold && bold_ ? *bold_ : *regular_; }
  glm::vec2 MeasureText(float sizePx, std::string_view utf8, bool bold = false) const {
    return Get(bold).MeasureText(sizePx, utf8);
  }

private:
  std::unique_ptr<Font> regular_;
  std::unique_ptr<Font> bold_;
};

// A font file for a family through fontconfig; the Debian DejaVu path when nothing matches.
std::string FindFontFile(const std::string& family, bool bold);

// Decodes one UTF-8 code point at `pos` and advances it; malformed bytes give U+FFFD.
uint32_t DecodeUtf8(std::string_view text, size_t& pos);

}  // namespace mud
