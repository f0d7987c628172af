// The race scene's wired objects as the race controller holds them: its panels, HUD and result texts,
// sliders and the objects the modes, the music and the nitro switch. Each field's object is named after the
// field, and one constexpr table lists every field with its name, so the scene builder, the scene check and
// the test fixtures walk the same list: a widget added here is wired, checked and faked everywhere at once.
// Plain data over engine handles; depends on the engine core and the UI widgets only.
#pragma once
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

struct RaceScreen {
  mud::ObjectRef startPanel;               // shown while the race waits for its start
  mud::ObjectRef gamePanel;                // the race HUD, shown from the start until the race ends
  mud::ObjectRef levelCompletePanel;
  mud::ObjectRef levelFailedPanel;
  mud::ObjectRef rateUsPanel;
  mud::ObjectRef pausePanel;
  mud::ObjectRef loadingPanel;             // shown while a race is left
  mud::ObjectRef wrongWayPanel;            // shown and hidden by the track triggers
  mud::ObjectRef levelCompleteAnimObject;  // between the finish and the completed panel
  mud::ObjectRef multiPlayerModeObjects;   // the opponents; shown in multiplayer only
  mud::ObjectRef timer;                    // the clock widget; shown in time trial only
  mud::ObjectRef backGroundMusic;          // the music plays while the object is shown
  mud::ObjectRef soundOffLine;
  mud::ObjectRef vibrateOffLine;
  mud::ObjectRef cam;                      // the follow camera; hidden until 3.5 s after the first frame
  mud::ObjectRef nosEffects;
  mud::ObjectRef nitroVignetteEffect;

  mud::Ref<mud::ui::Text> timeRemainingText;  // its object may carry an AnimationPlayer: the short-time pulse
  mud::Ref<mud::ui::Text> loadingPercentageText;
  mud::Ref<mud::ui::Text> earningText;
  mud::Ref<mud::ui::Text> finalTime;
  mud::Ref<mud::ui::Text> bonusText;
  mud::Ref<mud::ui::Text> finalScoreText;
  mud::Ref<mud::ui::Text> carSpeedText;
  mud::Ref<mud::ui::Text> gearText;

  mud::Ref<mud::ui::Slider> loadingBar;
  mud::Ref<mud::ui::Slider> nitroBar;  // its value is the nitro amount

  // ---- the race's guides and records, beside the controller's own (read by RaceProgress, Minimap,
  // PlayerRun and GhostCar; automation finds them by these names)
  mud::ObjectRef minimap;         // the HUD's map of the track; hidden when the player turned it off
  mud::ObjectRef nextGateMarker;  // floats over the next gate in the world
  mud::ObjectRef offTrackSign;    // the HUD's sign after a few seconds off the track
  mud::ObjectRef ghostCar;        // the time-trial ghost's see-through body; shown while a ghost drives
  mud::ObjectRef newBestBadge;    // completion panel: shown when this run set the best time
  mud::Ref<mud::ui::Text> gateCountText;  // "GATE 2 / 4"
  mud::Ref<mud::ui::Text> raceTimeText;   // the race time, in every mode
  mud::Ref<mud::ui::Text> yourTimeText;   // completion panel: this run's time
  mud::Ref<mud::ui::Text> bestTimeText;   // completion panel: the best of this level and mode
};

// One field of the race screen: its name (which is also its object's name) and where it lives.
struct RaceScreenField {
  using Member = std::variant<mud::ObjectRef RaceScreen::*, mud::Ref<mud::ui::Text> RaceScreen::*,
                              mud::Ref<mud::ui::Slider> RaceScreen::*>;
  std::string_view name;
  Member member;

  // The object behind the field (a text's or slider's own object); null while it is not wired.
  mud::Object* ObjectIn(const RaceScreen& screen) const;
  // Points the field at `object` (for a text or slider, at the widget on it); false when it has none.
  bool Wire(RaceScreen& screen, mud::Object& object) const;
  bool IsText() const { return std::holds_alternative<mud::Ref<mud::ui::Text> RaceScreen::*>(member); }
  bool IsSlider() const { return std::holds_alternative<mud::Ref<mud::ui::Slider> RaceScreen::*>(member); }
};

inline constexpr RaceScreenField kRaceScreenFields[] = {
    {"startPanel", &RaceScreen::startPanel},
    {"gamePanel", &RaceScreen::gamePanel},
    {"levelCompletePanel", &RaceScreen::levelCompletePanel},
    {"levelFailedPanel", &RaceScreen::levelFailedPanel},
    {"rateUsPanel", &RaceScreen::rateUsPanel},
    {"pausePanel", &RaceScreen::pausePanel},
    {"loadingPanel", &RaceScreen::loadingPanel},
    {"wrongWayPanel", &RaceScreen::wrongWayPanel},
    {"levelCompleteAnimObject", &RaceScreen::levelCompleteAnimObject},
    {"multiPlayerModeObjects", &RaceScreen::multiPlayerModeObjects},
    {"timer", &RaceScreen::timer},
    {"backGroundMusic", &RaceScreen::backGroundMusic},
    {"soundOffLine", &RaceScreen::soundOffLine},
    {"vibrateOffLine", &RaceScreen::vibrateOffLine},
    {"cam", &RaceScreen::cam},
    {"nosEffects", &RaceScreen::nosEffects},
    {"nitroVignetteEffect", &RaceScreen::nitroVignetteEffect},
    {"timeRemainingText", &RaceScreen::timeRemainingText},
    {"loadingPercentageText", &RaceScreen::loadingPercentageText},
    {"earningText", &RaceScreen::earningText},
    {"finalTime", &RaceScreen::finalTime},
    {"bonusText", &RaceScreen::bonusText},
    {"finalScoreText", &RaceScreen::finalScoreText},
    {"carSpeedText", &RaceScreen::carSpeedText},
    {"gearText", &RaceScreen::gearText},
    {"loadingBar", &RaceScreen::loadingBar},
    {"nitroBar", &RaceScreen::nitroBar},
    {"minimap", &RaceScreen::minimap},
    {"nextGateMarker", &RaceScreen::nextGateMarker},
    {"offTrackSign", &RaceScreen::offTrackSign},
    {"ghostCar", &RaceScreen::ghostCar},
    {"newBestBadge", &RaceScreen::newBestBadge},
    {"gateCountText", &RaceScreen::gateCountText},
    {"raceTimeText", &RaceScreen::raceTimeText},
    {"yourTimeText", &RaceScreen::yourTimeText},
    {"bestTimeText", &RaceScreen::bestTimeText},
};

// Wires every field to the object of the scene named after it (for a text or slider, to the widget on it);
// a field with no such object stays as it was, for the check to name.
void WireRaceScreen(RaceScreen& screen, const mud::Scene& scene);

// Every fault of a wired race screen, one line each ("nitroBar is not wired", "gearText sits on 'Speed'"):
// each field must be wired, to an object named after the field, and no other object of the scene may carry
// that name (automation and the wiring find the object by it). Empty when the screen is sound.
std::vector<std::string> CheckRaceScreen(const RaceScreen& screen, const mud::Scene& scene);

}  // namespace game
