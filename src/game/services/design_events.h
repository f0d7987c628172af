// The design events the race and the menus send, spelled exactly as the analytics reports match them, and the one call that
// sends a name through the analytics client service (skipped when the app runs without one).
// Names are plain concatenations: integers in decimal, no separators. Depends on the engine core only.
#pragma once
#include <string>
#include <string_view>

#include "engine/core/engine.h"

namespace game {

class DesignEvents {
public:
  DesignEvents() = delete;

  // Sends `name` with the value 0. Without an analytics client the event is skipped (no log line: a
  // headless tool without analytics is ordinary).
  static void Send(const mud::Engine& engine, std::string_view name);

  // The race screen. Note "Selected_Mode" runs straight into the mode digit ("Selected_Mode2").
  static constexpr std::string_view kPauseScreenOpened = "UI_Navigation:Gameplay_Screen:Pause_Screen_Opened";
  static constexpr std::string_view kResumeButtonPressed = "UI_Navigation:Gameplay_Screen:Resume_Button_Pressed";
  // "UI_Navigation:Gameplay_Screen:Selected_Mode" + mode + ":LevelNo_" + level, at each race start.
  static std::string RaceStarted(int mode, int level);
  // The race start's name + ":Level_Completed" / ":Level_Failed".
  static std::string LevelCompleted(int mode, int level);
  static std::string LevelFailed(int mode, int level);
  // "UI_Navigation:Gameplay_Screen:<Button>_Button_Pressed:LevelNo_" + level (the level just played).
  static std::string RestartButtonPressed(int level);
  static std::string HomeButtonPressed(int level);
  static std::string NextButtonPressed(int level);

  // The menus. "UI_Navigation:CarSelection_Screen:Selected_Car_" + the car index counted from 0.
  static std::string CarSelected(int carIndex);
  // "UI_Navigation:Selected_Mode_" + mode + ":LevelSelection_Screen:Level_Num_" + level; note the
  // underscore before the mode digit here ("Selected_Mode_2"), unlike the race's names.
  static std::string LevelSelected(int mode, int level);

  // Sent by the main menu's dialogues as they open and close (their panel companions carry the names).
  static constexpr std::string_view kSettingsOpened = "UI_Navigation:MainMenu_Screen:Settings_Opened";
  static constexpr std::string_view kSettingsClosed = "UI_Navigation:MainMenu_Screen:Settings_Closed";
  static constexpr std::string_view kControlsOpened = "UI_Navigation:MainMenu_Screen:Controls_Opened";
  static constexpr std::string_view kControlsClosed = "UI_Navigation:MainMenu_Screen:Controls_Closed";
};

}  // namespace game
