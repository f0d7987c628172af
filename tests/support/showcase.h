// A self-contained race picture built from the render module and the game's mesh generators: valley
// terrain with a dirt track, a lake, forests, props, a field of moving cars with dust and nitro, and a race
// HUD. Test and benchmark support: the render tests, the render benchmark and look checks use it; it is not
// game content and must not depend on the object core or game rules.
#pragma once
#include "engine/render/frame.h"
#include "engine/render/meshgen.h"
#include "engine/render/particles.h"
#include "engine/render/ui_draw_list.h"

#include <memory>
#include <vector>

namespace mud {

class Renderer;
class FontSet;

struct ShowcaseOptions {
  int terrainSamples = 257;  // per side
  float cellSizeM = 2.0f;
  int cars = 8;
  int trees = 320;
  bool particles = true;
  bool hud = true;
  uint32_t seed = 7;
};

// Where the HUD put things, so tests can look for them in the picture.
struct ShowcaseHud {
  UiRect panel;          // opaque lap panel, top left
  UiRect panelText;      // the lap text inside it
  glm::vec4 panelColor;  // its flat colour
  glm::vec4 textColor;
  UiRect barTrack;       // the nitro bar, bottom left
  UiRect barFill;
  glm::vec4 barFillTop;
};

class Showcase {
public:
  // Builds meshes in `renderer`; `fonts` may be null (no HUD text). Both must outlive the showcase.
  Showcase(Renderer& renderer, const FontSet* fonts, const ShowcaseOptions& options = {});
  ~Showcase();
  Showcase(const Showcase&) = delete;
  Showcase& operator=(const Showcase&) = delete;

  // Moves the cars along the track, updates particles and the chase camera.
  void Update(float dtSeconds);
  // Back to the starting grid with no particles, so runs can repeat the same frames.
  void Restart();
  // The frame to render at this viewport size (the HUD lays out for it).
  const FrameDescription& Frame(glm::vec2 viewportSizePx);

  const HeightGrid& Terrain() const { return grid_; }
  const ShowcaseHud& Hud() const { return hud_; }
  glm::vec3 HeroCarPosition() const;  // on the ground under the middle of the hero car
  glm::mat4 HeroCarMatrix() const;    // body frame of the hero car (nose toward its -Z)
  float HeroCarLengthM() const;
  // Every particle system in the scene, e.g. to apply a quality level's cap.
  std::vector<ParticleSystem*> ParticleSystems();
  FrameDescription& MutableFrame() { return frame_; }

private:
  struct Car;
  glm::vec3 TrackPoint(float t) const;
  float AdvanceT(float t, float meters) const;
  glm::mat4 CarMatrix(float t, float lateralM) const;
  void BuildTerrain();
  void BuildProps();
  void BuildCars();
  void PlaceCars();
  void BuildHud(glm::vec2 viewport);

  Renderer& renderer_;
  const FontSet* fonts_;
  ShowcaseOptions options_;
  HeightGrid grid_;
  std::vector<glm::vec3> track_;  // closed centre line, dense
  std::vector<float> trackHeight_;
  std::vector<MeshHandle> meshes_;
  std::vector<MeshInstance> staticInstances_;
  std::vector<std::unique_ptr<Car>> cars_;
  std::vector<std::unique_ptr<ParticleSystem>> systems_;
  ParticleSystem* confetti_ = nullptr;
  float confettiTimer_ = 0.0f;
  float time_ = 0.0f;
  glm::vec3 archPosition_{0.0f};
  FrameDescription frame_;
  UiDrawList ui_;
  ShowcaseHud hud_{};
};

}  // namespace mud
