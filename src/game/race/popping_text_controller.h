// Makes the floating notices of the race screen: copies of the two notice prefabs, placed on the scene's
// canvas (over its HUD, under its dialogs), over the player's car or where the time-notice prefab puts
// itself. Class-wide state only; the track triggers are its callers. Knows nothing of the race rules;
// needs the engine core, UI and camera.
#pragma once
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/engine.h"

namespace game {

class FloatingText;

// A notice template as the controller keeps it: the prefab path it was loaded from, in one engine.
// Prefabs are factories that outlive scene changes, so a template stays valid for its engine's lifetime.
struct FloatingTextTemplate {
  const mud::Engine* engine = nullptr;
  std::string path;
  bool IsValidFor(const mud::Engine& current) const { return engine == &current && current.HasResource(path); }
};

class PoppingTextController {
public:
  PoppingTextController() = delete;

  static constexpr std::string_view kPointPrefabPath = "Prefab/PopUptextparent";
  static constexpr std::string_view kTimePrefabPath = "Prefab/PopUptextparentTime";
  static constexpr std::string_view kCanvasName = "Canvas";

  static thread_local FloatingTextTemplate pointPoptext;      // notices over the car
  static thread_local FloatingTextTemplate pointPopTimetext;  // time-bonus notices, placed by their prefab
  static thread_local mud::ObjectRef canvas;                  // the current scene's active "Canvas"; cleared when it goes

  // Each car's track trigger calls both at its start: the canvas is looked up afresh (a restart brings a
  // new one), the templates are loaded only when unset or no longer valid.
  static void Initialize(mud::Engine& engine);
  static void InitializeTime(mud::Engine& engine);

  // A notice with `text` over the screen position of `location` (the player's car), clear above the car and
  // the name over it (NoticeOverCar). It stays where it was made while the car drives on.
  static FloatingText* Createfloatingtext(const std::string& text, mud::Object& location);

  // Where a notice over the car goes, as the middle of its bottom edge on a canvas of `canvasSize`
  // (reference units, y down). `carScreen` is the car's centre and `tagScreen` the foot of the name over it,
  // as the camera projects them (z: how far ahead of the camera). The notice stands above the name, below
  // the HUD's top band (kTopBandRef), inside the screen; with no room above, it goes under the car; with
  // the car at or behind the camera (the bumper view rides on it), where a chase view would put it.
  static glm::vec2 NoticeOverCar(glm::vec3 carScreen, glm::vec3 tagScreen, glm::vec2 canvasSize, glm::vec2 noticeSize);
  // Over the car's centre: its roof and the foot of its name, for the tallest car.
  static constexpr float kTagLiftM = 1.8f;
  // The name's height, grown for a near car, and a margin.
  static constexpr float kTagRoomRef = 64.0f;
  // The HUD's readouts and the time notice take the top of the screen down to here.
  static constexpr float kTopBandRef = 262.0f;
  // The speed strip takes the bottom this high.
  static constexpr float kBottomBandRef = 140.0f;
  // A time notice with `text`, where its prefab lays it out.
  static FloatingText* CreateFloatingTimeText(const std::string& text);

private:
  static void FindCanvas(mud::Engine& engine);
  static FloatingText* MakeCopy(const FloatingTextTemplate& from, std::string_view path);
};

}  // namespace game
