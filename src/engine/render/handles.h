// Handles to GPU resources the renderer owns (meshes, textures). Plain values: an index plus a
// generation, zero is null, and a handle to something destroyed reads as invalid, never dangles.
// No GL here, so scene code and the UI can hold handles without linking GL.
#pragma once
#include <cstdint>

namespace mud {

struct MeshHandle {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool IsNull() const { return generation == 0; }
  friend bool operator==(MeshHandle a, MeshHandle b) { return a.index == b.index && a.generation == b.generation; }
};

struct TextureHandle {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool IsNull() const { return generation == 0; }
  friend bool operator==(TextureHandle a, TextureHandle b) { return a.index == b.index && a.generation == b.generation; }
};

}  // namespace mud
