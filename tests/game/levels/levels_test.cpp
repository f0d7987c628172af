// The ten level files and the ground they make: every file loads and passes its checks, broken files are
// refused with the file and the field named, the ground is the same for the same seed, the carved track
// is drivable, and the levels get harder in order.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "engine/render/meshgen.h"
#include "game/levels/level_checks.h"
#include "game/levels/level_layout.h"
#include "game/levels/level_loader.h"

namespace game::levels {
namespace {

using nlohmann::json;

// These tests load the real level files and compare the parsed data and generated ground with
// fixed limits. Tests of the levels as shipped go through Level, which loads and builds a level on
// first request and shares the result with later tests, so they only read it. Tests of broken
// input take the text of level 1, make one edit in memory, hand it to the loader under the name
// level01.json and search the returned errors. Many limits and edits depend on what the level
// files hold, so a change to a level can call for a change here.
const std::string kAssets = MUDLARK_ASSETS_DIR;

// A path that cannot be opened gives an empty string, not an error. The callers notice it later:
// json::parse throws on empty text, and the raw-text test fails when it looks for its fragment.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Levels are loaded once per test binary: their ground takes a moment to make.
struct Loaded {
  LevelData level;
  LevelLayout layout;
};
// The returned reference stays valid while further levels are added, because a std::map does not
// move its elements. If loading fails, the failure is recorded in the test that asked first and a
// default Loaded is cached. Later callers get that empty level without another load or another
// message.
const Loaded& Level(int n) {
  static std::map<int, Loaded> cache;
  auto it = cache.find(n);
  if (it == cache.end()) {
    LevelLoadResult r = LoadLevelFile(LevelFilePath(kAssets, n));
    EXPECT_TRUE(r.ok()) << r.ErrorText();
    Loaded l;
    if (r.ok()) {
      l.level = *r.level;
      l.layout = BuildLayout(l.level);
    }
    it = cache.emplace(n, std::move(l)).first;
  }
  return it->second;
}

// ---- every shipped level --------------------------------------------------------------------------------

class EveryLevel : public testing::TestWithParam<int> {};

TEST_P(EveryLevel, LoadsAndPassesEveryCheck) {
  const Loaded& l = Level(GetParam());
  // The number inside the file and the stored file name must both agree with the number used to
  // find the file, which catches a level saved under the wrong number.
  EXPECT_EQ(l.level.number, GetParam());
  EXPECT_EQ(l.level.fileName, LevelFileName(GetParam()));
  const auto layoutErrors = CheckLayout(l.level, l.layout);
  // The message after << is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(layoutErrors.empty()) << layoutErrors.front();
  EXPECT_TRUE(CheckCars(l.level, 6).empty());
  EXPECT_FALSE(l.level.theme.props.empty());
  EXPECT_FALSE(l.layout.props.empty()) << "props are scattered";
  EXPECT_GE(l.level.opponents.size(), 3u);
  EXPECT_LE(l.level.opponents.size(), 5u);
}

// The track as a car meets it: the height grid itself, sampled along the centre line and across the strip.
TEST_P(EveryLevel, CarvedTrackIsSmoothAndLevelAcross) {
  const Loaded& l = Level(GetParam());
  const TrackShape& track = l.level.terrain.track;
  const Route& route = l.layout.route;
  // Tells whether distance d falls on a feature of this kind, with 6 m added at each end. A
  // feature at 300 m with a radius of 10 m covers distances strictly between 284 and 316. Features
  // that are not on the route are ignored.
  auto spanOf = [&](FeatureKind kind, float d) {
    for (const Feature& f : l.level.terrain.features)
      if (f.kind == kind && f.onRoute && std::abs(d - f.atM) < f.radiusM + 6.0f) return true;
    return false;
  };
  float worstGrade = 0, worstAcross = 0, worstChange = 0, previousGrade = 0;
  bool hasPrevious = false;
  // The strict bound keeps the far end of the last step short of the route's end, so both samples
  // lie on the route.
  for (float d = 0; d + Route::kStepM < route.LengthM(); d += Route::kStepM) {
    if (spanOf(FeatureKind::Bridge, d) || spanOf(FeatureKind::Bridge, d + Route::kStepM)) {
      // Without this reset, the first grade after the bridge would be compared with the last one
      // before it, and the gap would count as one sharp crest or dip.
      hasPrevious = false;  // the deck carries the car here, not the ground
      continue;
    }
    const glm::vec2 a = route.PointAt(d), b = route.PointAt(d + Route::kStepM);
    // Rise over run, so a climb of 0.12 m per metre gives 0.12, or 12 percent. The y of a route
    // point is the world's z.
    const float grade = (l.layout.terrain.HeightAt(b.x, b.y) - l.layout.terrain.HeightAt(a.x, a.y)) / Route::kStepM;
    worstGrade = std::max(worstGrade, std::abs(grade));
    // Fords and mud dip on purpose; everywhere else the change of grade is the crest or dip a car feels.
    const bool dip = spanOf(FeatureKind::Ford, d) || spanOf(FeatureKind::Mud, d) || spanOf(FeatureKind::Mud, d + Route::kStepM);
    // Dips are left out of the change of grade only; their slope still counts towards worstGrade
    // above. previousGrade is also updated inside a dip, so the first step after it is compared
    // with the dip's last grade.
    if (hasPrevious && !dip) worstChange = std::max(worstChange, std::abs(grade - previousGrade));
    previousGrade = grade;
    hasPrevious = true;
    // Samples half a metre inside each edge: a strip 8 m wide is measured 3.5 m to either side of
    // the centre line, which keeps the shoulder out of the result.
    const glm::vec2 side = RightOf(route.ForwardAt(d)) * (track.widthM * 0.5f - 0.5f);
    const float across = std::abs(l.layout.terrain.HeightAt(a.x + side.x, a.y + side.y) -
                                  l.layout.terrain.HeightAt(a.x - side.x, a.y - side.y));
    worstAcross = std::max(worstAcross, across);
  }
  // The allowance is 8 percentage points on top of the level's own limit, so a level with a limit
  // of 12 passes up to a grade of 0.20.
  EXPECT_LE(worstGrade * 100.0f, track.maxGradePercent + 8.0f) << "steepest climb along the track";
  // This is the change between neighbouring steps, and the radius is roughly kStepM divided by it.
  // If kStepM changes, 0.03 stands for a different radius.
  EXPECT_LE(worstChange, 0.03f) << "crests and dips are long curves (radius 65 m or more): a fast car stays down";
  EXPECT_LE(worstAcross, 0.5f) << "the strip is level across (mud dips excepted)";
}

// Carries the last distance forward, so start, checkpoints and finish must strictly increase. Two
// checkpoints at the same distance fail, and a level without checkpoints still needs its finish
// beyond its start.
TEST_P(EveryLevel, TrackObjectsSitOnTheRouteInDrivingOrder) {
  const LevelData& level = Level(GetParam()).level;
  float previous = level.start.atM;
  for (const Checkpoint& cp : level.checkpoints) {
    EXPECT_GT(cp.place.atM, previous);
    previous = cp.place.atM;
  }
  EXPECT_GT(level.finish.atM, previous);
  EXPECT_FALSE(level.wrongWayMarkers.empty());
  for (const TrackPlace& m : level.wrongWayMarkers) {
    EXPECT_GT(m.atM, level.start.atM);
    EXPECT_LT(m.atM, level.finish.atM);
  }
}

// CIE L*a*b* of an sRGB colour (0..1 per channel), so a difference reads as the eye sees it.
glm::vec3 Lab(glm::vec3 srgb) {
  auto linear = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
  const glm::vec3 l(linear(srgb.r), linear(srgb.g), linear(srgb.b));
  const float x = (0.4124f * l.r + 0.3576f * l.g + 0.1805f * l.b) / 0.95047f;
  const float y = 0.2126f * l.r + 0.7152f * l.g + 0.0722f * l.b;
  const float z = (0.0193f * l.r + 0.1192f * l.g + 0.9505f * l.b) / 1.08883f;
  auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
  return {116.0f * f(y) - 16.0f, 500.0f * (f(x) - f(y)), 200.0f * (f(y) - f(z))};
}

// The road must read against the ground on either side of it: along the whole route, a few metres past
// each edge, the ground's own colour (grass, its patches, a beach, a bank) stands apart from the road's.
// A difference of 15 in L*a*b* is plainly two colours; a bank the road is cut into may match it, so the
// rule holds for nine places in ten.
TEST_P(EveryLevel, TheRoadStandsOutFromTheGroundBesideIt) {
  const Loaded& l = Level(GetParam());
  const Theme& theme = l.level.theme;
  mud::TerrainPalette palette;
  palette.grass = theme.palette.grass;
  palette.grassAlt = theme.palette.grassAlt;
  palette.dirt = theme.palette.dirt;
  palette.rock = theme.palette.rock;
  palette.snow = theme.palette.snow;
  palette.sand = theme.palette.sand;
  palette.sandBelowM = theme.palette.sandBelowM;
  palette.snowAboveM = theme.palette.snowAboveM;
  palette.dirtSlopeDegrees = theme.palette.dirtSlopeDegrees;
  palette.rockSlopeDegrees = theme.palette.rockSlopeDegrees;
  const glm::vec3 road = Lab(theme.trackColor);
  const Route& route = l.layout.route;
  const float beside = l.level.terrain.track.widthM * 0.5f + 4.0f;
  int places = 0, apart = 0;
  float worst = 1e9f;
  for (float d = 0.0f; d < route.LengthM(); d += 10.0f) {
    for (float side : {-1.0f, 1.0f}) {
      const glm::vec2 p = route.PointAt(d) + RightOf(route.ForwardAt(d)) * (side * beside);
      const float h = l.layout.terrain.HeightAt(p.x, p.y), slope = l.layout.terrain.SlopeDegreesAt(p.x, p.y);
      // Both ends of the ground's own variation: grass and its lighter patches.
      for (float variation : {0.0f, 1.0f}) {
        const float difference = glm::length(Lab(mud::TerrainColor(h, slope, variation, palette)) - road);
        ++places;
        apart += difference >= 15.0f ? 1 : 0;
        worst = std::min(worst, difference);
      }
    }
  }
  ASSERT_GT(places, 50);
  EXPECT_GE(apart * 10, places * 9) << theme.name << ": the road matches the ground beside it in " << places - apart
                                    << " of " << places << " places (closest difference " << worst << ")";
}

// The end of testing::Range is excluded, hence the + 1 to include the last level.
INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, testing::Range(1, kLevelCount + 1),
                         [](const testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

TEST(Levels, EachHasItsOwnLook) {
  std::set<std::string> themes, skies;
  for (int n = 1; n <= kLevelCount; ++n) {
    const Theme& t = Level(n).level.theme;
    themes.insert(t.name);
    // The key joins one channel from each of three colours. Levels that differ only in the other
    // channels count as the same look and fail the size check below.
    skies.insert(std::to_string(t.skyTop.r) + std::to_string(t.skyHorizon.g) + std::to_string(t.palette.grass.b));
  }
  EXPECT_EQ(themes.size(), static_cast<size_t>(kLevelCount));
  EXPECT_EQ(skies.size(), static_cast<size_t>(kLevelCount));
}

TEST(Levels, DifficultyGrowsWithTheLevelNumber) {
  LevelFigures previous;
  size_t previousOpponents = 0;
  for (int n = 1; n <= kLevelCount; ++n) {
    const Loaded& l = Level(n);
    const LevelFigures f = FiguresOf(l.level, l.layout.route, &l.layout);
    SCOPED_TRACE(l.level.fileName);
    // previous holds only default values at level 1, so comparisons begin with level 2. Only skill
    // must rise strictly; the other figures may stay level from one race to the next.
    if (n > 1) {
      EXPECT_GE(f.raceLengthM, previous.raceLengthM) << "races get longer";
      EXPECT_GT(f.meanSkill, previous.meanSkill) << "opponents get better";
      EXPECT_LE(f.allowanceSecondsPerKm, previous.allowanceSecondsPerKm) << "time gets tighter";
      EXPECT_GE(l.level.opponents.size(), previousOpponents);
    }
    previous = f;
    previousOpponents = l.level.opponents.size();
  }
  // Turning is compared only between levels 1 and 10, so the levels between may twist more or less
  // than their neighbours.
  EXPECT_GT(FiguresOf(Level(10).level, Level(10).layout.route, &Level(10).layout).turningDeg,
            1.5f * FiguresOf(Level(1).level, Level(1).layout.route, &Level(1).layout).turningDeg)
      << "the last level twists far more than the first";
}

// ---- the ground is made from the seed alone ------------------------------------------------------------------

TEST(Terrain, SameSeedSameGroundOtherSeedOtherGround) {
  const LevelData& level = Level(3).level;
  const uint64_t first = BuildLayout(level).terrain.Hash();
  EXPECT_EQ(first, BuildLayout(level).terrain.Hash());
  // The cached layout comes from a separate, earlier build, so this also shows that the ground
  // does not depend on when it was made.
  EXPECT_EQ(first, Level(3).layout.terrain.Hash());
  // Works on a copy, because the cached level is shared with the other tests.
  LevelData reseeded = level;
  reseeded.terrain.seed += 1;
  EXPECT_NE(first, BuildLayout(reseeded).terrain.Hash());
}

TEST(Terrain, PropsKeepOffTheTrackAndOutOfTheWater) {
  const Loaded& l = Level(5);  // the lakes and fords level
  const TrackShape& track = l.level.terrain.track;
  for (const PropInstance& p : l.layout.props) {
    // The distance is measured from the centre line: a track 8 m wide with a 2 m shoulder keeps
    // props at least 6 m away.
    EXPECT_GE(l.layout.terrain.TrackDistanceAt(p.positionM.x, p.positionM.z), track.widthM * 0.5f + track.shoulderM);
    for (const WaterBody& w : l.layout.water)
      if (w.kind == WaterKind::Lake) {
        // Measured flat, ignoring height. A prop within the lake's circle still passes if it
        // stands at or above the water level, as on a bank or an island.
        const bool inLake = glm::length(glm::vec2(p.positionM.x, p.positionM.z) - w.centerM) < w.radiusM;
        EXPECT_FALSE(inLake && p.positionM.y < w.levelM) << "a prop under a lake's water";
      }
  }
}

// ---- broken files are refused, naming the file and the field -------------------------------------------

struct BrokenCase {
  // Becomes part of the test's name, so it must be unique and use only letters, digits and
  // underscores.
  const char* name;
  std::function<void(json&)> breakIt;
  const char* expected;  // a piece of the message after "level01.json: "
};

// Parses the file and, if that passes, makes its ground and checks that too (as the scene builder does).
std::vector<std::string> Validate(const std::string& text) {
  LevelLoadResult r = ParseLevel(text, "level01.json");
  // Returning here matters because the level is dereferenced next. It also means that ground
  // errors are reported only for a file that parses.
  if (!r.ok()) return r.errors;
  const LevelLayout layout = BuildLayout(*r.level);
  return CheckLayout(*r.level, layout);
}

class BrokenLevel : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenLevel, IsRefusedWithFileAndField) {
  // The file is parsed afresh for each case, so one case's edit cannot reach the next.
  json j = json::parse(ReadText(LevelFilePath(kAssets, 1)));
  GetParam().breakIt(j);
  const std::vector<std::string> errors = Validate(j.dump());
  ASSERT_FALSE(errors.empty()) << "a broken level was accepted";
  std::string all;
  for (const auto& e : errors) all += e + "\n";
  // Other errors may stand beside the expected one, in any order, but the expected text must
  // follow the file name directly. NumberMismatch, for example, needs "level01.json: number: 3
  // does not match".
  EXPECT_NE(all.find(std::string("level01.json: ") + GetParam().expected), std::string::npos) << all;
}

// Rows rely on the contents of level 1. LakeOnTheTrack appends a feature and expects index 5, so
// the file must hold exactly five features. Typo adds a copy and keeps the real timing block,
// leaving the unknown name as the only fault. NotJson dumps a quoted string, which is valid JSON
// but no object.
const BrokenCase kBroken[] = {
    {"MissingTime", [](json& j) { j["timing"].erase("levelTime"); }, "timing.levelTime: missing"},
    {"Typo", [](json& j) { j["timming"] = j["timing"]; }, "timming: unknown field"},
    {"BadColour", [](json& j) { j["theme"]["skyTop"] = "#12345"; }, "theme.skyTop: must be a colour"},
    {"UnknownProp", [](json& j) { j["theme"]["props"][0]["kind"] = "lamppost"; }, "theme.props[0].kind"},
    {"CellsNotPowerOfTwo", [](json& j) { j["terrain"]["cells"] = 500; }, "terrain.cells: must be a power of two"},
    {"NumberMismatch", [](json& j) { j["number"] = 3; }, "number: 3 does not match"},
    {"CheckpointsOutOfOrder", [](json& j) { j["checkpoints"][1]["atM"] = 200; }, "checkpoints[1].atM"},
    {"CheckpointOffTheRoute",
     [](json& j) {
       // The distance is removed so that the position alone places the checkpoint.
       j["checkpoints"][0].erase("atM");
       j["checkpoints"][0]["position"] = {200, 300};
     },
     "checkpoints[0].position"},
    {"CheckpointFacesBackwards", [](json& j) { j["checkpoints"][0]["headingDeg"] = 180; }, "checkpoints[0].headingDeg"},
    {"NegativeTimeBonus", [](json& j) { j["checkpoints"][2]["timeToAdd"] = -5; }, "checkpoints[2].timeToAdd"},
    {"NoRoomForTheGrid", [](json& j) { j["start"]["atM"] = 5; }, "start.atM: the starting grid needs"},
    {"FinishBeyondTheRoute", [](json& j) { j["finish"]["atM"] = 99999; }, "finish.atM"},
    {"StartOffTheRoute",
     [](json& j) {
       j["start"].erase("atM");
       j["start"]["position"] = {300, 400};
     },
     "start.position"},
    {"RouteLeavesTheWorld", [](json& j) { j["route"]["points"][0] = {-100, 700}; }, "route.points"},
    {"TooFewOpponents", [](json& j) { j["opponents"] = json::array({j["opponents"][0]}); }, "opponents: 1 opponents"},
    {"OpponentWithoutLine", [](json& j) { j["opponents"][0]["line"] = 7; }, "opponents[0].line"},
    {"NoRacingLine", [](json& j) { j["racingLines"] = json::array(); }, "racingLines"},
    {"RampOffTheTrack",
     [](json& j) { j["ramps"] = json::array({{{"atM", 450}, {"offsetM", 6}, {"widthM", 6}}}); },
     "ramps[0].offsetM"},
    {"LakeOnTheTrack",
     [](json& j) { j["terrain"]["features"].push_back({{"type", "lake"}, {"center", {-60, 240}}, {"radiusM", 40}, {"depthM", 3}}); },
     "terrain.features[5] (lake).center"},
    {"FailureZoneOverTheTrack",
     [](json& j) {
       // Relies on level 1's track passing near x -100, z 300; moving the route there means moving
       // this zone.
       j["failureZones"] = json::array({{{"kind", "cliff"}, {"center", {-100, 1, 300}}, {"size", {20, 6, 20}}}});
     },
     "failureZones[0]: covers the track"},
    {"NotJson", [](json& j) { j = "not an object"; }, "(file): must hold one JSON object"},
};

INSTANTIATE_TEST_SUITE_P(Table, BrokenLevel, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<BrokenCase>& i) { return std::string(i.param.name); });

// Edits only the raw text can make (a number no double holds), and values that used to freeze or exhaust
// the loader; each is refused at once, naming the field.
TEST(BrokenLevelFile, OutOfRangeNumbersAreRefusedBeforeAnythingIsBuilt) {
  struct TextCase {
    const char* name;
    // Must match the file's text exactly, spaces included, so reformatting level 1 can break these
    // cases.
    const char* from;
    const char* to;
    const char* expected;
  };
  // In the last case, "Clover Meadows" is 14 characters, so three of them with two spaces make 44,
  // over the limit of 32.
  const TextCase cases[] = {
      {"TimeTooLargeForADouble", "\"levelTime\": 35", "\"levelTime\": 1e999",
       "level01.json: timing.levelTime: the number 1e999 is too large"},
      {"RoutePointAMillionMetresOut", "[[-100, 430]", "[[1e6, 430]",
       "level01.json: route.points[0]: [1e+06, 430] is outside the terrain (+-512 m)"},
      {"RoutePointAHundredMillionMetresOut", "[[-100, 430]", "[[1e8, 430]", "level01.json: route.points[0]"},
      {"RoutePointNotANumber", "[[-100, 430]", "[[-100, \"north\"]", "level01.json: route.points[0]: must be [x, z]"},
      {"LongLevelName", "\"name\": \"Clover Meadows\"", "\"name\": \"Clover Meadows Clover Meadows Clover Meadows\"",
       "level01.json: name: longer than 32 characters"},
  };
  const std::string original = ReadText(LevelFilePath(kAssets, 1));
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = original;
    // Checked first because replace throws when given npos as its position. Only the first
    // occurrence is replaced.
    ASSERT_NE(text.find(c.from), std::string::npos);
    text.replace(text.find(c.from), std::string(c.from).size(), c.to);
    const LevelLoadResult r = ParseLevel(text, "level01.json");
    // An assertion here ends the whole test, so the remaining cases do not run; the trace names
    // the case that stopped it.
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.ErrorText().find(c.expected), std::string::npos) << r.ErrorText();
  }
}

TEST(BrokenLevelFile, UnreadableFileNamesItself) {
  const LevelLoadResult r = LoadLevelFile("/nonexistent/levels/level04.json");
  ASSERT_FALSE(r.ok());
  // "(file)" stands where a field name would, since no field can be blamed when nothing was read.
  EXPECT_NE(r.errors.front().find("level04.json: (file)"), std::string::npos);
}

}  // namespace
}  // namespace game::levels
