// The custom levels folder as outside input: which file names can be levels, what the listing leaves out
// (hidden files, other kinds of file, a FIFO, a file past the size cap, the files past the count cap) and
// that it fingerprints what it lists; and the daily track's dates (parsing, the day before across months,
// years and leap days, the seed and id of a day).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "game/levels/custom_levels.h"
#include "game/levels/level_loader.h"

namespace game::levels {
namespace {

namespace fs = std::filesystem;

class Folder : public testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("mudlark_custom_" + std::to_string(::getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void Write(const std::string& name, const std::string& text = "{}") { std::ofstream(dir / name, std::ios::binary) << text; }
  fs::path dir;
};

TEST(CustomLevelIds, NamesThatCanBeLevels) {
  const struct {
    const char* id;
    bool ok;
  } cases[] = {{"my-track", true},      {"My Track 2", true},  {"a", true},          {"under_score", true},
               {"", false},             {" lead", false},      {"trail ", false},     {"dot.name", false},
               {"slash/name", false},   {"..", false},         {"tab\tname", false},  {"\xC3\xA9t\xC3\xA9", false},
               {"semi;colon", false},   {"quote\"d", false}};
  for (const auto& c : cases) EXPECT_EQ(IsCustomLevelId(c.id), c.ok) << "'" << c.id << "'";
  EXPECT_TRUE(IsCustomLevelId(std::string(kMaxCustomIdCharacters, 'x')));
  EXPECT_FALSE(IsCustomLevelId(std::string(kMaxCustomIdCharacters + 1, 'x')));
}

TEST_F(Folder, ListsLevelFilesSortedWithTheirFingerprints) {
  Write("b-track.json", "{\"b\": 1}");
  Write("a track.json", "{\"a\": 1}");
  Write("notes.txt");
  Write(".c-track.json.tmp");
  Write(".hidden.json");
  fs::create_directory(dir / "folder.json");
  const CustomLevelListing listing = ListCustomLevels(dir.string());
  ASSERT_EQ(listing.files.size(), 3u);
  EXPECT_EQ(listing.files[0].id, "a track");
  EXPECT_EQ(listing.files[1].id, "b-track");
  EXPECT_EQ(listing.files[0].fingerprint, FingerprintBytes("{\"a\": 1}"));
  EXPECT_EQ(listing.files[0].problem, "");
  EXPECT_EQ(listing.files[2].fileName, "folder.json");
  EXPECT_NE(listing.files[2].problem.find("a directory"), std::string::npos) << listing.files[2].problem;
  EXPECT_EQ(listing.notListed, 0u);
}

// Files that cannot be levels whatever they hold are listed with the reason, never read past the cap and
// never waited on.
TEST_F(Folder, RefusesNamesAndKindsOfFileBeforeReadingThem) {
  Write("bad;name.json");
  ASSERT_EQ(mkfifo((dir / "pipe.json").c_str(), 0600), 0);
  Write("huge.json", std::string(kMaxLevelFileBytes + 1, ' '));
  const CustomLevelListing listing = ListCustomLevels(dir.string());
  ASSERT_EQ(listing.files.size(), 3u);
  for (const CustomLevelFile& f : listing.files) EXPECT_FALSE(f.problem.empty()) << f.fileName;
  EXPECT_NE(listing.files[0].problem.find("name it with"), std::string::npos) << listing.files[0].problem;
  EXPECT_EQ(listing.files[0].id, "");
  EXPECT_NE(listing.files[1].problem.find("larger than"), std::string::npos) << listing.files[1].problem;
  EXPECT_NE(listing.files[2].problem.find("FIFO"), std::string::npos) << listing.files[2].problem;
}

TEST_F(Folder, ACrowdedFolderListsTheFirstFilesAndCountsTheRest) {
  for (size_t i = 0; i < kMaxCustomLevels + 7; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "t%04zu.json", i);
    Write(name);
  }
  const CustomLevelListing listing = ListCustomLevels(dir.string());
  EXPECT_EQ(listing.files.size(), kMaxCustomLevels);
  EXPECT_EQ(listing.notListed, 7u);
  EXPECT_EQ(listing.files.front().id, "t0000");
}

// A cached listing reads a file again only when its size or time of change moves; a file that goes is
// forgotten.
TEST_F(Folder, ACachedListingReadsOnlyFilesThatChanged) {
  Write("a.json", "{\"v\": 1}");
  FingerprintCache cache;
  ASSERT_EQ(ListCustomLevels(dir.string(), &cache).files.at(0).fingerprint, FingerprintBytes("{\"v\": 1}"));
  // The same size and time of change: taken from the cache, not read (so the old fingerprint shows).
  const auto changed = fs::last_write_time(dir / "a.json");
  Write("a.json", "{\"v\": 2}");
  fs::last_write_time(dir / "a.json", changed);
  EXPECT_EQ(ListCustomLevels(dir.string(), &cache).files.at(0).fingerprint, FingerprintBytes("{\"v\": 1}"));
  // Another size: read again.
  Write("a.json", "{\"v\": 22}");
  fs::last_write_time(dir / "a.json", changed);
  EXPECT_EQ(ListCustomLevels(dir.string(), &cache).files.at(0).fingerprint, FingerprintBytes("{\"v\": 22}"));
  fs::remove(dir / "a.json");
  EXPECT_TRUE(ListCustomLevels(dir.string(), &cache).files.empty());
  EXPECT_TRUE(cache.byPath.empty());
}

TEST(CustomLevelFolder, AMissingFolderListsNothing) {
  EXPECT_TRUE(ListCustomLevels("/nonexistent/mudlark/levels").files.empty());
}

TEST(DailyDates, ParseOnlyRealDays) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"2025-03-08", true},  {"2024-02-29", true},  {"2023-02-29", false}, {"2000-02-29", true},
               {"1900-02-29", false}, {"2025-13-01", false}, {"2025-04-31", false}, {"2025-3-8", false},
               {"2025-03-08x", false}, {"abcd-ef-gh", false}, {"", false},          {"0000-01-01", false}};
  for (const auto& c : cases) {
    LocalDate d;
    EXPECT_EQ(ParseDate(c.text, d), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(DateText(d), c.text);
  }
}

TEST(DailyDates, TheDayBeforeCrossesMonthsYearsAndLeapDays) {
  const struct {
    LocalDate day, before;
  } cases[] = {{{2025, 3, 8}, {2025, 3, 7}},   {{2025, 3, 1}, {2025, 2, 28}}, {{2024, 3, 1}, {2024, 2, 29}},
               {{2025, 1, 1}, {2024, 12, 31}}, {{2025, 5, 1}, {2025, 4, 30}}};
  for (const auto& c : cases) EXPECT_EQ(DateText(DayBefore(c.day)), DateText(c.before)) << DateText(c.day);
}

TEST(DailyDates, EachDayHasItsOwnSeedAndId) {
  EXPECT_EQ(DailySeed({2025, 3, 8}), 20250308u);
  EXPECT_NE(DailySeed({2025, 3, 8}), DailySeed({2025, 3, 9}));
  EXPECT_EQ(DailyLevelId({2025, 3, 8}), "daily-2025-03-08");
  EXPECT_TRUE(IsCustomLevelId(DailyLevelId({2025, 3, 8}))) << "kept as a custom level under the same id";
}

}  // namespace
}  // namespace game::levels
