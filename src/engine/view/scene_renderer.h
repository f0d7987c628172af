// Turns the loaded scenes into the renderer's frame: mesh renderers → mesh instances (each shared mesh
// uploaded once and freed when no object uses it; a recipe's mesh made, uploaded and let go), the main
// camera, the environment and the particle emitters (simulated here, on the visual side of the frame).
// It also warms a scene that is still loading, so it goes live with its meshes on the GPU. Windowed runs only.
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

class MeshRecipe;
class MeshRenderer;

class SceneRenderer {
public:
  explicit SceneRenderer(Renderer& renderer) : renderer_(renderer) {}
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Fills `frame` from the engine's loaded scenes; `ui` is drawn last (may be null).
  void BuildFrame(const Engine& engine, glm::ivec2 drawableSizePx, const UiDrawList* ui, FrameDescription& frame);
  // Uploads the meshes of a scene that is still loading (every object, shown or not: a race shows its cars
  // later), making recipes on the way, until about `budgetSeconds` have gone; at least one mesh per call.
  // True once every mesh of the scene is on the GPU.
  bool Prepare(const Scene& scene, double budgetSeconds);
  size_t UploadedMeshCount() const { return meshes_.size(); }

private:
  struct Uploaded {
    std::weak_ptr<const void> source;  // the MeshData or MeshRecipe, so a reused address reads stale
    MeshHandle handle;
    bool lodsSet = false;
  };
  Uploaded* Known(const std::shared_ptr<const void>& source);
  MeshHandle Upload(const std::shared_ptr<const MeshData>& mesh);
  MeshHandle Upload(const std::shared_ptr<MeshRecipe>& recipe);
  // Uploads the base mesh and, the first time, its LODs; a null handle when there is nothing to draw.
  MeshHandle UploadWithLods(const MeshRenderer& renderer);
  bool IsUploaded(const MeshRenderer& renderer);
  void CollectGarbage();

  Renderer& renderer_;
  std::unordered_map<const void*, Uploaded> meshes_;
  int framesSinceCollect_ = 0;
};

}  // namespace mud::view
