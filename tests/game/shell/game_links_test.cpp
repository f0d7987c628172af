// The links file: every address the game opens comes from it, and a damaged file switches links off
// with a line naming the file and field instead of failing the scene that reads it.
#include "game/shell/game_links.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/core/log.h"
#include "engine/platform/url_opener.h"

namespace {

namespace fs = std::filesystem;

// Loads the links file through the real loader, first the shipped one and then versions written to
// a temporary folder, and checks both the fields returned and the lines logged. The log is shared
// by the whole process, so it is cleared before text is looked for. Each test has its own folder,
// named by process and test so that parallel runs do not collide, and removed afterwards.
class GameLinksTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mudlark-links-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    mud::Log::SetQuiet(true);
    mud::Log::ClearRecent();
  }
  void TearDown() override {
    fs::remove_all(dir_);
    mud::Log::SetQuiet(false);
  }
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the loader opens the file.
  void Write(const std::string& text) { std::ofstream(dir_ / "links.json") << text; }
  std::string dir() const { return dir_.string(); }

private:
  fs::path dir_;
};

TEST_F(GameLinksTest, TheShippedFileGivesAnOpenableAddressForEveryLink) {
  const game::GameLinks links = game::LoadGameLinks(MUDLARK_TEST_ASSETS_DIR);
  for (const std::string* url : {&links.website, &links.moreGames, &links.rateUs, &links.termsOfService,
                                 &links.privacyPolicy, &links.advertisingNetworkPrivacy, &links.mediatedNetworkPrivacy,
                                 &links.furtherAdNetworkPrivacy, &links.analyticsPrivacy}) {
    // An empty reason means the address is accepted; the address is printed if the check fails.
    EXPECT_EQ(mud::WhyUrlIsRefused(*url), "") << *url;
  }
}

TEST_F(GameLinksTest, ADamagedFileLeavesLinksEmptyAndSaysWhy) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file at all
    const char* logged;
  };
  const Case cases[] = {
      {"missing file", nullptr, "links.json: cannot be read"},
      {"not JSON", "{\"rateUs\": ", "links.json: line 1, column 12: not valid JSON (in rateUs)"},
      {"not an object", "[\"https://a.example\"]", "links.json: expected an object"},
      {"number too large", "{\"rateUs\": 1e999}", "links.json: rateUs: the number 1e999 is too large"},
      {"nested too deep", "{\"website\": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
       "links.json: website[0]"},
  };
  for (const Case& c : cases) {
    // Without this, a line logged for an earlier case could satisfy the check for this one.
    mud::Log::ClearRecent();
    // Removes the previous case's file, so a case with null text really finds none.
    std::filesystem::remove(std::filesystem::path(dir()) / "links.json");
    if (c.text) Write(c.text);
    const game::GameLinks links = game::LoadGameLinks(dir());
    EXPECT_EQ(links.rateUs, "") << c.name;
    EXPECT_TRUE(mud::Log::Contains(c.logged)) << c.name;
  }
}

TEST_F(GameLinksTest, AFieldThatIsNotAStringIsOffWhileTheOthersStayOn) {
  // One wrong type, one good field and the rest absent: each is judged by itself.
  Write(R"({"rateUs": 5, "website": "https://mudlark.example/"})");
  const game::GameLinks links = game::LoadGameLinks(dir());
  EXPECT_EQ(links.rateUs, "");
  EXPECT_EQ(links.website, "https://mudlark.example/");
  EXPECT_TRUE(mud::Log::Contains("rateUs must be a string"));
  EXPECT_TRUE(mud::Log::Contains("moreGames is missing"));
}

}  // namespace
