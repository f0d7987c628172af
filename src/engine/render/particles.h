// CPU particle systems for per-frame effects: dust behind wheels, nitro flames, finish confetti.
// Simulated on the visual side of the frame (never per physics step), drawn by the renderer in one
// batch per blend mode. Must not depend on GL, the object core or game code.
#pragma once
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace mud {

enum class ParticleBlend { Alpha, Additive };
enum class ParticleShape { Soft, Square };  // soft round puff, or a hard-edged spinning flake

struct ColorStop {
  float lifeFraction;  // 0 at birth, 1 at death
  glm::vec4 rgba;
};

struct ParticleEmitterSettings {
  ParticleBlend blend = ParticleBlend::Alpha;
  ParticleShape shape = ParticleShape::Soft;
  float ratePerSecond = 30.0f;
  float lifetimeSeconds = 1.0f;
  float lifetimeJitter = 0.25f;          // +- fraction of the lifetime
  glm::vec3 velocityMps{0.0f, 1.0f, 0.0f};
  glm::vec3 velocitySpreadMps{0.5f};     // +- per axis, uniform
  float inheritVelocity = 0.0f;          // share of the emitter's own velocity a particle keeps
  glm::vec3 accelerationMps2{0.0f};      // gravity, buoyancy, wind
  float dragPerSecond = 0.0f;            // velocity loss rate
  float spawnRadiusM = 0.0f;             // particles start inside this sphere around the emitter
  float startSizeM = 0.3f;
  float endSizeM = 1.0f;
  float spinRadPerSecond = 0.0f;         // max spin either way (Square flakes)
  std::vector<ColorStop> colorOverLife{{0.0f, {1, 1, 1, 1}}, {1.0f, {1, 1, 1, 0}}};
  std::vector<glm::vec3> palette;        // if set, each particle takes one of these as its tint
  int maxParticles = 256;
  uint32_t seed = 1;
};

struct Particle {
  glm::vec3 positionWorld{0.0f};
  glm::vec3 velocityMps{0.0f};
  float ageSeconds = 0.0f;
  float lifetimeSeconds = 1.0f;
  float rotationRad = 0.0f;
  float spinRadPerSecond = 0.0f;
  glm::vec3 tint{1.0f};
};

class ParticleSystem {
public:
  explicit ParticleSystem(ParticleEmitterSettings settings = {});

  // Moving the emitter spreads the next frame's births along the path it travelled, so a fast car
  // leaves a continuous trail rather than puffs at each frame's position.
  void SetPosition(glm::vec3 positionWorld);
  glm::vec3 Position() const { return position_; }
  void SetEmitterVelocity(glm::vec3 velocityMps) { emitterVelocity_ = velocityMps; }
  // Replaces the settings' launch velocity (world frame), for emitters that turn with a car.
  void SetLaunchVelocity(glm::vec3 velocityMps) { settings_.velocityMps = velocityMps; }
  void SetEmitting(bool emitting) { emitting_ = emitting; }
  bool Emitting() const { return emitting_; }
  // Multiplies the rate (e.g. dust with wheel slip); 0 stops births without stopping the system.
  void SetRateScale(float scale) { rateScale_ = scale < 0.0f ? 0.0f : scale; }
  // Changes the cap (the quality level's particle budget); extra particles die at once.
  void SetMaxParticles(int count);
  int MaxParticles() const { return settings_.maxParticles; }

  // Spawns `count` particles now at the emitter (confetti bursts), within the cap.
  void Burst(int count);
  void Update(float dtSeconds);
  void Clear();

  const std::vector<Particle>& Particles() const { return particles_; }
  int Count() const { return static_cast<int>(particles_.size()); }
  const ParticleEmitterSettings& Settings() const { return settings_; }
  glm::vec4 ColorAt(const Particle& particle) const;
  float SizeAt(const Particle& particle) const;

private:
  void Spawn(glm::vec3 at);
  float Random01();

  ParticleEmitterSettings settings_;
  std::vector<Particle> particles_;
  glm::vec3 position_{0.0f};
  glm::vec3 previousPosition_{0.0f};
  glm::vec3 emitterVelocity_{0.0f};
  bool emitting_ = true;
  bool hasPosition_ = false;
  float rateScale_ = 1.0f;
  float spawnCarry_ = 0.0f;
  uint32_t rng_;
};

// Starting points for the game's effects; tune the copies, not these.
ParticleEmitterSettings DustSettings(glm::vec3 soilColor = {0.62f, 0.52f, 0.40f});
ParticleEmitterSettings NitroFlameSettings();
ParticleEmitterSettings ConfettiSettings();

}  // namespace mud
