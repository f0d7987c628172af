// Vibration picks rumble when the pad can, else the camera shake, and records what it did.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/vibration.h"

namespace mud {
namespace {

struct Call {
  float strength, seconds;
};

// Records the calls made to each outlet. The lambdas set by Wire capture this, so the object must
// stay in place for as long as the Vibration may call them.
struct Outlets {
  std::vector<Call> rumbles, shakes;
  bool rumbleWorks = true;
  void Wire(Vibration& v, bool withRumble, bool withShake) {
    if (withRumble)
      v.SetRumble([this](float s, float t) {
        // Recorded before the result is returned, so a failed attempt counts as a call too.
        rumbles.push_back({s, t});
        return rumbleWorks;
      });
    if (withShake) v.SetCameraShake([this](float s, float t) { shakes.push_back({s, t}); });
  }
};

TEST(Vibration, ChoosesTheOutletThatCanServeTheRequest) {
  // rumble and shake say which outlets are wired, while rumbleWorks is what a wired rumble
  // returns. In the second row rumble is tried first and fails, then the shake serves the request,
  // hence one call to each.
  const struct {
    const char* name;
    bool rumble, rumbleWorks, shake;
    VibrationOutlet expect;
    size_t rumbleCalls, shakeCalls;
  } cases[] = {
      {"rumble when it works", true, true, true, VibrationOutlet::Rumble, 1, 0},
      {"shake when the pad cannot rumble", true, false, true, VibrationOutlet::CameraShake, 1, 1},
      {"shake when there is no rumble at all", false, false, true, VibrationOutlet::CameraShake, 0, 1},
      {"rumble alone", true, true, false, VibrationOutlet::Rumble, 1, 0},
      {"nothing wired", false, false, false, VibrationOutlet::None, 0, 0},
      {"failing rumble and no shake", true, false, false, VibrationOutlet::None, 1, 0},
  };
  for (const auto& c : cases) {
    Vibration v;
    Outlets o;
    o.rumbleWorks = c.rumbleWorks;
    o.Wire(v, c.rumble, c.shake);
    EXPECT_EQ(v.Vibrate(0.4f, 0.3f), c.expect) << c.name;
    EXPECT_EQ(o.rumbles.size(), c.rumbleCalls) << c.name;
    EXPECT_EQ(o.shakes.size(), c.shakeCalls) << c.name;
    EXPECT_EQ(v.Last().outlet, c.expect) << c.name;
    // The request is recorded and counted even when no outlet served it, as in the "nothing wired"
    // row.
    EXPECT_FLOAT_EQ(v.Last().strength, 0.4f) << c.name;
    EXPECT_FLOAT_EQ(v.Last().seconds, 0.3f) << c.name;
    EXPECT_EQ(v.Count(), 1) << c.name;
  }
}

TEST(Vibration, ClampsWhatReachesTheOutletsAndRefusesNonsense) {
  Vibration v;
  Outlets o;
  o.Wire(v, true, false);
  v.Vibrate();
  ASSERT_EQ(o.rumbles.size(), 1u);
  EXPECT_FLOAT_EQ(o.rumbles[0].strength, Vibration::kDefaultStrength);
  EXPECT_FLOAT_EQ(o.rumbles[0].seconds, Vibration::kDefaultSeconds);

  // Both values are cut to their upper limits: 5 becomes 1 and 60 becomes kMaxSeconds.
  v.Vibrate(5.0f, 60.0f);
  EXPECT_FLOAT_EQ(o.rumbles.back().strength, 1.0f);
  EXPECT_FLOAT_EQ(o.rumbles.back().seconds, Vibration::kMaxSeconds);
  // Negative values become zero, and the request still reaches the outlet, which makes this the
  // third rumble call.
  v.Vibrate(-1.0f, -1.0f);
  EXPECT_FLOAT_EQ(o.rumbles.back().strength, 0.0f);
  EXPECT_FLOAT_EQ(o.rumbles.back().seconds, 0.0f);

  Log::SetQuiet(true);
  // NaN is refused instead of clamped, so the outlet keeps its three calls.
  EXPECT_EQ(v.Vibrate(NAN, 0.2f), VibrationOutlet::None);
  Log::SetQuiet(false);
  EXPECT_EQ(o.rumbles.size(), 3u);
  EXPECT_EQ(v.Count(), 3) << "a refused request is not counted";
  // The zero comes from the request with -1, the last one accepted.
  EXPECT_FLOAT_EQ(v.Last().strength, 0.0f) << "and does not replace the last record";
}

}  // namespace
}  // namespace mud
