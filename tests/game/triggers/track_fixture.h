// A race scene for the track triggers, built the way a level builder does: a physics scene (no gravity, so
// cars stay where they are put) with real trigger volumes for every tagged track object, the race controller
// with its panels, the audio cues, a canvas with the notice prefabs, a main camera, the player's car
// (activated by the race controller) and one opponent. Cars are kinematic bodies moved by hand: the contact
// reports come from the physics world after each step, as in a race.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/bodies/colliders.h"
#include "engine/bodies/physics_scene.h"
#include "engine/bodies/rigid_body.h"
#include "engine/core/engine.h"
#include "engine/store/store.h"
#include "engine/ui/ui_builder.h"
#include "engine/view/camera.h"
#include "game/race/check_points_info.h"
#include "game/race/game_manager.h"
#include "game/race/notice_prefabs.h"
#include "game/race/player_trigger.h"
#include "game/settings/audio_script.h"
#include "game/keys/store_keys.h"
#include "game/vehicles/car_controller.h"
#include "packages/aivehicle/opponent_car.h"

namespace game::test {

// Counts the contact reports a car receives, to show that none arrive while paused.
class ContactCounter : public mud::Component {
public:
  std::string_view TypeName() const override { return "ContactCounter"; }
  int reports = 0;
  void OnTriggerEnter(mud::Object&) override { ++reports; }
  void OnTriggerStay(mud::Object&) override { ++reports; }
  void OnTriggerExit(mud::Object&) override { ++reports; }
  void OnCollisionEnter(mud::Object&) override { ++reports; }
};

inline constexpr float kCheckPointSeconds = 15.0f;
inline constexpr float kGameStartTime = 1.0f;

class TrackFixture : public ::testing::Test {
protected:
  // Track objects stand 30 m apart along x, each facing -Z; cars are put 8 m before one and driven in.
  static constexpr const char* kTrackTags[] = {"StartPoint", "CheckPoint", "wrongwaycheckpoint",
                                               "Finish",     "Failed",     "Stunt"};

  void Build(int mode) {
    store = mud::Store::InMemory();
    store->SetInt(keys::kMode, mode);
    store->SetInt(keys::kSelectedVehicle, 1);
    store->SetInt(keys::kLevel, 1);
    engine.SetService<mud::Store>(store.get());
    RegisterNoticePrefabs(engine);
    engine.AddScene("Level 1", [](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
      mud::WorldDef world;
      world.gravityMps2 = glm::vec3(0.0f);
      s.AddSystem<mud::physics::PhysicsScene>(world);

      s.CreateObject("AudioScript")->AddComponent<AudioScript>();
      mud::Object* canvas = mud::ui::CreateCanvas(s, "Canvas");
      mud::Object* wrongWay = mud::ui::CreatePanel(canvas, "wrongWayPanel", mud::ui::Placement::Centered({600, 120}));
      wrongWay->SetActive(false);
      mud::Object* gamePanel = mud::ui::CreateRect(canvas, "gamePanel", mud::ui::Placement::Fill());
      mud::Object* camera = s.CreateObject("Main Camera");
      camera->AddComponent<mud::view::Camera>();
      camera->transform().localPosition = {60, 40, 60};
      camera->transform().localRotation = glm::angleAxis(glm::radians(-30.0f), glm::vec3(1, 0, 0));

      for (size_t i = 0; i < std::size(kTrackTags); ++i) {
        const std::string tag = kTrackTags[i];
        mud::Object* o = s.CreateObject(tag + " object");
        o->SetTag(tag);
        o->transform().localPosition = {30.0f * static_cast<float>(i), 0, 0};
        o->AddComponent<mud::physics::TriggerVolume>()->halfExtentsMeters = {4, 2, 0.5f};
        if (tag == "StartPoint" || tag == "CheckPoint") s.CreateObject("Marker", o)->SetActive(false);
        if (tag == "CheckPoint") o->AddComponent<CheckPointsInfo>()->timeToAdd = kCheckPointSeconds;
      }
      // A solid failure zone (a wall) beside the trigger ones.
      mud::Object* wall = s.CreateObject("Failed wall");
      wall->SetTag("Failed");
      wall->transform().localPosition = {0, 0, -60};
      wall->AddComponent<mud::physics::BoxCollider>()->halfExtentsMeters = {4, 2, 0.5f};

      mud::Object* car = s.CreateObject("Player car");
      car->SetTag("Player");
      car->transform().localPosition = {0, 0, 40};
      car->AddComponent<mud::physics::RigidBody>()->shape = mud::Shape::Box({0.9f, 0.6f, 2.0f});
      car->AddComponent<PlayerTrigger>();
      car->AddComponent<ContactCounter>();
      car->SetActive(false);  // the race controller activates the chosen car

      mud::Object* opponent = s.CreateObject("Opponent car");
      opponent->transform().localPosition = {0, 0, 80};
      opponent->AddComponent<mud::physics::RigidBody>();
      opponent->AddComponent<mud::ai::OpponentCar>();
      opponent->AddComponent<AICarController>();
      opponent->AddComponent<PlayerTrigger>();

      auto& race = *s.AddSystem<RaceContext>(s);
      auto* gm = s.CreateObject("GameManager")->AddComponent<GameManager>(race);
      race.controllerRef = gm;
      gm->cars = {car};
      gm->wrongWayPanel = wrongWay;
      gm->gamePanel = gamePanel;
      gm->gameStartTime = kGameStartTime;
      gm->levelTime = 90.0f;
      co_return;
    });
    ASSERT_TRUE(engine.LoadSceneImmediately("Level 1"));
    Frame();  // the first frame: the race controller activates the player's car, every car starts
    ASSERT_TRUE(Player().activeInHierarchy());
    for (mud::Object* car : {&Player(), &Opponent()}) car->GetComponent<mud::physics::RigidBody>()->SetKinematic(true);
  }

  void Frame(double seconds = 1.0 / 120) { engine.Frame(seconds); }
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 120)); ++i) Frame();
  }
  // Runs frames until n more physics steps have happened (time scale permitting).
  void Steps(int n) {
    const uint64_t target = engine.fixedStepCount() + static_cast<uint64_t>(n);
    for (int guard = 0; engine.fixedStepCount() < target && guard < 2000; ++guard) Frame();
    ASSERT_GE(engine.fixedStepCount(), target) << "the physics did not step";
  }

  // Puts the car 8 m before the object (outside it), lets the world see it there, then moves it inside.
  void DriveInto(mud::Object& car, mud::Object& target, int stepsInside = 3) {
    const glm::vec3 at = target.transform().WorldPosition();
    car.transform().localPosition = at + glm::vec3(0, 0, 8);
    Steps(2);
    car.transform().localPosition = at;
    Steps(stepsInside);
  }
  void DriveOut(mud::Object& car) {
    car.transform().localPosition += glm::vec3(0, 0, -8);
    Steps(2);
  }
  void Face(mud::Object& car, float yawDegrees) {
    car.transform().localRotation = glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0));
  }

  mud::Object& Player() const { return *engine.Find("Player car"); }
  mud::Object& Opponent() const { return *engine.Find("Opponent car"); }
  mud::Object& Track(const std::string& tag) const { return *engine.Find(tag + " object"); }
  GameManager& Gm() const { return *GameManager::instance; }
  PlayerTrigger& TriggerOf(mud::Object& car) const { return *car.GetComponent<PlayerTrigger>(); }
  bool WrongWayShown() const { return engine.Find("wrongWayPanel")->activeSelf(); }
  int CheckPointCues() const { return AudioScript::instance->playCount(AudioScript::Cue::CheckPoint); }
  float TimeScale() const { return engine.time().timeScale(); }

  // The notices on the canvas now: their words, oldest first.
  std::vector<std::string> NoticeWords(const char* prefab) const {
    std::vector<std::string> words;
    for (mud::Object* c : engine.Find("Canvas")->children())
      if (!c->destroyed() && c->name() == prefab) words.push_back(c->Find("PopUptext")->GetComponent<mud::ui::Text>()->text);
    return words;
  }

  std::unique_ptr<mud::Store> store;
  mud::Engine engine;
};

}  // namespace game::test
