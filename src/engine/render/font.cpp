/*
 * Finds and loads TrueType fonts, measures UTF-8 text and packs glyphs as signed distance fields
 * into a shared atlas. FindFontFile picks a path, Font::LoadFile maps the file and reads its
 * metrics, and GlyphFor rasterises a character on first request and caches the result. Measuring
 * works in font units multiplied by Scale and never touches the atlas. GlyphFor is const yet fills
 * the glyph cache and the atlas, with no lock around either. Each glyph added raises the atlas
 * version, and RowsChangedSince turns a version into the rows to refresh.
 */
#include "engine/render/font.h"

#include "engine/core/log.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <fontconfig/fontconfig.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>

namespace mud {

struct Font::Info {
  stbtt_fontinfo font;
};

namespace {
// One counter serves both atlases and fonts, so an atlas and a font never share an id.
std::atomic<uint32_t> nextFontId{1};

bool FileReadable(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return f.good();
}
}  // namespace

// Decodes the character at `pos`, which must be inside `s`, and moves `pos` forward by at least
// one byte even on bad input, so loops over text end. The bytes C3 A9 give 0x03 from the first and
// 0x29 from the second: (0x03 << 6) | 0x29 = 0xE9, and `pos` moves by 2.
uint32_t DecodeUtf8(std::string_view s, size_t& pos) {
  constexpr uint32_t kBad = 0xFFFD;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(pos);
  int extra = 0;
  uint32_t cp = 0;
  if (c < 0x80) {
    ++pos;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07;
  } else {
    // A stray continuation byte or a lead byte of F8 and above costs one byte and yields one
    // replacement character.
    ++pos;
    return kBad;
  }
  if (pos + extra >= s.size()) {  // truncated at the end of the text
    pos = s.size();
    return kBad;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned char cc = byte(pos + i);
    if ((cc & 0xC0) != 0x80) {
      pos += i;  // resynchronise on the byte that broke the sequence
      return kBad;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  pos += extra + 1;
  // Overlong forms and surrogates are not characters.
  if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return kBad;
  }
  return cp;
}

std::string FindFontFile(const std::string& family, bool bold) {
  const std::string fallback = bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                                    : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string found;
  if (FcInit()) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // Both substitutions must run before FcFontMatch: they apply the user's configuration and fill
    // in the properties left unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
      FcChar8* file = nullptr;
      FcChar8* matchedFamily = nullptr;
      // fontconfig always returns *some* font; only take it if it is the family we asked for.
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
          FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
          std::strcmp(reinterpret_cast<const char*>(matchedFamily), family.c_str()) == 0) {
        // `file` points into `match`, so the path is copied before the pattern is destroyed.
        found = reinterpret_cast<const char*>(file);
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  if (!found.empty() && FileReadable(found)) return found;
  Log::Line("Font: fontconfig found no \"" + family + "\"" + (bold ? " bold" : "") + ", trying " + fallback);
  // The fallback path is returned without a check that it exists; LoadFile logs and returns null
  // if it cannot be opened.
  return fallback;
}

// A 3x3 block just inside the atlas's top-left corner reads fully inside; solid shapes sample its centre. The
// first row and column stay empty, as around every glyph, so nothing bleeds in from the edge.
constexpr int kSolidBlockPx = 3;

GlyphAtlas::GlyphAtlas() : pixels_(static_cast<size_t>(kSize) * kSize, 0), id_(nextFontId++) {
  for (int y = 1; y <= kSolidBlockPx; ++y)
    for (int x = 1; x <= kSolidBlockPx; ++x) pixels_[static_cast<size_t>(y) * kSize + x] = 255;
  // The block covers columns 1 to 3 and column 4 stays empty, so the first glyph starts at column
  // 5 on the same shelf.
  shelfX_ = kSolidBlockPx + 2;
  shelfY_ = 1;
  shelfHeight_ = kSolidBlockPx;
  // Row ranges are half-open: {1, 4} means rows 1, 2 and 3.
  rowsByVersion_.push_back({1, 1 + kSolidBlockPx});
}

glm::vec2 GlyphAtlas::SolidUv() const {
  // (1 + 1.5) / kSize is 2.5 pixels in, the exact centre of the block's middle pixel, so linear
  // filtering reads only solid neighbours.
  const float centre = (1.0f + kSolidBlockPx * 0.5f) / static_cast<float>(kSize);
  return {centre, centre};
}

// Copies a w by h bitmap into the atlas and returns its top-left corner in `x` and `y`. When no
// room is left it returns false, with the pixels, version and outputs untouched.
bool GlyphAtlas::Add(const unsigned char* bitmap, int w, int h, int& x, int& y) {
  // Shelf packing: glyphs fill rows left to right; a new row starts under the tallest so far.
  if (shelfX_ + w + 1 > kSize) {
    // The new shelf starts at column 1, one empty row below the tallest glyph of the last one.
    shelfX_ = 1;
    shelfY_ += shelfHeight_ + 1;
    shelfHeight_ = 0;
  }
  if (shelfY_ + h + 1 > kSize) return false;
  for (int row = 0; row < h; ++row)
    std::memcpy(&pixels_[static_cast<size_t>(shelfY_ + row) * kSize + shelfX_], bitmap + row * w, w);
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + 1;
  shelfHeight_ = std::max(shelfHeight_, h);
  ++version_;
  // One range is appended for each version step, which is what lets RowsChangedSince use versions
  // as indexes.
  rowsByVersion_.push_back({y, y + h});
  return true;
}

// Merges the ranges added after `version` into one half-open span, which may include unchanged
// rows between them. {5, 40} and {60, 90} give {5, 90}; {0, 0} means nothing changed.
std::pair<int, int> GlyphAtlas::RowsChangedSince(uint32_t version) const {
  int first = kSize, end = 0;
  for (size_t v = static_cast<size_t>(version) + 1; v < rowsByVersion_.size(); ++v) {
    first = std::min(first, rowsByVersion_[v].first);
    end = std::max(end, rowsByVersion_[v].second);
  }
  return first < end ? std::pair{first, end} : std::pair{0, 0};
}

// stb_truetype keeps a pointer into the font data instead of copying it, so this mapping has to
// live as long as the Font that reads through it.
struct Font::Mapping {
  const unsigned char* data = nullptr;
  size_t size = 0;
  ~Mapping() {
    if (data) munmap(const_cast<unsigned char*>(data), size);
  }
  static std::unique_ptr<Mapping> Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* at = MAP_FAILED;
    // mmap rejects a length of zero, so an empty file is treated like one that cannot be opened.
    if (fstat(fd, &st) == 0 && st.st_size > 0)
      at = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (at == MAP_FAILED) return nullptr;
    auto m = std::make_unique<Mapping>();
    m->data = static_cast<const unsigned char*>(at);
    m->size = static_cast<size_t>(st.st_size);
    return m;
  }
};

std::unique_ptr<Font> Font::LoadFile(const std::string& path, std::shared_ptr<GlyphAtlas> atlas) {
  std::unique_ptr<Font> font(new Font());
  font->ttf_ = Mapping::Open(path);
  if (!font->ttf_) {
    Log::Line("Font: cannot open " + path);
    return nullptr;
  }
  font->info_ = std::make_unique<Info>();
  const unsigned char* ttf = font->ttf_->data;
  // Under 12 bytes there is no complete TrueType header to read, so stb_truetype is not called on
  // such a file.
  const int offset = font->ttf_->size < 12 ? -1 : stbtt_GetFontOffsetForIndex(ttf, 0);
  if (offset < 0 || !stbtt_InitFont(&font->info_->font, ttf, offset)) {
    Log::Line("Font: not a TrueType font: " + path);
    return nullptr;
  }
  font->path_ = path;
  font->id_ = nextFontId++;
  stbtt_GetFontVMetrics(&font->info_->font, &font->ascent_, &font->descent_, &font->lineGap_);
  int x0, y0, x1, y1;
  // The top of 'H' in font units serves as the capital height. Without that glyph it is estimated
  // as 7/10 of the ascent, so 2000 gives 1400.
  if (stbtt_GetCodepointBox(&font->info_->font, 'H', &x0, &y0, &x1, &y1)) {
    font->capHeight_ = y1;
  } else {
    font->capHeight_ = font->ascent_ * 7 / 10;
  }
  // Fonts given the same atlas pack into one texture; a font loaded without one gets its own.
  font->atlas_ = atlas ? std::move(atlas) : std::make_shared<GlyphAtlas>();
  return font;
}

Font::~Font() = default;

// A negative size is treated as 0, which makes every scaled metric 0.
float Font::Scale(float sizePx) const { return stbtt_ScaleForMappingEmToPixels(&info_->font, std::max(sizePx, 0.0f)); }

// Maps a character to one the font can show: a tab becomes a space and a missing glyph becomes
// '?'. Measuring and GlyphFor both use it, so widths match what is drawn.
uint32_t Font::Fallback(uint32_t cp) const {
  if (cp == '\t') return ' ';
  return stbtt_FindGlyphIndex(&info_->font, static_cast<int>(cp)) ? cp : static_cast<uint32_t>('?');
}

float Font::Ascent(float sizePx) const { return ascent_ * Scale(sizePx); }
// The font stores descent as a negative number below the baseline; the sign is flipped so callers
// get a positive distance.
float Font::Descent(float sizePx) const { return -descent_ * Scale(sizePx); }
float Font::LineHeight(float sizePx) const { return (ascent_ - descent_ + lineGap_) * Scale(sizePx); }
float Font::CapHeight(float sizePx) const { return capHeight_ * Scale(sizePx); }

float Font::Advance(float sizePx, uint32_t cp) const {
  int advance = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(&info_->font, static_cast<int>(Fallback(cp)), &advance, &bearing);
  return advance * Scale(sizePx);
}

float Font::Kerning(float sizePx, uint32_t left, uint32_t right) const {
  return stbtt_GetCodepointKernAdvance(&info_->font, static_cast<int>(Fallback(left)), static_cast<int>(Fallback(right))) *
         Scale(sizePx);
}

// Sums advances and kerning up to the first newline. `previous` is 0 at the start, so the first
// character gets no kerning.
float Font::LineAdvance(float sizePx, std::string_view line) const {
  float width = 0.0f;
  uint32_t previous = 0;
  for (size_t pos = 0; pos < line.size();) {
    const uint32_t cp = DecodeUtf8(line, pos);
    if (cp == '\n') break;
    if (previous) width += Kerning(sizePx, previous, cp);
    width += Advance(sizePx, cp);
    previous = cp;
  }
  return width;
}

glm::vec2 Font::MeasureText(float sizePx, std::string_view text) const {
  if (text.empty()) return {0.0f, 0.0f};
  float widest = 0.0f;
  int lines = 0;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    // On the last line `end` is npos, and passing it as the count makes substr take everything
    // that remains.
    widest = std::max(widest, LineAdvance(sizePx, text.substr(start, end == std::string_view::npos ? end : end - start)));
    ++lines;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // The line gap counts between lines but not after the last. A trailing newline adds an empty
  // line, so "a\n" is two lines high.
  return {widest, (lines - 1) * LineHeight(sizePx) + Ascent(sizePx) + Descent(sizePx)};
}

// The cache key is the character after Fallback, so characters missing from the font share one '?'
// entry. Glyphs that did not fit are cached too and are not rasterised again.
const Glyph& Font::GlyphFor(uint32_t requested) const {
  const uint32_t cp = Fallback(requested);
  auto it = glyphs_.find(cp);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  g.codepoint = cp;
  // Glyph metrics and bitmaps are made once at kBaseSizePx, whatever size the text is drawn at.
  const float scale = Scale(kBaseSizePx);
  int advance = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(&info_->font, static_cast<int>(cp), &advance, &bearing);
  g.advance = advance * scale;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  // The outline sits at value 128 and the field falls by 128 / kSdfPaddingPx per pixel, so it
  // reaches 0 at the padding's outer edge.
  unsigned char* sdf = stbtt_GetCodepointSDF(&info_->font, scale, static_cast<int>(cp), static_cast<int>(kSdfPaddingPx),
                                             128, 128.0f / kSdfPaddingPx, &w, &h, &xoff, &yoff);
  // A character without an outline, such as a space, has no bitmap and keeps only its advance.
  if (sdf && w > 0 && h > 0) {
    int x = 0, y = 0;
    if (atlas_->Add(sdf, w, h, x, y)) {
      g.inAtlas = true;
      g.atlasX = x;
      g.atlasY = y;
      g.width = w;
      g.height = h;
      g.offsetX = static_cast<float>(xoff);
      g.offsetY = static_cast<float>(yoff);
    } else if (!atlasFullLogged_) {
      // The flag belongs to the font, so a full atlas is logged once for each font and not for
      // every new character.
      atlasFullLogged_ = true;
      Log::Line("Font: glyph atlas full for " + path_ + "; further new characters are not drawn");
    }
  }
  if (sdf) stbtt_FreeSDF(sdf, nullptr);
  return glyphs_.emplace(cp, g).first->second;
}

FontSet::FontSet(std::unique_ptr<Font> regular, std::unique_ptr<Font> bold)
    : regular_(std::move(regular)), bold_(std::move(bold)) {}

std::unique_ptr<FontSet> FontSet::LoadDefault() {
  auto atlas = std::make_shared<GlyphAtlas>();
  auto regular = Font::LoadFile(FindFontFile("DejaVu Sans", false), atlas);
  auto bold = Font::LoadFile(FindFontFile("DejaVu Sans", true), atlas);
  if (!regular && !bold) {
    Log::Line("Font: no UI font could be loaded; text will not be drawn");
    return nullptr;
  }
  // If only bold loaded, it takes the regular slot and `bold` becomes null, so a returned set has
  // a regular font but may lack a bold one.
  if (!regular) regular = std::move(bold);
  return std::make_unique<FontSet>(std::move(regular), std::move(bold));
}

}  // namespace mud
