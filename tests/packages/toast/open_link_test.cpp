// A link the player presses either opens or says it could not, with its address: a refused address and an
// opener that cannot start say so at once, an opener that answers later says so when it does, and a page
// that opened says nothing.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "packages/toast/open_link.h"
#include "packages/toast/toast.h"

namespace mud::toast::test {
namespace {

constexpr double kFrame = 1.0 / 60.0;
const std::string kUrl = "https://mudlark.example/terms";

class OpenLinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    Log::SetQuiet(true);
    engine.AddScene("Home", [](Engine&, Scene&) -> BuildSteps { co_return; });
    ASSERT_TRUE(engine.LoadSceneImmediately("Home"));
  }
  void TearDown() override { SetUrlLauncher(previous); }
  // The launcher every open in the test goes through; it answers with `answer`.
  void Launch(UrlOpening answer) {
    previous = SetUrlLauncher([this, answer](const std::vector<std::string>& argv) {
      launched.push_back(argv.at(1));
      return answer;
    });
  }
  Engine engine;
  UrlLauncher previous;
  std::vector<std::string> launched;
};

TEST_F(OpenLinkTest, SaysAtOnceWhenTheAddressIsRefusedOrNoOpenerStarts) {
  struct Case {
    const char* name;
    std::string url;
    bool started;  // what the launcher answers
  };
  const Case cases[] = {{"no browser to start", kUrl, false}, {"refused address", "file:///etc/passwd", true}};
  for (const Case& c : cases) {
    Launch(UrlOpening(c.started));
    OpenLink(engine, c.url);
    EXPECT_EQ(Toast::CurrentText(engine), "Could not open " + c.url + " in a web browser") << c.name;
    SetUrlLauncher(previous);
  }
  EXPECT_EQ(launched, std::vector<std::string>{kUrl}) << "a refused address never reaches the opener";
}

TEST_F(OpenLinkTest, AnOpenerThatAnswersLaterIsHeardWhenItDoes) {
  struct Case {
    const char* name;
    bool opened;
  };
  for (const Case c : {Case{"no browser took the page", false}, Case{"the page opened", true}}) {
    const UrlOpening answer = UrlOpening::Pending();
    Launch(answer);
    OpenLink(engine, kUrl);
    for (int i = 0; i < 5; ++i) engine.Frame(kFrame);
    EXPECT_EQ(Toast::CurrentText(engine), "") << c.name << ": nothing is said while the opener works";
    answer.Finish(c.opened);
    engine.Frame(kFrame);
    EXPECT_EQ(Toast::CurrentText(engine), c.opened ? "" : "Could not open " + kUrl + " in a web browser") << c.name;
    const Object* watch = engine.survivingScene().Find(LinkWatch::kObjectName);
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->GetComponent<LinkWatch>()->waiting(), 0u) << "an answered open is no longer watched";
    SetUrlLauncher(previous);
    for (int i = 0; i < 300; ++i) engine.Frame(kFrame);  // the toast goes
  }
}

TEST(CouldNotOpen, ALongAddressIsCutSoTheToastStaysOneLine) {
  const std::string text = CouldNotOpenText("https://mudlark.example/" + std::string(200, 'a'));
  EXPECT_LT(text.size(), 120u);
  EXPECT_NE(text.find("..."), std::string::npos);
}

}  // namespace
}  // namespace mud::toast::test
