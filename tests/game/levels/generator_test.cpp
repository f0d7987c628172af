// The level generator: a seed gives the same bytes every time and on every machine (a golden fingerprint
// of one seed's file), every figure it writes stays inside the ranges the level format and docs/levels.md
// give, candidates are levels the strict reader takes, the theme asked for is the theme written, and both
// kinds of route (loops and point to point) come out of it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

#include "game/levels/custom_levels.h"
#include "game/levels/level_checks.h"
#include "game/levels/level_generator.h"
#include "game/levels/level_loader.h"

namespace game::levels {
namespace {

using nlohmann::json;

const std::vector<ThemeTemplate>& Themes() {
  static const std::vector<ThemeTemplate> themes = [] {
    std::string error;
    auto t = LoadThemeTemplates(MUDLARK_ASSETS_DIR, error);
    EXPECT_EQ(t.size(), 10u) << error;
    return t;
  }();
  return themes;
}

TEST(LevelGenerator, TheSameSeedGivesTheSameBytesAndAnotherSeedOthers) {
  std::set<std::string> files;
  for (uint64_t seed : {1ull, 2ull, 77ull, 20250308ull, 18446744073709551615ull}) {
    const GeneratedLevel a = GenerateLevel(Themes(), seed, -1, 0);
    const GeneratedLevel b = GenerateLevel(Themes(), seed, -1, 0);
    ASSERT_FALSE(a.json.empty()) << seed;
    EXPECT_EQ(a.json, b.json) << seed;
    files.insert(a.json);
    // Each further candidate is a different level of the same seed's theme and difficulty.
    const GeneratedLevel next = GenerateLevel(Themes(), seed, -1, 1);
    EXPECT_NE(next.json, a.json) << seed;
    EXPECT_EQ(next.theme, a.theme) << seed;
    EXPECT_EQ(next.tier, a.tier) << seed;
  }
  EXPECT_EQ(files.size(), 5u) << "no two seeds alike";
}

// The bytes of one seed, fingerprinted, from a theme of the test's own (a copy of a built-in level, so the
// built-in levels can be retuned without moving this). Every figure the generator writes comes from integer
// arithmetic, so this holds on any machine and compiler; it moves only when the generator changes on purpose
// (then check that its levels still pass: mudlark --new-level 1 --out DIR, for a few seeds).
TEST(LevelGenerator, OneSeedsFileIsTheSameOnEveryMachine) {
  const std::string path = std::string(MUDLARK_TEST_FIXTURES) + "/generator_theme.json";
  const LevelLoadResult fixture = LoadLevelFile(path);
  ASSERT_TRUE(fixture.ok()) << fixture.ErrorText();
  std::ifstream in(path);
  ThemeTemplate theme;
  theme.name = fixture.level->theme.name;
  theme.level = *fixture.level;
  theme.themeJson = json::parse(in).at("theme").dump();
  const GeneratedLevel g = GenerateLevel({theme}, 1, -1, 0);
  EXPECT_EQ(FingerprintBytes(g.json), 0x9cd8313e31338c68ull) << g.json;
}

// Everything a candidate holds, against the bounds the format and the generator document.
void ExpectWithinRanges(const json& level, const std::string& what) {
  using R = GeneratorRanges;
  SCOPED_TRACE(what);
  EXPECT_EQ(level.at("format"), kLevelFormat);
  const int tier = level.at("number");
  EXPECT_GE(tier, R::kMinTier);
  EXPECT_LE(tier, R::kMaxTier);
  EXPECT_LE(level.at("name").get<std::string>().size(), 32u);
  const json& terrain = level.at("terrain");
  const float half = terrain.at("cells").get<float>() * terrain.at("cellSizeM").get<float>() / 2;
  for (const json& p : level.at("route").at("points")) {
    EXPECT_LE(std::abs(p[0].get<float>()), half);
    EXPECT_LE(std::abs(p[1].get<float>()), half);
  }
  const size_t checkpoints = level.at("checkpoints").size();
  EXPECT_GE(checkpoints, static_cast<size_t>(R::kMinCheckpoints));
  EXPECT_LE(checkpoints, static_cast<size_t>(R::kMaxCheckpoints));
  for (const json& c : level.at("checkpoints")) {
    EXPECT_GE(c.at("timeToAdd").get<int>(), R::kMinTimeToAdd);
    EXPECT_LE(c.at("timeToAdd").get<int>(), R::kMaxTimeToAdd);
    EXPECT_GE(c.at("widthM").get<float>(), terrain.at("track").at("widthM").get<float>());
  }
  const size_t opponents = level.at("opponents").size();
  EXPECT_GE(opponents, static_cast<size_t>(R::kMinOpponents));
  EXPECT_LE(opponents, static_cast<size_t>(R::kMaxOpponents));
  for (const json& o : level.at("opponents")) {
    EXPECT_GE(o.at("skill").get<double>(), R::kMinSkillPercent / 100.0 - 1e-9);
    EXPECT_LE(o.at("skill").get<double>(), R::kMaxSkillPercent / 100.0 + 1e-9);
    EXPECT_LT(o.at("line").get<size_t>(), level.at("racingLines").size());
    EXPECT_LT(o.at("car").get<int>(), 6) << "a car of the garage";
  }
  const json& timing = level.at("timing");
  EXPECT_GE(timing.at("levelTime").get<int>(), 20);
  EXPECT_LE(timing.at("levelTime").get<int>(), 3600);
  for (const json& f : terrain.at("features")) {
    if (f.contains("atM")) EXPECT_GT(f.at("atM").get<int>(), level.at("start").at("atM").get<int>());
  }
}

// Forty seeds, three candidates each: every one within the ranges, nearly every one taken by the strict
// reader as it is (the rest are refused for their route's shape, which the validator loop skips), every
// theme chosen by some seed, and loops as well as point-to-point routes among them.
TEST(LevelGenerator, CandidatesStayWithinTheDocumentedRanges) {
  int read = 0, total = 0;
  std::set<std::string> themes;
  std::set<bool> shapes;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    for (int candidate = 0; candidate < 3; ++candidate) {
      const GeneratedLevel g = GenerateLevel(Themes(), seed, -1, candidate);
      const std::string what = "seed " + std::to_string(seed) + " candidate " + std::to_string(candidate);
      ASSERT_FALSE(g.json.empty()) << what;
      ExpectWithinRanges(json::parse(g.json), what);
      const LevelLoadResult loaded = ParseLevel(g.json, SlugOf(g.name) + ".json");
      ++total;
      read += loaded.ok() ? 1 : 0;
      for (const std::string& e : loaded.errors) EXPECT_NE(e.find("route.points"), std::string::npos) << what << ": " << e;
      if (loaded.ok()) {
        EXPECT_EQ(loaded.level->theme.name, g.theme);
        EXPECT_EQ(static_cast<int>(loaded.level->checkpoints.size()), g.checkpoints);
        EXPECT_EQ(static_cast<int>(loaded.level->opponents.size()), g.opponents);
      }
      themes.insert(g.theme);
      shapes.insert(g.loop);
    }
  }
  EXPECT_GE(read * 10, total * 9) << read << " of " << total << " candidates read as they are";
  EXPECT_EQ(themes.size(), 10u);
  EXPECT_EQ(shapes.size(), 2u) << "loops and point-to-point routes";
}

TEST(LevelGenerator, TheThemeAskedForIsTheThemeWritten) {
  for (size_t t = 0; t < Themes().size(); ++t) {
    const GeneratedLevel g = GenerateLevel(Themes(), 5, static_cast<int>(t), 0);
    EXPECT_EQ(g.theme, Themes()[t].name);
    const json written = json::parse(g.json).at("theme");
    EXPECT_EQ(written, json::parse(Themes()[t].themeJson)) << "the look of the built-in " << Themes()[t].name << " level";
  }
  EXPECT_EQ(FindTheme(Themes(), "swamp"), 7);
  EXPECT_EQ(FindTheme(Themes(), "Swamp"), -1);
}

TEST(LevelGenerator, FileNamesFromLevelNames) {
  const struct {
    const char* name;
    const char* slug;
  } cases[] = {{"Rusty Gully", "rusty-gully"}, {"  Old  Mesa Road ", "old-mesa-road"}, {"Muddy Bog 2", "muddy-bog-2"},
               {"!!!", "track"},             {"", "track"},                         {"\xC3\xA9t\xC3\xA9 Run", "t-run"}};
  for (const auto& c : cases) {
    EXPECT_EQ(SlugOf(c.name), c.slug) << c.name;
    EXPECT_TRUE(IsCustomLevelId(SlugOf(c.name))) << c.name;
  }
  EXPECT_EQ(SlugOf(std::string(100, 'a')).size(), 40u);
}

// The example docs/levels.md gives players to start from is a level the strict reader takes as it is.
TEST(LevelFormatDocs, TheExampleIsALevel) {
  std::ifstream in(std::string(MUDLARK_ASSETS_DIR) + "/../docs/levels.md");
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t from = doc.find("```json\n");
  ASSERT_NE(from, std::string::npos) << "docs/levels.md has no example";
  const size_t to = doc.find("```", from + 8);
  const LevelLoadResult r = ParseLevel(doc.substr(from + 8, to - from - 8), "first-track.json");
  EXPECT_TRUE(r.ok()) << r.ErrorText();
}

}  // namespace
}  // namespace game::levels
