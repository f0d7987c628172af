// How Home reads on a 1280 x 720 screen, in the real scene laid out by the real UI system: every word on a
// button keeps a margin inside it (the level tiles with their best times, the garage's video question), and
// each car on the garage's turntable, turned any way, stays under its name and the line about it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input_state.h"
#include "engine/render/font.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "engine/view/camera.h"
#include "engine/view/mesh_renderer.h"
#include "game/keys/store_keys.h"
#include "game/race/race_records.h"
#include "game/vehicles/camera_move.h"
#include "packages/touchcontrols/touch_controls.h"
#include "scenes/scene_catalogue.h"
#include "support/game_screens.h"

namespace scenes {
namespace {

const glm::vec2 kScreen{1280, 720};

class HomeLook : public testing::Test, protected mud::test::GameScreens {
protected:
  void SetUp() override { StartScreens(); }
  void EnterGarage() {
    store->SetInt(game::keys::kNameSet, 1);
    store->SetString(game::keys::kPlayerName, "Wren");
    ASSERT_TRUE(engine.LoadSceneImmediately("Home"));
    RunFor(0.2);
    Click("PlayButton");
    ASSERT_TRUE(RunUntil([&] { return Shown("CarSelectionPanel") && !Shown("loadingPanel"); }, 10.0));
    RunFor(2.0);  // the camera eases round to the garage's view
  }
  // Every shown word on a button stays `marginRef` (reference pixels) inside the button's sides.
  void ExpectButtonWordsKeepTheirMargin(const mud::Object& root, float marginRef, int& checked) {
    std::vector<const mud::Object*> stack{&root};
    while (!stack.empty()) {
      const mud::Object* o = stack.back();
      stack.pop_back();
      if (!o->activeInHierarchy()) continue;
      for (const mud::Object* c : o->children()) stack.push_back(c);
      const auto* button = o->GetComponent<mud::ui::Button>();
      const auto box = button ? ui.ScreenRectOf(*o) : std::nullopt;
      if (!box) continue;
      const float margin = marginRef * ui.CanvasScaleOf(*o);
      std::vector<const mud::Object*> words{o};
      for (size_t i = 0; i < words.size(); ++i) {
        for (const mud::Object* c : words[i]->children())
          if (c->activeInHierarchy() && !c->GetComponent<mud::ui::Button>()) words.push_back(c);
        const auto* t = words[i]->GetComponent<mud::ui::Text>();
        if (!t || t->text.empty() || t->wordWrap) continue;
        const float width = ui.MeasureText(t->text, t->fontSize, t->bold).x * ui.CanvasScaleOf(*words[i]);
        const auto rect = ui.ScreenRectOf(*words[i]);
        ASSERT_TRUE(rect);
        // The words are centred, left- or right-aligned in their own rect: where they are drawn.
        float left = rect->x;
        if (t->align == mud::ui::TextAlign::Center) left = rect->x + (rect->z - width) * 0.5f;
        if (t->align == mud::ui::TextAlign::Right) left = rect->x + rect->z - width;
        ++checked;
        EXPECT_GE(left, box->x + margin - 0.5f) << "\"" << t->text << "\" on " << o->Path() << " runs to its left edge";
        EXPECT_LE(left + width, box->x + box->z - margin + 0.5f) << "\"" << t->text << "\" on " << o->Path()
                                                                 << " runs to its right edge";
      }
    }
  }

};

TEST_F(HomeLook, WordsOnTheLevelTilesAndTheVideoQuestionKeepAMarginInsideTheirButtons) {
  // A best time on every level, as long as a lap of a level reads: "BEST 0:56.77".
  for (int level = 1; level <= 10; ++level) {
    game::BestRun run;
    run.timeMs = 56770;
    run.carNumber = 1;
    ASSERT_TRUE(game::RaceRecords::OfferCompletedRun(engine, game::keys::kModeFree, level, run));
  }
  store->SetInt(game::keys::kUnlockedSingleLevel, 10);
  EnterGarage();
  // The video question over the car after the one owned.
  Click("rightArrow");
  RunFor(0.5);
  Click("WatchVideosButton");
  ASSERT_TRUE(RunUntil([&] { return Shown("showAdsDialogue"); }, 2.0));
  RunFor(0.5);
  int checked = 0;
  ExpectButtonWordsKeepTheirMargin(*engine.Find("showAdsDialogue"), 12.0f, checked);
  EXPECT_GE(checked, 2);
  Click("showAdsDialogue/Panel/CloseButton");
  Click("leftArrow");
  RunFor(0.5);
  Click("NextButton");
  ASSERT_TRUE(RunUntil([&] { return Shown("LevelSelection") && !Shown("loadingPanel"); }, 10.0));
  RunFor(0.5);
  const mud::ui::Text* best = engine.Find("LevelSelection/LevelButton1/bestText")->GetComponent<mud::ui::Text>();
  ASSERT_EQ(best->text, "BEST 0:56.77");
  checked = 0;
  ExpectButtonWordsKeepTheirMargin(*engine.Find("LevelSelection"), 10.0f, checked);
  EXPECT_GE(checked, 20) << "each tile's number and best time";
}

// The longest name the name field takes, typed in its widest letters, is drawn inside the menu card's
// greeting as it is typed and inside the driver card beside its edit button once the menu shows again.
TEST_F(HomeLook, TheLongestNameStaysInsideTheGreetingAndTheDriverCard) {
  ASSERT_TRUE(engine.LoadSceneImmediately("Home"));
  RunFor(0.5);
  ASSERT_TRUE(Shown("playerNameInputDialogue"));
  const std::string widest(20, 'W');
  input.InjectText(widest + "WWWW");  // more than the field takes
  Frame();
  ASSERT_EQ(engine.Find("greetingText")->GetComponent<mud::ui::Text>()->text, "Hello" + widest + " ");
  Click("playerNameInputDialogue/Panel/OkButton");
  Click("PlayButton");
  ASSERT_TRUE(RunUntil([&] { return Shown("CarSelectionPanel") && !Shown("loadingPanel"); }, 10.0));
  engine.Find("CarSelectionPanel")->Find("BackButton")->GetComponent<mud::ui::Button>()->Click();
  ASSERT_TRUE(RunUntil([&] { return Shown("MainMenuPanel") && !Shown("loadingPanel"); }, 10.0));
  RunFor(0.5);
  ASSERT_EQ(engine.Find("nameToShowOnMainMenu")->GetComponent<mud::ui::Text>()->text, widest);

  struct Line {
    const char* text;
    const char* inside;  // the card it must not run out of
    const char* clearOf;  // a button beside it, or nullptr
  } lines[] = {{"greetingText", "MenuCard", nullptr}, {"nameToShowOnMainMenu", "DriverCard", "ChangePlayerNameButton"}};
  for (const Line& line : lines) {
    const mud::Object* o = engine.Find(line.text);
    const auto* t = o->GetComponent<mud::ui::Text>();
    const float width = ui.MeasureText(t->text, t->ShownFontSize(), t->bold).x * ui.CanvasScaleOf(*o);
    const auto rect = ui.ScreenRectOf(*o);
    const auto card = ui.ScreenRectOf(*engine.Find(line.inside));
    ASSERT_TRUE(rect && card);
    float left = rect->x;
    if (t->align == mud::ui::TextAlign::Center) left = rect->x + (rect->z - width) * 0.5f;
    EXPECT_GE(left, card->x) << line.text << " runs out of " << line.inside << " on the left";
    EXPECT_LE(left + width, card->x + card->z) << line.text << " runs out of " << line.inside << " on the right";
    if (line.clearOf) {
      const auto button = ui.ScreenRectOf(*engine.Find(line.clearOf));
      ASSERT_TRUE(button);
      EXPECT_LE(left + width, button->x) << line.text << " runs under " << line.clearOf;
    }
  }
}

// The turntable turned every way, each car's highest point stays under the line about the car.
TEST_F(HomeLook, EveryCarOnTheTurntableStaysUnderItsNameAndItsLine) {
  EnterGarage();
  const auto* camera = mud::view::Camera::Main(engine);
  ASSERT_TRUE(camera);
  auto* table = engine.Find("Turntable")->GetComponent<game::CameraMove>();
  for (int car = 1; car <= 6; ++car) {
    const mud::Object* model = engine.Find("GarageCar" + std::to_string(car));
    ASSERT_TRUE(model && model->activeInHierarchy()) << "car " << car << " on the turntable";
    const auto line = ui.ScreenRectOf(*engine.Find("carTagline"));
    const auto name = ui.ScreenRectOf(*engine.Find("carName"));
    ASSERT_TRUE(line && name);
    const float under = std::max(line->y + line->w, name->y + name->w);
    float highest = 1e9f;
    for (float yaw = 0.0f; yaw < 360.0f; yaw += 30.0f) {
      table->move = yaw;
      Frame();
      std::vector<const mud::Object*> stack{model};
      while (!stack.empty()) {
        const mud::Object* o = stack.back();
        stack.pop_back();
        for (const mud::Object* c : o->children()) stack.push_back(c);
        const auto* r = o->GetComponent<mud::view::MeshRenderer>();
        if (!r || !r->mesh || !o->activeInHierarchy()) continue;
        const glm::mat4 world = o->transform().WorldMatrix() * r->meshOffset;
        for (const glm::vec3& v : r->mesh->positions)
          highest = std::min(highest, camera->WorldToScreenPoint(glm::vec3(world * glm::vec4(v, 1.0f)), kScreen).y);
      }
    }
    EXPECT_GT(highest, under + 4.0f) << "car " << car << " reaches up to " << highest << " px, into its name and line down to "
                                     << under << " px";
    if (car < 6) {
      Click("rightArrow");
      RunFor(0.6);
    }
  }
}

}  // namespace
}  // namespace scenes
