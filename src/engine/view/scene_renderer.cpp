#include "engine/view/scene_renderer.h"

#include <algorithm>

#include "engine/render/particles.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"
#include "engine/view/camera.h"
#include "engine/view/mesh_renderer.h"

namespace mud::view {

SceneRenderer::~SceneRenderer() {
  for (auto& [key, uploaded] : meshes_) renderer_.DestroyMesh(uploaded.handle);
}

MeshHandle SceneRenderer::Upload(const std::shared_ptr<const MeshData>& mesh) {
  auto it = meshes_.find(mesh.get());
  // The weak pointer tells a live entry from a stale one whose address was reused by a new mesh.
  if (it != meshes_.end() && !it->second.source.expired() && it->second.source.lock() == mesh) return it->second.handle;
  if (it != meshes_.end()) renderer_.DestroyMesh(it->second.handle);
  const MeshHandle handle = renderer_.CreateMesh(*mesh);
  meshes_[mesh.get()] = Uploaded{mesh, handle};
  return handle;
}

MeshHandle SceneRenderer::UploadWithLods(const MeshRenderer& mr) {
  const MeshHandle base = Upload(mr.mesh);
  if (mr.lods.empty()) return base;
  Uploaded& entry = meshes_[mr.mesh.get()];
  if (!entry.lodsSet) {
    entry.lodsSet = true;
    std::vector<MeshLod> lods;
    for (const auto& lod : mr.lods)
      if (lod.mesh && !lod.mesh->Empty()) lods.push_back(MeshLod{Upload(lod.mesh), lod.fromDistanceM});
    renderer_.SetMeshLods(base, std::move(lods));
  }
  return base;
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
          if (!mr->mesh || mr->mesh->Empty()) continue;
          MeshInstance instance;
          instance.mesh = UploadWithLods(*mr);
          instance.modelToWorld = object->transform().WorldMatrix() * mr->meshOffset;
          instance.tint = mr->tint;
          instance.opacity = std::clamp(mr->opacity, 0.0f, 1.0f);
          instance.castsShadow = mr->castsShadow && instance.opacity >= 1.0f;
          instance.blobShadow = mr->blobShadow && instance.opacity >= 1.0f;
          if (instance.opacity <= 0.0f) continue;
          frame.meshes.push_back(instance);
        } else if (auto* env = dynamic_cast<SceneEnvironment*>(c); env && !haveEnvironment) {
          frame.environment = env->environment;
          haveEnvironment = true;
        } else if (auto* emitter = dynamic_cast<ParticleEmitter*>(c)) {
          ParticleSystem& ps = emitter->system;
          ps.SetMaxParticles(std::min(emitter->system.Settings().maxParticles, std::max(8, particleBudget / 4)));
          ps.SetPosition(object->transform().WorldPosition());
          ps.SetEmitting(emitter->emitting);
          ps.SetRateScale(emitter->rateScale);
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

  if (const Camera* cam = Camera::Main(engine)) {
    frame.camera = cam->Described();
  }
  (void)drawableSizePx;
  if (++framesSinceCollect_ >= 120) {
    framesSinceCollect_ = 0;
    CollectGarbage();
  }
}

}  // namespace mud::view
