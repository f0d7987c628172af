// Floating notices in a real engine scene: a canvas named "Canvas", a main camera and a car object.
// The notices are made through the registered prefabs, laid out by the real UI system and aged by frames.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "engine/view/camera.h"
#include "game/race/floating_text.h"
#include "game/race/notice_prefabs.h"
#include "game/race/popping_text_controller.h"

namespace game {
namespace {

// Drives PoppingTextController in a small scene and checks where notices appear, what they say and
// how long they live. The fixture registers the prefabs, loads the scene, runs one frame and only
// then calls Initialize and InitializeTime, which pick up the canvas and the prefabs. Tests then
// create notices, advance the engine in steps of this length and look at the canvas's children or
// at the UI layout. The controller's state is static and outlives a scene, so both calls have to
// be repeated after a reload.
constexpr double kFrame = 1.0 / 60.0;

class FloatingNotices : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterNoticePrefabs(engine);
    // The builder runs again whenever the scene is loaded, so the restart test gets a fresh
    // canvas, camera and car from the same code.
    engine.AddScene("Level 1", [](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
      // An inactive canvas of the same name made first: notices must land on the active one.
      s.CreateObject("Canvas")->SetActive(false);
      mud::ui::CreateCanvas(s, "Canvas");
      mud::Object* cam = s.CreateObject("Main Camera");
      cam->AddComponent<mud::view::Camera>();
      cam->transform().localPosition = {0, 3, 10};  // looks down -Z at the track
      s.CreateObject("Car")->transform().localPosition = {2, 0, -5};
      co_return;
    });
    ASSERT_TRUE(engine.LoadSceneImmediately("Level 1"));
    engine.Frame(kFrame);
    PoppingTextController::Initialize(engine);
    PoppingTextController::InitializeTime(engine);
  }

  mud::Object* ActiveCanvas() const { return PoppingTextController::canvas.Get(); }
  mud::Object* Car() const { return engine.Find("Car"); }
  std::vector<mud::Object*> Notices(const std::string& rootName) const {
    std::vector<mud::Object*> found;
    for (mud::Object* c : ActiveCanvas()->children())
      if (!c->destroyed() && c->name() == rootName) found.push_back(c);
    return found;
  }
  static std::string WordsOf(mud::Object* notice) {
    return notice->Find("PopUptext")->GetComponent<mud::ui::Text>()->text;
  }
  // Where the camera shows the car's centre, or a point `liftM` over it.
  glm::vec2 Projected(glm::vec2 screen, float liftM = 0.0f) const {
    const glm::vec3 p = mud::view::Camera::Main(engine)->WorldToScreenPoint(
        Car()->transform().WorldPosition() + glm::vec3(0.0f, liftM, 0.0f), screen);
    return {p.x, p.y};
  }
  glm::vec2 NoticePlaceFor(glm::vec2 window) const {
    const mud::view::Camera* cam = mud::view::Camera::Main(engine);
    const glm::vec3 at = Car()->transform().WorldPosition();
    return PoppingTextController::NoticeOverCar(cam->WorldToScreenPoint(at, window),
                                                cam->WorldToScreenPoint(at + glm::vec3(0, PoppingTextController::kTagLiftM, 0), window),
                                                window, {900, 110});
  }
  void Run(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += kFrame) engine.Frame(kFrame);
  }

  mud::Engine engine;
};

TEST_F(FloatingNotices, PicksTheActiveCanvasAndLoadsBothPrefabs) {
  ASSERT_NE(ActiveCanvas(), nullptr);
  EXPECT_TRUE(ActiveCanvas()->activeInHierarchy());
  EXPECT_NE(ActiveCanvas()->GetComponent<mud::ui::Canvas>(), nullptr);
  EXPECT_TRUE(PoppingTextController::pointPoptext.IsValidFor(engine));
  EXPECT_TRUE(PoppingTextController::pointPopTimetext.IsValidFor(engine));
}

// The notice must stand over the car, clear of it and of the name over it, in whatever window it is drawn,
// so it is checked through the UI system's own layout at the window size, not through the value the
// controller wrote.
TEST_F(FloatingNotices, NoticeStandsAboveTheCarAndItsNameWithItsWords) {
  for (glm::vec2 window : {glm::vec2(1920, 1080), glm::vec2(1280, 720), glm::vec2(2560, 1080)}) {
    mud::ui::UiSystem ui;
    ui.Layout(engine, window);  // the app lays out every frame before the rules run
    FloatingText* notice = PoppingTextController::Createfloatingtext("CHECKPOINT CROSSED", *Car());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->object().parent(), ActiveCanvas());
    EXPECT_EQ(WordsOf(&notice->object()), "CHECKPOINT CROSSED");
    ui.Layout(engine, window);
    const auto rect = ui.ScreenRectOf(notice->object());
    ASSERT_TRUE(rect.has_value());
    const glm::vec2 car = Projected(window);
    const glm::vec2 nameFoot = Projected(window, PoppingTextController::kTagLiftM);
    const float scale = window.y / 1080.0f;  // the canvas matches the window's height here
    EXPECT_NEAR(rect->x + rect->z * 0.5f, car.x, 1.0f) << window.x << "x" << window.y << ": over the car";
    EXPECT_LE(rect->y + rect->w, nameFoot.y - PoppingTextController::kTagRoomRef * scale + 1.0f)
        << window.x << "x" << window.y << ": clear above the car's name";
    EXPECT_GE(rect->y, PoppingTextController::kTopBandRef * scale - 1.0f) << "below the HUD's top band";
    engine.Destroy(&notice->object());
    engine.Frame(kFrame);
  }
}

TEST_F(FloatingNotices, EachNoticeIsDestroyedWhenItsAnimationHasRun) {
  // Held as Ref rather than as plain pointers, because a Ref turns false once its notice is
  // destroyed and can still be tested then.
  mud::Ref<FloatingText> notice = PoppingTextController::Createfloatingtext("STARTPOINT CROSSED", *Car());
  mud::Ref<FloatingText> bonus = PoppingTextController::CreateFloatingTimeText("Time Bonus  ++ 15");
  ASSERT_TRUE(notice);
  ASSERT_TRUE(bonus);
  const float pointClip = notice->animator->currentClipLength();
  const float timeClip = bonus->animator->currentClipLength();
  ASSERT_GT(pointClip, 0.5f);
  // The bonus has to outlast the point notice, since it is expected to be alive after the first
  // one has gone.
  ASSERT_GT(timeClip, pointClip);

  // The runs add up to just before the point clip's end, just after it, and just after the time
  // clip's end. For a point clip of 1 s, 0.95 s is 57 frames and the next 0.1 s brings the total
  // to 63, or 1.05 s.
  Run(pointClip - 0.05);
  EXPECT_TRUE(notice) << "gone before its clip ended";
  EXPECT_TRUE(notice->animator->isPlaying());
  Run(0.1);
  EXPECT_FALSE(notice) << "still there after its clip ended";
  EXPECT_TRUE(bonus);
  Run(timeClip - pointClip);
  EXPECT_FALSE(bonus);
  EXPECT_TRUE(Notices("PopUptextparent").empty());
  EXPECT_TRUE(Notices("PopUptextparentTime").empty());
}

TEST_F(FloatingNotices, NoticesAgeInGameTimeSoAPauseKeepsThemOnScreen) {
  mud::Ref<FloatingText> notice = PoppingTextController::Createfloatingtext("CHECKPOINT CROSSED", *Car());
  engine.time().SetTimeScale(0.0f);
  // Frames keep coming for three times the notice's life, but at time scale 0 none of that counts
  // as age. The run after the pause therefore covers a full life again.
  Run(kPointNoticeSeconds * 3);
  EXPECT_TRUE(notice);
  engine.time().SetTimeScale(1.0f);
  Run(kPointNoticeSeconds + 0.05);
  EXPECT_FALSE(notice);
}

// A notice the pause froze on the screen (or one still up when a result card opens) draws under the
// canvas's dialogs and over its HUD: it never covers the pause panel's buttons, nor the settings over it.
TEST_F(FloatingNotices, NoticesDrawOverTheHudAndUnderTheDialogs) {
  mud::Object* canvas = ActiveCanvas();
  mud::ui::CreateRect(canvas, "Hud", mud::ui::Placement::Fill());
  mud::Object* pause = mud::ui::CreateModal(canvas, "pausePanel", {820, 770}, "PAUSED");
  mud::ui::CreateModal(canvas, "levelCompletePanel", {900, 1000}, "LEVEL COMPLETE")->SetActive(false);
  mud::ui::CreateRect(canvas, "loadingPanel", mud::ui::Placement::Fill());
  auto indexOf = [canvas](const mud::Object* o) {
    const auto& c = canvas->children();
    return static_cast<int>(std::find(c.begin(), c.end(), o) - c.begin());
  };
  FloatingText* gate = PoppingTextController::Createfloatingtext("CHECKPOINT CROSSED", *Car());
  FloatingText* bonus = PoppingTextController::CreateFloatingTimeText("Time Bonus  ++ 15");
  ASSERT_TRUE(gate && bonus);
  for (const FloatingText* n : {gate, bonus}) {
    EXPECT_EQ(n->object().parent(), canvas) << "still on the canvas, placed as on it";
    EXPECT_GT(indexOf(&n->object()), indexOf(engine.Find("Hud"))) << n->object().name() << " drawn over the HUD";
    EXPECT_LT(indexOf(&n->object()), indexOf(pause)) << n->object().name() << " drawn under the pause panel";
  }
  EXPECT_EQ(canvas->children().back()->name(), "loadingPanel");
}

TEST_F(FloatingNotices, TwoQuickCrossingsShowTwoNoticesEachWhereTheCarWas) {
  mud::ui::UiSystem ui;
  const glm::vec2 window{1920, 1080};
  ui.Layout(engine, window);
  FloatingText* first = PoppingTextController::Createfloatingtext("CHECKPOINT CROSSED", *Car());
  const glm::vec2 firstAt = NoticePlaceFor(window);
  Run(0.3);
  Car()->transform().localPosition += glm::vec3(-4, 0, -3);
  FloatingText* second = PoppingTextController::Createfloatingtext("CHECKPOINT CROSSED", *Car());
  const glm::vec2 secondAt = NoticePlaceFor(window);
  ASSERT_GT(glm::distance(firstAt, secondAt), 50.0f);

  EXPECT_EQ(Notices("PopUptextparent").size(), 2u);
  // Placement is the anchored position; the float-up animation only offsets the drawing.
  auto* r1 = first->object().GetComponent<mud::ui::RectTransform>();
  auto* r2 = second->object().GetComponent<mud::ui::RectTransform>();
  EXPECT_NEAR(r1->anchoredPosition.x, firstAt.x, 1.0f);
  EXPECT_NEAR(r1->anchoredPosition.y, firstAt.y, 1.0f);
  EXPECT_NEAR(r2->anchoredPosition.x, secondAt.x, 1.0f);
  EXPECT_NEAR(r2->anchoredPosition.y, secondAt.y, 1.0f);
}

struct PlaceCase {
  const char* name;
  glm::vec3 car, nameFoot;  // projected: x, y on a 1920 x 1080 canvas, z ahead of the camera
  glm::vec2 expected;       // the middle of the notice's bottom edge
};

class NoticePlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(NoticePlace, ClearOfTheCarItsNameAndTheHud) {
  const PlaceCase& c = GetParam();
  const glm::vec2 at = PoppingTextController::NoticeOverCar(c.car, c.nameFoot, {1920, 1080}, {900, 110});
  EXPECT_NEAR(at.x, c.expected.x, 0.01f);
  EXPECT_NEAR(at.y, c.expected.y, 0.01f);
}

// The top band ends at 262, so a 110-high notice has its bottom at 372 at the highest; the speed strip
// keeps it 140 above the bottom edge; 470 from each side keeps a 900-wide notice 20 inside the screen.
INSTANTIATE_TEST_SUITE_P(
    Views, NoticePlace,
    ::testing::Values(
        // A chase view: the car low in the middle, its name's foot 110 above its centre.
        PlaceCase{"ChaseViewAboveTheName", {960, 760, 8}, {960, 650, 8}, {960, 586}},
        PlaceCase{"ACarOffToOneSideKeepsItsX", {700, 760, 8}, {700, 650, 8}, {700, 586}},
        PlaceCase{"NearTheEdgeStaysInsideTheScreen", {120, 760, 8}, {120, 650, 8}, {470, 586}},
        // A car high on the screen leaves no room under the band: the notice goes below it.
        PlaceCase{"NoRoomAboveGoesUnderTheCar", {960, 420, 30}, {960, 380, 30}, {960, 602}},
        // The bumper view rides on the car: nothing of it ahead of the camera.
        PlaceCase{"CarAtTheCameraGoesWhereAChaseViewWould", {960, 1400, -0.5f}, {960, 900, 0.3f}, {960, 372}},
        PlaceCase{"UnderTheCarNeverBelowTheSpeedStrip", {960, 900, 6}, {960, 300, 6}, {960, 940}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FloatingNotices, TimeNoticeStaysAtItsPrefabsPlaceWhereverTheCarIs) {
  FloatingText* a = PoppingTextController::CreateFloatingTimeText("Time Bonus  ++ 15");
  // Moves the car far off between the two notices, so equal anchored positions show that the car
  // plays no part in the placement.
  Car()->transform().localPosition = {-8, 0, -30};
  FloatingText* b = PoppingTextController::CreateFloatingTimeText("Time Bonus  ++ 7.5");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(WordsOf(&a->object()), "Time Bonus  ++ 15");
  EXPECT_EQ(WordsOf(&b->object()), "Time Bonus  ++ 7.5");
  auto* ra = a->object().GetComponent<mud::ui::RectTransform>();
  auto* rb = b->object().GetComponent<mud::ui::RectTransform>();
  EXPECT_EQ(ra->anchorMin, mud::ui::anchor::Top);
  EXPECT_EQ(ra->anchoredPosition, rb->anchoredPosition);
}

TEST_F(FloatingNotices, AfterARestartNoticesLandOnTheNewScenesCanvas) {
  // Keeps a separate reference to the first scene's canvas, so its end can be checked apart from
  // the controller's own field.
  mud::ObjectRef oldCanvas = PoppingTextController::canvas;
  engine.LoadScene("Level 1");
  engine.Frame(kFrame);  // the reload replaces the scene at the end of this frame
  EXPECT_FALSE(oldCanvas);
  EXPECT_FALSE(PoppingTextController::canvas) << "a canvas of a scene that was left is never followed";
  // Between the reload and the next Initialize there is no canvas to attach to, so creation
  // returns null.
  EXPECT_EQ(PoppingTextController::CreateFloatingTimeText("Time Bonus  ++ 15"), nullptr);

  PoppingTextController::Initialize(engine);  // the new scene's cars start
  PoppingTextController::InitializeTime(engine);
  FloatingText* notice = PoppingTextController::Createfloatingtext("CHECKPOINT CROSSED", *Car());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->object().parent(), ActiveCanvas());
  // Compares scene addresses because the old and the new scene are both called "Level 1" and a
  // name could not tell them apart.
  EXPECT_EQ(&notice->object().scene(), engine.activeScene());
}

TEST(FloatingNoticesWithoutContent, MissingCanvasOrPrefabsShowNothingAndCarryOn) {
  mud::Engine engine;  // no prefabs registered
  engine.AddScene("Bare", [](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
    s.CreateObject("Car");
    co_return;
  });
  ASSERT_TRUE(engine.LoadSceneImmediately("Bare"));
  PoppingTextController::Initialize(engine);
  PoppingTextController::InitializeTime(engine);
  EXPECT_FALSE(PoppingTextController::canvas);
  // Validity is asked for this particular engine, since the static prefab fields are shared with
  // tests that ran on other engines.
  EXPECT_FALSE(PoppingTextController::pointPoptext.IsValidFor(engine));
  // The car does exist in this scene, so the null result comes from the absent canvas and prefabs.
  EXPECT_EQ(PoppingTextController::Createfloatingtext("CHECKPOINT CROSSED", *engine.Find("Car")), nullptr);
  EXPECT_EQ(PoppingTextController::CreateFloatingTimeText("Time Bonus  ++ 15"), nullptr);
}

}  // namespace
}  // namespace game
