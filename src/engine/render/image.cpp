/*
 * Reads single pixels from an RGBA8 image and writes whole images out as PNG files. Both paths
 * check the buffer against the stated size before touching it.
 */
#include "engine/render/image.h"

#include "engine/core/log.h"

// Third-party single-file library: its own warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace mud {

glm::vec4 Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return glm::vec4(0.0f);
  const size_t i = (static_cast<size_t>(y) * width + x) * 4;
  // Covers a buffer shorter than width × height × 4; the result has zero alpha too.
  if (i + 3 >= rgba.size()) return glm::vec4(0.0f);
  return glm::vec4(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]) / 255.0f;
}

bool SavePng(const Image& image, const std::string& path) {
  if (image.Empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
    Log::Line("SavePng: nothing to write to " + path);
    return false;
  }
  // The last argument is the row stride in bytes: rows are tightly packed.
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    Log::Line("SavePng: cannot write " + path);
    return false;
  }
  return true;
}

}  // namespace mud
