/*
 * Finds a race's context from a scene or an engine and hands out the parts wired into it. Lookups
 * that may rightly find nothing (Of, ControllerOf, PlayerCar) return null. The part accessors go
 * through Wired and assert instead, so the references must be filled before a component uses them.
 */
#include "game/race/race_context.h"

#include "engine/core/assert.h"
#include "game/race/game_manager.h"
#include "game/race/player_run.h"
#include "game/race/race_progress.h"
#include "game/race/race_standings.h"
#include "game/race/track_guide.h"
#include "game/services/ads_plugin_script.h"
#include "game/settings/audio_script.h"

namespace game {

namespace {

template <class T>
T& Wired(const mud::Ref<T>& ref, const char* what) {
  T* part = ref.Get();
  MUD_ASSERT(part, what);
  return *part;
}

}  // namespace

RaceContext* RaceContext::Of(const mud::Scene& scene) { return scene.GetSystem<RaceContext>(); }

// Null both when no scene is active and when the active one has no race context.
RaceContext* RaceContext::Of(const mud::Engine& engine) {
  const mud::Scene* active = engine.activeScene();
  return active ? Of(*active) : nullptr;
}

GameManager* RaceContext::ControllerOf(const mud::Engine& engine) {
  const RaceContext* race = Of(engine);
  return race ? race->controllerRef.Get() : nullptr;
}

mud::Engine& RaceContext::engine() const { return scene_.engine(); }

GameManager& RaceContext::controller() const { return Wired(controllerRef, "the race builder wires the race controller"); }
// The controller converts to its RaceScreen, so an unwired controller asserts here too.
RaceScreen& RaceContext::screen() const { return controller(); }
RaceProgress& RaceContext::progress() const { return Wired(progressRef, "the race builder wires the race progress"); }
RaceStandings& RaceContext::standings() const { return Wired(standingsRef, "the race builder wires the standings"); }
PlayerRun& RaceContext::run() const { return Wired(runRef, "the race builder wires the player's run"); }

RaceMode& RaceContext::mode() const {
  MUD_ASSERT(mode_, "the race controller chooses the mode as it comes up, before anything reads it");
  return *mode_;
}

mud::Object* RaceContext::PlayerCar() const {
  const GameManager* gm = controllerRef.Get();
  return gm ? gm->activeCar.Get() : nullptr;
}

// Gathers every fault instead of stopping at the first. The mode is not looked at, since the
// controller chooses it later, as it comes up.
std::vector<std::string> RaceContext::CheckWiring() const {
  std::vector<std::string> faults;
  if (!controllerRef) faults.push_back("the race context has no controller");
  if (!progressRef) faults.push_back("the race context has no race progress");
  if (!standingsRef) faults.push_back("the race context has no standings");
  if (!runRef) faults.push_back("the race context has no player's run");
  if (!guide || !guide->Valid()) faults.push_back("the race context has no usable track guide");
  return faults;
}

// May be null, so the caller tests it; AskForInterstitial makes its own test.
AudioScript* RaceContext::Cues() const { return AudioScript::instance; }

void RaceContext::AskForInterstitial() const {
  if (auto* ads = AdsPluginScript::Instance()) ads->ShowInterstitial();
}

}  // namespace game
