/*
 * Walks the active scene and turns its components into a frame: mesh renderers become instances,
 * the first enabled environment is copied, and emitters are stepped and listed by pointer. Uploads
 * are cached by the address of their source, with a weak pointer telling whether that address
 * still belongs to the same object. Prepare and BuildFrame share this cache, so a mesh warmed
 * during loading costs a lookup later. The frame points into the emitter components, so it has to
 * be used before they are destroyed.
 */
#include "engine/view/scene_renderer.h"

#include <algorithm>
#include <chrono>

#include "engine/render/particles.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"
#include "engine/view/camera.h"
#include "engine/view/mesh_renderer.h"

namespace mud::view {

// Handles are given back through renderer_, so the renderer must outlive this object.
SceneRenderer::~SceneRenderer() {
  for (auto& [key, uploaded] : meshes_) renderer_.DestroyMesh(uploaded.handle);
}

SceneRenderer::Uploaded* SceneRenderer::Known(const std::shared_ptr<const void>& source) {
  auto it = meshes_.find(source.get());
  if (it == meshes_.end()) return nullptr;
  if (it->second.source.lock() == source) return &it->second;
  // A stale entry whose address a new mesh now has.
  renderer_.DestroyMesh(it->second.handle);
  meshes_.erase(it);
  return nullptr;
}

MeshHandle SceneRenderer::Upload(const std::shared_ptr<const MeshData>& mesh) {
  if (Uploaded* known = Known(mesh)) return known->handle;
  const MeshHandle handle = renderer_.CreateMesh(*mesh);
  meshes_[mesh.get()] = Uploaded{mesh, handle};
  return handle;
}

MeshHandle SceneRenderer::Upload(const std::shared_ptr<MeshRecipe>& recipe) {
  if (Uploaded* known = Known(recipe)) return known->handle;
  // Made, uploaded and gone: only the GPU keeps this mesh. An empty one is remembered as nothing to draw.
  const MeshData made = recipe->Make();
  const MeshHandle handle = made.Empty() ? MeshHandle{} : renderer_.CreateMesh(made);
  meshes_[recipe.get()] = Uploaded{recipe, handle};
  return handle;
}

MeshHandle SceneRenderer::UploadWithLods(const MeshRenderer& mr) {
  const MeshHandle base = mr.mesh ? Upload(mr.mesh) : mr.recipe ? Upload(mr.recipe) : MeshHandle{};
  // Index 0 means nothing to draw, and LODs have no base to hang on then. Callers skip an empty
  // shared mesh before coming here.
  if (mr.lods.empty() || base.index == 0) return base;
  Uploaded& entry = meshes_[mr.mesh ? static_cast<const void*>(mr.mesh.get()) : mr.recipe.get()];
  // LODs belong to the cache entry, so the first renderer that brings them decides for the others
  // sharing this base.
  if (!entry.lodsSet) {
    entry.lodsSet = true;
    std::vector<MeshLod> lods;
    for (const auto& lod : mr.lods) {
      // Upload turns an empty recipe into a null handle but not an empty shared mesh, hence the
      // extra test.
      const MeshHandle h = lod.mesh ? (lod.mesh->Empty() ? MeshHandle{} : Upload(lod.mesh))
                                    : lod.recipe ? Upload(lod.recipe) : MeshHandle{};
      if (h.index != 0) lods.push_back(MeshLod{h, lod.fromDistanceM});
    }
    renderer_.SetMeshLods(base, std::move(lods));
  }
  return base;
}

bool SceneRenderer::IsUploaded(const MeshRenderer& mr) {
  const Uploaded* known = mr.mesh ? Known(mr.mesh) : Known(mr.recipe);
  // A base uploaded through a renderer without LODs still counts as unfinished for one that has
  // them.
  return known && (known->lodsSet || mr.lods.empty());
}

bool SceneRenderer::Prepare(const Scene& scene, double budgetSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  int uploaded = 0;
  for (const auto& object : scene.objects()) {
    if (object->destroyed()) continue;
    for (const auto& component : object->components()) {
      const auto* mr = dynamic_cast<const MeshRenderer*>(component.get());
      if (!mr || (mr->mesh ? mr->mesh->Empty() : !mr->recipe) || IsUploaded(*mr)) continue;
      // The clock is read before an upload, not during it, so one big mesh can overrun the budget.
      // Letting the first through guarantees progress even with a budget of 0.
      if (uploaded > 0 && std::chrono::duration<double>(Clock::now() - start).count() >= budgetSeconds) return false;
      UploadWithLods(*mr);
      ++uploaded;
    }
  }
  return true;
}

void SceneRenderer::CollectGarbage() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.source.expired()) {
      renderer_.DestroyMesh(it->second.handle);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

void SceneRenderer::BuildFrame(const Engine& engine, glm::ivec2 drawableSizePx, const UiDrawList* ui,
                               FrameDescription& frame) {
  frame.meshes.clear();
  frame.particles.clear();
  frame.ui = ui;
  frame.timeSeconds = static_cast<float>(engine.time().unscaledTime());
  const float dt = static_cast<float>(engine.time().deltaTime());
  const int particleBudget = QualityLevel(renderer_.Quality()).particleBudget;
  bool haveEnvironment = false;

  for (Scene* scene : {engine.activeScene()}) {
    if (!scene) continue;
    for (const auto& object : scene->objects()) {
      if (object->destroyed() || !object->activeInHierarchy()) {
        // Hidden emitters stop and lose their particles, as a hidden effect would.
        if (auto* e = object->GetComponent<ParticleEmitter>()) e->system.Clear();
        continue;
      }
      for (const auto& component : object->components()) {
        Component* c = component.get();
        if (!c->isActiveAndEnabled()) continue;
        if (auto* mr = dynamic_cast<MeshRenderer*>(c)) {
          if (mr->mesh ? mr->mesh->Empty() : !mr->recipe) continue;
          MeshInstance instance;
          instance.mesh = UploadWithLods(*mr);
          if (instance.mesh.index == 0) continue;
          instance.modelToWorld = object->transform().WorldMatrix() * mr->meshOffset;
          instance.tint = mr->tint;
          instance.opacity = std::clamp(mr->opacity, 0.0f, 1.0f);
          instance.castsShadow = mr->castsShadow && instance.opacity >= 1.0f;
          instance.blobShadow = mr->blobShadow && instance.opacity >= 1.0f;
          // Tested after the upload, so an object fading in from 0 already has its mesh on the
          // GPU.
          if (instance.opacity <= 0.0f) continue;
          frame.meshes.push_back(instance);
        } else if (auto* env = dynamic_cast<SceneEnvironment*>(c); env && !haveEnvironment) {
          frame.environment = env->environment;
          haveEnvironment = true;
        } else if (auto* emitter = dynamic_cast<ParticleEmitter*>(c)) {
          ParticleSystem& ps = emitter->system;
          // One emitter gets at most a quarter of the budget, but not less than 8 unless its own
          // limit is lower: a budget of 400 allows 100, a budget of 20 allows 8.
          ps.SetMaxParticles(std::min(emitter->system.Settings().maxParticles, std::max(8, particleBudget / 4)));
          ps.SetPosition(object->transform().WorldPosition());
          ps.SetEmitting(emitter->emitting);
          ps.SetRateScale(emitter->rateScale);
          // A burst requested while the object is hidden or the emitter disabled stays pending
          // until this line is reached again.
          if (emitter->pendingBurst > 0) {
            ps.Burst(emitter->pendingBurst);
            emitter->pendingBurst = 0;
          }
          ps.Update(dt);
          if (ps.Count() > 0) frame.particles.push_back(&ps);
        }
      }
    }
  }

  // Without an active camera the frame keeps the camera it came in with.
  if (const Camera* cam = Camera::Main(engine)) {
    frame.camera = cam->Described();
  }
  (void)drawableSizePx;
  // Unused meshes may stay on the GPU for up to 120 frames before the sweep frees them.
  if (++framesSinceCollect_ >= 120) {
    framesSinceCollect_ = 0;
    CollectGarbage();
  }
}

}  // namespace mud::view
