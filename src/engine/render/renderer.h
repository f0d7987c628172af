// The OpenGL 3.3 renderer: owns GPU meshes and textures and draws one FrameDescription per call
// through a fixed frame graph: shadow -> opaque (+ blob shadows) -> sky -> particles -> (resolve) -> bloom ->
// composite -> UI, ending in the window's framebuffer. Each pass sets the GL state it needs and
// leaves the baseline behind.
// GL appears only in the .cpp files. Must not depend on the object core, the window or game code;
// it needs a current GL 3.3 core context (mud::Window makes one).
#pragma once
#include "engine/render/frame.h"
#include "engine/render/handles.h"
#include "engine/render/image.h"
#include "engine/render/meshgen.h"
#include "engine/render/quality.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mud {

struct RenderStats {
  int drawCalls = 0;
  int instancesDrawn = 0;      // opaque pass, after culling
  int instancesCulled = 0;     // by frustum, draw distance or detail distance
  int shadowCastersDrawn = 0;
  int blobShadowsDrawn = 0;    // levels without a shadow map
  long long trianglesDrawn = 0;  // opaque pass
  int particlesDrawn = 0;
  int particlesDropped = 0;    // over the quality level's budget
  glm::ivec2 sceneSizePx{0};   // 3D resolution after the render scale
  // Wall time per pass, filled only while profiling is on (it waits for the GPU after each pass,
  // which itself slows the frame): prepare, shadow, opaque, sky, particles, resolve, bloom,
  // composite, ui.
  static constexpr int kPassCount = 9;
  float passMs[kPassCount] = {};
  float passCpuMs[kPassCount] = {};  // the same passes in CPU time over all threads (the work)
};
const char* RenderPassName(int pass);

// A simpler stand-in for a mesh from some distance on (see Renderer::SetMeshLods).
struct MeshLod {
  MeshHandle mesh;
  float fromDistanceM = 0.0f;  // before the quality level's LOD scale
};

class Renderer {
public:
  // Null (with a log line, and `error` set) when shaders or framebuffers cannot be made.
  static std::unique_ptr<Renderer> Create(std::string* error = nullptr);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  MeshHandle CreateMesh(const MeshData& mesh);
  void DestroyMesh(MeshHandle mesh);  // stale or null handles are ignored
  bool IsValid(MeshHandle mesh) const;
  Bounds MeshBounds(MeshHandle mesh) const;
  // Instances of `base` farther than an entry's distance (times the quality level's LOD scale)
  // draw that entry's mesh instead; shadows use the next coarser one. Culling keeps using the
  // base bounds. The LOD meshes stay owned by the caller; destroyed ones are skipped. An empty
  // list removes the LODs.
  void SetMeshLods(MeshHandle base, std::vector<MeshLod> lods);

  // RGBA8, row 0 at the top; for UI images.
  TextureHandle CreateTexture(int width, int height, const uint8_t* rgba, bool smooth = true);
  void DestroyTexture(TextureHandle texture);
  bool IsValid(TextureHandle texture) const;

  // Applies the level at once (framebuffers and shadow map are rebuilt here, not mid-frame).
  void SetQuality(int level);
  int Quality() const;
  // The player's resolution scale (kMinResolutionScale..1) multiplies the quality level's render scale;
  // the UI stays at full size. Targets are rebuilt here, as for a quality change.
  void SetResolutionScale(float scale);
  float ResolutionScale() const;
  void SetBloomEnabled(bool enabled);
  bool BloomEnabled() const;

  // Draws the frame into the window's framebuffer (framebuffer 0), whose size in pixels the
  // caller passes (Window::DrawableSize). SwapBuffers is the window's job. The picture stays
  // readable through ReadPixels until the next Render or swap.
  void Render(const FrameDescription& frame, glm::ivec2 drawableSizePx);
  RenderStats LastStats() const;
  // Blocks until the GPU has finished the submitted work (benchmarks and tests time real frames).
  void Finish() const;
  // Hands the submitted work to the GPU (a software rasteriser's threads) without waiting for it.
  void Flush() const;
  void SetProfiling(bool on);

  Image ReadPixels() const;
  bool SavePng(const std::string& path) const;

private:
  Renderer();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mud
