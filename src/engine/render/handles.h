// Handles to GPU resources the renderer owns (meshes, textures): engine handles (see engine/core/handle.h),
// so a handle to something destroyed reads as invalid, never dangles.
// No GL here, so scene code and the UI can hold handles without linking GL.
#pragma once
#include "engine/core/handle.h"

namespace mud {

using MeshHandle = Handle<struct MeshTag>;
using TextureHandle = Handle<struct TextureTag>;

}  // namespace mud
