// Small scene components of the race scenes that are content rather than rules: looping sounds (music,
// nitro), the race-position readout, screen labels that follow cars, opponents' wheels, the drifting start
// camera and the start panel's mode line. Each only reads the race state; none decides anything.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {
class RaceStandings;
}

namespace scenes::race {

// A looping sound that plays while the component is enabled and its object shown. Named "AudioSource" so
// the nitro finds it on "nitroSoundEffects" and switches it with the boost.
class LoopingSound : public mud::Component {
public:
  std::string_view TypeName() const override { return "AudioSource"; }
  // The loop: a clip the run's clip cache owns, or, without a cache, samples this component makes a clip of.
  mud::audio::ClipId sharedClip;
  std::shared_ptr<const mud::audio::Pcm> pcm;
  float gain = 0.6f;
  mud::audio::Mix mix = mud::audio::Mix::Effects;  // the music answers to the music volume
  bool playing() const { return playing_; }

protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

private:
  mud::audio::AudioDevice* Device() const;
  mud::audio::ClipId clip_;
  mud::audio::SourceId source_;
  bool playing_ = false;
};

// The race music: a short seeded loop (bass, chords and a plucked line) in the level's key and tempo.
mud::audio::Pcm MakeRaceMusic(uint32_t seed, float tempoBpm, float seconds = 16.0f);
// The nitro's roar as a seamless loop.
mud::audio::Pcm MakeNitroLoop();

// "POS 2/5" in multiplayer: the player's place in the field, as the race's standings rank it.
class RacePositionText : public mud::Component {
public:
  std::string_view TypeName() const override { return "RacePositionText"; }
  mud::Ref<game::RaceStandings> standings;
  mud::Ref<mud::ui::Text> text;
  int position() const { return position_; }

protected:
  void Update() override;

private:
  int position_ = 0;
};

// Keeps a canvas text over a car: projects the target's position (plus a lift) through the main camera,
// sizes the name by the car's distance (a near car's name larger, a far one's smaller), and hides the label
// while the target is hidden, behind the camera or far away, and while a result or pause panel is up.
class ScreenLabel : public mud::Component {
public:
  std::string_view TypeName() const override { return "ScreenLabel"; }
  mud::ObjectRef target;
  bool followActiveCar = false;  // the player's label: whichever car the race controller picked
  float liftM = 1.8f;  // above the target's centre when it is not a car
  float maxDistanceM = 90.0f;
  // The text's own size is the size at this distance; nearer it grows up to maxScale, farther it shrinks
  // down to minScale.
  float referenceDistanceM = 14.0f;
  float minScale = 0.55f, maxScale = 1.2f;

  // The font size the label has for a car this far away.
  float FontSizeAt(float distanceM) const;

protected:
  void Awake() override;
  void LateUpdate() override;
  bool OnlyLooks() const override { return true; }

private:
  float LiftOver(mud::Object& car);
  float baseFontSize_ = 30.0f;
  // The lift worked out for the last car followed: finding a car's profile walks all its components.
  mud::ObjectRef liftFor_;
  float lift_ = 0.0f;
};

// The HUD's gear: the race controller writes the gear's number each frame (reverse, -1, as "1 "); on the race
// screen a car in reverse reads "R " instead, written after the controller's own step.
class GearReadout : public mud::Component {
public:
  std::string_view TypeName() const override { return "GearReadout"; }
  static constexpr const char* kReverseText = "R ";

protected:
  void LateUpdate() override;
};

// An opponent's drawn wheels follow its raycast car's wheels.
class OpponentWheels : public mud::Component {
public:
  std::string_view TypeName() const override { return "OpponentWheels"; }
  std::vector<mud::ObjectRef> wheels;  // front-left, front-right, rear-left, rear-right

protected:
  void Update() override;
};

// Dust behind a car's wheels on dry ground and spray where they run through water: reads the car's
// wheels (player or opponent) and drives two emitters on child objects.
class WheelSpray : public mud::Component {
public:
  std::string_view TypeName() const override { return "WheelSpray"; }
  mud::ObjectRef dust;   // an object with a ParticleEmitter, at the rear axle
  mud::ObjectRef spray;  // the same for water
  struct Water {
    glm::vec2 centerM{0.0f};
    glm::vec2 halfSizeM{0.0f};
    float headingDeg = 0.0f;
    float levelM = 0.0f;
  };
  std::vector<Water> water;

protected:
  void Update() override;
};

// Throws confetti over the finish when the player completes the level.
class FinishConfetti : public mud::Component {
public:
  std::string_view TypeName() const override { return "FinishConfetti"; }
  int burst = 160;

protected:
  void Update() override;

private:
  bool thrown_ = false;
};

// The camera that shows the start: a slow arc round the grid until the chase camera takes over. Angles are
// headings round `centerM` (0 straight ahead of the grid, 90 to its left, 180 behind).
class StartCameraDrift : public mud::Component {
public:
  std::string_view TypeName() const override { return "StartCameraDrift"; }
  glm::vec3 centerM{0.0f};
  float gridHeadingDeg = 0.0f;
  float fromAngleDeg = -22.0f, toAngleDeg = -165.0f;
  float fromRadiusM = 34.0f, toRadiusM = 12.0f;
  float fromHeightM = 6.5f, toHeightM = 3.0f;
  glm::vec3 lookAtM{0.0f};     // where it looks at first ...
  glm::vec3 lookAtEndM{0.0f};  // ... and at the end of the sweep
  float seconds = 4.0f;
  // Where the arc puts the camera at a share 0..1 of the sweep.
  glm::vec3 PositionAt(float share) const;

protected:
  void Update() override;

private:
  float t_ = 0.0f;
};

// Writes the start panel's subtitle from the chosen mode ("FREE RIDE", "RACE 4 RIVALS", "TIME TRIAL 1:30").
class ModeLine : public mud::Component {
public:
  std::string_view TypeName() const override { return "ModeLine"; }
  mud::Ref<mud::ui::Text> text;
  int opponents = 0;
  float levelTime = 0.0f;

protected:
  void Start() override;
};

// Points every opponent at the chosen player car once the multiplayer objects show (they show after the
// race controller has picked the car, in the same frame).
class OpponentPlayerLink : public mud::Component {
public:
  std::string_view TypeName() const override { return "OpponentPlayerLink"; }

protected:
  void Awake() override;
};

}  // namespace scenes::race
