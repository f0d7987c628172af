// What the renderer draws in one frame, as plain data: camera, environment (sky, fog, sun), mesh
// instances, particle systems and the UI draw list. Whoever owns the scene fills one of these per
// frame (reuse it to keep its vectors' memory). No GL and no object core here.
#pragma once
#include "engine/render/camera.h"
#include "engine/render/handles.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <vector>

namespace mud {

class ParticleSystem;
class UiDrawList;

struct Environment {
  glm::vec3 skyTopColor{0.22f, 0.45f, 0.82f};
  glm::vec3 skyHorizonColor{0.70f, 0.83f, 0.95f};
  glm::vec3 fogColor{0.74f, 0.84f, 0.93f};  // keep close to the horizon so distance melts into sky
  float fogStartM = 80.0f;
  float fogEndM = 520.0f;  // pulled in to the quality level's draw distance when that is shorter
  glm::vec3 sunDirection{0.45f, 0.62f, 0.35f};  // toward the sun; normalised by the renderer
  glm::vec3 sunColor{1.0f, 0.93f, 0.80f};
  glm::vec3 ambientColor{0.46f, 0.52f, 0.62f};  // light from the sky side; the ground side is warmer and darker
  float cloudCover = 0.45f;                     // 0 clear .. 1 overcast (levels with sky clouds)
  float bloomThreshold = 0.78f;                 // brightness where glow starts
  float bloomIntensity = 0.85f;
};

struct MeshInstance {
  MeshHandle mesh;
  glm::mat4 modelToWorld{1.0f};
  glm::vec3 tint{1.0f};  // multiplies the mesh colours (team colours, a flash when hit)
  bool castsShadow = true;  // into the shadow map, on levels that have one
  // On levels without a shadow map: a soft dark patch on the instance's own y = 0 plane, sized
  // by the mesh bounds. For things whose origin sits on the ground (car bodies, trees, rocks).
  bool blobShadow = false;
  // Below 1 the instance is see-through (a ghost car): drawn after the sky over what it covers, its nearest
  // surface only, casting no shadow.
  float opacity = 1.0f;
};

struct FrameDescription {
  Camera camera;
  Environment environment;
  std::vector<MeshInstance> meshes;
  std::vector<const ParticleSystem*> particles;  // not owned; must live until Render returns
  const UiDrawList* ui = nullptr;                // drawn last, over everything; may be null
  float timeSeconds = 0.0f;                      // drives cloud drift; any monotonic clock
};

}  // namespace mud
