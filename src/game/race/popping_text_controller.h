// Makes the floating notices of the race screen: copies of the two notice prefabs, placed on the scene's
// canvas, over the player's car or where the time-notice prefab puts itself. Class-wide state only; the
// track triggers are its callers. Knows nothing of the race rules; needs the engine core, UI and camera.
#pragma once
#include <string>
#include <string_view>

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

  static FloatingTextTemplate pointPoptext;      // notices over the car
  static FloatingTextTemplate pointPopTimetext;  // time-bonus notices, placed by their prefab
  static mud::ObjectRef canvas;                  // the current scene's active "Canvas"; cleared when it goes

  // Each car's track trigger calls both at its start: the canvas is looked up afresh (a restart brings a
  // new one), the templates are loaded only when unset or no longer valid.
  static void Initialize(mud::Engine& engine);
  static void InitializeTime(mud::Engine& engine);

  // A notice with `text` at the screen position of `location` (the player's car). It stays where it was
  // made while the car drives on.
  static FloatingText* Createfloatingtext(const std::string& text, mud::Object& location);
  // A time notice with `text`, where its prefab lays it out.
  static FloatingText* CreateFloatingTimeText(const std::string& text);

private:
  static void FindCanvas(mud::Engine& engine);
  static FloatingText* MakeCopy(const FloatingTextTemplate& from, std::string_view path);
};

}  // namespace game
