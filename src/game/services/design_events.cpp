/*
 * Builds the names of analytics events by joining fixed text with decimal numbers, and hands a
 * finished name to the analytics client. Building and sending are separate steps: the builders
 * only return a string, and nothing is reported until a caller passes it to Send.
 */
#include "game/services/design_events.h"

#include "packages/analytics/analytics_client.h"

namespace game {

namespace {
constexpr std::string_view kGameplay = "UI_Navigation:Gameplay_Screen:";

// Shared by the three button events, so their names differ only in the button: "Restart" at level
// 4 gives "UI_Navigation:Gameplay_Screen:Restart_Button_Pressed:LevelNo_4".
std::string ButtonPressed(std::string_view button, int level) {
  return std::string(kGameplay) + std::string(button) + "_Button_Pressed:LevelNo_" + std::to_string(level);
}
}  // namespace

void DesignEvents::Send(const mud::Engine& engine, std::string_view name) {
  if (auto* client = engine.service<mud::analytics::AnalyticsClient>()) client->SendDesignEvent(name);
}

std::string DesignEvents::RaceStarted(int mode, int level) {
  return std::string(kGameplay) + "Selected_Mode" + std::to_string(mode) + ":LevelNo_" + std::to_string(level);
}
// Extends the start name, so a change to RaceStarted renames both results too. Mode 2, level 5
// ends in "Selected_Mode2:LevelNo_5:Level_Completed".
std::string DesignEvents::LevelCompleted(int mode, int level) { return RaceStarted(mode, level) + ":Level_Completed"; }
std::string DesignEvents::LevelFailed(int mode, int level) { return RaceStarted(mode, level) + ":Level_Failed"; }
std::string DesignEvents::RestartButtonPressed(int level) { return ButtonPressed("Restart", level); }
std::string DesignEvents::HomeButtonPressed(int level) { return ButtonPressed("Home", level); }
std::string DesignEvents::NextButtonPressed(int level) { return ButtonPressed("Next", level); }

std::string DesignEvents::CarSelected(int carIndex) {
  return "UI_Navigation:CarSelection_Screen:Selected_Car_" + std::to_string(carIndex);
}
std::string DesignEvents::LevelSelected(int mode, int level) {
  return "UI_Navigation:Selected_Mode_" + std::to_string(mode) + ":LevelSelection_Screen:Level_Num_" + std::to_string(level);
}

}  // namespace game
