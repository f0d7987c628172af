// What a scene object looks like: a generated mesh (CPU data, shared between objects) or a recipe that
// makes it when it is first to be drawn, its tint and shadow flag. Headless runs never make a recipe's
// mesh; the windowed app uploads each mesh once.
#pragma once
#include <functional>
#include <memory>

#include "engine/core/engine.h"
#include "engine/render/frame.h"
#include "engine/render/meshgen.h"
#include "engine/render/particles.h"

namespace mud::view {

// A mesh made only when it is about to be drawn: the windowed app makes it while its scene loads (at the
// latest when it is first drawn), uploads it and lets go of both the vertices and whatever the recipe
// held, so big scene meshes (terrain, prop tiles) are never kept on both sides of the GPU, and headless
// runs never spend time or memory on them.
class MeshRecipe {
public:
  explicit MeshRecipe(std::function<MeshData()> make) : make_(std::move(make)) {}
  // The first call makes the mesh and lets the function go; later calls give an empty mesh.
  MeshData Make();
  bool Made() const { return !make_; }

private:
  std::function<MeshData()> make_;
};

class MeshRenderer : public Component {
public:
  std::string_view TypeName() const override { return "MeshRenderer"; }
  std::shared_ptr<const MeshData> mesh;
  std::shared_ptr<MeshRecipe> recipe;  // drawn when `mesh` is null
  glm::vec3 tint{1.0f};
  // Below 1 the object is drawn see-through (a ghost car), after everything solid and without a shadow.
  float opacity = 1.0f;
  bool castsShadow = true;
  // A soft round shadow under the object on the quality levels without a shadow map (cars, trees, rocks).
  bool blobShadow = false;
  // Simpler stand-ins from a distance on (metres, before the quality level's LOD scale), nearest first.
  struct Lod {
    std::shared_ptr<const MeshData> mesh;
    std::shared_ptr<MeshRecipe> recipe;  // used when `mesh` is null
    float fromDistanceM = 0;
  };
  std::vector<Lod> lods;
  // Extra transform between the object and the mesh (e.g. a body mesh sitting lower than its collider).
  glm::mat4 meshOffset{1.0f};
};

// Sky, fog and sun of the scene (one per scene; the first active one wins).
class SceneEnvironment : public Component {
public:
  std::string_view TypeName() const override { return "SceneEnvironment"; }
  Environment environment;
};

// A particle effect that follows its object (dust behind a wheel, nitro flames, confetti).
// Simulated on the visual side of the frame; headless runs never simulate it.
class ParticleEmitter : public Component {
public:
  std::string_view TypeName() const override { return "ParticleEmitter"; }
  explicit ParticleEmitter(ParticleEmitterSettings settings = {}) : system(std::move(settings)) {}
  ParticleSystem system;
  bool emitting = true;  // births stop when false or when the object is hidden; live particles fade out
  float rateScale = 1.0f;
  // Requests a burst; the visual side spawns it on its next update.
  void Burst(int count) { pendingBurst += count; }
  int pendingBurst = 0;
};

}  // namespace mud::view
