/*
 * Drives ParticleSystem with fixed settings and checks the live particles after simulated time has
 * passed. Most cases build settings, step the system through Simulate and then compare Count() or
 * the particle list with values worked out by hand. The colour and size case instead queries a
 * hand-made particle, with no stepping at all.
 */
#include "engine/render/particles.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace mud {
namespace {

// Jitter and velocity spread are zeroed so that expected counts and paths follow from simple
// arithmetic.
ParticleEmitterSettings Steady(float rate, float lifetime, int cap) {
  ParticleEmitterSettings s;
  s.ratePerSecond = rate;
  s.lifetimeSeconds = lifetime;
  s.lifetimeJitter = 0.0f;
  s.maxParticles = cap;
  s.velocitySpreadMps = glm::vec3(0.0f);
  return s;
}

void Simulate(ParticleSystem& p, float seconds, int steps) {
  for (int i = 0; i < steps; ++i) p.Update(seconds / steps);
}

TEST(Particles, EmitsAtItsRateAndDiesAtItsLifetime) {
  ParticleSystem p(Steady(50.0f, 2.0f, 1000));
  Simulate(p, 1.0f, 60);
  EXPECT_NEAR(p.Count(), 50, 1);  // fractional births carry over between frames
  Simulate(p, 3.0f, 180);
  EXPECT_NEAR(p.Count(), 100, 2);  // steady state: rate x lifetime
  p.SetEmitting(false);
  // Just over the 2 s lifetime, so even a particle born right before emission stopped has expired.
  Simulate(p, 2.05f, 123);
  EXPECT_EQ(p.Count(), 0);
}

TEST(Particles, NeverExceedsItsCapAndDoesNotBankBirths) {
  ParticleSystem p(Steady(10000.0f, 5.0f, 64));
  Simulate(p, 1.0f, 30);
  EXPECT_EQ(p.Count(), 64);
  p.SetMaxParticles(10);
  EXPECT_EQ(p.Count(), 10);
  p.Burst(500);
  EXPECT_EQ(p.Count(), 10);
  // With the rate stopped, nothing owed from the full period is born later.
  p.SetRateScale(0.0f);
  // The cap has to rise again here: left at 10, it would hide any births still owed.
  p.SetMaxParticles(1000);
  Simulate(p, 0.5f, 30);
  EXPECT_EQ(p.Count(), 10);
}

TEST(Particles, MovingEmitterLaysATrailNotAPuff) {
  ParticleSystem p(Steady(600.0f, 5.0f, 1000));
  p.SetPosition({0, 0, 0});
  // Gives the emitter an update at the origin before it jumps, so the next one has a stretch of
  // path to spread births along.
  p.Update(0.0001f);
  p.SetPosition({10, 0, 0});
  p.Update(1.0f / 60.0f);  // ten births while the emitter moved 10 m
  ASSERT_GE(p.Count(), 9);
  float minX = 1e9f, maxX = -1e9f;
  for (const Particle& q : p.Particles()) {
    minX = std::min(minX, q.positionWorld.x);
    maxX = std::max(maxX, q.positionWorld.x);
  }
  EXPECT_LT(minX, 2.0f);
  EXPECT_GT(maxX, 9.0f);
}

TEST(Particles, ColourAndSizeFollowLife) {
  ParticleEmitterSettings s = Steady(0.0f, 2.0f, 8);
  s.colorOverLife = {{0.0f, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 1}}, {1.0f, {0, 0, 1, 0}}};
  s.startSizeM = 1.0f;
  s.endSizeM = 3.0f;
  ParticleSystem p(s);
  Particle q;
  q.lifetimeSeconds = 2.0f;
  struct Case {
    float age;
    glm::vec4 color;
    float size;
  };
  // Age 0.5 of 2 s is a quarter of life, halfway between the keys at 0 and 0.5: half red, half
  // green, size 1 + 0.25 x 2 = 1.5. Age 9 is past the end and holds the last key.
  for (const Case& c : {Case{0.0f, {1, 0, 0, 1}, 1.0f}, Case{0.5f, {0.5f, 0.5f, 0, 1}, 1.5f}, Case{1.0f, {0, 1, 0, 1}, 2.0f},
                        Case{1.5f, {0, 0.5f, 0.5f, 0.5f}, 2.5f}, Case{9.0f, {0, 0, 1, 0}, 3.0f}}) {
    q.ageSeconds = c.age;
    const glm::vec4 got = p.ColorAt(q);
    EXPECT_NEAR(glm::length(got - c.color), 0.0f, 1e-5f) << "age " << c.age;
    EXPECT_NEAR(p.SizeAt(q), c.size, 1e-5f) << "age " << c.age;
  }
}

TEST(Particles, PhysicsAndPaletteApply) {
  ParticleEmitterSettings s = Steady(0.0f, 10.0f, 100);
  s.velocityMps = {0, 10, 0};
  s.accelerationMps2 = {0, -10, 0};
  s.palette = {{1, 0, 0}, {0, 0, 1}};
  ParticleSystem p(s);
  p.Burst(40);
  Simulate(p, 1.0f, 100);
  int red = 0, blue = 0;
  for (const Particle& q : p.Particles()) {
    EXPECT_NEAR(q.velocityMps.y, 0.0f, 1e-3f);
    // With 0.01 s steps, simple Euler integration is off by about 10 x 0.01 / 2 = 0.05 m, inside
    // the tolerance.
    EXPECT_NEAR(q.positionWorld.y, 5.0f, 0.1f);  // v t - g t^2 / 2, to the step error
    // Exact comparison is deliberate: a tint mixed from two palette entries would match neither,
    // and the sum would miss 40.
    red += q.tint == glm::vec3(1, 0, 0);
    blue += q.tint == glm::vec3(0, 0, 1);
  }
  EXPECT_EQ(red + blue, 40);
  EXPECT_GT(red, 0);
  EXPECT_GT(blue, 0);
}

TEST(Particles, SameSeedSameEffect) {
  ParticleEmitterSettings s = DustSettings();
  ParticleSystem a(s), b(s);
  for (ParticleSystem* p : {&a, &b}) {
    p->SetPosition({1, 2, 3});
    Simulate(*p, 1.0f, 60);
  }
  ASSERT_EQ(a.Count(), b.Count());
  // Positions must match bit for bit, so both systems need identical calls in the same order.
  for (int i = 0; i < a.Count(); ++i) EXPECT_EQ(a.Particles()[i].positionWorld, b.Particles()[i].positionWorld);
}

TEST(Particles, PresetsAreBoundedAndBlendAsIntended) {
  EXPECT_EQ(DustSettings().blend, ParticleBlend::Alpha);
  EXPECT_EQ(NitroFlameSettings().blend, ParticleBlend::Additive);
  EXPECT_EQ(ConfettiSettings().shape, ParticleShape::Square);
  EXPECT_FALSE(ConfettiSettings().palette.empty());
  for (const ParticleEmitterSettings& s : {DustSettings(), NitroFlameSettings(), ConfettiSettings()}) {
    EXPECT_GT(s.maxParticles, 0);
    EXPECT_LE(s.maxParticles, 512);
  }
}

}  // namespace
}  // namespace mud
