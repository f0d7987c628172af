// The tweening package: eases a slider's value to a target, types a target string into a text, runs
// any float setter over time, and restarts configured animations (AnimationPlayer clips). Tweens are
// stepped once per frame by a system of the surviving scene, in scaled or unscaled time, and die with
// their target. Depends on the engine core and the UI widgets only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace mud::tween {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, OutBack, OutBounce };
// The curve at u in 0..1 (0 at 0, 1 at 1; OutBack overshoots in between).
float Evaluate(Ease ease, float u);

// What a text tween shows for the characters it has not reached yet.
enum class Scramble {
  None,      // the rest of the text it started from
  Numerals,  // random digits, one per character still to come
  Letters,   // random capital letters
};

struct Options {
  Ease ease = Ease::OutQuad;  // the package's default curve
  bool snapping = false;      // whole numbers only
  bool unscaledTime = false;  // runs through pauses (time scale 0) when true
  float delaySeconds = 0;
  std::function<void()> onComplete = nullptr;  // not called when the tween is killed or its target goes
};

struct TextOptions {
  Ease ease = Ease::Linear;  // characters at a steady rate
  Scramble scramble = Scramble::None;
  bool unscaledTime = false;
  float delaySeconds = 0;
  std::function<void()> onComplete = nullptr;
};

// Names a started tween. Stale handles (finished, killed, target gone) are inert.
class TweenHandle {
public:
  TweenHandle() = default;
  bool IsActive() const;
  // Stops the tween; with complete, first sets the end value and runs onComplete.
  void Kill(bool complete = false);
  uint64_t id() const { return id_; }

private:
  friend class TweenSystem;
  TweenHandle(Engine* engine, uint64_t id) : engine_(engine), id_(id) {}
  Engine* engine_ = nullptr;
  uint64_t id_ = 0;
};

// Eases the slider from its current value to target. The slider's own range clamps every value.
TweenHandle TweenValue(ui::Slider& slider, float target, float durationSeconds, Options options = {});
// Types target into the text over the duration; a zero duration sets it at once.
TweenHandle TypeText(ui::Text& text, std::string target, float durationSeconds, TextOptions options = {});
// Calls apply with values from `from` to `to`; lives as long as owner.
TweenHandle TweenFloat(Component& owner, float from, float to, float durationSeconds, std::function<void(float)> apply,
                       Options options = {});

// Restarts the player's clip (its current or default one, or the named clip) from its beginning.
void Restart(ui::AnimationPlayer& player, const std::string& clipName = "");
// Restarts every animation player in the loaded scenes that has a clip of that name; returns how many.
int RestartById(Engine& engine, const std::string& clipName);

// Stops every tween on the target (a slider, text or owner); returns how many.
int KillTweensOf(Engine& engine, const Component& target, bool complete = false);
size_t ActiveTweenCount(Engine& engine);

// Steps the tweens at the end of each frame. Lives in the surviving scene, created on first use.
class TweenSystem : public SceneSystem {
public:
  explicit TweenSystem(Engine& engine) : engine_(engine) {}
  static TweenSystem& Of(Engine& engine);

  struct Tween {
    uint64_t id = 0;
    Id target;  // the component it belongs to; gone means the tween goes
    float duration = 0;
    float delay = 0;
    float elapsed = 0;
    bool unscaled = false;
    uint64_t createdInFrame = 0;
    bool dead = false;
    std::function<void(float u)> apply;  // u is the raw 0..1 progress; the tween applies its own ease
    std::function<void()> onComplete;
  };
  TweenHandle Add(Tween tween);
  void FrameEnd() override;
  bool IsActive(uint64_t id) const;
  void Kill(uint64_t id, bool complete);
  int KillTarget(Id target, bool complete);
  size_t Count() const;

private:
  bool TargetAlive(const Tween& t) const;
  void Finish(Tween& t);
  Engine& engine_;
  std::vector<Tween> tweens_;
  uint64_t nextId_ = 0;
};

}  // namespace mud::tween
