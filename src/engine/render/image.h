// RGBA8 images read back from the renderer, and PNG writing (stb_image_write) for screenshots and
// test output. CPU only; no GL here.
#pragma once
#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace mud {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // row 0 is the top row, 4 bytes per pixel

  bool Empty() const { return width <= 0 || height <= 0 || rgba.empty(); }
  // Colour at (x, y) with y counted from the top, each channel 0..1; black outside the image.
  glm::vec4 At(int x, int y) const;
};

// Writes a PNG; false (with a log line) when the image is empty or the file cannot be written.
bool SavePng(const Image& image, const std::string& path);

}  // namespace mud
