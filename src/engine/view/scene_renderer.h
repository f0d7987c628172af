// Turns the loaded scenes into the renderer's frame: mesh renderers → mesh instances (each shared mesh
// uploaded once and freed when no object uses it), the main camera, the environment and the particle
// emitters (simulated here, on the visual side of the frame). Windowed runs only.
#pragma once
#include <memory>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/render/frame.h"

namespace mud {
class Renderer;
class UiDrawList;
struct MeshData;
}  // namespace mud

namespace mud::view {

class SceneRenderer {
public:
  explicit SceneRenderer(Renderer& renderer) : renderer_(renderer) {}
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Fills `frame` from the engine's loaded scenes; `ui` is drawn last (may be null).
  void BuildFrame(const Engine& engine, glm::ivec2 drawableSizePx, const UiDrawList* ui, FrameDescription& frame);
  size_t UploadedMeshCount() const { return meshes_.size(); }

private:
  MeshHandle Upload(const std::shared_ptr<const MeshData>& mesh);
  // Uploads the base mesh and, the first time, its LODs.
  MeshHandle UploadWithLods(const class MeshRenderer& renderer);
  void CollectGarbage();

  Renderer& renderer_;
  struct Uploaded {
    std::weak_ptr<const MeshData> source;
    MeshHandle handle;
    bool lodsSet = false;
  };
  std::unordered_map<const MeshData*, Uploaded> meshes_;
  int framesSinceCollect_ = 0;
};

}  // namespace mud::view
