/*
 * Runs tweens against a real engine, one fixed frame at a time, and reads the results back from
 * the widgets they drive. The fixture builds a small scene and keeps pointers to its slider and
 * text; a test then starts a tween and calls engine.Frame to move it on. Since the frame length is
 * constant, a duration turns into a count of frames, so a test can look one frame before the end
 * and again at the end. Handles and ActiveTweenCount show whether a tween is still held after it
 * finishes, is killed or loses its target. The ease curves are checked on their own, without an
 * engine.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "engine/core/engine.h"
#include "packages/tween/tween.h"

namespace mud::tween::test {
namespace {

// Durations in these tests are picked to be whole numbers of frames: 0.5 s is 30 frames, 0.25 s is
// 15. A duration that falls between two frames would break the checks made one frame early.
constexpr double kFrame = 1.0 / 60.0;

// A real scene with a bar, a text and an animated object, as a results panel has.
class TweenTest : public ::testing::Test {
protected:
  // The scene has to be loaded before the lookups, or Find has nothing to return. The pointers
  // belong to the scene, so a test that destroys the object or changes scene must not use them
  // afterwards.
  void SetUp() override {
    engine.AddScene("Results", [](Engine&, Scene& s) -> BuildSteps {
      Object* panel = s.CreateObject("Panel");
      auto* bar = s.CreateObject("speedBar", panel)->AddComponent<ui::Slider>();
      bar->minValue = 0;
      bar->maxValue = 112;
      s.CreateObject("earningText", panel)->AddComponent<ui::Text>()->text = "0";
      auto* anim = s.CreateObject("timeRemainingText", panel)->AddComponent<ui::AnimationPlayer>();
      anim->clips.push_back({"Blink", 0.5f, ui::AnimationPlayer::Effect::Pulse});
      anim->clips.push_back({"Pop", 0.3f, ui::AnimationPlayer::Effect::PopIn});
      anim->defaultClip = "Blink";
      co_return;
    });
    engine.AddScene("Elsewhere", [](Engine&, Scene&) -> BuildSteps { co_return; });
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with null widget
    // pointers.
    ASSERT_TRUE(engine.LoadSceneImmediately("Results"));
    engine.Frame(kFrame);
    bar = engine.Find("speedBar")->GetComponent<ui::Slider>();
    text = engine.Find("earningText")->GetComponent<ui::Text>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kFrame);
  }
  Engine engine;
  ui::Slider* bar = nullptr;
  ui::Text* text = nullptr;
};

// One row of the slider test. The two values must differ and the duration must be a whole number
// of frames; an onComplete given here is replaced by the test's own.
struct SliderCase {
  const char* name;
  float from, to, seconds;
  Options options;
};

// gtest finds this by argument-dependent lookup. Without it, a failing case would be printed as
// the raw bytes of the struct.
void PrintTo(const SliderCase& c, std::ostream* os) { *os << c.name; }

class SliderTweens : public TweenTest, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SliderTweens, ReachesTheTargetExactlyAtTheDuration) {
  const SliderCase& c = GetParam();
  bar->SetValue(c.from);
  bool completed = false;
  Options options = c.options;
  options.onComplete = [&completed] { completed = true; };
  TweenValue(*bar, c.to, c.seconds, options);
  // Rounded rather than truncated, because 1/60 is not exact in binary and a quotient just under
  // 45 for 0.75 s would otherwise lose a frame.
  const int frames = static_cast<int>(std::lround(c.seconds / kFrame));
  float last = bar->value();
  // Stops one frame short of the end: for 0.5 s it runs 29 of the 30 frames, leaving the last for
  // the checks after the loop.
  for (int i = 1; i < frames; ++i) {
    engine.Frame(kFrame);
    const float v = bar->value();
    if (c.options.snapping) {
      EXPECT_EQ(v, std::round(v)) << c.name << " frame " << i << " snaps to whole numbers";
    }
    EXPECT_TRUE(c.to > c.from ? v >= last : v <= last) << c.name << " moves one way";
    last = v;
  }
  // Snapped and eased out, the last frames may already round to the target; completion still waits.
  if (!c.options.snapping) {
    EXPECT_NE(bar->value(), c.to) << c.name << ": not there one frame early";
  }
  EXPECT_FALSE(completed) << c.name << ": not complete one frame early";
  engine.Frame(kFrame);
  EXPECT_FLOAT_EQ(bar->value(), c.to) << c.name;
  EXPECT_TRUE(completed);
  // Extra frames past the end show that nothing writes to the bar again and that the finished
  // tween has left the engine's count.
  Frames(10);
  EXPECT_FLOAT_EQ(bar->value(), c.to) << "stays";
  EXPECT_EQ(ActiveTweenCount(engine), 0u);
}

INSTANTIATE_TEST_SUITE_P(Bars, SliderTweens,
                         ::testing::Values(SliderCase{"loading bar to its maximum", 0, 112, 2.0f, {.snapping = true}},
                                           SliderCase{"car stat down", 90, 35, 0.5f, {.snapping = true}},
                                           SliderCase{"linear fraction", 10, 60, 1.0f, {.ease = Ease::Linear}},
                                           SliderCase{"default ease", 0, 100, 0.75f, {}}),
                         [](const auto& info) {
                           // gtest accepts only letters, digits and underscores in a test name, so
                           // "car stat down" becomes "car_stat_down". Two names differing only in
                           // punctuation would collide.
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// After 30 of 60 frames the value is 10 + (60 - 10) × 0.5 = 35. The tolerance absorbs rounding
// from adding up frame times.
TEST_F(TweenTest, LinearTweenIsHalfwayAtHalfTime) {
  bar->SetValue(10);
  TweenValue(*bar, 60, 1.0f, {.ease = Ease::Linear});
  Frames(30);
  EXPECT_NEAR(bar->value(), 35, 0.01f);
}

// No frame is run here, so the final value must be written inside the call itself, and the
// returned handle is already dead.
TEST_F(TweenTest, ZeroDurationSetsAtOnce) {
  TweenHandle h = TweenValue(*bar, 77, 0, {.snapping = true});
  EXPECT_FLOAT_EQ(bar->value(), 77);
  EXPECT_FALSE(h.IsActive());
  TypeText(*text, " 500", 0);
  EXPECT_EQ(text->text, " 500");
}

// A tween that had picked up the stale 100 would still read about 100 after one frame, far above
// the limit of 20.
TEST_F(TweenTest, StartsFromTheValueAtTheStartNotTheBarsOldValue) {
  // The garage pattern: reset the bar to 0, then tween it up, in the same frame.
  bar->SetValue(100);
  bar->SetValue(0);
  TweenValue(*bar, 112, 1.0f, {.snapping = true});
  engine.Frame(kFrame);
  EXPECT_LT(bar->value(), 20);
}

TEST_F(TweenTest, TypedTextGrowsFromTheStartAndIsExactAtTheEnd) {
  text->text = "";
  const std::string target = " 1:05";
  TypeText(*text, target, 2.0f);
  size_t lastLength = 0;
  bool sawPartial = false;
  for (int i = 1; i < 120; ++i) {
    engine.Frame(kFrame);
    // Compares the shown text with as many leading characters of the target. Text longer than the
    // target fails too, since compare cuts its range at the target's end.
    ASSERT_EQ(target.compare(0, text->text.size(), text->text), 0) << "always a prefix: '" << text->text << "'";
    EXPECT_GE(text->text.size(), lastLength);
    lastLength = text->text.size();
    // Without this flag, text that stayed empty until the last frame would pass the prefix and
    // length checks.
    sawPartial |= !text->text.empty() && text->text != target;
  }
  EXPECT_TRUE(sawPartial) << "characters appear progressively";
  engine.Frame(kFrame);
  EXPECT_EQ(text->text, target);
}

// The text starts as one character, so the first frame must already bring it to the target's four.
// The leading space is never scrambled; the other positions hold a digit, either rolled or final.
TEST_F(TweenTest, ScrambledTextShowsDigitsForCharactersNotYetReached) {
  text->text = "0";
  TypeText(*text, " 450", 2.5f, {.scramble = Scramble::Numerals});
  for (int i = 1; i < 150; ++i) {
    engine.Frame(kFrame);
    ASSERT_EQ(text->text.size(), 4u) << "the figure keeps its length while it rolls";
    EXPECT_EQ(text->text[0], ' ');
    for (size_t k = 1; k < 4; ++k) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text->text[k]))) << text->text;
  }
  engine.Frame(kFrame);
  EXPECT_EQ(text->text, " 450");
}

TEST_F(TweenTest, UnscaledTweensRunWhilePausedAndScaledOnesWait) {
  engine.time().SetTimeScale(0);
  Object* other = engine.Find("Panel");
  auto* second = engine.activeScene()->CreateObject("gripBar", other)->AddComponent<ui::Slider>();
  second->maxValue = 10;
  TweenValue(*bar, 100, 0.5f, {.snapping = true});
  TweenValue(*second, 10, 0.5f, {.snapping = true, .unscaledTime = true});
  TypeText(*text, "PAUSED", 0.25f, {.unscaledTime = true});
  // One second of real frames, longer than both unscaled tweens need. The 30 frames after the
  // scale returns to 1 equal the scaled tween's full 0.5 s, so it can't have used up any time
  // during the pause.
  Frames(60);
  EXPECT_FLOAT_EQ(bar->value(), 0) << "scaled time stands still at time scale 0";
  EXPECT_FLOAT_EQ(second->value(), 10);
  EXPECT_EQ(text->text, "PAUSED");
  engine.time().SetTimeScale(1);
  Frames(30);
  EXPECT_FLOAT_EQ(bar->value(), 100) << "and resumes with the game";
}

// Each frame counts for half: 30 frames add 0.25 s, and the full 0.5 s is reached at frame 60.
TEST_F(TweenTest, HalfTimeScaleTakesTwiceAsLong) {
  engine.time().SetTimeScale(0.5f);
  TweenValue(*bar, 100, 0.5f);
  Frames(30);
  EXPECT_LT(bar->value(), 100);
  Frames(30);
  EXPECT_FLOAT_EQ(bar->value(), 100);
}

// Delay and duration add up: frame 59 is still inside the 60-frame delay, and 59 + 31 = 90 frames
// is 1.0 s + 0.5 s.
TEST_F(TweenTest, DelayHoldsTheStart) {
  TweenValue(*bar, 50, 0.5f, {.delaySeconds = 1.0f});
  Frames(59);
  EXPECT_FLOAT_EQ(bar->value(), 0);
  Frames(31);
  EXPECT_FLOAT_EQ(bar->value(), 50);
}

TEST_F(TweenTest, TweenOnADestroyedTargetIsDroppedSafely) {
  bool completed = false;
  TweenHandle h = TweenValue(*bar, 100, 1.0f, {.onComplete = [&completed] { completed = true; }});
  TypeText(*text, "gone", 5.0f);
  Frames(10);
  engine.Destroy(engine.Find("speedBar"));
  Frames(1);
  EXPECT_FALSE(h.IsActive());
  // By now 91 frames have passed, beyond the 60 the slider tween needed, so a late completion
  // would have shown. The text tween needs 300 and is still running.
  Frames(80);
  EXPECT_FALSE(completed) << "no completion for a target that is gone";
  EXPECT_EQ(ActiveTweenCount(engine), 1u) << "the text tween lives on";
  // A scene change takes the rest with it.
  engine.LoadScene("Elsewhere");
  Frames(2);
  EXPECT_EQ(ActiveTweenCount(engine), 0u);
}

TEST_F(TweenTest, StartedInsideAFrameCountsFromTheNextOne) {
  // A component that starts a tween from its per-frame step, as the garage's stat bars do.
  struct Starter : Component {
    ui::Slider* target = nullptr;
    bool started = false;
    void Update() override {
      // Update runs on every frame, so without this guard a new tween would start each time.
      if (started) return;
      started = true;
      TweenValue(*target, 100, 0.5f, {.ease = Ease::Linear});
    }
  };
  auto* starter = engine.Find("Panel")->AddComponent<Starter>();
  // Must be set before the next frame, because Update dereferences it.
  starter->target = bar;
  engine.Frame(kFrame);  // Start, then Update starts the tween
  ASSERT_TRUE(starter->started);
  // Had the starting frame counted, the linear tween would already show 100 / 30, about 3.3.
  EXPECT_FLOAT_EQ(bar->value(), 0);
  Frames(29);
  EXPECT_LT(bar->value(), 100);
  Frames(1);
  EXPECT_FLOAT_EQ(bar->value(), 100);
}

TEST_F(TweenTest, KillStopsAndKillWithCompleteJumpsToTheEnd) {
  int completions = 0;
  TweenHandle a = TweenValue(*bar, 100, 1.0f, {.onComplete = [&completions] { ++completions; }});
  Frames(10);
  const float midway = bar->value();
  a.Kill();
  Frames(70);
  EXPECT_FLOAT_EQ(bar->value(), midway);
  EXPECT_EQ(completions, 0);

  TweenHandle b = TweenValue(*bar, 112, 1.0f, {.onComplete = [&completions] { ++completions; }});
  Frames(5);
  // Completion happens within the call: the end value and the callback are checked with no frame
  // in between.
  b.Kill(true);
  EXPECT_FLOAT_EQ(bar->value(), 112);
  EXPECT_EQ(completions, 1);
  b.Kill(true);
  EXPECT_EQ(completions, 1) << "a dead handle is inert";

  TypeText(*text, "abc", 1.0f);
  TweenValue(*bar, 0, 1.0f);
  // Returns how many it ended. The bar's two earlier tweens are already dead, so only the newest
  // counts, and the text's tween is left alone.
  EXPECT_EQ(KillTweensOf(engine, *bar), 1);
  EXPECT_EQ(ActiveTweenCount(engine), 1u);
}

TEST_F(TweenTest, TweenFloatDrivesAnySetterForItsOwner) {
  std::vector<float> seen;
  // The bar serves only as the owner here; the values go to the lambda. 20 frames run past the 15
  // that 0.25 s needs, so the last value seen is the end value.
  TweenFloat(*bar, 1, 0, 0.25f, [&seen](float v) { seen.push_back(v); }, {.ease = Ease::Linear});
  Frames(20);
  ASSERT_FALSE(seen.empty());
  EXPECT_FLOAT_EQ(seen.back(), 0);
  // Ascending when read backwards means the values never rose on the way from 1 to 0.
  EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend()));
}

TEST_F(TweenTest, RestartPlaysAConfiguredAnimationFromItsBeginning) {
  auto* anim = engine.Find("timeRemainingText")->GetComponent<ui::AnimationPlayer>();
  Frames(60);
  EXPECT_FALSE(anim->isPlaying()) << "the default clip played once on show";
  Restart(*anim);
  EXPECT_TRUE(anim->isPlaying());
  EXPECT_EQ(anim->currentClip()->name, "Blink");
  EXPECT_FLOAT_EQ(anim->clipTime(), 0);
  // Halfway through the 0.5 s Blink, so the next Restart has to replace a clip that is still
  // playing.
  Frames(15);
  Restart(*anim, "Pop");
  EXPECT_EQ(anim->currentClip()->name, "Pop");
  EXPECT_FLOAT_EQ(anim->clipTime(), 0);
  Frames(30);
  // The return value counts the players restarted by clip name; an unknown name gives 0 and leaves
  // the running clip alone.
  EXPECT_EQ(RestartById(engine, "Blink"), 1);
  EXPECT_EQ(RestartById(engine, "NoSuchClip"), 0);
  EXPECT_TRUE(anim->isPlaying());
  // Blink lasts 0.5 s and Pop 0.3 s, so the length proves which clip was restarted.
  EXPECT_FLOAT_EQ(anim->currentClipLength(), 0.5f);
}

// Both ends must hold even for a curve that leaves the 0 to 1 range in between, as OutBack does;
// otherwise a tween would miss its start or target.
TEST(Ease, CurvesStartAtZeroAndEndAtOne) {
  for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
                 Ease::InOutCubic, Ease::OutBack, Ease::OutBounce}) {
    EXPECT_NEAR(Evaluate(e, 0), 0, 1e-5f) << static_cast<int>(e);
    EXPECT_NEAR(Evaluate(e, 1), 1, 1e-5f) << static_cast<int>(e);
  }
  EXPECT_GT(Evaluate(Ease::OutQuad, 0.5f), 0.5f) << "the default eases out";
  EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f) << "back overshoots";
}

}  // namespace
}  // namespace mud::tween::test
