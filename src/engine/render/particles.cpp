/*
 * Simulates short-lived effect particles on the CPU and supplies ready-made settings for dust,
 * flame and confetti. An owner moves the emitter with SetPosition, then calls Update, which ages
 * and moves the live particles, drops the expired ones and only then spawns new ones, so a newborn
 * is first seen at age zero. Burst spawns outside that rhythm through the same Spawn, so both obey
 * the particle cap. ColorAt and SizeAt change nothing: they derive a particle's look from its age
 * and the settings when it is drawn.
 */
#include "engine/render/particles.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mud {

// Settings are repaired here so that later code needs no checks: a lifetime of at least 0.01 s
// keeps the age division in ColorAt and SizeAt finite, and ColorAt relies on at least one colour
// stop, in ascending order.
ParticleSystem::ParticleSystem(ParticleEmitterSettings settings) : settings_(std::move(settings)) {
  settings_.maxParticles = std::max(settings_.maxParticles, 0);
  settings_.lifetimeSeconds = std::max(settings_.lifetimeSeconds, 0.01f);
  if (settings_.colorOverLife.empty()) settings_.colorOverLife.push_back({0.0f, glm::vec4(1.0f)});
  std::sort(settings_.colorOverLife.begin(), settings_.colorOverLife.end(),
            [](const ColorStop& a, const ColorStop& b) { return a.lifeFraction < b.lifeFraction; });
  // The multiplication spreads neighbouring seeds far apart, and the added constant gives seed 0 a
  // non-zero start, since xorshift can't leave zero.
  rng_ = settings_.seed * 2654435761u + 12345u;
  particles_.reserve(static_cast<size_t>(settings_.maxParticles));
}

float ParticleSystem::Random01() {
  // xorshift32: cheap, and the same seed gives the same effect in tests.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits divided by 2^24 fit a float exactly, so the result runs from 0 up to but not
  // including 1.
  return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

void ParticleSystem::SetPosition(glm::vec3 positionWorld) {
  position_ = positionWorld;
  // The first position is also the previous one; otherwise the first births would be strung out
  // from the world origin.
  if (!hasPosition_) {
    previousPosition_ = positionWorld;
    hasPosition_ = true;
  }
}

void ParticleSystem::SetMaxParticles(int count) {
  settings_.maxParticles = std::max(count, 0);
  // Shrinking cuts the tail of the array. Because Update fills gaps from the back, the tail isn't
  // necessarily the youngest particles.
  if (static_cast<int>(particles_.size()) > settings_.maxParticles) particles_.resize(settings_.maxParticles);
}

void ParticleSystem::Spawn(glm::vec3 at) {
  if (static_cast<int>(particles_.size()) >= settings_.maxParticles) return;
  const ParticleEmitterSettings& s = settings_;
  Particle p;
  glm::vec3 offset(0.0f);
  if (s.spawnRadiusM > 0.0f) {
    // Rejection sampling in the unit ball; a few tries at most on average.
    for (int i = 0; i < 8; ++i) {
      offset = glm::vec3(Random01(), Random01(), Random01()) * 2.0f - 1.0f;
      if (glm::dot(offset, offset) <= 1.0f) break;
    }
    offset *= s.spawnRadiusM;
  }
  p.positionWorld = at + offset;
  p.velocityMps = s.velocityMps + emitterVelocity_ * s.inheritVelocity +
                  (glm::vec3(Random01(), Random01(), Random01()) * 2.0f - 1.0f) * s.velocitySpreadMps;
  // With a lifetime of 1 s and a jitter of 0.25, particles live between 0.75 and 1.25 s.
  p.lifetimeSeconds = std::max(0.01f, s.lifetimeSeconds * (1.0f + s.lifetimeJitter * (Random01() * 2.0f - 1.0f)));
  p.rotationRad = Random01() * glm::two_pi<float>();
  p.spinRadPerSecond = s.spinRadPerSecond * (Random01() * 2.0f - 1.0f);
  if (!s.palette.empty()) {
    // The product can round up to the palette size in float, so the index is held to the last
    // entry.
    const size_t pick = std::min(static_cast<size_t>(Random01() * s.palette.size()), s.palette.size() - 1);
    p.tint = s.palette[pick];
  }
  particles_.push_back(p);
}

void ParticleSystem::Burst(int count) {
  for (int i = 0; i < count; ++i) Spawn(position_);
}

void ParticleSystem::Update(float dtSeconds) {
  if (dtSeconds <= 0.0f) return;
  const ParticleEmitterSettings& s = settings_;
  // Exponential decay gives the same drag however the time is split into frames: at 1.5 per
  // second, 0.1 s keeps about 86% of the velocity.
  const float dragFactor = s.dragPerSecond > 0.0f ? std::exp(-s.dragPerSecond * dtSeconds) : 1.0f;
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.ageSeconds += dtSeconds;
    if (p.ageSeconds >= p.lifetimeSeconds) {
      p = particles_.back();  // order does not matter: the renderer sorts by depth
      particles_.pop_back();
      // The index stays put because the particle just moved into this place hasn't been aged yet.
      continue;
    }
    p.velocityMps = (p.velocityMps + s.accelerationMps2 * dtSeconds) * dragFactor;
    p.positionWorld += p.velocityMps * dtSeconds;
    p.rotationRad += p.spinRadPerSecond * dtSeconds;
    ++i;
  }
  if (emitting_ && rateScale_ > 0.0f && s.ratePerSecond > 0.0f) {
    // The fraction of a birth is carried over: 40 per second at 60 frames per second adds 0.667 a
    // frame, giving 0, 1 and 1 births.
    spawnCarry_ += s.ratePerSecond * rateScale_ * dtSeconds;
    const int births = static_cast<int>(spawnCarry_);
    spawnCarry_ -= static_cast<float>(births);
    for (int i = 0; i < births; ++i) {
      // Two births land at the halfway point and at the current position; the previous position
      // had its own birth last time.
      const float t = (i + 1.0f) / births;
      Spawn(glm::mix(previousPosition_, position_, t));
    }
    // Nothing can be born into a full system; do not bank births for later.
    if (static_cast<int>(particles_.size()) >= s.maxParticles) spawnCarry_ = 0.0f;
  }
  // This also runs while not emitting, so switching back on leaves no trail across the gap.
  previousPosition_ = position_;
}

void ParticleSystem::Clear() {
  particles_.clear();
  spawnCarry_ = 0.0f;
}

glm::vec4 ParticleSystem::ColorAt(const Particle& particle) const {
  const float t = std::clamp(particle.ageSeconds / particle.lifetimeSeconds, 0.0f, 1.0f);
  const auto& stops = settings_.colorOverLife;
  glm::vec4 c = stops.front().rgba;
  if (t >= stops.back().lifeFraction) {
    c = stops.back().rgba;
  } else {
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
      if (t >= stops[i].lifeFraction && t <= stops[i + 1].lifeFraction) {
        const float span = stops[i + 1].lifeFraction - stops[i].lifeFraction;
        // Two stops at the same fraction have no span to divide by, so the first one's colour is
        // used. For dust at t = 0.06, halfway to the stop at 0.12, k is 0.5 and alpha 0.275.
        const float k = span > 0.0f ? (t - stops[i].lifeFraction) / span : 0.0f;
        c = glm::mix(stops[i].rgba, stops[i + 1].rgba, k);
        break;
      }
    }
  }
  return glm::vec4(glm::vec3(c) * particle.tint, c.a);
}

float ParticleSystem::SizeAt(const Particle& particle) const {
  const float t = std::clamp(particle.ageSeconds / particle.lifetimeSeconds, 0.0f, 1.0f);
  return settings_.startSizeM + (settings_.endSizeM - settings_.startSizeM) * t;
}

ParticleEmitterSettings DustSettings(glm::vec3 soil) {
  ParticleEmitterSettings s;
  s.blend = ParticleBlend::Alpha;
  s.shape = ParticleShape::Soft;
  s.ratePerSecond = 40.0f;
  s.lifetimeSeconds = 1.4f;
  s.velocityMps = {0.0f, 0.9f, 0.0f};
  s.velocitySpreadMps = {1.2f, 0.5f, 1.2f};
  s.inheritVelocity = 0.15f;
  s.accelerationMps2 = {0.0f, 0.25f, 0.0f};
  s.dragPerSecond = 1.5f;
  s.spawnRadiusM = 0.25f;
  s.startSizeM = 0.5f;
  s.endSizeM = 2.2f;
  s.colorOverLife = {{0.0f, {soil, 0.0f}}, {0.12f, {soil, 0.55f}}, {1.0f, {soil * 1.15f, 0.0f}}};
  s.maxParticles = 96;
  return s;
}

ParticleEmitterSettings NitroFlameSettings() {
  ParticleEmitterSettings s;
  s.blend = ParticleBlend::Additive;
  s.shape = ParticleShape::Soft;
  s.ratePerSecond = 90.0f;
  s.lifetimeSeconds = 0.22f;
  s.lifetimeJitter = 0.3f;
  s.velocityMps = {0.0f, 0.0f, 6.0f};  // out of a rear-facing exhaust (+Z is the car's back)
  s.velocitySpreadMps = {0.4f, 0.4f, 1.0f};
  s.inheritVelocity = 0.9f;
  s.startSizeM = 0.35f;
  s.endSizeM = 0.1f;
  s.colorOverLife = {{0.0f, {0.55f, 0.75f, 1.0f, 1.0f}}, {0.3f, {1.0f, 0.55f, 0.15f, 0.9f}}, {1.0f, {0.9f, 0.2f, 0.05f, 0.0f}}};
  s.maxParticles = 48;
  return s;
}

ParticleEmitterSettings ConfettiSettings() {
  ParticleEmitterSettings s;
  s.blend = ParticleBlend::Alpha;
  s.shape = ParticleShape::Square;
  s.ratePerSecond = 0.0f;  // bursts only
  s.lifetimeSeconds = 3.5f;
  s.velocityMps = {0.0f, 7.0f, 0.0f};
  s.velocitySpreadMps = {4.0f, 2.5f, 4.0f};
  s.accelerationMps2 = {0.0f, -4.0f, 0.0f};
  s.dragPerSecond = 0.9f;
  s.spawnRadiusM = 0.5f;
  s.startSizeM = 0.22f;
  s.endSizeM = 0.18f;
  s.spinRadPerSecond = 9.0f;
  s.colorOverLife = {{0.0f, {1, 1, 1, 1}}, {0.8f, {1, 1, 1, 1}}, {1.0f, {1, 1, 1, 0}}};
  s.palette = {{1.0f, 0.25f, 0.3f}, {1.0f, 0.85f, 0.2f}, {0.25f, 0.8f, 0.35f}, {0.25f, 0.55f, 1.0f}, {0.85f, 0.35f, 1.0f}};
  s.maxParticles = 300;
  return s;
}

}  // namespace mud
