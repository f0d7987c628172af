/*
 * Moves values over time. The functions at the end build a tween whose apply closure turns a
 * progress of 0 to 1 into a slider value, a text or a caller's float, and hand it to the one
 * TweenSystem of the engine. FrameEnd advances the tweens and calls those closures, which do the
 * easing themselves. Callbacks may start or kill tweens, so entries are only marked dead during
 * the walk and erased when it is over.
 */
#include "packages/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace mud::tween {

float Evaluate(Ease ease, float u) {
  // Only the input is limited. OutBack goes past the end on purpose: at 0.5 it returns about 1.09,
  // so callers must cope with results above 1.
  u = std::clamp(u, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear: return u;
    case Ease::InQuad: return u * u;
    case Ease::OutQuad: return 1 - (1 - u) * (1 - u);
    case Ease::InOutQuad: return u < 0.5f ? 2 * u * u : 1 - std::pow(-2 * u + 2, 2.0f) / 2;
    case Ease::InCubic: return u * u * u;
    case Ease::OutCubic: return 1 - std::pow(1 - u, 3.0f);
    case Ease::InOutCubic: return u < 0.5f ? 4 * u * u * u : 1 - std::pow(-2 * u + 2, 3.0f) / 2;
    case Ease::OutBack: {
      const float c1 = 1.70158f, c3 = c1 + 1;
      return 1 + c3 * std::pow(u - 1, 3.0f) + c1 * std::pow(u - 1, 2.0f);
    }
    case Ease::OutBounce: {
      const float n = 7.5625f, d = 2.75f;
      if (u < 1 / d) return n * u * u;
      // The comma shifts u to the middle of this arc before it is squared. The arc dips to 0.75
      // there and reaches 1 at both ends; the next two dip to 0.9375 and 0.984375.
      if (u < 2 / d) return u -= 1.5f / d, n * u * u + 0.75f;
      if (u < 2.5f / d) return u -= 2.25f / d, n * u * u + 0.9375f;
      return u -= 2.625f / d, n * u * u + 0.984375f;
    }
  }
  return u;
}

// ---------------------------------------------------------------- handle

bool TweenHandle::IsActive() const { return engine_ && TweenSystem::Of(*engine_).IsActive(id_); }

// The tween is looked up by id, so killing one that has already ended does nothing, and neither
// does an empty handle.
void TweenHandle::Kill(bool complete) {
  if (engine_) TweenSystem::Of(*engine_).Kill(id_, complete);
}

// ---------------------------------------------------------------- system

TweenSystem& TweenSystem::Of(Engine& engine) {
  // Made on first use, so callers need no set-up step.
  Scene& survivors = engine.survivingScene();
  if (auto* s = survivors.GetSystem<TweenSystem>()) return *s;
  return *survivors.AddSystem<TweenSystem>(engine);
}

TweenHandle TweenSystem::Add(Tween tween) {
  tween.id = ++nextId_;
  tween.createdInFrame = engine_.time().frameCount();
  // A zero-length tween without delay lands at once, in the caller's frame.
  if (tween.duration <= 0 && tween.delay <= 0) {
    // Both callbacks run before Add returns, and the empty handle reflects that nothing is left to
    // track.
    Finish(tween);
    return {};
  }
  const uint64_t id = tween.id;
  tweens_.push_back(std::move(tween));
  return TweenHandle(&engine_, id);
}

bool TweenSystem::TargetAlive(const Tween& t) const { return engine_.IsComponentAlive(t.target); }

void TweenSystem::Finish(Tween& t) {
  t.dead = true;
  // With the owner gone neither callback runs, so onComplete must not be relied on for clean-up.
  if (!TargetAlive(t)) return;
  if (t.apply) t.apply(1.0f);
  if (t.onComplete) t.onComplete();
}

void TweenSystem::FrameEnd() {
  const Time& time = engine_.time();
  const uint64_t frame = time.frameCount();
  // Indexes, not iterators: completions may start new tweens, which wait for the next frame.
  const size_t count = tweens_.size();
  // Entries are erased only after this loop and additions go to the end, so the indexes up to
  // count stay valid.
  for (size_t i = 0; i < count; ++i) {
    if (tweens_[i].dead) continue;
    if (!TargetAlive(tweens_[i])) {
      tweens_[i].dead = true;
      continue;
    }
    // A tween counts its time from the frame after the one that started it, so a tween of
    // D seconds lands after D seconds of frames, never one frame early.
    if (tweens_[i].createdInFrame == frame) continue;
    Tween& t = tweens_[i];
    t.elapsed += static_cast<float>(t.unscaled ? time.unscaledDeltaTime() : time.deltaTime());
    if (t.elapsed < t.delay) continue;
    const float run = t.elapsed - t.delay;
    // The small tolerance absorbs rounding in the summed frame times, which could otherwise cost
    // one more frame. A zero duration with a delay also ends here, so the division below never
    // sees 0.
    if (run + 1e-5f >= t.duration) {
      Tween done = std::move(t);  // completion may add tweens and move the vector
      Finish(done);
      // Goes through the index again, because t may dangle once the completion has added tweens.
      tweens_[i].dead = true;
      continue;
    }
    // Growing the vector would destroy the function while it runs, so the copy is called. Do not
    // read t after that call.
    auto apply = t.apply;  // a copy: apply may start tweens too
    if (apply) apply(run / t.duration);
  }
  std::erase_if(tweens_, [](const Tween& t) { return t.dead; });
}

bool TweenSystem::IsActive(uint64_t id) const {
  for (const auto& t : tweens_)
    if (t.id == id && !t.dead) return TargetAlive(t);
  return false;
}

void TweenSystem::Kill(uint64_t id, bool complete) {
  for (size_t i = 0; i < tweens_.size(); ++i) {
    if (tweens_[i].id != id || tweens_[i].dead) continue;
    if (complete) {
      // Copied and marked dead before the callbacks run, so a callback that kills the same id
      // finds nothing and completion happens once.
      Tween done = tweens_[i];
      tweens_[i].dead = true;
      Finish(done);
    } else {
      tweens_[i].dead = true;
    }
    return;
  }
}

int TweenSystem::KillTarget(Id target, bool complete) {
  // Ids are gathered first because completions can add tweens and upset a walk over the list.
  // Tweens they start for the same target are neither killed nor counted.
  std::vector<uint64_t> ids;
  for (const auto& t : tweens_)
    if (!t.dead && t.target == target) ids.push_back(t.id);
  for (uint64_t id : ids) Kill(id, complete);
  return static_cast<int>(ids.size());
}

size_t TweenSystem::Count() const {
  size_t n = 0;
  for (const auto& t : tweens_) n += !t.dead && TargetAlive(t);
  return n;
}

// ---------------------------------------------------------------- tweens

TweenHandle TweenValue(ui::Slider& slider, float target, float durationSeconds, Options options) {
  TweenSystem::Tween t;
  t.target = slider.id();
  t.duration = std::max(0.0f, durationSeconds);
  t.delay = std::max(0.0f, options.delaySeconds);
  t.unscaled = options.unscaledTime;
  t.onComplete = std::move(options.onComplete);
  // The start is read when the tween starts moving, so a value set just before still counts.
  Ref<ui::Slider> ref(&slider);
  // Shared because FrameEnd calls a copy of the closure at each step; a start value held inside
  // the closure would be lost with that copy.
  auto from = std::make_shared<std::optional<float>>();
  const Ease ease = options.ease;
  const bool snap = options.snapping;
  t.apply = [ref, from, target, ease, snap](float u) {
    ui::Slider* s = ref.Get();
    if (!s) return;
    if (!*from) *from = s->value();
    // The end uses the target itself, free of rounding error. From 40 to 80, a linear tween at
    // 0.25 gives 50.
    float v = u >= 1.0f ? target : **from + (target - **from) * Evaluate(ease, u);
    // Snapping applies to the end as well, so a target of 2.5 lands on 3.
    if (snap) v = std::round(v);
    s->SetValue(v);
  };
  return TweenSystem::Of(slider.engine()).Add(std::move(t));
}

namespace {

// Joins each byte with the continuation bytes (10xxxxxx) after it, so the two bytes C3 A9 form one
// entry. No byte is dropped, even from malformed text.
std::vector<std::string> CodePoints(const std::string& text) {
  std::vector<std::string> out;
  // Split at UTF-8 lead bytes, so a typed name never shows half a character.
  for (size_t i = 0; i < text.size();) {
    size_t end = i + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    out.push_back(text.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace

TweenHandle TypeText(ui::Text& text, std::string target, float durationSeconds, TextOptions options) {
  TweenSystem::Tween t;
  t.target = text.id();
  t.duration = std::max(0.0f, durationSeconds);
  t.delay = std::max(0.0f, options.delaySeconds);
  t.unscaled = options.unscaledTime;
  t.onComplete = std::move(options.onComplete);
  Ref<ui::Text> ref(&text);
  Engine* engine = &text.engine();
  const auto goal = std::make_shared<const std::vector<std::string>>(CodePoints(target));
  auto start = std::make_shared<std::optional<std::vector<std::string>>>();
  const Ease ease = options.ease;
  const Scramble scramble = options.scramble;
  t.apply = [ref, engine, goal, start, target = std::move(target), ease, scramble](float u) {
    ui::Text* txt = ref.Get();
    if (!txt) return;
    if (u >= 1.0f) {
      txt->text = target;
      return;
    }
    if (!*start) *start = CodePoints(txt->text);
    const size_t total = goal->size();
    // Rounds down, so 10 characters at 0.37 show 3. The min is needed for eases that overshoot 1.
    const size_t shown = std::min(total, static_cast<size_t>(std::floor(Evaluate(ease, u) * static_cast<float>(total))));
    std::string out;
    for (size_t i = 0; i < shown; ++i) out += (*goal)[i];
    if (scramble == Scramble::None) {
      // The rest of the old text stays until it is overwritten: "HELLO" to "BYE" at an eased 0.5
      // shows "BELLO". Any surplus length disappears at the end.
      for (size_t i = shown; i < (*start)->size(); ++i) out += (**start)[i];
    } else {
      // Scrambling ignores the old text and takes the target's length from the first step.
      for (size_t i = shown; i < total; ++i) {
        // A blank stays a blank, so the figure keeps its shape while it rolls.
        if ((*goal)[i] == " ") {
          out += ' ';
        } else if (scramble == Scramble::Numerals) {
          out += static_cast<char>('0' + engine->random().Range(0, 10));
        } else {
          out += static_cast<char>('A' + engine->random().Range(0, 26));
        }
      }
    }
    txt->text = std::move(out);
  };
  return TweenSystem::Of(text.engine()).Add(std::move(t));
}

// The owner is not changed here; it ties the tween to its lifetime, so apply is no longer called
// once the owner is gone.
TweenHandle TweenFloat(Component& owner, float from, float to, float durationSeconds, std::function<void(float)> apply,
                       Options options) {
  TweenSystem::Tween t;
  t.target = owner.id();
  t.duration = std::max(0.0f, durationSeconds);
  t.delay = std::max(0.0f, options.delaySeconds);
  t.unscaled = options.unscaledTime;
  t.onComplete = std::move(options.onComplete);
  const Ease ease = options.ease;
  const bool snap = options.snapping;
  t.apply = [apply = std::move(apply), from, to, ease, snap](float u) {
    float v = u >= 1.0f ? to : from + (to - from) * Evaluate(ease, u);
    if (snap) v = std::round(v);
    if (apply) apply(v);
  };
  return TweenSystem::Of(owner.engine()).Add(std::move(t));
}

// ---------------------------------------------------------------- animations

void Restart(ui::AnimationPlayer& player, const std::string& clipName) {
  if (!clipName.empty()) {
    player.Play(clipName);
    return;
  }
  // Without a name the current clip starts again, or the default clip if there is none.
  const ui::AnimationPlayer::Clip* clip = player.currentClip();
  player.Play(clip ? clip->name : player.defaultClip);
}

int RestartById(Engine& engine, const std::string& clipName) {
  int restarted = 0;
  for (Scene* scene : {engine.activeScene(), &engine.survivingScene()}) {
    if (!scene) continue;
    for (const auto& o : scene->objects()) {
      if (o->destroyed()) continue;
      auto* player = o->GetComponent<ui::AnimationPlayer>();
      if (!player) continue;
      // Checked before playing, so players without this clip are left undisturbed and uncounted.
      const bool has = std::any_of(player->clips.begin(), player->clips.end(),
                                   [&](const ui::AnimationPlayer::Clip& c) { return c.name == clipName; });
      if (!has) continue;
      player->Play(clipName);
      ++restarted;
    }
  }
  return restarted;
}

int KillTweensOf(Engine& engine, const Component& target, bool complete) {
  return TweenSystem::Of(engine).KillTarget(target.id(), complete);
}

size_t ActiveTweenCount(Engine& engine) { return TweenSystem::Of(engine).Count(); }

}  // namespace mud::tween
