/*
 * Synthesises looping sounds in code and copies race, car and camera state into what the player
 * sees: text, wheel transforms, particle emitters and the start camera. The two generators return
 * plain sample buffers, which LoopingSound can turn into a device source on waking and then start
 * and stop as it is enabled and disabled. The readouts find the race controller through
 * GameManager::instance and skip their frame while it is null, whereas OpponentPlayerLink asserts
 * that it exists. Work that must see the frame's finished state, such as the labels and the
 * reverse gear, runs in LateUpdate.
 */
#include "scenes/race_props.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/assert.h"
#include "engine/store/store.h"
#include "engine/view/camera.h"
#include "engine/view/mesh_renderer.h"
#include "game/race/game_manager.h"
#include "game/race/race_standings.h"
#include "game/keys/store_keys.h"
#include "packages/aivehicle/opponent_car.h"
#include "packages/aivehicle/racing_line.h"
#include "packages/vehicle/raycast_car.h"
#include "packages/vehicle/vehicle_controller.h"
#include "packages/vehiclecomp/player_car.h"

namespace scenes::race {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// A small seeded generator for the music (the game's own generator must not be disturbed by content).
struct Lcg {
  // Unsigned overflow is part of the recurrence: the state wraps modulo 2^32, so the same seed
  // gives the same sequence on every platform.
  uint32_t state;
  float Next01() {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly, and dividing by 2^24 keeps the result below 1. Code
    // that scales it to an index relies on that.
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
};

// Equal temperament: 12 semitones double the frequency, so 0 gives 110 Hz, 12 gives 220 Hz and -12
// gives 55 Hz.
float NoteHz(int semitonesFromA2) { return 110.0f * std::pow(2.0f, static_cast<float>(semitonesFromA2) / 12.0f); }

// The search starts at the object itself, so a canvas on `o` wins over one on its ancestors.
mud::ui::Canvas* CanvasAbove(mud::Object& o) {
  for (mud::Object* p = &o; p; p = p->parent())
    if (auto* c = p->GetComponent<mud::ui::Canvas>()) return c;
  return nullptr;
}

}  // namespace

// ---- sounds ----------------------------------------------------------------------------------------------

mud::audio::AudioDevice* LoopingSound::Device() const { return engine().service<mud::audio::AudioDevice>(); }

// A valid shared clip takes precedence over `pcm`, and `clip_` then stays null. That is how
// OnDestroy knows not to destroy a clip this component doesn't own. With neither a clip nor
// samples `source_` stays null, and the other methods pass over it.
void LoopingSound::Awake() {
  mud::audio::AudioDevice* dev = Device();
  if (!dev) return;
  if (dev->IsValid(sharedClip)) {
    source_ = dev->CreateLoop(sharedClip, gain, 1.0f, mix);
    return;
  }
  if (!pcm || pcm->samples.empty()) return;
  clip_ = dev->CreateClip(pcm->samples, pcm->sampleRateHz);
  pcm.reset();  // the device has its own copy now
  if (!clip_.IsNull()) source_ = dev->CreateLoop(clip_, gain, 1.0f, mix);
}

// `playing_` records that the sound is wanted, so it turns true even when there is no device or
// source to play.
void LoopingSound::OnEnable() {
  playing_ = true;
  if (mud::audio::AudioDevice* dev = Device(); dev && !source_.IsNull()) dev->Play(source_);
}

void LoopingSound::OnDisable() {
  playing_ = false;
  if (mud::audio::AudioDevice* dev = Device(); dev && !source_.IsNull()) dev->Stop(source_);
}

// The source goes before the clip it plays. Clearing the handles leaves nothing that refers to the
// destroyed objects.
void LoopingSound::OnDestroy() {
  mud::audio::AudioDevice* dev = Device();
  if (!dev) return;
  if (!source_.IsNull()) dev->DestroySource(source_);
  if (!clip_.IsNull()) dev->DestroyClip(clip_);
  source_ = {};
  clip_ = {};
}

mud::audio::Pcm MakeRaceMusic(uint32_t seed, float tempoBpm, float seconds) {
  mud::audio::Pcm pcm;
  pcm.sampleRateHz = 22050;
  const float rate = static_cast<float>(pcm.sampleRateHz);
  const float beat = 60.0f / tempoBpm;
  // Rounding to whole bars lets the loop restart on a downbeat, so the real length can differ from
  // `seconds`. At 100 bpm a beat is 0.6 s and a bar 2.4 s; 16 s makes 6.67 bars, rounded to 7, or
  // 16.8 s. The tempo must be above zero.
  const int bars = std::max(2, static_cast<int>(std::lround(seconds / (4.0f * beat))));
  const int beats = bars * 4;
  const size_t total = static_cast<size_t>(beats * beat * rate);
  pcm.samples.assign(total, 0.0f);
  Lcg rng{seed * 2654435761u + 1u};

  // A minor-pentatonic line over a four-chord turn: i - VI - III - VII, one chord per bar.
  const int root = static_cast<int>(seed % 7) - 3;  // semitones from A2
  const int chords[4] = {0, 8, 3, 10};
  const int scale[5] = {0, 3, 5, 7, 10};
  // Mixes one note into the buffer on top of what is there. `start` must not exceed `total`,
  // because the subtraction is unsigned; a note that would run past the end is cut off, not
  // wrapped to the head.
  auto add = [&](size_t start, float hz, float seconds, float gain, float decay, bool square) {
    const size_t n = std::min(total - start, static_cast<size_t>(seconds * rate));
    float phase = 0.0f;
    for (size_t i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / rate;
      // The second factor ramps up over the first 2.5 ms (1/400 s), which avoids a click at the
      // note's start; the exponential then fades it.
      const float env = std::exp(-t * decay) * std::min(1.0f, t * 400.0f);
      phase += hz / rate;
      const float s = square ? (std::sin(kTwoPi * phase) > 0 ? 0.6f : -0.6f) * 0.5f + 0.5f * std::sin(kTwoPi * phase)
                             : std::sin(kTwoPi * phase) + 0.3f * std::sin(2.0f * kTwoPi * phase);
      pcm.samples[start + i] += s * env * gain;
    }
  };
  for (int b = 0; b < beats; ++b) {
    const size_t at = static_cast<size_t>(b * beat * rate);
    // Integer division holds the chord for four beats, and the turn repeats after sixteen. Beat 9
    // gives 9 / 4 = 2, so the chord is root + 3.
    const int chord = root + chords[(b / 4) % 4];
    // Kick on every beat, a noise hat on the off-beat.
    {
      const size_t n = std::min(total - at, static_cast<size_t>(0.18f * rate));
      float phase = 0.0f;
      for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / rate;
        // The kick's pitch drops from 135 Hz towards 45 Hz. Adding up the phase, instead of
        // computing it from `t`, keeps the wave continuous while the frequency changes.
        phase += (45.0f + 90.0f * std::exp(-t * 30.0f)) / rate;
        pcm.samples[at + i] += std::sin(kTwoPi * phase) * std::exp(-t * 14.0f) * 0.5f;
      }
      // Half a beat later. This can be checked against `total` before subtracting, so the unsigned
      // length of the hat cannot wrap.
      const size_t off = at + static_cast<size_t>(0.5f * beat * rate);
      const size_t m = off < total ? std::min(total - off, static_cast<size_t>(0.05f * rate)) : 0;
      for (size_t i = 0; i < m; ++i)
        pcm.samples[off + i] += (rng.Next01() * 2.0f - 1.0f) * std::exp(-static_cast<float>(i) / rate * 70.0f) * 0.12f;
    }
    add(at, NoteHz(chord - 12), beat * 0.9f, 0.28f, 3.0f, true);  // bass
    if (b % 2 == 0)
      for (int k : {0, 3, 7}) add(at, NoteHz(chord + k + 12), beat * 1.8f, 0.05f, 1.5f, false);  // soft chord
    for (int half = 0; half < 2; ++half) {  // the plucked line, eighth notes
      // About a quarter of the eighth notes are rests. The draws here share one generator with the
      // hats, so adding or removing a draw changes the rest of the tune for a given seed.
      if (rng.Next01() < 0.25f) continue;
      // The line is pitched from the root, two octaves up, and not from the current chord, so it
      // stays in one scale while the chords move beneath it.
      const int note = root + 24 + scale[static_cast<int>(rng.Next01() * 5.0f) % 5] + (rng.Next01() < 0.3f ? 12 : 0);
      add(at + static_cast<size_t>(half * 0.5f * beat * rate), NoteHz(note), beat * 0.5f, 0.09f, 7.0f, false);
    }
  }
  // Scales the mix so that its loudest sample is 0.55, whatever the layers add up to. The small
  // starting peak prevents a division by zero on a silent buffer.
  float peak = 1e-3f;
  for (float s : pcm.samples) peak = std::max(peak, std::abs(s));
  for (float& s : pcm.samples) s *= 0.55f / peak;
  return pcm;
}

mud::audio::Pcm MakeNitroLoop() {
  mud::audio::Pcm pcm;
  pcm.sampleRateHz = 22050;
  const float rate = static_cast<float>(pcm.sampleRateHz);
  // The buffer gets 0.15 s more than the 1.2 s loop: 26460 samples to keep and 3307 extra for the
  // crossfade.
  const size_t n = static_cast<size_t>(1.2f * rate), fade = static_cast<size_t>(0.15f * rate);
  std::vector<float> raw(n + fade);
  Lcg rng{77u};
  float low = 0.0f, phase = 0.0f;
  for (size_t i = 0; i < raw.size(); ++i) {
    low += 0.18f * ((rng.Next01() * 2.0f - 1.0f) - low);  // a hiss turned into a roar by a low pass
    phase += 62.0f / rate;
    raw[i] = low * 0.9f + 0.25f * std::sin(kTwoPi * phase);
  }
  // The tail is folded onto the head so the loop has no click.
  pcm.samples.assign(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n));
  // At i = 0 the output is exactly raw[n], the sample that followed raw[n - 1] when generated. The
  // jump from the loop's last sample back to its first is therefore as smooth as any other step,
  // and the head then fades into its own samples.
  for (size_t i = 0; i < fade; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(fade);
    pcm.samples[i] = pcm.samples[i] * t + raw[n + i] * (1.0f - t);
  }
  return pcm;
}

// ---- race readouts -----------------------------------------------------------------------------------

void RacePositionText::Update() {
  mud::ui::Text* label = text.Get();
  const game::GameManager* gm = game::GameManager::instance;
  const game::RaceStandings* field = standings.Get();
  if (!label || !gm || !field) return;
  // Outside multiplayer, or before the standings hold anyone, the label is blanked; `position_`
  // keeps its last value.
  if (!gm->isMultiPlayerMode || field->order().empty()) {
    label->text.clear();
    return;
  }
  position_ = field->PlayerPosition();
  label->text = "POS " + std::to_string(position_) + "/" + std::to_string(field->order().size());
}

// The original size is saved once, since LateUpdate overwrites the text's `fontSize` and scaling
// that value again would compound.
void ScreenLabel::Awake() {
  if (const auto* text = object().GetComponent<mud::ui::Text>()) baseFontSize_ = text->fontSize;
}

// With the default settings and a base size of 30, a car at 10 m gives 1.4, clamped to 1.2 (size
// 36); 20 m gives 0.7 (21); 40 m gives 0.35, raised to 0.55 (16.5). A distance near or below zero
// takes the largest scale, avoiding the division.
float ScreenLabel::FontSizeAt(float distanceM) const {
  const float scale = distanceM > 1e-3f ? referenceDistanceM / distanceM : maxScale;
  return baseFontSize_ * std::clamp(scale, minScale, maxScale);
}

namespace {

// A name tag over a car would float over the dialog that covers the race.
bool PanelUp(const game::GameManager& gm) {
  for (const mud::ObjectRef* panel : {&gm.levelCompletePanel, &gm.levelFailedPanel, &gm.rateUsPanel, &gm.pausePanel})
    if (const mud::Object* o = panel->Get(); o && o->activeInHierarchy()) return true;
  return false;
}

}  // namespace

float ScreenLabel::LiftOver(mud::Object& car) {
  // The lift is cached per car, so later changes to `liftM` or the car's profile go unseen until
  // the label follows a different one.
  if (liftFor_.Get() == &car) return lift_;
  // Just over the roof of whichever car it is: the body box's top plus the cabin.
  float lift = liftM;
  if (const auto* pc = car.GetComponent<mud::vehicle::PlayerCar>()) lift = pc->profile.body.heightM * 0.5f + 1.0f;
  if (const auto* op = car.GetComponent<mud::ai::OpponentCar>()) lift = op->profile.body.heightM * 0.5f + 1.0f;
  liftFor_ = mud::ObjectRef(&car);
  lift_ = lift;
  return lift;
}

void ScreenLabel::LateUpdate() {
  auto* text = object().GetComponent<mud::ui::Text>();
  auto* rect = object().GetComponent<mud::ui::RectTransform>();
  const game::GameManager* gm = game::GameManager::instance;
  mud::Object* t = followActiveCar ? (gm ? gm->activeCar.Get() : nullptr) : target.Get();
  const mud::view::Camera* camera = mud::view::Camera::Main(engine());
  if (!text || !rect) return;
  bool visible = t && t->activeInHierarchy() && camera && !(gm && PanelUp(*gm));
  if (visible) {
    // The projection needs the size of the area the label is placed in: the parent's computed
    // rectangle if it has been laid out, else the canvas's reference resolution, else 1920 by
    // 1080.
    glm::vec2 size{1920, 1080};
    if (mud::ui::Canvas* canvas = CanvasAbove(object())) size = canvas->referenceResolution;
    if (mud::Object* root = object().parent())
      if (auto* r = root->GetComponent<mud::ui::RectTransform>(); r && r->computedRect.z > 0) size = {r->computedRect.z, r->computedRect.w};
    const glm::vec3 world = t->transform().WorldPosition() + glm::vec3(0, LiftOver(*t), 0);
    const glm::vec3 screen = camera->WorldToScreenPoint(world, size);
    // `screen.z` serves as the distance ahead of the camera, so the lower limit also rejects
    // points behind it.
    visible = screen.z > 1.0f && screen.z < maxDistanceM;
    text->fontSize = FontSizeAt(screen.z);
    // The label's bottom middle sits on the point, so the name floats just over the roof.
    rect->anchorMin = rect->anchorMax = glm::vec2(0.0f);
    rect->pivot = glm::vec2(0.5f, 1.0f);
    rect->anchoredPosition = glm::vec2(screen.x, screen.y);
  }
  // Hiding is done through alpha, leaving the object active so that this method keeps running and
  // can show the label again.
  text->color.a = visible ? 1.0f : 0.0f;
  text->outlineColor.a = visible ? 0.8f : 0.0f;
}

void GearReadout::LateUpdate() {
  const game::GameManager* gm = game::GameManager::instance;
  auto* text = object().GetComponent<mud::ui::Text>();
  if (!gm || !text || !gm->isGameStarted || gm->isGamePaused || gm->isLevelCompleted || gm->isLevelFailed) return;
  const mud::Object* car = gm->activeCar.Get();
  const auto* controller = car ? car->GetComponentInChildren<mud::vehicle::VehicleController>() : nullptr;
  // Forward gears and neutral are left as the controller wrote them; this replaces the text just
  // for a negative gear.
  if (controller && controller->CurrentGear() < 0) text->text = kReverseText;
}

void OpponentWheels::Update() {
  const auto* opponent = object().GetComponent<mud::ai::OpponentCar>();
  const mud::vehicle::RaycastCar* car = opponent ? opponent->car() : nullptr;
  if (!car) return;
  // Wheels are matched by index, so the list must be in the car's wheel order. Entries past the
  // fourth are ignored and empty ones skipped.
  for (size_t i = 0; i < wheels.size() && i < 4; ++i) {
    mud::Object* w = wheels[i].Get();
    if (!w) continue;
    const mud::vehicle::WheelState& s = car->Wheels()[i];
    w->transform().SetWorldPosition(s.centerWorld);
    w->transform().SetWorldRotation(s.rotationWorld);
  }
}

// Angles, radius and height are blended separately, which makes the path a spiral and not a
// straight line. With the defaults and a grid heading of 0, share 0 is -22 degrees at 34 m, about
// (12.7, 6.5, -31.5) from the centre; share 1 is about (3.1, 3, 11.6).
glm::vec3 StartCameraDrift::PositionAt(float share) const {
  const float a = (gridHeadingDeg + fromAngleDeg + (toAngleDeg - fromAngleDeg) * share) * kTwoPi / 360.0f;
  const float r = fromRadiusM + (toRadiusM - fromRadiusM) * share;
  const float h = fromHeightM + (toHeightM - fromHeightM) * share;
  return centerM + glm::vec3(-std::sin(a) * r, h, -std::cos(a) * r);
}

void WheelSpray::Update() {
  const mud::vehicle::RaycastCar* car = nullptr;
  if (const auto* pc = object().GetComponent<mud::vehicle::PlayerCar>()) car = pc->car();
  if (const auto* op = object().GetComponent<mud::ai::OpponentCar>()) car = op->car();
  auto* dustFx = dust.Get() ? dust.Get()->GetComponent<mud::view::ParticleEmitter>() : nullptr;
  auto* sprayFx = spray.Get() ? spray.Get()->GetComponent<mud::view::ParticleEmitter>() : nullptr;
  if (!car || !dustFx || !sprayFx) return;
  const float speed = car->SpeedMps();
  float slip = 0.0f;
  int grounded = 0;
  bool wet = false;
  for (const mud::vehicle::WheelState& w : car->Wheels()) {
    if (!w.inContact) continue;
    ++grounded;
    slip = std::max(slip, w.slip);
    for (const Water& pool : water) {
      const float a = pool.headingDeg * kTwoPi / 360.0f;
      // `f` points along the pool's heading and `r` to its right, so the dot products below give
      // the contact point in the pool's own axes: `halfSizeM.x` is measured across and
      // `halfSizeM.y` along. At heading 0, f is (0, -1) and r is (1, 0).
      const glm::vec2 f(-std::sin(a), -std::cos(a)), r(-f.y, f.x);
      const glm::vec2 d = glm::vec2(w.contactPointWorld.x, w.contactPointWorld.z) - pool.centerM;
      if (std::abs(glm::dot(d, r)) < pool.halfSizeM.x && std::abs(glm::dot(d, f)) < pool.halfSizeM.y &&
          w.contactPointWorld.y < pool.levelM)
        wet = true;
    }
  }
  // Reaches 1 at 18 m/s and stops growing at 27 m/s.
  const float pace = std::clamp(speed / 18.0f, 0.0f, 1.5f);
  // A single wheel in water turns the dust off for the whole car.
  dustFx->emitting = grounded > 0 && !wet && speed > 2.0f;
  // Rolling without slip still raises half the dust: at 9 m/s, slip 0 gives 0.25 and slip 0.3
  // gives 0.4.
  dustFx->rateScale = pace * (0.5f + slip);
  sprayFx->emitting = wet && speed > 1.0f;
  sprayFx->rateScale = pace * 1.5f;
}

void FinishConfetti::Update() {
  const game::GameManager* gm = game::GameManager::instance;
  if (thrown_ || !gm || !gm->isLevelCompleted) return;
  // Set before the emitter is looked up, so the burst is tried once and not again on later frames.
  thrown_ = true;
  if (auto* fx = object().GetComponent<mud::view::ParticleEmitter>()) fx->Burst(burst);
}

void StartCameraDrift::Update() {
  t_ += static_cast<float>(engine().time().deltaTime());
  // The floor on `seconds` avoids dividing by zero. Past the end `u` stays at 1, so the camera
  // rests at the last point of the arc.
  const float u = std::clamp(t_ / std::max(seconds, 0.1f), 0.0f, 1.0f);
  // Smoothstep: the sweep starts and ends at zero speed. A quarter of the time covers about 0.16
  // of the path.
  const float eased = u * u * (3.0f - 2.0f * u);
  mud::Transform& tr = object().transform();
  tr.localPosition = PositionAt(eased);
  const glm::vec3 dir = glm::mix(lookAtM, lookAtEndM, eased) - tr.localPosition;
  // A camera sitting on its look-at point has no direction to normalise, so it keeps its previous
  // rotation.
  if (glm::length(dir) > 1e-3f) tr.localRotation = glm::quatLookAt(glm::normalize(dir), glm::vec3(0, 1, 0));
}

void ModeLine::Start() {
  mud::ui::Text* t = text.Get();
  const auto* store = engine().service<mud::Store>();
  MUD_ASSERT(t, "the race builder gives the mode line its text");
  const int mode = store ? store->GetInt(game::keys::kMode) : 0;
  if (mode == game::keys::kModeMultiPlayer) {
    t->text = "RACE  -  BEAT " + std::to_string(opponents) + " RIVALS TO THE LINE";
  } else if (mode == game::keys::kModeTimeTrial) {
    // Fractions of a second are dropped and seconds padded to two digits: 65.8 reads "1:05".
    const int s = static_cast<int>(levelTime);
    t->text = "TIME TRIAL  -  " + std::to_string(s / 60) + ":" + (s % 60 < 10 ? "0" : "") + std::to_string(s % 60) +
              "  +TIME AT CHECKPOINTS";
  } else {
    t->text = "FREE RIDE  -  REACH THE FINISH";
  }
}

void OpponentPlayerLink::Awake() {
  const game::GameManager* gm = game::GameManager::instance;
  MUD_ASSERT(gm, "the race controller wakes before the rivals it hands the player's car to");
  std::vector<mud::Object*> frontier(object().children().begin(), object().children().end());
  // Walks all descendants breadth first while the list grows. The index and the fresh size() are
  // needed because insert can move the vector's storage and invalidate iterators.
  for (size_t i = 0; i < frontier.size(); ++i) {
    if (auto* o = frontier[i]->GetComponent<mud::ai::OpponentCar>()) o->player = gm->activeCar;
    frontier.insert(frontier.end(), frontier[i]->children().begin(), frontier[i]->children().end());
  }
}

}  // namespace scenes::race
